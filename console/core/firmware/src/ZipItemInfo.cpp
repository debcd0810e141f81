/*
 * Turns the raw fields of a zip directory entry into the attribute bits and the times, in 100 ns
 * steps since 1601, that ZipItem carries. ZipAttributesFrom and DosStampToFileTime read the
 * central directory values. ApplyExtendedTimestamp then overwrites the DOS-derived times with any
 * Unix seconds that an extended-timestamp block holds, each converted by UnixTimeToFileTime.
 */
#include "ZipItemInfo.h"

#include "LittleEndian.h"

#include "firmware/ZipReader.h"

#include <ctime>

namespace {

// One second is 10,000,000 ticks of 100 ns; together with kSeconds1601To1970 this shifts Unix
// seconds to the 1601 epoch, so Unix second 0 becomes 116444736000000000.
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;
constexpr std::int64_t kSeconds1601To1970 = 11644473600LL;

std::uint32_t Bit(bool set, std::uint32_t bit) { return set ? bit : 0; }

}  // namespace

std::uint32_t ZipAttributesFrom(std::uint32_t a, std::uint32_t versionMadeBy) {
    // The host sits in the high byte. By default the low attribute word is ignored and the Unix
    // mode in the high 16 bits decides: the directory type bit, and the owner write bit, whose
    // absence means read-only.
    const std::uint32_t host = versionMadeBy >> 8;
    bool directory = (a & 0x40000000U) != 0;
    bool readOnly = (a & 0x800000U) == 0;
    bool hidden = false;
    bool system = false;
    bool archive = true;
    // Hosts that store DOS attributes in the low byte: MS-DOS, Mac (classic), NTFS, VFAT.
    if (host == 0 || host == 7 || host == 11 || host == 14) {
        readOnly = (a & 0x01) != 0;
        hidden = (a & 0x02) != 0;
        system = (a & 0x04) != 0;
        directory = (a & 0x10) != 0;
        archive = (a & 0x20) != 0;
    }
    return Bit(directory, kZipAttrDirectory) | Bit(archive, kZipAttrArchive) | Bit(hidden, kZipAttrHidden) |
           Bit(readOnly, kZipAttrReadOnly) | Bit(system, kZipAttrSystem);
}

std::uint64_t DosStampToFileTime(std::uint16_t date, std::uint16_t time) {
    std::tm local{};
    // Bits 15-9 of the date count years from 1980, bits 8-5 the month and bits 4-0 the day. The
    // time packs hours, minutes and halved seconds, so time 0x6C0F gives 13:32:30. tm_isdst -1
    // lets mktime decide on daylight saving.
    local.tm_year = ((date >> 9) & 0x7F) + 1980 - 1900;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = (time >> 11) & 0x1F;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    local.tm_isdst = -1;
    // mktime would roll an impossible date over into a real one.
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 59)
        return 0;
    const std::time_t utc = std::mktime(&local);
    if (utc == static_cast<std::time_t>(-1)) return 0;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(utc) + kSeconds1601To1970) * kTicksPerSecond;
}

std::uint64_t UnixTimeToFileTime(std::int32_t seconds) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(seconds) + kSeconds1601To1970) *
           kTicksPerSecond;
}

void ApplyExtendedTimestamp(const std::uint8_t* extra, std::size_t length, ZipItem& item) {
    constexpr std::uint16_t kExtendedTimestampId = 0x5455;  // "UT"
    std::size_t offset = 0;
    // Walks the extra field's blocks of id, size and data, skipping other blocks by their stated
    // size; only the first extended-timestamp block counts. Bits 0, 1 and 2 of its flags name the
    // write, access and creation times, stored in that order with absent ones left out, so flags
    // 0x05 put the write time at data+1 and the creation time at data+5.
    while (extra != nullptr && offset + 4 < length) {
        const std::uint16_t id = ReadLe16(extra + offset);
        const std::size_t stated = ReadLe16(extra + offset + 2);
        const std::size_t data = offset + 4;
        if (id != kExtendedTimestampId) {
            offset = data + stated;
            continue;
        }
        const std::size_t end = data + stated < length ? data + stated : length;
        if (data >= end) return;
        const std::uint8_t flags = extra[data];
        std::uint64_t* const times[] = {&item.writeTime, &item.accessTime, &item.creationTime};
        std::size_t at = data + 1;
        for (int bit = 0; bit < 3; ++bit) {
            if ((flags & (1U << bit)) == 0) continue;
            if (at + 4 > end) return;  // the block holds fewer times than its flags name
            *times[bit] = UnixTimeToFileTime(static_cast<std::int32_t>(ReadLe32(extra + at)));
            at += 4;
        }
        return;
    }
}
