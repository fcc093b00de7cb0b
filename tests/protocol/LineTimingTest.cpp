// The line's own timing, on the fake clock with literal bounds: how long it
// lets the line settle after a wait that went without its reply, and how a
// pause hands the user's events a turn before each of its sleeps.
#include "tests/support/TSessionFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class LineTiming : public TSessionFixture {};

// After a wait that heard nothing, the next other command waits until 1.2 s
// have passed and the line has been quiet for 0.2 s, 3 s at most; what came
// meanwhile is logged and dropped, never taken for the next reply.
TEST_F(LineTiming, theLineSettlesBeforeTheNextCommand) {
    const struct {
        const char* Name;
        std::vector<std::uint32_t> Noise; // ms after the wait ended
        std::uint32_t From;               // the next command goes out in [From, To)
        std::uint32_t To;
    } Cases[] = {
        {"quiet", {}, 1200, 1300},
        {"a late reply early on", {500}, 1200, 1300},
        {"a late reply near the end", {1100}, 1300, 1400},
        {"bytes that never stop", {}, 3000, 3100},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        FrontEnd = TRecordingFrontEnd{};
        StartScripted();
        MakeSession();
        std::optional<std::uint32_t> SentAt;
        Line->OnCommand = [&](const std::string& Command, std::uint32_t Now) {
            if (Command == "+ms") {
                SentAt = Now;
                Line->SendAt(Now + 1, "01\r\nOK\r\n");
            }
        };
        ASSERT_TRUE(Session->OpenPort("COM3"));
        std::string Reply;
        ASSERT_TRUE(Session->SendCommand("+v"));
        ASSERT_FALSE(Session->WaitReply(Reply, ReplyTimeout));
        const std::uint32_t Ended = Clock.GetTickCount();
        for (const std::uint32_t At : C.Noise) {
            Line->SendAt(Ended + At, "zz\r\n");
        }
        if (std::string(C.Name) == "bytes that never stop") {
            for (std::uint32_t At = 50; At < 10000; At += 100) {
                Line->SendAt(Ended + At, "z");
            }
        }

        ASSERT_TRUE(Session->SendCommand("+ms"));
        ASSERT_TRUE(SentAt.has_value());
        EXPECT_GE(*SentAt - Ended, C.From);
        EXPECT_LT(*SentAt - Ended, C.To);
        if (std::string(C.Name) != "bytes that never stop") {
            EXPECT_TRUE(Session->WaitReply(Reply, ReplyTimeout));
            EXPECT_EQ(Reply, "01\r\nOK\r\n");
        }
        if (!C.Noise.empty()) {
            EXPECT_NE(std::find(FrontEnd.Log.begin(), FrontEnd.Log.end(), "zz"),
                      FrontEnd.Log.end());
        }
        Line->OnCommand = nullptr;
    }
}

// Every slice of a pause is preceded by a turn for the user's events, so a
// click is seen before the line sleeps on, not after.
TEST_F(LineTiming, aPauseHandsTheEventsATurnBeforeEachSleep) {
    MakeSession();
    Strings Events;
    FrontEnd.OnPump = [&] { Events.push_back("pump"); };
    Clock.OnSleep = [&](std::uint32_t) { Events.push_back("sleep"); };
    Session->Pause(120);
    Clock.OnSleep = nullptr;
    EXPECT_EQ(Events, (Strings{"pump", "sleep", "pump", "sleep", "pump", "sleep"}));
    Events.clear();
    Session->Pause(0);
    EXPECT_TRUE(Events.empty());
}

} // namespace
