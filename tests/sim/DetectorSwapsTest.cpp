// The simulator's swap list: its items, and its turns with a time off the
// cable.
#include "sim/TDetectorSwaps.h"

#include <gtest/gtest.h>

namespace {

TEST(DetectorSwaps, itemsNameAFirmwareAndItsModes) {
    TSimOptions Options;
    EXPECT_EQ(ApplySimOption("--swap", "TQH3.001.007:no:nc,TQH3.001.010:nc,TQH3.001.006", Options),
              "");
    EXPECT_EQ(Options.SwapFirmwares.size(), 3u);
    EXPECT_EQ(ApplySimOption("--swap-off", "700", Options), "");
    EXPECT_EQ(Options.SwapOffMs, 700u);
    for (const char* Bad : {"", "TQH3.001.007,", ":no", "TQH3.001.007:xx", "TQH3.001.007:no:"}) {
        TSimOptions Other;
        EXPECT_NE(ApplySimOption("--swap", Bad, Other), "") << Bad;
    }
    TSimOptions Item;
    ASSERT_TRUE(ApplySwapItem("TQH3.001.010:no:nc", Item));
    EXPECT_EQ(Item.Firmware, "TQH3.001.010");
    EXPECT_EQ(Item.LoopMode, 0);
    EXPECT_EQ(Item.TamperMode, 1);
    // The options name every setting again.
    const std::vector<std::string> Arguments = SimOptionArguments(Options);
    TSimOptions Again;
    for (std::size_t I = 0; I + 1 < Arguments.size(); I += 2) {
        EXPECT_EQ(ApplySimOption(Arguments[I], Arguments[I + 1], Again), "") << Arguments[I];
    }
    EXPECT_EQ(Again.SwapFirmwares, Options.SwapFirmwares);
    EXPECT_EQ(Again.SwapOffMs, 700u);
}

// Each detector answers its "+v"s, is pulled off at the next command, the
// cable stays empty for the time off, and the next one is there with the
// modes of its item; after the last, nothing answers.
TEST(DetectorSwaps, aDetectorIsOffTheCableForTheTimeOff) {
    TSimOptions Options;
    Options.SwapFirmwares = {"TQH3.001.010:no"};
    Options.SwapOffMs = 600;
    TDetectorSwaps Swaps;
    bool Swapped = false;
    Options.SwapAfterVersions = 2;
    EXPECT_TRUE(Swaps.Answers("+v", 0, Options, Swapped));
    EXPECT_TRUE(Swaps.Answers("+ms=00", 10, Options, Swapped));
    EXPECT_TRUE(Swaps.Answers("+v", 20, Options, Swapped));
    EXPECT_FALSE(Swaps.Answers("+ms", 100, Options, Swapped)); // pulled
    EXPECT_FALSE(Swaps.Answers("+v", 699, Options, Swapped));
    EXPECT_FALSE(Swapped);
    EXPECT_TRUE(Swaps.Answers("+v", 700, Options, Swapped));
    EXPECT_TRUE(Swapped);
    EXPECT_EQ(Options.Firmware, "TQH3.001.010");
    EXPECT_EQ(Options.LoopMode, 0);
    EXPECT_TRUE(Swaps.Answers("+v", 710, Options, Swapped));
    EXPECT_FALSE(Swaps.Answers("+ms", 720, Options, Swapped)); // the last one goes
    EXPECT_FALSE(Swaps.Answers("+v", 5000, Options, Swapped));
}

} // namespace
