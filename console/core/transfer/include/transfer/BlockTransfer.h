#pragma once
// Small pieces of the block transfer between the console and a sensor: the
// IEEE 488.2 definite-length block header of a download, the extension of
// 16-bit block positions past 65535, and whole-file writes that never leave
// a half-written file.
#include <cstdint>
#include <string>

#include "suite/SensorLimits.h"
#include "transfer/TransferLink.h"

// What a tool answers when a transfer is asked for while another one runs:
// the sensor would take the second one's bytes as part of the first.
constexpr const char* kTransferRunningText =
    "A transfer with the sensor is running; wait until it has ended.";

// The largest calibration data buffer a sensor holds, in bytes.
constexpr std::uint64_t kMaxCalibrationDataLength = suite::sensor::kCalibrationDataBytes;

// "CAL:DATA #<digits><size>", e.g. "CAL:DATA #44096"; an empty file gives
// "CAL:DATA #10". The header counts the size's digits in one digit: a size
// of 10^9 bytes or more has no header (answers an empty text).
std::string FormatBlockHeader(std::uint64_t size);
static_assert(kMaxCalibrationDataLength < 1000000000, "every size a sensor takes has a header");

// Waits until the link's writer has sent everything it was given.
void WaitWhileWriting(CTransferLink& link);

// A reply block's 16-bit position made absolute: a position that goes
// backwards counts as wrapped past 65535.
class CBlockPosition {
public:
    void Reset() { m_highest = 0; }
    // The absolute position of a data block; it becomes the highest seen.
    std::int64_t Extend(std::int64_t position);
    std::int64_t GetHighest() const { return m_highest; }

private:
    std::int64_t m_highest = 0;
};

// "'<path>': <reason>", the form of every file error of the transfer tools.
std::string FileErrorText(const std::string& path, const std::string& reason);

// Writes the bytes into `path` as a whole or not at all (the suite's atomic
// file write); on failure `error` holds the text ("'<path>': <reason>").
bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& error);
// Copies a whole regular file the same way.
bool CopyWholeFile(const std::string& from, const std::string& to, std::string& error);
