// Speed of the version 3.0 buffer writer and reader on a buffer of about
// 4 MB, each also given as a ratio to zlib's crc32 over the same bytes (the
// floor any checksummed format has to pay).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "quorra/Quorra.h"

namespace {

// Two channels, full tables and 60 S-parameter devices of 1250 points each.
CQuorra LargeSet() {
    CQuorra set;
    set.SetChannelNumber(2);
    set.SetSensorName("bench");
    set.SetAbsoCalPointNumber(1000, 0);
    for (int f = 0; f < 1000; ++f) {
        set.SetAbsoFreq(f, 1e6 + f * 1e6);
        for (int c = 0; c < 2; ++c) set.SetAbsoCF(f, 0, c, CQuorra::Pair(1.0 - f * 1e-4, 0.01));
    }
    set.SetReflCalPointNumber(500, 0);
    for (int f = 0; f < 500; ++f) {
        set.SetReflFreq(f, 1e6 + f * 2e6);
        set.SetReflCoeff(f, 0, CQuorra::Triple(0.01 * f, -0.02, 0.001));
    }
    set.SetTempCalPointNumber(50, 10, 20);
    for (int f = 0; f < 50; ++f) set.SetTempFreq(f, 1e6 + f * 1e7);
    for (int t = 0; t < 10; ++t) set.SetTempTemp(t, 250.0 + 10 * t);
    for (int l = 0; l < 20; ++l) set.SetTempLevel(l, 0.05 * l);
    set.SetSParaDeviceNumber(60);
    for (int d = 0; d < 60; ++d) {
        set.SetSParaFreqNumber(d, 1250);
        set.SetSPDMnemonic(d, "device " + std::to_string(d));
        for (int p = 0; p < 1250; ++p) {
            set.SetSParaFreq(d, p, 1e6 + p * 1e7);
            set.SetSParaValue(d, p, &SParaType::S21, CQuorra::Triple(0.9, -0.001 * p, 0.01));
        }
    }
    return set;
}

const CQuorra& Set() {
    static const CQuorra set = LargeSet();
    return set;
}

const std::string& Buffer() {
    static const std::string buffer = [] {
        std::string b(CQuorraUtil::maxQorFileSizeV3, '\0');
        Set().FormatBuffer_3_0(b);
        return b;
    }();
    return buffer;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Best of several runs of zlib's crc32 over the buffer, in seconds; taken
// right after each benchmark, so that both sides see the same machine.
double Crc32Seconds() {
    double fastest = 1e9;
    for (int run = 0; run < 20; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const uLong crc =
            crc32(0L, reinterpret_cast<const Bytef*>(Buffer().data()), static_cast<uInt>(Buffer().size()));
        benchmark::DoNotOptimize(crc);
        fastest = std::min(fastest, Seconds(std::chrono::steady_clock::now() - start));
    }
    return fastest;
}

// Times each iteration of the work; "times_crc32" sets the fastest against
// the fastest crc32 (best against best: a busy machine slows single runs,
// not the best of many).
template <typename Work>
void Measure(benchmark::State& state, Work work) {
    double fastest = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        fastest = std::min(fastest, Seconds(std::chrono::steady_clock::now() - start));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Buffer().size()));
    state.counters["buffer_bytes"] = static_cast<double>(Buffer().size());
    state.counters["times_crc32"] = fastest / Crc32Seconds();
}

void BM_ZlibCrc32(benchmark::State& state) {
    Measure(state, [] {
        const uLong crc =
            crc32(0L, reinterpret_cast<const Bytef*>(Buffer().data()), static_cast<uInt>(Buffer().size()));
        benchmark::DoNotOptimize(crc);
    });
}

void BM_FormatV30(benchmark::State& state) {
    std::string destination(CQuorraUtil::maxQorFileSizeV3, '\0');
    Measure(state, [&] {
        const std::size_t written = Set().FormatBuffer_3_0(&destination[0], destination.size());
        benchmark::DoNotOptimize(written);
    });
}

void BM_ParseV30(benchmark::State& state) {
    CQuorra set;
    Measure(state, [&] {
        set.ParseBuffer_3_0(Buffer());
        benchmark::ClobberMemory();
    });
}

}  // namespace

BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatV30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseV30)->Unit(benchmark::kMillisecond);
