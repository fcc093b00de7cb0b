// The detector session on the real clock against the simulated detector:
// how long a connect takes when the detector answers in 10 ms, against the
// floor the poll schedule sets (two exchanges, each answered at the second
// poll: 2 x 100 ms), and how much processor time a 5-second wait costs, on a
// quiet line and on one that never stops sending "OK".
#include "protocol/ConnectOutcomeText.h"
#include "protocol/TDetectorLine.h"
#include "rules/FilterUnit.h"
#include "serial/TCOMPort.h"
#include "sim/TSimulatedDetector.h"
#include "tests/support/TRecordingFrontEnd.h"
#include "tests/support/TTestRules.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <sys/resource.h>

namespace {

constexpr double FloorSeconds = 2 * PollSpacing / 1000.0;

void BM_ConnectAnsweredIn10ms(benchmark::State& State) {
    TSimOptions Options;
    Options.DelayMs = 10;
    TSimulatedDetector Sim(Options);
    if (!Sim.Start()) {
        State.SkipWithError("no pty");
        return;
    }
    TRecordingFrontEnd FrontEnd;
    FrontEnd.Port = Sim.PortPath();
    TSystemClock Clock;
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
    double Total = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        const TConnectOutcome Outcome = Session.Connect(FrontEnd.Port);
        const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
        State.SetIterationTime(Took.count());
        Total += Took.count();
        if (!Outcome.Connected()) {
            State.SkipWithError(
                ("not connected: " + ConnectOutcomeText(Outcome, FrontEnd.Port).Text).c_str());
            return;
        }
        Session.Disconnect();
    }
    State.counters["vs_floor"] = Total / static_cast<double>(State.iterations()) / FloorSeconds;
}
BENCHMARK(BM_ConnectAnsweredIn10ms)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds() {
    rusage Usage{};
    getrusage(RUSAGE_THREAD, &Usage);
    return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// A wait for a reply that never comes: processor time of the waiting
// thread over the whole 5 seconds.
void BM_CpuDuringFiveSecondWait(benchmark::State& State) {
    TSimOptions Options;
    Options.Fault = TSimFault::Silent;
    TSimulatedDetector Sim(Options);
    if (!Sim.Start()) {
        State.SkipWithError("no pty");
        return;
    }
    TRecordingFrontEnd FrontEnd;
    FrontEnd.Port = Sim.PortPath();
    TSystemClock Clock;
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
    if (!Session.OpenPort(FrontEnd.Port)) {
        State.SkipWithError("cannot open the port");
        return;
    }
    double Cpu = 0;
    double Wall = 0;
    for (auto _ : State) {
        const double CpuStart = ThreadCpuSeconds();
        const auto Start = std::chrono::steady_clock::now();
        std::string Reply;
        Session.SendCommand("+v");
        Session.WaitReply(Reply, ReplyTimeout);
        Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        Cpu += ThreadCpuSeconds() - CpuStart;
    }
    State.counters["cpu_pct_of_core"] = 100.0 * Cpu / Wall;
}
BENCHMARK(BM_CpuDuringFiveSecondWait)->Iterations(2)->Unit(benchmark::kMillisecond);

// A detector that answers the mode read with an endless stream of "OK"
// lines: the read waits out its 5 seconds. Processor time of the connect and
// the most bytes one logged text held.
void BM_CpuDuringOkFloodWait(benchmark::State& State) {
    TSimOptions Options;
    Options.Fault = TSimFault::OkFlood;
    Options.FloodBytes = std::size_t{32} << 20;
    TSimulatedDetector Sim(Options);
    if (!Sim.Start()) {
        State.SkipWithError("no pty");
        return;
    }
    TRecordingFrontEnd FrontEnd;
    FrontEnd.Port = Sim.PortPath();
    TSystemClock Clock;
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
    double Cpu = 0;
    double Wall = 0;
    std::size_t Largest = 0;
    for (auto _ : State) {
        const double CpuStart = ThreadCpuSeconds();
        const auto Start = std::chrono::steady_clock::now();
        Session.Connect(FrontEnd.Port);
        Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        Cpu += ThreadCpuSeconds() - CpuStart;
        for (const std::string& Text : FrontEnd.Texts) {
            Largest = std::max(Largest, Text.size());
        }
        FrontEnd.ClearRecords();
        Session.Disconnect();
    }
    State.counters["cpu_pct_of_core"] = 100.0 * Cpu / Wall;
    State.counters["largest_text_KiB"] = static_cast<double>(Largest) / 1024.0;
}
BENCHMARK(BM_CpuDuringOkFloodWait)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
