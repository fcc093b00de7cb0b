// detector-setup-cli run as a child, the way a script runs it: against the
// simulated detector or a bare pseudo-terminal, stopped by signals, its
// output cut off.
#include "sim/TSimulatedDetector.h"
#include "tests/support/HeldExclusive.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TChildProcess.h"
#include "tests/support/TTempDir.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/ioctl.h>
#include <termios.h>

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif

class TCli : public TChildProcess {
public:
    explicit TCli(std::vector<std::string> Arguments, TOutput Out = TOutput::Pipe, int ErrTo = -1)
        : TChildProcess(DETECTOR_SETUP_CLI_PATH, std::move(Arguments), Out, TOutput::Pipe, ErrTo) {}
};

// Normal mode never offers the tamper setting, and each firmware allows
// what the built-in rules say: a `set` that asks for anything not allowed
// writes nothing at all and names what was refused.
TEST(CommandLine, setWritesNothingWhenOneAskedSettingIsNotAllowed) {
    const struct {
        const char* Name;
        const char* Firmware;
        bool Admin;
        int Status;
        Strings Commands;
        const char* Refused; // part of the message on stderr; empty: none
    } Cases[] = {
        {"tamper in normal mode",
         "TQH3.001.007",
         false,
         1,
         {"+v", "+ms"},
         "только в режиме администратора"},
        {"tamper not in the rules", "TQH3.001.006", true, 1, {"+v", "+ms"}, "тампер"},
        {"loop not in the rules", "TNX3.001.011", true, 1, {"+v", "+mt"}, "шлейф"},
        // Then read back: only the detector's own word confirms the modes.
        {"both allowed",
         "TQH3.001.007",
         true,
         0,
         {"+v", "+ms", "+mt", "+ms=00", "+mt=00", "+ms", "+mt"},
         ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSimOptions O;
        O.Firmware = C.Firmware;
        TSimulatedDetector Sim(O);
        ASSERT_TRUE(Sim.Start());
        Strings Arguments{"set", "--port", Sim.PortPath(), "--loop", "no", "--tamper", "no"};
        if (C.Admin) {
            Arguments.push_back(DS_ADMIN_WORD);
        }
        TCli Cli(Arguments);
        EXPECT_EQ(Cli.WaitExit(10s), C.Status) << Cli.Errors();
        EXPECT_EQ(Sim.Commands(), C.Commands);
        if (*C.Refused != '\0') {
            EXPECT_NE(Cli.Errors().find(C.Refused), std::string::npos) << Cli.Errors();
            EXPECT_EQ(Sim.LoopMode(), 1);
            EXPECT_EQ(Sim.TamperMode(), 1);
        } else {
            EXPECT_EQ(Sim.LoopMode(), 0);
            EXPECT_EQ(Sim.TamperMode(), 0);
        }
    }
}

// The version is the project's own, and the program's help starts with it.
TEST(CommandLine, versionAndHelpNameTheProjectVersion) {
    const std::string Version = std::string("detector-setup-cli ") + DS_VERSION + "\n";
    TCli Short({"--version"});
    EXPECT_EQ(Short.WaitExit(), 0);
    EXPECT_EQ(Short.Output(), Version);
    TCli Help({"--help"});
    EXPECT_EQ(Help.WaitExit(), 0);
    EXPECT_EQ(Help.Output().rfind(Version, 0), 0u) << Help.Output();
}

// --help (and -h) lists every command with a line each, the exit codes and
// the manual page; after a command, wherever it stands on the line and
// whatever else the line holds, it gives that command's options with a line
// each, and nothing is done.
TEST(CommandLine, helpListsTheCommandsAndEachCommandsOptions) {
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    const std::string Port = Sim.PortPath();
    for (const Strings& Arguments : {Strings{"--help"}, Strings{"-h"}, Strings{"-h", "-q"}}) {
        SCOPED_TRACE(testing::PrintToString(Arguments));
        TCli Help(Arguments);
        EXPECT_EQ(Help.WaitExit(), 0);
        EXPECT_EQ(Help.Errors(), "");
        for (const char* Line :
             {"\n  ports ", "\n  scan ", "\n  rules ", "\n  check ", "\n  info ", "\n  set ",
              "\n  report ", "\nКоды возврата:\n  0 ", "\n  1 ", "\n  2 ", "man detector-setup-cli",
              "detector-setup-cli КОМАНДА --help"}) {
            EXPECT_NE(Help.Output().find(Line), std::string::npos) << Line << Help.Output();
        }
    }
    const struct {
        Strings Arguments;
        Strings Options; // each on a line of its own
    } Cases[] = {
        {{"ports", "--help"}, {"--long", "--json", "-h, --help"}},
        {{"scan", "-h"},
         {"-p, --port ПОРТ", "--rules ФАЙЛ", "--json", "-q, --quiet", "-v, --verbose"}},
        {{"rules", "--help"}, {"--rules ФАЙЛ", "/etc/detector-setup/settings.ini"}},
        {{"check", "-h"}, {"--rules ФАЙЛ"}},
        {{"info", "--help"}, {"-p, --port ПОРТ", "--json", "-q, --quiet", "-v, --verbose"}},
        {{"set", "--help"},
         {"-p, --port ПОРТ", "--loop nc|no", "--tamper nc|no", "--repeat", "--report ФАЙЛ",
          "--rules ФАЙЛ", "--json", "-q, --quiet", "-v, --verbose", "-h, --help"}},
        {{"set", "-h"}, {"--repeat"}},
        // A whole command line, or half of one: help, and the detector
        // is not asked anything.
        {{"set", "-p", Port, "--loop", "no", "--help"}, {"--repeat"}},
        {{"set", "--port", Port, "-h", "--loop"}, {"--repeat"}},
        {{"--rules", "x.ini", "check", "-h"}, {"--rules ФАЙЛ"}},
        {{"report", "-h"}, {"--csv"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Arguments));
        TCli Help(C.Arguments);
        EXPECT_EQ(Help.WaitExit(), 0) << Help.Errors();
        EXPECT_EQ(Help.Output().rfind("Использование:", 0), 0u) << Help.Output();
        EXPECT_NE(Help.Output().find(" " + C.Arguments[C.Arguments[0] == "--rules" ? 2 : 0] + " "),
                  std::string::npos)
            << Help.Output();
        for (const std::string& Option : C.Options) {
            EXPECT_NE(Help.Output().find("  " + Option), std::string::npos) << Option << '\n'
                                                                            << Help.Output();
        }
    }
    EXPECT_EQ(Sim.Commands(), Strings{});
}

// A usage error is one line on stderr that says what is wrong and where the
// help is, with status 2 and nothing on stdout.
TEST(CommandLine, aUsageErrorIsOneLineThatPointsToTheHelp) {
    const struct {
        Strings Arguments;
        const char* Says;
    } Cases[] = {
        {{}, "Не указана команда"},
        {{"sett", "-p", "/dev/null"}, "Неизвестная команда: sett"},
        {{"sett", "--help"}, "Неизвестная команда: sett"},
        {{"info", "--prot", "/dev/null"}, "Неизвестный параметр: --prot"},
        {{"info"}, "Укажите порт"},
        {{"info", "-p"}, "Не указано значение для --port"},
        {{"set", "-p", "/dev/null", "--loop", "on"}, "Значение --loop должно быть nc или no"},
        {{"info", "-p", "/dev/null", "-q", "-v"}, "--quiet и --verbose"},
        {{"rules", "-q"}, "--quiet относится"},
        {{"--version", "-q"}, "--version"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Arguments));
        TCli Cli(C.Arguments);
        EXPECT_EQ(Cli.WaitExit(10s), 2);
        EXPECT_EQ(Cli.Output(), "");
        const std::string& Errors = Cli.Errors();
        EXPECT_EQ(Errors.rfind(C.Says, 0), 0u) << Errors;
        const std::string End = " (см. detector-setup-cli --help)\n";
        ASSERT_GE(Errors.size(), End.size());
        EXPECT_EQ(Errors.substr(Errors.size() - End.size()), End) << Errors;
        EXPECT_EQ(std::count(Errors.begin(), Errors.end(), '\n'), 1) << Errors;
    }
}

