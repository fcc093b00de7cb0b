#include "sim/TDetectorSwaps.h"

bool TDetectorSwaps::Answers(const std::string& Command, TSimOptions& Options, bool& Swapped) {
    Swapped = false;
    if (FEmpty) {
        return false;
    }
    if (Command != "+v" || Options.SwapFirmwares.empty()) {
        return true;
    }
    if (FVersionsAnswered < Options.SwapAfterVersions) {
        ++FVersionsAnswered;
        return true;
    }
    // Pulled off: this "+v" finds nobody; the next one finds the next detector.
    FVersionsAnswered = 0;
    if (FSwapNext < Options.SwapFirmwares.size()) {
        Options.Firmware = Options.SwapFirmwares[FSwapNext++];
        Swapped = true;
    } else {
        FEmpty = true;
    }
    return false;
}
