// Parse time of generated sensor databases (1, 10 and 50 MB, every sensor
// with all nine sections) beside a plain newline scan (memchr) of the same
// mapped file, keep-all against keep-none and regular-expression
// selections, and the peak memory of a parse that keeps every sensor as a
// multiple of the file size.

#include "MorvaneDLLError.h"
#include "vellix/SensorDB.h"

#include <benchmark/benchmark.h>
#include <boost/iostreams/device/mapped_file.hpp>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>

namespace {

// One sensor with every section; the per-path tables agree with `paths` so
// that the first sensor passes the consistency check.
std::string SensorText(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "ZS-%d", index % 100);
    char stock[16];
    std::snprintf(stock, sizeof stock, "1000.%04d.02", index % 10000);
    std::string s;
    s += "  <sensor serial=\"" + std::to_string(index) + "\">\n";
    s += "    <identity><name>" + std::string(name) + "</name><stocknumber>" + stock +
         "</stocknumber><attribute>std</attribute></identity>\n";
    s += "    <hardware>\n"
         "      <connector>N</connector><operation>avg</operation><imp>50</imp><paths>3</paths>\n"
         "      <fullscale>1e-6 1e-3 1</fullscale><rfgain>1 10 100</rfgain><rdiv>1 2 4</rdiv>\n"
         "      <diodes>1 2 3</diodes><rload>1e6</rload><lfgain>1.5 15 150</lfgain><dgain>0.1 -0.2 "
         "0.3</dgain>\n"
         "      <dshift>-2</dshift><vref>2.5</vref><ts_chop>1e-3</ts_chop><hwfbits>0x1F</hwfbits>\n"
         "      <version>000100002</version><variant>000000001</variant><detector>1000.3000.00</detector>\n"
         "    </hardware>\n";
    s += "    <usb><pid>0x00A3</pid><ddt>DDT_FS</ddt></usb>\n";
    s += "    <calibration>\n"
         "      <channels>3</channels><llsmethod>2</llsmethod><tempcal>true</tempcal><spdev>dev a</spdev>\n"
         "      <voltinterp>spline</voltinterp><intpolytype>1</intpolytype><intpolydegree>2</intpolydegree>\n"
         "      <intpolydata>3 1 -2.5 0.25 0.125</intpolydata><configurations>2</configurations>\n"
         "      <zerodefault>-1.5e-9 2e-9</zerodefault><tref>296.15</tref><fref>5e7</fref>\n"
         "      <diodepar>\n"
         "        1.1 2.2 3.3 -4.4 -5.5 -6.6 -7.7 8.8\n"
         "        0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n"
         "        9 8 7 6 5 4 3 2\n"
         "      </diodepar>\n"
         "      <modelpar>1 2 3 4 5 6 7 8 9 10</modelpar><gmodelpar>1 -2 3</gmodelpar><noise>1e-10 "
         "2e-10</noise>\n"
         "      <format>3</format><revision>1</revision>\n"
         "      <properties>gain.offset \"0.25 dB\" lot 4711 <!-- origin --> site \"A\"</properties>\n"
         "    </calibration>\n";
    s += "    <perftest>\n"
         "      <calfreqs>[1e7:1e8:1.8e10]</calfreqs><calfreqs4rep>1e9 5e9</calfreqs4rep>\n"
         "      <calfreqsclip>1e6 2e10</calfreqsclip><callevels>-20 -10 0</callevels>\n"
         "      <calfilt>1 2 3</calfilt><calavgf>4 4 4</calavgf><calerrlimits>0.1 0.2 0.3 0.4 "
         "0.5</calerrlimits>\n"
         "      <rederrlimits>1 2 3 4</rederrlimits><path2path>1 2 3 4</path2path>\n"
         "      <linlevels>-60 [-50:2.5:20] 23</linlevels><linerrlimits>-1 2 -inf 3</linerrlimits>\n"
         "      <refllimits>1 2</refllimits><zulcaper>0.5</zulcaper><zulcavgf>2 2 2</zulcavgf>\n"
         "      <splimits_s21>5 -6 7 8 -9 10</splimits_s21><calint>20</calint>\n"
         "    </perftest>\n";
    s += "    <limits><freq>1e7 1.8e10</freq><power>1e-10 0.2</power><power_with_att>1e-8 2</power_with_att>"
         "<txfreq>0 0</txfreq></limits>\n";
    s += "    <firmware><platform>zx3</platform><features>logging trigger gamma</features>"
         "<application>1000.4000.02</application><bootloader>1000.4001.02</bootloader></firmware>\n";
    s += "    <service><exchangekit>1000.5000K02</exchangekit></service>\n";
    s +=
        "    <selftest_limits><r_term>40 60</r_term><r_vid>1 2</r_vid><u_n>0.1 0.2</u_n></selftest_limits>\n";
    s += "  </sensor>\n";
    return s;
}

// Database files of about the given size, written once per process and
// removed at exit.
class GeneratedDatabases {
public:
    ~GeneratedDatabases() {
        for (const auto& [megabytes, path] : m_paths) std::filesystem::remove(path);
    }

