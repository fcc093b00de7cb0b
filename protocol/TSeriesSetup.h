// Series setup: the cable stays on the adapter and detectors are plugged in
// one after another. The series waits for a detector to answer (one "+v" at a
// time), sets it up (SetupDetector), reports it, waits until it stops
// answering, and waits for the next one, until the front end says to stop
// (Ctrl+C). A port that goes away (an adapter pulled) is opened again when
// it comes back; one that opens but is no serial port ends the series.
#pragma once

#include "SetupDetector.h"
#include "TClock.h"
#include "TDetectorSession.h"
#include "TFrontEnd.h"

#include <functional>
#include <string>

class TSeriesSetup {
public:
    using TRecordHandler = std::function<void(const TSetupRecord&)>;
    using TNoticeHandler = std::function<void(const std::string&)>;

    // Pause between two checks that the detector is still there.
    static constexpr std::uint32_t PresencePoll = 1000; // ms
    // Pause before the port is opened again after it went away.
    static constexpr std::uint32_t ReopenPause = 1000; // ms

    TSeriesSetup(TDetectorSession& Session, TFrontEnd& FrontEnd, TClock& Clock,
                 TSetupRequest Request);

    // Runs the series. `OnRecord` gets each detector's outcome, `OnNotice`
    // what the user should know meanwhile (port lost, port back).
    void Run(const TRecordHandler& OnRecord, const TNoticeHandler& OnNotice);

    // The port opened but is no serial port: the series ended at once.
    bool NoSerialPort() const { return FNoSerialPort; }
    int Set() const { return FSet; }
    int Failed() const { return FFailed; }
    int Refused() const { return FRefused; }

private:
    enum class TAnswer { Detector, Unknown, None, PortLost };
    // One "+v": a served detector, an answer naming no served model,
    // silence, or a port that took no command.
    TAnswer Ask();
    bool EnsurePortOpen(const TNoticeHandler& OnNotice);
    void Count(const TSetupRecord& Record);

    TDetectorSession& FSession;
    TFrontEnd& FFrontEnd;
    TClock& FClock;
    TSetupRequest FRequest;
    bool FPortOpen = false;
    bool FPortLost = false;
    bool FPortSeen = false; // opened at least once
    bool FNoSerialPort = false;
    int FSet = 0;
    int FFailed = 0;
    int FRefused = 0;
};
