#pragma once
// The console's USB link to a sensor: device scan and choice, opening and
// configuring, vendor requests, device-change handling, the pipe threads
// with the receive queue, and command text with script directives.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CFormat.h"
#include "CInterface.h"
#include "CUserList.h"
#include "CZulFormat.h"
#include "CmsTimer.h"
#include "IO_BLOCK.h"
#include "UsbPipeThreads.h"
#include "WindowMessages.h"
#include "usbio/CUsbIo.h"

// The window message of device changes; wParam is the event, lParam a
// broadcast token that OnDeviceChange / HandleDeviceChange take back.
constexpr unsigned WM_DEVICECHANGE = 0x0219;

constexpr std::uint32_t DBT_DEVNODES_CHANGED = 0x0007;
constexpr std::uint32_t DBT_DEVICEARRIVAL = 0x8000;
constexpr std::uint32_t DBT_DEVICEQUERYREMOVE = 0x8001;
constexpr std::uint32_t DBT_DEVICEQUERYREMOVEFAILED = 0x8002;
constexpr std::uint32_t DBT_DEVICEREMOVEPENDING = 0x8003;
constexpr std::uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr std::uint32_t DBT_DEVICETYPESPECIFIC = 0x8005;
constexpr std::uint32_t DBT_CUSTOMEVENT = 0x8006;
constexpr std::uint32_t DBT_USERDEFINED = 0xFFFF;

// Status codes the console arms as tolerated at its steps.
constexpr UsbStatus kTolerateCancel = USBIO_ERR_CANCELED;                   // 0xE0010000
constexpr UsbStatus kTolerateNotResponding = USBIO_ERR_DEV_NOT_RESPONDING;  // 0xE0000005
constexpr UsbStatus kTolerateStreamStart = USBIO_ERR_BUFFERS_IN_USE;        // 0xE000100C

struct USB_DEVICE_ENTRY {
    static constexpr int kStringSize = 100;
    std::int32_t deviceNumber = 0;
    char manufacturer[kStringSize] = {};
    char product[kStringSize] = {};
    char serial[kStringSize] = {};
};

struct USB_DEVCHANGE {
    std::uint32_t event = 0;
    std::uintptr_t broadcast = 0;  // token of WM_DEVICECHANGE's lParam, 0 = none
    std::int32_t timerId = -1;
    std::int32_t askUser = 0;
};

struct USB_INTERFACE_ENTRY {
    std::uint8_t interfaceNumber = 0;
    std::uint8_t alternateSetting = 0;
    std::uint32_t maximumTransferSize = 4096;
    bool inUse = false;
};

class CUsbLayer : public CInterface {
public:
    using ChooserCallback = void (*)(CUsbLayer* link, void* data);
    enum PipeKind { kReader = 0, kFileWriter = 1, kBufferedWriter = 2 };
    enum Mode { kModeUnknown = 0, kModeApplication = 1, kModeBootLoader = 2 };
    static constexpr int kMaxDevices = 127;
    static constexpr int kInterfaceTableSize = 4;
    static constexpr std::size_t kMaxLogText = 64 * 1024;

    explicit CUsbLayer(CMessageWindow* owner = nullptr);
    CUsbLayer(const CUsbLayer&) = delete;
    CUsbLayer& operator=(const CUsbLayer&) = delete;

    // CInterface, in its order.
    bool IsReady() override { return true; }
    bool IsReading() override;
    bool IsWriting() override;
    bool OnDeviceChange(unsigned event, std::uintptr_t broadcastRecord, int timerId) override;
    bool Reserved1(std::uintptr_t, std::intptr_t) override { return true; }
    std::uint8_t GetEotChar() override { return 0; }
    bool Reserved2(std::uintptr_t, std::intptr_t) override { return false; }
    int Write(const void* bytes, int length) override;
    bool Reserved3() override { return false; }
    bool Reserved4(std::intptr_t) override { return false; }
    bool GetResponseTime(std::uint32_t* milliseconds) override;
    bool Reserved5() override { return true; }
    bool SetTimeout(double) override { return true; }
    bool SendCommand(const std::string& line) override;
    bool AddCommand(const std::string& line) override;
    bool Flush() override;
    const char* GetTransportName() override { return "USB"; }
    int ReadResponse(std::uintptr_t wParam, std::intptr_t lParam, std::string& text) override;
    int Initialize(CMessageWindow* owner, bool askUser) override;
    void OnReceiveHandled() override {}
    bool Exit(bool dropCallback) override;
    void Reconnect(bool askUser) override;
    void PollReceive() override {}
    void Reserved6() override {}
    CInterface* SetOwnerWindow(CMessageWindow* owner) override;
    CInterface* SetHexMode(bool hexMode) override;
    void StartReader() override;
    void Reserved7() override {}
    bool Open(int deviceNumber) override;
    bool Close() override;
    virtual ~CUsbLayer();

