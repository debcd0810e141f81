#pragma once
// "UPDATE=<file> AUTOCLOSE" without a window: the firmware update runs on a
// message loop of its own, with no display. What its window would show goes
// to standard output, its error messages to standard error.
#include "CCommandSwitches.h"
#include "CUsbLayer.h"
#include "MessageLoop.h"
#include "update/FirmwareUpdate.h"

class CUnattendedFirmwareUpdate {
public:
    // run: an unattended run without a window (its sink; the end of the
    // update ends Run).
    CUnattendedFirmwareUpdate(const CCommandSwitches& switches, const CRunContext& run);
    CUnattendedFirmwareUpdate(const CUnattendedFirmwareUpdate&) = delete;
    CUnattendedFirmwareUpdate& operator=(const CUnattendedFirmwareUpdate&) = delete;
    ~CUnattendedFirmwareUpdate();

    // Runs the update to its end; answers the program's exit status
    // (CFirmwareUpdate::kExitSuccess or kExitFailed).
    int Run();

private:
    // The window's part: nothing is shown, the text already went to the
    // standard streams.
    class Silent : public CFirmwareUpdateView {
    public:
        void ClearStateText() override {}
        void AppendStateText(const std::string&) override {}
        void ScrollStateToEnd() override {}
        void SetProgress(int) override {}
        void EnableControls(bool) override {}
        void EnableNewUpdate(bool) override {}
        void SetBusyCursor(bool) override {}
        void SetFilePath(const std::string&) override {}
    };

    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    CMessageLoop m_loop;
    CUsbLayer m_link;
    Silent m_view;
    CFirmwareUpdate m_update;
};
