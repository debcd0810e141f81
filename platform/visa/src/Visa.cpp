// Our VISA library: resource managers, find lists and instrument sessions in
// one handle table. USB resources are the sensors on the USB layer (their
// names carry vendor ID, product ID and serial number); TCPIP resources are
// the "host:port" pairs that ZUL_VISA_TCPIP_RESOURCES lists (separated by
// ';'), named TCPIP0::<host>::<port>::INSTR and reached over plain TCP.
// Reads end on the count, on END (the line feed that ends a message outside
// a definite-length block) or, when enabled, on the termination character.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MessageReader.h"
#include "VisaTransport.h"
#include "usbio/UsbBackend.h"
#include "visa/VisaTypes.h"

namespace {

// Every new session starts with this read and write timeout. viOpen also passes it to the TCP
// connector, since the open timeout argument is not used.
constexpr std::uint32_t kDefaultTimeoutMs = 2000;

// One found instrument. viOpen and viGetAttribute take a non-empty usbPath to mean USB. Host and
// port are filled only by TcpResources, and the three descriptor strings only by UsbResources.
struct Resource {
    std::string name;
    std::string usbPath;  // empty for TCPIP
    std::string host, port;
    std::string manufacturer, model, serial;
};

// One handle-table entry; kind says which fields count. For find lists and sessions, manager is
// the resource manager that made them, so viClose on that manager closes them as well.
struct Object {
    enum Kind { Manager, FindList, Instrument } kind;
    ViSession manager = 0;
    // Find list
    std::vector<std::string> names;
    // Index of the name viFindNext hands out next. viFindRsrc already returned names[0], so it
    // starts at 1.
    std::size_t next = 0;
    // Instrument
    Resource resource;
    std::shared_ptr<VisaTransport> transport;
    std::uint32_t timeoutMs = kDefaultTimeoutMs;
    MessageReader reader;
    MessageReader::LineEnd lineEnd;
    std::mutex io;  // one read or write at a time
};

// Shared by every call. The mutex guards objects, locks and nextHandle, and lockReleased is
// notified each time a lock entry is erased so that viLock waiters check again.
struct Library {
    std::mutex mutex;
    std::condition_variable lockReleased;
    std::map<ViSession, std::shared_ptr<Object>> objects;
    std::map<std::string, ViSession> locks;  // resource name -> owner session
    ViSession nextHandle = 1;
};

Library& Lib() {
    static Library* library = new Library;  // lives as long as the process: workers may be in a call
    return *library;
}

// Hands back a shared copy taken under the library mutex, so the caller may use the object after
// unlocking and even after viClose erases it. A handle of another kind counts as unknown: a find
// list passed to viRead gives VI_ERROR_INV_OBJECT.
std::shared_ptr<Object> Find(ViObject handle, Object::Kind kind) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    const auto it = lib.objects.find(handle);
    if (it == lib.objects.end() || it->second->kind != kind) return nullptr;
    return it->second;
}

ViSession Add(std::shared_ptr<Object> object) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    const ViSession h = lib.nextHandle++;
    lib.objects[h] = std::move(object);
    return h;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The standard's expression: '?' one character, '*' any run, the rest itself
// (letters in either case).
bool Matches(const char* expression, const char* text) {
    // The end of the expression matches only the end of the text, so "USB0" does not match
    // "USB0::0x1234::0x0001::A1::INSTR" but "USB0*" does.
    if (*expression == '\0') return *text == '\0';
    // A '*' first tries an empty run, then consumes one text character and tries again,
    // backtracking through every split.
    if (*expression == '*') return Matches(expression + 1, text) || (*text && Matches(expression, text + 1));
    if (*text == '\0') return false;
    if (*expression == '?' || std::toupper(static_cast<unsigned char>(*expression)) ==
                                  std::toupper(static_cast<unsigned char>(*text)))
        return Matches(expression + 1, text + 1);
    return false;
}

