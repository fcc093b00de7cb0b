// The detectors of a swap list (TSimOptions::SwapFirmwares) plugged onto one
// line in turn: each answers SwapAfterVersions "+v", is pulled off (the next
// "+v" finds nobody), and then the next one is there; after the last the
// line stays silent. Standard C++ only.
#pragma once

#include "sim/TSimOptions.h"

#include <cstddef>
#include <string>

class TDetectorSwaps {
public:
    // Whether `Command` finds a detector on the line. The "+v" that finds
    // the cable empty turns `Options` to the next detector of the list (its
    // firmware) and sets `Swapped`: its modes are the options' own.
    bool Answers(const std::string& Command, TSimOptions& Options, bool& Swapped);
    // The first detector plugged in again.
    void Reset() { *this = TDetectorSwaps(); }

private:
    unsigned FVersionsAnswered = 0; // by the detector now plugged
    std::size_t FSwapNext = 0;      // the next detector of the list
    bool FEmpty = false;            // the last one has been pulled off
};
