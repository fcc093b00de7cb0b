// The detector session against detectors and lines that misbehave: floods,
// zero bytes, garbage, slow and cut replies, silence in the middle of a
// connect, a cable pulled during a wait, and "OK" that nobody asked for. In
// every case the session must end with the right message within its
// time-outs, keep no more than it received, and connect to a good detector
// afterwards.
#include "protocol/TDetectorLine.h"
#include "sim/TMemoryLine.h"
#include "tests/support/TRecordingFrontEnd.h"
#include "tests/support/TSessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using Strings = std::vector<std::string>;

const char* const SilenceMessage = "Прибор не отвечает. Проверьте подключение и питание.";
const char* const DeviceMessage = "Данный прибор не поддерживается";
const char* const SettingsMessage = "Ошибка при чтении настроек.";
const char* const WriteMessage = "Ошибка записи в прибор.";

std::size_t TotalSize(const Strings& Messages) {
    std::size_t Total = 0;
    for (const std::string& M : Messages) {
        Total += M.size();
    }
    return Total;
}

Strings ErrorTexts(const TRecordingFrontEnd& FrontEnd) {
    Strings Texts;
    for (const auto& E : FrontEnd.Errors) {
        Texts.push_back(E.Text);
    }
    return Texts;
}

// A detector played by the test on an in-memory line: each command it
// receives is answered from a script, piece by piece, counted in the
// session's event pumps (two per poll, one every PauseSlice of the clock),
// so what each poll finds is exact. A piece comes just after its pump, and
// the next poll finds it. A command without an entry gets no answer.
class TScriptedDetector {
public:
    struct TPiece {
        int Pumps; // pumps to let pass first (two per poll)
        std::string Bytes;
    };

    explicit TScriptedDetector(TMemoryLine& Line) : FLine(Line) {
        FLine.OnCommand = [this](const std::string& Command, std::uint32_t Now) {
            Take(Command, Now);
        };
    }
    ~TScriptedDetector() { FLine.OnCommand = nullptr; }
    TScriptedDetector(const TScriptedDetector&) = delete;
    TScriptedDetector& operator=(const TScriptedDetector&) = delete;

    // Bytes that are waiting on the line before anything is sent.
    void SendNow(const std::string& Bytes) { FLine.Send(Bytes); }
    const Strings& Commands() const { return FLine.Commands(); }

    std::map<std::string, std::vector<TPiece>> Answers;
    // The answer to a command's first occurrence, when it differs.
    std::map<std::string, std::vector<TPiece>> First;

private:
    void Take(const std::string& Command, std::uint32_t Now) {
        const Strings& Seen = FLine.Commands();
        const bool Again = std::find(Seen.begin(), Seen.end() - 1, Command) != Seen.end() - 1;
        const auto Once = First.find(Command);
        std::uint32_t At = Now + 1;
        for (const TPiece& Piece :
             !Again && Once != First.end() ? Once->second : Answers[Command]) {
            At += static_cast<std::uint32_t>(Piece.Pumps) * PauseSlice;
            FLine.SendAt(At, Piece.Bytes);
        }
    }

    TMemoryLine& FLine;
};

class HostileDetector : public TSessionFixture {
protected:
    static TSimOptions Fault(TSimFault Kind, int Loop = 1) {
        TSimOptions O;
        O.Fault = Kind;
        O.LoopMode = Loop;
        return O;
    }

    // After whatever went before: disconnect if need be, then a good
    // detector on another port connects as usual.
    void ExpectUsableAfterwards() {
        FrontEnd.OnPump = nullptr;
        if (Session->Connected()) {
            Controller->ConnectButtonClick();
        }
        EXPECT_FALSE(Session->Connected());
        EXPECT_FALSE(Session->PortOpen());
        EXPECT_FALSE(Controller->Busy());
        EXPECT_FALSE(FrontEnd.PortLocked);

        Line->OnCommand = nullptr;
        Line->SetLineFault(TLineFault::None);
        Line->Plug(Fault(TSimFault::None, 0));
        FrontEnd.Port = "COM4";
        FrontEnd.Errors.clear();
        FrontEnd.Log.clear();
        Controller->ConnectButtonClick();
        EXPECT_TRUE(Session->Connected());
        EXPECT_TRUE(FrontEnd.Errors.empty());
        EXPECT_EQ(Session->Firmware(), "TQH3.001.007");
        EXPECT_EQ(FrontEnd.LoopShown, Open);
        Strings Log{"<< +v", "TQH3.001.007", "OK", "<< +ms", "00", "OK"};
        if (Session->AdminMode()) {
            Log.insert(Log.end(), {"<< +mt", "01", "OK"});
        }
        EXPECT_EQ(FrontEnd.Log, Log);
        Controller->ConnectButtonClick();
        EXPECT_FALSE(Session->Connected());
    }
};

