// The series on the real clock against the detector-sim program on a
// pseudo-terminal: a detector is plugged in (the simulator reset to a fresh
// detector answering in 10 ms) at a random moment after at least 2.5 s of
// empty cable (the simulator silent), and pulled out a while after its
// record. Measured: from the plug to its record, and from the pull to the
// moment the series waits for the next detector again (the unplug noticed).
// Then slow detectors (replies 2-4.5 s), each left on the cable for 40 s:
// how many records each one got (one is right).
//
//   bench_series [FAST_ROUNDS [SLOW_ROUNDS_PER_DELAY]]   (20 and 1 unless given)
#include "protocol/TDetectorLine.h"
#include "protocol/TSeriesSetup.h"
#include "rules/FilterUnit.h"
#include "serial/COMUtils.h"
#include "serial/TCOMPort.h"
#include "tests/support/TTestRules.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using TSteady = std::chrono::steady_clock;

double Seconds(TSteady::duration D) {
    return std::chrono::duration<double>(D).count();
}

// What the series shows goes nowhere; only a stop flag.
class TQuietFrontEnd : public TLineHost {
public:
    explicit TQuietFrontEnd(std::string Port) : FPort(std::move(Port)) {}
    void AddLog(const std::string&) override {}
    const std::string& Port() const { return FPort; }
    void ProcessMessages() override {}
    bool Terminated() override { return Stop.load(); }

    std::atomic<bool> Stop{false};

private:
    std::string FPort;
};

// The detector-sim program with its control line. It ends when its
// standard input closes.
class TSimProgram {
public:
    bool Start() {
        int In[2];
        int Out[2];
        if (pipe(In) != 0 || pipe(Out) != 0) {
            return false;
        }
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, In[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&Actions, In[1]);
        posix_spawn_file_actions_addclose(&Actions, Out[0]);
        char Program[] = DETECTOR_SIM_PATH;
        char Control[] = "--control";
        char* Args[] = {Program, Control, nullptr};
        const int Spawned = posix_spawn(&FPid, Program, &Actions, nullptr, Args, environ);
        posix_spawn_file_actions_destroy(&Actions);
        close(In[0]);
        close(Out[1]);
        FStdin = In[1];
        if (Spawned != 0) {
            close(Out[0]);
            FPid = -1;
            return false;
        }
        FILE* Lines = fdopen(Out[0], "r");
        char Line[256];
        bool Read = fgets(Line, sizeof Line, Lines) != nullptr;
        Port = Read ? Trim(Line) : "";
        Read = Read && fgets(Line, sizeof Line, Lines) != nullptr;
        const std::string ControlPath = Read ? Trim(Line) : "";
        fclose(Lines);
        return Read && OpenCOMPort(ControlPath, 19200, FControl, nullptr) &&
               Ask("reset --fault silent --delay 10");
    }
    ~TSimProgram() {
        CloseCOMPort(FControl);
        if (FStdin >= 0) {
            close(FStdin);
        }
        if (FPid > 0) {
            waitpid(FPid, nullptr, 0);
        }
    }
    // One control request; true when it answered "ok".
    bool Ask(const std::string& Request) {
        WriteCOMString(FControl, Request + "\n");
        std::string Got;
        const auto Deadline = TSteady::now() + std::chrono::seconds(3);
        while (Got.find('\n') == std::string::npos && TSteady::now() < Deadline) {
            std::string Part;
            ReadCOMString(FControl, Part);
            Got += Part;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Got.rfind("ok", 0) == 0;
    }

    std::string Port;

private:
    static std::string Trim(const char* Text) {
        std::string S(Text);
        while (!S.empty() && (S.back() == '\n' || S.back() == '\r')) {
            S.pop_back();
        }
        return S;
    }
    pid_t FPid = -1;
    int FStdin = -1;
    TCOMHandle FControl = NoCOMPort;
};

struct TEvents {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<TSteady::time_point> Records;
    std::vector<std::string> Results;         // each record's result and modes
    std::vector<TSteady::time_point> Waiting; // each time the series waits for a detector
};

double Percentile(std::vector<double> V, double P) {
    if (V.empty()) {
        return 0;
    }
    std::sort(V.begin(), V.end());
    const std::size_t I = std::min(
        V.size() - 1, static_cast<std::size_t>(P * static_cast<double>(V.size() - 1) + 0.5));
    return V[I];
}

} // namespace

