// The port scan on the real clock against 32 simulated detectors on ptys:
// how long a scan takes against one reply time-out (5 s), with every port
// silent (each probe waits the whole time-out) and with half of them
// answering. Then the command itself over 125 and 500 silent ports, with
// and without a limit on its address space.
#include "cli/ScanCommand.h"
#include "protocol/TDetectorLine.h"
#include "rules/FilterUnit.h"
#include "sim/TSimulatedDetector.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TTestRules.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr double TimeoutSeconds = ReplyTimeout / 1000.0;

void Scan(benchmark::State& State, int Silent) {
    const int Count = static_cast<int>(State.range(0));
    std::vector<std::unique_ptr<TSimulatedDetector>> Sims;
    std::vector<std::string> Ports;
    for (int I = 0; I < Count; ++I) {
        TSimOptions Options;
        Options.Fault = I < Silent ? TSimFault::Silent : TSimFault::None;
        Sims.push_back(std::make_unique<TSimulatedDetector>(Options));
        if (!Sims.back()->Start()) {
            State.SkipWithError("no pty");
            return;
        }
        Ports.push_back(Sims.back()->PortPath());
    }
    double Total = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        const std::vector<TScanResult> Results = ScanPorts(Ports, BuiltInTestRules(), false, false);
        const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
        State.SetIterationTime(Took.count());
        Total += Took.count();
        int Found = 0;
        for (const TScanResult& R : Results) {
            Found += R.Status == TScanStatus::Detector ? 1 : 0;
        }
        if (Found != Count - Silent) {
            State.SkipWithError("a detector was not found");
            return;
        }
    }
    State.counters["ports"] = Count;
    State.counters["vs_timeout"] = Total / static_cast<double>(State.iterations()) / TimeoutSeconds;
}

void BM_ScanAllSilent(benchmark::State& State) {
    Scan(State, static_cast<int>(State.range(0)));
}
BENCHMARK(BM_ScanAllSilent)->Arg(32)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ScanHalfAnswering(benchmark::State& State) {
    Scan(State, static_cast<int>(State.range(0)) / 2);
}
BENCHMARK(BM_ScanHalfAnswering)
    ->Arg(32)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The command itself (`detector-setup-cli scan`) as a child over bare ptys
// that never answer, in an address space limited as by `ulimit -v` (0: no
// limit): with little room only a few threads of the system's default stack
// size fit, so this is where a scan could fall back to one port after
// another. Arguments: ports, limit in KiB.
void BM_ScanCommand(benchmark::State& State) {
    const auto Count = static_cast<std::size_t>(State.range(0));
    const auto LimitKb = State.range(1);
    std::vector<std::unique_ptr<TPtyPair>> Ptys;
    std::vector<std::string> Arguments = {"/bin/sh", "-c",
                                          LimitKb > 0 ? "ulimit -v " + std::to_string(LimitKb) +
                                                            " && exec \"$0\" \"$@\""
                                                      : "exec \"$0\" \"$@\"",
                                          DETECTOR_SETUP_CLI_PATH, "scan"};
    for (std::size_t I = 0; I < Count; ++I) {
        Ptys.push_back(std::make_unique<TPtyPair>());
        if (!Ptys.back()->Valid()) {
            State.SkipWithError("no pty");
            return;
        }
        Arguments.push_back("--port");
        Arguments.push_back(Ptys.back()->SlavePath());
    }
    std::vector<char*> Argv;
    for (std::string& Argument : Arguments) {
        Argv.push_back(Argument.data());
    }
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    double Total = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        pid_t Child = -1;
        int Status = -1;
        if (posix_spawn(&Child, "/bin/sh", &Actions, nullptr, Argv.data(), environ) != 0 ||
            waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 1) {
            State.SkipWithError("the scan did not end with \"no detector\"");
            break;
        }
        const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
        State.SetIterationTime(Took.count());
        Total += Took.count();
    }
    posix_spawn_file_actions_destroy(&Actions);
    State.counters["ports"] = static_cast<double>(Count);
    State.counters["vs_timeout"] = Total / static_cast<double>(State.iterations()) / TimeoutSeconds;
}
BENCHMARK(BM_ScanCommand)
    ->Args({125, 0})
    ->Args({125, 100000})
    ->Args({125, 40000})
    ->Args({500, 0})
    ->Args({500, 100000})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
