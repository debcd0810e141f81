// Reading .s2p files of 100,000 and 1,000,000 points, beside a plain strtod
// loop over the same numbers as the floor any reader has to pay. The counter
// "ratio" of the file benchmarks is their time per file over the strtod
// loop's; equal ratios at both sizes mean the reader grows linearly.
// bench/s2p_numpy_compare.py sets the same file against numpy.loadtxt.

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "TouchstoneText.h"
#include "touchstone/S2PDataFile.h"

namespace {

// The data lines alone, for the strtod loop.
std::string NumbersOnly(const std::string& text) {
    return text.substr(text.find("\r\n", text.find('#')) + 2);
}

struct Fixture {
    explicit Fixture(int points) : text(MakeTouchstoneText(points)), numbers(NumbersOnly(text)) {
        path = (std::filesystem::temp_directory_path() / ("bench_s2p_" + std::to_string(points) + ".s2p"))
                   .string();
        std::ofstream(path, std::ios::binary) << text;
    }
    ~Fixture() { std::remove(path.c_str()); }
    std::string text;
    std::string numbers;
    std::string path;
};

Fixture& Data(int points) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& fixture = fixtures[points];
    if (!fixture) fixture = std::make_unique<Fixture>(points);
    return *fixture;
}

// Reads every number of the text with strtod, as a minimal reader would.
double SumByStrtod(const std::string& numbers) {
    const char* p = numbers.c_str();
    char* end = nullptr;
    double sum = 0;
    for (;;) {
        const double value = std::strtod(p, &end);
        if (end == p) {
            return sum;
        }
        sum += value;
        p = end;
    }
}

void BM_StrtodLoop(benchmark::State& state) {
    const std::string& numbers = Data(static_cast<int>(state.range(0))).numbers;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SumByStrtod(numbers));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(numbers.size()));
}
BENCHMARK(BM_StrtodLoop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The C heap keeps what a read gave back for the next one: by default the
// larger blocks get mappings of their own and the heap's free top goes back
// to the system beyond a threshold, so that only the 1M file would fault its
// memory in afresh in every iteration. Set before any benchmark runs.
const bool kHeapKeptBetweenReads = [] {
    return ::mallopt(M_MMAP_MAX, 0) == 1 && ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max()) == 1;
}();

// Times reading the file (constructor and destructor) and reports it as a
// multiple of the strtod loop over the same numbers. With `freshHeap` every
// read starts from a heap handed back to the system, as in a program that
// opens one file: the page faults of the rows' memory are then paid as well.
void ReadS2PFile(benchmark::State& state, bool freshHeap) {
    if (!kHeapKeptBetweenReads) state.SkipWithError("cannot keep the heap between reads");
    const Fixture& data = Data(static_cast<int>(state.range(0)));
    double readSeconds = 0;
    for (auto _ : state) {
        if (freshHeap) {
            state.PauseTiming();
            ::malloc_trim(0);
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        {
            CS2PDataFile file('s', data.path.c_str(), CS2PDataFile::ParseErrorCallback());
            benchmark::DoNotOptimize(file.GetRowCount());
        }
        readSeconds += SecondsSince(start);
    }
    readSeconds /= static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(data.text.size()));

    // The strtod loop's time per file, measured here so that the ratio stands on its own.
    constexpr int loops = 5;
    const auto strtodStart = std::chrono::steady_clock::now();
    for (int k = 0; k < loops; ++k) {
        benchmark::DoNotOptimize(SumByStrtod(data.numbers));
    }
    const double strtodSeconds = SecondsSince(strtodStart) / loops;
    state.counters["ratio"] = readSeconds / strtodSeconds;
}

void BM_ReadS2PFile(benchmark::State& state) { ReadS2PFile(state, false); }
void BM_ReadS2PFileFreshHeap(benchmark::State& state) { ReadS2PFile(state, true); }

// At least three seconds each, so that the 1M file is read often enough to
// keep one slow read from deciding the ratio.
BENCHMARK(BM_ReadS2PFile)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK(BM_ReadS2PFileFreshHeap)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
