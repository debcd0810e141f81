/*
 * Runs single USB operations chosen from the debug menu and turns their results into text. Execute
 * maps each command id to a member or to a direct call on the link. Driver and configuration dumps
 * open their own CUsbIo handle on the link's current device, while pipe info, string and status
 * requests go through the link's kit device or its vendor requests. Descriptors are decoded from
 * tables of name, offset, width and format, which Fields turns into aligned lines. Text reaches
 * the link's log one line at a time through Log, and status replies go to the pane callback.
 */
#include "update/DebugCommands.h"

#include <algorithm>

#include "CFormat.h"
#include "CUsbLayer.h"
#include "usbio/CUsbIo.h"

namespace {

// Capacity of the buffers that receive a configuration descriptor block or a string descriptor.
constexpr std::uint32_t kMaxDescriptorBlock = 2047;
constexpr std::uint8_t kUndefinedStringIndex = 238;

// Formats for a value: decimal padded to two or four digits, upper-case hex with 0x, or two
// lower-case hex digits without a prefix.
enum class Shown { Dec2, Dec4, Hex2, Hex4, HexLower };

// One field of a descriptor: its name, its byte offset from the descriptor's start, its width and
// how its value is printed.
struct Field {
    const char* name;
    std::size_t offset;
    int width;  // bytes: 1 or 2 (little-endian)
    Shown shown;
};

// Names are left-aligned in 19 columns so the colons line up, and decimal values are indented by
// two spaces to line up with the 0x of hex values. The last return is reached only for a value
// outside the enum.
std::string FieldLine(const char* name, unsigned value, Shown shown) {
    switch (shown) {
    case Shown::Dec2:
        return FormatC("%-19s:   %02u\r\n", name, value);
    case Shown::Dec4:
        return FormatC("%-19s:   %04u\r\n", name, value);
    case Shown::Hex2:
        return FormatC("%-19s: 0x%02X\r\n", name, value);
    case Shown::Hex4:
        return FormatC("%-19s: 0x%04X\r\n", name, value);
    case Shown::HexLower:
        return FormatC("%-19s:   %02x\r\n", name, value);
    }
    return std::string();
}

unsigned ValueAt(const std::uint8_t* d, const Field& f) {
    // Two-byte fields are little-endian as USB stores them: bytes 0x34 then 0x12 give 0x1234.
    return f.width == 2 ? static_cast<unsigned>(d[f.offset] | (d[f.offset + 1] << 8)) : d[f.offset];
}

// The length and type bytes that every descriptor starts with; each dump prints them before its
// own table.
const Field kHead[] = {{"bLength", 0, 1, Shown::Dec2}, {"bDescriptorType", 1, 1, Shown::Hex2}};

// The offsets follow the standard USB device descriptor. String indexes are shown as numbers; the
// strings themselves come from the link in DumpDescriptor.
const Field kDeviceFields[] = {{"bcdUSB", 2, 2, Shown::Hex4},          {"bDeviceClass", 4, 1, Shown::Hex2},
                               {"bDeviceSubClass", 5, 1, Shown::Hex2}, {"bDeviceProtocol", 6, 1, Shown::Hex2},
                               {"bMaxPacketSize0", 7, 1, Shown::Dec2}, {"idVendor", 8, 2, Shown::Hex4},
                               {"idProduct", 10, 2, Shown::Hex4},      {"bcdDevice", 12, 2, Shown::Hex4},
                               {"iManufacturer", 14, 1, Shown::Dec2},  {"iProduct", 15, 1, Shown::Dec2},
                               {"iSerialNumber", 16, 1, Shown::Dec2}};
const Field kConfigurationFields[] = {
    {"wTotalLength", 2, 2, Shown::Dec4},        {"bNumInterfaces", 4, 1, Shown::Dec2},
    {"bConfigurationValue", 5, 1, Shown::Dec2}, {"iConfiguration", 6, 1, Shown::Dec2},
    {"bmAttributes", 7, 1, Shown::Hex2},        {"MaxPower", 8, 1, Shown::HexLower}};
const Field kInterfaceFields[] = {
    {"bInterfaceNumber", 2, 1, Shown::Dec2},   {"bAlternateSetting", 3, 1, Shown::Dec2},
    {"bNumEndpoints", 4, 1, Shown::Dec2},      {"bInterfaceClass", 5, 1, Shown::Hex2},
    {"bInterfaceSubClass", 6, 1, Shown::Hex2}, {"bInterfaceProtocol", 7, 1, Shown::Hex2},
    {"iInterface", 8, 1, Shown::Dec2}};
const Field kEndpointFields[] = {{"bEndpointAddress", 2, 1, Shown::Hex2},
                                 {"bmAttributes", 3, 1, Shown::Hex2},
                                 {"wMaxPacketSize", 4, 2, Shown::Dec4},
                                 {"bInterval", 6, 1, Shown::Dec2}};
// Offsets of the DFU functional descriptor; byte 3 is not shown.
const Field kDfuFields[] = {{"bmAttributes", 2, 1, Shown::Hex2},
                            {"wDetachTimeOut", 4, 2, Shown::Dec4},
                            {"wTransferSize", 6, 2, Shown::Dec2}};

// The array's size comes from its type, so each table is walked whole with no separate count to
// keep in step.
template <std::size_t N>
std::string Fields(const std::uint8_t* d, const Field (&fields)[N]) {
    std::string text;
    for (const Field& f : fields) text += FieldLine(f.name, ValueAt(d, f), f.shown);
    return text;
}

// Same layout as FieldLine but with 20 columns for the name, for configuration info whose values
// come from a struct rather than from raw bytes.
std::string InfoLine(const char* name, unsigned value, bool hex) {
    return hex ? FormatC("%-20s: 0x%02X\r\n", name, value) : FormatC("%-20s:   %02u\r\n", name, value);
}

}  // namespace

