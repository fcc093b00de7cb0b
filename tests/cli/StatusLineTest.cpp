// The status line of a long wait, as a terminal shows it: the front end of
// info and set writes to a real pseudo-terminal while the session waits for
// a silent detector on the fake clock.
#include "cli/TTerminalFrontEnd.h"
#include "protocol/TDetectorSession.h"
#include "rules/FilterUnit.h"
#include "serial/TCOMPort.h"
#include "sim/TSimulatedDetector.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TFakeClock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

std::size_t Characters(const std::string& Text) {
    std::size_t Count = 0;
    for (const char C : Text) {
        Count += (static_cast<unsigned char>(C) & 0xc0) != 0x80 ? 1 : 0;
    }
    return Count;
}

// The texts a terminal showed in turn: what each carriage return or line
// end started, without the blanks that erase what was before.
Strings Frames(const std::string& Bytes) {
    Strings Out;
    std::string Current;
    for (const char C : Bytes + '\r') {
        if (C != '\r' && C != '\n') {
            Current += C;
            continue;
        }
        Current.erase(Current.find_last_not_of(' ') + 1);
        if (!Current.empty()) {
            Out.push_back(Current);
        }
        Current.clear();
    }
    return Out;
}

bool EndsWith(const std::string& Text, const std::string& End) {
    return Text.size() >= End.size() &&
           Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

struct TRun {
    std::string Port;
    std::string Shown; // everything written to the terminal
};

// Connects to a detector with `Options` through a front end whose stream is
// the slave of a pty `Columns` wide, and returns what came out at the master.
TRun Connect(const TSimOptions& Options, int Columns) {
    UpdateFilter();
    TSimulatedDetector Sim(Options);
    EXPECT_TRUE(Sim.Start());
    TPtyPair Terminal;
    EXPECT_TRUE(Terminal.Valid());
    std::ofstream Tty(Terminal.SlavePath());
    {
        TTerminalFrontEnd FrontEnd(Sim.PortPath(), false, Tty);
        FrontEnd.ShowWaitsOn([Columns] { return Columns; });
        TFakeClock Clock;
        TCOMPort Port;
        TDetectorSession Session(FrontEnd, Clock, Port, Filter, false);
        Session.Connect();
        Session.Disconnect();
    }
    Tty.flush();
    return {Sim.PortPath(), Terminal.Read(1 << 16, 300)};
}

// Five "+v" without an answer: one line counts the attempts, is erased and
// gives way to the error, which stays alone on its line.
TEST(StatusLine, countsTheAttemptsOnOneLineAndGivesWayToTheError) {
    TSimOptions Silent;
    Silent.Fault = TSimFault::Silent;
    const TRun Run = Connect(Silent, 80);
    Strings Expected;
    for (int Attempt = 1; Attempt <= VersionAttempts; ++Attempt) {
        Expected.push_back("Жду ответа прибора на " + Run.Port + "… попытка " +
                           std::to_string(Attempt) + " из 5");
    }
    Expected.push_back("Данная версия прибора не поддерживается.");
    EXPECT_EQ(Frames(Run.Shown), Expected);
    // Each line starts where the last one did, and the error's line is
    // wiped first: nothing of the status stays beside it.
    EXPECT_EQ(Run.Shown.find('\n'), Run.Shown.size() - 1);
    std::string Wiped(1, '\r');
    Wiped.append(Characters(Expected[0]), ' ');
    Wiped += "\rДанная версия";
    EXPECT_NE(Run.Shown.find(Wiped), std::string::npos);
}

// On a narrow terminal the line stays on one row: the port loses its
// beginning first, so that the attempt stays in view.
TEST(StatusLine, staysWithinANarrowTerminal) {
    TSimOptions Silent;
    Silent.Fault = TSimFault::Silent;
    for (const int Columns : {50, 30}) {
        SCOPED_TRACE(Columns);
        const TRun Run = Connect(Silent, Columns);
        const Strings Shown = Frames(Run.Shown);
        ASSERT_GE(Shown.size(), 2u);
        for (std::size_t I = 0; I + 1 < Shown.size(); ++I) {
            EXPECT_LE(Characters(Shown[I]), static_cast<std::size_t>(Columns - 1)) << Shown[I];
        }
        if (Columns == 50) {
            EXPECT_EQ(Shown.size(), 6u);
            EXPECT_TRUE(EndsWith(Shown[1], "… попытка 2 из 5")) << Shown[1];
        }
    }
}

// A detector that answers at once shows nothing at all.
TEST(StatusLine, aDetectorThatAnswersShowsNothing) {
    EXPECT_EQ(Connect({}, 80).Shown, "");
}

} // namespace
