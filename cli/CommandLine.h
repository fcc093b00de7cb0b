// The program's arguments as UTF-8 text, whatever the system hands main():
// on Windows argv is in the ANSI code page, which cannot hold every file
// name (and turns Cyrillic ones into bytes that are not UTF-8), so the wide
// command line is read instead.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name. On Windows "/?" comes as "--help".
std::vector<std::string> CommandLineArguments(int argc, char** argv);
