// A box of simulated detectors plugged onto one cable in turn, on the
// caller's clock. Each detector answers the real protocol, as
// TSimulatedDetector does, with a fault of its own, over the box's line
// (TBoxLine: a pseudo-terminal, or a line in memory); the box keeps the
// record of what each one received, answered and ended with, and of the
// commands that found the cable empty between two of them.
//
// Nothing runs on its own: the caller calls Step with its clock's time (a
// test does so after every sleep of the code under test), and the box takes
// in what has arrived and sends the replies due by then, so a long box runs
// in moments on a fake clock and the same seed gives the same run. Standard
// C++ only.
#pragma once

#include "sim/DetectorReply.h"
#include "sim/TBoxLine.h"
#include "sim/TSimOptions.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

struct TBoxDetector {
    std::string Firmware = "TQH3.001.007";
    int LoopMode = 1; // 1 "01" normally closed, 0 "00" normally open
    int TamperMode = 1;
    // The simulator's faults: those of a reply's shape (WriteError,
    // WriteSilent, KeepsModes, Late) as every host plays them, and those of
    // its history (StrayByte, LostReply, LostAny, LostReadBack).
    TSimFault Fault = TSimFault::None;
    unsigned FaultReply = 0; // counted from 0
    std::string Stray = "Z"; // noise: a byte, or a flood (under 4000 bytes)
    // When not empty, the answer to "+ms" and "+mt" whatever the modes.
    std::string ModeReply;
    // When not 0, how long each reply takes (a slow detector; it answers
    // one command after another, so commands wait their turn).
    std::uint32_t ReplyMs = 0;
    // Every reply comes after the command it answers, echoed with CR LF.
    bool Echo = false;
    // Its answers to "+v" of these numbers (from 0) name `Misread`.
    std::string Misread;
    std::vector<unsigned> MisreadAt;
    // When not 0, it hears nothing for so long after its first write was
    // answered.
    std::uint32_t DeafMs = 0;
};

struct TBoxCommand {
    std::uint32_t Time; // when the box took it in
    std::string Text;   // without its CR
};

// One detector as it went: plugged, what it received and answered, pulled.
struct TBoxRecord {
    TBoxDetector Detector;
    std::uint32_t PluggedAt = 0;
    std::optional<std::uint32_t> PulledAt;
    std::vector<TBoxCommand> Received;
    unsigned Replies = 0;  // replies sent whole
    unsigned Versions = 0; // of them, answers to "+v"
    unsigned Garbled = 0;  // of those, with the stray byte
    int LoopMode = 1;      // what it holds (at the end: what it left with)
    int TamperMode = 1;
};

class TDetectorBox {
public:
    // How long a detector takes to answer, and a late one.
    static constexpr std::uint32_t AnswerMs = 10;
    static constexpr std::uint32_t LateMs = LateReplyMs;

    // A box on `Line`, with nothing plugged.
    explicit TDetectorBox(TBoxLine& Line) : FLine(Line) {}
    TDetectorBox(const TDetectorBox&) = delete;
    TDetectorBox& operator=(const TDetectorBox&) = delete;

    // Plugs `Detector` in at `Now` (the one before must have been pulled).
    void Plug(const TBoxDetector& Detector, std::uint32_t Now);
    // Pulls the detector off at `Now`: what it had not yet answered stays
    // unanswered.
    void Pull(std::uint32_t Now);
    bool Plugged() const { return FPlugged; }
    // Bytes on the line at `Now` that no detector sent (noise on the cable).
    void Noise(const std::string& Bytes, std::uint32_t Now);
    // Every noise sent so far, with its time.
    const std::vector<TBoxCommand>& Noises() const { return FNoises; }

    // Takes in the commands that have arrived and sends the replies due by
    // `Now`. Returns once the port holds them, so the next read finds them.
    void Step(std::uint32_t Now);

    // Every detector plugged so far, in order.
    const std::vector<TBoxRecord>& Records() const { return FRecords; }
    // Every command that arrived while nothing was plugged, in order.
    const std::vector<TBoxCommand>& Unheard() const { return FUnheard; }

private:
    struct TDue {
        std::uint32_t Time;
        std::string Bytes;
        bool Version; // the answer to "+v"
        bool Garbled; // with the stray byte
    };

    void Take(const std::string& Command, std::uint32_t Now);
    std::string Reply(const std::string& Command, TDetectorState& State, std::uint32_t Now);

    TBoxLine& FLine;
    bool FPlugged = false;
    std::string FInput; // bytes of a command not yet complete
    std::deque<TDue> FDue;
    unsigned FVersions = 0;                  // "+v" received by the detector now plugged
    unsigned FReplies = 0;                   // replies it has made (sent or due)
    unsigned FVersionReplies = 0;            // of them, to "+v"
    std::optional<std::uint32_t> FBusyUntil; // when its last reply is due
    std::optional<std::uint32_t> FDeafUntil;
    bool FWritten = false;  // it has received a write
    bool FReadLost = false; // LostReadBack: its read-back went unanswered
    std::vector<TBoxCommand> FNoises;
    std::vector<TBoxRecord> FRecords;
    std::vector<TBoxCommand> FUnheard;
};
