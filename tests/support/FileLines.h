// A text file's lines, without their line ends (none when it cannot be
// read).
#pragma once

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> FileLines(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(In, Line);) {
        Lines.push_back(Line);
    }
    return Lines;
}
