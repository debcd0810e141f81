/*
 * Small helpers of the block transfer: the download's block header, waiting out the link's writer,
 * 16-bit positions extended past 65535, and the file error text used by whole-file writes and
 * copies.
 */
#include "transfer/BlockTransfer.h"

#include <chrono>
#include <thread>
#include <vector>

#include "suite/FileIO.h"

std::string FormatBlockHeader(std::uint64_t size) {
    const std::string digits = std::to_string(size);
    // The header counts the digits in one digit, so a size with ten or more digits gets the empty
    // text.
    if (digits.size() > 9) return std::string();
    return "CAL:DATA #" + std::to_string(digits.size()) + digits;
}

// Polls every millisecond with no time limit until the writer is idle.
void WaitWhileWriting(CTransferLink& link) {
    while (link.IsWriting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::int64_t CBlockPosition::Extend(std::int64_t position) {
    std::int64_t p = position;
    while (p < m_highest) p += 0x10000;
    m_highest = p;
    return p;
}

std::string FileErrorText(const std::string& path, const std::string& reason) {
    return "'" + path + "': " + reason;
}

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& error) {
    const suite::FileResult written = suite::WriteFileAtomically(path.c_str(), data, size);
    if (!written) error = FileErrorText(path, written.Text());
    return static_cast<bool>(written);
}

// The whole source is read first; a read error names the source path, a write error names the
// target.
bool CopyWholeFile(const std::string& from, const std::string& to, std::string& error) {
    std::vector<std::uint8_t> bytes;
    const suite::FileResult read = suite::ReadWholeFile(from.c_str(), bytes);
    if (!read) {
        error = FileErrorText(from, read.Text());
        return false;
    }
    return WriteWholeFile(to, bytes.data(), bytes.size(), error);
}
