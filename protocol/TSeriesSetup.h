// Series setup: the cable stays on the adapter and detectors are plugged in
// one after another. The series waits for a detector to answer (one "+v" at a
// time), sets it up (SetupIdentified, the setup a plain set makes, through
// the series' own exchange, TSeriesSetup::TExchange), reports it, waits
// until it stops answering, and waits for the next one, until the front end
// says to stop (Ctrl+C). A port that goes away (an adapter pulled) is opened
// again when it comes back; one that opens but is no serial port ends the
// series.
//
// Which detector is which, with nothing but its answers to tell them apart:
// - While waiting for a detector the series asks "+v" every AskWait (a box
//   whose detectors answer slowly, at their pace: fewer unanswered "+v"
//   pile up in a detector that answers each in turn); a late reply to one is
//   as good a reply to the next. Only an answer shaped like a firmware
//   (FirmwareShaped), or naming a model code, can be a detector; one the
//   rules do not know counts
//   once it answered the same twice (a detector of a model not served).
//   Noise, however often it repeats, is none and costs no wait.
// - A detector that answered is probed before anything is written: its loop
//   mode is read, and every "+v" reply before that reply is dropped; how
//   long the reply took is how quickly this detector answers, and every
//   later wait for it (DetectorWait) is that and a margin. A detector of a
//   slow box that answered its "+v" at the box's pace is not probed again.
// - While it is on the cable the series checks it every CheckPause, in turn
//   by "+v" (only a reply naming its firmware answers that) and by reading
//   the modes it is known to hold. It has gone when a check goes without
//   its answer; noise, a bare "OK" or "ERROR" are no answer. A mode other
//   than the one it holds is another detector of the same model, put on in
//   its place.
// - A detector of the firmware of the one just gone that answers before
//   the cable can have been empty for SwapGap (a slow one: within one more
//   check's time) is told by its modes: the same modes, it is the same
//   detector (one lost answer), and gets no second line; other modes, it is
//   another one. When nothing is known of its modes (its setup was cut
//   short by a lost answer), it is set up again, once. A write or probe that
//   heard nothing is that command's silence, not an empty cable's.
// - An answer naming another firmware is another detector once two answers
//   in a row named it (a misread digit is not a swap), or once the cable
//   was heard empty.
// - A setup never credits a detector with another's answer: after a lost
//   read-back reply the read-back is asked again only once a "+v" found
//   the detector still there within SwapGap, and a mode other than the one
//   it was given is another detector's.
// A detector answering within 0.3 s has its unplug noticed within
// CheckPause + DetectorWait: under 0.5 s. What cannot be told apart: a
// detector swapped for one of the same firmware and the same modes before
// the cable was empty for SwapGap.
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

    // How often every wait of the series polls the line, the wait of one
    // "+v" while waiting for a detector, the pause between two checks that
    // a detector is still there and the least a check waits.
    static constexpr std::uint32_t SeriesPoll = 10; // ms
    static constexpr std::uint32_t AskWait = 300;   // ms
    // The same before the series has heard how quickly this box answers:
    // a slow detector answers every "+v" it heard, in turn, before anything
    // else.
    static constexpr std::uint32_t FirstAskWait = 1000; // ms
    static constexpr std::uint32_t CheckPause = 50;     // ms
    static constexpr std::uint32_t CheckWait = 150;     // ms
    // A cable heard empty this long between two answers of one firmware is
    // two detectors.
    static constexpr std::uint32_t SwapGap = 600; // ms
    // A detector whose probe took this long is slow: its box is asked at
    // its pace, and one check without an answer is not yet an unplug.
    static constexpr std::uint32_t SlowPace = 1000; // ms
    // Pause before the port is opened again after it went away.
    static constexpr std::uint32_t ReopenPause = 1000; // ms

    // How long to wait for a detector whose probe took `Took` ms: for a
    // check that it is there, and (with a second more) for its write or
    // read-back; and the wait of a "+v" in a box of its pace.
    static std::uint32_t DetectorWait(std::uint32_t Took);
    static std::uint32_t ExchangeWait(std::uint32_t Wait);
    static std::uint32_t PaceWait(std::uint32_t Took);
    // The time between the last answer of a detector and an answer of its
    // firmware that took `Took` below which the cable cannot have been
    // empty for SwapGap.
    static std::uint32_t QuickGap(std::uint32_t Took);
    // How long after its last answer one of its firmware may still be a
    // detector whose reply took `Took`: QuickGap, and for a slow one one
    // more check's time.
    static std::uint32_t ReturnWindow(std::uint32_t Took);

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
        std::string Firmware;   // the answer cleaned (CleanFirmware)
        std::string Reply;      // the answer as it came (its first reply)
        std::uint32_t At = 0;   // when it came
        std::uint32_t Took = 0; // since its "+v" went out
        // Known to be another detector than the one before (a quick swap
        // told by its modes), or, with None, that whoever answers next is.
        bool New = false;
    };
    // A detector served: on the cable, or gone.
    struct TPresent {
        std::string Firmware;
        std::uint32_t Wait = 0; // DetectorWait of this detector
        // How long after its last answer one of its firmware may still be
        // this detector, told by its modes (QuickGap; a slow one: one more
        // check's time).
        std::uint32_t Window = 0;
        // Set up again as the one before it, whose setup was cut short.
        bool Again = false;
        // Its reply time was measured (by its probe, or an exchange since),
        // not taken from the box's pace.
        bool Measured = true;
        std::uint32_t LastHeard = 0; // its last answer
        // The modes it holds, as read; empty where not known.
        std::optional<TContactMode> Loop;
        std::optional<TContactMode> Tamper;
    };
    // How a setup ended.
    struct TServed {
        bool Lost = false;          // the detector went during it
        std::optional<THeard> Next; // another detector answered meanwhile
    };
    // What a probe found: how long its reply took and the mode it named.
    struct TProbed {
        std::uint32_t Took = 0;
        std::optional<TContactMode> Loop;
        std::optional<TContactMode> Tamper;
    };

    // True when `Heard` names `Firmware` (noise around it aside).
    static bool Names(const THeard& Heard, const std::string& Firmware);
    // Sends `Command`; a command other than the last one drains the line
    // first (what is late is told by what it says, not waited for).
    bool Send(const std::string& Command);
    // One "+v" waiting `Wait`.
    THeard Ask(std::uint32_t Wait);
    // A wait of the series: `Timeout`, or twice that (ReplyTimeout at most)
    // once anything came.
    bool Await(std::string& Reply, TReplyKind Kind, std::uint32_t Timeout);
    // A wait for the reply of a detector with `Firmware` to the command just
    // sent: "+v" replies before it (a slow detector answers each it heard)
    // are dropped, each waited for as long as `Timeout`.
    // `Took`, when given, gets how long the reply took after the last of
    // them.
    bool AwaitOwn(std::string& Reply, TReplyKind Kind, std::uint32_t Timeout,
                  const std::string& Firmware, std::uint32_t* Took = nullptr);
    // Waits for a detector to answer, and tells it by its answer; one that
    // names the firmware of `Left` (the detector just gone) is taken at
    // once.
    THeard Identify(const std::optional<TPresent>& Left);
    // Reads the loop mode (and the tamper mode when `Tamper`) as the probe
    // of the detector that answered `Answer`; empty when it went unanswered.
    std::optional<TProbed> Probe(const THeard& Answer, bool Tamper);
    // The wait of one "+v" now: AskWait, the pace of a slow box, or
    // FirstAskWait before the box's pace is known.
    std::uint32_t AskWaitNow() const;
    // Probes (unless `Probed`, or not `Probing`: its probe went unanswered),
    // sets up and reports the detector that answered `Answer`; `Present`
    // becomes what is known of it.
    TServed Serve(const THeard& Answer, std::optional<TProbed> Probed, bool Probing,
                  TPresent& Present, const TRecordHandler& OnRecord);
    // Writes and reads back what was asked, on a detector that was probed
    // (SetupIdentified through a TExchange).
    TSetupRecord SetUp(TPresent& Present, TServed& Served);
    // After a setup: checks that the detector `Present` is still there until
    // it has gone (None), another one answers (Known, Unknown), or the port
    // is lost.
    THeard AwaitGone(TPresent& Present);
    bool EnsurePortOpen(const TNoticeHandler& OnNotice);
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
    // The command sent last.
    std::string FLastSent;
    // How long the last detector's probe took: the box's pace.
    std::optional<std::uint32_t> FPace;
};
