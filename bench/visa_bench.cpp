// Reading a 1 MB calibration data set from the simulated sensor over USB:
// through our VISA library as Sundrel loads it and reads a block (counted
// reads of the head, the data and the closing line feed), and through
// Ostrel, the anchor. The counter "ratio" is the VISA time over the Ostrel
// time (at most 2); equal ratios at both sizes mean the VISA road grows
// linearly.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "ostrel/Ostrel.h"
#include "simsensor/SimUsbBus.h"
#include "transfer/SensorList.h"
#include "transfer/VisaBinding.h"
#include "usbio/UsbBackend.h"

namespace {

constexpr std::uint32_t kTimeoutMs = 60000;

// One simulated sensor holding a data set of `size` bytes, on the bus of
// this program (Ostrel) and of the loaded VISA library.
class Sensor {
public:
    explicit Sensor(std::size_t size) {
        auto sensor = m_bus->AddSensor();
        sensor->Transcript().SetBulkLimit(0);
        auto& data = sensor->Flash()->calibrationData;
        data.resize(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31);
        SetUsbBackend(m_bus);
        setenv("ZUL_VISA_LIBRARY", VISA_LIBRARY_PATH, 1);
        void* library = dlopen(VISA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        using SetBackend = void (*)(const std::shared_ptr<IUsbBackend>*);
        const auto setBackend =
            library ? reinterpret_cast<SetBackend>(dlsym(library, "zulVisaSetUsbBackend")) : nullptr;
        const std::shared_ptr<IUsbBackend> backend = m_bus;
        if (setBackend) setBackend(&backend);
        m_ready = setBackend && BoundVisa() && OpenVisa() && OpenOstrel();
    }
    ~Sensor() {
        if (m_ostrel) ZulCloseSensor(m_ostrel);
        ZulCloseDriver();
        if (const VisaFunctions* visa = BoundVisa()) {
            if (m_rm) visa->viClose(m_rm);
        }
        SetUsbBackend(nullptr);
    }
    bool Ready() const { return m_ready; }

    std::size_t ReadThroughVisa() {
        std::string block;
        return SensorList::VisaQueryBlock(m_session, "cal:data?", block) == VI_SUCCESS ? block.size() : 0;
    }

    std::size_t ReadThroughOstrel() {
        if (ZulEmptyAllBuffers(m_ostrel) != 0 || ZulSendCommand(m_ostrel, "cal:data?", kTimeoutMs) != 0)
            return 0;
        std::int32_t length = 0, count = 0;
        if (ZulGetBinaryResultLength(m_ostrel, &length) != 0 || length <= 0) return 0;
        std::string block(static_cast<std::size_t>(length), '\0');
        return ZulGetBinaryResult(m_ostrel, &block[0], length, &count) == 0 ? static_cast<std::size_t>(count)
                                                                            : 0;
    }

private:
    bool OpenVisa() {
        const VisaFunctions& visa = *BoundVisa();
        ViFindList list = 0;
        ViUInt32 count = 0;
        char name[256] = {};
        return visa.viOpenDefaultRM(&m_rm) == VI_SUCCESS &&
               visa.viFindRsrc(m_rm, "USB?*INSTR", &list, &count, name) == VI_SUCCESS &&
               visa.viOpen(m_rm, name, VI_NULL, VI_NULL, &m_session) == VI_SUCCESS &&
               visa.viSetAttribute(m_session, VI_ATTR_TMO_VALUE, kTimeoutMs) == VI_SUCCESS;
    }
    bool OpenOstrel() {
        if (ZulOpenDriver() != 0 || ZulLockDeviceList() != 0) return false;
        char descriptor[640] = {}, type[128] = {}, serial[128] = {};
        std::int32_t flag = 0;
        const bool found = ZulGetDeviceInfo(0, descriptor, type, serial, &flag) == 0;
        ZulCommitDeviceList();
        return found && ZulOpenSensor(descriptor, &m_ostrel) == 0;
    }

    const std::shared_ptr<SimUsbBus> m_bus = std::make_shared<SimUsbBus>();
    ViSession m_rm = 0, m_session = 0;
    ZulHandle m_ostrel = 0;
    bool m_ready = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OstrelReadsDataSet(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    Sensor sensor(size);
    if (!sensor.Ready()) return state.SkipWithError("no simulated sensor");
    for (auto _ : state) {
        if (sensor.ReadThroughOstrel() != size) return state.SkipWithError("Ostrel read failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OstrelReadsDataSet)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VisaReadsDataSet(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    Sensor sensor(size);
    if (!sensor.Ready()) return state.SkipWithError("no simulated sensor");
    const auto visaStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (sensor.ReadThroughVisa() != size) return state.SkipWithError("VISA read failed");
    }
    const double visaSeconds = SecondsSince(visaStart) / static_cast<double>(state.iterations());

    // The Ostrel road on the same sensor, measured here so that the ratio stands on its own.
    constexpr int reads = 3;
    const auto ostrelStart = std::chrono::steady_clock::now();
    for (int k = 0; k < reads; ++k) {
        if (sensor.ReadThroughOstrel() != size) return state.SkipWithError("Ostrel read failed");
    }
    const double ostrelSeconds = SecondsSince(ostrelStart) / reads;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.counters["ratio"] = visaSeconds / ostrelSeconds;
}
BENCHMARK(BM_VisaReadsDataSet)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