int main(int Argc, char** Argv) {
    const int FastRounds = Argc > 1 ? std::atoi(Argv[1]) : 20;
    const int SlowRounds = Argc > 2 ? std::atoi(Argv[2]) : 1;
    TSimProgram Sim;
    if (!Sim.Start()) {
        std::cerr << "cannot start detector-sim\n";
        return 1;
    }
    TQuietFrontEnd FrontEnd(Sim.Port);
    TSystemClock Clock;
    TCOMPort SerialPort;
    TDetectorLine Session(FrontEnd, Clock, SerialPort, BuiltInTestRules(), false);
    TSeriesSetup Series(Session, FrontEnd, FrontEnd.Port(),
                        {TContactMode::NormallyOpen, std::nullopt});
    TEvents Events;
    Series.OnStage([&](TSeriesSetup::TStage Stage, const std::string&) {
        if (Stage == TSeriesSetup::TStage::Waiting) {
            std::lock_guard<std::mutex> Lock(Events.Mutex);
            Events.Waiting.push_back(TSteady::now());
        }
    });
    std::thread Runner([&] {
        Series.Run(
            [&](const TSetupRecord& Record) {
                std::lock_guard<std::mutex> Lock(Events.Mutex);
                Events.Records.push_back(TSteady::now());
                Events.Results.push_back(
                    std::string(Record.Result == TSetupResult::Ok       ? "ok"
                                : Record.Result == TSetupResult::Failed ? "failed"
                                                                        : "refused") +
                    (Record.Loop == TRecordedMode::Unknown ? " (loop ?)" : ""));
                Events.Changed.notify_all();
            },
            [](const std::string&) {});
    });

    std::mt19937 Random(20261221);
    auto Uniform = [&](int Low, int High) {
        return std::uniform_int_distribution<int>(Low, High)(Random);
    };
    auto RecordCount = [&] {
        std::lock_guard<std::mutex> Lock(Events.Mutex);
        return Events.Records.size();
    };

    std::vector<double> ToRecord;
    std::vector<double> Noticed;
    int Missing = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    for (int Round = 0; Round < FastRounds; ++Round) {
        const std::size_t Before = RecordCount();
        Sim.Ask("reset --delay 10");
        const auto Plugged = TSteady::now();
        {
            std::unique_lock<std::mutex> Lock(Events.Mutex);
            Events.Changed.wait_for(Lock, std::chrono::seconds(20),
                                    [&] { return Events.Records.size() > Before; });
            if (Events.Records.size() > Before) {
                ToRecord.push_back(Seconds(Events.Records[Before] - Plugged));
            } else {
                ++Missing;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(Uniform(1000, 3000)));
        std::size_t WaitsBefore = 0;
        {
            std::lock_guard<std::mutex> Lock(Events.Mutex);
            WaitsBefore = Events.Waiting.size();
        }
        Sim.Ask("reset --fault silent --delay 10");
        const auto Pulled = TSteady::now();
        // Empty for 2.5 s to 5 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(Uniform(2500, 5000)));
        std::lock_guard<std::mutex> Lock(Events.Mutex);
        if (Events.Waiting.size() > WaitsBefore) {
            Noticed.push_back(Seconds(Events.Waiting[WaitsBefore] - Pulled));
        }
    }
    const std::size_t FastRecords = RecordCount();

    // Slow detectors: each left on the cable 40 s, then empty until the
    // series noticed (at most 15 s) and 3 s more; its records are those
    // from its plug to then.
    std::vector<std::string> Slow;
    for (const int Delay : {2000, 3000, 4500}) {
        for (int Round = 0; Round < SlowRounds; ++Round) {
            const std::size_t Before = RecordCount();
            Sim.Ask("reset --delay " + std::to_string(Delay));
            std::this_thread::sleep_for(std::chrono::seconds(40));
            std::size_t WaitsBefore = 0;
            {
                std::lock_guard<std::mutex> Lock(Events.Mutex);
                WaitsBefore = Events.Waiting.size();
            }
            Sim.Ask("reset --fault silent --delay 10");
            const auto Pulled = TSteady::now();
            double Notice = -1;
            for (int I = 0; I < 150 && Notice < 0; ++I) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                std::lock_guard<std::mutex> Lock(Events.Mutex);
                if (Events.Waiting.size() > WaitsBefore) {
                    Notice = Seconds(Events.Waiting[WaitsBefore] - Pulled);
                }
            }
            std::string Results;
            {
                std::lock_guard<std::mutex> Lock(Events.Mutex);
                for (std::size_t I = Before; I < Events.Results.size(); ++I) {
                    Results += (I > Before ? ", " : "") + Events.Results[I];
                }
            }
            char Line[400];
            std::snprintf(Line, sizeof Line,
                          "slow detector, replies in %d ms, 40 s on the cable: %zu record(s) [%s]; "
                          "unplug noticed after %.2f s",
                          Delay, RecordCount() - Before, Results.c_str(), Notice);
            Slow.push_back(Line);
            std::this_thread::sleep_for(std::chrono::seconds(3));
        }
    }

    FrontEnd.Stop = true;
    Runner.join();

    std::printf("fast detector (10 ms), %d plugs: %zu records, %d without one\n", FastRounds,
                FastRecords, Missing);
    std::printf("  plug to record: median %.3f s, 90%% %.3f s, worst %.3f s\n",
                Percentile(ToRecord, 0.5), Percentile(ToRecord, 0.9),
                ToRecord.empty() ? 0 : *std::max_element(ToRecord.begin(), ToRecord.end()));
    std::printf("  unplug noticed: median %.2f s, from %.2f to %.2f s (%zu of %d)\n",
                Percentile(Noticed, 0.5),
                Noticed.empty() ? 0 : *std::min_element(Noticed.begin(), Noticed.end()),
                Noticed.empty() ? 0 : *std::max_element(Noticed.begin(), Noticed.end()),
                Noticed.size(), FastRounds);
    for (const std::string& Line : Slow) {
        std::printf("%s\n", Line.c_str());
    }
    return 0;
}
