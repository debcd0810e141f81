/*
 * Collects a query's answer from 'B' reply blocks. `Open` starts a read that waits for position 0;
 * each `Take` checks a block's count and position, tracks the three head pieces and stores the
 * bytes through `Store`. With a length from the head, `TakeLengthFromHead` reads it after the
 * third piece and sizes the buffer. `Cancel` marks the read cancelled and frees the bytes; `Close`
 * ends the read.
 */
#include "transfer/BlockReader.h"

#include <algorithm>
#include <cstring>

CBlockReader::CBlockReader(CTransferLink& link, BlockReadPolicy policy)
    : m_link(link), m_policy(std::move(policy)) {}

// Closing first frees the bytes of any earlier read; the position extension starts again from 0.
void CBlockReader::Open() {
    Close();
    m_open = true;
    m_waitingForFirstBlock = true;
    ResetProgress();
    m_position.Reset();
}

void CBlockReader::ResetProgress() {
    m_cancelled = false;
    m_gap = false;
    m_complete = false;
    m_received = 0;
    m_next = 0;
    m_end = 0;
    m_length = 0;
    m_headPieces = 0;
}

void CBlockReader::Close() {
    m_open = false;
    FreeData();
}

// An answer of unknown length is whole as soon as it has bytes and no gap; one with a length from
// the head must also be complete.
bool CBlockReader::IsWhole() const {
    if (!m_open || m_waitingForFirstBlock || m_cancelled || m_gap || m_data.empty()) return false;
    return m_policy.length == BlockReadPolicy::Length::Unknown || m_complete;
}

CBlockReader::Step CBlockReader::Take(const IO_BLOCK& block) {
    // Cleared on every block, so a Cancelled step with an empty text means the reason was given by
    // an earlier block.
    m_cancelText.clear();
    if (!m_open || m_complete) {
        m_link.Log("'B' block at position " + std::to_string(block.BlockIndex()) +
                   " ignored: " + (m_open ? "the answer is complete." : "no read is open."));
        return Step::Ignored;
    }
    const int n = block.BlockCount();
    if (n > IO_BLOCK::kMaxDataBytes) {
        // A block never carries more than nine bytes: the answer is corrupt.
        return m_cancelled ? Step::Cancelled : Cancel("Invalid binary block\r\n" + m_policy.cancelLine);
    }
    // Head positions are not passed to `Extend`, so only data blocks raise the highest position; a
    // lower position counts once as wrapped, e.g. 3 after a highest of 65529 becomes 65539.
    std::int64_t p = block.BlockIndex();
    if (p < m_position.GetHighest()) p += 0x10000;
    // Position 0 restarts the answer even after a cancel or a gap, because `Restart` resets all
    // progress.
    if (p == 0) {
        // The answer begins (again).
        Restart();
        return Store(0, n, block.BlockData());
    }
    if (m_cancelled) return Step::Cancelled;
    // A first block at 9 means the block at 0 was lost; any other position means the answer never
    // began.
    if (m_waitingForFirstBlock)
        return Cancel(
            (p == kHeadPieceSize ? "First binary block missing\r\n" : "Download initialization failed\r\n") +
            m_policy.cancelLine);
    // `m_headPieces` must show the pieces before this one: at least one before position 9, at
    // least two before position 18.
    if (p == kHeadPieceSize || p == 2 * kHeadPieceSize) {
        // The second and third pieces of the head.
        if (m_headPieces < p / kHeadPieceSize)
            return Cancel("Download initialization failed\r\n" + m_policy.cancelLine);
        const Step step = Store(p, n, block.BlockData());
        // Only a stored third piece completes the head, and only then is the length read from it.
        if (step != Step::Taken || p != 2 * kHeadPieceSize) return step;
        return m_policy.length == BlockReadPolicy::Length::FromHead ? TakeLengthFromHead() : step;
    }
    // A data block needs all three head pieces and a buffer that was not freed.
    if (m_headPieces < 3 || m_data.empty())
        return Cancel("Download initialization failed\r\n" + m_policy.cancelLine);
    return Store(m_position.Extend(p), n, block.BlockData());
}

