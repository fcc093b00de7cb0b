// What a series test expects of the records it got, one line per detector.
#pragma once

#include "protocol/TSetupRecord.h"
#include "report/SetupRecordText.h"
#include "report/TReportTable.h"
#include "report/TSetupReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Lets a request be written as {Open, std::nullopt}, the loop's mode first and the tamper's
// second.
inline constexpr TContactMode Open = TContactMode::NormallyOpen;
inline constexpr TContactMode Closed = TContactMode::NormallyClosed;

// Loop and Tamper hold the recorded texts: "no", "nc", "-" for not allowed and "?" for unknown.
struct TExpected {
    const char* Firmware;
    const char* Result;
    const char* Loop;
    const char* Tamper;
};

// The totals a front end shows for these records (TSeriesRun counts them so).
inline TReportTotals TotalsOf(const std::vector<TSetupRecord>& Records) {
    TReportTable Table;
    for (const TSetupRecord& Record : Records) {
        // Counting goes through the record's JSON, so totals rest on the result text a report
        // would hold.
        Table.AddRecord(SetupRecordJson(Record));
    }
    return Table.Totals();
}

inline void ExpectRecords(const std::vector<TSetupRecord>& Records,
                          const std::vector<TExpected>& Expected, const std::string& Port) {
    ASSERT_EQ(Records.size(), Expected.size());
    for (std::size_t I = 0; I < Expected.size(); ++I) {
        SCOPED_TRACE(Expected[I].Firmware);
        EXPECT_EQ(Records[I].Firmware, Expected[I].Firmware);
        EXPECT_EQ(SetupResultText(Records[I].Result), Expected[I].Result);
        EXPECT_EQ(RecordedModeText(Records[I].Loop), Expected[I].Loop);
        EXPECT_EQ(RecordedModeText(Records[I].Tamper), Expected[I].Tamper);
        EXPECT_EQ(Records[I].Port, Port);
        EXPECT_EQ(Records[I].Time.size(), 25u) << Records[I].Time; // 2026-05-04T09:15:02+03:00
        // A reason is there exactly when the result is not "ok": for "refused" both sides must be
        // false.
        EXPECT_EQ(Records[I].Reason.empty(), std::string(Expected[I].Result) == "ok");
    }
}
