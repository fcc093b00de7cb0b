// Series setup: the cable stays on the adapter and detectors are plugged in
// one after another. The series waits for a detector to answer (one "+v" at a
// time), sets it up (SetupDetector), reports it, waits until it stops
// answering, and waits for the next one, until the front end says to stop
// (Ctrl+C). A port that goes away (an adapter pulled) is opened again when
// it comes back; one that opens but is no serial port ends the series.
//
// Which detector is which, with nothing but the firmware to tell them apart:
// - A detector on the cable is the same detector until it has stopped
//   answering: it has gone when PresenceMisses "+v" in a row went without an
//   answer (one lost reply is not an unplug), or when a read-back of its
//   setup heard nothing at all (it went during the setup; whatever answers
//   next is the next one).
// - An answer naming another firmware the rules know is another detector,
//   however quick the swap. An answer that is not a firmware the rules know
//   (noise on the line, a flood) is no new detector: the one there still
//   answers.
// - While waiting for a detector, an answer that is not a firmware the rules
//   know is asked for once more (noise does not repeat itself), and the
//   detector is what it says then.
// After its setup an unplug is noticed within PresencePoll + PresenceMisses
// x PresenceWait (2.5 s; 2.0-2.5 s measured), and a swap for one of the same
// firmware is seen when the cable was empty for longer than PresencePoll +
// PresenceWait and a poll (1.6 s). Swapped quicker than that, or inside one
// wait of a failing write whose read-back the new one then answers, a
// detector cannot be told from the one before. A detector that takes more
// than two checks' waits to answer "+v" would be taken for a new one.
#pragma once

#include "protocol/SetupDetector.h"
#include "protocol/TDetectorSession.h"
#include "protocol/TFrontEnd.h"

#include <functional>
#include <string>
#include <utility>

class TSeriesSetup {
public:
    using TRecordHandler = std::function<void(const TSetupRecord&)>;
    using TNoticeHandler = std::function<void(const std::string&)>;
    // What the series is doing, for a front end that shows it: waiting for
    // a detector to answer, or setting up the one that answered with
    // `Firmware` (its record follows).
    enum class TStage { Waiting, Setting };
    using TStageHandler = std::function<void(TStage, const std::string& Firmware)>;

    // Pause between two checks that the detector is still there, how long a
    // check waits for its answer, and how many checks in a row without one
    // mean the detector has gone.
    static constexpr std::uint32_t PresencePoll = 500;  // ms
    static constexpr std::uint32_t PresenceWait = 1000; // ms
    static constexpr int PresenceMisses = 2;
    // Pause before the port is opened again after it went away.
    static constexpr std::uint32_t ReopenPause = 1000; // ms

    // The series waits with the session's clock and its pauses.
    TSeriesSetup(TDetectorSession& Session, TFrontEnd& FrontEnd, TSetupRequest Request);

    // Runs the series. `OnRecord` gets each detector's outcome, `OnNotice`
    // what the user should know meanwhile (port lost, port back).
    void Run(const TRecordHandler& OnRecord, const TNoticeHandler& OnNotice);
    // Told each time the series starts waiting for a detector and each time
    // it starts on one; a detector done stays so until the next call.
    void OnStage(TStageHandler Handler) { FOnStage = std::move(Handler); }

    // The port opened but is no serial port: the series ended at once.
    bool NoSerialPort() const { return FNoSerialPort; }
    int Set() const { return FSet; }
    int Failed() const { return FFailed; }
    int Refused() const { return FRefused; }

private:
    enum class TAnswer { Known, Unknown, None, PortLost };
    struct THeard {
        TAnswer Kind = TAnswer::None;
        std::string Firmware;    // the answer cleaned (CleanFirmware)
        bool Identified = false; // what ReadVersion said: a model served here
        int Unanswered = 0;      // "+v" gone unanswered since this answer
    };
    // One "+v" waiting `Wait`: a firmware the rules know, any other answer,
    // silence, or a port that is gone (a read said so, or it took no command).
    THeard Ask(std::uint32_t Wait);
    // Waits for a detector to answer, and tells it by its answer.
    THeard Identify();
    // After a setup: checks that the detector that gave `Answer` is still
    // there until it has gone (None), another one answers (Known), or the
    // port is lost.
    THeard AwaitGone(const THeard& Answer, bool ReadSilent);
    bool EnsurePortOpen(const TNoticeHandler& OnNotice);
    void Count(const TSetupRecord& Record);

    TDetectorSession& FSession;
    TFrontEnd& FFrontEnd;
    TSetupRequest FRequest;
    TStageHandler FOnStage;
    bool FPortOpen = false;
    bool FPortLost = false;
    bool FPortSeen = false; // opened at least once
    bool FNoSerialPort = false;
    int FSet = 0;
    int FFailed = 0;
    int FRefused = 0;
};
