// The display's remote-control socket, fed by a separate sender program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lumetra/DisplayRemote.h"
#include "support/ChildProcess.h"

namespace {

// The sender, started with `args`; with `hold` its standard input is a pipe
// that Wait closes (the sender then closes its connections and ends).
class Sender {
public:
    explicit Sender(const std::vector<std::string>& args, bool hold = false) {
        std::vector<std::string> argv{LUMETRA_REMOTE_SENDER};
        argv.insert(argv.end(), args.begin(), args.end());
        if (hold) argv.push_back("-hold");
        testprocess::ChildStreams streams;
        if (hold) streams.input = testprocess::ChildStreams::Input::Held;
        m_started = m_process.Start(argv, {}, streams);
    }
    ~Sender() { Wait(); }
    // Ends a holding sender and answers its exit status.
    int Wait() {
        m_process.CloseInput();
        if (m_started) m_status = m_process.Wait();
        m_started = false;
        return m_status;
    }

private:
    testprocess::ChildProcess m_process;
    bool m_started = false;
    int m_status = -1;
};

int RunSender(const std::vector<std::string>& args) { return Sender(args).Wait(); }

// What a server handed on: its records (taken at each notice, unless told
// not to) and its log lines.
class Received {
public:
    explicit Received(bool take = true) : m_take(take) {}
    CDisplayRemoteServer::Notify Notify(CDisplayRemoteServer*& server) {
        return [this, &server] {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_notices;
            if (m_take)
                for (const auto& r : server->TakeRecords()) m_records.push_back(r);
            m_changed.notify_all();
        };
    }
    CDisplayRemoteServer::Logger Logger() {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log.push_back(line);
            m_changed.notify_all();
        };
    }
    // Waits (up to a generous limit) until `done` holds; answers it.
    bool WaitUntil(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), done);
    }
    std::vector<DisplayRemoteRecord> Records() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    std::size_t LogLines(const std::string& piece) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<std::size_t>(std::count_if(m_log.begin(), m_log.end(), [&](const std::string& l) {
            return l.find(piece) != std::string::npos;
        }));
    }
    int Notices() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notices;
    }
    // For conditions evaluated under WaitUntil's lock.
    std::size_t RecordCountLocked() const { return m_records.size(); }
    int NoticeCountLocked() const { return m_notices; }
    std::size_t LogCountLocked(const std::string& piece) const {
        return static_cast<std::size_t>(std::count_if(m_log.begin(), m_log.end(), [&](const std::string& l) {
            return l.find(piece) != std::string::npos;
        }));
    }

private:
    bool m_take;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<DisplayRemoteRecord> m_records;
    std::vector<std::string> m_log;
    int m_notices = 0;
};

// Polls a condition that no notice announces (the server's counters).
bool PollUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class LumetraRemote : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-remote-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // A server in the test's folder feeding `received`.
    std::unique_ptr<CDisplayRemoteServer> Serve(Received& received) {
        auto made = std::make_unique<CDisplayRemoteServer>(received.Notify(server), received.Logger());
        server = made.get();
        std::string error;
        EXPECT_TRUE(made->Start(folder, error)) << error;
        return made;
    }
    std::string folder;
    CDisplayRemoteServer* server = nullptr;
};

TEST_F(LumetraRemote, TakesRecordsOfTheUserAndDropsOddPackets) {
    Received received;
    std::string path;
    {
        auto listening = Serve(received);
        path = server->GetPath();
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        // A second display of the user finds the socket taken.
        CDisplayRemoteServer second([] {});
        std::string error;
        EXPECT_FALSE(second.Start(folder, error));
        EXPECT_NE(error.find("already listens"), std::string::npos);

        // A packet of another size is dropped; an empty one neither ends the
        // connection nor counts as a record.
        ASSERT_EQ(RunSender({path, "short", "1224", "f:50.0", "0", "empty", "short", "1224", "250", "1",
                             "empty", "1224", "2", "2"}),
                  0);
        ASSERT_TRUE(received.WaitUntil([&] { return received.RecordCountLocked() >= 3; }));
        const auto records = received.Records();
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].message, 1224u);
        float frequency = 0;
        std::memcpy(&frequency, &records[0].wParam, 4);
        EXPECT_EQ(frequency, 50.0f);
        EXPECT_EQ(records[0].lParam, 0);
        EXPECT_EQ(records[1].wParam, 250u);
        EXPECT_EQ(records[1].lParam, 1);
        EXPECT_EQ(records[2].wParam, 2u);
        EXPECT_EQ(records[2].lParam, 2);
    }
    // Gone with the display; a file left behind by a crashed one is replaced.
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        std::ofstream(path) << "stale";
        CDisplayRemoteServer server([] {});
        std::string error;
        EXPECT_TRUE(server.Start(folder, error)) << error;
    }
}

