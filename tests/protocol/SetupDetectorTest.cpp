// The one setup sequence on an exchange that a test plays: what is written
// in which order, what is refused before anything is written, and the
// record it comes to.
#include "protocol/SetupDetector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Answers each write from a preset flag and logs writes and read-backs in one list, so a test
// compares their whole order at once.
class TPlayedExchange : public TSetupExchange {
public:
    bool Write(TSetting Setting, TContactMode Mode) override {
        // Logged before the outcome is returned, so a write that fails still shows: with
        // LoopWrites false the list begins with "+ms=00".
        Calls.push_back(ModeCommand(Setting, Mode));
        return Setting == TSetting::Loop ? LoopWrites : TamperWrites;
    }
    TStatedModes ReadBack(bool Refused) override {
        // The flag changes only the logged text; the modes returned are Held either way.
        Calls.push_back(Refused ? "read back, refused" : "read back");
        return Held;
    }
    // Not logged, so the expected lists say nothing of when or how often this is asked.
    bool Stopped() override { return StopSaid; }

    // By default both writes succeed, nobody stops the setup, and Held states neither mode.
    bool LoopWrites = true;
    bool TamperWrites = true;
    bool StopSaid = false;
    TStatedModes Held;
    Strings Calls;
};

const TContactMode Open = TContactMode::NormallyOpen;
const TContactMode Closed = TContactMode::NormallyClosed;

// Admin defaults to true, so a case passes the third argument only when it wants the tamper
// refused for lack of administrator mode.
TDetectorIdentity Identity(bool Loop, bool Tamper, bool Admin = true) {
    TDetectorIdentity I;
    I.Firmware = "TQH3.001.007";
    I.Allowed.Loop = Loop;
    I.Allowed.Tamper = Tamper;
    I.AdminMode = Admin;
    return I;
}

// The loop first, then the tamper, but not once a write failed; the read-back
// comes whatever happened, and the record says why it is not "ok".
TEST(SetupDetector, writesTheLoopThenTheTamperAndStopsAtAFailedWrite) {
    const struct {
        const char* Name;
        bool LoopWrites;
        bool TamperWrites;
        // Stopping changes the reason, not the result: a failed loop write is Failed either way,
        // but its text then begins with "прервано".
        bool Stopped;
        // What the read-back states, set apart from the write flags: in "not confirmed" both
        // writes succeed, yet the missing tamper mode makes the result Failed.
        TStatedModes Held;
        Strings Calls;
        TSetupResult Result;
        const char* Reason;
    } Cases[] = {
        {"both held",
         true,
         true,
         false,
         {Open, Open},
         {"+ms=00", "+mt=00", "read back"},
         TSetupResult::Ok,
         ""},
        {"loop write fails",
         false,
         true,
         false,
         {Closed, Closed},
         {"+ms=00", "read back"},
         TSetupResult::Failed,
         "ошибка записи в прибор"},
        {"tamper write fails",
         true,
         false,
         false,
         {Open, Closed},
         {"+ms=00", "+mt=00", "read back"},
         TSetupResult::Failed,
         "ошибка записи в прибор"},
        {"not confirmed",
         true,
         true,
         false,
         {Open, std::nullopt},
         {"+ms=00", "+mt=00", "read back"},
         TSetupResult::Failed,
         "прибор не подтвердил настройку"},
        {"stopped",
         false,
         true,
         true,
         {},
         {"+ms=00", "read back"},
         TSetupResult::Failed,
         "прервано: прибор не подтвердил настройку"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new exchange for each case, so Calls starts empty and holds this case's calls alone.
        TPlayedExchange Exchange;
        Exchange.LoopWrites = C.LoopWrites;
        Exchange.TamperWrites = C.TamperWrites;
        Exchange.StopSaid = C.Stopped;
        Exchange.Held = C.Held;
        // The identity allows both settings in administrator mode, so no case is refused and each
        // one reaches at least the loop write.
        const TSetupRecord Record =
            SetupIdentified(Identity(true, true), "COM3", {Open, Open}, Exchange);
        EXPECT_EQ(Exchange.Calls, C.Calls);
        EXPECT_EQ(Record.Result, C.Result);
        EXPECT_EQ(Record.Reason, C.Reason);
        EXPECT_EQ(Record.Firmware, "TQH3.001.007");
        EXPECT_EQ(Record.Port, "COM3");
    }
}

// A request the firmware does not allow is refused before anything is
// written, with the reason as a value; the modes are still read back.
TEST(SetupDetector, aRefusalIsAReasonAndWritesNothing) {
    const struct {
        TDetectorIdentity Identity;
        TSetupRequest Request;
        // Fixes which reason wins when several could fit: with neither setting allowed, a loop
        // request gives NotServed, not LoopNotAllowed; without administrator mode, a disallowed
        // tamper gives TamperAdminOnly, not TamperNotAllowed.
        TRefusal Refusal;
        const char* Reason;
    } Cases[] = {
        {Identity(false, false),
         {Open, std::nullopt},
         TRefusal::NotServed,
         "прибор не поддерживается"},
        {Identity(false, true),
         {Open, std::nullopt},
         TRefusal::LoopNotAllowed,
         "прошивка не позволяет настраивать внешний шлейф"},
        {Identity(true, false),
         {std::nullopt, Open},
         TRefusal::TamperNotAllowed,
         "прошивка не позволяет настраивать тампер"},
        {Identity(true, false, false),
         {Open, Open},
         TRefusal::TamperAdminOnly,
         "тампер настраивается только в режиме администратора"},
        {Identity(true, true), {Open, Open}, TRefusal::None, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Reason);
        // The decision is checked by itself first, with no exchange at hand; the setup below must
        // then put the same reason in its record.
        EXPECT_EQ(SetupRefusal(C.Identity, C.Request), C.Refusal);
        EXPECT_EQ(RefusalText(C.Refusal), C.Reason);
        // The allowed request ends here, since the checks below expect a refusal and no writes.
        if (C.Refusal == TRefusal::None) {
            continue;
        }
        TPlayedExchange Exchange;
        const TSetupRecord Record = SetupIdentified(C.Identity, "COM3", C.Request, Exchange);
        // A refusal covers the whole request: in the TamperAdminOnly case the loop is allowed and
        // asked for, yet no "+ms=00" may appear.
        EXPECT_EQ(Exchange.Calls, Strings{"read back, refused"});
        EXPECT_EQ(Record.Result, TSetupResult::Refused);
        EXPECT_EQ(Record.Reason, C.Reason);
    }
}

} // namespace