// A buffer of `capacity` bytes for an unknown length, otherwise just the 27 head bytes until the
// length is known.
void CBlockReader::Restart() {
    m_waitingForFirstBlock = false;
    ResetProgress();
    const std::size_t size = m_policy.length == BlockReadPolicy::Length::Unknown
                                 ? m_policy.capacity
                                 : static_cast<std::size_t>(kHeadSize);
    m_data.assign(size, 0);
}

CBlockReader::Step CBlockReader::Store(std::int64_t position, int count, const std::uint8_t* bytes) {
    std::int64_t n = count;
    // With a named length of 30 and 27 bytes received, a nine-byte block at 27 keeps 3 bytes; the
    // same block at 36 would end at 39, past 30, and cancels the read.
    if (m_length > 0) {
        // Bytes past the named length are filling: they are not the answer's.
        n = std::min<std::int64_t>(n, m_length - m_received);
        if (position + n > m_length) return Cancel("Too many blocks");
    }
    // Any start other than where the last block ended is a gap, whether it lies ahead or repeats
    // earlier bytes.
    if (position != m_next) {
        m_gap = true;
        if (m_policy.cancelAtGap) return Cancel("Block(s) missing");
    }
    // Every stored block below position 27 counts as a head piece, a repeated one as well.
    if (position < kHeadSize) ++m_headPieces;
    if (position + n > static_cast<std::int64_t>(m_data.size())) {
        // Beyond the buffer of an answer of unknown length: dropped, a gap.
        m_gap = true;
        m_next = position + n;
        return Step::Taken;
    }
    // An empty buffer (a capacity of 0) has no address to copy to.
    if (n > 0) std::memcpy(m_data.data() + position, bytes, static_cast<std::size_t>(n));
    // A block that repeats bytes stored before adds only what lies beyond them:
    // the received bytes never outnumber the buffer that holds them.
    m_received += std::max<std::int64_t>(0, position + n - std::max(position, m_end));
    m_end = std::max(m_end, position + n);
    m_next = position + n;
    if (m_length > 0 && m_received == m_length) {
        m_complete = true;
        return Step::Complete;
    }
    return Step::Taken;
}

CBlockReader::Step CBlockReader::TakeLengthFromHead() {
    // The length field takes bytes 16 to 19, which lie partly in the second and partly in the
    // third piece, so it is read only after the third arrived.
    const std::uint8_t* field = m_data.data() + 16;
    const std::int64_t length = static_cast<std::int64_t>(field[0] | (field[1] << 8) | (field[2] << 16) |
                                                          (static_cast<std::uint32_t>(field[3]) << 24));
    // A 32-bit value widened to 64 bits cannot be negative, so this test refuses a length of 0.
    if (length <= 0) return Cancel("Filelength <= 0\r\n" + m_policy.cancelLine);
    if (length < kHeadSize || length > m_policy.maxLength)
        return Cancel("Filelength " + std::to_string(length) + " out of range\r\n" + m_policy.cancelLine);
    m_length = length;
    // Resizing keeps the stored head bytes and grows the buffer to the named length.
    m_data.resize(static_cast<std::size_t>(length));
    // A named length of exactly 27 is complete with the head alone.
    if (m_received >= m_length) {
        m_complete = true;
        return Step::Complete;
    }
    return Step::Taken;
}

CBlockReader::Step CBlockReader::Cancel(const std::string& text) {
    m_cancelled = true;
    m_cancelText = text;
    // Freeing the bytes here is why a later data block finds `m_data` empty.
    FreeData();
    return Step::Cancelled;
}

void CBlockReader::FreeData() {
    m_data.clear();
    m_data.shrink_to_fit();
}
