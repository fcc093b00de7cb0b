#include "sim/TDetectorSwaps.h"

bool TDetectorSwaps::Answers(const std::string& Command, std::uint32_t Now, TSimOptions& Options,
                             bool& Swapped) {
    Swapped = false;
    if (FEmpty || Options.SwapFirmwares.empty()) {
        return !FEmpty;
    }
    if (FPulled) {
        // Off the cable for SwapOffMs, then the next one is there.
        if (static_cast<std::uint32_t>(Now - *FPulled) < Options.SwapOffMs) {
            return false;
        }
        FPulled.reset();
        ApplySwapItem(Options.SwapFirmwares[FSwapNext++], Options);
        Swapped = true;
    }
    if (FVersionsAnswered < Options.SwapAfterVersions) {
        FVersionsAnswered += Command == "+v" ? 1 : 0;
        return true;
    }
    // Pulled off: this command finds nobody.
    FVersionsAnswered = 0;
    if (FSwapNext >= Options.SwapFirmwares.size()) {
        FEmpty = true;
        return false;
    }
    if (Options.SwapOffMs == 0) {
        // The next command finds the next detector.
        ApplySwapItem(Options.SwapFirmwares[FSwapNext++], Options);
        Swapped = true;
        return false;
    }
    FPulled = Now;
    return false;
}
