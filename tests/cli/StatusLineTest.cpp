// The status line of a long wait, as a terminal shows it: the front end of
// info and set writes to a real pseudo-terminal while the session waits for
// a silent detector on the fake clock.
#include "cli/SetupCommand.h"
#include "cli/TTerminalFrontEnd.h"
#include "protocol/TDetectorLine.h"
#include "rules/FilterUnit.h"
#include "serial/TCOMPort.h"
#include "sim/TSimulatedDetector.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TFakeClock.h"
#include "tests/support/TTempDir.h"
#include "tests/support/TTestRules.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

std::size_t Characters(const std::string& Text) {
    return CharacterCount(Text);
}

// Every run of text between carriage returns and line ends, blanks and
// all: what the terminal had to fit on one row.
Strings Rows(const std::string& Bytes) {
    Strings Out;
    std::string Current;
    for (const char C : Bytes + '\r') {
        if (C != '\r' && C != '\n') {
            Current += C;
            continue;
        }
        if (!Current.empty()) {
            Out.push_back(Current);
        }
        Current.clear();
    }
    return Out;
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
// With a `Name`, the port is opened by that name: a link to the detector's.
TRun Connect(const TSimOptions& Options, std::function<int()> Columns,
             const std::string& Name = "") {
    TSimulatedDetector Sim(Options);
    EXPECT_TRUE(Sim.Start());
    const TTempDir Links("status-line");
    std::string PortName = Sim.PortPath();
    if (!Name.empty()) {
        PortName = (Links.Path() / Name).string();
        std::filesystem::create_symlink(Sim.PortPath(), PortName);
    }
    TPtyPair Terminal;
    EXPECT_TRUE(Terminal.Valid());
    std::ofstream Tty(Terminal.SlavePath());
    {
        TTerminalFrontEnd FrontEnd(PortName, false, Tty);
        FrontEnd.ShowWaitsOn(std::move(Columns));
        TFakeClock Clock;
        TCOMPort Port;
        TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
        ConnectOnTerminal(Session, PortName, FrontEnd);
        Session.Disconnect();
    }
    Tty.flush();
    return {PortName, Terminal.Read(1 << 16, 300)};
}

TRun Connect(const TSimOptions& Options, int Columns) {
    return Connect(Options, [Columns] { return Columns; });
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
    Expected.push_back("Прибор не отвечает. Проверьте подключение и питание.");
    EXPECT_EQ(Frames(Run.Shown), Expected);
    // Each line starts where the last one did, and the error's line is
    // wiped first: nothing of the status stays beside it.
    EXPECT_EQ(Run.Shown.find('\n'), Run.Shown.size() - 1);
    std::string Wiped(1, '\r');
    Wiped.append(Characters(Expected[0]), ' ');
    Wiped += "\rПрибор не отвечает";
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

// The terminal made narrower in the middle of a wait: the line is drawn
// again to fit at once, and nothing written after, blanks included, is wider
// than the new room (wider, it would wrap, and the carriage return would go
// back over the last row only, leaving a line behind).
TEST(StatusLine, isDrawnAgainToFitATerminalMadeNarrower) {
    TSimOptions Silent;
    Silent.Fault = TSimFault::Silent;
    int Asked = 0;
    const TRun Run = Connect(Silent, [&Asked] { return ++Asked <= 10 ? 80 : 30; });
    const Strings Shown = Rows(Run.Shown);
    ASSERT_EQ(Frames(Run.Shown).size(), 3u) << Run.Shown; // 80 wide, 30 wide, the error
    EXPECT_TRUE(EndsWith(Shown[0], "попытка 1 из 5")) << Shown[0];
    for (std::size_t I = 1; I + 1 < Shown.size(); ++I) {
        EXPECT_LE(DisplayColumns(Shown[I]), 29u) << Shown[I];
    }
}

// A port named with wide characters (two columns each), combining marks
// (none) or control characters (a tab, a line end, an escape): each row
// fits the terminal by the columns it really takes, and nothing moves the
// cursor off the line, so every attempt is drawn over the one before.
TEST(StatusLine, measuresPortNamesByTheColumnsTheyTake) {
    TSimOptions Silent;
    Silent.Fault = TSimFault::Silent;
    const struct {
        const char* Title;
        std::string Name;
    } Cases[] = {
        {"wide", "ポート日本語の長い名前一二三四五"},
        {"combining", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"},
        {"control", "tty\tUSB\n0\x1b[2J\x7f"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Title);
        const TRun Run = Connect(
            Silent, [] { return 50; }, C.Name);
        const Strings Shown = Frames(Run.Shown);
        ASSERT_EQ(Shown.size(), 6u) << Run.Shown; // five attempts and the error
        // Every status row fits; the error after them is a line of its own.
        const Strings Drawn = Rows(Run.Shown);
        ASSERT_FALSE(Drawn.empty());
        for (std::size_t I = 0; I + 1 < Drawn.size(); ++I) {
            EXPECT_LE(DisplayColumns(Drawn[I]), 49u) << Drawn[I];
        }
        EXPECT_EQ(Drawn.back(), "Прибор не отвечает. Проверьте подключение и питание.");
        for (std::size_t I = 0; I + 1 < Shown.size(); ++I) {
            EXPECT_TRUE(EndsWith(Shown[I], "… попытка " + std::to_string(I + 1) + " из 5"))
                << Shown[I];
        }
        EXPECT_EQ(Run.Shown.find('\n'), Run.Shown.size() - 1);
        EXPECT_EQ(Run.Shown.find_first_of("\t\x1b\x7f"), std::string::npos);
    }
}

// A detector that answers at once shows nothing at all.
TEST(StatusLine, aDetectorThatAnswersShowsNothing) {
    EXPECT_EQ(Connect({}, 80).Shown, "");
}

} // namespace