CDebugCommands::CDebugCommands(CUsbLayer& link, CMessageWindow* window, Pane pane, CMessageBox* box)
    : m_link(link), m_window(window), m_pane(std::move(pane)), m_box(box) {}

// Line by line: the link formats at most 999 characters at a time.
void CDebugCommands::Log(const std::string& text) {
    // Each piece runs up to and including its newline, and the last piece ends at the text's end:
    // "a\r\nbc" is logged as "a\r\n", then "bc".
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        // The piece is an argument to "%s", so a percent sign in it is printed and not read as a
        // format.
        m_link.Log("%s", text.substr(start, end - start).c_str());
        start = end;
    }
}

// Ids come from DebugCommand; kFont, kClearWindow and kBackgroundColor are not handled here and
// answer false, like unknown ids.
bool CDebugCommands::Execute(int id) {
    using namespace DebugCommand;
    switch (id) {
    case kScan:
        Scan();
        return true;
    case kDriverInfo:
        ShowDriverInfo();
        return true;
    case kDeviceDescriptor:
        ShowDeviceDescriptor();
        return true;
    case kConfigurationDescriptor:
        if (!ShowConfigurationDescriptor())
            (m_box ? *m_box : GetMessageBox())
                .Show("No Device found !", "Error", MbButtons::Ok, MbIcon::Stop);
        return true;
    case kResetDevice:
        m_link.ResetDevice();
        return true;
    case kPipeInfo:
        ShowPipeInfo();
        return true;
    case kOpenDevice:
        m_link.Initialize(m_window, true);
        return true;
    case kCloseDevice:
        m_link.Exit(true);
        return true;
    case kResetAll:
        // The vendor OUT requests are sent with their codes as they stand; their result is not
        // shown.
        m_link.VendorOutRequest(1, 0, 0);
        return true;
    case kDeviceClear:
        m_link.VendorOutRequest(8, 0, 0);
        return true;
    case kDownloadStatus:
        // Each status item passes its own request and index pair to ShowStatus; the title only
        // labels the reply.
        ShowStatus("Download finished ?: ", 4, 1);
        return true;
    case kChecksumStatus:
        ShowStatus("Checksum OK ?: ", 4, 2);
        return true;
    case kEraseStatus:
        ShowStatus("Manif.status 1 ?: ", 5, 1);
        return true;
    case kProgramStatus:
        ShowStatus("Manif.status 2 ?: ", 5, 2);
        return true;
    case kManifestationStatus:
        ShowStatus("Manif.status 4 ?: ", 5, 4);
        return true;
    case kProgressStatus:
        ShowStatus("Manif.status 3 ?: ", 5, 3);
        return true;
    case kTryStringDescriptor:
        TryStringDescriptor();
        return true;
    case kHardwareVersion:
        ShowHardwareVersion();
        return true;
    case kStartBootLoader:
        m_link.StartBootLoader();
        return true;
    case kStartApplication:
        m_link.StartApplication();
        return true;
    default:
        return false;
    }
}

