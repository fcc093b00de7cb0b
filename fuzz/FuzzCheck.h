// Checks for fuzz targets: a broken property prints what broke and aborts,
// which libFuzzer (and the corpus replay) report as a crash with the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#define DS_FUZZ_CHECK(Condition)                                                                   \
    do {                                                                                           \
        if (!(Condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #Condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// True when `Text` is well-formed UTF-8 (sanitizing leaves it as it is).
bool ValidUtf8(const std::string& Text);

} // namespace fuzz
