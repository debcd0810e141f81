// Store and load of a large data set in each buffer version through the
// library's entry points. Version 2.x holds one S-parameter device in at
// most 128 KiB, so its set is the largest it holds; versions 3.0, 3.1 and
// 4.0 store a set of about 2 MB. The 4.0 archive is also checked by MD5
// in process and, as outside programs (start-up included), by md5sum and
// by Python's zipfile reading every entry. The MD5 throughput is also set
// against md5sum's over 64 MiB of archive bytes, where the program's
// start-up no longer counts ("x_md5sum_throughput").

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "quorra/Quorra.h"
#include "v4/Md5.h"

namespace {

// Every set has the same fixed tables: 200 absolute and reflection points, a temperature grid of
// 20 × 5 × 10 and 50 linearity levels per channel. Only the S-parameter part grows with devices ×
// points, and only S21 is filled.
CQuorra MakeSet(int devices, int points) {
    CQuorra set;
    set.SetChannelNumber(2);
    set.SetSensorName("bench");
    set.SetZeroDefaultConfigNumber(1);
    for (int c = 0; c < 2; ++c) set.SetDiodeParam(c, DiodeParam{50, 1, 1, 0.5f, 0.01f, 1, 1, 1e-12f});
    set.SetAbsoCalPointNumber(200, 0);
    set.SetReflCalPointNumber(200, 0);
    for (int f = 0; f < 200; ++f) {
        set.SetAbsoFreq(f, 1e6 + f * 1e7);
        set.SetReflFreq(f, 1e6 + f * 1e7);
        for (int c = 0; c < 2; ++c) set.SetAbsoCF(f, 0, c, CQuorra::Pair(1.0 - f * 1e-4, 0.01));
        set.SetReflCoeff(f, 0, CQuorra::Triple(0.001 * f, -0.02, 0.001));
    }
    set.SetTempCalPointNumber(20, 5, 10);
    for (int f = 0; f < 20; ++f) set.SetTempFreq(f, 1e6 + f * 1e8);
    for (int t = 0; t < 5; ++t) set.SetTempTemp(t, 250.0 + 20 * t);
    for (int l = 0; l < 10; ++l) set.SetTempLevel(l, 0.05 * (l + 1));
    set.SetIntPolyDegree(3);
    set.SetLinCalPointNumber(50);
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 50; ++p) set.SetLinLevel(c, p, 0.01 * (p + 1));
    set.SetSParaDeviceNumber(devices);
    for (int d = 0; d < devices; ++d) {
        set.SetSParaFreqNumber(d, points);
        for (int p = 0; p < points; ++p) {
            set.SetSParaFreq(d, p, 1e6 + p * 1e7);
            set.SetSParaValue(d, p, &SParaType::S21, CQuorra::Triple(0.9, -0.001 * p, 0.01));
        }
    }
    return set;
}

// Version '2' gets 1 device of 1,800 points; every other version char gets 20 devices of 2,000
// points, 40,000 in all. Both sets are built on the first call.
const CQuorra& SetFor(char version) {
    static const CQuorra small = MakeSet(1, 1800);
    static const CQuorra large = MakeSet(20, 2000);
    return version == '2' ? small : large;
}

std::string Store(char version, char revision) {
    std::string buffer;
    CQuorraUtil::StoreQorToBuffer2(SetFor(version), buffer, version, revision);
    return buffer;
}

// The buffer is reused across iterations, and the byte counter takes the last store's size for
// every iteration.
void BM_Store(benchmark::State& state, char version, char revision) {
    std::string buffer;
    for (auto _ : state) {
        CQuorraUtil::StoreQorToBuffer2(SetFor(version), buffer, version, revision);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(buffer.size()));
}

// The buffer is stored once, outside the timed loop. A fresh set in each iteration means no load
// starts from the previous one's contents, and destroying the set is timed as well.
void BM_Load(benchmark::State& state, char version, char revision) {
    const std::string buffer = Store(version, revision);
    for (auto _ : state) {
        CQuorra set;
        benchmark::DoNotOptimize(CQuorraUtil::LoadQorFromBuffer2(set, buffer));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(buffer.size()));
}

// The captured arguments are the version and revision chars passed to StoreQorToBuffer2.
BENCHMARK_CAPTURE(BM_Store, v2_x, '2', '4')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, v2_x, '2', '4')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Store, v3_0, '3', '0')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, v3_0, '3', '0')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Store, v3_1, '3', '1')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, v3_1, '3', '1')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Store, v4_0, '4', '0')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, v4_0, '4', '0')->Unit(benchmark::kMillisecond);