bool EndsWithWipe(const std::string& Shown, const std::string& Wipe) {
    return Shown.size() >= Wipe.size() &&
           Shown.compare(Shown.size() - Wipe.size(), Wipe.size(), Wipe) == 0;
}

// A detector slow to answer, with stderr on a terminal: a status line says
// what the program waits for and is erased when the answer comes; with
// --json, --verbose or --quiet, or on a pipe, no such line.
TEST(CommandLine, aLongWaitShowsOnTheTerminalOnly) {
    TSimOptions Slow;
    Slow.DelayMs = 1400; // the line shows after a second

    TSimulatedDetector Sim(Slow);
    ASSERT_TRUE(Sim.Start());
    const std::string Waiting = "Жду ответа прибора на " + Sim.PortPath() + "…";
    const struct {
        Strings More;
        bool Terminal;
        bool Shown;
    } Cases[] = {
        {{}, true, true},      {{"--json"}, true, false}, {{"--verbose"}, true, false},
        {{"-q"}, true, false}, {{}, false, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(::testing::PrintToString(C.More) + (C.Terminal ? " on a terminal" : ""));
        TPtyPair Terminal;
        ASSERT_TRUE(Terminal.Valid());
        Strings Arguments{"info", "--port", Sim.PortPath()};
        Arguments.insert(Arguments.end(), C.More.begin(), C.More.end());
        TCli Cli(Arguments, TChildProcess::TOutput::Pipe, C.Terminal ? Terminal.Slave() : -1);
        EXPECT_EQ(Cli.WaitExit(10s), 0);
        EXPECT_NE(Cli.Output().find("TQH3.001.007"), std::string::npos);
        const std::string Shown = C.Terminal ? Terminal.Read(1 << 16, 200) : Cli.Errors();
        if (C.Shown) {
            // Drawn, then wiped: blanks over it and back to the line's start.
            const std::string Line = "\r" + Waiting;
            const std::string Wipe = "\r" + std::string(DisplayColumns(Waiting), ' ') + "\r";
            ASSERT_EQ(Shown.rfind(Line, 0), 0u) << Shown;
            EXPECT_TRUE(EndsWithWipe(Shown, Wipe)) << Shown;
        } else {
            EXPECT_EQ(Shown.find("Жду"), std::string::npos) << Shown;
        }
        if (C.More == Strings{"--verbose"}) {
            EXPECT_NE(Shown.find(": << +v"), std::string::npos) << Shown;
        }
    }
}

// The terminal on stderr made narrower during a wait (its size set and
// SIGWINCH sent, as a terminal window does when dragged): the status line is
// drawn again to fit, and no row written after, blanks included, is wider
// than the room the terminal now has (more would wrap onto a row the
// carriage return does not go back to).
TEST(CommandLine, theStatusLineFollowsTheTerminalsWidth) {
    TSimOptions Slow;
    Slow.DelayMs = 2500;
    TSimulatedDetector Sim(Slow);
    ASSERT_TRUE(Sim.Start());
    TPtyPair Terminal;
    ASSERT_TRUE(Terminal.Valid());
    winsize Size{};
    Size.ws_row = 24;
    Size.ws_col = 80;
    ASSERT_EQ(ioctl(Terminal.Master(), TIOCSWINSZ, &Size), 0);
    TCli Cli({"info", "--port", Sim.PortPath()}, TChildProcess::TOutput::Pipe, Terminal.Slave());
    std::string Before;
    const auto Deadline = std::chrono::steady_clock::now() + 2s;
    while (Before.find("…") == std::string::npos && std::chrono::steady_clock::now() < Deadline) {
        Before += Terminal.Read(1 << 16, 50);
    }
    ASSERT_NE(Before.find("Жду ответа прибора на " + Sim.PortPath() + "…"), std::string::npos)
        << Before;

    Size.ws_col = 30;
    ASSERT_EQ(ioctl(Terminal.Master(), TIOCSWINSZ, &Size), 0);
    Cli.Signal(SIGWINCH);
    EXPECT_EQ(Cli.WaitExit(15s), 0);
    const std::string After = Terminal.Read(1 << 16, 300);
    EXPECT_NE(After.find("Жду"), std::string::npos) << "not drawn again: " << After;
    std::string Row;
    for (const char C : After + '\r') {
        if (C != '\r' && C != '\n') {
            Row += C;
            continue;
        }
        EXPECT_LE(DisplayColumns(Row), 29u) << Row;
        Row.clear();
    }
}

// Every argument is either taken or refused: one a command does not use, a
// second command word, or one said twice is a usage error, and the port is
// not touched.
TEST(CommandLine, strayOrRepeatedArgumentsAreUsageErrors) {
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    const std::string Port = Sim.PortPath();
    const Strings Cases[] = {
        {"scan", Port},
        {"info", "--port", Port, "extra"},
        {"set", "--port", Port, "--loop", "no", "extra"},
        {"rules", "extra"},
        {"check", "TQH3.001.007", "TQH3.001.010"},
        {"ports", "--rules", "settings.ini"},
        {"ports", "--verbose"},
        {"rules", "-v"},
        {"ports", "--json", "--json"},
        {"ports", "--long", "--long"},
        {"scan", "--port", Port, "--verbose", "-v"},
        {"set", "--port", Port, "--loop", "no", "--repeat", "--repeat"},
        {"info", "--port", Port, DS_ADMIN_WORD, DS_ADMIN_WORD},
        // A set with no mode to write.
        {"set", "--port", Port},
        {"set", "--port", Port, "--json", "--verbose"},
        // --version comes alone.
        {"--version", "extra"},
        {"extra", "--version"},
        {"--version", "--version"},
        {"info", "--port", Port, "--version"},
        {"info", "-p", Port, "-q", "--quiet"},
    };
    for (const Strings& Arguments : Cases) {
        SCOPED_TRACE(testing::PrintToString(Arguments));
        TCli Cli(Arguments);
        EXPECT_EQ(Cli.WaitExit(10s), 2);
        EXPECT_EQ(Cli.Output(), "");
        EXPECT_NE(Cli.Errors(), "");
    }
    EXPECT_EQ(Sim.Commands(), Strings{});
}

// Only the administrator word itself, in any letter case, switches
// administrator mode on; a path or a value that merely holds it does not.
TEST(CommandLine, onlyTheAdministratorWordItselfSwitchesAdministratorMode) {
    TTempDir Dir("cli-admin");
    const std::string Word = DS_ADMIN_WORD;
    std::filesystem::create_directory(Dir.Path() / (Word + "-customer"));
    const std::string Report = (Dir.Path() / (Word + "-customer") / "box.jsonl").string();
    std::string Upper = Word;
    for (char& C : Upper) {
        C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    }
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    const std::string Link = (Dir.Path() / ("port-" + Word)).string();
    std::filesystem::create_symlink(Sim.PortPath(), Link);
    const struct {
        Strings Arguments;
        bool Admin;
    } Cases[] = {
        {{"set", "--port", Sim.PortPath(), "--tamper", "no", "--report", Report}, false},
        {{"set", "--port", Sim.PortPath(), "--tamper", "no", "--report=" + Report}, false},
        {{"set", "--port", Link, "--tamper", "no"}, false},
        {{"set", "--port", Sim.PortPath(), "--tamper", "no", Word + "-x"}, false},
        {{"set", "--port", Sim.PortPath(), "--tamper", "no", Upper}, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Arguments));
        TCli Cli(C.Arguments);
        const int Status = Cli.WaitExit(10s);
        if (C.Admin) {
            EXPECT_EQ(Status, 0) << Cli.Errors();
            EXPECT_EQ(Sim.TamperMode(), 0);
        } else {
            // Either refused as a usage error or by the normal mode's rule:
            // nothing is written either way.
            EXPECT_NE(Status, 0);
            EXPECT_EQ(Sim.TamperMode(), 1);
        }
    }
}

