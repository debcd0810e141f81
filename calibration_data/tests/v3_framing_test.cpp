// Header checks, firmware update header, destination capacity and the
// record chain of version 3 buffers.

#include "codec/CalibDataBufferCommonV3.h"
#include "v3_test_support.h"

using namespace v3test;

namespace {

// Gives the codec's unsigned-byte view of the string's storage. The pointer stays valid only while
// the string lives and is not changed.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Takes the buffer by value, so each case gets its own damaged copy and the valid fixture stays as
// it is.
std::string WithByte(std::string buffer, std::size_t at, char value) {
    buffer[at] = value;
    return buffer;
}

// Overwrites bytes 16 to 19, the total length field, with I32's encoding of total. A buffer
// shorter than 16 bytes makes std::string::replace throw std::out_of_range.
std::string WithTotalLength(std::string buffer, std::int32_t total) {
    return buffer.replace(16, 4, I32(total));
}

// Builds 236 bytes: the eight-character tag followed by 228 filler bytes. HasArHeader accepts
// exactly this, but refuses it cut to 235 bytes or carrying another tag.
std::string ArHeader() { return "arhdr_01" + std::string(236 - 8, 'x'); }

}  // namespace

// Each CheckHeader result r shows up as ParseBuffer_3_0 error 202 + r. So a short buffer (1) gives
// 203, and a changed record byte at 40 or a changed last byte (6) gives 208. Those two single-byte
// changes pass every earlier check.
TEST(V3Header, EachCheckHasItsResultAndErrorCode) {
    const std::string valid = ReadFixture("empty_3_0.bin");
    struct Case {
        const char* what;
        std::string buffer;
        std::int32_t result;
    } cases[] = {
        {"valid", valid, 0},
        {"31 bytes", valid.substr(0, 31), 1},
        {"31 bytes of garbage", std::string(31, 'z'), 1},
        {"magic", WithByte(valid, 3, '-'), 2},
        {"version", WithByte(valid, 14, '2'), 3},
        {"revision", WithByte(valid, 15, '1'), 4},
        {"total length beyond the buffer",
         WithTotalLength(valid, static_cast<std::int32_t>(valid.size() + 1)), 5},
        {"negative total length", WithTotalLength(valid, -4), 5},
        {"record byte", WithByte(valid, 40, 'q'), 6},
        {"trailer byte", WithByte(valid, valid.size() - 1, 'q'), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CalibDataBufferCommonV3::CheckHeader(Bytes(c.buffer), c.buffer.size(), '0'), c.result);
        if (c.result == 0) continue;
        // A fully populated set makes any partial write visible in the dump comparison below.
        CQuorra set = FullSet();
        const std::string before = CQuorraTestPeer::Dump(set);
        EXPECT_QUORRA_ERROR(202 + c.result, set.ParseBuffer_3_0(c.buffer));
        EXPECT_EQ(CQuorraTestPeer::Dump(set), before);  // header failures leave the set alone
    }
    // A null pointer counts as too short, whatever size is claimed.
    EXPECT_EQ(CalibDataBufferCommonV3::CheckHeader(nullptr, 100, '0'), 1);
}

// Both fixtures are otherwise valid, so 206 (result 4) comes from the revision byte at 15 alone.
TEST(V3Header, EachParserRefusesTheOtherRevisionWith206) {
    CQuorra set;
    EXPECT_QUORRA_ERROR(206, set.ParseBuffer_3_0(ReadFixture("full_3_1.bin")));
    EXPECT_QUORRA_ERROR(206, set.ParseBuffer_3_1(ReadFixture("full_3_0.bin")));
}

TEST(V3Header, OnlyTheVersion30ReaderSkipsAFirmwareUpdateHeader) {
    const std::string plain = ReadFixture("full_3_0.bin");
    CQuorra direct, behindHeader;
    direct.ParseBuffer_3_0(plain);
    // Prepending the 236-byte header must give the same set as the plain buffer.
    behindHeader.ParseBuffer_3_0(ArHeader() + plain);
    EXPECT_EQ(CQuorraTestPeer::Dump(behindHeader), CQuorraTestPeer::Dump(direct));

    CQuorra set;
    // The 3.1 reader does not skip the header, so the tag bytes sit where the magic is checked and
    // the parse fails with 204.
    EXPECT_QUORRA_ERROR(204, set.ParseBuffer_3_1(ArHeader() + ReadFixture("full_3_1.bin")));
    EXPECT_TRUE(CQuorra::HasArHeader(ArHeader()));
    EXPECT_FALSE(CQuorra::HasArHeader(ArHeader().substr(0, 235)));
    EXPECT_FALSE(CQuorra::HasArHeader("arhdr_02" + std::string(300, 'x')));
}

