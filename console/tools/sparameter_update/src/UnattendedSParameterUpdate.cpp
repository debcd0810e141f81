/*
 * Runs the S-parameter update with no window. An event loop stands in for the dialog: it passes
 * USB data, device changes and other messages to CSParameterUpdate, and it sends timers straight
 * to OnTimer. The constructor connects the update to the loop, switches, run context, folders and
 * inputs. Run initialises the update, then blocks in the loop until the update's end-of-program
 * callback quits it. The destructor then calls OnDestroy.
 */
#include "sparameter_update/UnattendedSParameterUpdate.h"

CUnattendedSParameterUpdate::CUnattendedSParameterUpdate(const CCommandSwitches& switches,
                                                         const CRunContext& run,
                                                         const SParameterInputs& settings,
                                                         std::function<std::string()> backupFolder,
                                                         const std::string& tempFolder)
    : m_loop([this](unsigned m, std::uintptr_t w, std::intptr_t l) { OnMessage(m, w, l); },
             [this](int timerId) { m_update.OnTimer(timerId); }),
      m_usb(&m_loop),
      m_link(m_usb),
      m_update(m_link, m_loop, m_view) {
    // The loop is the update's window and its console at once: the end of
    // the update ends the loop.
    m_update.SetMainDlg(&m_loop);
    m_update.SetCommandLine(&switches);
    CRunContext ownRun = run;
    // The caller's run context is copied, so it stays unchanged. Only the copy's endProgram quits
    // the loop, so the status the update ends with becomes the value Run returns.
    ownRun.endProgram = [this](int status) { m_loop.Quit(status); };
    m_update.SetRun(ownRun);
    m_update.SetBackupFolder(std::move(backupFolder));
    m_update.SetTempFolder(tempFolder);
    m_update.Inputs() = settings;
}

CUnattendedSParameterUpdate::~CUnattendedSParameterUpdate() { m_update.OnDestroy(); }

int CUnattendedSParameterUpdate::Run() {
    m_update.OnInitDialog();
    return m_loop.Run();
}

void CUnattendedSParameterUpdate::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    // There is no WM_TIMER case because timers reach the update through the loop's second
    // callback.
    switch (message) {
    case WM_USB_DATA:
        m_update.OnUsbData();
        break;
    case WM_DEVICECHANGE:
        m_update.OnDeviceChange(static_cast<unsigned>(wParam), static_cast<std::uintptr_t>(lParam));
        break;
    case WM_USB_LOG:
    case WM_USB_ERROR:
        // Nothing shows the link's own texts.
        m_usb.TakeMessageText(lParam);
        break;
    default:
        m_update.OnMessage(message, wParam, lParam);
        break;
    }
}
