#pragma once
// The answer of a query ("cal:data?", "service:tdes?") read from 'B' reply
// blocks. Each block carries a 16-bit position, a count of at most nine bytes
// and the bytes. The blocks at positions 0, 9 and 18 are the head; data
// blocks follow at absolute positions from 27 on, a position that goes
// backwards counting as wrapped past 65535. Only the bytes that blocks carry
// count as received: a block that does not start where the one before ended
// leaves a gap, and data with a gap is never whole.
//
// A read is open from the query until the tool closes it; a block that
// arrives while none is open (after the answer was saved, during a
// download) is logged and ignored.
#include <cstdint>
#include <string>
#include <vector>

#include "IO_BLOCK.h"
#include "transfer/BlockTransfer.h"
#include "transfer/TransferLink.h"

// How a tool reads an answer.
struct BlockReadPolicy {
    enum class Length {
        // The answer's length is not known: its bytes are kept in a buffer of
        // `capacity` bytes, and a block beyond it is a gap.
        Unknown,
        // The answer is a calibration data buffer that names its total length
        // (little-endian at byte 16); lengths from the head's 27 bytes to
        // `maxLength` are accepted, and the read is complete once that many
        // bytes arrived.
        FromHead,
    };
    Length length = Length::Unknown;
    std::size_t capacity = 65535;
    std::int64_t maxLength = kMaxCalibrationDataLength;
    // A gap cancels the read at once ("Block(s) missing"); otherwise it is
    // only remembered, and the tool reports it with the sensor's result.
    bool cancelAtGap = false;
    // The second line of the messages that cancel a read.
    std::string cancelLine = "Download canceled";
};

class CBlockReader {
public:
    static constexpr std::int64_t kHeadPieceSize = IO_BLOCK::kMaxDataBytes;
    static constexpr std::int64_t kHeadSize = 3 * kHeadPieceSize;

    enum class Step {
        Taken,      // the block belongs to the read
        Complete,   // the length the head named has arrived (Length::FromHead)
        Ignored,    // no read is open, or it is complete: the block was logged
        Cancelled,  // the read is cancelled; GetCancelText() says why, empty
                    // when that was said before. The rest of the batch is dropped.
    };

    CBlockReader(CTransferLink& link, BlockReadPolicy policy);
    CBlockReader(const CBlockReader&) = delete;
    CBlockReader& operator=(const CBlockReader&) = delete;

    // The query is sent: the read waits for the block at position 0.
    void Open();
    // The read is over: later blocks are ignored, the bytes freed.
    void Close();
    Step Take(const IO_BLOCK& block);

    bool IsOpen() const { return m_open; }
    bool IsWaitingForFirstBlock() const { return m_open && m_waitingForFirstBlock; }
    bool IsCancelled() const { return m_open && m_cancelled; }
    bool IsComplete() const { return m_open && m_complete; }
    // What arrived so far is the answer's beginning without a gap.
    bool IsWhole() const;
    const std::string& GetCancelText() const { return m_cancelText; }
    std::int64_t GetReceived() const { return m_received; }
    // The length the head named (Length::FromHead), else 0.
    std::int64_t GetLength() const { return m_length; }
    // The received bytes, GetReceived() of them.
    const std::uint8_t* GetData() const { return m_data.data(); }
    bool HasData() const { return !m_data.empty(); }

private:
    void Restart();
    // What one answer has brought so far, forgotten when another begins.
    void ResetProgress();
    Step Store(std::int64_t position, int count, const std::uint8_t* bytes);
    Step TakeLengthFromHead();
    Step Cancel(const std::string& text);
    void FreeData();

    CTransferLink& m_link;
    const BlockReadPolicy m_policy;
    std::vector<std::uint8_t> m_data;
    CBlockPosition m_position;
    std::string m_cancelText;
    std::int64_t m_received = 0;
    std::int64_t m_next = 0;  // where the next block must start
    std::int64_t m_end = 0;   // where the furthest block stored so far ended
    std::int64_t m_length = 0;
    int m_headPieces = 0;
    bool m_open = false;
    bool m_waitingForFirstBlock = false;
    bool m_cancelled = false;
    bool m_gap = false;
    bool m_complete = false;
};
