// The detector session against the simulated detector on an in-memory line,
// on the fake clock.
#include "protocol/ConnectOutcomeText.h"
#include "protocol/OpenFailureText.h"
#include "protocol/SetupDetector.h"
#include "tests/support/TSessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using Strings = std::vector<std::string>;

const char* const VersionMessage = "Данная версия прибора не поддерживается.";
const char* const DeviceMessage = "Данный прибор не поддерживается";
const char* const SettingsMessage = "Ошибка при чтении настроек.";
const char* const SilenceMessage = "Прибор не отвечает. Проверьте подключение и питание.";

class DetectorSession : public TSessionFixture {
protected:
    static TSimOptions Firmware(const std::string& F, int Loop = 1, int Tamper = 1) {
        TSimOptions O;
        O.Firmware = F;
        O.LoopMode = Loop;
        O.TamperMode = Tamper;
        return O;
    }
};

// What a connect came to, as the line tells it: the stage that failed, the
// reply to "+v" once one came, and the record a failed connect leaves. A
// silent line is no firmware judged, and is told apart from a model or a
// firmware not served.
TEST_F(DetectorSession, connectTellsWhatItCameTo) {
    TSimOptions Silent = Firmware("TQH3.001.007");
    Silent.Fault = TSimFault::Silent;
    TSimOptions NoMode = Firmware("TQH3.001.007");
    NoMode.ModeReply = "\r\n";
    const struct {
        const char* Name;
        TSimOptions Options;
        TLineFault LineFault;
        TConnectStatus Status;
        const char* Reply;
        TSetupResult Result;
        const char* Reason;
    } Cases[] = {
        {"served", Firmware("TQH3.001.007"), TLineFault::None, TConnectStatus::Connected,
         "TQH3.001.007\r\nOK\r\n", TSetupResult::Ok, ""},
        {"missing port", Firmware("TQH3.001.007"), TLineFault::OpenMissing,
         TConnectStatus::PortNotOpened, "", TSetupResult::Failed, "порт не открывается"},
        {"silent", Silent, TLineFault::None, TConnectStatus::NoAnswer, "", TSetupResult::Failed,
         "прибор не отвечает"},
        {"unknown model", Firmware("XYZ3.002.001"), TLineFault::None,
         TConnectStatus::ModelNotServed, "XYZ3.002.001\r\nOK\r\n", TSetupResult::Refused,
         "прибор не поддерживается"},
        {"unserved firmware", Firmware("TQH3.001.005"), TLineFault::None,
         TConnectStatus::FirmwareNotServed, "TQH3.001.005\r\nOK\r\n", TSetupResult::Refused,
         "прибор не поддерживается"},
        {"no mode", NoMode, TLineFault::None, TConnectStatus::SettingsNotRead,
         "TQH3.001.007\r\nOK\r\n", TSetupResult::Failed, "ошибка при чтении настроек"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Start(C.Options);
        Line->SetLineFault(C.LineFault);
        const TConnectOutcome Outcome = Session->Connect("COM3");
        EXPECT_EQ(Outcome.Status, C.Status);
        EXPECT_EQ(Outcome.Reply, C.Reply);
        EXPECT_EQ(Session->Connected(), Outcome.Connected());
        EXPECT_EQ(Line->IsOpen(), Outcome.Connected());
        if (Outcome.Connected()) {
            continue;
        }
        const TSetupRecord Record = FailedConnectRecord(Outcome, "COM3");
        EXPECT_EQ(Record.Result, C.Result);
        EXPECT_EQ(Record.Reason, C.Reason);
        EXPECT_EQ(Record.Port, "COM3");
    }
}

// Each failed connect is worded apart; a port that did not open names
// itself and says why.
TEST(ConnectOutcomeText, eachFailureHasItsOwnMessage) {
    const struct {
        TConnectStatus Status;
        const char* Text;
    } Cases[] = {
        {TConnectStatus::NoAnswer, SilenceMessage},
        {TConnectStatus::ModelNotServed, VersionMessage},
        {TConnectStatus::FirmwareNotServed, DeviceMessage},
        {TConnectStatus::SettingsNotRead, SettingsMessage},
    };
    for (const auto& C : Cases) {
        TConnectOutcome Outcome;
        Outcome.Status = C.Status;
        EXPECT_EQ(ConnectOutcomeText(Outcome, "COM3").Text, C.Text);
        EXPECT_EQ(ConnectOutcomeText(Outcome, "COM3").Detail, "");
    }
    TConnectOutcome NotOpened;
    NotOpened.Status = TConnectStatus::PortNotOpened;
    NotOpened.OpenError.Kind = TCOMOpenFailure::Busy;
    const TOutcomeText Text = ConnectOutcomeText(NotOpened, "COM3");
    EXPECT_EQ(Text.Text, "Не могу открыть порт COM3.");
    EXPECT_EQ(Text.Detail, DescribeOpenFailure(NotOpened.OpenError));
    EXPECT_TRUE(ConnectOutcomeText(TConnectOutcome{}, "COM3").Text.empty());
}

TEST_F(DetectorSession, connectReadsVersionAndModesWithoutWriting) {
    Start(Firmware("TQH3.001.007", 0));
    Controller->ConnectButtonClick();

    EXPECT_TRUE(Session->Connected());
    EXPECT_TRUE(FrontEnd.Errors.empty());
    EXPECT_EQ(Session->Firmware(), "TQH3.001.007");
    EXPECT_EQ(Line->Commands(), (Strings{"+v", "+ms"}));
    EXPECT_EQ(FrontEnd.Log, (Strings{"<< +v", "TQH3.001.007", "OK", "<< +ms", "00", "OK"}));
    EXPECT_EQ(FrontEnd.LoopShown, Open);
    EXPECT_FALSE(FrontEnd.TamperShown.has_value());
    EXPECT_TRUE(FrontEnd.LoopEnabled);
    EXPECT_FALSE(FrontEnd.TamperEnabled);
    EXPECT_TRUE(FrontEnd.PortLocked);
    EXPECT_TRUE(FrontEnd.ShowsConnected);

    Controller->ConnectButtonClick();
    EXPECT_FALSE(Session->Connected());
    EXPECT_FALSE(Session->PortOpen());
    EXPECT_FALSE(FrontEnd.LoopEnabled);
    EXPECT_FALSE(FrontEnd.LoopShown.has_value());
    EXPECT_FALSE(FrontEnd.PortLocked);
    EXPECT_FALSE(FrontEnd.ShowsConnected);
}

// The built-in rules decide what each firmware gets, by mode.
TEST_F(DetectorSession, capabilitiesFollowRulesAndMode) {
    const struct {
        const char* Firmware;
        bool Admin;
        const char* Error; // empty: connects
        bool Loop;
        bool Tamper;
        Strings Commands;
    } Cases[] = {
        {"TQH3.001.006", false, "", true, false, {"+v", "+ms"}},
        {"TQH3.001.006", true, "", true, false, {"+v", "+ms"}},
        {"TQH3.001.007", false, "", true, false, {"+v", "+ms"}},
        {"TQH3.001.007", true, "", true, true, {"+v", "+ms", "+mt"}},
        {"TPB3.005.011", false, "Данная версия прибора не поддерживается.", false, false, {"+v"}},
        {"TPB3.005.011", true, "", false, true, {"+v", "+mt"}},
        {"TNX3.001.011", false, "Данный прибор не поддерживается", false, false, {"+v"}},
        {"TNX3.001.011", true, "", false, true, {"+v", "+mt"}},
        {"TQH3.001.005", true, "Данный прибор не поддерживается", false, false, {"+v"}},
        {"tqh3.001.007", false, "Данная версия прибора не поддерживается.", false, false, {"+v"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Firmware) + (C.Admin ? " admin" : " normal"));
        FrontEnd = TRecordingFrontEnd{};
        Start(Firmware(C.Firmware), C.Admin);
        Controller->ConnectButtonClick();
        const bool Expected = std::string(C.Error).empty();
        EXPECT_EQ(Session->Connected(), Expected);
        if (Expected) {
            EXPECT_TRUE(FrontEnd.Errors.empty());
            EXPECT_EQ(FrontEnd.LoopEnabled, C.Loop);
            EXPECT_EQ(FrontEnd.TamperEnabled, C.Tamper);
            EXPECT_EQ(FrontEnd.LoopShown.has_value(), C.Loop);
            EXPECT_EQ(FrontEnd.TamperShown.has_value(), C.Tamper);
        } else {
            ASSERT_EQ(FrontEnd.Errors.size(), 1u);
            EXPECT_EQ(FrontEnd.Errors[0].Text, C.Error);
            EXPECT_FALSE(Session->PortOpen());
            EXPECT_FALSE(FrontEnd.ShowsConnected);
            EXPECT_FALSE(FrontEnd.PortLocked);
        }
        EXPECT_EQ(Line->Commands(), C.Commands);
    }
}

TEST_F(DetectorSession, silentDetectorCostsFiveWaitsThenSilenceMessage) {
    TSimOptions O;
    O.Fault = TSimFault::Silent;
    Start(O);
    Controller->ConnectButtonClick();

    EXPECT_EQ(Line->Commands(), Strings(5, "+v"));
    Strings Expected;
    for (int I = 0; I < 5; ++I) {
        Expected.push_back("<< +v");
        Expected.push_back("");
    }
    EXPECT_EQ(FrontEnd.Log, Expected);
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    EXPECT_EQ(FrontEnd.Errors[0].Text, SilenceMessage);
    EXPECT_FALSE(Session->PortOpen());
    // Five waits and nothing between them: a late reply to one "+v" would
    // do as well for the next, so the line need not settle.
    EXPECT_GE(Clock.Slept(), 5u * 5000u);
    EXPECT_LT(Clock.Slept(), 5u * 5200u);
}

TEST_F(DetectorSession, waitSurvivesTickCounterWrap) {
    TFakeClock Wrapping(0xFFFFFFFFu - 2000u, 0);
    TSimOptions O;
    O.Fault = TSimFault::Silent;
    TMemoryLine Quiet(Wrapping, O);
    FrontEnd.Port = "COM3";
    TDetectorLine Near(FrontEnd, Wrapping, Quiet, BuiltInTestRules(), false);
    ASSERT_TRUE(Near.OpenPort(FrontEnd.Port));
    std::string Reply;
    EXPECT_FALSE(Near.WaitReply(Reply, 5000));
    EXPECT_GE(Wrapping.Slept(), 5000u);
    EXPECT_LE(Wrapping.Slept(), 5100u);
}

TEST_F(DetectorSession, emptySelectorGivesOpenMessageAndNoExchange) {
    MakeSession();
    Controller->ConnectButtonClick();
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    EXPECT_EQ(FrontEnd.Errors[0].Text, "Не могу открыть порт .");
    EXPECT_TRUE(FrontEnd.Log.empty());
    EXPECT_FALSE(FrontEnd.PortLocked);
}

// A port that cannot be opened: the message names the port, the details
// say why, and nothing is sent.
TEST_F(DetectorSession, openFailureNamesThePortAndTheReason) {
    const struct {
        TLineFault Fault;
        const char* Detail;
    } Cases[] = {
        {TLineFault::OpenMissing, "не найден"},
        {TLineFault::OpenBusy, "занят"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Detail);
        FrontEnd = TRecordingFrontEnd{};
        Start(Firmware("TQH3.001.007"));
        FrontEnd.Port = "COM7";
        Line->SetLineFault(C.Fault);
        Controller->ConnectButtonClick();
        ASSERT_EQ(FrontEnd.Errors.size(), 1u);
        EXPECT_EQ(FrontEnd.Errors[0].Text, "Не могу открыть порт COM7.");
        EXPECT_NE(FrontEnd.Errors[0].Detail.find(C.Detail), std::string::npos)
            << FrontEnd.Errors[0].Detail;
        EXPECT_TRUE(FrontEnd.Log.empty());
        EXPECT_TRUE(Line->Commands().empty());
        EXPECT_FALSE(FrontEnd.PortLocked);
    }
}

TEST_F(DetectorSession, clickWritesModeAndSameModeSendsNothing) {
    Start(Firmware("TQH3.001.007", 1));
    Controller->ConnectButtonClick();
    ASSERT_TRUE(Session->Connected());

    Controller->ChooseMode(TSetting::Loop, Open);
    EXPECT_EQ(Line->Commands().back(), "+ms=00");
    EXPECT_EQ(Line->LoopMode(), 0);
    EXPECT_EQ(Session->Mode(TSetting::Loop), Open);
    EXPECT_TRUE(FrontEnd.Errors.empty());

    // A tamper click in normal mode does nothing at all.
    const auto Before = Line->Commands().size();
    Controller->ChooseMode(TSetting::Tamper, Open);
    EXPECT_EQ(Line->Commands().size(), Before);
}

TEST_F(DetectorSession, unansweredWriteShowsErrorAfterTimeout) {
    Start(Firmware("TQH3.001.007", 1));
    Controller->ConnectButtonClick();
    ASSERT_TRUE(Session->Connected());
    Line->SetFault(TSimFault::NoWrites);
    const auto Slept = Clock.Slept();

    Controller->ChooseMode(TSetting::Loop, Open);
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    EXPECT_EQ(FrontEnd.Errors[0].Text, "Ошибка записи в прибор.");
    EXPECT_GE(Clock.Slept() - Slept, 5000u);
    EXPECT_TRUE(Session->Connected());
}

// A click that arrives while a write waits is carried out afterwards, never
// interleaved, and the buttons end on what the detector holds.
TEST_F(DetectorSession, clickDuringWaitIsDeferredNotInterleaved) {
    TSimOptions O = Firmware("TQH3.001.007", 1);
    O.DelayMs = 30;
    Start(O);
    Controller->ConnectButtonClick();
    ASSERT_TRUE(Session->Connected());

    bool Clicked = false;
    FrontEnd.OnPump = [&] {
        if (!Clicked) {
            Clicked = true;
            FrontEnd.LoopShown = Closed; // the user's click checks the button at once
            Controller->ChooseMode(TSetting::Loop, Closed);
        }
    };
    Controller->ChooseMode(TSetting::Loop, Open);
    FrontEnd.OnPump = nullptr;

    EXPECT_TRUE(Clicked);
    EXPECT_EQ(Line->Commands(), (Strings{"+v", "+ms", "+ms=00", "+ms=01"}));
    EXPECT_EQ(Line->Overlaps(), 0);
    EXPECT_EQ(Line->LoopMode(), 1);
    EXPECT_EQ(FrontEnd.LoopShown, Closed);
    EXPECT_TRUE(FrontEnd.Errors.empty());
}

// The connect button (or a plain disconnect) pressed inside a write's wait:
// the write finishes, then the session disconnects, and nothing reconnects.
TEST_F(DetectorSession, disconnectDuringWriteWaitsForTheWrite) {
    for (const bool Button : {true, false}) {
        SCOPED_TRACE(Button ? "connect button" : "disconnect");
        FrontEnd = TRecordingFrontEnd{};
        TSimOptions O = Firmware("TQH3.001.007", 1);
        O.DelayMs = 30;
        Start(O);
        Controller->ConnectButtonClick();
        ASSERT_TRUE(Session->Connected());

        bool Clicked = false;
        FrontEnd.OnPump = [&] {
            if (!Clicked) {
                Clicked = true;
                Button ? Controller->ConnectButtonClick() : Controller->Disconnect();
            }
        };
        Controller->ChooseMode(TSetting::Loop, Open);
        FrontEnd.OnPump = nullptr;

        EXPECT_TRUE(FrontEnd.Errors.empty());
        EXPECT_EQ(Line->LoopMode(), 0);
        EXPECT_FALSE(Session->Connected());
        EXPECT_FALSE(Session->PortOpen());
        EXPECT_FALSE(FrontEnd.LoopEnabled);
        EXPECT_EQ(Line->Commands(), (Strings{"+v", "+ms", "+ms=00"}));
    }
}

// A disconnect asked for inside a connect that then fails does not start a
// second connect.
TEST_F(DetectorSession, disconnectDuringFailingConnectDoesNotReconnect) {
    TSimOptions O;
    O.Fault = TSimFault::Silent;
    Start(O);
    FrontEnd.OnPump = [&] {
        FrontEnd.OnPump = nullptr;
        Controller->Disconnect();
    };
    Controller->Connect();
    EXPECT_EQ(Line->Commands(), Strings(5, "+v"));
    EXPECT_FALSE(Session->Connected());
    EXPECT_EQ(FrontEnd.Errors.size(), 1u);
}

TEST_F(DetectorSession, closingTheWindowEndsTheWaitAtOnce) {
    TSimOptions O;
    O.Fault = TSimFault::Silent;
    Start(O);
    FrontEnd.OnPump = [&] { FrontEnd.Closed = true; };
    Controller->ConnectButtonClick();
    EXPECT_EQ(Line->Commands().size(), 1u);
    EXPECT_LE(Clock.Slept(), 100u);
    EXPECT_TRUE(FrontEnd.Errors.empty());
    EXPECT_FALSE(Session->Connected());
}

TEST_F(DetectorSession, connectingTwiceGivesTheSameState) {
    Start(Firmware("TQH3.001.007", 0, 1), true);
    Controller->ConnectButtonClick();
    const auto Loop = FrontEnd.LoopShown;
    const auto Tamper = FrontEnd.TamperShown;
    Controller->ConnectButtonClick();
    Controller->ConnectButtonClick();
    EXPECT_TRUE(Session->Connected());
    EXPECT_EQ(FrontEnd.LoopShown, Loop);
    EXPECT_EQ(FrontEnd.TamperShown, Tamper);
    EXPECT_EQ(Loop, Open);
    EXPECT_EQ(Tamper, Closed);
    EXPECT_EQ(Line->Commands(), (Strings{"+v", "+ms", "+mt", "+v", "+ms", "+mt"}));
}

TEST_F(DetectorSession, unplugDuringWaitEndsInSilenceMessage) {
    TSimOptions O;
    O.Fault = TSimFault::Silent;
    Start(O);
    FrontEnd.OnPump = [&] {
        Line->Unplug();
        FrontEnd.OnPump = nullptr;
    };
    Controller->ConnectButtonClick();
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    EXPECT_EQ(FrontEnd.Errors[0].Text, SilenceMessage);
    EXPECT_FALSE(Session->PortOpen());
    EXPECT_FALSE(FrontEnd.PortLocked);
}

// Bytes that arrive before a command are not taken for its reply.
TEST_F(DetectorSession, staleOkBeforeCommandIsNotTheReply) {
    TSimOptions O = Firmware("TQH3.001.007", 0);
    O.Fault = TSimFault::Unsolicited;
    Start(O);
    Controller->ConnectButtonClick();
    ASSERT_TRUE(Session->Connected());
    Clock.Sleep(200);
    EXPECT_TRUE(Session->ReadSettings());
    EXPECT_EQ(Session->Mode(TSetting::Loop), Open);
}

// ---- the fine print of the exchange and of connect and disconnect --------

// The port is the one the selector names, opened at 19200 baud.
TEST_F(DetectorSession, portIsOpenedByTheSelectorsNameAt19200) {
    Start(Firmware("TQH3.001.007"));
    FrontEnd.Port = "COM9";
    Controller->ConnectButtonClick();
    ASSERT_TRUE(Session->Connected());
    EXPECT_EQ(Line->Opens(), 1);
    EXPECT_EQ(Line->OpenedName(), "COM9");
    EXPECT_EQ(Line->OpenedBaud(), 19200u);
}

// The first poll comes at once, then one every 100 ms: a reply that is there
// when the wait starts costs no pause, one that comes 1 ms later a whole one.
TEST_F(DetectorSession, firstPollIsAtOnceAndTheNextOnesAHundredMillisecondsApart) {
    const struct {
        unsigned Delay;
        std::uint64_t Slept;
    } Cases[] = {{0, 0}, {1, 100}, {100, 100}, {101, 200}, {250, 300}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Delay);
        FrontEnd = TRecordingFrontEnd{};
        TSimOptions O = Firmware("TQH3.001.007");
        O.DelayMs = C.Delay;
        Start(O);
        ASSERT_TRUE(Session->OpenPort(FrontEnd.Port));
        const auto Before = Clock.Slept();
        std::string Reply;
        ASSERT_TRUE(Session->SendCommand("+v"));
        EXPECT_TRUE(Session->WaitReply(Reply, ReplyTimeout));
        EXPECT_EQ(Reply, "TQH3.001.007\r\nOK\r\n");
        EXPECT_EQ(Clock.Slept() - Before, C.Slept);
        EXPECT_EQ(FrontEnd.Pumps, static_cast<int>(C.Slept / PauseSlice));
    }
}

