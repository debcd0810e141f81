/*
 * Tests the CUserList queue. Items come out in the order they were added, and fetches copy up to a
 * requested count and report how many they copied. An empty list leaves the caller's buffers
 * unchanged. A second test has a producer thread add IO_BLOCKs while the main thread drains them,
 * to show that nothing is lost or reordered under concurrent use.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CUserList.h"
#include "IO_BLOCK.h"

namespace {

TEST(UserList, FirstInFirstOutAndPartialFetches) {
    CUserList<int> list;
    const int values[] = {1, 2, 3};
    EXPECT_EQ(list.Add(values, 3), 3);
    EXPECT_EQ(list.GetCount(), 3);

    // The -7 sentinel past the copied items shows that GetData writes only as many slots as it
    // returns.
    int out[5] = {0, 0, 0, 0, -7};
    EXPECT_EQ(list.GetData(out, 2), 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(list.GetData(out, 5), 1);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[4], -7);
    EXPECT_EQ(list.GetData(out, 5), 0);

    int untouched = 42;
    EXPECT_FALSE(list.GetFirst(untouched));
    EXPECT_EQ(untouched, 42);
}

TEST(UserList, ReaderAndConsumerThreadsLoseNothing) {
    CUserList<IO_BLOCK> queue;
    constexpr int kBlocks = 20000;
    // Each block carries its sequence number as a 32-bit value at byte offset 4.
    std::thread reader([&] {
        for (int i = 0; i < kBlocks; ++i) {
            IO_BLOCK block = IO_BLOCK::Make('N');
            block.SetI32(4, i);
            queue.Add(block);
        }
    });
    std::vector<std::int32_t> received;
    IO_BLOCK batch[7];
    while (static_cast<int>(received.size()) < kBlocks) {
        // Switches between batch fetches and single fetches by the parity of the received count,
        // so both paths run against the producer.
        const int n = (received.size() % 2) ? queue.GetData(batch, 7) : (queue.GetFirst(batch[0]) ? 1 : 0);
        for (int i = 0; i < n; ++i) received.push_back(batch[i].I32(4));
        // Yields when the queue is empty so the producer gets to run.
        if (n == 0) std::this_thread::yield();
    }
    reader.join();
    for (int i = 0; i < kBlocks; ++i) ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(queue.GetCount(), 0);
}

}  // namespace