void CDebugCommands::Scan() {
    Log("Scanning for attached USB devices:\r\n");
    // An owner window already set on the link is kept; only a link without one takes the debug
    // window.
    if (!m_link.HasOwnerWindow()) m_link.SetOwnerWindow(m_window);
    if (!m_link.Rescan(true)) Log("There are no USB devices attached to the driver.\r\n");
}

void CDebugCommands::ShowDriverInfo() {
    CUsbIo kit;
    USBIO_DRIVER_INFO info{};
    // A separate CUsbIo handle on the link's current device number, not the link's own kit device.
    UsbStatus status = kit.Open(m_link.GetCurrentDeviceNumber(), CUsbIo::CreateDeviceList());
    if (status == USBIO_ERR_SUCCESS) status = kit.GetDriverInfo(&info);
    if (status != USBIO_ERR_SUCCESS) {
        m_link.ReportError(status, "getting driver info");
        return;
    }
    Log("\r\n");
    // Each version is split into its high and low byte: 0x0213 is shown as 2.13.
    Log(FormatC("API    Version:      %X.%02X\r\n", info.APIVersion >> 8, info.APIVersion & 0xFF));
    Log(FormatC("Driver Version:      %X.%02X\r\n", info.DriverVersion >> 8, info.DriverVersion & 0xFF));
    Log(FormatC("Driver Build Number: %u\r\n", info.DriverBuildNumber));
    Log(FormatC("Flags:               %04X\r\n", info.Flags));
}

void CDebugCommands::ShowDeviceDescriptor() {
    Log(FormatC("\r\nDevice number: %d\r\n", m_link.GetCurrentDeviceNumber()));
    m_link.LogDeviceDescriptor();
}

bool CDebugCommands::ShowConfigurationDescriptor() {
    // Without a current device this answers false without sending any request, and Execute then
    // shows "No Device found !". A failed request also answers false, after the link has reported
    // it.
    if (m_link.GetCurrentDeviceNumber() < 0) return false;
    CUsbIo kit;
    std::uint8_t block[kMaxDescriptorBlock] = {};
    // size starts at the buffer's capacity; the value it holds after the call is the length passed
    // to DumpDescriptors.
    std::uint32_t size = sizeof block;
    UsbStatus status = kit.Open(m_link.GetCurrentDeviceNumber(), CUsbIo::CreateDeviceList());
    if (status == USBIO_ERR_SUCCESS) status = kit.GetConfigurationDescriptor(block, size);
    if (status != USBIO_ERR_SUCCESS) {
        m_link.ReportError(status, " getting configuration descriptor");
        return false;
    }
    DumpDescriptors(block, size);
    return true;
}

void CDebugCommands::ShowPipeInfo() {
    // The device is opened and configured with -1 before the query, and the results of these two
    // calls are not checked.
    m_link.OpenDevice(-1);
    m_link.SetConfiguration(-1);
    USBIO_CONFIGURATION_INFO info{};
    const UsbStatus status = m_link.GetKitDevice().GetConfigurationInfo(&info);
    if (status != USBIO_ERR_SUCCESS) {
        m_link.ReportError(status, "getting configuration info");
        return;
    }
    DumpConfigurationInfo(info);
}

