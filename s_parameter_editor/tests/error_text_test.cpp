// The error code table and the message text of an error record.

#include <cstdint>
#include <limits>
#include <type_traits>

#include <gtest/gtest.h>

#include "sundrel/ErrorText.h"

namespace {

// Codes are 32-bit fields on every platform, as the records they mirror.
static_assert(std::is_same<decltype(MorvaneDLLError::code), std::int32_t>::value, "record code is 32-bit");
static_assert(std::is_same<decltype(ErrorCodeRow::code), std::int32_t>::value, "table code is 32-bit");

// One record to format: its code, its text (null when the record has none) and the wide message
// expected.
struct ErrorTextCase {
    std::int32_t code;
    const char* text;
    const wchar_t* expected;
};

class ErrorTextOf : public testing::TestWithParam<ErrorTextCase> {};

// A text that is not null, even an empty one, is put in double quotes followed by a colon and a
// space before the message. A null text gives the message alone.
TEST_P(ErrorTextOf, IsTheMessageWithTheQuotedTextInFront) {
    const ErrorTextCase& c = GetParam();
    EXPECT_EQ(ErrorText(MorvaneDLLError{c.code, c.text}), c.expected);
}

// Codes without a row (999, -1 and the smallest 32-bit value) give the unknown-error message, with
// the quoted text in front just as for a known code. Bytes of the text above 7F are read as
// ISO-8859-1 characters.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorTextOf,
    testing::Values(
        ErrorTextCase{1, "C:\\x.cal", L"\"C:\\x.cal\": File read access failed!"},
        ErrorTextCase{1, nullptr, L"File read access failed!"},
        ErrorTextCase{0, nullptr, L"No error occurred."},
        ErrorTextCase{203, nullptr, L"Calibration data set is invalid!"},
        ErrorTextCase{999, nullptr, L"An unknown error occured!"},
        ErrorTextCase{999, "/tmp/a.s2p", L"\"/tmp/a.s2p\": An unknown error occured!"},
        ErrorTextCase{-1, nullptr, L"An unknown error occured!"},
        ErrorTextCase{std::numeric_limits<std::int32_t>::min(), nullptr, L"An unknown error occured!"},
        ErrorTextCase{101, nullptr, L"Memory allocation failed!"},
        ErrorTextCase{105, nullptr, L"Invalid access on table entry!"},
        ErrorTextCase{211, nullptr,
                      L"You must add at least one s-parameter device and one calibration point per device! "
                      L"Storing was cancelled!"},
        ErrorTextCase{301, "/data/dut.s2p", L"\"/data/dut.s2p\": Measurement data file could not be parsed!"},
        ErrorTextCase{315, "/data/bom.s2p",
                      L"\"/data/bom.s2p\": Wrong encoding, UTF-8 or UTF-16 format is not supported."},
        ErrorTextCase{401, "/data/v2.s2p", L"\"/data/v2.s2p\": S2P file option line corrupt or not found!"},
        ErrorTextCase{402, nullptr, L"S2P file contains wrong parameter type!"},
        ErrorTextCase{504, nullptr, L"Sensor database contains inconsistent data!"},
        ErrorTextCase{902, nullptr, L"Regular expression matching caused stack exhaustion!"},
        // The text is ISO-8859-1: E9 is an e with acute accent.
        ErrorTextCase{2, "/home/r\xe9sum\xe9.cal",
                      L"\"/home/r\u00e9sum\u00e9.cal\": File write access failed!"},
        ErrorTextCase{1, "", L"\"\": File read access failed!"}));

// Strictly ascending codes mean no code appears twice. The first row must be code 0, the last 902,
// and rows from index 1 on must carry a message.
TEST(ErrorCodeTable, IsOrderedByCodeWithOneRowPerCodeFromZeroTo902) {
    std::size_t count = 0;
    // The row count comes back through count and the rows through the returned pointer.
    const ErrorCodeRow* table = ErrorCodeTable(count);
    ASSERT_GT(count, 1u);
    EXPECT_EQ(table[0].code, 0);
    EXPECT_EQ(table[count - 1].code, 902);
    for (std::size_t i = 1; i < count; ++i) {
        EXPECT_LT(table[i - 1].code, table[i].code) << "row " << i;
        ASSERT_NE(table[i].message, nullptr);
    }
}

}  // namespace
