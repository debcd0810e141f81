// The driver's state: whether it is open, the device list snapshot between
// lock and commit, and the table of open sensors. Each sensor's own calls
// are serialised by its session, so a worker thread and the GUI thread may
// use different sensors at once.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "OstrelSession.h"
#include "ostrel/Ostrel.h"
#include "usbio/CUsbIo.h"
#include "usbio/UsbIoTypes.h"

namespace {

// Implements the flat Zul C interface over one process-wide Driver record, guarded by a single
// mutex. ZulOpenDriver and ZulCloseDriver count references, and the last close drops every session
// and the device list. ZulLockDeviceList takes a snapshot of the sensors the backend enumerates.
// The list getters read only that snapshot, and ZulCommitDeviceList ends it. ZulOpenSensor starts
// an OstrelSession and files it under a new handle. Every per-sensor call fetches the session's
// shared pointer under the driver mutex, then works on the session outside it, so a ZulCloseSensor
// during a call leaves the session alive until that call returns.
struct DeviceInfo {
    std::string path;
    std::string type;
    std::string serial;
    std::int32_t flag = 0;
};

// openCount counts successful ZulOpenDriver calls. nextHandle starts at 1, so a handle of 0, which
// ZulOpenSensor writes on failure, never names a session. Handles only grow and are never reused.
struct Driver {
    std::mutex mutex;
    int openCount = 0;
    bool listLocked = false;
    std::vector<DeviceInfo> list;
    std::map<ZulHandle, std::shared_ptr<OstrelSession>> sessions;
    ZulHandle nextHandle = 1;
};

// A function-local static, built once on first use; C++11 makes that first construction
// thread-safe.
Driver& TheDriver() {
    static Driver driver;
    return driver;
}

// On any failure the result keeps only the path, with empty type and serial and flag 0, so a
// sensor that cannot be opened still appears in the list.
DeviceInfo Describe(IUsbBackend& backend, const std::string& path) {
    DeviceInfo info;
    info.path = path;
    UsbStatus status = USBIO_ERR_SUCCESS;
    const auto device = backend.OpenDevice(path, status);
    if (!device || status != USBIO_ERR_SUCCESS) return info;
    std::uint8_t descriptor[18] = {};
    std::uint32_t len = sizeof descriptor;
    // Type 1 is the 18-byte standard USB device descriptor; its bytes 15 and 16 are the string
    // indices of the product and the serial number.
    if (device->GetDescriptor(1, 0, 0, descriptor, len) != USBIO_ERR_SUCCESS || len < 18) return info;
    info.type = ReadStringDescriptor(*device, descriptor[15]);
    info.serial = ReadStringDescriptor(*device, descriptor[16]);
    // The application names itself; a boot loader cannot take commands.
    UsbControlSetup setup;
    setup.bmRequestType = 0xC0;
    setup.bRequest = 6;
    setup.wIndex = 5;
    std::uint8_t name[10] = {};
    std::uint32_t nameLen = sizeof name;
    // A failed transfer also yields flag 0, so only a sensor that answers, with a name not
    // starting with "Boot", counts as an application.
    const bool application = device->ControlTransfer(setup, name, nameLen, 1000) == USBIO_ERR_SUCCESS &&
                             std::strncmp(reinterpret_cast<const char*>(name), "Boot", 4) != 0;
    info.flag = application ? 1 : 0;
    return info;
}

// Truncates to size - 1 bytes and always ends with a NUL; for example, size 4 with "serial" gives
// "ser". A null target or a size of 0 writes nothing.
void CopyText(char* target, std::size_t size, const std::string& text) {
    if (!target || size == 0) return;
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// Named driver codes are checked first, then sensor errors packed as kSensorErrorBase | byte, for
// example base | 137 gives "Sensor error 137: unknown command.". Anything else is treated as a USB
// status, because sessions pass USB failures through cast to ZulStatus.
std::string ErrorText(ZulStatus status) {
    using namespace ostrel;
    switch (status) {
    case kSuccess:
        return "No error.";
    case kDriverNotOpen:
        return "The Ostrel driver is not open.";
    case kInvalidHandle:
        return "Invalid sensor handle.";
    case kDeviceNotFound:
        return "The sensor was not found.";
    case kTimeout:
        return "The sensor did not answer in time.";
    case kNoResult:
        return "No result is available.";
    case kWrongResultKind:
        return "The waiting result is of another kind.";
    case kBufferTooSmall:
        return "The buffer is too small for the result.";
    case kInvalidParameter:
        return "Invalid parameter.";
    case kListNotLocked:
        return "The device list is not locked.";
    default:
        break;
    }
    const auto code = static_cast<std::uint32_t>(status);
    if ((code & 0xFFFFFF00u) == static_cast<std::uint32_t>(kSensorErrorBase)) {
        const unsigned number = code & 0xFFu;
        const char* what = number == 1     ? "calibration data format error"
                           : number == 137 ? "unknown command"
                           : number == 140 ? "calibration data not present"
                           : number == 139 ? "flash programming error"
                                           : "command failed";
        return "Sensor error " + std::to_string(number) + ": " + what + ".";
    }
    char text[256];
    CUsbIo::GetErrorText(text, sizeof text, code);
    return text;
}

// Returns null both when the driver is closed and when the handle is unknown; callers report
// either case as kInvalidHandle. The returned copy keeps the session alive after the mutex is
// released.
std::shared_ptr<OstrelSession> Session(ZulHandle handle) {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.openCount == 0) return nullptr;
    const auto it = d.sessions.find(handle);
    return it == d.sessions.end() ? nullptr : it->second;
}

}  // namespace

