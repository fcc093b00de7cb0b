/*
 * Signals a port change with a short-lived file, and reports no Wine.
 */
#include "tests/support/TestPlatform.h"

#include <filesystem>
#include <fstream>
#include <system_error>

bool UnderWine() {
    return false;
}

void AnnouncePortChange(const std::string& WatchFolder) {
    const std::filesystem::path Entry = std::filesystem::path(WatchFolder) / "announced";
    // The unnamed stream closes the file within this statement, before the removal.
    std::ofstream(Entry) << "";
    std::error_code Ignored;
    std::filesystem::remove(Entry, Ignored);
}
