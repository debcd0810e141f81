#pragma once
// Pieces shared by the calibration data transfer and the S-parameter update:
// the IEEE 488.2 definite-length block header of a download, the file sent
// piece by piece, the extension of 16-bit block positions past 65535, and
// whole-file writes that never leave a half-written file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "transfer/TransferLink.h"

// "CAL:DATA #<digits><size>", e.g. "CAL:DATA #44096"; an empty file gives
// "CAL:DATA #10".
std::string FormatBlockHeader(std::uint64_t size);

// Waits until the link's writer has sent everything it was given.
void WaitWhileWriting(CTransferLink& link);

// Sends one file in pieces of at most kPieceSize bytes.
class CPieceSender {
public:
    static constexpr std::size_t kPieceSize = 4096;

    CPieceSender() = default;
    CPieceSender(const CPieceSender&) = delete;
    CPieceSender& operator=(const CPieceSender&) = delete;
    ~CPieceSender();

    // Opens a regular file for reading; on failure `error` holds the text
    // ("'<path>': <reason>").
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    std::uint64_t GetSize() const { return m_size; }
    std::uint64_t GetSent() const { return m_sent; }
    bool IsComplete() const { return m_sent >= m_size; }

    // Reads the next piece and gives it to the link, then waits until it is
    // written. Answers the bytes sent (0 at the end of the file); -1 when
    // reading or writing failed (`error` says why).
    long SendNextPiece(CTransferLink& link, std::string& error);

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::uint64_t m_size = 0;
    std::uint64_t m_sent = 0;
    std::vector<std::uint8_t> m_piece = std::vector<std::uint8_t>(kPieceSize);
};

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

// Writes the bytes into `path` as a whole or not at all (the suite's atomic
// file write); on failure `error` holds the text ("'<path>': <reason>").
bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& error);
// Copies a whole regular file the same way.
bool CopyWholeFile(const std::string& from, const std::string& to, std::string& error);
