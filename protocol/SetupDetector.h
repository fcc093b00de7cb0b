// Setting up the detector on an open port whose version has just been asked
// (TDetectorSession::ReadVersion): every asked setting is checked against
// what the firmware allows before anything is written; a refused detector
// gets nothing written. After the writes the modes are read back, and the
// record says whether the detector holds what was asked.
#pragma once

#include "protocol/TDetectorSession.h"
#include "protocol/TSetupRecord.h"

#include <optional>
#include <string>

struct TSetupRequest {
    std::optional<int> Loop; // 1 normally closed, 0 normally open
    std::optional<int> Tamper;
};

// `Identified` is what ReadVersion returned; when false, the detector
// answered with a model not served in this mode and is refused.
TSetupRecord SetupDetector(TDetectorSession& Session, const std::string& Port, bool Identified,
                           const TSetupRequest& Request);

// The record of a connected detector after the asked settings were written
// (`Written`: every write was acknowledged) or refused: the modes are read
// back first.
TSetupRecord CheckSetup(TDetectorSession& Session, const std::string& Port,
                        const TSetupRequest& Request, bool Written);

// The record of a detector that answered "+v" with `Reply`, which names no
// model served in this mode: refused, nothing written.
TSetupRecord UnservedRecord(const std::string& Port, const std::string& Reply);

// The record of a connect that failed: refused when the detector answered
// but is not served, failed otherwise.
TSetupRecord FailedConnectRecord(const TDetectorSession& Session, const std::string& Port);
