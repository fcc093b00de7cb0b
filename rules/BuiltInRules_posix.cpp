// The built-in rules text where executables carry no resources: the bytes of
// resources/SetRules.txt compiled in (cmake/EmbedResource.cmake).
#include "rules/FilterUnit.h"

#include <cstddef>

extern const unsigned char SetRulesData[];
extern const std::size_t SetRulesData_size;

std::string BuiltInRulesBytes() {
    return std::string(reinterpret_cast<const char*>(SetRulesData), SetRulesData_size);
}
