// The display's remote-control socket, fed by a separate sender program.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "lumetra/DisplayRemote.h"

extern char** environ;

namespace {

// Runs the sender with `args` and answers its exit status.
int RunSender(const std::vector<std::string>& args) {
    std::vector<std::string> all{LUMETRA_REMOTE_SENDER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Received {
public:
    void Add(const DisplayRemoteRecord& record) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back(record);
        m_changed.notify_all();
    }
    // Waits until `count` records arrived (or a generous limit passed).
    std::vector<DisplayRemoteRecord> WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_records.size() >= count; });
        return m_records;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<DisplayRemoteRecord> m_records;
};

TEST(LumetraRemote, TakesRecordsOfTheUserAndDropsOddPackets) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-remote-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Received received;
    std::string path;
    {
        CDisplayRemoteServer server([&](const DisplayRemoteRecord& r) { received.Add(r); });
        std::string error;
        ASSERT_TRUE(server.Start(pattern, error)) << error;
        path = server.GetPath();
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        // A second display of the user finds the socket taken.
        CDisplayRemoteServer second([](const DisplayRemoteRecord&) {});
        EXPECT_FALSE(second.Start(pattern, error));
        EXPECT_NE(error.find("already listens"), std::string::npos);

        ASSERT_EQ(RunSender({path, "short", "1224", "f:50.0", "0", "short", "1224", "250", "1"}), 0);
        const auto records = received.WaitFor(2);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].message, 1224u);
        float frequency = 0;
        std::memcpy(&frequency, &records[0].wParam, 4);
        EXPECT_EQ(frequency, 50.0f);
        EXPECT_EQ(records[0].lParam, 0);
        EXPECT_EQ(records[1].wParam, 250u);
        EXPECT_EQ(records[1].lParam, 1);
    }
    // Gone with the display; a file left behind by a crashed one is replaced.
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        std::ofstream(path) << "stale";
        CDisplayRemoteServer server([](const DisplayRemoteRecord&) {});
        std::string error;
        EXPECT_TRUE(server.Start(pattern, error)) << error;
    }
    std::filesystem::remove_all(pattern);
}

}  // namespace