ZulStatus ZulOpenDriver() {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> lock(d.mutex);
    // With no backend the open fails and the count stays unchanged, so no matching close is owed.
    if (!CurrentUsbBackend()) return ostrel::kDeviceNotFound;
    ++d.openCount;
    return ostrel::kSuccess;
}

ZulStatus ZulCloseDriver() {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> lock(d.mutex);
    // Closed as often as it is opened; the last close ends every session.
    if (d.openCount > 0 && --d.openCount == 0) {
        d.sessions.clear();
        d.list.clear();
        d.listLocked = false;
    }
    return ostrel::kSuccess;
}

// Returns the text length including its NUL whatever the buffer, so a caller can pass null to
// learn the size; "No error." gives 10.
std::int32_t ZulGetErrorText(ZulStatus status, char* buffer, std::int32_t size) {
    const std::string text = ErrorText(status);
    if (buffer && size > 0) CopyText(buffer, static_cast<std::size_t>(size), text);
    return static_cast<std::int32_t>(text.size() + 1);
}

ZulStatus ZulLockDeviceList() {
    Driver& d = TheDriver();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.openCount == 0) return ostrel::kDriverNotOpen;
    }
    const auto backend = CurrentUsbBackend();
    std::vector<DeviceInfo> list;
    if (backend) {
        for (const std::string& path : backend->EnumerateSensors()) list.push_back(Describe(*backend, path));
    }
    std::lock_guard<std::mutex> lock(d.mutex);
    d.list = std::move(list);
    d.listLocked = true;
    return ostrel::kSuccess;
}

ZulStatus ZulGetDeviceListLength(std::int32_t* count) {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> lock(d.mutex);
    // A null pointer is reported before the lock state is checked.
    if (!count) return ostrel::kInvalidParameter;
    if (!d.listLocked) return ostrel::kListNotLocked;
    *count = static_cast<std::int32_t>(d.list.size());
    return ostrel::kSuccess;
}

ZulStatus ZulGetDeviceInfo(std::int32_t index, char* descriptor, char* type, char* serial,
                           std::int32_t* flag) {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.listLocked) return ostrel::kListNotLocked;
    if (index < 0 || static_cast<std::size_t>(index) >= d.list.size()) return ostrel::kInvalidParameter;
    const DeviceInfo& info = d.list[static_cast<std::size_t>(index)];
    // Caller buffers must hold 640, 128 and 128 bytes; longer text is cut to fit. Null pointers
    // are skipped.
    CopyText(descriptor, 640, info.path);
    CopyText(type, 128, info.type);
    CopyText(serial, 128, info.serial);
    if (flag) *flag = info.flag;
    return ostrel::kSuccess;
}

ZulStatus ZulCommitDeviceList() {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.listLocked) return ostrel::kListNotLocked;
    // Only the flag is cleared; the snapshot stays until the next lock or the last driver close,
    // but the getters refuse it from now on.
    d.listLocked = false;
    return ostrel::kSuccess;
}

ZulStatus ZulOpenSensor(const char* descriptor, ZulHandle* handle) {
    // The handle is zeroed before any other check, so every later failure leaves 0 behind.
    if (!descriptor || !handle) return ostrel::kInvalidParameter;
    *handle = 0;
    Driver& d = TheDriver();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.openCount == 0) return ostrel::kDriverNotOpen;
    }
    // Opening the device and Start run without the driver mutex. A failed Start drops the session,
    // and with it the device.
    const auto backend = CurrentUsbBackend();
    if (!backend) return ostrel::kDeviceNotFound;
    UsbStatus usb = USBIO_ERR_SUCCESS;
    const auto device = backend->OpenDevice(descriptor, usb);
    if (!device) return ostrel::kDeviceNotFound;
    auto session = std::make_shared<OstrelSession>(device);
    const ZulStatus status = session->Start();
    if (status != ostrel::kSuccess) return status;
    std::lock_guard<std::mutex> lock(d.mutex);
    const ZulHandle h = d.nextHandle++;
    d.sessions[h] = session;
    *handle = h;
    return ostrel::kSuccess;
}