// 1 MiB without "OK" for every "+v": five full waits, the silence message,
// and a log that holds at most what arrived (nothing kept twice, nothing
// growing past the waits).
TEST_F(HostileDetector, floodWithoutOkCostsFiveWaitsAndKeepsNoMoreThanArrived) {
    TSimOptions O = Fault(TSimFault::Flood);
    O.FloodBytes = std::size_t{1} << 20;
    Start(O);
    Controller->ConnectButtonClick();

    EXPECT_EQ(ErrorTexts(FrontEnd), Strings{SilenceMessage});
    EXPECT_EQ(FrontEnd.SentCommands(), Strings(VersionAttempts, "+v"));
    EXPECT_FALSE(Session->PortOpen());
    // The same "+v" again needs no settling in between: five waits and no
    // more, flood or not.
    EXPECT_GE(Clock.Slept(), VersionAttempts * ReplyTimeout);
    EXPECT_LT(Clock.Slept(), VersionAttempts * (ReplyTimeout + 2 * PollSpacing));
    const std::size_t Commands = VersionAttempts * std::string("<< +v").size();
    EXPECT_LE(TotalSize(FrontEnd.Log), VersionAttempts * O.FloodBytes + Commands);
    for (const std::string& M : FrontEnd.Log) {
        EXPECT_LE(M.size(), O.FloodBytes);
    }
    ExpectUsableAfterwards();
}

// Zero bytes arrive as blanks and cannot pass for "00"; garbage around the
// version leaves a firmware string no rule names.
TEST_F(HostileDetector, garbledRepliesEndAsTheirContentSays) {
    const struct {
        const char* Name;
        TSimFault Kind;
        int Loop;
        const char* Error; // empty: connects
    } Cases[] = {
        {"zero bytes, closed", TSimFault::ZeroBytes, 1, ""},
        {"zero bytes, open", TSimFault::ZeroBytes, 0, ""},
        {"garbage", TSimFault::Garbage, 1, DeviceMessage},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        FrontEnd = TRecordingFrontEnd{};
        Start(Fault(C.Kind, C.Loop));
        Controller->ConnectButtonClick();
        if (std::string(C.Error).empty()) {
            EXPECT_TRUE(Session->Connected());
            EXPECT_TRUE(FrontEnd.Errors.empty());
            EXPECT_EQ(Session->Firmware(), "TQH3.001.007");
            EXPECT_EQ(FrontEnd.LoopShown, SimMode(C.Loop));
            EXPECT_EQ(Line->Commands(), (Strings{"+v", "+ms"}));
        } else {
            EXPECT_FALSE(Session->Connected());
            EXPECT_EQ(ErrorTexts(FrontEnd), Strings{C.Error});
            EXPECT_NE(Session->Firmware().find("TQH3.001.007"), std::string::npos);
            EXPECT_NE(Session->Firmware(), "TQH3.001.007");
            EXPECT_EQ(Line->Commands(), Strings{"+v"});
        }
        for (const std::string& M : FrontEnd.Log) {
            EXPECT_EQ(M.find('\0'), std::string::npos) << M;
        }
        ExpectUsableAfterwards();
    }
}

