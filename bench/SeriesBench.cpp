// The series on the real clock against the detector-sim program on a
// pseudo-terminal, a box of one firmware swapped at an installer's pace. A
// detector is plugged in (the simulator reset to a fresh detector answering
// in 10 ms, its modes at random) at a random moment after 0.6-3 s of empty
// cable (the simulator silent), and pulled 0.3-1.5 s after its record.
// Measured: from the plug to its record, from the pull to the moment the
// series waits for the next detector again (the unplug noticed), and the
// records against the detectors. The first detector of the run, before the
// series knows the box's pace, is given apart. Then boxes of slow detectors
// (replies in 1.5, 3 and 4.5 s), four each: plug to record for each, and
// how many records each one got (one is right).
//
//   bench_series [FAST_ROUNDS [SLOW_PER_BOX]]   (40 and 4 unless given)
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

// POSIX leaves this declaration to the program; through it the simulator inherits the benchmark's
// environment.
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

    // Set by the main thread and read through Terminated() by the series thread, hence atomic.
    std::atomic<bool> Stop{false};

private:
    std::string FPort;
};

// The detector-sim program with its control line. It ends when its
// standard input closes.
class TSimProgram {
public:
    // Starts the child with pipes as its standard input and output, reads two lines from it (the
    // detector's port, then the control port) and opens the control port. Its last step silences
    // the detector, so the cable counts as empty from the start.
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
        // The child must not keep the writing end of its own input: it would then never see that
        // input close, and the wait in the destructor would not end.
        posix_spawn_file_actions_addclose(&Actions, In[1]);
        posix_spawn_file_actions_addclose(&Actions, Out[0]);
        char Program[] = DETECTOR_SIM_PATH;
        char Control[] = "--control";
        char* Args[] = {Program, Control, nullptr};
        const int Spawned = posix_spawn(&FPid, Program, &Actions, nullptr, Args, environ);
        posix_spawn_file_actions_destroy(&Actions);
        close(In[0]);
        // With the parent's copy closed, the child holds the writing end, so the reads below get
        // an end of file rather than blocking if it exits without printing.
        close(Out[1]);
        FStdin = In[1];
        if (Spawned != 0) {
            close(Out[0]);
            // After a failed spawn the pid is not to be relied on; -1 keeps the destructor from
            // waiting for a child that does not exist.
            FPid = -1;
            return false;
        }
        // The stream takes over Out[0], so the fclose below closes the descriptor too.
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
        // The input has to be closed before the wait, since that is what makes the simulator end.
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
        // The answer may come in pieces, so they are joined until a line end arrives or 3 s have
        // passed.
        while (Got.find('\n') == std::string::npos && TSteady::now() < Deadline) {
            std::string Part;
            ReadCOMString(FControl, Part);
            Got += Part;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Searching backwards from position 0 can match only at the very start, so an "ok" further
        // on does not count, nor does an empty answer.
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

// Shared by the series thread, which appends, and the main thread, which reads; Mutex guards all
// three lists. Records and Results grow together, so one index fits both. Changed is signalled for
// records only.
struct TEvents {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<TSteady::time_point> Records;
    std::vector<std::string> Results;         // each record's result and modes
    std::vector<TSteady::time_point> Waiting; // each time the series waits for a detector
};

// The value at the nearest rank, without interpolation; V is a copy, so sorting leaves the
// caller's order alone. With 20 values, P = 0.9 gives 0.9 * 19 + 0.5 = 17.6, thus index 17, the
// 18th smallest. An empty list gives 0.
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
    const int FastRounds = Argc > 1 ? std::atoi(Argv[1]) : 40;
    const int SlowPerBox = Argc > 2 ? std::atoi(Argv[2]) : 4;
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

    std::mt19937 Random(20270103);
    auto Uniform = [&](int Low, int High) {
        return std::uniform_int_distribution<int>(Low, High)(Random);
    };
    auto RecordCount = [&] {
        std::lock_guard<std::mutex> Lock(Events.Mutex);
        return Events.Records.size();
    };
    auto WaitCount = [&] {
        std::lock_guard<std::mutex> Lock(Events.Mutex);
        return Events.Waiting.size();
    };
    auto Sleep = [](int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); };
    // Plugs a detector, waits up to `Limit` s for its record; the time to
    // it, or -1.
    auto PlugAndWait = [&](const std::string& Reset, int Limit) {
        const std::size_t Before = RecordCount();
        Sim.Ask(Reset);
        const auto Plugged = TSteady::now();
        std::unique_lock<std::mutex> Lock(Events.Mutex);
        Events.Changed.wait_for(Lock, std::chrono::seconds(Limit),
                                [&] { return Events.Records.size() > Before; });
        return Events.Records.size() > Before ? Seconds(Events.Records[Before] - Plugged) : -1.0;
    };
    // Pulls the detector; the time until the series waits again, or -1.
    auto PullAndNotice = [&](int WaitMs) {
        const std::size_t Before = WaitCount();
        Sim.Ask("reset --fault silent --delay 10");
        const auto Pulled = TSteady::now();
        Sleep(WaitMs);
        std::lock_guard<std::mutex> Lock(Events.Mutex);
        return Events.Waiting.size() > Before ? Seconds(Events.Waiting[Before] - Pulled) : -1.0;
    };
    auto Modes = [&] {
        return std::string(Uniform(0, 1) ? " --loop nc" : " --loop no") +
               (Uniform(0, 1) ? " --tamper nc" : " --tamper no");
    };

