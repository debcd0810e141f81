// Opening a device of 100,000 frequency points in the editor's grid, beside
// reading the same points from their Touchstone file. The grid shows the
// device through a table over the data set, so opening it formats only the
// cells on screen. The counter "ratio" is the open time over the read time.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "editor/DevicePointTable.h"
#include "TouchstoneText.h"
#include "touchstone/S2PDataFile.h"

namespace {

constexpr int pointCount = 100000;
constexpr int visibleRows = 40;  // a tall window's worth of rows

struct Fixture {
    Fixture() {
        path = (std::filesystem::temp_directory_path() / "bench_sundrel_open_100k.s2p").string();
        std::ofstream(path, std::ios::binary) << MakeTouchstoneText(pointCount);
        // The device as an import leaves it in the data set.
        const CS2PDataFile file('s', path.c_str(), CS2PDataFile::ParseErrorCallback());
        dataSet.SetSParaDeviceNumber(1);
        dataSet.SetSParaFreqNumber(0, static_cast<std::int32_t>(file.GetRowCount()));
        for (unsigned row = 0; row < file.GetRowCount(); ++row) {
            const auto p = static_cast<std::int32_t>(row);
            dataSet.SetSParaFreq(0, p, file.GetFrequency(row));
            for (const SParaType* s = SParaType::first; s->hasNext(); s = s->next) {
                dataSet.SetSParaValue(0, p, s, file.GetSParameter(row, s));
            }
        }
    }
    ~Fixture() { std::remove(path.c_str()); }
    std::string path;
    CQuorra dataSet;
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the device editor does when it opens: the grid over the device, and
// the texts of the rows on screen.
std::size_t OpenDevice(const CQuorra& dataSet) {
    FlexGridModel grid;
    ShowDevicePoints(grid, dataSet, 0, false);
    std::size_t characters = 0;
    for (long row = 0; row <= visibleRows && row < grid.GetRows(); ++row) {
        for (int col = 0; col < grid.GetCols(); ++col) characters += grid.GetTextMatrix(row, col).size();
    }
    return characters + static_cast<std::size_t>(grid.GetRows());
}

void BM_ReadTouchstone(benchmark::State& state) {
    const Fixture& data = Data();
    for (auto _ : state) {
        CS2PDataFile file('s', data.path.c_str(), CS2PDataFile::ParseErrorCallback());
        benchmark::DoNotOptimize(file.GetRowCount());
    }
}
BENCHMARK(BM_ReadTouchstone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenDevice(benchmark::State& state) {
    const Fixture& data = Data();
    const auto openStart = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(OpenDevice(data.dataSet));
    const double openSeconds = SecondsSince(openStart) / static_cast<double>(state.iterations());

    // The Touchstone read of the same points, measured here so that the ratio stands on its own.
    constexpr int reads = 3;
    const auto readStart = std::chrono::steady_clock::now();
    for (int k = 0; k < reads; ++k) {
        CS2PDataFile file('s', data.path.c_str(), CS2PDataFile::ParseErrorCallback());
        benchmark::DoNotOptimize(file.GetRowCount());
    }
    const double readSeconds = SecondsSince(readStart) / reads;
    state.counters["ratio"] = openSeconds / readSeconds;
}
BENCHMARK(BM_OpenDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
