/*
 * Test doubles for the terminal's link, window, view and log pane, each recording what the
 * terminal asks of it so that tests can inspect the values afterwards. TerminalFixture attaches
 * the fake link and pane to a CTerminal and opens it on the fake window and view, then closes it
 * in TearDown. Shown drives the terminal's flush timer by hand and answers the pane's text. Tests
 * steer the link through its public fields: reply, responseMs, eot, shortWrites and the reading
 * and writing flags.
 */
#pragma once
// A link that records what the terminal sends, a window that records its
// timers, and a view that records what it is asked to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CInterface.h"
#include "LogPane.h"
#include "terminal/Terminal.h"

namespace termtest {

class CFakeLink : public CInterface {
public:
    bool IsReady() override { return true; }
    bool IsReading() override { return reading; }
    bool IsWriting() override { return writing; }
    bool OnDeviceChange(unsigned, std::uintptr_t, int) override { return true; }
    bool Reserved1(std::uintptr_t, std::intptr_t) override { return true; }
    std::uint8_t GetEotChar() override { return eot; }
    bool Reserved2(std::uintptr_t, std::intptr_t) override { return false; }
    // Every call is recorded as its own byte vector. With shortWrites set the answer is one byte
    // short: 5 bytes answer 4, and a zero-length write answers -1.
    int Write(const void* bytes, int length) override {
        const auto* b = static_cast<const std::uint8_t*>(bytes);
        writes.emplace_back(b, b + length);
        return shortWrites ? length - 1 : length;
    }
    bool Reserved3() override { return false; }
    bool Reserved4(std::intptr_t) override { return false; }
    bool GetResponseTime(std::uint32_t* milliseconds) override {
        *milliseconds = responseMs;
        return true;
    }
    bool Reserved5() override { return true; }
    bool SetTimeout(double) override { return true; }
    bool SendCommand(const std::string&) override { return true; }
    // "@EXIT" answers false. Empty lines and lines starting with ';' or a blank answer true but
    // are not queued. Every other line is appended, followed by "\n\r".
    bool AddCommand(const std::string& line) override {
        if (line == "@EXIT") return false;
        if (line.empty() || line[0] == ';' || line[0] == ' ') return true;
        pending += line + "\n\r";
        return true;
    }
    // Each flush records the queued text, even when it is empty, and starts a new queue.
    bool Flush() override {
        flushes.push_back(pending);
        pending.clear();
        return true;
    }
    const char* GetTransportName() override { return "USB"; }
    // On every call, answers the prepared reply whole and its length.
    int ReadResponse(std::uintptr_t, std::intptr_t, std::string& text) override {
        text = reply;
        return static_cast<int>(text.size());
    }
    int Initialize(CMessageWindow*, bool) override { return 1; }
    void OnReceiveHandled() override {}
    bool Exit(bool) override { return true; }
    void Reconnect(bool) override {}
    void PollReceive() override {}
    void Reserved6() override {}
    CInterface* SetOwnerWindow(CMessageWindow*) override { return this; }
    CInterface* SetHexMode(bool on) override {
        hexMode = on;
        return this;
    }
    void StartReader() override { reading = true; }
    void Reserved7() override {}
    bool Open(int) override { return true; }
    bool Close() override { return true; }

    bool reading = false;
    bool writing = false;
    bool shortWrites = false;
    bool hexMode = false;
    std::uint8_t eot = 0;
    std::uint32_t responseMs = 0;
    std::string reply;
    std::string pending;
    std::vector<std::string> flushes;
    std::vector<std::vector<std::uint8_t>> writes;
};

class CFakeWindow : public CMessageWindow {
public:
    bool IsWindow() const override { return true; }
    void PostMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
    // Setting a timer again replaces its earlier entry. SetTimer(3, 100) followed by SetTimer(3,
    // 50) leaves only {3, 50}, so running never holds an id twice.
    void SetTimer(int id, unsigned ms) override {
        KillTimer(id);
        running.push_back({id, ms});
    }
    void KillTimer(int id) override {
        running.erase(std::remove_if(running.begin(), running.end(), [id](auto& t) { return t.first == id; }),
                      running.end());
    }
    bool Runs(int id) const {
        return std::any_of(running.begin(), running.end(), [id](auto& t) { return t.first == id; });
    }
    // Pairs of timer id and interval in ms, in the order they were set.
    std::vector<std::pair<int, unsigned>> running;
};

class CFakeView : public CTerminalView {
public:
    void ShowWriteTimeout() override { ++timeouts; }
    void ShowFileError(const std::string& text) override { fileErrors.push_back(text); }
    void EnterCommandFile(const std::string& path) override { entered.push_back(path); }
    void LoopChanged() override {}
    void CaretChanged(const std::string& text) override { caret = text; }
    void ResponseTimeChanged() override {}
    int timeouts = 0;
    std::vector<std::string> fileErrors;
    std::vector<std::string> entered;
    std::string caret;
};

// A pane that shows what it is given.
class CTextPane : public CLogPane {
public:
    bool HasWindow() const override { return true; }
    void SetText(const std::string& value) override { text = value; }
    bool AppendText(const std::string& value) override {
        text += value;
        return true;
    }
    void ClearAll() override { text.clear(); }
    int GetLineCount() const override {
        // One line more than there are line feeds: empty text counts 1 line, and "a\nb" counts 2.
        return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    void ScrollLines(int) override {}
    int GetSelectionStart() const override { return 0; }
    int LineFromChar(int) const override { return 0; }
    int LineIndex(int) const override { return 0; }
    std::string text;
};

// A terminal over the fake link, opened on the fake window.
struct TerminalFixture : ::testing::Test {
    CFakeLink link;
    CFakeWindow window;
    CFakeView view;
    CTextPane pane;
    // Declared last, so it is built after the fakes it points at and destroyed before them.
    CTerminal terminal;

    void SetUp() override {
        // The link and the pane are attached before Open, which is given the window and the view.
        terminal.SetInterface(&link, nullptr);
        terminal.Output().SetEdit(&pane);
        terminal.Open(window, view);
    }
    void TearDown() override { terminal.Close(); }
    // What the pane shows after the flush timer.
    const std::string& Shown() {
        // Fires the flush timer by hand so that pending output reaches the pane.
        terminal.OnTimer(CTerminal::kFlushTimer);
        return pane.text;
    }
};

}  // namespace termtest