TEST(V3Header, BytesBehindTheTotalLengthMayStillHoldRecords) {
    // The checksum covers [0, total length); the chain walk covers the whole buffer.
    std::string buffer = ReadFixture("empty_3_0.bin");
    // Record 90 ends this fixture's chain. Pointing its next field at the old buffer size makes
    // the walk go on into the appended bytes.
    const std::size_t last = RecordOffset(buffer, 90);
    // Tag 0 with a next field of 0: a name record that also ends the chain, holding "later" and
    // two empty texts.
    const std::string extra = I32(0) + I32(0) + Padded("later") + Padded("") + Padded("");  // record 0
    buffer.replace(last + 4, 4, I32(static_cast<std::int32_t>(buffer.size())));
    // The checksum is refreshed before appending, so the new record lies past the total length and
    // outside the checksum, yet it is still read.
    buffer = WithFreshChecksum(buffer) + extra;
    CQuorra set;
    set.ParseBuffer_3_0(buffer);
    EXPECT_EQ(set.GetSensorName(), "later");
}

TEST(V3Capacity, TheDestinationMustHoldTheWholeBuffer) {
    const CQuorra set = FullSet();
    for (char revision : {'0', '1'}) {
        SCOPED_TRACE(revision);
        const std::string full = revision == '0' ? Formatted30(set) : Formatted31(set);
        auto format = [&](std::string& into) {
            if (revision == '0')
                set.FormatBuffer_3_0(into);
            else
                set.FormatBuffer_3_1(into);
        };
        std::string exact(full.size(), '\0');
        format(exact);
        EXPECT_EQ(exact, full);
        // Three rooms too small for the buffer: one byte short, 19 bytes, and empty. All must give
        // 202 from the string overload.
        for (std::size_t room : {full.size() - 1, std::size_t{19}, std::size_t{0}}) {
            std::string small(room, '\0');
            EXPECT_QUORRA_ERROR(202, format(small));
        }
        // The 100 bytes of 0x55 past the room act as a sentinel for any write beyond the length
        // passed.
        std::vector<char> raw(full.size() + 100, '\x55');
        const std::size_t written = revision == '0' ? set.FormatBuffer_3_0(raw.data(), full.size())
                                                    : set.FormatBuffer_3_1(raw.data(), full.size());
        // The pointer overload returns the count of bytes written, which must equal the formatted
        // size.
        EXPECT_EQ(written, full.size());
        EXPECT_EQ(raw[full.size()], '\x55');  // nothing written past the room given
    }
}

TEST(V3Chain, RecordsAreLinkedBackToBackAndTheLastEndsWithZero) {
    const std::string buffer = Formatted30(FullSet());
    // The first record starts at 20, right after the total length field. Each record's next offset
    // sits 4 bytes into the record.
    std::size_t position = 20, records = 0;
    for (;;) {
        ++records;
        const std::int32_t next = ReadI32(buffer, position + 4);
        if (next == 0) break;
        // Offsets must be 4-aligned and strictly increasing, which also rules out any loop in a
        // well-formed buffer.
        ASSERT_EQ(next % 4, 0);
        ASSERT_GT(static_cast<std::size_t>(next), position);
        position = static_cast<std::size_t>(next);
    }
    EXPECT_EQ(records, 15u);
    // The total length at byte 16 must cover the whole formatted buffer.
    EXPECT_EQ(ReadI32(buffer, 16), static_cast<std::int32_t>(buffer.size()));
}

TEST(V3Chain, AChainThatDoesNotAdvanceIsRefused) {
    // Without this check the walk would loop forever.
    const std::string name = Padded("n") + Padded("") + Padded("");
    // The second record starts after the first record's 8 bytes of tag and next field plus its
    // padded name payload.
    const std::int32_t first = 20, second = 20 + 8 + static_cast<std::int32_t>(name.size());
    struct Case {
        const char* what;
        std::int32_t next;
    } cases[] = {{"to itself", first}, {"into its own payload", first + 12}, {"before the buffer start", -8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string buffer = BuildBuffer('0', {{0, name}, {90, I32(0) + I32(0) + I32(0)}});
        buffer.replace(first + 4, 4, I32(c.next));
        CQuorra set;
        EXPECT_QUORRA_ERROR(201, set.ParseBuffer_3_0(WithFreshChecksum(buffer)));
    }
    // A loop back from the second record to the first.
    std::string loop = BuildBuffer('0', {{0, name}, {55, std::string()}});
    // Gives the second record's next field the first record's offset, so the walk would return to
    // 20.
    loop.replace(second + 4, 4, I32(first));
    CQuorra set;
    EXPECT_QUORRA_ERROR(201, set.ParseBuffer_3_0(WithFreshChecksum(loop)));
}
