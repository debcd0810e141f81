// The message loop of runs without a display: posted messages in order and
// before timer ticks, repeating timers until killed, posts from other
// threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "MessageLoop.h"

namespace {

constexpr unsigned kNote = WM_USER_BASE + 1;
constexpr unsigned kEnd = WM_USER_BASE + 2;

TEST(MessageLoop, MessagesInOrderBeforeTicksAndTimersRepeatUntilKilled) {
    std::vector<int> seen;  // messages as their wParam, ticks as -timer id
    CMessageLoop* self = nullptr;
    CMessageLoop loop(
        [&](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
            if (message == kEnd) self->Quit(static_cast<int>(lParam));
            seen.push_back(static_cast<int>(wParam));
        },
        [&](int timerId) {
            seen.push_back(-timerId);
            if (timerId == 7 && seen.size() >= 6) {
                self->KillTimer(7);
                self->PostMessage(kEnd, 99, 5);
            }
        });
    self = &loop;
    loop.SetTimer(7, 1);
    loop.SetTimer(8, 3600 * 1000);  // never due during the test
    loop.PostMessage(kNote, 1, 0);
    loop.PostMessage(kNote, 2, 0);
    EXPECT_EQ(loop.Run(), 5);
    ASSERT_GE(seen.size(), 7u);
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 2);
    for (std::size_t i = 2; i + 1 < seen.size(); ++i) EXPECT_EQ(seen[i], -7) << i;
    EXPECT_EQ(seen.back(), 99);
}

TEST(MessageLoop, APostFromAnotherThreadWakesTheLoop) {
    CMessageLoop* self = nullptr;
    CMessageLoop loop(
        [&](unsigned, std::uintptr_t, std::intptr_t lParam) { self->Quit(static_cast<int>(lParam)); },
        [](int) {});
    self = &loop;
    std::thread poster([&] { loop.PostMessage(kNote, 0, 3); });
    EXPECT_EQ(loop.Run(), 3);
    poster.join();
}

}  // namespace
