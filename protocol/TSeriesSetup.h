// Series setup: the cable stays on the adapter and detectors are plugged in
// one after another. The series waits for a detector to answer (one "+v" at a
// time), sets it up (SetupIdentified, the setup a plain set makes, through
// the series' own exchange, TSeriesSetup::TExchange), reports it, waits
// until it stops answering, and waits for the next one, until the front end
// says to stop (Ctrl+C). A port that goes away (an adapter pulled) is opened
// again when it comes back; one that opens but is no serial port ends the
// series.
//
// Which detector is which, with nothing but the firmware to tell them apart:
// - While waiting for a detector the series asks "+v" every AskWait; a late
//   reply to one is as good a reply to the next. An answer that is not a
//   firmware the rules know is asked for again, the line drained first,
//   for up to ReplyTimeout: when that goes unanswered, it was noise and
//   there was no detector (a bare "OK" is never one); a detector of a model
//   not served answers the same twice.
// - A detector that answered is probed before anything is written: its loop
//   mode is read, and every "+v" reply that comes before that reply (a slow
//   detector answers each "+v" it heard, in turn) is dropped. When the
//   probe's reply comes, the line holds nothing more of the detector's, and
//   how long it took is how quickly this detector answers: every later wait
//   for it (DetectorWait) is that and a margin, at least PresenceWait.
// - A detector on the cable is the same detector until it has stopped
//   answering: it has gone when PresenceMisses commands in a row went
//   without a word, whichever they were (a write, a read-back or a check
//   that it is there: one lost reply is not an unplug). A setup that has
//   lost its detector asks nothing more on its behalf; its record says "?"
//   for what it could not read.
// - An answer naming another firmware the rules know is another detector
//   once the cable was heard empty since the last answer, or once two
//   answers in a row named it (a misread digit is not a swap). Noise is
//   neither an answer nor silence.
// After its setup an unplug is noticed within PresencePoll + PresenceMisses
// x DetectorWait: 2.0-2.5 s for a detector answering in under 0.4 s, within
// 0.5 s + 2 x (reply time + 0.6 s) for a slower one, at most 10.5 s. A swap for one
// of the same firmware quicker than that cannot be told from the detector
// that stayed.
#pragma once

#include "protocol/SetupDetector.h"
#include "protocol/TDetectorLine.h"
#include "protocol/TLineHost.h"

#include <functional>
#include <optional>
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

    // Pause between two checks that the detector is still there, the least
    // a check waits for its answer, and how many commands in a row without
    // one mean the detector has gone.
    static constexpr std::uint32_t PresencePoll = 500;  // ms
    static constexpr std::uint32_t PresenceWait = 1000; // ms
    static constexpr int PresenceMisses = 2;
    // The wait of one "+v" while waiting for a detector, and how often every
    // wait of the series polls the line.
    static constexpr std::uint32_t AskWait = 1000;  // ms
    static constexpr std::uint32_t SeriesPoll = 50; // ms
    // What a wait for a detector adds to the time its probe took.
    static constexpr std::uint32_t WaitMargin = 600; // ms
    // Pause before the port is opened again after it went away.
    static constexpr std::uint32_t ReopenPause = 1000; // ms

    // How long to wait for a detector whose probe took `Took` ms: for a
    // check that it is there, and (with a second more) for its write or
    // read-back.
    static std::uint32_t DetectorWait(std::uint32_t Took);
    static std::uint32_t ExchangeWait(std::uint32_t Wait);

    // The series runs on the port named `PortName` and waits with the
    // line's clock and its pauses.
    TSeriesSetup(TDetectorLine& Session, TLineHost& FrontEnd, std::string PortName,
                 TSetupRequest Request);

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
    class TExchange; // its write and read-back of a setup (TSeriesExchange.h)
    enum class TAnswer {
        Known,   // a firmware the rules know
        Unknown, // a firmware they do not know
        Noise,   // an answer that names no firmware (a bare "OK", a mode)
        None,    // silence
        PortLost // the port took no command
    };
    struct THeard {
        TAnswer Kind = TAnswer::None;
        std::string Firmware; // the answer cleaned (CleanFirmware)
        std::string Reply;    // the answer as it came (its first reply)
    };
    // How a setup ended for the presence checks after it.
    struct TServed {
        int Misses = 0;             // commands in a row it ended with unanswered
        std::uint32_t Wait = 0;     // DetectorWait of this detector
        std::optional<THeard> Next; // another detector answered meanwhile
    };
    // One "+v" waiting `Wait`, the line drained first when `Drain`.
    THeard Ask(std::uint32_t Wait, bool Drain);
    // A wait of the series: `Timeout`, or ReplyTimeout once anything came.
    bool Await(std::string& Reply, TReplyKind Kind, std::uint32_t Timeout);
    // Waits for a detector to answer, and tells it by its answer.
    THeard Identify();
    // Reads the mode as the probe of the detector that answered `Answer`:
    // how long its reply took once the line was clear of "+v" replies;
    // empty when it went unanswered.
    std::optional<std::uint32_t> Probe(const THeard& Answer);
    // Probes, sets up and reports the detector that answered `Answer`.
    TServed Serve(const THeard& Answer, const TRecordHandler& OnRecord);
    // Writes and reads back what was asked, on a detector that was probed
    // (SetupIdentified through a TExchange).
    TSetupRecord SetUp(const THeard& Answer, TServed& Served);
    // After a setup: checks that the detector that gave `Answer` is still
    // there until it has gone (None), another one answers (Known), or the
    // port is lost.
    THeard AwaitGone(const THeard& Answer, const TServed& Served);
    bool EnsurePortOpen(const TNoticeHandler& OnNotice);
    void Count(const TSetupRecord& Record);
    void Tell(TStage Stage, const std::string& Firmware = {});

    TDetectorLine& FSession;
    TLineHost& FFrontEnd;
    TSetupRequest FRequest;
    std::string FPortName;
    TStageHandler FOnStage;
    bool FPortOpen = false;
    bool FPortLost = false;
    bool FPortSeen = false; // opened at least once
    bool FNoSerialPort = false;
    int FSet = 0;
    int FFailed = 0;
    int FRefused = 0;
};
