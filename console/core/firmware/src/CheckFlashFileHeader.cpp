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
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kLengthOffset = 8;
constexpr std::size_t kFlagsOffset = 10;
constexpr std::size_t kParameterAOffset = 12;
constexpr std::size_t kParameterBOffset = 16;
constexpr std::size_t kVendorIdOffset = 20;
constexpr std::size_t kProductIdOffset = 22;
constexpr std::size_t kManufacturerOffset = 24;
constexpr std::size_t kProductOffset = 84;
constexpr std::size_t kUsbTextWidth = 60;
constexpr std::size_t kSerialLowestOffset = 144;
constexpr std::size_t kVersionLowestOffset = 164;
constexpr std::size_t kVariantLowestOffset = 184;
constexpr std::size_t kSubvariantLowestOffset = 204;
constexpr std::size_t kRangeTextWidth = 10;
constexpr std::size_t kPermissionOffset = 224;
constexpr std::size_t kRefuseOffset = 228;

// Vendor IN request 6: device information.
constexpr int kDeviceInfoRequest = 6;
constexpr int kMasksIndex = 1;
constexpr int kVersionIndex = 2;
constexpr int kVariantIndex = 3;
constexpr int kSubvariantIndex = 4;
constexpr std::uint32_t kDeviceTextSize = 10;

// A text field ends at its first zero byte or, without one, at its width.
std::string TextOf(const std::uint8_t* p, std::size_t width) {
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
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

CCheckFlashFileHeader::CCheckFlashFileHeader(CMessageBox* owner, const std::string* filePath,
                                             CFlashDeviceLink* link) {
    Setup(owner, filePath, link);
}

void CCheckFlashFileHeader::Setup(CMessageBox* owner, const std::string* filePath, CFlashDeviceLink* link) {
    owner_ = owner;
    filePath_ = filePath;
    link_ = link;
}

std::int16_t CCheckFlashFileHeader::GetHeaderLength() const {
    return static_cast<std::int16_t>(ReadLe16(&header_[kLengthOffset]));
}

std::uint16_t CCheckFlashFileHeader::GetCheckFlags() const { return ReadLe16(&header_[kFlagsOffset]); }

std::uint32_t CCheckFlashFileHeader::GetParameterA() const { return ReadLe32(&header_[kParameterAOffset]); }

std::uint32_t CCheckFlashFileHeader::GetParameterB() const { return ReadLe32(&header_[kParameterBOffset]); }

std::string CCheckFlashFileHeader::Text(std::size_t offset, std::size_t width) const {
    return TextOf(&header_[offset], width);
}

bool CCheckFlashFileHeader::Fail(const std::string& text) {
    CMessageBox& box = owner_ != nullptr ? *owner_ : GetMessageBox();
    box.Show(text, "Error", MbButtons::Ok, MbIcon::Stop);
    return false;
}

bool CCheckFlashFileHeader::ReadHeader() {
    const std::string path = filePath_ != nullptr ? *filePath_ : std::string();
    // A FIFO or a device is refused at once: it could block or never end.
    int fd = -1;
    const suite::FileResult opened = suite::OpenRegularFile(path.c_str(), fd);
    if (!opened) return Fail(Format("Unable to open file !\r\n%s\r\n%s", path.c_str(), opened.Text()));
    std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "rb"));
    struct stat info {};
    if (!file || fstat(fileno(file.get()), &info) != 0) {
        const int error = errno;
        if (!file) close(fd);
        return Fail(Format("Unable to open file !\r\n%s\r\n%s", path.c_str(), std::strerror(error)));
    }
    fileSize_ = info.st_size;
    if (std::fread(header_.data(), 1, header_.size(), file.get()) != header_.size())
        return Fail("Unable to read file header !");
    return true;
}

bool CCheckFlashFileHeader::ReadDeviceInfo() {
    if (link_ == nullptr) return false;
    std::uint8_t masks[8] = {};
    if (!link_->VendorInRequest(masks, sizeof masks, kDeviceInfoRequest, kMasksIndex)) return false;
    permissionMask_ = ReadLe32(masks);
    refuseMask_ = ReadLe32(masks + 4);
    std::string* const texts[] = {&hardwareVersion_, &hardwareVariant_, &hardwareSubvariant_};
    const int indexes[] = {kVersionIndex, kVariantIndex, kSubvariantIndex};
    for (int i = 0; i < 3; ++i) {
        std::uint8_t text[kDeviceTextSize] = {};
        if (!link_->VendorInRequest(text, sizeof text, kDeviceInfoRequest, indexes[i])) return false;
        *texts[i] = TextOf(text, sizeof text);
    }
    return true;
}

