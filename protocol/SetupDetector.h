// Setting up a detector: the one setup sequence the command line's set, its
// series and the window's series all make (SetupIdentified). On an identified
// detector, the firmware is checked and every asked setting against what it
// allows before anything is written; a refused detector gets nothing written.
// The loop is written, then the tamper (not once a write failed); the modes
// the firmware allows are read back, and the record says whether the
// detector holds what was asked. How a write and the read-back go on the
// line is the exchange's (TSetupExchange): a plain set uses the session's
// (SetupDetector, on an open port whose version has just been asked or on a
// connected session), the series its own.
#pragma once

#include "protocol/TContactMode.h"
#include "protocol/TDetectorLine.h"
#include "protocol/TSetupExchange.h"
#include "protocol/TSetupRecord.h"

#include <optional>
#include <string>

struct TSetupRequest {
    std::optional<TContactMode> Loop; // empty: left as it is
    std::optional<TContactMode> Tamper;
};

// The setup sequence on a detector identified on `Session` (its firmware
// taken from its "+v" reply), through `Exchange`.
TSetupRecord SetupIdentified(TDetectorLine& Session, const std::string& Port,
                             const TSetupRequest& Request, TSetupExchange& Exchange);

// The sequence through the session's own exchange (TSessionExchange).
// `Identified` is what ReadVersion returned (true after a Connect); when
// false, the detector answered with a model not served in this mode and is
// refused.
TSetupRecord SetupDetector(TDetectorLine& Session, const std::string& Port, bool Identified,
                           const TSetupRequest& Request);

// Why `Request` cannot be carried out on the identified detector (the rules
// allow nothing, or not an asked setting); empty when it can.
std::string SetupRefusal(const TDetectorLine& Session, const TSetupRequest& Request);

// The record of a setup from what became of it: whether every write was
// acknowledged, and the modes the read-back named outright (empty where it
// was not read, or named nothing).
TSetupRecord SetupOutcome(TDetectorLine& Session, const std::string& Port,
                          const TSetupRequest& Request, bool Written,
                          std::optional<TContactMode> LoopStated,
                          std::optional<TContactMode> TamperStated);

// The record of a detector that answered "+v" with `Reply`, which names no
// model served in this mode: refused, nothing written.
TSetupRecord UnservedRecord(const std::string& Port, const std::string& Reply);

// The record of a connect that failed: refused when the detector answered
// but is not served, failed otherwise.
TSetupRecord FailedConnectRecord(const TDetectorLine& Session, const std::string& Port);