// Lists each sensor the current backend enumerates. Each one is opened to read its 18-byte device
// descriptor and the manufacturer, product and serial strings at the indexes in d[14], d[15] and
// d[16]. A sensor that cannot be opened or returns fewer than 18 bytes is left out without error,
// and a null backend gives an empty list.
std::vector<Resource> UsbResources() {
    std::vector<Resource> found;
    const auto backend = CurrentUsbBackend();
    if (!backend) return found;
    for (const std::string& path : backend->EnumerateSensors()) {
        UsbStatus status = USBIO_ERR_SUCCESS;
        const auto device = backend->OpenDevice(path, status);
        if (!device) continue;
        std::uint8_t d[18] = {};
        std::uint32_t len = sizeof d;
        if (device->GetDescriptor(1, 0, 0, d, len) != USBIO_ERR_SUCCESS || len < 18) continue;
        Resource r;
        r.usbPath = path;
        r.manufacturer = ReadStringDescriptor(*device, d[14]);
        r.model = ReadStringDescriptor(*device, d[15]);
        r.serial = ReadStringDescriptor(*device, d[16]);
        char name[256];
        // Vendor and product IDs are little-endian pairs at offsets 8 and 10, so bytes 0x34, 0x12
        // give 0x1234. A sensor with product 0x0001 and serial "A1" is then named
        // "USB0::0x1234::0x0001::A1::INSTR".
        std::snprintf(name, sizeof name, "USB0::0x%04X::0x%04X::%s::INSTR", d[8] | (d[9] << 8),
                      d[10] | (d[11] << 8), r.serial.c_str());
        r.name = name;
        found.push_back(r);
    }
    return found;
}

// Reads ZUL_VISA_TCPIP_RESOURCES afresh on each call and makes one resource per ';'-separated
// "host:port" item.
std::vector<Resource> TcpResources() {
    std::vector<Resource> found;
    const char* list = std::getenv("ZUL_VISA_TCPIP_RESOURCES");
    std::string text = list ? list : "";
    std::size_t pos = 0;
    // Looping while pos <= size also reads the item after the last ';', or the whole text when
    // there is none; setting pos past size ends the loop. For "a:1;;b:2" the items are "a:1", ""
    // and "b:2", and the empty one is skipped.
    while (pos <= text.size()) {
        const auto end = text.find(';', pos);
        const std::string item = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() + 1 : end + 1;
        // Splitting at the last colon lets the host contain colons: "fe80::1:5025" gives host
        // "fe80::1" and port "5025". An item without a colon is skipped, while "h:" gives an empty
        // port.
        const auto colon = item.rfind(':');
        if (item.empty() || colon == std::string::npos) continue;
        Resource r;
        r.host = item.substr(0, colon);
        r.port = item.substr(colon + 1);
        r.name = "TCPIP0::" + r.host + "::" + r.port + "::INSTR";
        found.push_back(r);
    }
    return found;
}

// USB sensors come first, then TCPIP entries, so find lists report them in that order and viOpen
// takes the first name that matches. Each call enumerates anew.
std::vector<Resource> AllResources() {
    std::vector<Resource> all = UsbResources();
    for (const Resource& r : TcpResources()) all.push_back(r);
    return all;
}

// Copies at most VI_FIND_BUFLEN - 1 bytes and always terminates, so a longer name is cut to 255
// characters. A null target is ignored.
void CopyName(char* target, const std::string& name) {
    if (!target) return;
    const std::size_t n = std::min<std::size_t>(name.size(), VI_FIND_BUFLEN - 1);
    std::memcpy(target, name.data(), n);
    target[n] = '\0';
}

// The lock on the session's resource, if another session holds it.
bool LockedByOther(ViSession session, const std::string& resource) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    const auto it = lib.locks.find(resource);
    return it != lib.locks.end() && it->second != session;
}

void ReleaseLock(ViSession session, const std::string& resource) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    const auto it = lib.locks.find(resource);
    if (it != lib.locks.end() && it->second == session) {
        lib.locks.erase(it);
        lib.lockReleased.notify_all();
    }
}

// Erases the entry under the library mutex but releases the resource lock only after unlocking it,
// because ReleaseLock takes the same non-recursive mutex itself.
void CloseOne(ViSession handle) {
    std::shared_ptr<Object> object;
    {
        Library& lib = Lib();
        std::lock_guard<std::mutex> lock(lib.mutex);
        const auto it = lib.objects.find(handle);
        if (it == lib.objects.end()) return;
        object = it->second;
        lib.objects.erase(it);
    }
    if (object->kind == Object::Instrument) ReleaseLock(handle, object->resource.name);
}

}  // namespace

