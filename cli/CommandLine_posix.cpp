#include "cli/CommandLine.h"

// The arguments are the bytes the caller gave: UTF-8 on a UTF-8 system.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}
