/*
 * Test doubles for code that runs a block transfer through CTransferLink, and tools to feed it. A
 * test fills FakeLink's queue with 'B' and result blocks from the builders here and lets the code
 * under test take them. It then checks the commands, writes and log lines that FakeLink recorded,
 * the live timers and posts on FakeWindow, and the texts RecordingBox was asked to show. Pattern,
 * ReadBytes, WriteBytes and TempFolder supply file contents and a folder for each test.
 */
#pragma once
// Doubles for the block transfer and its tools: a link that records what is
// sent, a window that records timers and posts, message boxes that record
// what they show, builders of reply blocks, and a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "IO_BLOCK.h"
#include "MessageBox.h"
#include "WindowMessages.h"
#include "transfer/TransferLink.h"

namespace transfertest {

using Bytes = std::vector<std::uint8_t>;

class FakeLink : public CTransferLink {
public:
    // Reports `sensors` as the number found; set it to 0 for none.
    int Initialize(CMessageWindow*, bool) override { return sensors; }
    void Exit(CMessageWindow*) override { exited = true; }
    void OnDeviceChange(unsigned, std::uintptr_t) override {}
    bool SendCommand(const std::string& text) override {
        commands.push_back(text);
        return true;
    }
    bool Write(const void* bytes, int length) override {
        const auto* b = static_cast<const std::uint8_t*>(bytes);
        // Each call's bytes are copied as one entry; acceptWrites decides the result, and the
        // bytes are kept either way.
        writes.emplace_back(b, b + length);
        return acceptWrites;
    }
    bool IsWriting() override { return false; }
    // Hands over the queued blocks by moving them out.
    std::vector<IO_BLOCK> TakeBlocks() override { return std::move(queued); }
    std::string GetProduct() const override { return product; }
    std::string GetSerial() const override { return serial; }
    void Log(const std::string& line) override { log.push_back(line); }

    int sensors = 1;
    bool exited = false;
    bool acceptWrites = true;
    std::string product = "ZUL 6G Power Sensor";
    std::string serial = "100001";
    std::vector<std::string> commands;
    std::vector<Bytes> writes;
    std::vector<IO_BLOCK> queued;
    std::vector<std::string> log;
};

// Posts may come from the link's threads.
class FakeWindow : public CMessageWindow {
public:
    struct Message {
        unsigned id;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    bool IsWindow() const override { return true; }
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back({message, wParam, lParam});
    }
    void SetTimer(int id, unsigned ms) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A timer set again keeps one entry with the new period; KillTimer removes it, so HasTimer
        // tells whether one is live.
        m_timers[id] = ms;
    }
    void KillTimer(int id) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_timers.erase(id);
    }
    bool HasTimer(int id) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_timers.count(id) != 0;
    }
    unsigned TimerPeriod(int id) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_timers.find(id);
        // 0 for a timer that is not set.
        return it == m_timers.end() ? 0 : it->second;
    }
    // The messages posted so far, except WM_USB_DATA, taken out.
    std::vector<Message> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Message> taken;
        for (const auto& m : m_posted)
            if (m.id != WM_USB_DATA) taken.push_back(m);
        // WM_USB_DATA posts are left out of the result, but they are cleared as well.
        m_posted.clear();
        return taken;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Message> m_posted;
    std::map<int, unsigned> m_timers;
};

class RecordingBox : public CMessageBox {
public:
    MbResult Show(const std::string& text, const std::string& caption, MbButtons, MbIcon icon) override {
        shown.push_back({text, caption, icon});
        // Every box answers Ok, whatever its buttons.
        return MbResult::Ok;
    }
    struct Shown {
        std::string text, caption;
        MbIcon icon;
    };
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& s : shown) texts.push_back(s.text);
        return texts;
    }
    std::vector<Shown> shown;
};

// Block layout: type 'B', the position as 16 bits at byte 4, the count at byte 6, and up to nine
// data bytes in bytes 7 to 15.
inline IO_BLOCK BinaryBlock(std::uint16_t position, const std::uint8_t* data, int count) {
    IO_BLOCK b = IO_BLOCK::Make('B');
    b.SetU16(4, position);
    b.bytes[6] = static_cast<std::uint8_t>(count);
    // Copies at most nine bytes, while byte 6 keeps the count as given.
    for (int i = 0; i < count && i < 9; ++i) b.bytes[7 + i] = data[i];
    return b;
}

inline IO_BLOCK Result(std::uint8_t error = 0) {
    IO_BLOCK b = IO_BLOCK::Make('R');
    b.SetError(error);
    return b;
}

// The 'B' blocks that carry `data` from position `from` on, as a sensor sends them.
inline std::vector<IO_BLOCK> BinaryBlocks(const Bytes& data, std::size_t from = 0) {
    std::vector<IO_BLOCK> blocks;
    // One block per nine bytes from `from` on: 20 bytes give blocks at 0, 9 and 18, carrying 9, 9
    // and 2.
    for (std::size_t at = from; at < data.size(); at += 9)
        blocks.push_back(BinaryBlock(static_cast<std::uint16_t>(at), data.data() + at,
                                     static_cast<int>(std::min<std::size_t>(9, data.size() - at))));
    return blocks;
}

inline Bytes Pattern(std::size_t size, unsigned seed = 1) {
    Bytes bytes(size);
    // Values run from 0 to 250; the seed shifts every value by seed·7 modulo 251.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + seed * 7) % 251);
    return bytes;
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The name holds the process id, suite and test, so each test gets its own folder;
        // anything left there by an earlier run is removed first.
        path = std::filesystem::temp_directory_path() /
               ("tools_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    // The full path, as text, of a file in the folder.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

}  // namespace transfertest