// Exact polls on a scripted line: "OK" cut in two counts when both halves
// come after the command, however far apart within the wait; a half that was
// waiting before the command, or a half that comes after the time-out, does
// not make a reply.
TEST_F(HostileDetector, okCutInTwoCountsOnlyWithinOneWait) {
    using TPiece = TScriptedDetector::TPiece;
    const struct {
        const char* Name;
        std::string Stale;
        std::vector<TPiece> Pieces;
        bool Accepted;
        Strings Log;
    } Cases[] = {
        {"halves twenty polls apart",
         "",
         {{0, "TQH3.001.007\r\no"}, {40, "K\r\n"}},
         true,
         {"<< +v", "TQH3.001.007", "oK"}},
        {"first half waiting before the command",
         "TQH3.001.007\r\nO",
         {{0, "K\r\n"}},
         false,
         {"TQH3.001.007", "O", "<< +v", "K"}},
        {"second half after the time-out",
         "",
         {{1, "TQH3.001.007\r\nO"}, {2 * 50, "K\r\n"}},
         false,
         {"<< +v", "TQH3.001.007", "O"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        FrontEnd = TRecordingFrontEnd{};
        StartScripted();
        TScriptedDetector Script(*Line);
        Script.Answers["+v"] = C.Pieces;
        MakeSession();
        ASSERT_TRUE(Session->OpenPort(FrontEnd.Port));
        if (!C.Stale.empty()) {
            Script.SendNow(C.Stale);
        }
        const auto Before = Clock.Slept();
        std::string Reply;
        const bool Accepted = Session->SendCommand("+v") && Session->WaitReply(Reply, ReplyTimeout);
        EXPECT_EQ(Accepted, C.Accepted);
        EXPECT_EQ(FrontEnd.Log, C.Log);
        if (C.Accepted) {
            EXPECT_EQ(Reply, "TQH3.001.007\r\noK\r\n");
            EXPECT_LT(Clock.Slept() - Before, ReplyTimeout);
        } else {
            EXPECT_TRUE(Reply.empty());
            EXPECT_GE(Clock.Slept() - Before, ReplyTimeout);
        }
        Session->ClosePort();
    }
}

// A detector that answers "+v" and then falls silent: the settings message
// after one full wait, the port closed and both groups locked.
TEST_F(HostileDetector, silenceAfterTheVersionEndsInSettingsMessage) {
    StartScripted();
    TScriptedDetector Script(*Line);
    Script.Answers["+v"] = {{0, "TQH3.001.007\r\nOK\r\n"}};
    MakeSession();
    Controller->ConnectButtonClick();

    EXPECT_EQ(ErrorTexts(FrontEnd), Strings{SettingsMessage});
    EXPECT_EQ(Script.Commands(), (Strings{"+v", "+ms"}));
    EXPECT_FALSE(Session->Connected());
    EXPECT_FALSE(Session->PortOpen());
    EXPECT_FALSE(FrontEnd.LoopEnabled);
    EXPECT_FALSE(FrontEnd.TamperEnabled);
    EXPECT_FALSE(FrontEnd.LoopShown.has_value());
    EXPECT_GE(Clock.Slept(), ReplyTimeout);
    EXPECT_LT(Clock.Slept(), ReplyTimeout + 4 * PollSpacing);
    ExpectUsableAfterwards();
}

// A line that echoes each command (many adapters and detectors do) before
// the answer: the echo is no part of it, so the firmware and the modes are
// read as from a line that does not echo.
TEST_F(HostileDetector, anEchoOfTheCommandIsNoPartOfItsReply) {
    for (const char* End : {"", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(End)));
        FrontEnd.ClearRecords();
        StartScripted();
        TScriptedDetector Script(*Line);
        Script.Answers["+v"] = {{0, std::string("+v") + End + "TQH3.001.007\r\nOK\r\n"}};
        Script.Answers["+ms"] = {{0, std::string("+ms") + End + "00\r\nOK\r\n"}};
        Script.Answers["+mt"] = {{0, std::string("+mt") + End + "01\r\nOK\r\n"}};
        MakeSession(true);
        Controller->ConnectButtonClick();

        EXPECT_TRUE(Session->Connected());
        EXPECT_TRUE(FrontEnd.Errors.empty());
        EXPECT_EQ(Session->Firmware(), "TQH3.001.007");
        EXPECT_EQ(Session->Mode(TSetting::Loop), TContactMode::NormallyOpen);
        EXPECT_EQ(Session->Mode(TSetting::Tamper), TContactMode::NormallyClosed);
        Controller->ConnectButtonClick();
    }
}

// In administrator mode a silent tamper read, with the loop read answered,
// connects without a message and leaves the tamper pair unchecked.
TEST_F(HostileDetector, silentTamperReadWithLoopAnsweredIsNotReported) {
    StartScripted();
    TScriptedDetector Script(*Line);
    Script.Answers["+v"] = {{0, "TQH3.001.007\r\nOK\r\n"}};
    Script.Answers["+ms"] = {{0, "00\r\nOK\r\n"}};
    MakeSession(true);
    Controller->ConnectButtonClick();

    EXPECT_TRUE(Session->Connected());
    EXPECT_TRUE(FrontEnd.Errors.empty());
    EXPECT_EQ(Script.Commands(), (Strings{"+v", "+ms", "+mt"}));
    EXPECT_EQ(FrontEnd.LoopShown, Open);
    EXPECT_FALSE(FrontEnd.TamperShown.has_value());
    EXPECT_FALSE(Session->Mode(TSetting::Tamper).has_value());
    ExpectUsableAfterwards();
}

// The cable is pulled while a write waits: the write message after the
// time-out, the next write fails without a wait of its own, and
// disconnecting still works.
TEST_F(HostileDetector, unplugDuringWriteThenDisconnectStillWorks) {
    TSimOptions O = Fault(TSimFault::None, 1);
    O.DelayMs = 30;
    Start(O);
    Controller->ConnectButtonClick();
    ASSERT_TRUE(Session->Connected());

    FrontEnd.OnPump = [&] {
        FrontEnd.OnPump = nullptr;
        Line->Unplug();
    };
    auto Before = Clock.Slept();
    Controller->ChooseMode(TSetting::Loop, Open);
    EXPECT_EQ(ErrorTexts(FrontEnd), Strings{WriteMessage});
    EXPECT_GE(Clock.Slept() - Before, ReplyTimeout);
    EXPECT_LT(Clock.Slept() - Before, ReplyTimeout + 2 * PollSpacing);
    EXPECT_FALSE(Session->Mode(TSetting::Loop).has_value());
    EXPECT_TRUE(Session->Connected());

    // The next write gives the line its time to settle after the failed
    // one, then fails at once.
    Before = Clock.Slept();
    Controller->ChooseMode(TSetting::Loop, Closed);
    EXPECT_EQ(ErrorTexts(FrontEnd), (Strings{WriteMessage, WriteMessage}));
    EXPECT_LT(Clock.Slept() - Before, 1300u); // the 1.2 s settle and a poll

    ExpectUsableAfterwards();
}

// The cable is pulled during the settings read: the settings message.
TEST_F(HostileDetector, unplugDuringSettingsReadEndsInSettingsMessage) {
    TSimOptions O = Fault(TSimFault::None);
    O.DelayMs = 30;
    Start(O);
    FrontEnd.OnPump = [&] {
        if (FrontEnd.SentCommands().size() == 2) {
            FrontEnd.OnPump = nullptr;
            Line->Unplug();
        }
    };
    Controller->ConnectButtonClick();

    EXPECT_EQ(ErrorTexts(FrontEnd), Strings{SettingsMessage});
    EXPECT_EQ(FrontEnd.SentCommands(), (Strings{"+v", "+ms"}));
    EXPECT_FALSE(Session->PortOpen());
    EXPECT_FALSE(FrontEnd.LoopEnabled);
    ExpectUsableAfterwards();
}

// A detector that sends one more "OK" after every reply, while the next
// command already waits: the stray "OK" names no mode and is not taken for
// the mode reply, so the buttons show what the detector holds.
TEST_F(HostileDetector, strayOkIsNotTakenForTheModeReply) {
    for (const int Mode : {0, 1}) {
        SCOPED_TRACE(Mode);
        FrontEnd = TRecordingFrontEnd{};
        TSimOptions O = Fault(TSimFault::Unsolicited, Mode);
        O.TamperMode = Mode;
        O.DelayMs = 30;
        Start(O, true);
        Controller->ConnectButtonClick();

        EXPECT_TRUE(Session->Connected());
        EXPECT_TRUE(FrontEnd.Errors.empty());
        EXPECT_EQ(FrontEnd.LoopShown, SimMode(Mode));
        EXPECT_EQ(FrontEnd.TamperShown, SimMode(Mode));
        EXPECT_EQ(Session->Mode(TSetting::Loop), SimMode(Mode));
        EXPECT_EQ(Session->Mode(TSetting::Tamper), SimMode(Mode));

        // Writing afterwards still reaches the detector.
        Controller->ChooseMode(TSetting::Loop, SimMode(1 - Mode));
        EXPECT_TRUE(FrontEnd.Errors.empty());
        ASSERT_EQ(Line->Commands().size(), 4u);
        EXPECT_EQ(Line->Commands().back(), Mode == 0 ? "+ms=01" : "+ms=00");
        ExpectUsableAfterwards();
    }
}

// A reply that comes after its wait has given up, up to a second late: the
// second "+v" goes out at once and takes whichever "+v" reply comes first,
// the late one or its own; the other comes while the line settles before
// "+ms" and is logged and dropped there, so "+ms" gets its own reply.
TEST_F(HostileDetector, lateVersionReplyCountsForTheRepeatButNotForTheNextCommand) {
    using TPiece = TScriptedDetector::TPiece;
    const std::string Version = "TQH3.001.007\r\nOK\r\n";
    // Pumps after the command (two per poll): the first reply 5.1 s, 5.5 s
    // and 6.0 s after it; the repeat's own at once or a second later.
    const struct {
        int Late;
        int Repeat;
    } Cases[] = {{102, 0}, {110, 0}, {120, 0}, {102, 20}, {104, 18}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Late) + " " + std::to_string(C.Repeat));
        FrontEnd = TRecordingFrontEnd{};
        StartScripted();
        TScriptedDetector Script(*Line);
        Script.First["+v"] = {TPiece{C.Late, Version}};
        Script.Answers["+v"] = {TPiece{C.Repeat, Version}};
        Script.Answers["+ms"] = {TPiece{0, "00\r\nOK\r\n"}};
        MakeSession();
        const auto Before = Clock.Slept();
        Controller->ConnectButtonClick();

        EXPECT_TRUE(Session->Connected());
        EXPECT_TRUE(FrontEnd.Errors.empty());
        EXPECT_EQ(Session->Firmware(), "TQH3.001.007");
        EXPECT_EQ(Session->Mode(TSetting::Loop), Open);
        EXPECT_EQ(Script.Commands(), (Strings{"+v", "+v", "+ms"}));
        EXPECT_EQ(FrontEnd.Log, (Strings{"<< +v", "", "<< +v", "TQH3.001.007", "OK", "TQH3.001.007",
                                         "OK", "<< +ms", "00", "OK"}));
        // A wait, the settle of 1.2 s and 0.2 s of quiet, and a few polls.
        EXPECT_LT(Clock.Slept() - Before, 7200u);
        ExpectUsableAfterwards();
    }
}

