// The device side of the USB link: scan, choice, open and configure, pipes,
// vendor requests, device changes, log and error reports.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <thread>

#include "CUsbLayer.h"

namespace {
// Cap on the texts kept for posted log and error messages; StoreText drops the oldest tokens
// beyond it.
constexpr std::size_t kMaxStoredTexts = 256;
// Cap on the device names kept by MakeDeviceBroadcast; the oldest tokens go first.
constexpr std::size_t kMaxBroadcasts = 64;

// Copies text into a fixed record field, cut to kStringSize - 1 characters and always terminated.
// For example, a 150-character product string keeps 99 characters plus the '\0', and an empty text
// gives an empty field.
void CopyCut(char (&field)[USB_DEVICE_ENTRY::kStringSize], const std::string& text) {
    const std::size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}
}  // namespace

// The default sleeper blocks the calling thread for the given milliseconds; SetSleeper replaces
// it.
CUsbLayer::CUsbLayer(CMessageWindow* owner)
    : m_owner(owner),
      m_sleeper([](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {
    // Until a configuration is read, each table entry carries its position.
    for (std::size_t i = 0; i < m_interfaces.size(); ++i)
        m_interfaces[i].interfaceNumber = static_cast<std::uint8_t>(i);
    // The response timer runs from construction on, before any device is opened.
    m_response.Start();
}

// The callback is dropped before the pipes stop, so reports made while the threads end go to the
// log window or are dropped (see LogLine). StopPipes comes before CloseDevice so the threads end
// while the device handle is still open.
CUsbLayer::~CUsbLayer() {
    UnregisterNotification();
    m_callback = nullptr;
    StopPipes();
    CloseDevice(true);
    m_chooser = nullptr;
    m_receiveQueue.RemoveAll();
    m_entries.clear();
    m_devList.reset();
}

// ---- log and error reports ----

void CUsbLayer::Log(const char* format, ...) {
    // vsnprintf cuts a longer formatted line at 999 characters.
    char line[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    LogLine(line);
}

// A line goes to one place. With a callback, it is appended to m_logText and the whole text is
// handed over. Without one, it goes to a live log window as its own stored copy. With neither, the
// accumulated text is discarded. The recursive mutex lets a callback that logs again from OnLog
// re-enter on the same thread.
void CUsbLayer::LogLine(const std::string& line) {
    std::lock_guard<std::recursive_mutex> lock(m_logMutex);
    if (CCallbackInterface* callback = m_callback.load()) {
        m_logText += line;
        if (m_logText.size() > kMaxLogText) {
            // Keep the newer half, from a line start, so the log stays bounded.
            std::size_t cut = m_logText.size() - kMaxLogText / 2;
            const std::size_t lineStart = m_logText.find('\n', cut);
            if (lineStart != std::string::npos) cut = lineStart + 1;
            m_logText.erase(0, cut);
        }
        // The callback receives the whole accumulated text, not just the new line.
        callback->OnLog(m_logText);
    } else if (CMessageWindow* window = m_logWindow.load(); window && window->IsWindow()) {
        // lParam carries the token; the window takes the text back with TakeMessageText.
        Post(window, WM_USB_LOG, 0, StoreText(line));
    } else {
        // With nobody listening, the text gathered so far is thrown away as well.
        m_logText.clear();
    }
}

void CUsbLayer::ReportError(UsbStatus code, const char* operation) {
    // The one tolerated code is ignored completely: it is neither logged nor stored as the last
    // error.
    if (code == m_tolerated.load()) return;
    m_lastError = code;
    // Example: operation "opening device" gives "Error in opening device; <error text>\r\n". A
    // null operation gives only the error text and the line end.
    const std::string text = operation ? FormatC("Error in %s; %s\r\n", operation, GetErrorText(code).c_str())
                                       : GetErrorText(code) + "\r\n";
    {
        std::lock_guard<std::recursive_mutex> lock(m_logMutex);
        m_errorText = text;
    }
    // One log entry, so that lines logged by another thread cannot land between
    // the blank line and the report.
    LogLine("\r\n" + text);
    // The callback and the error window are independent, so both may receive the same report.
    if (CCallbackInterface* callback = m_callback.load()) callback->OnError(text.c_str());
    if (CMessageWindow* window = m_errorWindow.load(); window && window->IsWindow())
        Post(window, WM_USB_ERROR, text.size(), StoreText(text));
}

// Returns the backend's description of the code, passed through a 256-character buffer.
std::string CUsbLayer::GetErrorText(UsbStatus code) {
    char text[256];
    CUsbIo::GetErrorText(text, sizeof text, code);
    return text;
}

// Logs the copy that Scan last stored, which is the descriptor of the last device it read.
void CUsbLayer::LogDeviceDescriptor() {
    const USB_DEVICE_DESCRIPTOR& d = m_deviceDescriptor;
    Log("\r\n");
    Log("Device Descriptor:\r\n");
    // A bLength that differs from the structure size means the copy is not a full descriptor; this
    // includes the zeroed one held before any scan. In that case the raw bytes are dumped instead
    // of the fields.
    if (d.bLength != sizeof d) {
        Log("Invalid Descriptor size!\r\n");
        LogHexDump(reinterpret_cast<const std::uint8_t*>(&d), sizeof d);
        return;
    }
    // Names are left-aligned in 19 columns; decimal values are padded to at least two digits.
    auto dec = [this](const char* name, unsigned value) { Log("%-19s:   %02u\r\n", name, value); };
    auto hex2 = [this](const char* name, unsigned value) { Log("%-19s: 0x%02X\r\n", name, value); };
    auto hex4 = [this](const char* name, unsigned value) { Log("%-19s: 0x%04X\r\n", name, value); };
    auto text = [this](const char* name, const std::string& value) {
        Log("%-19s: %s\r\n", name, value.c_str());
    };
    dec("bLength", d.bLength);
    hex2("bDescriptorType", d.bDescriptorType);
    hex4("bcdUSB", d.bcdUSB);
    hex2("bDeviceClass", d.bDeviceClass);
    hex2("bDeviceSubClass", d.bDeviceSubClass);
    hex2("bDeviceProtocol", d.bDeviceProtocol);
    dec("bMaxPacketSize0", d.bMaxPacketSize0);
    hex4("idVendor", d.idVendor);
    hex4("idProduct", d.idProduct);
    hex4("bcdDevice", d.bcdDevice);
    dec("iManufacturer", d.iManufacturer);
    dec("iProduct", d.iProduct);
    dec("iSerialNumber", d.iSerialNumber);
    // The strings come from the entry chosen by SelectEntry and are not read from the device
    // again.
    text("Manufacturer", m_manufacturer);
    text("Product", m_product);
    text("Serialnumber", m_serial);
    dec("bNumConfigurations", d.bNumConfigurations);
}

// Example: 20 bytes give two lines at offsets 0000 and 0010, and the second line holds four bytes.
void CUsbLayer::LogHexDump(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes || length == 0) {
        Log("HexDump buffer length: 0\r\n");
        return;
    }
    for (std::size_t offset = 0; offset < length; offset += 16) {
        std::string line = FormatC("%04X: ", static_cast<unsigned>(offset));
        std::string chars;
        for (std::size_t i = offset; i < offset + 16 && i < length; ++i) {
            line += FormatC("%02X ", bytes[i]);
            // After every fourth byte an extra space is added, so the hex digits fall into groups
            // of four.
            if ((i - offset) % 4 == 3) line += ' ';
            // Bytes below 32 or above 127 print as '.'; 127 itself is passed through as a
            // character.
            chars += (bytes[i] < 32 || bytes[i] > 127) ? '.' : static_cast<char>(bytes[i]);
        }
        Log("%s\r\n", (line + chars).c_str());
    }
}

// Returns a copy taken under the lock, because ReportError may replace the text from any thread.
std::string CUsbLayer::GetLastErrorText() const {
    std::lock_guard<std::recursive_mutex> lock(m_logMutex);
    return m_errorText;
}

std::string CUsbLayer::GetLogText() const {
    std::lock_guard<std::recursive_mutex> lock(m_logMutex);
    return m_logText;
}

void CUsbLayer::ClearLogText() {
    std::lock_guard<std::recursive_mutex> lock(m_logMutex);
    m_logText.clear();
}

// Only one earlier value is remembered. After Set(A), Set(B), Restore, Restore, the value is A,
// not the one before A.
void CUsbLayer::SetToleratedError(UsbStatus code) {
    m_previousTolerated = m_tolerated.load();
    m_tolerated = code;
}

void CUsbLayer::RestoreToleratedError() { m_tolerated = m_previousTolerated.load(); }

// Callers check that the window exists before posting.
void CUsbLayer::Post(CMessageWindow* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    window->PostMessage(message, wParam, lParam);
}

// Tokens come from one counter shared with MakeDeviceBroadcast and start at 1, so every issued
// value is distinct and non-zero.
std::intptr_t CUsbLayer::StoreText(std::string text) {
    std::lock_guard<std::mutex> lock(m_messageMutex);
    const std::intptr_t token = ++m_nextToken;
    m_messageTexts[token] = std::move(text);
    // Messages that never reach a window must not pile up.
    while (m_messageTexts.size() > kMaxStoredTexts) m_messageTexts.erase(m_messageTexts.begin());
    return token;
}

// The entry is removed, so taking the same token a second time yields an empty string.
std::string CUsbLayer::TakeMessageText(std::intptr_t token) {
    std::lock_guard<std::mutex> lock(m_messageMutex);
    auto it = m_messageTexts.find(token);
    if (it == m_messageTexts.end()) return std::string();
    std::string text = std::move(it->second);
    m_messageTexts.erase(it);
    return text;
}

// A name stays stored until 64 newer names push it out; reading it with BroadcastName does not
// remove it.
std::uintptr_t CUsbLayer::MakeDeviceBroadcast(const std::string& deviceName) {
    std::lock_guard<std::mutex> lock(m_messageMutex);
    const std::uintptr_t token = static_cast<std::uintptr_t>(++m_nextToken);
    m_broadcasts[token] = deviceName;
    while (m_broadcasts.size() > kMaxBroadcasts) m_broadcasts.erase(m_broadcasts.begin());
    return token;
}

// Returns a copy and leaves the entry in place; an unknown token gives an empty string.
std::string CUsbLayer::BroadcastName(std::uintptr_t token) {
    std::lock_guard<std::mutex> lock(m_messageMutex);
    auto it = m_broadcasts.find(token);
    return it == m_broadcasts.end() ? std::string() : it->second;
}

// ---- scan and choice ----

std::string CUsbLayer::ReadString(std::uint8_t index) {
    // A USB string descriptor holds its total length in byte 0 and its type in byte 1, followed by
    // UTF-16LE units. Only the low byte of each unit is kept. Example: bLength 10 followed by
    // "S\0e\0n\0s\0" gives "Sens". Index 0 means the device has no string, so no request is made.
    std::uint8_t buffer[2047];
    std::uint32_t size = sizeof buffer;
    if (index == 0 || m_kit.GetStringDescriptor(buffer, size, index) != USBIO_ERR_SUCCESS || size < 2)
        return "";
    const std::uint32_t end = std::min<std::uint32_t>(buffer[0], size);
    std::string text;
    for (std::uint32_t i = 2; i < end; i += 2) text += static_cast<char>(buffer[i]);
    return text;
}

int CUsbLayer::Scan(bool askUser) {
    // Nesting is limited to two scans; a third call returns 0 devices at once without touching the
    // list.
    if (m_scanDepth >= 2) return 0;
    ++m_scanDepth;
    // Earlier results and the current sensor's strings are cleared, so HasDevice is false until
    // SelectEntry runs.
    m_entries.clear();
    m_entry = nullptr;
    m_manufacturer.clear();
    m_product.clear();
    m_serial.clear();
    // Device numbers index this fresh list, which replaces the previous one.
    m_devList = CUsbIo::CreateDeviceList(kSensorInterfaceClass);
    if (!m_devList) {
        Log("Error creating device list.\r\n");
        // An empty backend reason is not logged.
        const std::string reason = UsbBackendFailure();
        if (!reason.empty()) Log("%s\r\n", reason.c_str());
        --m_scanDepth;
        return 0;
    }
    Log("Scanning for new devices ...\r\n");
    // Devices are tried by number from 0, and the loop stops at the first number that cannot be
    // opened.
    for (int i = 0; i < kMaxDevices; ++i) {
        m_kit.Close();
        const UsbStatus opened = m_kit.Open(i, m_devList);
        if (opened != USBIO_ERR_SUCCESS) {
            // The end of the list is no news; a sensor that is listed but cannot
            // be opened (access rights, another program) must not pass unseen.
            if (opened != USBIO_ERR_DEVICE_NOT_FOUND)
                Log("Device %d cannot be opened: %s\r\n", i, GetErrorText(opened).c_str());
            // Any open failure ends the scan, including the not-found status that marks the end of
            // the list.
            break;
        }
        USB_DEVICE_DESCRIPTOR descriptor;
        // A device whose descriptor cannot be read gets no entry, but the scan moves on to the
        // next number.
        if (m_kit.GetDeviceDescriptor(&descriptor) == USBIO_ERR_SUCCESS) {
            m_deviceDescriptor = descriptor;
            m_resetDone = false;
            USB_DEVICE_ENTRY entry;
            entry.deviceNumber = i;
            // Strings longer than the record are cut, never written past it.
            CopyCut(entry.manufacturer, ReadString(descriptor.iManufacturer));
            CopyCut(entry.product, ReadString(descriptor.iProduct));
            CopyCut(entry.serial, ReadString(descriptor.iSerialNumber));
            m_entries.push_back(entry);
            Log("Sensor found -> ID:%d; MAN:%s; SN:%s; PID:%s\r\n", i, entry.manufacturer, entry.serial,
                entry.product);
        }
        m_kit.Close();
    }
    // For a single device, SelectDevice already opens and configures it. SelectEntry then ignores
    // an out-of-range m_current such as -1.
    const int n = SelectDevice(askUser);
    if (n != 0) {
        SelectEntry(m_current);
    } else {
        Log("There are no USB devices attached to the driver.\r\n");
        // With no device present, ResetDevice refuses to run until OpenDevice clears this flag.
        m_resetDone = true;
    }
    // This choice is what OpenConfigured(-1) reopens later.
    m_lastChosen = m_current;
    --m_scanDepth;
    return n;
}

// Returns the number of devices when one is chosen and 0 otherwise. While it runs, a nested call,
// for example one made from the chooser, returns 0.
int CUsbLayer::SelectDevice(bool askUser) {
    if (m_selecting) return 0;
    m_selecting = true;
    const int n = GetDeviceCount();
    int result = 0;
    if (n == 0) {
        m_current = -1;
    } else if (n > 1 && m_chooser) {
        CMessageWindow* owner = m_owner.load();
        if (m_timerId != -1 && owner) owner->KillTimer(m_timerId);
        if (askUser) m_chooser(this, m_chooserData);
        result = m_current == -1 ? 0 : n;
    } else {
        // A single device is opened and configured here. Several devices without a chooser give 0
        // and open nothing.
        result = (n == 1 && OpenConfigured(m_entries[0].deviceNumber)) ? 1 : 0;
    }
    m_selecting = false;
    return result;
}

// The returned pointer points into m_entries and stays valid only until the next Scan clears the
// vector.
USB_DEVICE_ENTRY* CUsbLayer::SelectEntry(int position) {
    if (position < 0 || position >= GetDeviceCount()) return nullptr;
    m_entry = &m_entries[static_cast<std::size_t>(position)];
    m_manufacturer = m_entry->manufacturer;
    m_product = m_entry->product;
    m_serial = m_entry->serial;
    return m_entry;
}

const USB_DEVICE_ENTRY* CUsbLayer::GetEntry(int position) const {
    if (position < 0 || position >= GetDeviceCount()) return nullptr;
    return &m_entries[static_cast<std::size_t>(position)];
}

// True once a chosen entry had at least one non-empty string.
bool CUsbLayer::HasDevice() const {
    return !m_manufacturer.empty() || !m_product.empty() || !m_serial.empty();
}

void CUsbLayer::SetCallback(CCallbackInterface* callback) { m_callback = callback; }

void CUsbLayer::SetChooser(ChooserCallback chooser, void* data) {
    m_chooser = chooser;
    m_chooserData = data;
}

// ---- open and configure ----

bool CUsbLayer::OpenDevice(int number) {
    // An open handle is closed first so the new open starts clean.
    if (m_kit.IsOpen()) {
        m_kit.Close();
        m_opened = false;
    }
    // Passing -1 reopens the device in m_current.
    if (number != -1) m_current = number;
    if (m_current == -1) {
        Log("No device found !\r\n");
        return false;
    }
    m_resetDone = false;
    // A new list is built for every open, so a device that has re-enumerated is found again.
    m_devList = CUsbIo::CreateDeviceList(kSensorInterfaceClass);
    if (!m_devList) {
        Log("CreateDeviceList failed. No devices with this interface available.\r\n");
        return false;
    }
    UsbStatus status = m_kit.Open(m_current, m_devList);
    if (status != USBIO_ERR_SUCCESS) {
        ReportError(status, "opening device");
        return false;
    }
    // From here on the handle stays open and m_opened stays true, even if a later step below
    // returns false.
    m_opened = true;
    status = m_kit.GetDriverInfo(&m_driverInfo);
    if (status != USBIO_ERR_SUCCESS) {
        ReportError(status, "getting driver info");
        return false;
    }
    // A driver API mismatch is only logged; opening continues.
    if (m_driverInfo.APIVersion != USBIO_API_VERSION) Log("mismatching driver version\r\n");
    // Only the fixed-size descriptor header is read here; OpenConfigured reads the full block.
    std::uint32_t size = sizeof m_configDescriptor;
    status = m_kit.GetConfigurationDescriptor(&m_configDescriptor, size, 0);
    if (status != USBIO_ERR_SUCCESS) {
        ReportError(status, "getting configuration descriptor");
        return false;
    }
    return true;
}

bool CUsbLayer::OpenConfigured(int number) {
    // Passing -1 uses the choice saved by the last Scan.
    m_current = number == -1 ? m_lastChosen : number;
    if (!OpenDevice(-1)) {
        // A failed open forgets the device number.
        m_current = -1;
        return false;
    }
    // The table is reset to its defaults: number equal to position, alternate setting 0, transfer
    // size 4096, not in use.
    for (int i = 0; i < kInterfaceTableSize; ++i)
        m_interfaces[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 0, 4096, false};
    const int count = m_configDescriptor.bNumInterfaces;
    // The buffer holds at least 9 bytes, the size of a configuration descriptor header, even when
    // wTotalLength reports less.
    std::vector<std::uint8_t> block(std::max<std::uint16_t>(m_configDescriptor.wTotalLength, 9));
    std::uint32_t size = static_cast<std::uint32_t>(block.size());
    if (count > 0 && m_kit.GetConfigurationDescriptor(block.data(), size, 0) == USBIO_ERR_SUCCESS) {
        // Each interface (alternate setting 0) keeps its own number; interfaces
        // beyond the table are left out.
        int position = 0;
        // The loop walks the descriptors by their length byte. For an interface descriptor, byte 2
        // is its number and byte 3 its alternate setting. Example: a 9-byte configuration header
        // followed by an interface at position 9 puts block[11] into entry 0. A length below 2 or
        // one that runs past the block ends the walk.
        for (std::uint32_t pos = 0; pos + 2 <= size && position < count;) {
            const std::uint8_t len = block[pos];
            if (len < 2 || pos + len > size) break;
            // Only alternate setting 0 is counted, so an interface's alternate settings do not
            // take extra positions.
            if (block[pos + 1] == USB_INTERFACE_DESCRIPTOR_TYPE && len >= 9 && block[pos + 3] == 0) {
                // Interfaces past the fourth are still counted toward count but are not stored.
                if (position < kInterfaceTableSize) {
                    auto& entry = m_interfaces[static_cast<std::size_t>(position)];
                    entry.interfaceNumber = block[pos + 2];
                    entry.inUse = true;
                }
                ++position;
            }
            pos += len;
        }
        if (count > kInterfaceTableSize)
            Log("The configuration has %d interfaces; the first %d are used\r\n", count, kInterfaceTableSize);
    }
    // Failures in these two calls are reported but do not change the true result.
    SetConfiguration(-1);
    FindPipes();
    return true;
}

bool CUsbLayer::SetConfiguration(int index) {
    // The request is zero-initialised so NbOfInterfaces starts at 0.
    USBIO_SET_CONFIGURATION request{};
    // The sensors have a single configuration: index 0 whatever the sensor's
    // position in the device list.
    request.ConfigurationIndex = static_cast<std::uint16_t>(index < 0 ? 0 : index);
    for (const auto& entry : m_interfaces) {
        if (!entry.inUse) continue;
        // Each in-use entry is appended; with none in use, the request lists zero interfaces.
        USBIO_INTERFACE_SETTING& s = request.InterfaceList[request.NbOfInterfaces++];
        s.InterfaceIndex = entry.interfaceNumber;
        s.AlternateSettingIndex = entry.alternateSetting;
        s.MaximumTransferSize = entry.maximumTransferSize;
    }
    // Replacing a configuration cancels what the pipes had outstanding.
    SetToleratedError(kTolerateCancel);
    const UsbStatus status = m_kit.SetConfiguration(&request);
    RestoreToleratedError();
    if (status != USBIO_ERR_SUCCESS) {
        ReportError(status, "setting configuration");
        return false;
    }
    // m_configured is set only when the configuration succeeds.
    m_configured = true;
    return true;
}

// Shared by FindPipes and BindPipe, each passing its own operation text for the report.
bool CUsbLayer::ReadConfigurationInfo(USBIO_CONFIGURATION_INFO& info, const char* operation) {
    const UsbStatus status = m_kit.GetConfigurationInfo(&info);
    if (status != USBIO_ERR_SUCCESS) {
        ReportError(status, operation);
        return false;
    }
    return true;
}

// Pipes are sorted by the direction bit 0x80, which marks IN endpoints. When a direction has
// several pipes, the last one listed wins. The found flags are only ever set here, never cleared.
bool CUsbLayer::FindPipes() {
    USBIO_CONFIGURATION_INFO info;
    if (!ReadConfigurationInfo(info, "getting configuration info")) return false;
    for (std::uint32_t i = 0; i < info.NbOfPipes && i < USBIO_MAX_PIPES; ++i) {
        const USBIO_PIPE_CONFIGURATION_INFO& pipe = info.PipeInfo[i];
        if (pipe.EndpointAddress & 0x80) {
            m_inEndpoint = pipe.EndpointAddress;
            m_inFound = true;
            // The IN pipe's packet size becomes the read buffer size.
            m_readBufferSize = pipe.MaximumPacketSize;
        } else {
            m_outEndpoint = pipe.EndpointAddress;
            m_outFound = true;
            m_writePacketSize = pipe.MaximumPacketSize;
        }
    }
    return true;
}

// Any kind other than kReader or kFileWriter maps to the buffered writer.
CUsbIoPipe& CUsbLayer::Pipe(int kind) {
    if (kind == kReader) return m_reader;
    if (kind == kFileWriter) return m_fileWriter;
    return m_bufWriter;
}

// Returns false without a report when no pipe exists in the needed direction.
bool CUsbLayer::BindPipe(int kind) {
    if (kind == kReader ? !m_inFound : !m_outFound) return false;
    const std::uint8_t endpoint = kind == kReader ? m_inEndpoint : m_outEndpoint;
    CUsbIoPipe& pipe = Pipe(kind);
    pipe.Close();  // a pipe binds afresh: the device may have re-enumerated
    // The pipe binds to m_current in the list built by the last OpenDevice.
    UsbStatus status = pipe.Bind(m_current, endpoint, m_devList);
    if (status != USBIO_ERR_SUCCESS) {
        ReportError(status, kind == kReader       ? "binding in pipe"
                            : kind == kFileWriter ? "binding out pipe"
                                                  : "binding buffered out pipe");
        return false;
    }
    USBIO_CONFIGURATION_INFO info;
    // If the configuration cannot be read, the bind is undone.
    if (!ReadConfigurationInfo(info, "getting configuration")) {
        pipe.Unbind();
        return false;
    }
    // The matching entry is copied into m_currentPipe, which therefore describes the last pipe
    // bound. When no entry matches, false is returned while the pipe stays bound.
    for (std::uint32_t i = 0; i < info.NbOfPipes && i < USBIO_MAX_PIPES; ++i) {
        if (info.PipeInfo[i].EndpointAddress == endpoint) {
            m_currentPipe = info.PipeInfo[i];
            return true;
        }
    }
    Log("No pipe info available\r\n");
    return false;
}

bool CUsbLayer::UnbindPipe(int kind) {
    const UsbStatus status = Pipe(kind).Unbind();
    if (status != USBIO_ERR_SUCCESS) {
        ReportError(status, kind == kReader       ? "unbinding read pipe"
                            : kind == kFileWriter ? "unbinding write pipe"
                                                  : "unbinding bufferd write pipe");
        return false;
    }
    return true;
}

// Outstanding buffers are cancelled while the threads end, so kTolerateCancel is armed around each
// direction. The reader is stopped only if it is bound; both writers are stopped whenever an out
// pipe was found.
void CUsbLayer::StopPipes() {
    if (m_inFound) {
        SetToleratedError(kTolerateCancel);
        if (m_reader.IsBound()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            m_reader.ShutdownThread();
            m_reader.Close();
        }
        RestoreToleratedError();
    }
    if (m_outFound) {
        SetToleratedError(kTolerateCancel);
        m_bufWriter.ShutdownThread();
        m_bufWriter.Close();
        m_fileWriter.ShutdownThread();
        m_fileWriter.Close();
        RestoreToleratedError();
    }
}

// Does nothing if no handle is open, and the list is kept in that case. Passing forgetNumber as
// false keeps m_current for a later reopen.
void CUsbLayer::CloseDevice(bool forgetNumber) {
    if (!m_kit.IsOpen()) return;
    m_kit.Close();
    m_devList.reset();
    m_opened = false;
    if (forgetNumber) m_current = -1;
}

// Always returns true.
bool CUsbLayer::Close() {
    StopPipes();
    CloseDevice(true);
    return true;
}

// A full open: close, configure, bind the reader and start its thread, then bind the buffered
// writer. The file writer pipe is not bound here.
bool CUsbLayer::Open(int deviceNumber) {
    Close();
    if (!OpenConfigured(deviceNumber)) return false;
    if (m_inFound) {
        if (!BindPipe(kReader)) return false;
        // This check prevents a second reader thread from being started.
        if (m_reading)
            Log("Thread already running\r\n");
        else
            StartReader();
    }
    if (m_outFound && !BindPipe(kBufferedWriter)) return false;
    return true;
}

// Returns the device count, or -1 on failure. The owner must be set before RegisterNotification,
// which needs a live window. Open(-1) relies on m_lastChosen: its Close forgets m_current, and
// OpenConfigured(-1) takes the choice Scan saved.
int CUsbLayer::Initialize(CMessageWindow* owner, bool askUser) {
    ClearLogText();
    if (m_opened) Close();
    if (owner) SetOwnerWindow(owner);
    RegisterNotification();
    const int n = Scan(askUser);
    if (n == 0) {
        m_current = -1;
        return -1;
    }
    return Open(-1) ? n : -1;
}

// The callback is kept unless dropCallback is true.
bool CUsbLayer::Exit(bool dropCallback) {
    Close();
    if (dropCallback) m_callback = nullptr;
    UnregisterNotification();
    return true;
}

CInterface* CUsbLayer::SetOwnerWindow(CMessageWindow* owner) {
    m_owner = owner;
    return this;
}

CInterface* CUsbLayer::SetHexMode(bool hexMode) {
    m_hexMode = hexMode;
    return this;
}

// The mode and the last choice are forgotten before scanning. The descriptor is logged only when a
// log window is set. m_current is then set back to the scan's choice, because a failed
// OpenConfigured sets it to -1.
bool CUsbLayer::Rescan(bool askUser) {
    m_mode = kModeUnknown;
    m_lastChosen = -1;
    if (Scan(askUser) == 0) return false;
    if (m_logWindow.load()) {
        Log("\r\nDevice number: %d\r\n", m_current);
        LogDeviceDescriptor();
    }
    OpenConfigured(-1);
    m_current = m_lastChosen;
    CMessageWindow* owner = m_owner.load();
    if (m_timerId != -1 && owner) owner->KillTimer(m_timerId);
    return true;
}

// Skipped while a nested scan is running. Otherwise the link closes, rescans and reopens with its
// pipes.
void CUsbLayer::Reconnect(bool askUser) {
    if (m_scanDepth > 1) return;
    Close();
    Rescan(askUser);
    Open(-1);
}

// ---- device changes ----

bool CUsbLayer::RegisterNotification() {
    // Registration needs a live owner window.
    CMessageWindow* owner = m_owner.load();
    if (!owner || !owner->IsWindow()) return false;
    UnregisterNotification();  // registering again replaces, never doubles, the events
    // The backend calls on its own thread: the event only travels on as a
    // posted message, so the GUI thread handles it and nothing waits for it.
    m_notification = CUsbIo::RegisterDeviceNotification([this](const UsbDeviceEvent& event) {
        CMessageWindow* window = m_owner.load();
        if (!window || !window->IsWindow()) return;
        // The message carries only an integer, so the device path is stored under a token; 0 means
        // there is no path.
        const std::uintptr_t token = event.devicePath.empty() ? 0 : MakeDeviceBroadcast(event.devicePath);
        window->PostMessage(WM_DEVICECHANGE, event.code, static_cast<std::intptr_t>(token));
    });
    // A zero handle means registration failed.
    if (m_notification == 0) {
        Log("Register device notification failed, errcode:%08X\r\n", 0u);
        return false;
    }
    return true;
}

void CUsbLayer::UnregisterNotification() {
    CUsbIo::UnregisterDeviceNotification(m_notification);
    m_notification = 0;
}

// Maps device event codes to their names; any other code gives "unknown".
const char* CUsbLayer::GetDeviceEventName(std::uint32_t event) {
    switch (event) {
    case DBT_DEVNODES_CHANGED:
        return "DBT_DEVNODES_CHANGED";
    case DBT_DEVICEARRIVAL:
        return "DBT_DEVICEARRIVAL";
    case DBT_DEVICEQUERYREMOVE:
        return "DBT_DEVICEQUERYREMOVE";
    case DBT_DEVICEQUERYREMOVEFAILED:
        return "DBT_DEVICEQUERYREMOVEFAILED";
    case DBT_DEVICEREMOVEPENDING:
        return "DBT_DEVICEREMOVEPENDING";
    case DBT_DEVICEREMOVECOMPLETE:
        return "DBT_DEVICEREMOVECOMPLETE";
    case DBT_DEVICETYPESPECIFIC:
        return "DBT_DEVICETYPESPECIFIC";
    case DBT_CUSTOMEVENT:
        return "DBT_CUSTOMEVENT";
    case DBT_USERDEFINED:
        return "DBT_USERDEFINED";
    default:
        return "unknown";
    }
}

// Changes that arrive through the window always ask the user.
bool CUsbLayer::OnDeviceChange(unsigned event, std::uintptr_t broadcastRecord, int timerId) {
    USB_DEVCHANGE record;
    record.event = event;
    record.broadcast = broadcastRecord;
    record.timerId = timerId;
    record.askUser = 1;
    return HandleDeviceChange(&record);
}

// When a timer id other than -1 is given, its timer is armed at 100 ms and the rescans below are
// skipped. With -1, an arrival or a removal rescans at once. A name shorter than 5 characters,
// which includes no token or an unknown token, ends with false after the event is logged.
bool CUsbLayer::HandleDeviceChange(const USB_DEVCHANGE* record) {
    if (!record) return false;
    m_timerId = record->timerId;
    CMessageWindow* owner = m_owner.load();
    if (m_timerId != -1 && owner) owner->SetTimer(m_timerId, 100);
    Log("OnDeviceChange message: %08X (%s)\r\n", record->event, GetDeviceEventName(record->event));
    const std::string name = record->broadcast ? BroadcastName(record->broadcast) : std::string();
    if (name.size() < 5) return false;
    const bool askUser = record->askUser != 0;
    if (record->event == DBT_DEVICEARRIVAL) {
        Log("USB device %s is available.\r\n", name.c_str());
        if (m_timerId == -1) Rescan(askUser);
    } else if (record->event == DBT_DEVICEREMOVECOMPLETE) {
        m_mode = kModeUnknown;
        if (m_timerId == -1) Rescan(askUser);
        Log("USB device %s removed.\r\n", name.c_str());
        // Cancellations from pipes that lose the device are tolerated from here on; the previous
        // value is not restored in this method.
        SetToleratedError(kTolerateCancel);
        if (strcasecmp(m_kit.GetDevicePathName().c_str(), name.c_str()) == 0) {
            Log("Driver interface closed\r\n\r\n");
            SetToleratedError(kTolerateCancel);
        }
    }
    return true;
}

// ---- vendor requests ----

bool CUsbLayer::VendorInRequest(void* buffer, int length, int request, int index) {
    // A device vendor request with Value 0. Short transfers are allowed, so the device may return
    // fewer bytes than length. A negative length is sent as 0.
    USBIO_CLASS_OR_VENDOR_REQUEST r{};
    r.Flags = USBIO_SHORT_TRANSFER_OK;
    r.Type = RequestTypeVendor;
    r.Recipient = RecipientDevice;
    r.Request = static_cast<std::uint8_t>(request);
    r.Value = 0;
    r.Index = static_cast<std::uint16_t>(index);
    std::uint32_t size = static_cast<std::uint32_t>(std::max(0, length));
    const UsbStatus status = m_kit.ClassOrVendorInRequest(buffer, size, &r);
    if (status != USBIO_ERR_SUCCESS) {
        ReportError(status, "sending vendor in request");
        return false;
    }
    return true;
}

// There is no data stage: the buffer is null and the size 0. Value and index are cut to 16 bits.
bool CUsbLayer::VendorOutRequest(int request, int index, int value) {
    USBIO_CLASS_OR_VENDOR_REQUEST r{};
    r.Flags = USBIO_SHORT_TRANSFER_OK;
    r.Type = RequestTypeVendor;
    r.Recipient = RecipientDevice;
    r.Request = static_cast<std::uint8_t>(request);
    r.Value = static_cast<std::uint16_t>(value);
    r.Index = static_cast<std::uint16_t>(index);
    std::uint32_t size = 0;
    const UsbStatus status = m_kit.ClassOrVendorOutRequest(nullptr, size, &r);
    if (status != USBIO_ERR_SUCCESS) {
        ReportError(status, "sending out request");
        return false;
    }
    return true;
}

// A reply whose first 4 characters are "Boot" means boot loader; anything else counts as the
// application. A failed request returns 0 and leaves m_mode unchanged.
int CUsbLayer::QueryDeviceMode() {
    char name[10] = {};
    if (!VendorInRequest(name, sizeof name, 6, 5)) return 0;
    m_mode = std::strncmp(name, "Boot", 4) == 0 ? kModeBootLoader : kModeApplication;
    return m_mode;
}

// No request is sent when the mode is already known to be the boot loader; an unknown mode still
// sends one.
bool CUsbLayer::StartBootLoader() {
    if (m_mode == kModeBootLoader) return true;
    return VendorOutRequest(0, 1, 0);
}

bool CUsbLayer::StartApplication() {
    if (m_mode == kModeApplication) return true;
    return VendorOutRequest(1, 1, 1);
}

// One reset is allowed per open: OpenDevice and Scan clear the flag, and it is set even when the
// reset fails.
bool CUsbLayer::ResetDevice() {
    if (m_resetDone) {
        Log("Device already reset !\r\n");
        return false;
    }
    const UsbStatus status = m_kit.ResetDevice();
    m_resetDone = true;
    if (status != USBIO_ERR_SUCCESS) {
        ReportError(status, "resetting device");
        return false;
    }
    return true;
}
