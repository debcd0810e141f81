#pragma once
// How the console hosts its tools. A tool is an object that lives as long
// as the console; its window is created modeless when the tool opens and
// destroyed when it closes. When its window closes the tool posts
// WM_TOOL_CLOSED to the console (wParam 1 ends the program with lParam as
// the end code).

#include <functional>
#include <string>

#include <wx/weakref.h>
#include <wx/window.h>

#include "CArchive.h"
#include "RunMode.h"

class wxMenu;
class CCommandSwitches;
class CMachineSettings;
class CMessageWindow;
class CUsbLayer;

// What a tool gets from the console before its window is created.
struct CToolContext {
    CMessageWindow* console = nullptr;  // receives WM_TOOL_CLOSED
    CUsbLayer* link = nullptr;
    const CCommandSwitches* switches = nullptr;
    bool autoClose = false;
    const CMachineSettings* machine = nullptr;  // read once at start-up
    std::function<void()> help = nullptr;       // the console's F1: help file or about box
    CRunContext run{};                          // who watches: decided once, at the start
    // The console's Help menu (ConsoleHelp::kContents or kAbout), answered
    // as the console's own menu answers it.
    std::function<void(int command)> helpCommand = nullptr;
};

class CConsoleTool : public CSerializable {
public:
    ~CConsoleTool() override = default;

    virtual const char* GetToolName() const = 0;
    // Before creation: the console, the link, the switches, the machine
    // settings, AUTOCLOSE.
    virtual void Attach(const CToolContext& context) { m_context = context; }
    // Creates the window modeless with the console as parent; false when
    // the tool cannot open.
    virtual bool CreateToolWindow(wxWindow* parent) = 0;
    virtual wxWindow* GetToolWindow() const = 0;
    bool HasWindow() const { return GetToolWindow() != nullptr; }
    // Destroys the window where it exists; the object stays.
    virtual void DestroyToolWindow();

    const CToolContext& GetContext() const { return m_context; }
    // Tells the console that the tool closed.
    void PostToolClosed(bool endProgram, int endCode) const;

protected:
    CToolContext m_context;
};

// A tool that owns one window, made when the tool opens as
// Window(parent, tool) and shown modeless; Base is the toolkit class of the
// window (a CToolWindow, ToolWindow.h, is a wxFrame), whose destruction the
// tool notices. Tool is the class deriving from this one.
template <class Tool, class Window, class Base>
class CWindowTool : public CConsoleTool {
public:
    // The toolkit deletes the window later.
    ~CWindowTool() override {
        if (m_window) m_window->Destroy();
    }
    // False without a link: a tool window always talks to the sensor.
    bool CreateToolWindow(wxWindow* parent) override {
        if (m_window) return true;
        if (!m_context.link) return false;
        auto* window = new Window(parent, static_cast<Tool&>(*this));
        m_window = window;
        window->Show();
        window->SetFocus();
        return true;
    }
    wxWindow* GetToolWindow() const override { return m_window.get(); }
    Window* GetWindow() const { return static_cast<Window*>(m_window.get()); }

private:
    wxWeakRef<Base> m_window;
};

// A tool that this build does not have: it keeps its button and its place
// in the settings and says so when opened.
class CUnavailableTool : public CConsoleTool {
public:
    explicit CUnavailableTool(std::string name) : m_name(std::move(name)) {}
    const char* GetToolName() const override { return m_name.c_str(); }
    bool CreateToolWindow(wxWindow* parent) override;
    wxWindow* GetToolWindow() const override { return nullptr; }
    void Serialize(CArchive&) override {}

    // "<name> is not available in this build."
    static std::string Message(const std::string& name);

private:
    std::string m_name;
};

// The console's Help menu, which tool windows carry too; the console
// answers their items (CToolContext::helpCommand) as its own menu's.
namespace ConsoleHelp {
constexpr int kContents = 32785;  // "&Contents": the help file
constexpr int kAbout = 32780;     // "&About": the about box
}  // namespace ConsoleHelp

// "&Contents" and "&About" under their toolkit menu ids.
wxMenu* MakeConsoleHelpMenu();
