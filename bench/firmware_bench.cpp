// Payload checksum over a 64 MiB file beside zlib's crc32 over the same
// bytes in memory, and unpacking a large zip container beside Info-ZIP's
// unzip. The checksum prints its throughput as a multiple of zlib's
// ("x_zlib_crc32_throughput"); compare the real times of the unpacking pair.

#include "firmware/Checksum.h"
#include "firmware/ZipReader.h"

#include <benchmark/benchmark.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// Declared here so that posix_spawnp can hand the child unzip this process's environment,
// including the PATH it searches for "unzip".
extern char** environ;

namespace {

namespace fs = std::filesystem;

// 64 << 20 is 67,108,864 bytes; BM_ChecksumCompute and BM_ZlibCrc32InMemory multiply it by the
// iteration count for their byte counters.
constexpr std::size_t kPayloadSize = 64u << 20;
constexpr int kContainerItems = 8;
// Eight items of 8 MiB each, so one unpack writes 8 × 8,388,608 = 67,108,864 bytes, which both
// unpack benchmarks report per iteration.
constexpr std::size_t kItemSize = 8u << 20;

// Bytes from a small alphabet: deflate halves them, as it does firmware.
std::vector<unsigned char> ImageBytes(std::size_t size, unsigned seed) {
    std::vector<unsigned char> bytes(size);
    std::mt19937 random(seed);
    // Masking with 0x0F keeps every byte in 0..15, and the fixed seed gives the same bytes on
    // every run.
    for (auto& b : bytes) b = static_cast<unsigned char>(random() & 0x0F);
    return bytes;
}

// Owns a temporary folder named after the process id, so two runs at once do not share files; the
// constructor writes the payload file and the zip container, and the destructor deletes the whole
// folder.
class CBenchFiles {
public:
    CBenchFiles() : m_folder(fs::temp_directory_path() / ("bench-firmware-" + std::to_string(getpid()))) {
        fs::create_directories(m_folder);
        m_payload = ImageBytes(kPayloadSize, 1);
        // The same bytes stay in m_payload, so the zlib runs checksum exactly what the file holds.
        std::ofstream(PayloadPath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(m_payload.data()),
                   static_cast<std::streamsize>(m_payload.size()));
        // Runs after create_directories, because the container is created inside the folder.
        WriteContainer();
    }
    ~CBenchFiles() {
        // The error_code overload keeps a failed removal from throwing while static objects are
        // destroyed at exit.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    std::string PayloadPath() const { return (m_folder / "payload.bin").string(); }
    std::string ContainerPath() const { return (m_folder / "container.zip").string(); }
    // Each unpacker gets its own subfolder, created on demand, so neither extracts over the
    // other's output.
    std::string UnpackFolder(const char* name) const {
        const fs::path path = m_folder / name;
        fs::create_directories(path);
        return path.string();
    }
    const std::vector<unsigned char>& Payload() const { return m_payload; }

private:
    void WriteContainer() {
        zipFile zip = zipOpen64(ContainerPath().c_str(), APPEND_STATUS_CREATE);
        for (int i = 0; i < kContainerItems; ++i) {
            // Seeds 100 + i differ from the payload's seed 1 and from each other, so every item
            // has different content.
            const auto image = ImageBytes(kItemSize, 100 + static_cast<unsigned>(i));
            zip_fileinfo info{};
            const std::string name = "image" + std::to_string(i) + ".bin";
            // Each item is deflated at level 6 with the zip64 flag off; at 8 MiB each item is far
            // below the 4 GiB limit.
            zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6,
                                  0);
            zipWriteInFileInZip(zip, image.data(), static_cast<unsigned>(image.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
    }

    fs::path m_folder;
    std::vector<unsigned char> m_payload;
};

CBenchFiles& Files() {
    // Built on the first call and destroyed at exit; the benchmarks call Files() before their
    // timed loops, so building the files is never timed.
    static CBenchFiles files;
    return files;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Best of several runs of zlib's crc32 over the payload in memory, in seconds.
double ZlibCrc32Seconds() {
    const auto& bytes = Files().Payload();
    // 1e9 seconds is a starting value that any real run beats.
    double fastest = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(~crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
        fastest = std::min(fastest, Seconds(std::chrono::steady_clock::now() - start));
    }
    return fastest;
}

// Each iteration times opening the file, computing and closing, and keeps the fastest. The counter
// is zlib's best time over ours: zlib at 0.02 s and ours at 0.04 s give 0.5, half of zlib's
// throughput.
void BM_ChecksumCompute(benchmark::State& state) {
    const std::string path = Files().PayloadPath();
    double fastest = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::FILE* file = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(CChecksum().Compute(file, 0));
        std::fclose(file);
        fastest = std::min(fastest, Seconds(std::chrono::steady_clock::now() - start));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayloadSize));
    // Best against best, measured back to back, so that a busy machine
    // weighs on both sides alike.
    state.counters["x_zlib_crc32_throughput"] = ZlibCrc32Seconds() / fastest;
}
// Real time, because most of the work is file reading rather than CPU time.
BENCHMARK(BM_ChecksumCompute)->Unit(benchmark::kMillisecond)->UseRealTime();

// Uses the same crc32 expression as ZlibCrc32Seconds, shown here as a benchmark of its own.
void BM_ZlibCrc32InMemory(benchmark::State& state) {
    const auto& bytes = Files().Payload();
    for (auto _ : state) benchmark::DoNotOptimize(~crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPayloadSize));
}
BENCHMARK(BM_ZlibCrc32InMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnpackContainer(benchmark::State& state) {
    const std::string folder = Files().UnpackFolder("ours");
    for (auto _ : state) {
        // Opening inside the loop counts opening and reading the directory in every iteration.
        ZipHandle* handle = ZipOpenFile(Files().ContainerPath().c_str(), nullptr);
        ZipSetBaseFolder(handle, folder.c_str());
        ZipItem count{};
        // Index -1 makes ZipGetItem store the item count in count.index, which bounds the loop
        // below.
        ZipGetItem(handle, -1, &count);
        for (int i = 0; i < count.index; ++i) {
            ZipItem item{};
            ZipGetItem(handle, i, &item);
            // A failure marks the benchmark as errored, but the remaining items are still
            // unpacked.
            if (ZipUnzipToFile(handle, i, item.name) != ZipResult::kSuccess)
                state.SkipWithError("unzip failed");
        }
        ZipClose(handle);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kContainerItems * kItemSize));
}
BENCHMARK(BM_UnpackContainer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnpackContainerWithUnzip(benchmark::State& state) {
    const std::string folder = Files().UnpackFolder("unzip");
    std::string archive = Files().ContainerPath();
    // -o overwrites the previous iteration's files without asking, -qq silences output, and -d
    // sets the target folder.
    std::vector<std::string> args = {"unzip", "-o", "-qq", archive, "-d", folder};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must outlive every spawn in the loop.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        // Any failure stops the loop: the spawn fails, the wait fails, the child does not exit
        // normally, or it exits non-zero.
        if (posix_spawnp(&child, "unzip", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("unzip could not run");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kContainerItems * kItemSize));
}
BENCHMARK(BM_UnpackContainerWithUnzip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