TEST_F(LumetraRemote, ServesAtMostEightProgramsAtOnce) {
    Received received;
    auto listening = Serve(received);
    const std::size_t cap = CDisplayRemoteServer::kMaxConnections;
    {
        // Twelve connections that stay open, one record on each.
        Sender many({server->GetPath(), "-c", "12", "1224", "250", "1"}, true);
        ASSERT_TRUE(received.WaitUntil([&] {
            return received.RecordCountLocked() >= cap && received.LogCountLocked("cut off") >= 12 - cap;
        })) << received.Records().size();
        EXPECT_EQ(received.Records().size(), cap);
        EXPECT_EQ(server->GetConnectionCount(), cap);
    }
    // Once they have gone, another program is served again.
    ASSERT_TRUE(PollUntil([&] { return server->GetConnectionCount() == 0; }));
    ASSERT_EQ(RunSender({server->GetPath(), "1224", "300", "1"}), 0);
    ASSERT_TRUE(received.WaitUntil([&] { return received.RecordCountLocked() > cap; }));
    EXPECT_EQ(received.Records().back().wParam, 300u);
}

TEST_F(LumetraRemote, KeepsABoundedNumberOfRecordsForTheTaker) {
    // The taker does not take: what waits for it stays bounded.
    Received received(false);
    auto listening = Serve(received);
    {
        Sender flood({server->GetPath(), "-r", "500", "1224", "250", "1"}, true);
        ASSERT_TRUE(PollUntil([&] { return server->GetConnectionCount() == 1; }));
    }
    // The sender has closed: the server read every record before it saw the end.
    ASSERT_TRUE(PollUntil([&] { return server->GetConnectionCount() == 0; }));
    EXPECT_EQ(server->TakeRecords().size(), CDisplayRemoteServer::kMaxPending);
    EXPECT_EQ(received.Notices(), 1);
    EXPECT_EQ(received.LogLines("dropped"), 1u);
    // Taken, the records make room again.
    ASSERT_EQ(RunSender({server->GetPath(), "1224", "300", "1"}), 0);
    ASSERT_TRUE(received.WaitUntil([&] { return received.NoticeCountLocked() == 2; }));
}

// Every descriptor of the process in use: accept fails, the server waits
// before it tries again instead of spinning, and takes the connection once
// descriptors are free.
TEST_F(LumetraRemote, WaitsAfterAFailedAcceptAndTakesTheConnectionLater) {
    Received received;
    auto listening = Serve(received);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> filler;
    {
        const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        close(probe);
        rlimit low = saved;
        low.rlim_cur = static_cast<rlim_t>(probe) + 8;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
    }
    const int sent = RunSender({server->GetPath(), "1224", "300", "1"});
    // Two more tries after the one seen: a loop that spins fails thousands
    // of times in the while each try waits (kAcceptRetryMs). The bound below
    // leaves room for this thread being held up for seconds on a busy machine.
    const bool failed = PollUntil([&] { return server->GetAcceptFailures() >= 1; });
    const std::uint64_t seen = server->GetAcceptFailures();
    const bool retried = PollUntil([&] { return server->GetAcceptFailures() >= seen + 2; });
    const std::uint64_t failures = server->GetAcceptFailures();
    for (const int fd : filler) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(sent, 0);
    ASSERT_TRUE(failed && retried);
    EXPECT_LE(failures, seen + 50);
    ASSERT_TRUE(received.WaitUntil([&] { return received.RecordCountLocked() == 1; }));
    EXPECT_EQ(received.Records()[0].wParam, 300u);
    EXPECT_EQ(received.LogLines("Too many open files"), 1u);
}

}  // namespace