void CDebugCommands::ShowStatus(const char* title, int request, int index) {
    // The reply is zeroed first and the request's result is not checked, so bytes that were not
    // written show as 00. All eight bytes are listed in hex.
    std::uint8_t reply[8] = {};
    m_link.VendorInRequest(reply, sizeof reply, request, index);
    std::string text = title;
    for (std::uint8_t b : reply) text += FormatC("%02X, ", b);
    m_pane(text + "\r\n");
}

void CDebugCommands::TryStringDescriptor() {
    std::uint8_t reply[kMaxDescriptorBlock] = {};
    std::uint32_t size = sizeof reply;
    const UsbStatus status = m_link.GetKitDevice().GetStringDescriptor(reply, size, kUndefinedStringIndex, 0);
    // The request's own outcome is shown, and a reply only when there is one.
    Log("\r\n");
    Log(FormatC("Error 0x%04X\r\n", status));
    Log(FormatC("Undefined String Descriptor (#%d):\r\n", kUndefinedStringIndex));
    if (status == USBIO_ERR_SUCCESS && size >= 2) {
        Log(FormatC("bLength        : 0x%02X\r\n", reply[0]));
        Log(FormatC("bDescriptorType: 0x%02X\r\n", reply[1]));
    }
}

void CDebugCommands::ShowHardwareVersion() {
    const char* const titles[] = {"HW version    : %s\r\n", "HW variant    : %s\r\n",
                                  "HW sub variant: %s\r\n", "Device Name   : %s\r\n"};
    for (int index = 2; index <= 5; ++index) {
        char text[11] = {};
        // Ten bytes are asked for in a zeroed buffer of eleven, so the last byte stays zero and
        // ends the text for %s. Indexes 2 to 5 map to titles 0 to 3.
        m_link.VendorInRequest(text, 10, 6, index);
        m_pane(FormatC(titles[index - 2], text));
    }
}

void CDebugCommands::DumpDescriptors(const std::uint8_t* block, std::size_t length) {
    std::size_t position = 0;
    while (position < length) {
        const std::size_t size = block[position];
        // A length of zero would never advance, and a length past the block would read beyond it;
        // either way the rest is hex dumped and the walk ends. Example: with 25 bytes and a length
        // of 9 at position 18, 9 > 7, so the last 7 bytes are dumped.
        if (size == 0 || size > length - position) {
            m_link.LogHexDump(block + position, length - position);
            return;
        }
        DumpDescriptor(block + position, size);
        position += size;
    }
}

