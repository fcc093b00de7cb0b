/*
 * Gives the enum values the spellings that ModeCell, ResultCell and the totals of TReportTable
 * compare against, so a change here must be made there too.
 */
#include "report/SetupRecordText.h"

std::string_view SetupResultText(TSetupResult Result) {
    switch (Result) {
    case TSetupResult::Ok:
        return "ok";
    case TSetupResult::Failed:
        return "failed";
    case TSetupResult::Refused:
        return "refused";
    }
    // Reached only by a value outside the enumerators.
    return "failed";
}

std::string_view RecordedModeText(TRecordedMode Mode) {
    switch (Mode) {
    case TRecordedMode::NotAllowed:
        return "-";
    case TRecordedMode::Unknown:
        return "?";
    case TRecordedMode::NormallyClosed:
        return "nc";
    case TRecordedMode::NormallyOpen:
        return "no";
    }
    return "?";
}
