/*
 * Checks a firmware file's header against the attached sensor before anything is flashed. Check
 * reads the first 236 bytes and verifies the magic text and the payload offset against the file
 * size. When a range or mask flag is set, it fetches the device information over vendor request 6.
 * It then compares the USB identity, the version ranges and the bit masks in that order, stopping
 * at the first failure. Each failure is reported once through Fail, using the owner's box or the
 * global one. The getters decode fields from the stored header in little-endian order.
 */
#include "firmware/CheckFlashFileHeader.h"

#include "LittleEndian.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "suite/FileIO.h"

namespace {

// Header layout (little-endian).
constexpr char kMagic[] = "arhdr_01";
// Compares the 8 text bytes only, not the NUL that ends kMagic.
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kLengthOffset = 8;
constexpr std::size_t kFlagsOffset = 10;
constexpr std::size_t kParameterAOffset = 12;
constexpr std::size_t kParameterBOffset = 16;
constexpr std::size_t kVendorIdOffset = 20;
constexpr std::size_t kProductIdOffset = 22;
// Manufacturer occupies bytes 24..83 and product bytes 84..143, each 60 bytes wide.
constexpr std::size_t kManufacturerOffset = 24;
constexpr std::size_t kProductOffset = 84;
constexpr std::size_t kUsbTextWidth = 60;
// Each range has a 10-byte lowest bound followed by a 10-byte highest bound: serial 144..163,
// version 164..183, variant 184..203, subvariant 204..223.
constexpr std::size_t kSerialLowestOffset = 144;
constexpr std::size_t kVersionLowestOffset = 164;
constexpr std::size_t kVariantLowestOffset = 184;
constexpr std::size_t kSubvariantLowestOffset = 204;
constexpr std::size_t kRangeTextWidth = 10;
constexpr std::size_t kPermissionOffset = 224;
constexpr std::size_t kRefuseOffset = 228;

// Vendor IN request 6: device information.
constexpr int kDeviceInfoRequest = 6;
// Index 1 answers two 32-bit masks (8 bytes); indexes 2 to 4 each answer a 10-byte text.
constexpr int kMasksIndex = 1;
constexpr int kVersionIndex = 2;
constexpr int kVariantIndex = 3;
constexpr int kSubvariantIndex = 4;
constexpr std::uint32_t kDeviceTextSize = 10;

// A text field ends at its first zero byte or, without one, at its width.
std::string TextOf(const std::uint8_t* p, std::size_t width) {
    // A field with no zero byte keeps all of its width; for example, 10 text bytes stay 10
    // characters.
    const void* zero = std::memchr(p, 0, width);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p) : width;
    return std::string(reinterpret_cast<const char*>(p), length);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Output longer than 511 characters is cut off, and the result is always NUL-terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

struct FileCloser {
    // Closing the FILE also closes the descriptor that fdopen received.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

CCheckFlashFileHeader::CCheckFlashFileHeader(CMessageBox* owner, const std::string* filePath,
                                             CFlashDeviceLink* link) {
    Setup(owner, filePath, link);
}

void CCheckFlashFileHeader::Setup(CMessageBox* owner, const std::string* filePath, CFlashDeviceLink* link) {
    // The pointers are stored, not owned; the path is dereferenced at each ReadHeader, so changes
    // to it reach the next check.
    m_owner = owner;
    m_filePath = filePath;
    m_link = link;
}

std::int16_t CCheckFlashFileHeader::GetHeaderLength() const {
    // Read as signed, so a stored value of 0x8000 or more becomes negative, which Check refuses.
    return static_cast<std::int16_t>(ReadLe16(&m_header[kLengthOffset]));
}

std::uint16_t CCheckFlashFileHeader::GetCheckFlags() const { return ReadLe16(&m_header[kFlagsOffset]); }

std::uint32_t CCheckFlashFileHeader::GetParameterA() const { return ReadLe32(&m_header[kParameterAOffset]); }

std::uint32_t CCheckFlashFileHeader::GetParameterB() const { return ReadLe32(&m_header[kParameterBOffset]); }

std::string CCheckFlashFileHeader::Text(std::size_t offset, std::size_t width) const {
    return TextOf(&m_header[offset], width);
}

bool CCheckFlashFileHeader::Fail(const std::string& text) {
    // Always returns false, so callers can write return Fail(...) or chain it with ||.
    CMessageBox& box = m_owner != nullptr ? *m_owner : GetMessageBox();
    box.Show(text, "Error", MbButtons::Ok, MbIcon::Stop);
    return false;
}

bool CCheckFlashFileHeader::ReadHeader() {
    // A null path is tried as an empty one.
    const std::string path = m_filePath != nullptr ? *m_filePath : std::string();
    // A FIFO or a device is refused at once: it could block or never end.
    int fd = -1;
    const suite::FileResult opened = suite::OpenRegularFile(path.c_str(), fd);
    if (!opened) return Fail(Format("Unable to open file !\r\n%s\r\n%s", path.c_str(), opened.Text()));
    std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "rb"));
    struct stat info {};
    if (!file || fstat(fileno(file.get()), &info) != 0) {
        // Saved first, because close could change errno.
        const int error = errno;
        // Once fdopen succeeds, the unique_ptr closes both the FILE and the descriptor; only on
        // its failure is the descriptor closed here.
        if (!file) close(fd);
        return Fail(Format("Unable to open file !\r\n%s\r\n%s", path.c_str(), std::strerror(error)));
    }
    m_fileSize = info.st_size;
    // A file shorter than 236 bytes fails here.
    if (std::fread(m_header.data(), 1, m_header.size(), file.get()) != m_header.size())
        return Fail("Unable to read file header !");
    return true;
}