// With little address space (ulimit -v) there is room for only a few
// threads of the system's default stack size. A scan still asks every port
// at once, within its first reply time-out, instead of one port after
// another (five seconds each).
TEST(CommandLine, scanInASmallAddressSpaceStillAsksEveryPortAtOnce) {
    if (AddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
    }
    constexpr std::size_t Count = 64;
    std::vector<std::unique_ptr<TPtyPair>> Ptys;
    Strings Arguments = {"-c", "ulimit -v 40000 && exec \"$0\" \"$@\"", DETECTOR_SETUP_CLI_PATH,
                         "scan"};
    for (std::size_t I = 0; I < Count; ++I) {
        Ptys.push_back(std::make_unique<TPtyPair>());
        ASSERT_TRUE(Ptys.back()->Valid());
        Arguments.push_back("--port");
        Arguments.push_back(Ptys.back()->SlavePath());
    }
    TChildProcess Cli("/bin/sh", Arguments, TChildProcess::TOutput::Null);
    // Less than the reply time-out: no probe has ended yet.
    const auto Deadline = std::chrono::steady_clock::now() + 4s;
    std::vector<std::string> Got(Count);
    std::size_t Asked = 0;
    while (Asked < Count && std::chrono::steady_clock::now() < Deadline) {
        Asked = 0;
        for (std::size_t I = 0; I < Count; ++I) {
            if (Got[I].size() < 3) {
                Got[I] += Ptys[I]->Read(3 - Got[I].size(), 1);
            }
            Asked += Got[I] == "+v\r" ? 1 : 0;
        }
    }
    EXPECT_EQ(Asked, Count);
    Cli.Signal(SIGINT);
    EXPECT_EQ(Cli.WaitExit(2s), 128 + SIGINT);
}

