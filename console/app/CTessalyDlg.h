#pragma once
// The console window: one button per tool that the machine's Config
// allows, the tools hosted as members, the sensor link, the parsed command
// line and the settings of every window. It has a menu, so it is a frame
// run in a modal loop of its own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/evtloop.h>
#include <wx/frame.h>

#include "CArchive.h"
#include "CCommandSwitches.h"
#include "CUsbLayer.h"
#include "CUserFile.h"
#include "ConsoleDispatch.h"
#include "ConsoleTool.h"
#include "MachineSettings.h"
#include "WxMessageWindow.h"
#include "suite/MenuKeys.h"

class wxButton;
class wxStaticText;
class CSelectUsbDevice;

class CTessalyDlg;

// One tool of the console: the name it keeps when this build lacks it, its
// button (id, text and row on the console; id 0: none), how the console
// opens it (by its button or its start-up switch) and what makes its object.
struct CToolDescriptor {
    using Make = std::function<std::unique_ptr<CConsoleTool>()>;
    ConsoleTool tool;
    const char* name;
    int button;
    const char* buttonText;
    int buttonRow;
    void (CTessalyDlg::*open)();
    Make make;
};
// In the order in which the tools keep their settings in the settings file.
using CToolTable = std::vector<CToolDescriptor>;

// The tools of this build (ConsoleTools.cpp); tests give their own makers.
CToolTable DefaultToolTable();

class CTessalyDlg : public wxFrame, public CSerializable {
public:
    static constexpr const char* kTitle = "ZUL Control Console";
    static constexpr const char* kTemplateCaption = "ZUL Dezuzur Control Console";
    static constexpr const char* kBusyText = "Saving settings  -  Please wait...";
    static constexpr int kSettingsVersion = 2010;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    // Parses the switches, reads the machine settings (once, for the whole
    // run), decides the run mode as on a display and loads every window's
    // settings; the window is made by Open or ShowModal.
    CTessalyDlg(wxWindow* parent, const std::string& commandLine, CToolTable tools = DefaultToolTable());
    // The same with the switches already parsed and the machine settings
    // already read.
    CTessalyDlg(wxWindow* parent, const CCommandSwitches& switches, const CMachineSettings& machine,
                CToolTable tools = DefaultToolTable());
    // ... and the run mode decided, as the program has them from its start.
    CTessalyDlg(wxWindow* parent, const CCommandSwitches& switches, const CMachineSettings& machine,
                RunMode mode, CToolTable tools = DefaultToolTable());
    ~CTessalyDlg() override;

    // Creates the window and initialises it as it opens (buttons, title,
    // start-up tool); shows it.
    bool Open();
    // Open, then runs until EndModal; answers the end code.
    int ShowModal();
    void EndModal(int code);
    bool IsEnded() const { return m_ended; }
    int GetReturnCode() const { return m_returnCode; }
    // The program's exit status: the end code of a tool that ended the
    // console (unattended runs), else 0.
    int GetExitStatus() const { return m_endedByTool ? m_returnCode : 0; }

    void Serialize(CArchive& ar) override;
    bool SaveSettings();
    void SetBusy(bool busy);

    void OpenDisplay();
    void OpenTerminal();
    void OpenFirmwareUpdate();
    void OpenSParameterUpdate();
    void OpenCalibration();
    void OpenDebugWindow();
    void OnToolClosed(std::uintptr_t wParam, std::intptr_t lParam);
    void OnHelpContents();
    void OnAbout();
    // F1: the about box with SMU, else the help file.
    void OnHelp();
    void OnOK();

    static void DeviceChooserCallback(CUsbLayer* link, void* data);

    int GetSettingsVersion() const { return m_settingsVersion; }
    const std::string& GetHelpFilePath() const { return m_helpFilePath; }
    CUsbLayer& GetLink() { return m_link; }
    const CCommandSwitches& GetSwitches() const { return m_switches; }
    const CMachineSettings& GetMachineSettings() const { return m_machine; }
    // Who watches: what every tool gets in its context.
    const CRunContext& GetRun() const { return m_run; }
    CMessageWindow& GetMessageWindow() { return m_messages; }
    CConsoleTool* GetTool(ConsoleTool which) const;
    const CToolPermissions& GetPermissions() const { return m_permissions; }
    // Where the console was and how large, taken when it was last shown or
    // hidden for a tool.
    const wxRect& GetConsoleRect() const { return m_consoleRect; }
    // Where the measurement display was last placed (all zero at first).
    static wxRect& DisplayRect();

private:
    void CreateControls();
    void OnInitDialog();
    void CloseOtherTools();
    CToolContext MakeContext(bool autoClose);
    // Creates the tool's window unless it has one; then the console gets
    // out of the way (hidden) and the tool becomes active.
    bool ShowTool(CConsoleTool& tool, bool hideConsole);
    void HideConsole();
    // Back where it was, as large as it was (first shown: where the window
    // system puts it).
    void ShowConsole();
    // A tool window is open (the debug window does not count).
    bool IsAnyToolOpen() const;
    // Closes the other tool windows, then opens this one.
    void OpenExclusiveTool(CConsoleTool& tool);
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void OnClose(wxCloseEvent& event);
    // Escape is Cancel, unless it closes an open menu.
    void OnCharHook(wxKeyEvent& event);

    // The table's descriptor of the tool, which exists.
    const CToolDescriptor& Descriptor(ConsoleTool which) const;
    // A new object of the tool (an unavailable tool where the build has none).
    std::unique_ptr<CConsoleTool> MakeTool(ConsoleTool which) const;
    CConsoleTool& Tool(ConsoleTool which) const { return *m_tools.at(Index(which)); }
    std::size_t Index(ConsoleTool which) const;

    CToolTable m_table;
    std::vector<std::unique_ptr<CConsoleTool>> m_tools;  // one per table row
    std::string m_helpFilePath;
    CInterface* m_interface = nullptr;
    CCommandSwitches m_switches;
    CMachineSettings m_machine;
    CRunContext m_run;
    CWxMessageWindow m_messages;
    CUsbLayer m_link;
    CUserFile m_settingsFile;
    wxRect m_consoleRect;
    suite::MenuKeys m_menuKeys{*this};
    bool m_consoleHidden = false;  // hidden for a tool
    int m_settingsVersion = kSettingsVersion;
    CToolPermissions m_permissions{""};

    wxStaticText* m_status = nullptr;
    CSelectUsbDevice* m_chooser = nullptr;
    wxGUIEventLoop* m_loop = nullptr;
    bool m_ended = false;
    bool m_endedByTool = false;
    int m_returnCode = 0;
};