bool CCheckFlashFileHeader::Check() {
    noProgramPhase_ = false;
    if (!ReadHeader()) return false;
    // The header length is where the payload starts: it must lie within the file.
    const std::int16_t headerLength = GetHeaderLength();
    if (std::memcmp(header_.data(), kMagic, kMagicSize) != 0 || headerLength < 0 || headerLength > fileSize_)
        return Fail("Not a valid ZUL file !");
    noProgramPhase_ = GetType() == kFlashTypeNoProgramPhase;
    if (HasFlag(FlashCheck::kNeedsDeviceInfo) && !ReadDeviceInfo())
        return Fail("Error in reading device info !");
    return CheckIdentity() && CheckRanges() && CheckMasks();
}

bool CCheckFlashFileHeader::CheckIdentity() {
    if (link_ == nullptr && (GetCheckFlags() & 0x003F) != 0) return Fail("No device attached !");
    const auto sameText = [this](std::uint16_t flag, const std::string& device, std::size_t offset,
                                 const char* format) {
        const std::string file = Text(offset, kUsbTextWidth);
        return !HasFlag(flag) || device == file || Fail(Format(format, device.c_str(), file.c_str()));
    };
    const auto sameId = [this](std::uint16_t flag, unsigned device, std::size_t offset, const char* format) {
        const unsigned file = ReadLe16(&header_[offset]);
        return !HasFlag(flag) || device == file || Fail(Format(format, device, file));
    };
    if (!sameText(FlashCheck::kManufacturer, link_ ? link_->GetManufacturer() : "", kManufacturerOffset,
                  "USB manufacturer strings do not match !\r\nDevice: %s\r\nFile: %s") ||
        !sameText(FlashCheck::kProduct, link_ ? link_->GetProduct() : "", kProductOffset,
                  "USB product strings do not match !\r\nDevice: %s\r\nFile: %s") ||
        !sameId(FlashCheck::kVendorId, link_ ? link_->GetVendorId() : 0, kVendorIdOffset,
                "USB vendor IDs do not match !\r\nDevice: 0x%04X\r\nFile: 0x%04X") ||
        !sameId(FlashCheck::kProductId, link_ ? link_->GetProductId() : 0, kProductIdOffset,
                "USB product IDs do not match !\r\nDevice: 0x%04X\r\nFile: 0x%04X"))
        return false;
    if (!HasFlag(FlashCheck::kSerialLowest | FlashCheck::kSerialHighest)) return true;
    return CheckRange(FlashCheck::kSerialLowest, kSerialLowestOffset, link_->GetSerial(),
                      "Serialnumber is not in the permitted range !\r\nLowest  SN: %s\r\nCurrent SN: %s",
                      "Serialnumber is not in the permitted range !\r\nHighest SN: %s\r\nCurrent SN: %s");
}

bool CCheckFlashFileHeader::CheckRanges() {
    return CheckRange(FlashCheck::kVersionLowest, kVersionLowestOffset, hardwareVersion_,
                      "HW version is not in the permitted range !\r\nLowest  HV: %s\r\nCurrent HV: %s",
                      "HW version is not in the permitted range !\r\nHighest HV: %s\r\nCurrent HV: %s") &&
           CheckRange(FlashCheck::kVariantLowest, kVariantLowestOffset, hardwareVariant_,
                      "HW variant is not in the permitted range !\r\nLowest  HV: %s\r\nCurrent HV: %s",
                      "HW variant is not in the permitted range !\r\nHighest HV: %s\r\nCurrent HV: %s") &&
           CheckRange(FlashCheck::kSubvariantLowest, kSubvariantLowestOffset, hardwareSubvariant_,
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
        if (current < lowest) return Fail(Format(lowestFormat, lowest.c_str(), current.c_str()));
    }
    if (HasFlag(static_cast<std::uint16_t>(lowestFlag << 1))) {
        const std::string highest = Text(offset + kRangeTextWidth, kRangeTextWidth);
        if (current > highest) return Fail(Format(highestFormat, highest.c_str(), current.c_str()));
    }
    return true;
}

bool CCheckFlashFileHeader::CheckMasks() {
    const std::uint32_t filePermission = ReadLe32(&header_[kPermissionOffset]);
    const std::uint32_t fileRefuse = ReadLe32(&header_[kRefuseOffset]);
    if (HasFlag(FlashCheck::kPermissionMask) && (filePermission & ~permissionMask_) != 0)
        return Fail(Format(
            "Bitmaskpermission rejected (permission bitmask) !\r\nFile      BM: %08X\r\nDevice BM: %08X",
            filePermission, permissionMask_));
    if (HasFlag(FlashCheck::kRefuseMask) && (refuseMask_ & ~fileRefuse) != 0)
        return Fail(
            Format("Bitmaskpermission rejected (refuse bitmask) !\r\nFile      BM: %08X\r\nDevice BM: %08X",
                   fileRefuse, refuseMask_));
    return true;
}
