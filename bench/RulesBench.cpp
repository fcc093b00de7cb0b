// Time and memory of the firmware rules: the built-in text, a file of
// 100,000 rule lines, a file at the size limit made of single items, and one
// rule that names 2^31 - 1 versions. Memory
// counters: peak heap while loading and heap the loaded rules hold, in MB.
#include "bench/HeapCounter.h"
#include "rules/FilterUnit.h"
#include "text/TextCodec.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double MB = 1024.0 * 1024.0;

// Rules files written once, in the temporary folder, removed at exit.
class TRulesFiles {
public:
    TRulesFiles() {
        FDir = fs::temp_directory_path() / ("rules-bench-" + std::to_string(getpid()));
        fs::create_directories(FDir);
        std::string Text = "* 100,000 rule lines\r\n[LOOP]\r\n";
        for (int I = 0; I < 50000; ++I) {
            Text += 'M';
            Text += std::to_string(1000000 + I);
            Text += ".001=1..99,150,200..299\r\n";
        }
        Text += "[TAMPER]\r\n";
        for (int I = 0; I < 50000; ++I) {
            Text += 'M';
            Text += std::to_string(1000000 + I);
            Text += ".001=7,11..99\r\n";
        }
        std::ofstream(Lines100k(), std::ios::binary) << Text;
        std::ofstream(HugeRange(), std::ios::binary)
            << "[LOOP]\r\nX=1..2147483647\r\n[TAMPER]\r\nX=-2147483648..2147483647\r\n";
        // The costliest shape a file can take: as many items as its size
        // allows, each an entry of its own, up to the size limit.
        std::string Items = "[LOOP]\r\nX=1";
        const std::string Tail = "\r\n[TAMPER]\r\n";
        while (Items.size() + 2 + Tail.size() <= RulesFileLimit) {
            Items += ",1";
        }
        std::ofstream(ItemsAtLimit(), std::ios::binary) << Items << Tail;
    }
    ~TRulesFiles() {
        std::error_code Ignored;
        fs::remove_all(FDir, Ignored);
    }
    std::string Lines100k() const { return (FDir / "lines100k.ini").string(); }
    std::string HugeRange() const { return (FDir / "hugerange.ini").string(); }
    std::string Missing() const { return (FDir / "missing.ini").string(); }
    std::string ItemsAtLimit() const { return (FDir / "items.ini").string(); }

private:
    fs::path FDir;
};

const TRulesFiles& Files() {
    static const TRulesFiles Instance;
    return Instance;
}

// Loads `Path` (the built-in text when it is missing) and parses it, once
// per iteration; reports the memory counters.
void LoadAndParse(benchmark::State& State, const std::string& Path) {
    std::int64_t Peak = 0;
    std::int64_t Held = 0;
    for (auto _ : State) {
        const std::int64_t Before = heap::InUse();
        heap::ResetPeak();
        {
            TFilter Rules;
            Rules.SetRulesPath(Path, false);
            Rules.UpdateFilter();
            benchmark::DoNotOptimize(Rules.LoopList().Count());
            Held = heap::InUse() - Before;
        }
        Peak = heap::Peak() - Before;
    }
    State.counters["peak_heap_MB"] = static_cast<double>(Peak) / MB;
    State.counters["held_MB"] = static_cast<double>(Held) / MB;
}

void BM_BuiltInText(benchmark::State& State) {
    LoadAndParse(State, Files().Missing());
}
BENCHMARK(BM_BuiltInText)->Unit(benchmark::kMicrosecond);

void BM_File100kLines(benchmark::State& State) {
    LoadAndParse(State, Files().Lines100k());
}
BENCHMARK(BM_File100kLines)->Unit(benchmark::kMillisecond);

void BM_FileAtLimitOfSingleItems(benchmark::State& State) {
    LoadAndParse(State, Files().ItemsAtLimit());
}
BENCHMARK(BM_FileAtLimitOfSingleItems)->Unit(benchmark::kMillisecond);

void BM_RuleOneToMaxInt(benchmark::State& State) {
    LoadAndParse(State, Files().HugeRange());
}
BENCHMARK(BM_RuleOneToMaxInt)->Unit(benchmark::kMicrosecond);

// One capability check against each of the loaded texts.
void CheckAgainst(benchmark::State& State, const std::string& Path, const std::string& Firmware) {
    TFilter Rules;
    Rules.SetRulesPath(Path, false);
    Rules.UpdateFilter();
    if (!Rules.CheckLoop(Firmware)) {
        State.SkipWithError("firmware not in the loop list");
        return;
    }
    for (auto _ : State) {
        benchmark::DoNotOptimize(Rules.CheckLoop(Firmware));
    }
}

void BM_CheckBuiltIn(benchmark::State& State) {
    CheckAgainst(State, Files().Missing(), "TQH3.001.007");
}
BENCHMARK(BM_CheckBuiltIn);

void BM_Check100kLines(benchmark::State& State) {
    CheckAgainst(State, Files().Lines100k(), "M1049999.001.250");
}
BENCHMARK(BM_Check100kLines);

void BM_CheckOneToMaxInt(benchmark::State& State) {
    CheckAgainst(State, Files().HugeRange(), "X.2147483647");
}
BENCHMARK(BM_CheckOneToMaxInt);

} // namespace

BENCHMARK_MAIN();
