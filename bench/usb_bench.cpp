// How fast the USB link streams a 16 MiB image through its file writer into
// the simulated sensor's boot loader. USB high-speed bulk moves at most about
// 53 MB/s, so the layer must stay well above that.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

#include "CUsbLayer.h"
#include "simsensor/SimUsbBus.h"

namespace {

constexpr std::uint32_t kImageSize = 16u * 1024u * 1024u;
constexpr double kHighSpeedBulkLimitMBps = 53.0;

// Collects the device-change messages that are posted to it from any thread, guarding them with
// the mutex so that Deliver can later hand them to the link on the benchmark thread. Its timer
// calls do nothing.
class Window : public CMessageWindow {
public:
    bool IsWindow() const override { return true; }
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (message == WM_DEVICECHANGE) changes.emplace_back(static_cast<unsigned>(wParam), lParam);
    }
    void SetTimer(int, unsigned) override {}
    void KillTimer(int) override {}
    std::mutex mutex;
    std::vector<std::pair<unsigned, std::intptr_t>> changes;
};

// Lets the benchmark thread block until the link's write thread ends. Wait clears the flag again,
// so each iteration waits for its own stream rather than a previous one.
class WriteEnd : public CCallbackInterface {
public:
    void OnReadThreadEnd() override {}
    void OnWriteThreadEnd() override {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        cv.notify_all();
    }
    void OnDataReceived(const IO_BLOCK*, int) override {}
    void OnError(const char* text) override { std::fputs(text, stderr); }
    void OnLog(std::string& text) override { text.clear(); }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [this] { return ended; });
        ended = false;
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
};

// Swaps the queue out under the lock and calls OnDeviceChange only after releasing it, so a
// message the link posts while handling one cannot block on window.mutex.
void Deliver(CUsbLayer& link, Window& window) {
    std::vector<std::pair<unsigned, std::intptr_t>> changes;
    {
        std::lock_guard<std::mutex> lock(window.mutex);
        changes.swap(window.changes);
    }
    for (const auto& c : changes) link.OnDeviceChange(c.first, static_cast<std::uintptr_t>(c.second), -1);
}

void BM_StreamImageIntoSimulatedSensor(benchmark::State& state) {
    const auto path =
        std::filesystem::temp_directory_path() / ("bench-image-" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(path, std::ios::binary);
        std::vector<char> chunk(1 << 20);
        // Fills one 1 MiB chunk with the byte pattern i*31 and writes it 16 times to make the 16
        // MiB image.
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31);
        for (std::uint32_t written = 0; written < kImageSize;
             written += static_cast<std::uint32_t>(chunk.size()))
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    auto clock = std::make_shared<ManualSimClock>();
    auto bus = std::make_shared<SimUsbBus>(clock);
    auto sensor = bus->AddSensor();
    sensor->Transcript().SetBulkLimit(0);
    SetUsbBackend(bus);
    {
        Window window;
        WriteEnd callback;
        CUsbLayer link(&window);
        link.SetCallback(&callback);
        if (link.Initialize(&window, false) != 1) {
            state.SkipWithError("no simulated sensor");
            return;
        }
        // The link tolerates the not-responding error while its pipes stop and the boot loader
        // starts, and the cancel error while queued device changes are handled before and after
        // the simulated clock moves 200. Streaming then starts with no tolerated error.
        link.SetToleratedError(kTolerateNotResponding);
        link.StopPipes();
        link.StartBootLoader();
        link.SetToleratedError(kTolerateCancel);
        Deliver(link, window);
        clock->Advance(200);
        Deliver(link, window);
        link.SetToleratedError(0);
        link.BindPipe(CUsbLayer::kFileWriter);
        for (auto _ : state) {
            // Sends the image size in two 16-bit halves: 16,777,216 gives a low half of 0 and a
            // high half of 256.
            link.VendorOutRequest(2, 1, kImageSize & 0xFFFF);
            link.VendorOutRequest(2, 2, kImageSize >> 16);
            link.VendorOutRequest(3, 0x40, 0);
            if (!link.StartFileWrite(path.string().c_str(), 0)) {
                state.SkipWithError("stream did not start");
                break;
            }
            // The stream runs on the link's write thread, so real time is measured (UseRealTime)
            // and each iteration lasts until that thread ends.
            callback.Wait();
        }
        // Reads the sensor status once, after all iterations, and checks that its first byte is 1.
        std::uint8_t status[8] = {};
        link.VendorInRequest(status, 8, 4, 1);
        if (status[0] != 1) state.SkipWithError("the sensor did not get the whole image");
        link.Exit(true);
    }
    // Clears the backend only after the link has been destroyed at the end of the scope above.
    SetUsbBackend(nullptr);
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kImageSize);
    // Reports a rate in megabytes per second: 10 iterations are 167.77 MB, divided by the elapsed
    // seconds, shown next to the 53 MB/s high-speed bulk limit.
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(kImageSize) / 1e6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["usb_hs_bulk_limit_MB/s"] = kHighSpeedBulkLimitMBps;
}
BENCHMARK(BM_StreamImageIntoSimulatedSensor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
