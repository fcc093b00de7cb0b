#include "ReportFile.h"

#include <unistd.h>

std::FILE* OpenAppendFile(const std::string& Path) {
    // "e": the descriptor is not inherited by programs started later.
    return std::fopen(Path.c_str(), "abe");
}

bool SyncFile(std::FILE* File) {
    return std::fflush(File) == 0 && fsync(fileno(File)) == 0;
}
