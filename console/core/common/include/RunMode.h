#pragma once
// Who watches a run of the program. The program decides it once, where it
// starts, and hands it to every tool: whether someone is at the screen,
// where the tools' messages go and how a tool ends the program.

#include <functional>

#include "MessageBox.h"

class CCommandSwitches;

enum class RunMode {
    // Someone is at the screen: windows and message boxes.
    Interactive,
    // The command line runs an update by itself and ends the program with
    // it; its window shows on the display, its texts go to the standard
    // streams.
    UnattendedWithWindow,
    // The same without a display: no window at all.
    UnattendedWithoutWindow,
};

struct CRunContext {
    RunMode mode = RunMode::Interactive;
    // AUTOCLOSE: closing the tool that runs ends the program, ...
    bool endWithTool = false;
    // ... and, without QUERY, so does an update that has succeeded.
    bool endAfterSuccess = false;
    // Where messages go: boxes, or standard error when nobody watches
    // (null: the program's message box).
    CMessageBox* messages = nullptr;
    // Ends the program with this exit status once the event at hand is
    // handled; safe from any thread.
    std::function<void(int status)> endProgram;

    bool IsUnattended() const { return mode != RunMode::Interactive; }
    bool HasWindow() const { return mode != RunMode::UnattendedWithoutWindow; }
    CMessageBox& Messages() const { return messages ? *messages : GetMessageBox(); }
    void EndProgram(int status) const {
        if (endProgram) endProgram(status);
    }
};

// The run of a program started with these switches in the mode decided for
// it; the sink and the end call are the program's to set.
CRunContext MakeRunContext(RunMode mode, const CCommandSwitches& switches);