bool CCheckFlashFileHeader::ReadDeviceInfo() {
    // Shows no message itself; Check reports the failure.
    if (m_link == nullptr) return false;
    std::uint8_t masks[8] = {};
    if (!m_link->VendorInRequest(masks, sizeof masks, kDeviceInfoRequest, kMasksIndex)) return false;
    // Bytes 0..3 hold the permission mask and bytes 4..7 the refuse mask.
    m_permissionMask = ReadLe32(masks);
    m_refuseMask = ReadLe32(masks + 4);
    std::string* const texts[] = {&m_hardwareVersion, &m_hardwareVariant, &m_hardwareSubvariant};
    const int indexes[] = {kVersionIndex, kVariantIndex, kSubvariantIndex};
    for (int i = 0; i < 3; ++i) {
        // Zero-filled, so a shorter reply ends the text where the reply stopped.
        std::uint8_t text[kDeviceTextSize] = {};
        if (!m_link->VendorInRequest(text, sizeof text, kDeviceInfoRequest, indexes[i])) return false;
        *texts[i] = TextOf(text, sizeof text);
    }
    return true;
}

bool CCheckFlashFileHeader::Check() {
    // Reset first, so a failed check never leaves an earlier result behind.
    m_noProgramPhase = false;
    if (!ReadHeader()) return false;
    // The header length is where the payload starts: it must lie within the file.
    const std::int16_t headerLength = GetHeaderLength();
    // Example: a header length of 300 in a 200-byte file is refused; a length equal to the file
    // size passes with an empty payload.
    if (std::memcmp(m_header.data(), kMagic, kMagicSize) != 0 || headerLength < 0 ||
        headerLength > m_fileSize)
        return Fail("Not a valid ZUL file !");
    m_noProgramPhase = GetType() == kFlashTypeNoProgramPhase;
    // 0x3FC0 covers the version, variant and subvariant bounds and both masks; the USB identity
    // and serial come from the link without this request.
    if (HasFlag(FlashCheck::kNeedsDeviceInfo) && !ReadDeviceInfo())
        return Fail("Error in reading device info !");
    return CheckIdentity() && CheckRanges() && CheckMasks();
}

bool CCheckFlashFileHeader::CheckIdentity() {
    // 0x003F covers the vendor ID, product ID, manufacturer, product and both serial flags, so the
    // serial range below is reached only with a link.
    if (m_link == nullptr && (GetCheckFlags() & 0x003F) != 0) return Fail("No device attached !");
    const auto sameText = [this](std::uint16_t flag, const std::string& device, std::size_t offset,
                                 const char* format) {
        const std::string file = Text(offset, kUsbTextWidth);
        // An unset flag passes; a mismatch shows both values and gives false.
        return !HasFlag(flag) || device == file || Fail(Format(format, device.c_str(), file.c_str()));
    };
    const auto sameId = [this](std::uint16_t flag, unsigned device, std::size_t offset, const char* format) {
        const unsigned file = ReadLe16(&m_header[offset]);
        return !HasFlag(flag) || device == file || Fail(Format(format, device, file));
    };
    // The || chain stops at the first mismatch, so only one message appears.
    if (!sameText(FlashCheck::kManufacturer, m_link ? m_link->GetManufacturer() : "", kManufacturerOffset,
                  "USB manufacturer strings do not match !\r\nDevice: %s\r\nFile: %s") ||
        !sameText(FlashCheck::kProduct, m_link ? m_link->GetProduct() : "", kProductOffset,
                  "USB product strings do not match !\r\nDevice: %s\r\nFile: %s") ||
        !sameId(FlashCheck::kVendorId, m_link ? m_link->GetVendorId() : 0, kVendorIdOffset,
                "USB vendor IDs do not match !\r\nDevice: 0x%04X\r\nFile: 0x%04X") ||
        !sameId(FlashCheck::kProductId, m_link ? m_link->GetProductId() : 0, kProductIdOffset,
                "USB product IDs do not match !\r\nDevice: 0x%04X\r\nFile: 0x%04X"))
        return false;
    // Without either serial flag, the serial is never read from the link.
    if (!HasFlag(FlashCheck::kSerialLowest | FlashCheck::kSerialHighest)) return true;
    return CheckRange(FlashCheck::kSerialLowest, kSerialLowestOffset, m_link->GetSerial(),
                      "Serialnumber is not in the permitted range !\r\nLowest  SN: %s\r\nCurrent SN: %s",
                      "Serialnumber is not in the permitted range !\r\nHighest SN: %s\r\nCurrent SN: %s");
}

