// One series run as both front ends run it, on a line in memory and the
// fake clock: each record is in the report before the front end hears of
// it, the totals come from the records, and a report that can no longer be
// written ends the run.
#include "report/TSeriesRun.h"
#include "sim/TMemoryLine.h"
#include "tests/support/FileLines.h"
#include "tests/support/TFakeClock.h"
#include "tests/support/TRecordingFrontEnd.h"
#include "tests/support/TTempDir.h"
#include "tests/support/TTestRules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

class TListened : public TSeriesRun::TListener {
public:
    explicit TListened(std::string Path) : FPath(std::move(Path)) {}
    void Recorded(const TSetupRecord& Record, bool Kept) override {
        Heard.push_back(Record.Firmware + (Kept ? " kept" : " lost"));
        InReportWhenHeard.push_back(FileLines(FPath).size());
        if (OnRecord) {
            OnRecord();
        }
    }
    void Noticed(const std::string&) override {}

    std::vector<std::string> Heard;
    std::vector<std::size_t> InReportWhenHeard;
    std::function<void()> OnRecord;

private:
    std::string FPath;
};

// Three detectors of a box in turn: each record is on the disk when the
// listener hears of it, and the totals count the records. With the report
// removed after the first, the second record is not written where nobody
// can see it: the run ends there, and says the record was lost.
TEST(SeriesRun, eachRecordIsKeptBeforeItIsShownAndAFailedReportEndsTheRun) {
    for (const bool Removed : {false, true}) {
        SCOPED_TRACE(Removed ? "report removed" : "report kept");
        TTempDir Dir("series-run");
        const std::string Path = (Dir.Path() / "box.jsonl").string();
        TSetupReport Report;
        std::string Error;
        ASSERT_TRUE(Report.Open(Path, Error)) << Error;
        TFakeClock Clock{0, 0};
        TSimOptions Options;
        Options.SwapFirmwares = {"TQH3.001.010", "TQH3.001.005"};
        TMemoryLine Line(Clock, Options);
        TRecordingFrontEnd Host;
        TSeriesRun Run(Host, Clock, Line, BuiltInTestRules(), false, "COM3",
                       {TContactMode::NormallyOpen, std::nullopt}, Report);
        TListened Listener(Path);
        Listener.OnRecord = [&] {
            if (Removed && Listener.Heard.size() == 1) {
                std::remove(Path.c_str());
            }
            Host.Closed = Listener.Heard.size() == 3;
        };
        // A run that never ends would hang the test: the clock ends it.
        Clock.OnSleep = [&](std::uint32_t Now) { Host.Closed = Host.Closed || Now > 120000; };
        Run.Run(Listener);

        EXPECT_FALSE(Line.IsOpen());
        if (!Removed) {
            EXPECT_EQ(Listener.Heard,
                      (std::vector<std::string>{"TQH3.001.007 kept", "TQH3.001.010 kept",
                                                "TQH3.001.005 kept"}));
            EXPECT_EQ(Listener.InReportWhenHeard, (std::vector<std::size_t>{1, 2, 3}));
            EXPECT_EQ(Run.Totals().Records, 3);
            EXPECT_EQ(Run.Totals().Set, 2);
            EXPECT_EQ(Run.Totals().Refused, 1);
            EXPECT_FALSE(Run.ReportFailed());
        } else {
            EXPECT_EQ(Listener.Heard,
                      (std::vector<std::string>{"TQH3.001.007 kept", "TQH3.001.010 lost"}));
            EXPECT_TRUE(Run.ReportFailed());
            EXPECT_EQ(Run.Totals().Records, 2);
        }
    }
}

} // namespace
