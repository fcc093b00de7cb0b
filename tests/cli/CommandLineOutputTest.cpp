// detector-setup-cli's output for scripts and for the installer's records:
// --json documents, ports --long, series setup with its report, and the
// errors that stay on stderr.
#include "sim/TSimulatedDetector.h"
#include "tests/support/FileLines.h"
#include "tests/support/TChildProcess.h"
#include "tests/support/TTempDir.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using Json = nlohmann::ordered_json;

class TCliRun : public TChildProcess {
public:
    explicit TCliRun(Strings Arguments)
        : TChildProcess(DETECTOR_SETUP_CLI_PATH, std::move(Arguments), TOutput::Pipe,
                        TOutput::Pipe) {}

    // Waits until standard output holds `Text`; false after `Timeout`.
    bool WaitForOutput(const std::string& Text, std::chrono::milliseconds Timeout = 10s) {
        const auto Deadline = std::chrono::steady_clock::now() + Timeout;
        while (Output().find(Text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= Deadline || WaitExit(50ms) != -1) {
                return Output().find(Text) != std::string::npos;
            }
        }
        return true;
    }
};

TEST(CommandLineOutput, infoAsJsonHoldsWhatTheTextSays) {
    TSimOptions Options;
    Options.LoopMode = 0;
    TSimulatedDetector Sim(Options);
    ASSERT_TRUE(Sim.Start());
    TCliRun Text({"info", "--port", Sim.PortPath(), DS_ADMIN_WORD});
    ASSERT_EQ(Text.WaitExit(10s), 0) << Text.Errors();
    EXPECT_EQ(Text.Output(), "firmware: TQH3.001.007\nloop: no\ntamper: nc\n");

    TCliRun Document({"info", "--port", Sim.PortPath(), "--json", DS_ADMIN_WORD});
    ASSERT_EQ(Document.WaitExit(10s), 0) << Document.Errors();
    EXPECT_EQ(Json::parse(Document.Output()).dump(),
              "{\"port\":\"" + Sim.PortPath() +
                  "\",\"firmware\":\"TQH3.001.007\",\"loop\":\"no\",\"tamper\":\"nc\"}");

    // -p is --port, its value apart or joined, and -q changes no result.
    for (const Strings& Port : {Strings{"-p", Sim.PortPath()}, Strings{"-p" + Sim.PortPath()},
                                Strings{"--port=" + Sim.PortPath(), "-q"}}) {
        SCOPED_TRACE(testing::PrintToString(Port));
        Strings Arguments{"info", DS_ADMIN_WORD};
        Arguments.insert(Arguments.end(), Port.begin(), Port.end());
        TCliRun Short(Arguments);
        ASSERT_EQ(Short.WaitExit(10s), 0) << Short.Errors();
        EXPECT_EQ(Short.Output(), Text.Output());
        EXPECT_EQ(Short.Errors(), "");
    }
}

// check says whether the rules allow each setting, in words that are no
// mode, and says so when the rules know the firmware not at all (no rule of
// its name in either list): status 1, where a firmware whose rule is there
// but allows none of its builds is a plain answer.
TEST(CommandLineOutput, checkSaysWhenTheRulesDoNotKnowAFirmware) {
    TTempDir Dir("check");
    const std::string Rules = Dir.Write("site.ini", "[LOOP]\r\nA.1=5\r\n[TAMPER]\r\nB.2=1\r\n");
    const std::string Neither = "loop: нельзя настроить\ntamper: нельзя настроить\n";
    const struct {
        Strings Arguments;
        int Status;
        std::string Output;
        std::string Errors;
    } Cases[] = {
        {{"check", "TQH3.001.007"}, 0, "loop: можно настроить\ntamper: можно настроить\n", ""},
        {{"check", "TQH3.001.006"}, 0, "loop: можно настроить\ntamper: нельзя настроить\n", ""},
        {{"check", "TQH3.001.001"}, 0, Neither, ""},
        {{"check", "TQH9.001.007"},
         1,
         Neither,
         "Правила не знают прошивку TQH9.001.007: ни одного правила TQH9.001 нет.\n"},
        {{"check", "TQH3"},
         1,
         Neither,
         "Правила не знают прошивку TQH3: ни одного правила TQH3 нет.\n"},
        {{"check", "B.2.007", "--rules", Rules}, 0, Neither, ""},
        {{"check", "B.2.001", "--rules", Rules},
         0,
         "loop: нельзя настроить\ntamper: можно настроить\n",
         ""},
        {{"check", "TQH3.001.007", "--rules", Rules},
         1,
         Neither,
         "Правила не знают прошивку TQH3.001.007: ни одного правила TQH3.001 нет.\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Arguments));
        TCliRun Cli(C.Arguments);
        EXPECT_EQ(Cli.WaitExit(), C.Status);
        EXPECT_EQ(Cli.Output(), C.Output);
        EXPECT_EQ(Cli.Errors(), C.Errors);
    }
}

// One reading of a mode reply for info and set: a reply that names no mode
// outright ("0", then "OK") is a mode not known to both.
TEST(CommandLineOutput, infoAndSetReadAModeReplyAlike) {
    TSimOptions Options;
    Options.ModeReply = "0\r\nOK\r\n";
    TSimulatedDetector Sim(Options);
    ASSERT_TRUE(Sim.Start());
    TCliRun Info({"info", "--port", Sim.PortPath()});
    ASSERT_EQ(Info.WaitExit(10s), 0) << Info.Errors();
    EXPECT_EQ(Info.Output(), "firmware: TQH3.001.007\nloop: ?\ntamper: -\n");

    TCliRun Set({"set", "--port", Sim.PortPath(), "--loop", "no"});
    EXPECT_EQ(Set.WaitExit(10s), 1);
    EXPECT_EQ(Set.Output(), "firmware: TQH3.001.007\nloop: ?\ntamper: -\n");
    EXPECT_NE(Set.Errors().find("Прибор не подтвердил настройку."), std::string::npos)
        << Set.Errors();
}

TEST(CommandLineOutput, errorsStayOnStderrWithTheirStatusUnderJson) {
    const struct {
        Strings Arguments;
        int Status;
    } Cases[] = {
        {{"info", "--port", "/nonexistent/ttyUSB9", "--json"}, 1},
        {{"info", "--port", "/dev/null", "--json"}, 1},
        {{"info", "--json", "--long"}, 2},
        {{"scan", "--repeat"}, 2},
        {{"rules", "--json"}, 2},
        {{"info", "--port", "/dev/null", "--port", "/dev/zero"}, 2},
        {{"set", "--port", "/dev/null", "--repeat"}, 2},
        {{"set", "--port", "/dev/null", "--tamper", "no", "--repeat"}, 2}, // normal mode
        {{"set", "--port", "/dev/null", "--loop", "no", "--report", "/nonexistent/box.jsonl"}, 2},
        {{"set", "--port", "/dev/null", "--loop", "no", "--report="}, 2},
        // Said twice, or to a command that does not set anything.
        {{"set", "--port", "/dev/null", "--loop", "nc", "--loop=no"}, 2},
        {{"set", "--port", "/dev/null", "--tamper", "no", "--tamper", "no", DS_ADMIN_WORD}, 2},
        {{"set", "--port", "/dev/null", "--loop", "no", "--report", "a", "--report", "b"}, 2},
        {{"scan", "--loop", "no"}, 2},
        {{"ports", "--tamper", "nc"}, 2},
    };
    for (const auto& C : Cases) {
        TCliRun Cli(C.Arguments);
        SCOPED_TRACE(testing::PrintToString(C.Arguments));
        EXPECT_EQ(Cli.WaitExit(10s), C.Status);
        EXPECT_EQ(Cli.Output(), "");
        EXPECT_NE(Cli.Errors(), "");
    }
}

TEST(CommandLineOutput, portsAsJsonAndLongListTheSamePorts) {
    TCliRun Plain({"ports"});
    ASSERT_EQ(Plain.WaitExit(), 0);
    Strings Names;
    std::istringstream In(Plain.Output());
    for (std::string Line; std::getline(In, Line);) {
        Names.push_back(Line);
    }

    TCliRun Long({"ports", "--long"});
    ASSERT_EQ(Long.WaitExit(), 0);
    std::istringstream LongIn(Long.Output());
    std::size_t Index = 0;
    for (std::string Line; std::getline(LongIn, Line); ++Index) {
        ASSERT_LT(Index, Names.size());
        EXPECT_EQ(Line.rfind(Names[Index], 0), 0u) << Line;
    }
    EXPECT_EQ(Index, Names.size());

    for (const bool WithDetails : {false, true}) {
        TCliRun Document(WithDetails ? Strings{"ports", "--json", "--long"}
                                     : Strings{"ports", "--json"});
        ASSERT_EQ(Document.WaitExit(), 0);
        const Json Ports = Json::parse(Document.Output())["ports"];
        ASSERT_EQ(Ports.size(), Names.size());
        for (std::size_t I = 0; I < Names.size(); ++I) {
            EXPECT_EQ(Ports[I]["port"], Names[I]);
            EXPECT_EQ(Ports[I].contains("driver"), WithDetails);
        }
    }
}

// Output that cannot be written (a full disk) is a failure, said on stderr.
TEST(CommandLineOutput, outputThatCannotBeWrittenIsAFailure) {
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    for (const Strings& Arguments : {Strings{"ports", "--json"}, Strings{"rules"},
                                     Strings{"info", "--port", Sim.PortPath(), "--json"}}) {
        SCOPED_TRACE(testing::PrintToString(Arguments));
        Strings Shell = {"-c", "exec \"$0\" \"$@\" >/dev/full", DETECTOR_SETUP_CLI_PATH};
        Shell.insert(Shell.end(), Arguments.begin(), Arguments.end());
        TChildProcess Cli("/bin/sh", Shell, TChildProcess::TOutput::Null,
                          TChildProcess::TOutput::Pipe);
        EXPECT_EQ(Cli.WaitExit(10s), 1);
        EXPECT_NE(Cli.Errors(), "");
    }
}

// Ctrl+C is how a series ends: with its summary and exit 0 when nothing
// failed, 1 otherwise; the report holds a line for each detector, written
// before its line is shown. (The series' flow over several detectors is
// tested in-process, on the fake clock.)
TEST(CommandLineOutput, seriesEndsOnCtrlCWithASummaryAndItsReport) {
    for (const bool Fails : {false, true}) {
        SCOPED_TRACE(Fails ? "the detector keeps its mode" : "the detector is set");
        TSimOptions Options;
        Options.Fault = Fails ? TSimFault::KeepsModes : TSimFault::None;
        TSimulatedDetector Sim(Options);
        ASSERT_TRUE(Sim.Start());
        TTempDir Dir("series");
        const std::string Report = (Dir.Path() / "box.jsonl").string();

        TCliRun Cli(
            {"set", "--port", Sim.PortPath(), "--loop", "no", "--repeat", "--report", Report});
        const std::string Line = Fails ? " TQH3.001.007 failed (прибор не подтвердил настройку), "
                                         "loop: nc, tamper: -\n"
                                       : " TQH3.001.007 ok, loop: no, tamper: -\n";
        ASSERT_TRUE(Cli.WaitForOutput(Line)) << Cli.Output();
        const Strings Lines = FileLines(Report);
        ASSERT_EQ(Lines.size(), 1u);
        Cli.Signal(SIGINT);
        EXPECT_EQ(Cli.WaitExit(5s), Fails ? 1 : 0) << Cli.Errors();
        EXPECT_NE(Cli.Output().find(Fails ? "Итого: настроено 0, с ошибкой 1, отказано 0\n"
                                          : "Итого: настроено 1, с ошибкой 0, отказано 0\n"),
                  std::string::npos)
            << Cli.Output();

        const Json First = Json::parse(Lines[0]);
        EXPECT_EQ(First["port"], Sim.PortPath());
        EXPECT_EQ(First["firmware"], "TQH3.001.007");
        EXPECT_EQ(First["result"], Fails ? "failed" : "ok");
        EXPECT_EQ(First["loop"], Fails ? "nc" : "no");
        EXPECT_EQ(First["tamper"], "-");
        const Strings Commands = Sim.Commands();
        EXPECT_EQ(std::count(Commands.begin(), Commands.end(), "+ms=00"), 1);
    }
}

// A series with --json: each detector's record as one JSON object on a line
// of stdout, the very line its report gets; the totals go to stderr, and
// with -q nothing else does.
TEST(CommandLineOutput, seriesAsJsonPrintsEachRecordAsTheReportHoldsIt) {
    for (const bool Quiet : {false, true}) {
        SCOPED_TRACE(Quiet ? "quiet" : "not quiet");
        TSimulatedDetector Sim;
        ASSERT_TRUE(Sim.Start());
        TTempDir Dir("series-json");
        const std::string Report = (Dir.Path() / "box.jsonl").string();
        Strings Arguments{"set",      "-p",     Sim.PortPath(), "--loop", "no",
                          "--repeat", "--json", "--report",     Report};
        if (Quiet) {
            Arguments.push_back("-q");
        }
        TCliRun Cli(Arguments);
        ASSERT_TRUE(Cli.WaitForOutput("}\n")) << Cli.Output() << Cli.Errors();
        Cli.Signal(SIGINT);
        EXPECT_EQ(Cli.WaitExit(5s), 0) << Cli.Errors();

        const Strings Lines = FileLines(Report);
        ASSERT_EQ(Lines.size(), 1u);
        EXPECT_EQ(Cli.Output(), Lines[0] + "\n");
        const Json Record = Json::parse(Lines[0]);
        EXPECT_EQ(Record["result"], "ok");
        EXPECT_EQ(Record["loop"], "no");
        EXPECT_EQ(Record["port"], Sim.PortPath());
        const std::string Totals = "Итого: настроено 1, с ошибкой 0, отказано 0\n";
        if (Quiet) {
            EXPECT_EQ(Cli.Errors(), Totals);
        } else {
            EXPECT_NE(Cli.Errors().find("подключайте приборы по одному"), std::string::npos);
            EXPECT_NE(Cli.Errors().find(Totals), std::string::npos) << Cli.Errors();
        }
    }
}

// A report removed while the series runs: the next detector's record is
// not written into the file nobody can see; the series stops and says so,
// with status 1.
TEST(CommandLineOutput, aSeriesWhoseReportWasRemovedStopsAndSaysSo) {
    TSimOptions Options;
    Options.SwapFirmwares = {"TQH3.001.010"};
    TSimulatedDetector Sim(Options);
    ASSERT_TRUE(Sim.Start());
    TTempDir Dir("series");
    const std::string Report = (Dir.Path() / "box.jsonl").string();
    TCliRun Cli({"set", "--port", Sim.PortPath(), "--loop", "no", "--repeat", "--report", Report});
    ASSERT_TRUE(Cli.WaitForOutput(" TQH3.001.007 ok")) << Cli.Output() << Cli.Errors();
    ASSERT_EQ(std::remove(Report.c_str()), 0);
    EXPECT_EQ(Cli.WaitExit(30s), 1) << Cli.Errors();
    EXPECT_NE(Cli.Errors().find("Не удалось записать отчёт.\nПричина: файл отчёта удалён"),
              std::string::npos)
        << Cli.Errors();
    EXPECT_FALSE(std::filesystem::exists(Report));
}

// A signal while the record waits for another program's append to end (the
// lock is held here) acts at once, not when the wait runs out: the record is
// given up and said to be, the report keeps its lines whole, the port is
// given back.
TEST(CommandLineOutput, aSignalDuringTheReportsLockWaitActsAtOnce) {
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    TTempDir Dir("series");
    const std::string Before = "{\"earlier\":1}\n";
    const std::string Report = Dir.Write("box.jsonl", Before);
    const int Other = open(Report.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(Other, 0);
    ASSERT_EQ(flock(Other, LOCK_EX), 0);
    TCliRun Cli({"set", "--port", Sim.PortPath(), "--loop", "no", "--repeat", "--report", Report});
    // The setup's last command is the read back of the mode; the record
    // follows it.
    ASSERT_TRUE(Sim.WaitForCommands(4, 10000)) << Cli.Errors();
    std::this_thread::sleep_for(300ms);
    Cli.Signal(SIGINT);
    // The wait for the lock runs out after 5 s.
    EXPECT_EQ(Cli.WaitExit(3s), 1) << Cli.Errors();
    flock(Other, LOCK_UN);
    close(Other);
    EXPECT_NE(Cli.Errors().find("Не удалось записать отчёт.\nПричина: запись прервана"),
              std::string::npos)
        << Cli.Errors();
    std::ifstream In(Report, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Before);
    TCliRun Next({"info", "--port", Sim.PortPath()});
    EXPECT_EQ(Next.WaitExit(10s), 0) << Next.Errors();
}

// A series on a path that opens but is no serial port (no line settings
// take) ends at once with the reason and status 1: no adapter will come back
// there, so waiting for one would be for ever.
TEST(CommandLineOutput, seriesOnWhatIsNoSerialPortIsAnError) {
    TTempDir Dir("series");
    const std::string File = Dir.Write("not-a-port", "");
    for (const std::string& Port : {std::string("/dev/null"), File}) {
        SCOPED_TRACE(Port);
        TCliRun Cli({"set", "--port", Port, "--loop", "no", "--repeat"});
        EXPECT_EQ(Cli.WaitExit(5s), 1) << Cli.Errors();
        EXPECT_NE(Cli.Errors().find("Порт открылся, но настроить линию не удалось"),
                  std::string::npos)
            << Cli.Errors();
        EXPECT_EQ(Cli.Errors().find("Жду"), std::string::npos) << Cli.Errors();
    }
}

TEST(CommandLineOutput, plainSetAppendsItsOutcomeToTheReport) {
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    TTempDir Dir("set");
    const std::string Report = (Dir.Path() / "box.jsonl").string();
    for (const char* Mode : {"no", "nc"}) {
        TCliRun Cli({"set", "--port", Sim.PortPath(), "--loop", Mode, "--report", Report});
        EXPECT_EQ(Cli.WaitExit(10s), 0) << Cli.Errors();
    }
    TCliRun Refused({"set", "--port", Sim.PortPath(), "--tamper", "no", "--report", Report});
    EXPECT_EQ(Refused.WaitExit(10s), 1);

    const Strings Lines = FileLines(Report);
    ASSERT_EQ(Lines.size(), 3u);
    const char* Expected[][2] = {{"ok", "no"}, {"ok", "nc"}, {"refused", "nc"}};
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        const Json Line = Json::parse(Lines[I]);
        EXPECT_EQ(Line["result"], Expected[I][0]);
        EXPECT_EQ(Line["loop"], Expected[I][1]);
        EXPECT_EQ(Line["tamper"], "-");
    }
    EXPECT_EQ(Sim.TamperMode(), 1);
}

// A read-back that names no mode confirms nothing: the write was answered
// "OK", but the set has failed, and says why (the report too), whether or
// not a report is written. (A bare "OK", which a mode read waits out, is
// among the series' cases, on the fake clock.)
TEST(CommandLineOutput, setFailsWhenTheReadBackNamesNoMode) {
    for (const char* Reply :
         {"ERROR OK\r\n", "0\r\nOK\r\n", "02\r\nOK\r\n", "\xFF\xFF\r\nOK\r\n"}) {
        SCOPED_TRACE(Reply);
        TSimOptions Options;
        Options.ModeReply = Reply;
        TSimulatedDetector Sim(Options);
        ASSERT_TRUE(Sim.Start());
        TTempDir Dir("set");
        const std::string Report = (Dir.Path() / "box.jsonl").string();

        TCliRun Cli({"set", "--port", Sim.PortPath(), "--loop", "nc", "--report", Report});
        EXPECT_EQ(Cli.WaitExit(10s), 1) << Cli.Errors();
        EXPECT_NE(Cli.Errors().find("Прибор не подтвердил настройку."), std::string::npos)
            << Cli.Errors();
        EXPECT_NE(Cli.Output().find("loop: ?\n"), std::string::npos) << Cli.Output();
        const Strings Lines = FileLines(Report);
        ASSERT_EQ(Lines.size(), 1u);
        const Json Line = Json::parse(Lines[0]);
        EXPECT_EQ(Line["result"], "failed");
        EXPECT_EQ(Line["loop"], "?");
        EXPECT_EQ(Line["reason"], "прибор не подтвердил настройку");

        TCliRun Plain({"set", "--port", Sim.PortPath(), "--loop", "nc"});
        EXPECT_EQ(Plain.WaitExit(10s), 1) << Plain.Errors();
        EXPECT_EQ(Sim.Commands(),
                  (Strings{"+v", "+ms", "+ms=01", "+ms", "+v", "+ms", "+ms=01", "+ms"}));
    }
}

// Ctrl+C while a write is on its way: the detector may hold the new mode, so
// the report still gets the detector's line, as unconfirmed; and nothing more
// is sent to it after the signal.
TEST(CommandLineOutput, setInterruptedDuringAWriteIsStillReported) {
    TSimOptions Options;
    Options.DelayMs = 1500;
    TSimulatedDetector Sim(Options);
    ASSERT_TRUE(Sim.Start());
    TTempDir Dir("set");
    const std::string Report = (Dir.Path() / "box.jsonl").string();
    TCliRun Cli({"set", "--port", Sim.PortPath(), "--loop", "no", "--report", Report});
    const auto Deadline = std::chrono::steady_clock::now() + 15s;
    auto Written = [&] {
        const Strings Commands = Sim.Commands();
        return std::find(Commands.begin(), Commands.end(), "+ms=00") != Commands.end();
    };
    while (!Written() && std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(Written());
    Cli.Signal(SIGINT);
    EXPECT_EQ(Cli.WaitExit(5s), 128 + SIGINT);
    const Strings Lines = FileLines(Report);
    ASSERT_EQ(Lines.size(), 1u);
    const Json Line = Json::parse(Lines[0]);
    EXPECT_EQ(Line["firmware"], "TQH3.001.007");
    EXPECT_EQ(Line["result"], "failed");
    EXPECT_EQ(Line["loop"], "?");
    EXPECT_EQ(Line["reason"], "прервано: прибор не подтвердил настройку");
    EXPECT_FALSE(Sim.WaitForCommands(4, 500));
    EXPECT_EQ(Sim.Commands(), (Strings{"+v", "+ms", "+ms=00"}));
}

// A detector that names a served model with a firmware text of 60,000
// characters: the scan's line and document, the series' line and its
// report keep only its first 64 bytes, as they do of any reply, and never
// half a character (the Cyrillic text arrives in code page 1251, one byte a
// letter, and takes two bytes a letter once read).
TEST(CommandLineOutput, aHugeFirmwareIsCutInOutputAndReport) {
    std::string Zh;
    for (int I = 0; I < 28; ++I) {
        Zh += "ж";
    }
    const struct {
        std::string Firmware; // as the detector sends it
        std::string Kept;
    } Cases[] = {
        {"TQH3.001." + std::string(60000, '7'), "TQH3.001." + std::string(55, '7')},
        {"TQH3.00" + std::string(60000, '\xE6'), "TQH3.00" + Zh},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Kept);
        TSimOptions Options;
        Options.Firmware = C.Firmware;
        const std::string& Kept = C.Kept;
        TSimulatedDetector Sim(Options);
        ASSERT_TRUE(Sim.Start());

        TCliRun Scan({"scan", "--port", Sim.PortPath()});
        Scan.WaitExit(15s);
        EXPECT_NE(Scan.Output().find(Sim.PortPath() + ": " + Kept + ", прибор не поддерживается\n"),
                  std::string::npos)
            << Scan.Output().substr(0, 300);
        EXPECT_LT(Scan.Output().size(), 1000u);

        TCliRun Document({"scan", "--port", Sim.PortPath(), "--json"});
        Document.WaitExit(15s);
        const Json Ports = Json::parse(Document.Output())["ports"];
        ASSERT_FALSE(Ports.empty());
        EXPECT_EQ(Ports.back()["firmware"], Kept);

        TTempDir Dir("series");
        const std::string Report = (Dir.Path() / "box.jsonl").string();
        TCliRun Series(
            {"set", "--port", Sim.PortPath(), "--loop", "no", "--repeat", "--report", Report});
        ASSERT_TRUE(Series.WaitForOutput(" refused ", 20s)) << Series.Output().substr(0, 300);
        Series.Signal(SIGINT);
        Series.WaitExit(5s);
        EXPECT_NE(Series.Output().find(" " + Kept + " refused (прибор не поддерживается)"),
                  std::string::npos)
            << Series.Output().substr(0, 300);
        EXPECT_LT(Series.Output().size(), 1000u);
        const Strings Lines = FileLines(Report);
        ASSERT_EQ(Lines.size(), 1u);
        EXPECT_EQ(Json::parse(Lines[0])["firmware"], Kept);
    }
}

// What a detector answers reaches the terminal as text, never as control
// sequences (here: clear the screen, set the window title, go back to the
// line's start), and the line cut short stays valid UTF-8; a document keeps
// the answer as it was, escaped.
TEST(CommandLineOutput, aDetectorsControlBytesAreNotPassedToTheTerminal) {
    TSimOptions Options;
    Options.Firmware = "\x1b[2J\x1b]0;title\x07\rTQH1" + std::string(70, '\xe0');
    TSimulatedDetector Sim(Options);
    ASSERT_TRUE(Sim.Start());
    auto Printable = [](const std::string& Text) {
        return SanitizeUtf8(Text) == Text && std::none_of(Text.begin(), Text.end(), [](char C) {
                   return (static_cast<unsigned char>(C) < 0x20 && C != '\n') || C == 0x7f;
               });
    };
    TCliRun Scan({"scan", "--port", Sim.PortPath(), "--verbose"});
    Scan.WaitExit(10s);
    EXPECT_NE(Scan.Output().find(Sim.PortPath() + ": версия прибора не поддерживается"),
              std::string::npos)
        << Scan.Output();
    EXPECT_TRUE(Printable(Scan.Output())) << Scan.Output();
    EXPECT_NE(Scan.Errors().find("TQH1"), std::string::npos) << Scan.Errors();
    EXPECT_TRUE(Printable(Scan.Errors())) << Scan.Errors();

    TCliRun Document({"scan", "--port", Sim.PortPath(), "--json"});
    Document.WaitExit(10s);
    const Json Ports = Json::parse(Document.Output())["ports"];
    const auto Found = std::find_if(Ports.begin(), Ports.end(), [&](const Json& Port) {
        return Port["port"] == Sim.PortPath();
    });
    ASSERT_NE(Found, Ports.end());
    EXPECT_EQ((*Found)["reply"].get<std::string>().rfind("[2J\x1b]0;title\x07TQH1", 0), 0u);
}

} // namespace
