#pragma once
// The SCPI terminal without its window: sends typed lines (as text or hex
// bytes) and command files through the link, shows the decoded replies in
// the output pane in text, end-of-text or hex form, repeats the sending in
// a loop, and feeds the post filter and the response-time log.
//
// The object lives as long as the console; Open and Close bracket the
// life of its window. Everything runs on the GUI thread.

#include <cstdint>
#include <string>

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
    // Loop buttons, loop window counter or caret field changed.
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
    enum Timer { kCaretTimer = 0, kFlushTimer = 1, kLoopTimer = 3, kHexTimer = 4, kReconnectTimer = 6 };
    static constexpr unsigned kFlushPeriodMs = 80;
    static constexpr unsigned kCaretPeriodMs = 400;
    static constexpr unsigned kHexFlushMs = 200;
    static constexpr std::uint32_t kWriteTimeoutMs = 4000;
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

    // Either loop button: stops a running loop, else starts one in `mode`.
    void OnLoopButton(int mode);
    void StartLoop(int mode);
    void StopLoop();
    void OnTerminalStep();
    // The loop window's delay changed: a running loop stops.
    void OnLoopDelayChanged(int delay);
    const std::string& GetLoopLabel(int mode) const;
    int GetLoopMode() const { return m_loopMode; }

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
    bool IsUsable() const { return m_link != nullptr; }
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
    CCommandFile m_commandFile;
    std::string m_commandFileName;
    std::string m_caretText;
    CaretPosition m_lastCaret{-1, -1, -1};
    int m_loopMode = kNoLoop;
    std::string m_inputLoopLabel = kInputLoopLabel;
    std::string m_fileLoopLabel = kFileLoopLabel;
    bool m_responseWindowOpen = false;
};
