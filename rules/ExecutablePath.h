// Where the running program lives; one implementation per platform.
#pragma once

#include <string>

// The folder of the running executable in UTF-8, without a trailing
// separator (a root such as "/" or "C:\" keeps its own); empty when the
// system does not tell.
std::string ExecutableDirectory();