// Late replies to a mode read and to a write stay with their own commands:
// the tamper shows its own mode, not the loop's, and a write the detector
// refused is not made good by the late "OK" of the one before.
TEST_F(HostileDetector, lateModeAndWriteRepliesStayWithTheirCommands) {
    using TPiece = TScriptedDetector::TPiece;
    StartScripted();
    TScriptedDetector Script(*Line);
    Script.Answers["+v"] = {TPiece{0, "TQH3.001.007\r\nOK\r\n"}};
    Script.First["+ms"] = {TPiece{104, "00\r\nOK\r\n"}};
    Script.Answers["+ms"] = {TPiece{0, "01\r\nOK\r\n"}};
    Script.Answers["+mt"] = {TPiece{0, "01\r\nOK\r\n"}};
    Script.Answers["+ms=00"] = {TPiece{104, "OK\r\n"}};
    Script.Answers["+ms=01"] = {TPiece{0, "ERROR\r\n"}};
    MakeSession(true);
    Controller->ConnectButtonClick();

    EXPECT_TRUE(Session->Connected());
    EXPECT_TRUE(FrontEnd.Errors.empty());
    EXPECT_FALSE(FrontEnd.LoopShown.has_value());
    EXPECT_EQ(FrontEnd.TamperShown, Closed);
    EXPECT_EQ(FrontEnd.Log, (Strings{"<< +v", "TQH3.001.007", "OK", "<< +ms", "", "00", "OK",
                                     "<< +mt", "01", "OK"}));

    FrontEnd.Log.clear();
    Controller->ChooseMode(TSetting::Loop, Open);
    Controller->ChooseMode(TSetting::Loop, Closed);
    EXPECT_EQ(ErrorTexts(FrontEnd), (Strings{WriteMessage, WriteMessage}));
    EXPECT_FALSE(Session->Mode(TSetting::Loop).has_value());
    EXPECT_EQ(FrontEnd.Log, (Strings{"<< +ms=00", "", "OK", "<< +ms=01", "ERROR"}));
    ExpectUsableAfterwards();
}

