/*
 * Builds reply blocks by hand with helpers that write fields at fixed byte offsets, then checks
 * the exact line the decoder prints for each block type. Further tests check that Decode and
 * GetText join lines in order and drain them, and that command replies give the expected result
 * text. Others check the tables of parameter, state and error names, that gate names stay valid
 * while other threads look names up, and that blocks are laid out little-endian in 16 bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CZulFormat.h"

namespace {

// The byte set through SetGroup is read as the state in E, e, Z and z blocks and as the command
// group in L to W, R and T blocks.
IO_BLOCK Block(char type, std::uint8_t error = 0, std::uint8_t stateOrGroup = 0, std::uint8_t param = 0) {
    IO_BLOCK block = IO_BLOCK::Make(type);
    block.SetError(error);
    block.SetGroup(stateOrGroup);
    block.SetParam(param);
    return block;
}

// The three values go to offsets 4, 8 and 12, the three numbers that E, e, L and U lines print.
IO_BLOCK Floats(IO_BLOCK block, float a, float b, float c) {
    block.SetFloat(4, a);
    block.SetFloat(8, b);
    block.SetFloat(12, c);
    return block;
}

IO_BLOCK Words(IO_BLOCK block, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    block.SetU32(4, a);
    block.SetU32(8, b);
    block.SetU32(12, c);
    return block;
}

// The second and third values are raw bit patterns, so kUndef can be placed where a float would
// go; the decoder prints that pattern as "undef".
IO_BLOCK Indexed(char type, std::uint16_t index, float a, std::uint32_t bBits, std::uint32_t cBits) {
    IO_BLOCK block = IO_BLOCK::Make(type);
    block.SetU16(2, index);
    block.SetFloat(4, a);
    block.SetU32(8, bBits);
    block.SetU32(12, cBits);
    return block;
}

// The index is at offset 4, the count at 6 and the data from 7; data must fit in the block. The
// case with a count of 12 shows that at most nine bytes are printed.
IO_BLOCK Binary(std::uint16_t index, std::uint8_t count, std::vector<std::uint8_t> data) {
    IO_BLOCK block = IO_BLOCK::Make('B');
    block.SetU16(4, index);
    block.bytes[6] = count;
    std::memcpy(block.bytes + 7, data.data(), data.size());
    return block;
}

// Group 8 and parameter 1 name SYSTem:INFo. The expected text shows line ends printed as spaces
// and the field padded to ten characters, as in "ab  cd    ".
IO_BLOCK Text(std::int16_t index, const char* chars, std::size_t length) {
    IO_BLOCK block = Block('T', 0, 8, 1);
    block.SetU16(4, static_cast<std::uint16_t>(index));
    std::memcpy(block.bytes + 6, chars, length);
    return block;
}

// A fresh decoder for each block keeps earlier lines out of the result.
std::string DecodeOne(const IO_BLOCK& block) {
    CZulBlockDecode decoder;
    decoder.DecodeBlock(block);
    std::string text;
    decoder.GetText(text);
    return text;
}

// All bits set, which the decoder prints as "undef".
constexpr std::uint32_t kUndef = 0xFFFFFFFFu;
constexpr std::uint32_t kTwo = 0x40000000u;       // 2.0f
constexpr std::uint32_t kMinusOne = 0xBF800000u;  // -1.0f

struct DecodeCase {
    const char* name;
    IO_BLOCK block;
    const char* expected;
};

TEST(ReplyDecode, EveryBlockTypeGivesItsExactLine) {
    const DecodeCase cases[] = {
        {"A with undefined middle value", Indexed('A', 258, 0.5f, kUndef, kTwo),
         "A;Index: 258; R0,1,2: +5.00000000e-01;undef         ;+2.0000000e+00\r\n"},
        {"P like A", Indexed('P', 1, 0.5f, kMinusOne, kUndef),
         "P;Index: 1; R0,1,2: +5.00000000e-01;-1.0000000e+00;undef\r\n"},
        {"a with seven digits", Indexed('a', 7, 0.5f, kMinusOne, kUndef),
         "a;Index: 7; R0,1,2: +5.0000000e-01;-1.0000000e+00;undef\r\n"},
        {"B data bytes", Binary(300, 3, {0x01, 0xAB, 0xFF}), "B;Idx: 300;Cnt: 3;0x01; 0xab; 0xff; \r\n"},
        {"B count above nine shows nine", Binary(2, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
         "B;Idx: 2;Cnt: 9;0x01; 0x02; 0x03; 0x04; 0x05; 0x06; 0x07; 0x08; 0x09; \r\n"},
        {"E measurement", Floats(Block('E', 0, 3), 1.5f, -0.25f, 1000.0f),
         "E;State:003 MEASURING;Errcde:000 NO ERROR;+1.5000000e+00;-2.5000000e-01;+1.0000000e+03\r\n"},
        {"e full progress", Floats(Block('e', 255, 0), 1.5f, 0.0f, -2.0f),
         "e;State:000 IDLE;100;+1.5000000e+00;+0.0000000e+00;-2.0000000e+00\r\n"},
        {"e small progress", Floats(Block('e', 3, 1), 0.0f, 0.0f, 0.0f),
         "e;State:001 WAIT FOR ARM;01;+0.0000000e+00;+0.0000000e+00;+0.0000000e+00\r\n"},
        {"F raw words", Words(Block('F', 0, 7), 0xDEADBEEFu, 0, 0x10),
         "F;Grp:( 7) B1,2,3: 0xdeadbeef;0x0;0x10\r\n"},
        {"L float value", Floats(Block('L', 0, 3, 9), 2.5e9f, 0, 0),
         "L;Val: 2.5e+09;Cmd:( 3/ 9) SENSe:FREQuency;\r\n"},
        {"M bit pattern", Words(Block('M', 0, 10, 4), 0x8062, 0, 0),
         "M;Val: 0x8062;Cmd:(10/ 4) SERVice:UNLock;\r\n"},
        {"N integer", Words(Block('N', 0, 8, 5), static_cast<std::uint32_t>(-120), 0, 0),
         "N;Val: -120;Cmd:( 8/ 5) SYSTem:MINPower;\r\n"},
        {"R with error", Block('R', 132, 11, 3), "R;Errcde:132 SYNTAX ERROR;Cmd:(11/ 3) *idn?;\r\n"},
        {"R for a parameter without name", Block('R', 0, 15, 1),
         "R;Errcde:000 NO ERROR;Cmd:(15/ 1) (null);\r\n"},
        {"T with line ends", Text(5, "ab\r\ncd", 6), "T;Idx:005;<ab  cd    >;Cmd:( 8/ 1) SYSTem:INFo;\r\n"},
        {"T ten characters unterminated", Text(-2, "0123456789", 10),
         "T;Idx:-02;<0123456789>;Cmd:( 8/ 1) SYSTem:INFo;\r\n"},
        {"U limits", Floats(Block('U', 0, 3, 6), 0.0f, 100.5f, -100.5f),
         "U;Def: 0;Hi : 100.5;Low: -100.5;Cmd:( 3/ 6) SENSe:CORRection:OFFSet;\r\n"},
        {"V masks", Words(Block('V', 0, 3, 10), 1, 0xFF, 0xF0),
         "V;Def: 0x1;En0: 0xff;En1: 0xf0;Cmd:( 3/10) SENSe:FUNCtion;\r\n"},
        {"W limits", Words(Block('W', 0, 3, 1), 1024, 65536, static_cast<std::uint32_t>(-5)),
         "W;Def: 1024;Hi : 65536;Low: -5;Cmd:( 3/ 1) SENSe:AVERage:COUNt;\r\n"},
        {"X error", Block('X', 160), "X;Errcde:160 BLOCK ERROR;\r\n"},
        {"Z state and unknown error", Block('Z', 14, 5),
         "Z;State:005 DEV.ARRIVAL;Errcde:014 UNKNOWN ERROR;\r\n"},
        {"z unknown state", Block('z', 0, 4), "z;State:004 UNKNOWN STAT;\r\n"},
        {"gate group name", Words(Block('M', 0, 103, 1), 0, 0, 0),
         "M;Val: 0x0;Cmd:(103/ 1) SENSe:POWer:TGATe3:OFFSet:TIME;\r\n"},
        {"other letter", Block('Q', 9, 9, 9), "Q;\r\n"},
        {"letter outside A to z", Block('~', 1, 2, 3), "~;\r\n"},
    };
    // The case name is streamed into the failure message so the failing block type can be
    // identified.
    for (const DecodeCase& c : cases) EXPECT_EQ(DecodeOne(c.block), c.expected) << c.name;
}

// GetText replaces "old" instead of appending, returns the length, and a second call returns 0
// with empty text because the first one drained the lines.
TEST(ReplyDecode, DecodeJoinsLinesInOrderAndEmptiesThePieces) {
    const IO_BLOCK blocks[] = {Block('X', 0), Block('z', 0, 3)};
    CZulBlockDecode decoder;
    EXPECT_TRUE(decoder.Decode(blocks, 2));
    std::string text = "old";
    const std::string expected = "X;Errcde:000 NO ERROR;\r\nz;State:003 MEASURING;\r\n";
    EXPECT_EQ(decoder.GetText(text), static_cast<int>(expected.size()));
    EXPECT_EQ(text, expected);
    EXPECT_EQ(decoder.GetText(text), 0);
    EXPECT_EQ(text, "");
}

TEST(ReplyDecode, ResultTextOfCommandResponses) {
    std::string text;
    // A nonzero error code gives false together with the error's name.
    EXPECT_FALSE(CZulFormat::GetResultText(Block('R', 132), text));
    EXPECT_EQ(text, "The following error occurred:\r\nSYNTAX ERROR");
    EXPECT_TRUE(CZulFormat::GetResultText(Block('R', 0), text));
    EXPECT_EQ(text, "Operation successful !");
}

TEST(SensorNames, ParameterNamesByGroupAndNumber) {
    struct Case {
        int group, param;
        const char* expected;  // nullptr: no name
    };
    // An empty name ("" for group 2, parameter 5) is different from no name at all; the R case
    // with group 15 shows that a missing name prints as "(null)".
    const Case cases[] = {
        {0, 0, "Unknown Command"},
        {0, 1, nullptr},
        {1, 2, "CALibration:ZERO:AUTO"},
        {1, 5, nullptr},
        {2, 5, ""},
        {3, 31, "SENSe:CORRection:SPDevice:SELect"},
        {3, 32, nullptr},
        {5, 3, "SENSe:POWer:TSLot[:AVG]:CHOPper:STATE"},
        {9, 19, "TRIGger:SYNChronisation:STATe"},
        {10, 31, "SERVice:TDEScriptor:LENGth"},
        {13, 30, "SERVice:CALibration:CTEMP?"},
        {13, 31, nullptr},
        {14, 7, "SENSe:STATistics:SCALE:X:POINtsSENSe:STATistics:SCALE:X:MPWidth?"},
        {14, 8, nullptr},
        {15, 0, nullptr},
        {99, 0, nullptr},
        {100, 1, "SENSe:POWer:TGATe:CHOPper:STATE"},
        {100, 2, nullptr},
        {101, 5, "SENSe:POWer:TGATe1:EXCLude:MID:LENGth"},
        {103, 1, "SENSe:POWer:TGATe3:OFFSet:TIME"},
        {116, 0, "Groups 101 to 116"},
        {116, 2, "SENSe:POWer:TGATe16:TIME"},
        {103, 6, nullptr},
        {117, 0, nullptr},
        {255, 255, nullptr},
    };
    for (const Case& c : cases) {
        const char* name =
            CZulFormat::GetParamName(static_cast<std::uint8_t>(c.group), static_cast<std::uint8_t>(c.param));
        if (c.expected == nullptr)
            EXPECT_EQ(name, nullptr) << c.group << "/" << c.param;
        else
            EXPECT_STREQ(name, c.expected) << c.group << "/" << c.param;
    }
}

// Four threads look up other gate groups while the first pointer is held; it must still read as
// gate 3.
TEST(SensorNames, GateNamesStayValidAfterFurtherLookups) {
    // Each name is its own text: a later lookup does not change an earlier
    // answer (also when several threads look names up).
    const char* first = CZulFormat::GetParamName(103, 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                CZulFormat::GetParamName(static_cast<std::uint8_t>(101 + (i + t) % 16), 1);
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_STREQ(first, "SENSe:POWer:TGATe3:OFFSet:TIME");
    EXPECT_STREQ(CZulFormat::GetParamName(110, 3), "SENSe:POWer:TGATe10:FREQuency");
}

TEST(SensorNames, StateAndErrorNames) {
    EXPECT_STREQ(CZulFormat::GetStateName(3), "MEASURING");
    EXPECT_STREQ(CZulFormat::GetStateName(4), "UNKNOWN STAT");
    EXPECT_STREQ(CZulFormat::GetStateName(14), "DEV.UNKNOWN");
    EXPECT_STREQ(CZulFormat::GetStateName(15), "UNKNOWN STAT");
    EXPECT_STREQ(CZulFormat::GetErrorName(13), "BURST TOO SHORT ERROR");
    EXPECT_STREQ(CZulFormat::GetErrorName(14), "UNKNOWN ERROR");
    EXPECT_STREQ(CZulFormat::GetErrorName(140), "CALDATA NOT PRESENT ERROR");
    EXPECT_STREQ(CZulFormat::GetErrorName(141), "UNKNOWN ERROR");
    EXPECT_STREQ(CZulFormat::GetErrorName(160), "BLOCK ERROR");
}

TEST(ReplyBlocks, FieldsAreLittleEndianAt16Bytes) {
    // The index bytes 0x34, 0x12 read back as 0x1234, the count is at byte 6, and BlockData()[8]
    // is raw byte 15.
    const std::uint8_t raw[16] = {'B', 0, 0, 0, 0x34, 0x12, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const IO_BLOCK block = IO_BLOCK::FromBytes(raw);
    EXPECT_EQ(block.Type(), 'B');
    EXPECT_EQ(block.BlockIndex(), 0x1234);
    EXPECT_EQ(block.BlockCount(), 9);
    EXPECT_EQ(block.BlockData()[8], 9);

    IO_BLOCK floats = IO_BLOCK::Make('L');
    floats.SetFloat(4, 1.0f);  // 0x3F800000
    EXPECT_EQ(floats.bytes[4], 0x00);
    EXPECT_EQ(floats.bytes[7], 0x3F);
    EXPECT_EQ(floats.bytes[6], 0x80);
}

// GetBlockCount reports only the last SetBlocks call (3, then 1), while the queue keeps every
// block (4) with the first block still at the front.
TEST(ReplyBlocks, SetBlocksQueuesAndCounts) {
    CZulFormat format;
    const IO_BLOCK blocks[] = {Block('X'), Block('Z', 0, 1), Block('z')};
    EXPECT_TRUE(format.SetBlocks(blocks, 3));
    EXPECT_EQ(format.GetBlockCount(), 3);
    EXPECT_TRUE(format.SetBlocks(blocks, 1));
    EXPECT_EQ(format.GetBlockCount(), 1);
    EXPECT_EQ(format.GetBlockQueue().GetCount(), 4);
    IO_BLOCK first{};
    ASSERT_TRUE(format.GetBlockQueue().GetFirst(first));
    EXPECT_EQ(first.Type(), 'X');
}

}  // namespace