// A command is logged whether its write went through or not, and a "+v"
// that could not be sent is followed at once by the next attempt: no wait is
// spent on it, and the first one sent is answered.
TEST_F(DetectorSession, failedSendIsLoggedAndTheNextAttemptFollowsAtOnce) {
    const Strings Answered{"TQH3.001.007", "OK", "<< +ms", "01", "OK"};
    const struct {
        int Failing;
        const char* Error; // empty: connects
    } Cases[] = {{1, ""}, {4, ""}, {5, SilenceMessage}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Failing);
        FrontEnd = TRecordingFrontEnd{};
        Start(Firmware("TQH3.001.007"));
        Line->FailWrites(C.Failing);
        Controller->ConnectButtonClick();

        const bool Connects = std::string(C.Error).empty();
        EXPECT_EQ(Session->Connected(), Connects);
        Strings Log(static_cast<std::size_t>(std::min(C.Failing + 1, VersionAttempts)), "<< +v");
        if (Connects) {
            Log.insert(Log.end(), Answered.begin(), Answered.end());
            EXPECT_EQ(Line->Commands(), (Strings{"+v", "+ms"}));
            EXPECT_TRUE(FrontEnd.Errors.empty());
        } else {
            EXPECT_TRUE(Line->Commands().empty());
            ASSERT_EQ(FrontEnd.Errors.size(), 1u);
            EXPECT_EQ(FrontEnd.Errors[0].Text, C.Error);
        }
        EXPECT_EQ(FrontEnd.Log, Log);
        EXPECT_EQ(Clock.Slept(), 0u);
    }
}