    Sleep(1500);
    const double First = PlugAndWait("reset --delay 10" + Modes(), 20);
    Sleep(Uniform(300, 1500));
    PullAndNotice(Uniform(600, 3000));

    std::vector<double> ToRecord;
    std::vector<double> Noticed;
    int Missing = 0;
    const std::size_t FastBefore = RecordCount();
    for (int Round = 0; Round < FastRounds; ++Round) {
        const double Took = PlugAndWait("reset --delay 10" + Modes(), 20);
        if (Took < 0) {
            ++Missing;
        } else {
            ToRecord.push_back(Took);
        }
        // Lifted a moment after it was done, the next put on after the
        // cable was empty 0.6-3 s.
        Sleep(Uniform(300, 1500));
        const double Notice = PullAndNotice(Uniform(600, 3000));
        if (Notice >= 0) {
            Noticed.push_back(Notice);
        }
    }
    const std::size_t FastRecords = RecordCount() - FastBefore;

    // Boxes of slow detectors: each plugged after 1.5 s of empty cable, left
    // until its record and 1 s more.
    std::vector<std::string> Slow;
    for (const int Delay : {1500, 3000, 4500}) {
        std::string Times;
        std::size_t Lines = 0;
        int Within = 0;
        for (int Round = 0; Round < SlowPerBox; ++Round) {
            const std::size_t Before = RecordCount();
            const double Took = PlugAndWait("reset --delay " + std::to_string(Delay) + Modes(),
                                            20 + 6 * Delay / 1000);
            Sleep(1000);
            PullAndNotice(Delay * 3 + 1500);
            Lines += RecordCount() - Before;
            char Item[32];
            std::snprintf(Item, sizeof Item, "%s%.1f", Round > 0 ? ", " : "", Took);
            Times += Item;
            if (Round > 0 && Took >= 0 && Took <= 3.0 * Delay / 1000 + 2) {
                ++Within;
            }
        }
        char Line[400];
        std::snprintf(Line, sizeof Line,
                      "slow box, replies in %d ms, %d detectors: %zu records; plug to record "
                      "[%s] s; from the second on within 3 x %.1f + 2 s: %d of %d",
                      Delay, SlowPerBox, Lines, Times.c_str(), Delay / 1000.0, Within,
                      SlowPerBox - 1);
        Slow.push_back(Line);
    }

    FrontEnd.Stop = true;
    Runner.join();

    std::string Results;
    for (const std::string& R : Events.Results) {
        if (R != "ok") {
            Results += " " + R;
        }
    }
    std::printf("first detector of the run (pace not known yet): %.3f s\n", First);
    std::printf("fast detector (10 ms), %d plugs: %zu records, %d without one\n", FastRounds,
                FastRecords, Missing);
    std::printf("  plug to record: median %.3f s, 90%% %.3f s, worst %.3f s\n",
                Percentile(ToRecord, 0.5), Percentile(ToRecord, 0.9),
                ToRecord.empty() ? 0 : *std::max_element(ToRecord.begin(), ToRecord.end()));
    std::printf("  unplug noticed: median %.3f s, from %.3f to %.3f s (%zu of %d)\n",
                Percentile(Noticed, 0.5),
                Noticed.empty() ? 0 : *std::min_element(Noticed.begin(), Noticed.end()),
                Noticed.empty() ? 0 : *std::max_element(Noticed.begin(), Noticed.end()),
                Noticed.size(), FastRounds);
    for (const std::string& Line : Slow) {
        std::printf("%s\n", Line.c_str());
    }
    std::printf("records not \"ok\":%s\n", Results.empty() ? " none" : Results.c_str());
    return 0;
}
