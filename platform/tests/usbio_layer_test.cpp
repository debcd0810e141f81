// The USB layer over the simulated bus: device lists, opening,
// configuration information, pipe binding and the pipe threads.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "simsensor/SimUsbBus.h"
#include "usbio/CUsbIoThread.h"

namespace {

using namespace std::chrono_literals;

// The simulated bus itself is the backend here, with no usbdevfs between it and the layer.
struct LayerFixture : ::testing::Test {
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimSensor> sensor = bus->AddSensor();
    void SetUp() override { SetUsbBackend(bus); }
    void TearDown() override { SetUsbBackend(nullptr); }

    // Opens device 0 of a fresh list and configures its one interface, so pipes can bind against
    // the returned list; EXPECT lets a test carry on and fail later.
    HDEVINFO ConfiguredList(CUsbIo& io) {
        HDEVINFO list = CUsbIo::CreateDeviceList();
        EXPECT_EQ(io.Open(0, list), USBIO_ERR_SUCCESS);
        USBIO_SET_CONFIGURATION request{};
        request.ConfigurationIndex = 0;
        request.NbOfInterfaces = 1;
        request.InterfaceList[0] = {0, 0, 4096};
        EXPECT_EQ(io.SetConfiguration(&request), USBIO_ERR_SUCCESS);
        return list;
    }
};

// Records what the hooks see.
class RecordingReader : public CUsbIoReader {
public:
    // The thread is stopped in the derived destructor because the hooks touch the mutex and
    // vectors, which are destroyed before the base destructor runs.
    ~RecordingReader() override { ShutdownThread(); }
    // Called on the reader thread for each completed buffer; only BytesTransferred bytes are
    // valid.
    void ProcessData(CUsbIoBuf* buf) override {
        std::lock_guard<std::mutex> lock(mutex);
        const auto* p = static_cast<const std::uint8_t*>(buf->Buffer());
        received.insert(received.end(), p, p + buf->BytesTransferred);
        cv.notify_all();
    }
    void BufErrorHandler(CUsbIoBuf* buf) override {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(buf->Status);
    }
    void OnThreadExit() override {
        std::lock_guard<std::mutex> lock(mutex);
        ++exits;
        cv.notify_all();
    }
    bool WaitFor(std::size_t bytes) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, 5s, [&] { return received.size() >= bytes; });
    }
    bool WaitExit() {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, 5s, [&] { return exits > 0; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::uint8_t> received;
    std::vector<UsbStatus> errors;
    int exits = 0;
};

class TextWriter : public CUsbIoWriter {
public:
    explicit TextWriter(std::string text) : m_text(std::move(text)) {}
    ~TextWriter() override { ShutdownThread(); }
    // Each buffer takes the next piece of text up to its size; once the text is used up n is 0,
    // which marks the operation finished and sends that empty buffer as the closing transfer.
    void ProcessBuffer(CUsbIoBuf* buf) override {
        const std::size_t n = std::min<std::size_t>(buf->Size(), m_text.size() - m_pos);
        std::copy_n(m_text.data() + m_pos, n, static_cast<char*>(buf->Buffer()));
        buf->NumberOfBytesToTransfer = static_cast<std::uint32_t>(n);
        buf->OperationFinished = n == 0;
        m_pos += n;
    }
    void OnThreadExit() override { ++exits; }
    std::atomic<int> exits{0};

private:
    std::string m_text;
    std::size_t m_pos = 0;
};

// A writer whose fill hook fails.
class ThrowingWriter : public CUsbIoWriter {
public:
    ~ThrowingWriter() override { ShutdownThread(); }
    // The throw leaves the thread; the test expects the message to reach OnThreadError and the
    // exit hook to run once.
    void ProcessBuffer(CUsbIoBuf*) override { throw std::runtime_error("no data"); }
    void OnThreadError(const char* what) override { error = what; }
    void OnThreadExit() override { ++exits; }
    std::string error;
    std::atomic<int> exits{0};
};

TEST_F(LayerFixture, AnExceptionEndsTheThreadAndIsReported) {
    CUsbIo io;
    HDEVINFO list = ConfiguredList(io);
    ThrowingWriter writer;
    ASSERT_EQ(writer.Bind(0, 0x02, list), USBIO_ERR_SUCCESS);
    // Five-byte buffers, as TextWriter's pieces of 5 show, four of them.
    ASSERT_TRUE(writer.AllocateBuffers(5, 4));
    ASSERT_TRUE(writer.StartThread(3));
    // Polls for up to about five seconds for the thread to end on its own.
    for (int i = 0; i < 5000 && writer.IsRunning(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(writer.IsRunning());
    EXPECT_EQ(writer.error, "no data");
    EXPECT_EQ(writer.exits, 1);
}

TEST_F(LayerFixture, DeviceListsAndOpening) {
    bus->AddSensor();
    EXPECT_EQ(CUsbIo::CreateDeviceList("{00000000-0000-0000-0000-000000000000}"), nullptr);
    HDEVINFO list = CUsbIo::CreateDeviceList();
    ASSERT_NE(list, nullptr);
    // The fixture's sensor plus the one just added.
    EXPECT_EQ(list->paths.size(), 2u);
    CUsbIo io;
    // Index 2 is past the end of the two-entry list.
    EXPECT_EQ(io.Open(2, list), USBIO_ERR_DEVICE_NOT_FOUND);
    ASSERT_EQ(io.Open(1, list), USBIO_ERR_SUCCESS);
    EXPECT_EQ(io.GetDevicePathName(), list->paths[1]);
    USB_DEVICE_DESCRIPTOR dd;
    ASSERT_EQ(io.GetDeviceDescriptor(&dd), USBIO_ERR_SUCCESS);
    EXPECT_EQ(dd.idVendor, 0x1BC7);
    USBIO_DRIVER_INFO driver;
    ASSERT_EQ(io.GetDriverInfo(&driver), USBIO_ERR_SUCCESS);
    EXPECT_EQ(driver.APIVersion, 0x0141);
}

TEST_F(LayerFixture, ConfigurationInformationFollowsTheConfiguration) {
    CUsbIo io;
    HDEVINFO list = CUsbIo::CreateDeviceList();
    ASSERT_EQ(io.Open(0, list), USBIO_ERR_SUCCESS);
    USBIO_CONFIGURATION_INFO info;
    ASSERT_EQ(io.GetConfigurationInfo(&info), USBIO_ERR_SUCCESS);
    // Before any SetConfiguration there are no interfaces, so binding a pipe fails as not
    // configured.
    EXPECT_EQ(info.NbOfInterfaces, 0u);
    CUsbIoPipe unconfigured;
    EXPECT_EQ(unconfigured.Bind(0, 0x81, list), USBIO_ERR_NOT_CONFIGURED);

    // Closed first because ConfiguredList opens device 0 again on a new list.
    io.Close();
    list = ConfiguredList(io);
    ASSERT_EQ(io.GetConfigurationInfo(&info), USBIO_ERR_SUCCESS);
    // Endpoint 0x81 has bit 7 set (IN) and 0x02 is OUT; no pipe has 0x83.
    ASSERT_EQ(info.NbOfPipes, 2u);
    EXPECT_EQ(info.PipeInfo[0].EndpointAddress, 0x81);
    EXPECT_EQ(info.PipeInfo[0].MaximumPacketSize, 64);
    EXPECT_EQ(info.PipeInfo[0].MaximumTransferSize, 4096u);
    EXPECT_EQ(info.PipeInfo[1].EndpointAddress, 0x02);
    CUsbIoPipe wrong;
    EXPECT_EQ(wrong.Bind(0, 0x83, list), USBIO_ERR_ENDPOINT_NOT_FOUND);
}

TEST_F(LayerFixture, WriterAndReaderThreadsCarryCommandsAndReplies) {
    CUsbIo io;
    HDEVINFO list = ConfiguredList(io);
    RecordingReader reader;
    ASSERT_EQ(reader.Bind(0, 0x81, list), USBIO_ERR_SUCCESS);
    ASSERT_TRUE(reader.AllocateBuffers(64, 8));
    ASSERT_TRUE(reader.StartThread(5));

    // Longer than one buffer: the writer sends it in pieces.
    TextWriter writer("*rst\n\r*rst\n\r");
    ASSERT_EQ(writer.Bind(0, 0x02, list), USBIO_ERR_SUCCESS);
    ASSERT_TRUE(writer.AllocateBuffers(5, 4));
    ASSERT_TRUE(writer.StartThread(3));
    ASSERT_TRUE(reader.WaitFor(32));
    for (int i = 0; i < 5000 && writer.IsRunning(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(writer.IsRunning());
    // The thread has already ended; this call only joins it, and exits stays 1, so the exit hook
    // runs once.
    writer.ShutdownThread();
    EXPECT_EQ(writer.exits, 1);
    EXPECT_EQ(sensor->Transcript().BulkOutText(), "*rst\n\r*rst\n\r");
    // The end of the data goes out as an empty transfer of its own.
    std::vector<std::uint32_t> pieces;
    for (const auto& e : sensor->Transcript().Entries(SimTranscriptEntry::BulkOut))
        pieces.push_back(e.length);
    EXPECT_EQ(pieces, (std::vector<std::uint32_t>{5, 5, 2, 0}));

    // A shutdown aborts the waiting read at once and counts no error.
    const auto before = std::chrono::steady_clock::now();
    // Returns true once the thread has ended; the pending read was aborted rather than left to
    // time out.
    ASSERT_TRUE(reader.ShutdownThread());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_EQ(reader.exits, 1);
    EXPECT_TRUE(reader.errors.empty());
    EXPECT_FALSE(reader.IsRunning());
}

TEST_F(LayerFixture, ReaderEndsAfterTooManyConsecutiveErrors) {
    CUsbIo io;
    HDEVINFO list = ConfiguredList(io);
    RecordingReader reader;
    ASSERT_EQ(reader.Bind(0, 0x81, list), USBIO_ERR_SUCCESS);
    ASSERT_TRUE(reader.AllocateBuffers(64, 4));
    ASSERT_TRUE(reader.StartThread(3));
    // Every pending read completes as cancelled; the reader gives up after four in a row, the same
    // number as its buffers.
    sensor->Unplug();
    ASSERT_TRUE(reader.WaitExit());
    // Locked because the recorded vectors are written by the reader thread.
    std::lock_guard<std::mutex> lock(reader.mutex);
    EXPECT_EQ(reader.errors, std::vector<UsbStatus>(4, USBIO_ERR_CANCELED));
}

TEST_F(LayerFixture, DeviceNotificationsReachSubscribers) {
    std::vector<UsbDeviceEvent> seen;
    std::mutex m;
    const int id = CUsbIo::RegisterDeviceNotification([&](const UsbDeviceEvent& e) {
        std::lock_guard<std::mutex> lock(m);
        seen.push_back(e);
    });
    // A registration yields a nonzero id, which is what UnregisterDeviceNotification takes.
    ASSERT_NE(id, 0);
    const std::string path = sensor->Path();
    sensor->Unplug();
    sensor->Plug();
    CUsbIo::UnregisterDeviceNotification(id);
    sensor->Unplug();
    // Checked right after the calls with no wait, so on the simulated bus each event reaches
    // subscribers before Unplug or Plug returns; the third, after unregistering, is not seen.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, USB_EVENT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(seen[0].devicePath, path);
    EXPECT_EQ(seen[1].code, USB_EVENT_DEVICEARRIVAL);
}

// The simulated bus, seen through devices that note the time limit each
// bulk transfer was given.
class LimitRecordingBackend : public IUsbBackend {
public:
    explicit LimitRecordingBackend(std::shared_ptr<SimUsbBus> bus) : m_bus(std::move(bus)) {}
    std::string Name() const override { return "recording"; }
    std::vector<std::string> EnumerateSensors() override { return m_bus->EnumerateSensors(); }
    // Each opened device is wrapped, so every bulk transfer passes through Device::BulkTransfer.
    std::shared_ptr<IUsbDevice> OpenDevice(const std::string& path, UsbStatus& status) override {
        auto inner = m_bus->OpenDevice(path, status);
        return inner ? std::make_shared<Device>(std::move(inner), *this) : nullptr;
    }
    UsbDriverVersion DriverVersion() const override { return m_bus->DriverVersion(); }
    int Subscribe(EventHandler handler) override { return m_bus->Subscribe(std::move(handler)); }
    void Unsubscribe(int id) override { m_bus->Unsubscribe(id); }
    std::vector<std::uint32_t> OutLimits() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outLimits;
    }

private:
    class Device : public IUsbDevice {
    public:
        Device(std::shared_ptr<IUsbDevice> inner, LimitRecordingBackend& owner)
            : m_in(std::move(inner)), m_owner(owner) {}
        std::string Path() const override { return m_in->Path(); }
        UsbStatus GetDescriptor(std::uint8_t t, std::uint8_t i, std::uint16_t l, std::uint8_t* b,
                                std::uint32_t& n) override {
            return m_in->GetDescriptor(t, i, l, b, n);
        }
        UsbStatus SetConfiguration(std::uint8_t i, const std::vector<UsbInterfaceSelection>& s) override {
            return m_in->SetConfiguration(i, s);
        }
        UsbStatus Unconfigure() override { return m_in->Unconfigure(); }
        int ConfigurationIndex() const override { return m_in->ConfigurationIndex(); }
        std::vector<UsbInterfaceSelection> ConfiguredInterfaces() const override {
            return m_in->ConfiguredInterfaces();
        }
        UsbStatus Reset() override { return m_in->Reset(); }
        UsbStatus ControlTransfer(const UsbControlSetup& s, std::uint8_t* d, std::uint32_t& n,
                                  std::uint32_t t) override {
            return m_in->ControlTransfer(s, d, n, t);
        }
        // Bit 7 clear means an OUT endpoint, so only writes are noted.
        UsbStatus BulkTransfer(std::uint8_t ep, std::uint8_t* d, std::uint32_t& n, std::uint32_t t) override {
            if (!(ep & 0x80)) {
                std::lock_guard<std::mutex> lock(m_owner.m_mutex);
                m_owner.m_outLimits.push_back(t);
            }
            return m_in->BulkTransfer(ep, d, n, t);
        }
        UsbStatus AbortPipe(std::uint8_t ep) override { return m_in->AbortPipe(ep); }

    private:
        std::shared_ptr<IUsbDevice> m_in;
        // A reference, not ownership: the backend must outlive its devices, which the test's
        // shared_ptr ensures.
        LimitRecordingBackend& m_owner;
    };
    std::shared_ptr<SimUsbBus> m_bus;
    std::mutex m_mutex;
    std::vector<std::uint32_t> m_outLimits;
};

TEST_F(LayerFixture, WritersNeverGiveABufferUpAfterATime) {
    // A buffer dropped when its time ran out would leave a hole in a
    // firmware image or a calibration block: writes wait until done or aborted.
    auto recording = std::make_shared<LimitRecordingBackend>(bus);
    // Replaces the bus the fixture installed; TearDown still clears it.
    SetUsbBackend(recording);
    CUsbIo io;
    HDEVINFO list = ConfiguredList(io);
    TextWriter writer("*rst\n\r*rst\n\r");
    ASSERT_EQ(writer.Bind(0, 0x02, list), USBIO_ERR_SUCCESS);
    ASSERT_TRUE(writer.AllocateBuffers(5, 4));
    ASSERT_TRUE(writer.StartThread(3));
    for (int i = 0; i < 5000 && writer.IsRunning(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(writer.IsRunning());
    // Each of the four OUT transfers (5, 5, 2 and the closing empty one) got a limit of 0.
    EXPECT_EQ(recording->OutLimits(), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(sensor->Transcript().BulkOutText(), "*rst\n\r*rst\n\r");
}

TEST(BackendChoiceTest, TheEnvironmentSelectsTheSimulatedSensor) {
    const auto folder = std::filesystem::temp_directory_path() / ("simchoice-" + std::to_string(::getpid()));
    // Clearing the backend makes CurrentUsbBackend choose again, now from the environment.
    SetUsbBackend(nullptr);
    ::setenv("ZUL_SIMULATED_SENSOR", folder.c_str(), 1);
    // The variable is set only around this first call; the later call returns the same backend
    // though it is gone.
    auto backend = CurrentUsbBackend();
    ::unsetenv("ZUL_SIMULATED_SENSOR");
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->Name(), "simulated");
    EXPECT_EQ(backend->EnumerateSensors().size(), 1u);
    EXPECT_EQ(CurrentUsbBackend(), backend);  // chosen once
    // Cleared so later tests do not get the simulated backend chosen here.
    SetUsbBackend(nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace
