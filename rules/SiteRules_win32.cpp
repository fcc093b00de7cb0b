// No site folder on Windows: "settings.ini" goes beside the program.
#include "rules/SiteRules.h"

std::string SiteRulesFile() {
    return {};
}
