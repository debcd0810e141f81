// Running out of memory anywhere while a file is read or parsed is reported
// as error 101 without text, never as an escaping allocation failure. The
// program replaces the global allocation functions to make the n-th
// allocation fail.

#include <cstdlib>
#include <limits>
#include <new>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "touchstone/S2PDataFile.h"

namespace {

long allocationCount = 0;
long failingAllocation = -1;  // index of the allocation that fails; -1: none

void* Allocate(std::size_t size) {
    if (failingAllocation >= 0 && allocationCount++ == failingAllocation) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

enum class Outcome { Accepted, OutOfMemory, OtherError };

Outcome ReadFailingAt(long allocation, const std::string& path, bool& callbackCalled) {
    allocationCount = 0;
    failingAllocation = allocation;
    Outcome outcome = Outcome::Accepted;
    try {
        CS2PDataFile file('s', path.c_str(), [&](const std::string&) { callbackCalled = true; });
    } catch (const MorvaneDLLError& error) {
        outcome = (error.code == 101 && error.text == nullptr) ? Outcome::OutOfMemory : Outcome::OtherError;
    }
    failingAllocation = -1;
    return outcome;
}

TEST(S2PMemory, EveryFailingAllocationIsReportedAs101) {
    TempDir folder;
    std::string text = "! header\n# MHz S RI R 50\n";
    for (int row = 0; row < 40; ++row) {
        text += std::to_string(100 + row) + " 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n";
    }
    text += "1 0.5 0.1 20 0.2\n";  // a noise line
    const std::string path = folder.WriteFile("device.s2p", text);

    // Count the allocations of a clean read, then fail each one in turn.
    bool callbackCalled = false;
    allocationCount = 0;
    failingAllocation = std::numeric_limits<long>::max();
    { CS2PDataFile clean('s', path.c_str(), CS2PDataFile::ParseErrorCallback()); }
    const long allocations = allocationCount;
    failingAllocation = -1;
    ASSERT_GT(allocations, 40);

    for (long n = 0; n < allocations; ++n) {
        EXPECT_EQ(ReadFailingAt(n, path, callbackCalled), Outcome::OutOfMemory) << "allocation " << n;
    }
    EXPECT_FALSE(callbackCalled);
    EXPECT_EQ(ReadFailingAt(allocations, path, callbackCalled), Outcome::Accepted);
}

}  // namespace
