/*
 * Downloads a calibration file to the sensor: `Start` reads the file whole and checks its size,
 * then writes the block header; each `SendNextPiece` writes the next piece of at most `kPieceSize`
 * bytes and waits until the link has sent it. `m_sent` and `m_bytes` carry the progress between
 * calls, `IsFinalResult` judges the sensor's answer against that progress, and `Stop` ends the
 * download and frees the bytes.
 */
#include "transfer/BlockDownload.h"

#include <algorithm>
#include <filesystem>

#include "suite/FileIO.h"
#include "transfer/BlockTransfer.h"

namespace {

// The size both of the file and of the sensor's limit, the path in the usual file error form.
std::string TooLargeText(const std::string& path, std::uint64_t size) {
    return FileErrorText(path, "The file holds " + std::to_string(size) + " bytes; a sensor holds at most " +
                                   std::to_string(kMaxCalibrationDataLength) + " bytes of calibration data.");
}

}  // namespace

bool CBlockDownload::ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes.clear();
    // A file too large for any sensor is not even read.
    std::error_code unknown;
    // The error_code form does not throw; when the size is unknown the check is skipped and
    // reading the file reports the reason.
    const std::uintmax_t size = std::filesystem::file_size(path, unknown);
    if (!unknown && size > kMaxCalibrationDataLength) {
        error = TooLargeText(path, size);
        return false;
    }
    // A FIFO or device would block or never end: only regular files are read.
    const suite::FileResult read = suite::ReadWholeFile(path.c_str(), bytes);
    if (!read) {
        error = FileErrorText(path, read.Text());
        return false;
    }
    // The size is checked again after reading, so a file that grew past the limit since
    // `file_size` is still refused.
    if (bytes.size() > kMaxCalibrationDataLength) {  // it grew meanwhile
        error = TooLargeText(path, bytes.size());
        bytes.clear();
        return false;
    }
    return true;
}

bool CBlockDownload::Start(const std::string& path, std::string& error) {
    // Any earlier download is ended first, and its bytes are dropped before the new file is read.
    Stop();
    m_sent = 0;
    if (!ReadFile(path, m_bytes, error)) {
        Stop();
        return false;
    }
    // Set before the header is written; a failed write calls `Stop`, which clears it again.
    m_running = true;
    // For 4096 bytes this is "CAL:DATA #44096", the byte count the pieces that follow must match.
    const std::string header = FormatBlockHeader(m_bytes.size());
    if (!m_link.Write(header.data(), static_cast<int>(header.size()))) {
        Stop();
        error = "The sensor link did not take the data.";
        return false;
    }
    WaitWhileWriting(m_link);
    return true;
}

long CBlockDownload::SendNextPiece(std::string& error) {
    if (!m_running || IsComplete()) return 0;
    // For 10000 bytes the pieces are 4096, 4096 and 1808; the next call answers 0.
    const std::size_t n = std::min<std::size_t>(kPieceSize, m_bytes.size() - m_sent);
    if (!m_link.Write(m_bytes.data() + m_sent, static_cast<int>(n))) {
        error = "The sensor link did not take the data.";
        return -1;
    }
    WaitWhileWriting(m_link);
    // Advanced only after the link took the piece, so a piece that failed is not counted as sent.
    m_sent += n;
    return static_cast<long>(n);
}

void CBlockDownload::Stop() {
    m_running = false;
    m_bytes.clear();
    m_bytes.shrink_to_fit();
}

// An error ends the download at any point; a success counts only when `m_sent` equals the file's
// size, otherwise it is logged and false is answered.
bool CBlockDownload::IsFinalResult(bool success) {
    if (!success || IsComplete()) return true;
    m_link.Log("A success result after " + std::to_string(m_sent) + " of " + std::to_string(m_bytes.size()) +
               " bytes of the block download is not its final result; the download goes on.");
    return false;
}
