// Setting up a detector: the one setup sequence the command line's set, its
// series and the window's series all make (SetupIdentified). On an identified
// detector, every asked setting is checked against what its firmware allows
// before anything is written; a refused detector gets nothing written. The
// loop is written, then the tamper (not once a write failed); the modes the
// firmware allows are read back, and the record says whether the detector
// holds what was asked. How a write and the read-back go on the line is the
// exchange's (TSetupExchange): a plain set uses the line's own
// (SetupDetector, on a connected line), the series its own.
#pragma once

#include "protocol/TConnectOutcome.h"
#include "protocol/TContactMode.h"
#include "protocol/TDetectorIdentity.h"
#include "protocol/TDetectorLine.h"
#include "protocol/TSetupExchange.h"
#include "protocol/TSetupRecord.h"

#include <optional>
#include <string>

// The mode asked for each setting; empty: left as it is.
using TSetupRequest = TPerSetting<std::optional<TContactMode>>;

// Why a request cannot be carried out on an identified detector.
enum class TRefusal {
    None,             // it can
    NotServed,        // the rules allow this firmware nothing
    LoopNotAllowed,   // the loop was asked, the firmware does not allow it
    TamperNotAllowed, // the tamper was asked, the firmware does not allow it
    TamperAdminOnly,  // the tamper was asked outside administrator mode
};

TRefusal SetupRefusal(const TDetectorIdentity& Identity, const TSetupRequest& Request);

// A refusal as a record's reason.
std::string RefusalText(TRefusal Refusal);

// The setup sequence on the detector `Identity` stands for (its firmware
// checked against the rules), through `Exchange`.
TSetupRecord SetupIdentified(const TDetectorIdentity& Identity, const std::string& Port,
                             const TSetupRequest& Request, TSetupExchange& Exchange);

// The sequence through the line's own exchange (TLineExchange), on a
// line that is connected.
TSetupRecord SetupDetector(TDetectorLine& Line, const std::string& Port,
                           const TSetupRequest& Request);

// The record of a setup from what became of it: whether every write was
// acknowledged, the modes the read-back named outright (empty where it was
// not read, or named nothing), and whether it was told to stop meanwhile.
TSetupRecord SetupOutcome(const TDetectorIdentity& Identity, const std::string& Port,
                          const TSetupRequest& Request, bool Written, const TStatedModes& Stated,
                          bool Stopped);

// The record of a detector that answered "+v" with `Reply`, which names no
// model served in this mode: refused, nothing written.
TSetupRecord UnservedRecord(const std::string& Port, const std::string& Reply);

// The record of a connect that failed: refused when the detector answered
// but is not served, failed otherwise.
TSetupRecord FailedConnectRecord(const TConnectOutcome& Outcome, const std::string& Port);