    // Device side.
    int Scan(bool askUser);
    int SelectDevice(bool askUser);
    bool IsSelecting() const { return m_selecting.load(); }
    USB_DEVICE_ENTRY* SelectEntry(int position);
    int GetDeviceCount() const { return static_cast<int>(m_entries.size()); }
    const USB_DEVICE_ENTRY* GetEntry(int position) const;
    bool OpenDevice(int number);
    bool OpenConfigured(int number);
    bool SetConfiguration(int index);
    bool FindPipes();
    bool BindPipe(int kind);
    bool UnbindPipe(int kind);
    void StopPipes();
    void CloseDevice(bool forgetNumber);
    bool Rescan(bool askUser);
    bool HandleDeviceChange(const USB_DEVCHANGE* record);
    bool RegisterNotification();
    int QueryDeviceMode();
    bool VendorInRequest(void* buffer, int length, int request, int index);
    bool VendorOutRequest(int request, int index, int value);
    bool StartBootLoader();
    bool StartApplication();
    bool ResetDevice();
    bool HasDevice() const;
    bool HasOwnerWindow() const { return m_owner.load() != nullptr; }
    void SetCallback(CCallbackInterface* callback);
    void SetChooser(ChooserCallback chooser, void* data);
    void SetLogWindow(CMessageWindow* window) { m_logWindow = window; }
    void SetErrorWindow(CMessageWindow* window) { m_errorWindow = window; }
    void SetToleratedError(UsbStatus code);
    void RestoreToleratedError();
    void Log(const char* format, ...) CONSOLE_PRINTF_FORMAT(2, 3);
    void ReportError(UsbStatus code, const char* operation);
    static std::string GetErrorText(UsbStatus code);
    // The device descriptor read last, field by field, into the log.
    void LogDeviceDescriptor();
    // Lines of 16 bytes: offset, the bytes in hex (a gap after every fourth),
    // and the bytes as characters.
    void LogHexDump(const std::uint8_t* bytes, std::size_t length);

    // Pipe side.
    bool StartFileWrite(const char* path, std::int32_t offset);
    int GetWritePercent() const;
    bool FetchBlocks();
    int GetBlockCount() { return m_decoder.GetBlockCount(); }
    IO_BLOCK GetNextBlock();

    // What the link knows of the current sensor.
    const std::string& GetManufacturer() const { return m_manufacturer; }
    const std::string& GetProduct() const { return m_product; }
    const std::string& GetSerial() const { return m_serial; }
    const USB_DEVICE_DESCRIPTOR& GetDeviceDescriptor() const { return m_deviceDescriptor; }
    const USB_CONFIGURATION_DESCRIPTOR& GetConfigurationDescriptor() const { return m_configDescriptor; }
    const USBIO_DRIVER_INFO& GetDriverInfo() const { return m_driverInfo; }
    const std::array<USB_INTERFACE_ENTRY, kInterfaceTableSize>& GetInterfaceTable() const {
        return m_interfaces;
    }
    const USBIO_PIPE_CONFIGURATION_INFO& GetCurrentPipeInfo() const { return m_currentPipe; }
    int GetCurrentDeviceNumber() const { return m_current; }
    // The chooser's choice (a record's device number).
    void SetCurrentDeviceNumber(int number) { m_current = number; }
    int GetMode() const { return m_mode; }
    bool IsOpened() const { return m_opened; }
    bool IsConfigured() const { return m_configured; }
    UsbStatus GetToleratedError() const { return m_tolerated; }
    UsbStatus GetLastErrorCode() const { return m_lastError; }
    std::string GetLastErrorText() const;
    // The accumulated log text (callback in use) and a way to empty it.
    std::string GetLogText() const;
    void ClearLogText();
    CUsbIo& GetKitDevice() { return m_kit; }

