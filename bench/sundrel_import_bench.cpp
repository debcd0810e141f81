// Importing a Touchstone file of 100,000 frequency points into the device
// editor's grid, beside reading the same file. The import keeps the file's
// rows behind the grid and formats only the cells on screen. The counter
// "ratio" is the import time over the read time (at most 2).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "editor/DeviceEditor.h"
#include "editor/DeviceExchange.h"
#include "TouchstoneText.h"
#include "touchstone/S2PDataFile.h"

namespace {

constexpr int pointCount = 100000;
constexpr int visibleRows = 40;  // a tall window's worth of rows

struct Fixture {
    Fixture() {
        path = (std::filesystem::temp_directory_path() / "bench_sundrel_import_100k.s2p").string();
        std::ofstream(path, std::ios::binary) << MakeTouchstoneText(pointCount);
        dataSet.SetSParaDeviceNumber(1);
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

// What File > Import S2P does: the file into the grid, then the rows on screen.
std::size_t ImportIntoEditor(const Fixture& data) {
    FlexGridModel grid;
    ShowDevice(grid, data.dataSet, 0, false);
    const TouchstoneImport result = ImportTouchstone(grid, data.dataSet, data.path, nullptr);
    std::size_t characters = result.mnemonic.size();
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

void BM_ImportIntoEditor(benchmark::State& state) {
    const Fixture& data = Data();
    const auto importStart = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(ImportIntoEditor(data));
    const double importSeconds = SecondsSince(importStart) / static_cast<double>(state.iterations());

    // The plain read of the same file, measured here so that the ratio stands on its own.
    constexpr int reads = 3;
    const auto readStart = std::chrono::steady_clock::now();
    for (int k = 0; k < reads; ++k) {
        CS2PDataFile file('s', data.path.c_str(), CS2PDataFile::ParseErrorCallback());
        benchmark::DoNotOptimize(file.GetRowCount());
    }
    const double readSeconds = SecondsSince(readStart) / reads;
    state.counters["ratio"] = importSeconds / readSeconds;
}
BENCHMARK(BM_ImportIntoEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