extern "C" {

// For programs that set up their own USB layer (tests, demos): the backend
// this library uses from now on.
__attribute__((visibility("default"))) void zulVisaSetUsbBackend(
    const std::shared_ptr<IUsbBackend>* backend) {
    // A null argument clears the backend, so the next CurrentUsbBackend call picks one again from
    // the simulated bus, the starter or libusb.
    SetUsbBackend(backend ? *backend : nullptr);
}

__attribute__((visibility("default"))) ViStatus viOpenDefaultRM(ViSession* vi) {
    if (!vi) return VI_ERROR_INV_OBJECT;
    auto manager = std::make_shared<Object>();
    manager->kind = Object::Manager;
    *vi = Add(manager);
    return VI_SUCCESS;
}

__attribute__((visibility("default"))) ViStatus viFindRsrc(ViSession sesn, const char* expr, ViFindList* vi,
                                                           ViUInt32* retCnt, char* desc) {
    // Outputs are zeroed first, so every failing return leaves 0 in them.
    if (vi) *vi = 0;
    if (retCnt) *retCnt = 0;
    if (!Find(sesn, Object::Manager)) return VI_ERROR_INV_OBJECT;
    if (!expr || !*expr) return VI_ERROR_INV_EXPR;
    auto list = std::make_shared<Object>();
    list->kind = Object::FindList;
    list->manager = sesn;
    for (const Resource& r : AllResources())
        if (Matches(expr, r.name.c_str())) list->names.push_back(r.name);
    if (list->names.empty()) return VI_ERROR_RSRC_NFOUND;
    // The first name is returned here and counted in retCnt; viFindNext continues from the second.
    CopyName(desc, list->names[0]);
    list->next = 1;
    if (retCnt) *retCnt = static_cast<ViUInt32>(list->names.size());
    const ViSession h = Add(list);
    if (vi) *vi = h;
    return VI_SUCCESS;
}

__attribute__((visibility("default"))) ViStatus viFindNext(ViFindList vi, char* desc) {
    const auto list = Find(vi, Object::FindList);
    if (!list) return VI_ERROR_INV_OBJECT;
    if (list->next >= list->names.size()) return VI_ERROR_RSRC_NFOUND;
    CopyName(desc, list->names[list->next++]);
    return VI_SUCCESS;
}

// The access mode and open timeout are not used. Opening never waits for a lock, and the TCP
// connector gets kDefaultTimeoutMs.
__attribute__((visibility("default"))) ViStatus viOpen(ViSession sesn, const char* name, ViAccessMode,
                                                       ViUInt32, ViSession* vi) {
    if (vi) *vi = 0;
    if (!Find(sesn, Object::Manager)) return VI_ERROR_INV_OBJECT;
    if (!name || !vi) return VI_ERROR_INV_RSRC_NAME;
    const std::string wanted = Upper(name);
    // Names of other interface kinds are turned away before any enumeration. The comparison below
    // is on the whole upper-cased name, so "usb0::0x1234::..." opens the same sensor.
    if (wanted.rfind("USB", 0) != 0 && wanted.rfind("TCPIP", 0) != 0) return VI_ERROR_INV_RSRC_NAME;
    for (const Resource& r : AllResources()) {
        if (Upper(r.name) != wanted) continue;
        auto session = std::make_shared<Object>();
        session->kind = Object::Instrument;
        session->manager = sesn;
        session->resource = r;
        ViStatus status = VI_SUCCESS;
        if (!r.usbPath.empty()) {
            UsbStatus usb = USBIO_ERR_SUCCESS;
            // The device is opened again by path. If it cannot be opened now, the result is
            // VI_ERROR_RSRC_NFOUND rather than the USB status.
            const auto device = CurrentUsbBackend()->OpenDevice(r.usbPath, usb);
            if (!device) return VI_ERROR_RSRC_NFOUND;
            session->transport = MakeUsbTransport(device, status);
        } else {
            session->transport = MakeTcpTransport(TcpConnectorTo(r.host, r.port, kDefaultTimeoutMs), status);
        }
        // Returns the status the transport factory set when it produced no transport; nothing is
        // added to the table.
        if (!session->transport) return status;
        *vi = Add(session);
        return VI_SUCCESS;
    }
    return VI_ERROR_RSRC_NFOUND;
}

// Closing a manager also closes every find list and session it made, which releases their locks.
// Owned handles are gathered under the library mutex and closed after it is released, because
// CloseOne locks it itself.
__attribute__((visibility("default"))) ViStatus viClose(ViObject vi) {
    std::shared_ptr<Object> object;
    std::vector<ViSession> owned;
    {
        Library& lib = Lib();
        std::lock_guard<std::mutex> lock(lib.mutex);
        const auto it = lib.objects.find(vi);
        if (it == lib.objects.end()) return VI_ERROR_INV_OBJECT;
        object = it->second;
        if (object->kind == Object::Manager)
            for (const auto& entry : lib.objects)
                if (entry.second->manager == vi && entry.first != vi) owned.push_back(entry.first);
    }
    for (ViSession h : owned) CloseOne(h);
    CloseOne(vi);
    return VI_SUCCESS;
}

// Only instrument sessions have attributes. The type behind state depends on attr: ViUInt32 for
// the timeout, one byte for the termination character, unsigned short for its enable flag, and a
// 256-byte char buffer for each text attribute.
__attribute__((visibility("default"))) ViStatus viGetAttribute(ViObject vi, ViAttr attr, void* state) {
    const auto s = Find(vi, Object::Instrument);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (!state) return VI_ERROR_NSUP_ATTR;
    const bool usb = !s->resource.usbPath.empty();
    const std::string* text = nullptr;
    switch (attr) {
    case VI_ATTR_TMO_VALUE:
        *static_cast<ViUInt32*>(state) = s->timeoutMs;
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
        *static_cast<unsigned char*>(state) = s->lineEnd.character;
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        *static_cast<unsigned short*>(state) = s->lineEnd.enabled ? 1 : 0;
        return VI_SUCCESS;
    case VI_ATTR_RSRC_NAME:
        text = &s->resource.name;
        break;
    case VI_ATTR_MANF_NAME:
        if (usb) text = &s->resource.manufacturer;
        break;
    case VI_ATTR_MODEL_NAME:
        if (usb) text = &s->resource.model;
        break;
    case VI_ATTR_USB_SERIAL_NUM:
        if (usb) text = &s->resource.serial;
        break;
    default:
        break;
    }
    if (!text) return VI_ERROR_NSUP_ATTR;
    CopyName(static_cast<char*>(state), *text);
    return VI_SUCCESS;
}

// Holds the session's io mutex, so a change never lands in the middle of a read or write on this
// session.
__attribute__((visibility("default"))) ViStatus viSetAttribute(ViObject vi, ViAttr attr, ViAttrState state) {
    const auto s = Find(vi, Object::Instrument);
    if (!s) return VI_ERROR_INV_OBJECT;
    std::lock_guard<std::mutex> io(s->io);
    switch (attr) {
    case VI_ATTR_TMO_VALUE:
        // ViAttrState is 64 bits wide, so values past 32 bits are refused rather than cut. A
        // timeout of 0 makes a read with nothing buffered fail at once with VI_ERROR_TMO.
        if (state > 0xFFFFFFFFull) return VI_ERROR_NSUP_ATTR_STATE;
        s->timeoutMs = static_cast<std::uint32_t>(state);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
        if (state > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
        s->lineEnd.character = static_cast<unsigned char>(state);
        return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
        if (state > 1) return VI_ERROR_NSUP_ATTR_STATE;
        s->lineEnd.enabled = state == 1;
        return VI_SUCCESS;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
}

// Only exclusive locks exist here, and the key arguments are ignored.
__attribute__((visibility("default"))) ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout,
                                                       const char*, char*) {
    const auto s = Find(vi, Object::Instrument);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (lockType != VI_EXCLUSIVE_LOCK) return VI_ERROR_INV_LOCK_TYPE;
    Library& lib = Lib();
    std::unique_lock<std::mutex> lock(lib.mutex);
    const std::string& name = s->resource.name;
    // Waits up to `timeout` ms for the resource to be free. The predicate also holds when vi
    // already owns the lock, so locking twice succeeds and leaves one entry that a single viUnlock
    // removes.
    const bool free = lib.lockReleased.wait_for(lock, std::chrono::milliseconds(timeout), [&] {
        const auto it = lib.locks.find(name);
        return it == lib.locks.end() || it->second == vi;
    });
    if (!free) return VI_ERROR_TMO;
    // The library mutex is still held from the wait, so no other session can take the lock between
    // the check and this store.
    lib.locks[name] = vi;
    return VI_SUCCESS;
}

__attribute__((visibility("default"))) ViStatus viUnlock(ViSession vi) {
    const auto s = Find(vi, Object::Instrument);
    if (!s) return VI_ERROR_INV_OBJECT;
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    const auto it = lib.locks.find(s->resource.name);
    if (it == lib.locks.end() || it->second != vi) return VI_ERROR_SESN_NLOCKED;
    lib.locks.erase(it);
    lib.lockReleased.notify_all();
    return VI_SUCCESS;
}

__attribute__((visibility("default"))) ViStatus viWrite(ViSession vi, const unsigned char* buf, ViUInt32 cnt,
                                                        ViUInt32* retCnt) {
    if (retCnt) *retCnt = 0;
    const auto s = Find(vi, Object::Instrument);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (LockedByOther(vi, s->resource.name)) return VI_ERROR_RSRC_LOCKED;
    std::lock_guard<std::mutex> io(s->io);
    // A new command: the reply read next must be its own.
    ViStatus status = s->reader.DropEarlierReplies(*s->transport, s->timeoutMs);
    // The command is written only when dropping earlier replies succeeded; otherwise that failure
    // is returned and nothing is sent.
    if (status == VI_SUCCESS)
        status = s->transport->Write(std::string(reinterpret_cast<const char*>(buf), cnt), s->timeoutMs);
    if (status == VI_SUCCESS && retCnt) *retCnt = cnt;
    return status;
}

__attribute__((visibility("default"))) ViStatus viRead(ViSession vi, unsigned char* buf, ViUInt32 cnt,
                                                       ViUInt32* retCnt) {
    if (retCnt) *retCnt = 0;
    const auto s = Find(vi, Object::Instrument);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (LockedByOther(vi, s->resource.name)) return VI_ERROR_RSRC_LOCKED;
    std::lock_guard<std::mutex> io(s->io);
    ViUInt32 got = 0;
    const ViStatus status = s->reader.Read(*s->transport, buf, cnt, got, s->timeoutMs, s->lineEnd);
    // got is passed back even on failure, so bytes delivered before a time-out or transport error
    // are counted.
    if (retCnt) *retCnt = got;
    return status;
}

// Device clear: what the instrument sent and nobody read yet is dropped, and
// so is what it still sends for earlier commands (over USB it is told to
// drop it, over TCP the session gets a new connection); the next read starts
// a new message.
__attribute__((visibility("default"))) ViStatus viClear(ViSession vi) {
    const auto s = Find(vi, Object::Instrument);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (LockedByOther(vi, s->resource.name)) return VI_ERROR_RSRC_LOCKED;
    std::lock_guard<std::mutex> io(s->io);
    // The reader forgets its buffered bytes and framing before the transport clear, so the next
    // read starts a new message even when the clear fails.
    return s->reader.DeviceClear(*s->transport, s->timeoutMs);
}

// The handle is ignored, and desc must hold VI_FIND_BUFLEN bytes. A status without an entry gets a
// generic text and VI_WARN_UNKNOWN_STATUS instead of VI_SUCCESS.
__attribute__((visibility("default"))) ViStatus viStatusDesc(ViObject, ViStatus status, char* desc) {
    static const std::map<ViStatus, const char*> texts = {
        {VI_SUCCESS, "Operation completed successfully."},
        {VI_SUCCESS_TERM_CHAR, "The specified termination character was read."},
        {VI_SUCCESS_MAX_CNT, "The number of bytes read is equal to the input count."},
        {VI_WARN_EXT_FUNC_NIMPL,
         "The operation succeeded, but a lower level driver did not implement the extended functionality."},
        {VI_ERROR_SYSTEM_ERROR, "Unknown system error."},
        {VI_ERROR_INV_OBJECT, "The given session or object reference is invalid."},
        {VI_ERROR_RSRC_LOCKED, "The resource is locked by another session."},
        {VI_ERROR_INV_EXPR, "Invalid expression specified for search."},
        {VI_ERROR_RSRC_NFOUND,
         "Insufficient location information or the resource is not present in the system."},
        {VI_ERROR_INV_RSRC_NAME, "Invalid resource reference specified."},
        {VI_ERROR_TMO, "Timeout expired before operation completed."},
        {VI_ERROR_NSUP_ATTR,
         "The specified attribute is not defined or supported by the referenced resource."},
        {VI_ERROR_NSUP_ATTR_STATE, "The specified state of the attribute is not valid."},
        {VI_ERROR_INV_LOCK_TYPE, "The specified type of lock is not supported by this resource."},
        {VI_ERROR_IO, "Could not perform operation because of I/O error."},
        {VI_ERROR_INV_FMT, "A format specifier in the format string is invalid."},
        {VI_ERROR_NSUP_OPER, "The given session or object reference does not support this operation."},
        {VI_ERROR_SESN_NLOCKED, "The current session did not have any lock on the resource."},
        {VI_ERROR_CONN_LOST, "The connection for the given session has been lost."},
    };
    if (!desc) return VI_ERROR_INV_OBJECT;
    const auto it = texts.find(status);
    CopyName(desc, it != texts.end() ? it->second : "Unknown status value.");
    return it != texts.end() ? VI_SUCCESS : VI_WARN_UNKNOWN_STATUS;
}

}  // extern "C"