    const std::string& Path(int megabytes) {
        auto found = m_paths.find(megabytes);
        if (found != m_paths.end()) return found->second;
        const std::string path =
            (std::filesystem::temp_directory_path() /
             ("vellix_bench_" + std::to_string(::getpid()) + "_" + std::to_string(megabytes) + "MB.xml"))
                .string();
        std::ofstream out(path, std::ios::binary);
        std::string head =
            "<?xml "
            "version=\"1.0\"?>\n<sensordb>\n<version><format>3</format><date>2024-01-01</date></version>\n"
            "<ddtmap><ddtdef><key>DDT_FS</key><val><ep0ps>64</ep0ps><cfg0>1 "
            "2</cfg0></val></ddtdef></ddtmap>\n"
            "<sensorlist>\n";
        out << head;
        std::size_t written = head.size();
        const std::size_t target = static_cast<std::size_t>(megabytes) << 20;
        for (int index = 0; written < target; ++index) {
            const std::string sensor = SensorText(index);
            out << sensor;
            written += sensor.size();
        }
        out << "</sensorlist>\n</sensordb>\n";
        return m_paths.emplace(megabytes, path).first->second;
    }

private:
    std::map<int, std::string> m_paths;
};

GeneratedDatabases& Databases() {
    static GeneratedDatabases databases;
    return databases;
}

std::size_t CountLines(const boost::iostreams::mapped_file_source& file) {
    std::size_t lines = 0;
    const char* const end = file.data() + file.size();
    for (const char* at = file.data(); at != end; ++at, ++lines) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (at == nullptr) break;
    }
    return lines;
}

double NewlineScanSeconds(const std::string& path) {
    const boost::iostreams::mapped_file_source file(path);
    const int rounds = 5;
    // One round first: the timed ones scan a mapping whose pages are in.
    benchmark::DoNotOptimize(CountLines(file));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(CountLines(file));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// The C heap keeps what a parse gave back for the next one. By default a
// large block (the 50 MB database's sensor list) gets its own mapping and
// the heap's free top is returned to the system beyond a threshold: only
// the largest database would then fault its memory in afresh in every
// iteration, and its time against the smaller ones would measure the
// system's page faults rather than the parse. Set before any benchmark runs.
const bool kHeapKeptBetweenParses = [] {
    return ::mallopt(M_MMAP_MAX, 0) == 1 && ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max()) == 1;
}();

// Times Parse alone (a fresh object each iteration, so sensors do not pile
// up), and reports it as a multiple of the newline scan of the same file.
void ParseWithSelection(benchmark::State& state, const char* name, bool useRegex) {
    const std::string& path = Databases().Path(static_cast<int>(state.range(0)));
    const double scan = NewlineScanSeconds(path);
    double parsed = 0.0;
    std::size_t kept = 0;
    for (auto _ : state) {
        CSensorDB db(path.c_str());
        const auto start = std::chrono::steady_clock::now();
        try {
            db.Parse({}, name, nullptr, nullptr, useRegex);
        } catch (const MorvaneDLLError& error) {
            if (error.code != 503) state.SkipWithError("unexpected parse error");
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        parsed += seconds;
        kept = db.GetSensorDataVector().size();
    }
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["kept_sensors"] = static_cast<double>(kept);
    state.counters["x_newline_scan"] = parsed / static_cast<double>(state.iterations()) / scan;
    // 0 where the C library would not take the settings (a sanitizer's heap).
    state.counters["heap_kept"] = kHeapKeptBetweenParses ? 1.0 : 0.0;
}

void BM_ParseKeepAll(benchmark::State& state) { ParseWithSelection(state, nullptr, false); }
void BM_ParseKeepNone(benchmark::State& state) { ParseWithSelection(state, "no such sensor", false); }
void BM_ParseRegex(benchmark::State& state) { ParseWithSelection(state, "ZS-1[0-9]", true); }

void BM_NewlineScan(benchmark::State& state) {
    const std::string& path = Databases().Path(static_cast<int>(state.range(0)));
    const boost::iostreams::mapped_file_source file(path);
    for (auto _ : state) benchmark::DoNotOptimize(CountLines(file));
    state.SetBytesProcessed(static_cast<std::int64_t>(file.size()) * state.iterations());
}

// A figure of /proc/self/status in kB, -1 when missing.
long StatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0) return std::stol(line.substr(length));
    return -1;
}

// The resident set's growth to its peak while a database is mapped and
// parsed with every sensor kept, the mapped file's pages included. Measured
// in a child process: a parse that keeps 50 MB of records leaves the C
// heap's free lists and trim state behind, and every later benchmark would
// time the heap growing and shrinking again instead of the parse.
double PeakGrowthInChild(const std::string& path) {
    int channel[2];
    if (::pipe(channel) != 0) return -1.0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        double growth = -1.0;
        const long before = StatusKilobytes("VmRSS:");
        // Writing 5 resets the peak to the present resident set.
        if (std::ofstream("/proc/self/clear_refs") << "5") {
            {
                CSensorDB db(path.c_str());
                db.Parse({}, nullptr, nullptr, nullptr, false);
                benchmark::DoNotOptimize(db.GetSensorDataVector().size());
            }
            growth = static_cast<double>(StatusKilobytes("VmHWM:") - before) * 1024.0;
        }
        const bool sent = ::write(channel[1], &growth, sizeof growth) == sizeof growth;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    double growth = -1.0;
    if (child < 0 || ::read(channel[0], &growth, sizeof growth) != sizeof growth) growth = -1.0;
    ::close(channel[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return growth;
}

void BM_PeakMemoryKeepAll(benchmark::State& state) {
    const std::string& path = Databases().Path(static_cast<int>(state.range(0)));
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    double peak = 0.0;
    for (auto _ : state) {
        peak = PeakGrowthInChild(path);
        if (peak < 0.0) state.SkipWithError("cannot measure the peak");
    }
    state.counters["peak_x_file_size"] = peak / bytes;
}

}  // namespace

BENCHMARK(BM_PeakMemoryKeepAll)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewlineScan)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
// Several iterations even for 50 MB: the first one also pays for touching
// fresh memory for the kept records.
BENCHMARK(BM_ParseKeepAll)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseKeepNone)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRegex)->Arg(10)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