ZulStatus ZulCloseSensor(ZulHandle handle) {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> lock(d.mutex);
    // Does not check openCount; erasing drops the table's reference, and the session ends once no
    // running call holds it.
    return d.sessions.erase(handle) ? ostrel::kSuccess : ostrel::kInvalidHandle;
}

ZulStatus ZulEmptyAllBuffers(ZulHandle handle) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    s->DropResults();
    return ostrel::kSuccess;
}

ZulStatus ZulSendCommand(ZulHandle handle, const char* command, std::int32_t timeoutMs) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    if (!command) return ostrel::kInvalidParameter;
    return s->SendCommand(command, timeoutMs);
}

ZulStatus ZulSendBinaryBlock(ZulHandle handle, const char* command, const void* data, std::int32_t length,
                             std::int32_t timeoutMs) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    if (!command) return ostrel::kInvalidParameter;
    return s->SendBlock(command, data, length, timeoutMs);
}

ZulStatus ZulGetError(ZulHandle handle, std::int32_t* code) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    if (!code) return ostrel::kInvalidParameter;
    *code = s->LastError();
    return ostrel::kSuccess;
}

ZulStatus ZulEmptyErrorQueue(ZulHandle handle) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    s->ClearError();
    return ostrel::kSuccess;
}

ZulStatus ZulDataAvailable(ZulHandle handle, std::int32_t* flag) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    if (!flag) return ostrel::kInvalidParameter;
    *flag = s->HasResult() ? 1 : 0;
    return ostrel::kSuccess;
}

// Leaves the result queued. first receives its byte count and second is always 0.
ZulStatus ZulGetData(ZulHandle handle, std::int32_t* kind, std::int32_t* first, std::int32_t* second) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    OstrelSession::Result result;
    if (!s->PeekResult(result)) return ostrel::kNoResult;
    if (kind) *kind = result.kind;
    if (first) *first = static_cast<std::int32_t>(result.bytes.size());
    if (second) *second = 0;
    return ostrel::kSuccess;
}

ZulStatus ZulDiscardResult(ZulHandle handle) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    if (!s->HasResult()) return ostrel::kNoResult;
    s->PopResult();
    return ostrel::kSuccess;
}

ZulStatus ZulGetBinaryResultLength(ZulHandle handle, std::int32_t* length) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    if (!length) return ostrel::kInvalidParameter;
    OstrelSession::Result result;
    if (!s->PeekResult(result)) return ostrel::kNoResult;
    if (result.kind != ostrel::kBinaryResult) return ostrel::kWrongResultKind;
    *length = static_cast<std::int32_t>(result.bytes.size());
    return ostrel::kSuccess;
}

// The buffer must hold the whole result. On kBufferTooSmall the result stays queued for a retry;
// only a successful copy pops it. An empty binary result is accepted with a null buffer.
ZulStatus ZulGetBinaryResult(ZulHandle handle, void* buffer, std::int32_t size, std::int32_t* count) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    OstrelSession::Result result;
    if (!s->PeekResult(result)) return ostrel::kNoResult;
    if (result.kind != ostrel::kBinaryResult) return ostrel::kWrongResultKind;
    if (size < 0 || static_cast<std::size_t>(size) < result.bytes.size() ||
        (!buffer && !result.bytes.empty()))
        return ostrel::kBufferTooSmall;
    if (!result.bytes.empty()) std::memcpy(buffer, result.bytes.data(), result.bytes.size());
    if (count) *count = static_cast<std::int32_t>(result.bytes.size());
    s->PopResult();
    return ostrel::kSuccess;
}

// Called with a null buffer and size 0, returns the needed size including NUL, for example 7 for a
// 6-byte string. It returns 0 there when no string result waits or the handle is invalid.
// Otherwise it returns a status.
std::int32_t ZulGetStringResult(ZulHandle handle, char* buffer, std::int32_t size) {
    const auto s = Session(handle);
    OstrelSession::Result result;
    const bool string = s && s->PeekResult(result) && result.kind == ostrel::kStringResult;
    if (!buffer && size == 0) return string ? static_cast<std::int32_t>(result.bytes.size() + 1) : 0;
    if (!s) return ostrel::kInvalidHandle;
    if (!string) return s->HasResult() ? ostrel::kWrongResultKind : ostrel::kNoResult;
    // The size check includes room for the NUL, so CopyText never truncates here.
    if (!buffer || size < static_cast<std::int32_t>(result.bytes.size() + 1)) return ostrel::kBufferTooSmall;
    CopyText(buffer, static_cast<std::size_t>(size), result.bytes);
    s->PopResult();
    return ostrel::kSuccess;
}

ZulStatus ZulSendVendorOutRequest(ZulHandle handle, std::int32_t request, std::int32_t index,
                                  std::int32_t value) {
    const auto s = Session(handle);
    if (!s) return ostrel::kInvalidHandle;
    // No null checks are needed: the session casts request, index and value down to the setup
    // packet's field widths.
    return s->VendorOut(request, index, value);
}