// A reply that names no model served here is refused and leaves the
// firmware the session knew as it was.
TEST_F(DetectorSession, unrecognisedVersionReplyLeavesTheFirmwareAsItWas) {
    Start(Firmware("TQH3.001.007"));
    Controller->ConnectButtonClick();
    ASSERT_TRUE(Session->Connected());
    Controller->ConnectButtonClick();
    Line->Plug(Firmware("XYZ3.002.001"));

    Controller->ConnectButtonClick();
    EXPECT_FALSE(Session->Connected());
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    EXPECT_EQ(FrontEnd.Errors[0].Text, VersionMessage);
    EXPECT_EQ(Session->VersionReply(), "XYZ3.002.001\r\nOK\r\n");
    EXPECT_EQ(Session->Firmware(), "TQH3.001.007");
}

// Every message of a failed connect is shown once the port is closed, and
// the port controls are unlocked after it.
TEST_F(DetectorSession, errorBoxComesAfterThePortIsClosed) {
    TSimOptions Unknown = Firmware("XYZ3.002.001");
    TSimOptions Unserved = Firmware("TQH3.001.005");
    TSimOptions NoMode = Firmware("TQH3.001.007");
    NoMode.ModeReply = "\r\n"; // the mode read goes unanswered
    const struct {
        TSimOptions Options;
        const char* Error;
    } Cases[] = {{Unknown, VersionMessage}, {Unserved, DeviceMessage}, {NoMode, SettingsMessage}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Error);
        FrontEnd = TRecordingFrontEnd{};
        Start(C.Options);
        Line->OnEvent = [&](const std::string& Event) { FrontEnd.Events.push_back(Event); };
        Controller->ConnectButtonClick();

        const Strings& E = FrontEnd.Events;
        ASSERT_GE(E.size(), 3u);
        EXPECT_EQ(E.front(), "lock ports");
        EXPECT_EQ(E[E.size() - 1], "unlock ports");
        EXPECT_EQ(E[E.size() - 2], std::string("error ") + C.Error);
        const auto Close = std::find(E.begin(), E.end(), "close");
        const auto Error = std::find(E.begin(), E.end(), std::string("error ") + C.Error);
        EXPECT_LT(Close, Error);
        EXPECT_FALSE(Line->IsOpen());
    }
}

