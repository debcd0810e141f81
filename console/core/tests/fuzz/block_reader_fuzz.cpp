// Plays a sensor's answer to the 'B' block reader under every policy: blocks
// in order, short and overlong counts, gaps, repeats, a new start, reads
// opened and closed between them and blocks of arbitrary bytes. The answer's
// bytes are a function of their position, so whatever the reader holds as a
// whole answer must be those bytes; its states must agree with its steps.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IO_BLOCK.h"
#include "transfer/BlockReader.h"

namespace {

// A broken promise ends the run with the condition that failed.
#define REQUIRE(condition)                                                       \
    do {                                                                         \
        if (!(condition)) {                                                      \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                        \
        }                                                                        \
    } while (false)

// A link that only takes the reader's log lines.
class QuietLink : public CTransferLink {
public:
    int Initialize(CMessageWindow*, bool) override { return 1; }
    void Exit(CMessageWindow*) override {}
    void OnDeviceChange(unsigned, std::uintptr_t) override {}
    bool SendCommand(const std::string&) override { return true; }
    bool Write(const void*, int) override { return true; }
    bool IsWriting() override { return false; }
    std::vector<IO_BLOCK> TakeBlocks() override { return {}; }
    std::string GetProduct() const override { return "ZUL"; }
    std::string GetSerial() const override { return "1"; }
    void Log(const std::string&) override {}
};

// Reads the input byte by byte; zeros once it is used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::uint32_t U32() {
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) value |= static_cast<std::uint32_t>(Byte()) << (8 * k);
        return value;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The answer the sensor sends: its length field at byte 16, the rest a
// function of the position.
struct Answer {
    std::uint32_t length;
    std::uint8_t seed;

    std::uint8_t At(std::int64_t position) const {
        if (position >= 16 && position < 20)
            return static_cast<std::uint8_t>(length >> (8 * (position - 16)));
        return static_cast<std::uint8_t>(position * 131 + seed + (position >> 8));
    }
};

IO_BLOCK AnswerBlock(const Answer& answer, std::int64_t position, std::uint8_t count) {
    IO_BLOCK block = IO_BLOCK::Make('B');
    block.SetU16(replyblock::kPieceIndexAt, static_cast<std::uint16_t>(position));
    block.bytes[replyblock::kCountAt] = count;
    for (int k = 0; k < IO_BLOCK::kMaxDataBytes; ++k)
        block.bytes[replyblock::kDataAt + k] = answer.At(position + k);
    return block;
}

BlockReadPolicy PolicyFrom(Input& in) {
    BlockReadPolicy policy;
    const std::uint8_t flags = in.Byte();
    policy.length = flags & 1 ? BlockReadPolicy::Length::FromHead : BlockReadPolicy::Length::Unknown;
    policy.cancelAtGap = (flags & 2) != 0;
    // Small buffers and limits reach their edges within a short input.
    if (flags & 4) policy.capacity = in.Byte() * 3u;
    if (flags & 8) policy.maxLength = CBlockReader::kHeadSize + in.Byte() * 5;
    return policy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const BlockReadPolicy policy = PolicyFrom(in);
    // Mostly a length the reader accepts, sometimes any.
    const std::uint32_t length =
        in.Byte() & 0x80 ? in.U32() : static_cast<std::uint32_t>(CBlockReader::kHeadSize) + in.Byte() * 7u;
    const Answer answer{length, in.Byte()};
    QuietLink link;
    CBlockReader reader(link, policy);
    reader.Open();
    std::int64_t next = 0;  // where the answer goes on
    std::int64_t last = 0;  // where the block before began
    // The answer's bytes can be checked until a block of arbitrary bytes or a
    // position the reader may take for another one came.
    bool checkable = true;
    for (int steps = 0; steps < 4096 && !in.Empty(); ++steps) {
        const std::uint8_t op = in.Byte();
        IO_BLOCK block{};
        switch (op % 8) {
        case 0:
        case 1:
            block = AnswerBlock(answer, last = next, IO_BLOCK::kMaxDataBytes);
            next += IO_BLOCK::kMaxDataBytes;
            break;
        case 2: {
            const std::uint8_t count = in.Byte() % 16;
            block = AnswerBlock(answer, last = next, count);
            if (count > IO_BLOCK::kMaxDataBytes) checkable = false;
            next += count;
            break;
        }
        case 3:
            // A gap of less than the 16-bit position's range.
            next += 1 + in.Byte() * 97;
            block = AnswerBlock(answer, last = next, IO_BLOCK::kMaxDataBytes);
            next += IO_BLOCK::kMaxDataBytes;
            break;
        case 4:
            block = AnswerBlock(answer, last, IO_BLOCK::kMaxDataBytes);
            break;
        case 5:
            block = AnswerBlock(answer, last = 0, IO_BLOCK::kMaxDataBytes);
            next = IO_BLOCK::kMaxDataBytes;
            checkable = false;
            break;
        case 6:
            if (op & 8) {
                reader.Close();
                REQUIRE(!reader.IsOpen() && !reader.HasData());
            } else {
                reader.Open();
                next = last = 0;
                checkable = true;
            }
            continue;
        default:
            for (std::uint8_t& b : block.bytes) b = in.Byte();
            block.SetType('B');
            checkable = false;
            break;
        }
        // A position past the 16-bit range reaches the reader as a smaller
        // one, a new start (0) among them: what it brings is not the answer's
        // bytes at the position the reader takes.
        if (last > 0xFFFF) checkable = false;
        const bool wasTaking = reader.IsOpen() && !reader.IsComplete();
        const CBlockReader::Step step = reader.Take(block);
        switch (step) {
        case CBlockReader::Step::Ignored:
            REQUIRE(!wasTaking);
            break;
        case CBlockReader::Step::Complete:
            REQUIRE(reader.IsComplete() && reader.GetReceived() == reader.GetLength());
            break;
        case CBlockReader::Step::Cancelled:
            REQUIRE(reader.IsCancelled() && !reader.HasData() && !reader.IsWhole());
            break;
        case CBlockReader::Step::Taken:
            REQUIRE(reader.IsOpen() && !reader.IsCancelled());
            break;
        }
        const std::int64_t length = reader.GetLength();
        REQUIRE(length == 0 || (length >= CBlockReader::kHeadSize && length <= policy.maxLength));
        REQUIRE(policy.length != BlockReadPolicy::Length::Unknown ||
                reader.GetReceived() <= static_cast<std::int64_t>(policy.capacity));
        if (reader.IsWhole()) {
            REQUIRE(reader.HasData());  // an answer may begin with an empty block
            for (std::int64_t q = 0; checkable && q < reader.GetReceived(); ++q)
                REQUIRE(reader.GetData()[q] == answer.At(q));
        }
    }
    return 0;
}