bool CCheckFlashFileHeader::CheckRanges() {
    // Compares against the texts from ReadDeviceInfo; when no range flag is set, each CheckRange
    // passes untouched.
    return CheckRange(FlashCheck::kVersionLowest, kVersionLowestOffset, m_hardwareVersion,
                      "HW version is not in the permitted range !\r\nLowest  HV: %s\r\nCurrent HV: %s",
                      "HW version is not in the permitted range !\r\nHighest HV: %s\r\nCurrent HV: %s") &&
           CheckRange(FlashCheck::kVariantLowest, kVariantLowestOffset, m_hardwareVariant,
                      "HW variant is not in the permitted range !\r\nLowest  HV: %s\r\nCurrent HV: %s",
                      "HW variant is not in the permitted range !\r\nHighest HV: %s\r\nCurrent HV: %s") &&
           CheckRange(FlashCheck::kSubvariantLowest, kSubvariantLowestOffset, m_hardwareSubvariant,
                      "HW subvariant is not in the permitted range !\r\nLowest  HV: %s\r\nCurrent HV: %s",
                      "HW subvariant is not in the permitted range !\r\nHighest HV: %s\r\nCurrent HV: %s");
}

// The lowest bound is at offset, the highest right behind it; the highest
// flag is the lowest one shifted left. Texts compare byte by byte.
bool CCheckFlashFileHeader::CheckRange(std::uint16_t lowestFlag, std::size_t offset,
                                       const std::string& current, const char* lowestFormat,
                                       const char* highestFormat) {
    if (HasFlag(lowestFlag)) {
        const std::string lowest = Text(offset, kRangeTextWidth);
        // Comparison is byte by byte, not numeric: "10" sorts below "9", so the current value "9"
        // fails a lowest bound of "10" only if the bytes say so.
        if (current < lowest) return Fail(Format(lowestFormat, lowest.c_str(), current.c_str()));
    }
    // Example: kVersionLowest 0x0040 shifted gives kVersionHighest 0x0080.
    if (HasFlag(static_cast<std::uint16_t>(lowestFlag << 1))) {
        const std::string highest = Text(offset + kRangeTextWidth, kRangeTextWidth);
        if (current > highest) return Fail(Format(highestFormat, highest.c_str(), current.c_str()));
    }
    return true;
}

bool CCheckFlashFileHeader::CheckMasks() {
    const std::uint32_t filePermission = ReadLe32(&m_header[kPermissionOffset]);
    const std::uint32_t fileRefuse = ReadLe32(&m_header[kRefuseOffset]);
    // Every bit the file asks for must be granted by the device: file 0x05 with device 0x04 leaves
    // 0x01 and is rejected.
    if (HasFlag(FlashCheck::kPermissionMask) && (filePermission & ~m_permissionMask) != 0)
        return Fail(Format(
            "Bitmaskpermission rejected (permission bitmask) !\r\nFile      BM: %08X\r\nDevice BM: %08X",
            filePermission, m_permissionMask));
    // Every bit the device refuses must also be set in the file: device 0x02 with file 0x00 leaves
    // 0x02 and is rejected.
    if (HasFlag(FlashCheck::kRefuseMask) && (m_refuseMask & ~fileRefuse) != 0)
        return Fail(
            Format("Bitmaskpermission rejected (refuse bitmask) !\r\nFile      BM: %08X\r\nDevice BM: %08X",
                   fileRefuse, m_refuseMask));
    return true;
}
