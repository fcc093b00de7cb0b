/*
 * Appends through the Windows C runtime: UTF-8 names widened, buffer flushed before commit.
 */
#include "ReportFile.h"

#include "WideText.h"

#include <io.h>

std::FILE* OpenAppendFile(const std::string& Path) {
    return _wfopen(Utf8ToWide(Path).c_str(), L"ab");
}

bool SyncFile(std::FILE* File) {
    return std::fflush(File) == 0 && _commit(_fileno(File)) == 0;
}
