#pragma once
// "S-PARAMETER=<file> ... AUTOCLOSE" without a window: the switches go
// straight to the update, which runs on a message loop of its own with no
// display. Success is told on standard output, failures on standard error.
#include <functional>
#include <string>

#include "CCommandSwitches.h"
#include "CUsbLayer.h"
#include "MessageLoop.h"
#include "sparameter_update/SParameterUpdate.h"
#include "transfer/TransferLink.h"

class CUnattendedSParameterUpdate {
public:
    // run: an unattended run without a window (its sink; the end of the
    // update ends Run); settings: the inputs as the settings file keeps them
    // (the switches override what they give); backupFolder and tempFolder as
    // for the window.
    CUnattendedSParameterUpdate(const CCommandSwitches& switches, const CRunContext& run,
                                const SParameterInputs& settings, std::function<std::string()> backupFolder,
                                const std::string& tempFolder);
    CUnattendedSParameterUpdate(const CUnattendedSParameterUpdate&) = delete;
    CUnattendedSParameterUpdate& operator=(const CUnattendedSParameterUpdate&) = delete;
    ~CUnattendedSParameterUpdate();

    // Runs the update to its end; answers the program's exit status
    // (CSParameterUpdate::kExitSuccess or kExitFailed).
    int Run();

private:
    // The window's part: the inputs are the update's own, nothing is shown.
    class Silent : public CSParameterView {
    public:
        void SetProgress(int) override {}
        bool ReadControls(SParameterInputs&) override { return true; }
        void FillControls(const SParameterInputs&) override {}
        void EnableStart(bool) override {}
        void EnableRestore(bool) override {}
    };

    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    CMessageLoop m_loop;
    CUsbLayer m_usb;
    CUsbTransferLink m_link;
    Silent m_view;
    CSParameterUpdate m_update;
};
