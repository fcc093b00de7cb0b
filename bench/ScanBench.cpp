// The port scan on the real clock against 32 simulated detectors on ptys:
// how long a scan takes against one reply time-out (5 s), with every port
// silent (each probe waits the whole time-out) and with half of them
// answering. Each port is probed on a thread of its own.
#include "FilterUnit.h"
#include "ScanCommand.h"
#include "TDetectorSession.h"
#include "TSimulatedDetector.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr double TimeoutSeconds = ReplyTimeout / 1000.0;

void Scan(benchmark::State& State, int Silent) {
    UpdateFilter();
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
        const std::vector<TScanResult> Results = ScanPorts(Ports, false, false);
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

} // namespace

BENCHMARK_MAIN();
