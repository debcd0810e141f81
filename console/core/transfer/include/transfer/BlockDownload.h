#pragma once
// A file downloaded into the sensor as one IEEE 488.2 definite-length block:
// the "CAL:DATA #" header announces the file's size, pieces of at most 4096
// bytes follow, and the sensor answers with one result once it has them all.
// The file is read once, before the header, so the pieces carry exactly the
// bytes the header announced whatever happens to the file meanwhile.
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/TransferLink.h"

class CBlockDownload {
public:
    static constexpr std::size_t kPieceSize = 4096;

    explicit CBlockDownload(CTransferLink& link) : m_link(link) {}
    CBlockDownload(const CBlockDownload&) = delete;
    CBlockDownload& operator=(const CBlockDownload&) = delete;

    // Reads the regular file `path` whole into `bytes`: false, with the
    // reason naming the file in `error`, when it cannot be read or holds more
    // than a sensor holds (kMaxCalibrationDataLength). A file that is too
    // large is refused by its size, before it is read.
    static bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

    // Reads the regular file `path` (ReadFile) and sends the header. False, with the
    // reason in `error`, when the file cannot be read or is larger than a
    // sensor holds (kMaxCalibrationDataLength; nothing is sent then), or the
    // link does not take the header.
    bool Start(const std::string& path, std::string& error);
    // Sends the next piece and waits until the link has written it. Answers
    // the bytes sent, 0 once everything is sent, -1 when the link did not
    // take the piece (`error` says so).
    long SendNextPiece(std::string& error);
    // Ends the download and frees the bytes.
    void Stop();

    bool IsRunning() const { return m_running; }
    // Every byte the header announced is sent.
    bool IsComplete() const { return m_running && m_sent == m_bytes.size(); }
    std::uint64_t GetSize() const { return m_bytes.size(); }
    std::uint64_t GetSent() const { return m_sent; }

    // Whether a result of the sensor is the outcome of this download: an
    // error always is; a success only once everything announced is sent. A
    // success that comes earlier cannot be the sensor's answer to the whole
    // block: it is logged and does not count.
    bool IsFinalResult(bool success);

private:
    CTransferLink& m_link;
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_sent = 0;
    bool m_running = false;
};
