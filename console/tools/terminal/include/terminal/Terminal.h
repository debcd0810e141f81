#pragma once
// The SCPI terminal without its window: sends typed lines (as text or hex
// bytes) and command files through the link, shows the decoded replies in
// the output pane in text, end-of-text or hex form, repeats the sending in
// a loop, and feeds the post filter and the response-time log.
//
// The object lives as long as the console; Open and Close bracket the
// life of its window. Everything runs on the GUI thread; a "@DEL" wait in
// the lines runs on the window's timer, never on that thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CInterface.h"
#include "CUserString.h"
#include "WindowMessages.h"
#include "terminal/CommandFile.h"
#include "terminal/LoopSettings.h"
#include "terminal/Postfilter.h"
#include "terminal/ResponseTime.h"
#include "terminal/TerminalOptions.h"
#include "terminal/TerminalText.h"

class CUsbLayer;

// What the terminal asks of its window.
class CTerminalView {
public:
    // "Timeout occurred !" (caption "Error", stop icon).
    virtual void ShowWriteTimeout() = 0;
    // The file layer's error box for a command file that cannot be opened.
    virtual void ShowFileError(const std::string& text) = 0;
    // The command file is about to run: the combo enters its name into the
    // history.
    virtual void EnterCommandFile(const std::string& path) = 0;
    // Loop buttons, loop window counter, a "@DEL" wait or caret field changed.
    virtual void LoopChanged() = 0;
    virtual void CaretChanged(const std::string& text) = 0;
    // The response-time values changed while its window is open.
    virtual void ResponseTimeChanged() = 0;

protected:
    ~CTerminalView() = default;
};

class CTerminal {
public:
    // The window's timers.
    enum Timer {
        kCaretTimer = 0,
        kFlushTimer = 1,
        kLoopTimer = 3,
        kHexTimer = 4,
        kReconnectTimer = 6,
        kDelayTimer = 7
    };
    static constexpr unsigned kFlushPeriodMs = 80;
    static constexpr unsigned kCaretPeriodMs = 400;
    static constexpr unsigned kHexFlushMs = 200;
    static constexpr std::uint32_t kWriteTimeoutMs = 4000;
    // The longest line of a command file that is sent: far beyond any
    // command (a sensor answers a line longer than it takes with its
    // error), it only refuses a file that is no command file.
    static constexpr std::size_t kMaxCommandFileLine = 64 * 1024;
    static constexpr const char* kInitialOutput = "initialized\r\n";
    static constexpr const char* kInputLoopLabel = "&Loop";
    static constexpr const char* kFileLoopLabel = "L&oop";
    static constexpr const char* kStopLabel = "Stop";
    enum LoopMode { kNoLoop = 0, kLoopInput = 1, kLoopFile = 2 };

    CTerminal();
    CTerminal(const CTerminal&) = delete;
    CTerminal& operator=(const CTerminal&) = delete;

    // The link (not owned); when it is the USB link its log is read too.
    void SetInterface(CInterface* link, CUsbLayer* usbLink);
    CInterface* GetInterface() const { return m_link; }
    // The console's window: the link reports to it again once the
    // terminal's window is gone.
    void SetMainDlg(CMessageWindow* console) { m_console = console; }

    // The window opened: pane limit, clearing on start, the link's
    // initialisation and the timers. Answers the window title.
    std::string Open(CMessageWindow& window, CTerminalView& view);
    // The window is going: the link's Exit, the loop stops.
    void Close();
    bool IsOpen() const { return m_window != nullptr; }

    // The Send button and loop mode 1: every line of the input text.
    void SendLines();
    // One line, as text or as hex bytes; false stops the sending.
    bool SendLine(const std::string& line);
    // Waits for the link's writer, at most 4000 ms.
    bool WaitWriteDone();
    // Sends the command file line by line (the loop step of mode 2).
    void RunCommandFile();
    // The S&end button: one run of the command file.
    void SendCommandFileOnce();

