/*
 * Drives CTerminal against the fixture's fake link, window and view, checking what each operation
 * sends, shows and times. Typed lines become one flush with LF-CR line ends, or raw byte writes in
 * hex mode. Received data reaches the output through protocol stamps, the hex dump, the byte limit
 * and the postfilter. Loops run one step at once and one per loop timer tick, a refused line
 * stalls a loop while its button keeps reading Stop, and each file step reads the command file
 * again from its start.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "CmsTimer.h"
#include "support/TempDir.h"
#include "terminal_support.h"

using termtest::TerminalFixture;

TEST_F(TerminalFixture, FreshInputSendsIdnQueryInOneFlush) {
    // A fresh terminal starts with the identification query; its CRLF goes out as LF then CR in a
    // single flush.
    EXPECT_EQ(terminal.Options().inputText, "*idn?\r\n");
    terminal.SendLines();
    EXPECT_TRUE(link.reading);
    EXPECT_EQ(link.flushes, std::vector<std::string>{"*idn?\n\r"});
    // Sending arms the response time measurement for the reply.
    EXPECT_TRUE(terminal.ResponseTime().IsArmed());

    // Protocol mode echoes every typed line with its time stamp.
    terminal.Options().protocolMode = true;
    terminal.SendLines();
    // A stamp is a millisecond count of at least four digits and a wall time with milliseconds;
    // the empty line after the CRLF is echoed as a bare stamp.
    const std::string stamp = R"(out:\d{4,}ms \d\d:\d\d:\d\d\.\d{3} - )";
    EXPECT_TRUE(std::regex_match(Shown(), std::regex(stamp + R"(\*idn\?\r\n)" + stamp + R"(\r\n)")))
        << pane.text;
}

TEST_F(TerminalFixture, TypedLinesAreCutAtControlCharacters) {
    // The tab ends the first line, so "ignored" is not sent; the line starting with ';' is
    // skipped; the last line, with no ending, still gets one.
    terminal.Options().inputText = "*rst\tignored\r\n;comment\r\nsyst:info?";
    terminal.SendLines();
    EXPECT_EQ(link.flushes, std::vector<std::string>{"*rst\n\rsyst:info?\n\r"});
}

TEST_F(TerminalFixture, HexLinesAreWrittenRawWithoutFlush) {
    terminal.Options().sendAsHex = true;
    // Each line is blank-separated hex; "1 2 3" yields only the byte 0x12.
    terminal.Options().inputText = "01 02 0A\r\n1 2 3\r\n";
    terminal.SendLines();
    EXPECT_EQ(link.writes, (std::vector<std::vector<std::uint8_t>>{{0x01, 0x02, 0x0A}, {0x12}}));
    EXPECT_TRUE(link.flushes.empty());
}

TEST_F(TerminalFixture, RefusedLineEndsTheSendAndTheLoop) {
    // "@EXIT" ends a script: the lines before it still go out.
    terminal.Options().inputText = "*rst\r\n@EXIT\r\n*idn?";
    // The loop's first step runs at once and stops at @EXIT.
    terminal.OnLoopButton(CTerminal::kLoopInput);
    EXPECT_EQ(link.flushes, std::vector<std::string>{"*rst\n\r"});
    // Stalled: the loop still counts as running, its timer ticks without
    // effect and the button keeps reading "Stop".
    EXPECT_EQ(terminal.GetLoopMode(), CTerminal::kNoLoop);
    EXPECT_TRUE(terminal.Loop().running);
    EXPECT_EQ(terminal.Loop().counter, 0);
    EXPECT_EQ(terminal.GetLoopLabel(CTerminal::kLoopInput), "Stop");
    terminal.OnTimer(CTerminal::kLoopTimer);
    EXPECT_EQ(link.flushes.size(), 1u);

    // A hex write that writes fewer bytes fails the same way.
    terminal.OnLoopButton(CTerminal::kLoopInput);
    terminal.Options().sendAsHex = true;
    link.shortWrites = true;
    // With short writes, SendLine reports failure.
    EXPECT_FALSE(terminal.SendLine("0102"));
}

TEST_F(TerminalFixture, LoopRunsStepsUntilStopped) {
    terminal.Loop().loopDelay = 250;
    terminal.OnLoopButton(CTerminal::kLoopInput);
    EXPECT_EQ(terminal.GetLoopLabel(CTerminal::kLoopInput), "Stop");
    EXPECT_EQ(terminal.GetLoopLabel(CTerminal::kLoopFile), "L&oop");
    EXPECT_EQ(terminal.Loop().counter, 1);  // the first step runs at once
    EXPECT_TRUE(window.Runs(CTerminal::kLoopTimer));
    // Each loop timer tick runs one more step and one more flush.
    terminal.OnTimer(CTerminal::kLoopTimer);
    EXPECT_EQ(terminal.Loop().counter, 2);
    EXPECT_EQ(link.flushes.size(), 2u);

    terminal.OnLoopButton(CTerminal::kLoopFile);  // either button stops
    EXPECT_FALSE(terminal.Loop().running);
    EXPECT_EQ(terminal.GetLoopMode(), CTerminal::kNoLoop);
    EXPECT_EQ(terminal.GetLoopLabel(CTerminal::kLoopInput), "&Loop");
    EXPECT_EQ(terminal.GetLoopLabel(CTerminal::kLoopFile), "L&oop");
    EXPECT_FALSE(window.Runs(CTerminal::kLoopTimer));

    // A new delay stops a running loop.
    terminal.OnLoopButton(CTerminal::kLoopInput);
    terminal.OnLoopDelayChanged(500);
    EXPECT_FALSE(terminal.Loop().running);
    EXPECT_FALSE(window.Runs(CTerminal::kLoopTimer));
    EXPECT_EQ(terminal.GetLoopLabel(CTerminal::kLoopInput), "&Loop");
}

TEST_F(TerminalFixture, ReceiveModes) {
    link.reply = "R;Errcde:0\r\n";
    terminal.OnUsbData(0, 0);
    // In plain mode the reply is shown as received.
    EXPECT_EQ(Shown(), "R;Errcde:0\r\n");

    terminal.ClearOutput();
    terminal.Options().lfAtEot = true;  // the USB link's end of text is 0
    terminal.OnUsbData(0, 0);
    // With lfAtEot the CR and LF show as two dots, not as a line break.
    EXPECT_EQ(Shown(), "R;Errcde:0..");

    terminal.ClearOutput();
    terminal.Options().lfAtEot = false;
    terminal.Options().protocolMode = true;
    terminal.OnUsbData(0, 0);
    // Protocol mode prefixes each received text with an "In :" stamp.
    EXPECT_TRUE(
        std::regex_match(Shown(), std::regex(R"(In :\d{4,}ms \d\d:\d\d:\d\d\.\d{3} - R;Errcde:0\r\n)")))
        << pane.text;
}

TEST_F(TerminalFixture, HexModeShowsFullLinesAtOnceAndTheRestAfterItsTimer) {
    terminal.SetHexMode(true);
    EXPECT_TRUE(link.hexMode);
    link.reply = "0123456789ABCDEFGHIJ";
    terminal.OnUsbData(0, 0);
    // Sixteen bytes make a full line (hex pairs, two blanks, a dash and the text), shown at once;
    // the four left over wait for the hex timer.
    const std::string first = "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46  - 0123456789ABCDEF\r\n";
    EXPECT_EQ(Shown(), first);
    EXPECT_TRUE(window.Runs(CTerminal::kHexTimer));
    terminal.OnTimer(CTerminal::kHexTimer);
    EXPECT_FALSE(window.Runs(CTerminal::kHexTimer));
    // Four pairs take 11 characters; 37 blanks bring that to 48, and the blank before the dash
    // puts the dash where a full line's 47 characters and two blanks put it.
    EXPECT_EQ(Shown(), first + "47 48 49 4A" + std::string(37, ' ') + " - GHIJ\r\n");
}

TEST_F(TerminalFixture, OutputKeepsTheNewestBytesUnderALimit) {
    terminal.Options().limit.noLimitation = false;
    // Under an 8-byte limit only the newest 8 bytes stay: "\nthird\r\n" is the last 8 of the three
    // replies.
    terminal.Options().limit.maxBytes = 8;
    terminal.ApplyOutputLimit();
    for (const char* reply : {"first\r\n", "second\r\n", "third\r\n"}) {
        link.reply = reply;
        terminal.OnUsbData(0, 0);
        Shown();
    }
    EXPECT_EQ(pane.text, "\nthird\r\n");
    // After trimming, the terminal's output text and the pane agree.
    EXPECT_EQ(terminal.Output().GetText(), pane.text);
}

TEST_F(TerminalFixture, PostfilterWorksOnThePaneAndFilteredRepliesTrigger) {
    link.reply = "R;Errcde:0\r\nT;abc\r\n";
    terminal.OnUsbData(0, 0);
    link.reply = "R;Errcde:0\r\n";
    terminal.Postfilter().Rule().text = "T;";
    // Of the received lines only "T;abc" passes, and the pane is rewritten to it.
    EXPECT_EQ(terminal.ApplyPostfilter(), 1);
    EXPECT_EQ(pane.text, "T;abc\r\n");

    terminal.SetResponseWindowOpen(true);
    // In filtered-response mode a reply ends the measurement only when it passes the postfilter;
    // the T reply then takes the link's 42 ms.
    terminal.ResponseTime().trigger = CResponseTimeLog::kFilteredResponse;
    link.responseMs = 42;
    terminal.ArmResponseTime();
    terminal.OnUsbData(0, 0);  // the text starts with "R;": no measurement
    EXPECT_TRUE(terminal.ResponseTime().IsArmed());
    link.reply = "T;x";
    terminal.OnUsbData(0, 0);
    EXPECT_EQ(terminal.ResponseTime().GetCurrentText(), "42 ms");
}

namespace {
std::atomic<std::uint32_t> g_ticks{0};
// Each reading moves the tick source 500 ms on, so any wait on it runs out after a bounded number
// of reads.
std::uint32_t RunningClock() { return g_ticks += 500; }
}  // namespace

TEST_F(TerminalFixture, BusyWriterTimesOut) {
    CTickClock::SetSource(RunningClock);
    link.writing = true;
    // While the link reports writing, the wait times out and the view is told once.
    EXPECT_FALSE(terminal.WaitWriteDone());
    // Restores the default tick source before the second wait.
    CTickClock::SetSource(nullptr);
    EXPECT_EQ(view.timeouts, 1);
    link.writing = false;
    EXPECT_TRUE(terminal.WaitWriteDone());
}

TEST_F(TerminalFixture, CommandFileRunsLineByLineAndLoops) {
    const TempDir dir;
    // Mixed LF and CRLF endings, a comment line, and a last line without an ending.
    const std::string file = dir.WriteFile("commands.txt", "*rst\n; note\r\nsyst:info?\r\n*idn?");
    terminal.CommandFileName() = file;
    terminal.SendCommandFileOnce();
    // A carriage return before the line feed goes out with the line.
    EXPECT_EQ(link.flushes, std::vector<std::string>{"*rst\n\rsyst:info?\r\n\r*idn?\n\r"});
    EXPECT_EQ(view.entered, std::vector<std::string>{file});

    terminal.OnLoopButton(CTerminal::kLoopFile);
    terminal.OnTimer(CTerminal::kLoopTimer);  // reads the file again from its start
    EXPECT_EQ(link.flushes.size(), 3u);
    // The timer's step flushes the same text as the single send.
    EXPECT_EQ(link.flushes[2], link.flushes[0]);
    terminal.OnLoopButton(CTerminal::kLoopFile);

    std::filesystem::remove(file);
    // Starting a loop on a missing file reports one error naming the file; the mode drops to no
    // loop, yet the button reads Stop, as after a refused line.
    terminal.OnLoopButton(CTerminal::kLoopFile);
    ASSERT_EQ(view.fileErrors.size(), 1u);
    EXPECT_NE(view.fileErrors[0].find(file), std::string::npos);
    EXPECT_EQ(terminal.GetLoopMode(), CTerminal::kNoLoop);
    EXPECT_EQ(terminal.GetLoopLabel(CTerminal::kLoopFile), "Stop");
}

// A loop reads its open file again each step: a line that has grown too long
// since is refused there, and the loop stalls instead of sending a piece.
TEST_F(TerminalFixture, CommandFileLineGrownTooLongStopsTheLoop) {
    const TempDir dir;
    const std::string file = dir.WriteFile("commands.txt", "*rst\n*idn?\n");
    terminal.CommandFileName() = file;
    terminal.OnLoopButton(CTerminal::kLoopFile);
    ASSERT_EQ(link.flushes.size(), 1u);
    // Rewrites the file so its second line is one character past the bound.
    std::ofstream(file, std::ios::binary) << "*rst\n"
                                          << std::string(CTerminal::kMaxCommandFileLine + 1, 'x') << "\n";
    terminal.OnTimer(CTerminal::kLoopTimer);
    ASSERT_EQ(view.fileErrors.size(), 1u);
    EXPECT_NE(view.fileErrors[0].find("line 2 is longer than"), std::string::npos) << view.fileErrors[0];
    EXPECT_EQ(terminal.GetLoopMode(), CTerminal::kNoLoop);
    // The line before the long one still goes out in this step's flush; the long line sends
    // nothing.
    ASSERT_EQ(link.flushes.size(), 2u);
    EXPECT_EQ(link.flushes[1], "*rst\n\r");
    // Ends the stalled loop.
    terminal.OnLoopButton(CTerminal::kLoopFile);
}
