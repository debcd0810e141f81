/*
 * Checks that the error record stays a trivially copyable pair of a 32-bit code and a text
 * pointer, and that a record thrown through ThrowFromLibrary is caught by reference with its code
 * intact.
 */
#include "MorvaneDLLError.h"

#include <gtest/gtest.h>

#include <type_traits>

void ThrowFromLibrary(int code, const char* text);

TEST(MorvaneDLLError, IsAPlainThirtyTwoBitCodeAndTextPointer) {
    static_assert(std::is_trivially_copyable_v<MorvaneDLLError>);
    static_assert(std::is_same_v<decltype(MorvaneDLLError::code), std::int32_t>);
    MorvaneDLLError e{205, nullptr};
    EXPECT_EQ(e.code, 205);
    EXPECT_EQ(e.text, nullptr);
}

TEST(MorvaneDLLError, IsCaughtByReferenceAcrossASharedLibrary) {
    const char* path = "/tmp/some file.cal";
    try {
        ThrowFromLibrary(2, path);
        FAIL() << "nothing thrown";
    } catch (const MorvaneDLLError& e) {
        EXPECT_EQ(e.code, 2);
        // The pointers are compared, not the texts: the record carries the caller's own pointer
        // back, not a copy of the path.
        EXPECT_EQ(e.text, path);  // the caller's own pointer comes back
    }
}