    // WM_USB_DATA: the decoded replies into the pane.
    void OnUsbData(std::uintptr_t wParam, std::intptr_t lParam);
    void Receive(const std::string& text);
    void FlushHexLine();
    void OnTimer(int timerId);
    void OnDeviceChange(unsigned event, std::uintptr_t broadcast);

    // Either loop button: stops a running loop or a "@DEL" wait, else
    // starts a loop in `mode`.
    void OnLoopButton(int mode);
    void StartLoop(int mode);
    void StopLoop();
    void OnTerminalStep();
    // The loop window's delay changed: a running loop stops.
    void OnLoopDelayChanged(int delay);
    const std::string& GetLoopLabel(int mode) const;
    int GetLoopMode() const { return m_loopMode; }
    // Whether the lines being sent wait in a "@DEL" directive; no new
    // sending starts meanwhile.
    bool IsWaiting() const { return m_run.waiting; }
    // Ends a "@DEL" wait: the lines after it are not sent.
    void EndWait();

    // Toggled by the Options menu; hex mode is passed to the link.
    void SetHexMode(bool on);
    void ApplyOutputLimit();
    void ClearOutput() { m_output.Clear(false); }
    // The post filter's Apply: filters the complete output.
    int ApplyPostfilter();
    void ArmResponseTime();
    // Whether the response-time window is open (it measures only then).
    void SetResponseWindowOpen(bool open) { m_responseWindowOpen = open; }

    CTerminalOptions& Options() { return m_options; }
    CUserString& Output() { return m_output; }
    CLoopSettings& Loop() { return m_loop; }
    CPostfilter& Postfilter() { return m_postfilter; }
    CResponseTimeLog& ResponseTime() { return m_responseTime; }
    std::string& CommandFileName() { return m_commandFileName; }
    const std::string& GetCaretText() const { return m_caretText; }

    // The "Terminal" section, then the side windows' sections come from
    // the window classes that own their layouts.
    void SerializeOptions(bool storing) { m_options.Serialize(storing); }

private:
    // One sending of the input lines or of the command file. A "@DEL" line
    // interrupts it: the lines before it go out, the window's timer ends
    // the wait, and the sending goes on with the next line.
    struct LineRun {
        int mode = kNoLoop;              // kLoopInput or kLoopFile while it runs
        std::vector<std::string> lines;  // the input lines
        std::size_t next = 0;
        bool closeFile = false;  // a single run closes the command file at its end
        bool queued = false;     // lines wait in the link for a flush
        bool waited = false;     // and everything before the last wait went out
        bool waiting = false;
        unsigned delayMs = 0;  // asked by the link for the line just given
    };

    bool IsUsable() const { return m_link != nullptr; }
    void RunFile(bool once);
    bool NextLine(std::string& line);
    void ContinueRun();
    // ProtocolMode's echo of a line sent.
    void EchoSentLine(const std::string& line);
    void FinishRun();
    void UpdateCaret();
    void Reconnect();

    CInterface* m_link = nullptr;
    CUsbLayer* m_usbLink = nullptr;
    CMessageWindow* m_window = nullptr;
    CMessageWindow* m_console = nullptr;
    CTerminalView* m_view = nullptr;
    CTerminalOptions m_options;
    CUserString m_output;
    terminal::CHexLine m_hexLine;
    CLoopSettings m_loop;
    CPostfilter m_postfilter;
    CResponseTimeLog m_responseTime;
    CCommandFile m_commandFile{kMaxCommandFileLine};
    std::string m_commandFileName;
    std::string m_caretText;
    CaretPosition m_lastCaret{-1, -1, -1};
    int m_loopMode = kNoLoop;
    std::string m_inputLoopLabel = kInputLoopLabel;
    std::string m_fileLoopLabel = kFileLoopLabel;
    const std::string m_stopLabel = kStopLabel;
    LineRun m_run;
    bool m_responseWindowOpen = false;
};