// Connect locks the port controls before it opens the port, and sets the
// setting groups from the capability check before it reads a mode (in
// normal mode the tamper's is locked first); disconnect locks the port
// controls before it closes the port, then locks the setting groups and
// unlocks the port controls.
TEST_F(DetectorSession, connectAndDisconnectLockThePortControlsFirst) {
    for (const bool Admin : {false, true}) {
        SCOPED_TRACE(Admin);
        FrontEnd = TRecordingFrontEnd{};
        Start(Firmware("TQH3.001.007"), Admin);
        Line->OnEvent = [&](const std::string& Event) { FrontEnd.Events.push_back(Event); };
        Controller->ConnectButtonClick();
        EXPECT_EQ(FrontEnd.Events,
                  Admin ? (Strings{"lock ports", "open", "write +v", "unlock loop", "unlock tamper",
                                   "write +ms", "write +mt", "connected"})
                        : (Strings{"lock ports", "open", "write +v", "lock tamper", "unlock loop",
                                   "write +ms", "connected"}));

        FrontEnd.Events.clear();
        Controller->ConnectButtonClick();
        EXPECT_EQ(FrontEnd.Events,
                  (Strings{"lock ports", "close", "lock settings", "unlock ports"}));
    }
}

// The system refuses to close the port: the session stays connected. After
// a failed connect the window shows the connected layout; a disconnect
// shows "Подключить", and the next press disconnects again (sending
// nothing) until the port is closed.
TEST_F(DetectorSession, refusedCloseKeepsTheSessionConnected) {
    Start(Firmware("TQH3.001.005"));
    Line->SetLineFault(TLineFault::CloseFails);
    Controller->ConnectButtonClick();
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    EXPECT_EQ(FrontEnd.Errors[0].Text, DeviceMessage);
    EXPECT_TRUE(Session->Connected());
    EXPECT_TRUE(Line->IsOpen());
    EXPECT_TRUE(FrontEnd.ShowsConnected);

    Controller->ConnectButtonClick();
    EXPECT_TRUE(Session->Connected());
    EXPECT_TRUE(Line->IsOpen());
    EXPECT_FALSE(FrontEnd.ShowsConnected);
    EXPECT_FALSE(FrontEnd.PortLocked);

    Line->SetLineFault(TLineFault::None);
    Controller->ConnectButtonClick();
    EXPECT_FALSE(Session->Connected());
    EXPECT_FALSE(Line->IsOpen());
    EXPECT_EQ(Line->Commands(), Strings{"+v"});
    EXPECT_EQ(FrontEnd.Errors.size(), 1u);
}

} // namespace