// ---- the same 4.0 archive bytes through other tools

// The archive in a temporary file, removed when the program ends.
struct ArchiveFile {
    ArchiveFile() : path("/tmp/quorra-bench-XXXXXX") {
        // mkstemp replaces the XXXXXX in path in place and creates the file; the descriptor is
        // closed at once and the file is rewritten through ofstream.
        const int fd = ::mkstemp(&path[0]);
        if (fd >= 0) ::close(fd);
        std::ofstream(path, std::ios::binary) << Store('4', '0');
    }
    ~ArchiveFile() { std::remove(path.c_str()); }
    std::string path;
};

const std::string& ArchivePath() {
    // Static, so the archive is written once, on the first outside-tool benchmark, and removed at
    // exit.
    static const ArchiveFile file;
    return file.path;
}

void BM_V4_Md5InProcess(benchmark::State& state) {
    const std::string archive = Store('4', '0');
    for (auto _ : state) benchmark::DoNotOptimize(quorra_v4::Md5Hex(archive));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(archive.size()));
}
BENCHMARK(BM_V4_Md5InProcess)->Unit(benchmark::kMillisecond);

// std::system goes through the shell, so each iteration includes starting the shell and the
// program. A non-zero result marks an error and ends the loop.
void RunCommand(benchmark::State& state, const std::string& command) {
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("command failed");
            break;
        }
    }
}

void BM_V4_Md5sumProgram(benchmark::State& state) {
    // The path is single-quoted for the shell, and md5sum's output is discarded.
    RunCommand(state, "md5sum '" + ArchivePath() + "' > /dev/null");
}
BENCHMARK(BM_V4_Md5sumProgram)->Unit(benchmark::kMillisecond);

// The archive repeated to 64 MiB, in memory and in a temporary file.
struct LargeArchiveBytes {
    LargeArchiveBytes() : path("/tmp/quorra-bench-md5-XXXXXX") {
        const std::string archive = Store('4', '0');
        while (bytes.size() < (64u << 20)) bytes += archive;
        const int fd = ::mkstemp(&path[0]);
        if (fd >= 0) ::close(fd);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~LargeArchiveBytes() { std::remove(path.c_str()); }
    std::string bytes;
    std::string path;
};

// Best of three runs of the work, in seconds.
double SecondsOf(const std::function<void()>& work) {
    double fastest = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        fastest = std::min(fastest,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

void BM_V4_Md5ThroughputAgainstMd5sum(benchmark::State& state) {
    // Static, so the 64 MiB string and file are built once, before the timed loop.
    static const LargeArchiveBytes large;
    const std::string command = "md5sum '" + large.path + "' > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(quorra_v4::Md5Hex(large.bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(large.bytes.size()));
    // Best against best, back to back.
    bool ran = true;
    // After the first failure, `ran && ...` short-circuits, so the later runs skip calling md5sum.
    const double md5sum = SecondsOf([&] { ran = ran && std::system(command.c_str()) == 0; });
    const double ours = SecondsOf([&] { benchmark::DoNotOptimize(quorra_v4::Md5Hex(large.bytes)); });
    if (!ran) state.SkipWithError("md5sum could not run");
    // md5sum's best time over ours: md5sum at 0.12 s and ours at 0.10 s give 1.2, meaning ours is
    // 1.2 times as fast. The counter is set even when md5sum failed.
    state.counters["x_md5sum_throughput"] = md5sum / ours;
}
BENCHMARK(BM_V4_Md5ThroughputAgainstMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

// Python gets the archive path as sys.argv[1] and reads every entry the archive names.
void BM_V4_PythonZipfileReadsAll(benchmark::State& state) {
    RunCommand(state,
               "python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
               "[z.read(n) for n in z.namelist()]\" '" +
                   ArchivePath() + "'");
}
BENCHMARK(BM_V4_PythonZipfileReadsAll)->Unit(benchmark::kMillisecond);

// Starting python3 alone, the part of the zipfile figure that is not reading.
void BM_V4_PythonStartOnly(benchmark::State& state) { RunCommand(state, "python3 -c pass"); }
BENCHMARK(BM_V4_PythonStartOnly)->Unit(benchmark::kMillisecond);

}  // namespace