    // The text a WM_USB_LOG or WM_USB_ERROR carried (lParam); each message
    // carries its own copy, taken out once. Empty for an unknown token.
    std::string TakeMessageText(std::intptr_t token);
    // A broadcast token for a device name, as WM_DEVICECHANGE carries one.
    std::uintptr_t MakeDeviceBroadcast(const std::string& deviceName);
    static const char* GetDeviceEventName(std::uint32_t event);

    // How "@DEL" waits: by default the calling thread sleeps. A window that
    // must stay responsive takes the wait over (the terminal runs it on a
    // timer); tests record it. nullptr restores the default.
    void SetSleeper(std::function<void(unsigned milliseconds)> sleeper);

private:
    friend class CUsbIoRdBuf;
    friend class CUsbIoWrBuf;
    friend class CUsbIoWrFile;
    // Pipe thread side.
    void OnReceived(const std::uint8_t* bytes, std::uint32_t count);
    void OnReaderEnd();
    void OnWriterEnd();
    // An exception ended a pipe thread's routine.
    void LogThreadError(const char* what);
    std::string PipeName() const;

    CUsbIoPipe& Pipe(int kind);
    bool ReadConfigurationInfo(USBIO_CONFIGURATION_INFO& info, const char* operation);
    std::string ReadString(std::uint8_t index);
    void LogLine(const std::string& line);
    void Post(CMessageWindow* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t StoreText(std::string text);
    std::string BroadcastName(std::uintptr_t token);
    void UnregisterNotification();

    std::atomic<CMessageWindow*> m_owner{nullptr};
    std::atomic<CCallbackInterface*> m_callback{nullptr};
    std::atomic<CMessageWindow*> m_logWindow{nullptr};
    std::atomic<CMessageWindow*> m_errorWindow{nullptr};
    ChooserCallback m_chooser = nullptr;
    void* m_chooserData = nullptr;
    HDEVINFO m_devList;
    CUsbIo m_kit;
    std::vector<USB_DEVICE_ENTRY> m_entries;
    USB_DEVICE_ENTRY* m_entry = nullptr;
    int m_current = -1;
    int m_lastChosen = -1;
    std::string m_manufacturer, m_product, m_serial;
    USB_DEVICE_DESCRIPTOR m_deviceDescriptor{};
    USB_CONFIGURATION_DESCRIPTOR m_configDescriptor{};
    USBIO_DRIVER_INFO m_driverInfo{};
    std::array<USB_INTERFACE_ENTRY, kInterfaceTableSize> m_interfaces{};
    std::uint8_t m_inEndpoint = 0, m_outEndpoint = 0;
    bool m_inFound = false, m_outFound = false;
    std::uint32_t m_readBufferSize = 16, m_writePacketSize = 16;
    USBIO_PIPE_CONFIGURATION_INFO m_currentPipe{};
    // Read by AddCommand, which a callback may call on the reader thread.
    std::atomic<bool> m_opened{false};
    bool m_configured = false, m_resetDone = false;
    int m_mode = kModeUnknown;
    int m_scanDepth = 0;
    std::atomic<bool> m_selecting{false};
    int m_timerId = 0;
    int m_notification = 0;
    std::atomic<UsbStatus> m_tolerated{0};
    std::atomic<UsbStatus> m_previousTolerated{0};
    std::atomic<UsbStatus> m_lastError{0};
    bool m_hexMode = false;

    // Log and error texts, shared by every thread that reports.
    mutable std::recursive_mutex m_logMutex;
    std::string m_logText;
    std::string m_errorText;
    std::mutex m_messageMutex;
    std::map<std::intptr_t, std::string> m_messageTexts;
    std::map<std::uintptr_t, std::string> m_broadcasts;
    std::intptr_t m_nextToken = 0;

    // Pipes.
    std::atomic<bool> m_reading{false};
    std::atomic<bool> m_writing{false};
    CUserList<IO_BLOCK> m_receiveQueue;
    CZulBlockDecode m_decoder;
    CmsTimer m_response;
    std::string m_pipeName = "pipe";
    std::mutex m_writeMutex;
    std::mutex m_pendingMutex;
    std::string m_pending;
    std::function<void(unsigned)> m_sleeper;
    // Last: their threads end before anything above goes away.
    CUsbIoRdBuf m_reader{*this};
    CUsbIoWrBuf m_bufWriter{*this};
    CUsbIoWrFile m_fileWriter{*this};
};
