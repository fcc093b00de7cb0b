// detector-setup-cli in the process a caller gives it: standard streams
// closed (">&-"), a file-size limit ("ulimit -f").
#include "sim/TSimulatedDetector.h"
#include "tests/support/TChildProcess.h"
#include "tests/support/TTempDir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using TOutput = TChildProcess::TOutput;

std::string FileText(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// With standard output or error closed, the report and the port opened next
// would take their descriptors, and what the program prints would go into
// the report or down the detector's line: neither gets any of it.
TEST(CommandLineProcess, closedStandardStreamsLendNoFileOrPortTheirPlace) {
    const struct {
        const char* Name;
        TOutput Out;
        TOutput Err;
        bool Set;
        bool Verbose;
    } Cases[] = {
        {"info, stdout closed", TOutput::Closed, TOutput::Pipe, false, false},
        {"info --verbose, stderr closed", TOutput::Pipe, TOutput::Closed, false, true},
        {"set with a report, stdout closed", TOutput::Closed, TOutput::Pipe, true, false},
        {"set with a report --verbose, stderr closed", TOutput::Pipe, TOutput::Closed, true, true},
        {"set with a report, both closed", TOutput::Closed, TOutput::Closed, true, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSimulatedDetector Sim;
        ASSERT_TRUE(Sim.Start());
        TTempDir Dir("cli-closed");
        const std::string Report = (Dir.Path() / "box.jsonl").string();
        Strings Arguments{C.Set ? "set" : "info", "--port", Sim.PortPath()};
        if (C.Set) {
            Arguments.insert(Arguments.end(), {"--loop", "no", "--report", Report});
        }
        if (C.Verbose) {
            Arguments.push_back("--verbose");
        }
        TChildProcess Cli(DETECTOR_SETUP_CLI_PATH, Arguments, C.Out, C.Err);
        EXPECT_EQ(Cli.WaitExit(10s), 0) << Cli.Errors();
        EXPECT_EQ(Sim.Commands(),
                  C.Set ? (Strings{"+v", "+ms", "+ms=00", "+ms"}) : (Strings{"+v", "+ms"}));
        if (C.Set) {
            std::istringstream Lines(FileText(Report));
            int Count = 0;
            for (std::string Line; std::getline(Lines, Line); ++Count) {
                EXPECT_FALSE(nlohmann::json::parse(Line, nullptr, false).is_discarded()) << Line;
            }
            EXPECT_EQ(Count, 1);
        }
    }
}

// A report that a file-size limit lets grow no more: the append fails as on
// a full disk (the file as it was, a message, status 1) instead of the
// program being ended mid-write, and the port is given back, so the next
// command finds it free.
TEST(CommandLineProcess, aFileSizeLimitFailsTheAppendAndTheProgramGoesOn) {
    TSimulatedDetector Sim;
    ASSERT_TRUE(Sim.Start());
    TTempDir Dir("cli-limit");
    std::string Before;
    for (int I = 0; Before.size() < 10200 - 40; ++I) {
        Before += "{\"earlier\":" + std::to_string(I) + ",\"pad\":\"xxxxxxxxxxxxxxxx\"}\n";
    }
    Before.append(10200 - Before.size() - 1, ' ');
    Before += '\n';
    const std::string Report = Dir.Write("box.jsonl", Before);
    // 20 blocks of 512 bytes: 40 bytes more than the report holds.
    TChildProcess Limited("/bin/sh",
                          {"-c", "ulimit -f 20 && exec \"$0\" \"$@\"", DETECTOR_SETUP_CLI_PATH,
                           "set", "--port", Sim.PortPath(), "--loop", "no", "--report", Report},
                          TOutput::Pipe, TOutput::Pipe);
    EXPECT_EQ(Limited.WaitExit(10s), 1) << Limited.Errors();
    EXPECT_NE(Limited.Errors().find("Не удалось записать отчёт."), std::string::npos)
        << Limited.Errors();
    EXPECT_EQ(FileText(Report), Before);

    TChildProcess Next(DETECTOR_SETUP_CLI_PATH, {"info", "--port", Sim.PortPath()}, TOutput::Pipe,
                       TOutput::Pipe);
    EXPECT_EQ(Next.WaitExit(10s), 0) << Next.Errors();
}

} // namespace