TEST(CommandLine, emptyRulesFileNameIsAUsageError) {
    for (const Strings& Arguments : {Strings{"rules", "--rules", ""}, Strings{"rules", "--rules="},
                                     Strings{"check", "TQH3.001.007", "--rules="}}) {
        TCli Cli(Arguments);
        EXPECT_EQ(Cli.WaitExit(), 2);
        EXPECT_EQ(Cli.Output(), "");
        EXPECT_NE(Cli.Errors().find("--rules"), std::string::npos) << Cli.Errors();
    }
}

// A rules file far too large, and one with a huge bad item: a short message
// on stderr and the rules error's status.
TEST(CommandLine, rulesErrorsAreShortAndEndWithStatusTwo) {
    TTempDir Temp("cli-rules");
    const std::string Large =
        Temp.Write("large.ini", "[LOOP]\r\n[TAMPER]\r\n* " + std::string(100 << 20, 'c') + "\r\n");
    const std::string Bad =
        Temp.Write("bad.ini", "[LOOP]\r\nX=" + std::string(10 << 20, 'q') + "\r\n[TAMPER]\r\n");
    const std::string Cut =
        Temp.Write("cut.ini", "[LOOP]\r\nX=" + std::string(1 << 20, 'q') + "\r\n[TAMPER]\r\n");
    const struct {
        std::string Path;
        std::string Errors;
    } Cases[] = {
        {Large, "Не удалось прочитать файл настроек " + Large +
                    ": файл больше 4 МБ, а файл настроек занимает несколько килобайт\n"},
        {Bad, "Не удалось прочитать файл настроек " + Bad +
                  ": файл больше 4 МБ, а файл настроек занимает несколько килобайт\n"},
        {Cut, "'" + std::string(40, 'q') + "…' is not a valid integer value\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        TCli Cli({"check", "TQH3.001.007", "--rules", C.Path});
        EXPECT_EQ(Cli.WaitExit(), 2);
        EXPECT_EQ(Cli.Output(), "");
        EXPECT_EQ(Cli.Errors(), C.Errors);
    }
}

// A rules file read without an error that yields no rule in either list
// (empty, junk without either section, both sections empty) would have every
// detector refused: rules says so and ends with the rules error's status. One
// list is enough.
TEST(CommandLine, rulesWithoutAnyRuleEndWithStatusTwo) {
    TTempDir Temp("cli-rules");
    const struct {
        std::string Name;
        std::string Text;
        int Status;
    } Cases[] = {
        {"empty.ini", "", 2},
        {"junk.ini", "hello\r\nworld\r\n", 2},
        {"sections.ini", "; none yet\r\n[LOOP]\r\n[TAMPER]\r\n", 2},
        {"tamper.ini", "[LOOP]\r\n[TAMPER]\r\nXYZ9.000=3\r\n", 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Temp.Write(C.Name, C.Text);
        TCli Cli({"rules", "--rules", Path});
        EXPECT_EQ(Cli.WaitExit(), C.Status);
        if (C.Status == 0) {
            EXPECT_EQ(Cli.Output(), "[LOOP]\n[TAMPER]\nXYZ9.000.003\n");
            EXPECT_EQ(Cli.Errors(), "");
        } else {
            EXPECT_EQ(Cli.Output(), "[LOOP]\n[TAMPER]\n");
            EXPECT_EQ(Cli.Errors(), "В файле настроек " + Path +
                                        " нет ни одного правила: списки [LOOP] и [TAMPER] пусты, "
                                        "и ни один датчик не будет принят\n");
        }
    }
}

// Listing two thousand million entries stops at once when asked to, or when
// the reader of the list has gone.
TEST(CommandLine, signalsAndABrokenPipeEndALongListing) {
    TTempDir Temp("cli-rules");
    const std::string Rules = Temp.Write("huge.ini", "[LOOP]\r\nX=1..2147483647\r\n[TAMPER]\r\n");
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(Signal));
        TCli Cli({"rules", "--rules", Rules});
        ASSERT_EQ(Cli.FirstLine(), "[LOOP]");
        Cli.Signal(Signal);
        EXPECT_EQ(Cli.WaitExit(2s), 128 + Signal);
        EXPECT_EQ(Cli.KilledBy(), Signal);
    }
    TCli Cut({"rules", "--rules", Rules}, TChildProcess::TOutput::Broken);
    EXPECT_NE(Cut.WaitExit(2s), -1);
    EXPECT_NE(Cut.WaitExit(), 0);
    EXPECT_EQ(Cut.Errors(), "");
}

