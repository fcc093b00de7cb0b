// Runs programs several times and reports for each, as medians over the
// runs, how long after its start it reported its window shown ("shown_ns="
// on its output), how long it ran in all, and its peak resident set size.
// Several programs are run in turn, one run of each in every round (every
// other round in the reverse order), so that a change in the machine's load
// meets them all alike.
//
//   bench-launch RUNS WARMUPS [--pair N] program [arguments...] [-- program [arguments...]]...
//
// Prints one line per program, in order: shown_ms=<median>
// shown_ms_min=<min> total_ms=<median> rss_kb=<median> rss_kb_max=<max>.
// With --pair N each line also has paired=<median>: the median over the
// rounds of the program's time to shown divided by that of program N
// (counted from 0) in the same round. Programs run back to back within a
// round meet nearly the same load, so this ratio moves less with the load
// than a ratio of the two medians.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

long long NowNs() {
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return Now.tv_sec * 1000000000LL + Now.tv_nsec;
}

template <typename T> T Median(std::vector<T> Values) {
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

struct TRun {
    double ShownMs;
    double TotalMs;
    long RssKb;
};

bool RunOnce(char** Command, TRun& Run) {
    int Pipe[2];
    if (pipe(Pipe) != 0) {
        return false;
    }
    const long long Start = NowNs();
    const pid_t Child = fork();
    if (Child < 0) {
        return false;
    }
    if (Child == 0) {
        setenv("DS_BENCH_T0_NS", std::to_string(Start).c_str(), 1);
        dup2(Pipe[1], STDOUT_FILENO);
        close(Pipe[0]);
        close(Pipe[1]);
        execvp(Command[0], Command);
        _exit(127);
    }
    close(Pipe[1]);
    std::string Output;
    char Buffer[4096];
    for (ssize_t Got; (Got = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) {
        Output.append(Buffer, static_cast<std::size_t>(Got));
    }
    close(Pipe[0]);
    int Status = 0;
    rusage Usage{};
    if (wait4(Child, &Status, 0, &Usage) != Child || !WIFEXITED(Status) ||
        WEXITSTATUS(Status) != 0) {
        std::fprintf(stderr, "bench-launch: %s failed (status %d)\n%s", Command[0], Status,
                     Output.c_str());
        return false;
    }
    const std::size_t At = Output.find("shown_ns=");
    if (At == std::string::npos) {
        std::fprintf(stderr, "bench-launch: %s did not report its window shown\n", Command[0]);
        return false;
    }
    Run.ShownMs = static_cast<double>(std::atoll(Output.c_str() + At + 9)) / 1e6;
    Run.TotalMs = static_cast<double>(NowNs() - Start) / 1e6;
    Run.RssKb = Usage.ru_maxrss;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int First = 3;
    long Pair = -1;
    if (argc > 4 && std::string(argv[3]) == "--pair") {
        Pair = std::atol(argv[4]);
        First = 5;
    }
    if (argc <= First) {
        std::fprintf(stderr, "usage: bench-launch RUNS WARMUPS [--pair N] program [arguments...] "
                             "[-- program [arguments...]]...\n");
        return 2;
    }
    const int Runs = std::atoi(argv[1]);
    const int Warmups = std::atoi(argv[2]);
    // Each command is a run of argv ended by "--" (made a null) or the end.
    std::vector<char**> Commands;
    Commands.push_back(argv + First);
    for (int I = First; I < argc; ++I) {
        if (std::string(argv[I]) == "--") {
            argv[I] = nullptr;
            if (I + 1 < argc) {
                Commands.push_back(argv + I + 1);
            }
        }
    }
    struct TFigures {
        std::vector<double> Shown;
        std::vector<double> Total;
        std::vector<long> Rss;
    };
    std::vector<TFigures> Figures(Commands.size());
    for (int I = 0; I < Warmups + Runs; ++I) {
        // Every other round in the reverse order, so that no program always
        // runs first or after the same neighbour.
        for (std::size_t K = 0; K < Commands.size(); ++K) {
            const std::size_t C = I % 2 == 0 ? K : Commands.size() - 1 - K;
            TRun Run{};
            if (!RunOnce(Commands[C], Run)) {
                return 1;
            }
            if (I >= Warmups) {
                Figures[C].Shown.push_back(Run.ShownMs);
                Figures[C].Total.push_back(Run.TotalMs);
                Figures[C].Rss.push_back(Run.RssKb);
            }
        }
    }
    const bool Paired = Pair >= 0 && static_cast<std::size_t>(Pair) < Figures.size();
    for (const TFigures& F : Figures) {
        std::printf("shown_ms=%.1f shown_ms_min=%.1f total_ms=%.1f rss_kb=%ld rss_kb_max=%ld",
                    Median(F.Shown), *std::min_element(F.Shown.begin(), F.Shown.end()),
                    Median(F.Total), Median(F.Rss), *std::max_element(F.Rss.begin(), F.Rss.end()));
        if (Paired) {
            const std::vector<double>& Reference = Figures[static_cast<std::size_t>(Pair)].Shown;
            std::vector<double> Ratios;
            for (std::size_t R = 0; R < F.Shown.size(); ++R) {
                Ratios.push_back(F.Shown[R] / Reference[R]);
            }
            std::printf(" paired=%.4f", Median(Ratios));
        }
        std::printf("\n");
    }
    return 0;
}
