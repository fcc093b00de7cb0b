// The detectors of a swap list (TSimOptions::SwapFirmwares) plugged onto one
// line in turn: each answers SwapAfterVersions "+v" and is pulled off at the
// next command; the cable is then empty for SwapOffMs (or, when that is 0,
// for that one command), and then the next one is there. After the last the
// line stays silent. Standard C++ only.
#pragma once

#include "sim/TSimOptions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class TDetectorSwaps {
public:
    // Whether `Command`, arriving at `Now` (ms of the line's clock), finds a
    // detector on the line. When the next detector of the list is put on,
    // `Options` turn to it (its firmware and modes) and `Swapped` is set.
    bool Answers(const std::string& Command, std::uint32_t Now, TSimOptions& Options,
                 bool& Swapped);
    // The first detector plugged in again.
    void Reset() { *this = TDetectorSwaps(); }

private:
    unsigned FVersionsAnswered = 0;       // by the detector now plugged
    std::size_t FSwapNext = 0;            // the next detector of the list
    std::optional<std::uint32_t> FPulled; // when the one plugged was pulled off
    bool FEmpty = false;                  // the last one has been pulled off
};