// A signal while a wait is in progress: the wait ends, the port is closed,
// its exclusive mode cleared and its line settings given back, and then the
// program ends as the signal ends it, without a message.
TEST(CommandLine, signalDuringAWaitClosesThePortFirst) {
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(Signal));
        TPtyPair Pty;
        ASSERT_TRUE(Pty.Valid());
        termios Before{};
        ASSERT_EQ(tcgetattr(Pty.Slave(), &Before), 0);

        TCli Cli({"info", "--port", Pty.SlavePath()});
        ASSERT_EQ(Pty.Read(3, 5000), "+v\r");
        EXPECT_TRUE(HeldExclusive(Pty.SlavePath()));
        Cli.Signal(Signal);
        EXPECT_EQ(Cli.WaitExit(2s), 128 + Signal);
        EXPECT_EQ(Cli.KilledBy(), Signal);
        EXPECT_EQ(Cli.Output(), "");
        EXPECT_EQ(Cli.Errors(), "");

        EXPECT_FALSE(HeldExclusive(Pty.SlavePath()));
        termios After{};
        ASSERT_EQ(tcgetattr(Pty.Slave(), &After), 0);
        EXPECT_EQ(After.c_lflag, Before.c_lflag);
        EXPECT_EQ(After.c_iflag, Before.c_iflag);
        EXPECT_EQ(After.c_oflag, Before.c_oflag);
        EXPECT_EQ(After.c_cflag, Before.c_cflag);
    }
}

// The reader of the output goes away while the port is open: the port is
// still closed properly, and nothing is said about it.
TEST(CommandLine, brokenPipeWhileConnectedClosesThePortQuietly) {
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    TCli Cli({"info", "--port", Sim.PortPath()}, TChildProcess::TOutput::Broken);
    EXPECT_EQ(Cli.WaitExit(10s), 128 + SIGPIPE);
    EXPECT_EQ(Cli.Errors(), "");
    EXPECT_EQ(Sim.Commands(), (Strings{"+v", "+ms"}));
    EXPECT_FALSE(HeldExclusive(Sim.PortPath()));
}

} // namespace
