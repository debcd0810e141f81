#pragma once
// Item attributes and times as the zip directory and extra fields carry them.

#include <cstddef>
#include <cstdint>

struct ZipItem;

// Windows attribute bits from the external attributes and the host (the
// version-made-by field shifted right by 8).
std::uint32_t ZipAttributesFrom(std::uint32_t externalAttributes, std::uint32_t versionMadeBy);

// A DOS date and time, taken as local time, in 100 ns steps since 1601 UTC;
// 0 for a stamp that names no valid date.
std::uint64_t DosStampToFileTime(std::uint16_t date, std::uint16_t time);

// Seconds since 1970-01-01 UTC in 100 ns steps since 1601.
std::uint64_t UnixTimeToFileTime(std::int32_t seconds);

// Replaces the times that an extended-timestamp ("UT") block of the extra
// field carries. Reads only within the block's stated size and the buffer.
void ApplyExtendedTimestamp(const std::uint8_t* extra, std::size_t length, ZipItem& item);
