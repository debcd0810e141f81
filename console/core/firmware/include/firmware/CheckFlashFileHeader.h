#pragma once
// Reads the 236-byte "arhdr_01" header of a firmware file and checks it
// against the attached sensor before anything is sent to it.

#include "MessageBox.h"
#include "firmware/FlashDeviceLink.h"

#include <array>
#include <cstdint>
#include <string>

// Check flags: which header fields are compared with the sensor.
namespace FlashCheck {
constexpr std::uint16_t kVendorId = 0x0001;
constexpr std::uint16_t kProductId = 0x0002;
constexpr std::uint16_t kManufacturer = 0x0004;
constexpr std::uint16_t kProduct = 0x0008;
constexpr std::uint16_t kSerialLowest = 0x0010;
constexpr std::uint16_t kSerialHighest = 0x0020;
constexpr std::uint16_t kVersionLowest = 0x0040;
constexpr std::uint16_t kVersionHighest = 0x0080;
constexpr std::uint16_t kVariantLowest = 0x0100;
constexpr std::uint16_t kVariantHighest = 0x0200;
constexpr std::uint16_t kSubvariantLowest = 0x0400;
constexpr std::uint16_t kSubvariantHighest = 0x0800;
constexpr std::uint16_t kPermissionMask = 0x1000;
constexpr std::uint16_t kRefuseMask = 0x2000;
// Any of these needs the device information of vendor request 6.
constexpr std::uint16_t kNeedsDeviceInfo = 0x3FC0;
}  // namespace FlashCheck

// Image types of the header.
constexpr std::uint8_t kFlashTypeNoProgramPhase = 2;
constexpr std::uint8_t kFlashTypeContainer = 13;

class CCheckFlashFileHeader {
public:
    static constexpr std::size_t kHeaderSize = 236;
    using Header = std::array<std::uint8_t, kHeaderSize>;

    // owner: the box of the firmware dialog (null: the program's box); the
    // dialog keeps the file path and may change it between checks.
    CCheckFlashFileHeader(CMessageBox* owner = nullptr, const std::string* filePath = nullptr,
                          CFlashDeviceLink* link = nullptr);
    virtual ~CCheckFlashFileHeader() = default;

    void Setup(CMessageBox* owner, const std::string* filePath, CFlashDeviceLink* link);

    bool ReadHeader();
    bool ReadDeviceInfo();
    // The whole check; false after the first failed step, which has shown its message.
    bool Check();
    bool IsProgramSkipped() const { return m_noProgramPhase; }

    // Header fields, valid after a successful check.
    std::int16_t GetHeaderLength() const;
    std::uint16_t GetCheckFlags() const;
    std::uint32_t GetParameterA() const;
    std::uint32_t GetParameterB() const;
    std::uint8_t GetType() const { return m_header[232]; }
    const Header& GetHeader() const { return m_header; }

private:
    bool Fail(const std::string& text);
    bool HasFlag(std::uint16_t flag) const { return (GetCheckFlags() & flag) != 0; }
    std::string Text(std::size_t offset, std::size_t width) const;
    bool CheckIdentity();
    bool CheckRanges();
    bool CheckMasks();
    bool CheckRange(std::uint16_t lowestFlag, std::size_t lowestOffset, const std::string& current,
                    const char* lowestFormat, const char* highestFormat);

    Header m_header{};
    std::int64_t m_fileSize = 0;
    bool m_noProgramPhase = false;
    CMessageBox* m_owner = nullptr;
    const std::string* m_filePath = nullptr;
    CFlashDeviceLink* m_link = nullptr;
    std::uint32_t m_permissionMask = 0;
    std::uint32_t m_refuseMask = 0;
    std::string m_hardwareVersion;
    std::string m_hardwareVariant;
    std::string m_hardwareSubvariant;
};