void CDebugCommands::DumpDescriptor(const std::uint8_t* d, std::size_t length) {
    // A one-byte descriptor has no type byte, so it falls to the unknown branch with type 0.
    const std::uint8_t type = length > 1 ? d[1] : 0;
    Log("\r\n");
    // Logs the title, then answers whether the length is exactly as expected; otherwise the whole
    // descriptor is hex dumped and its fields are not read.
    auto sized = [&](const char* title, std::size_t expected) {
        Log(title);
        if (length == expected) return true;
        Log("Invalid Descriptor size!\r\n");
        m_link.LogHexDump(d, length);
        return false;
    };
    switch (type) {
    case 1:
        if (!sized("Device Descriptor:\r\n", 18)) return;
        // The device fields need the full 18 bytes that sized has just checked; bNumConfigurations
        // at offset 17 follows the strings from the link.
        Log(Fields(d, kHead) + Fields(d, kDeviceFields));
        Log(FormatC("%-19s: %s\r\n", "Manufacturer", m_link.GetManufacturer().c_str()));
        Log(FormatC("%-19s: %s\r\n", "Product", m_link.GetProduct().c_str()));
        Log(FormatC("%-19s: %s\r\n", "Serialnumber", m_link.GetSerial().c_str()));
        Log(FieldLine("bNumConfigurations", d[17], Shown::Dec2));
        return;
    case 2:
        if (sized("Configuration Descriptor:\r\n", 9))
            Log(Fields(d, kHead) + Fields(d, kConfigurationFields));
        return;
    case 3: {
        Log("String Descriptor:\r\n");
        std::string text = Fields(d, kHead) + "DescriptorContents :   ";
        // Every second byte from offset 2 is taken as a character, which is the low byte of each
        // UTF-16LE code unit of a USB string.
        for (std::size_t i = 2; i < length; i += 2) text += static_cast<char>(d[i]);
        Log(text + "\r\n");
        return;
    }
    case 4:
        if (sized("Interface Descriptor:\r\n", 9)) Log(Fields(d, kHead) + Fields(d, kInterfaceFields));
        return;
    case 5:
        // A longer endpoint descriptor still shows its seven standard bytes, then the extra bytes
        // from offset 7 in hex. A shorter one fails the size check and is only hex dumped.
        if (length > 7) {
            Log("Endpoint Descriptor:\r\n");
            Log(Fields(d, kHead) + Fields(d, kEndpointFields));
            Log("Descriptor size is to large!\r\n");
            m_link.LogHexDump(d + 7, length - 7);
        } else if (sized("Endpoint Descriptor:\r\n", 7)) {
            Log(Fields(d, kHead) + Fields(d, kEndpointFields));
        }
        return;
    case 0x21:
        if (sized("DFU Functional Descriptor:\r\n", 8)) Log(Fields(d, kHead) + Fields(d, kDfuFields));
        return;
    default:
        Log("Unknown Descriptor:\r\n");
        // Length and type are printed from the walk's own values, so a descriptor of any type is
        // still shown whole.
        Log(FormatC("Descriptor length:   %02u\r\n", static_cast<unsigned>(length)));
        Log(FormatC("Descriptor Type:   0x%02X\r\n", type));
        m_link.LogHexDump(d, length);
        return;
    }
}

void CDebugCommands::DumpConfigurationInfo(const USBIO_CONFIGURATION_INFO& info) {
    std::string text = "Configuration Information:\r\n\r\n";
    text += FormatC("%-20s:   %02u\r\n\r\n", "NbOfInterfaces", info.NbOfInterfaces);
    // Both loops stop at the reported count or at the array's size, whichever is smaller. A count
    // beyond the array is still printed above, but only the array's entries are listed.
    for (std::uint32_t i = 0; i < info.NbOfInterfaces && i < USBIO_MAX_INTERFACES; ++i) {
        const auto& itf = info.InterfaceInfo[i];
        text += FormatC("Interface %u Information:   \r\n", i);
        text += InfoLine("InterfaceNumber", itf.InterfaceNumber, false) +
                InfoLine("AlternateSetting", itf.AlternateSetting, false) +
                InfoLine("Class", itf.Class, true) + InfoLine("SubClass", itf.SubClass, true) +
                InfoLine("Protocol", itf.Protocol, true) +
                InfoLine("NumberOfPipes", itf.NumberOfPipes, false);
    }
    text += FormatC("\r\n\r\n%-20s:   %02u\r\n", "NbOfPipes", info.NbOfPipes);
    for (std::uint32_t i = 0; i < info.NbOfPipes && i < USBIO_MAX_PIPES; ++i) {
        const auto& pipe = info.PipeInfo[i];
        text += FormatC("\r\nPipe %u Information:   \r\n", i);
        text += FormatC("%-20s:   %04u\r\n", "MaximumPacketSize", pipe.MaximumPacketSize) +
                InfoLine("EndpointAddress", pipe.EndpointAddress, true) +
                InfoLine("Interval", pipe.Interval, false) +
                FormatC("%-20s:   %04u\r\n", "MaximumTransferSize", pipe.MaximumTransferSize) +
                InfoLine("PipeType", pipe.PipeType, true) +
                InfoLine("InterfaceNumber", pipe.InterfaceNumber, false);
    }
    // The whole report goes in one call, and Log splits it into lines for the link.
    Log(text);
}