// Only a reply of nothing but "OK" waits for the rest of the mode reply.
// Every other reply is decided at once. Only one that names the mode
// outright is a known mode; for any other the window shows its guess
// (without "00", normally closed).
TEST_F(HostileDetector, modeReplyWaitsOnlyWhenItIsALoneOk) {
    using TPiece = TScriptedDetector::TPiece;
    const std::optional<TContactMode> None;
    const struct {
        const char* Name;
        std::vector<TPiece> Reply;
        TContactMode Shown;
        std::optional<TContactMode> Known;
        bool Waits; // for the rest of the 5 seconds
    } Cases[] = {
        {"02", {{0, "02\r\nOK\r\n"}}, Closed, None, false},
        {"1", {{0, "1\r\nOK\r\n"}}, Closed, None, false},
        {"ERROR OK", {{0, "ERROR OK\r\n"}}, Closed, None, false},
        {"garbage and 00", {{0, "\x01zz00 ok"}}, Open, None, false},
        {"lone OK, then the mode", {{0, "OK\r\n"}, {10, "00\r\nOK\r\n"}}, Open, Open, false},
        {"lone ok and blanks", {{0, " ok \r\n"}}, Closed, None, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        FrontEnd = TRecordingFrontEnd{};
        StartScripted();
        TScriptedDetector Script(*Line);
        Script.Answers["+v"] = {TPiece{0, "TQH3.001.007\r\nOK\r\n"}};
        Script.Answers["+ms"] = C.Reply;
        MakeSession();
        const auto Before = Clock.Slept();
        Controller->ConnectButtonClick();

        EXPECT_TRUE(Session->Connected());
        EXPECT_EQ(FrontEnd.LoopShown, C.Shown);
        EXPECT_EQ(Session->Mode(TSetting::Loop), C.Known);
        EXPECT_EQ(FrontEnd.StatedShown.Loop, C.Known);
        const auto Spent = Clock.Slept() - Before;
        if (C.Waits) {
            EXPECT_GE(Spent, ReplyTimeout);
        } else {
            EXPECT_LT(Spent, 20 * PollSpacing);
        }
        Controller->ConnectButtonClick();
    }
}

// A detector that floods the mode read with "OK" lines and never names a
// mode, as fast as the line takes them: the read waits out its time polling
// as any wait does, and keeps at most ReplyKeepLimit bytes.
TEST_F(HostileDetector, okFloodIsReadAtThePollRateAndKeptBounded) {
    TSimOptions O = Fault(TSimFault::OkFlood);
    O.FloodBytes = std::size_t{8} << 20;
    Start(O);
    Controller->ConnectButtonClick();

    EXPECT_TRUE(Session->Connected());
    // Nothing but "OK" names no mode: the window shows its guess.
    EXPECT_FALSE(Session->Mode(TSetting::Loop).has_value());
    EXPECT_EQ(FrontEnd.LoopShown, Closed);
    EXPECT_GE(Clock.Slept(), ReplyTimeout);
    EXPECT_LT(Clock.Slept(), ReplyTimeout + 10 * PollSpacing);
    EXPECT_LE(FrontEnd.Pumps, static_cast<int>((ReplyTimeout + 10 * PollSpacing) / PauseSlice));
    std::size_t Largest = 0;
    std::size_t Total = 0;
    for (const std::string& Text : FrontEnd.Texts) {
        Largest = std::max(Largest, Text.size());
        Total += Text.size();
    }
    EXPECT_LE(Largest, ReplyKeepLimit);
    EXPECT_LE(Total, 2 * ReplyKeepLimit);
    ExpectUsableAfterwards();
}

// More than a wait keeps: the log shows the latest ReplyKeepLimit bytes and
// says how many came before them.
TEST_F(HostileDetector, logSaysHowMuchAWaitLetGo) {
    using TPiece = TScriptedDetector::TPiece;
    StartScripted();
    TScriptedDetector Script(*Line);
    Script.Answers["+v"] = {TPiece{0, "TQH3.001.007\r\nOK\r\n"}};
    std::string Lines;
    for (int I = 0; I < 500; ++I) {
        Lines += "OK\r\n";
    }
    constexpr int Pieces = 90; // two a poll, all within the wait
    Script.Answers["+ms"] = std::vector<TPiece>(Pieces, TPiece{1, Lines});
    MakeSession();
    Controller->ConnectButtonClick();

    EXPECT_TRUE(Session->Connected());
    EXPECT_FALSE(Session->Mode(TSetting::Loop).has_value());
    EXPECT_EQ(FrontEnd.LoopShown, Closed);
    std::string Came;
    for (int I = 0; I < Pieces; ++I) {
        Came += Lines;
    }
    ASSERT_GE(FrontEnd.Texts.size(), 2u);
    EXPECT_EQ(FrontEnd.Texts[FrontEnd.Texts.size() - 2],
              "Отброшено байт: " + std::to_string(Came.size() - ReplyKeepLimit));
    EXPECT_EQ(FrontEnd.Texts.back(), Came.substr(Came.size() - ReplyKeepLimit));
}

} // namespace
