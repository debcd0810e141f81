#pragma once
// The firmware update without its window: checks a firmware file against the
// one attached sensor, switches the sensor into its boot loader, streams the
// payload and follows erase, programming and manifestation until the sensor
// is reset into its new firmware. A container file is unpacked first and its
// images are written one after the other.
//
// The dialog (or a test) owns the window through which the link posts device
// changes and the timers tick; it routes WM_DEVICECHANGE to OnDeviceChange,
// timer ticks to OnTimer and the update's own messages to OnMessage, all on
// its GUI thread. OnWriteThreadEnd runs on the link's file writer thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CCommandSwitches.h"
#include "CInterface.h"
#include "CmsTimer.h"
#include "MessageBox.h"
#include "RunMode.h"
#include "WindowMessages.h"
#include "firmware/CheckFlashFileHeader.h"
#include "suite/SensorLimits.h"
#include "update/ContainerUnpacker.h"
#include "update/UpdateLink.h"

class CUsbLayer;

// What the update shows; the dialog implements it. Calls may come from the
// file writer thread: an implementation hands them to its GUI thread.
class CFirmwareUpdateView {
public:
    virtual ~CFirmwareUpdateView() = default;
    virtual void ClearStateText() = 0;
    virtual void AppendStateText(const std::string& text) = 0;
    virtual void ScrollStateToEnd() = 0;
    virtual void SetProgress(int percent) = 0;
    // running: Start off, Abort on, Exit, close box and the console off.
    virtual void EnableControls(bool running) = 0;
    // false: the program ends soon after a successful update, so nothing
    // that starts a new one is offered (Start and Browse off).
    virtual void EnableNewUpdate(bool enable) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void SetFilePath(const std::string& path) = 0;
};

class CFirmwareUpdate : public CCallbackInterface {
public:
    enum State {
        kIdle = 0,
        kBootLoaderRequested = 1,
        kStreaming = 2,
        kErasing = 3,
        kProgramming = 4,
        kManifestation = 5
    };
    enum class Outcome { None, Success, Failed };

    static constexpr int kPollTimer = 0;
    static constexpr int kCloseTimer = 1;
    static constexpr unsigned kPollMs = 300;
    static constexpr unsigned kAutoCloseDelayMs = 6000;
    static constexpr std::uint32_t kNoProgressLimitMs = 20000;
    static constexpr std::uint32_t kFailingRequestsLimitMs = 10000;
    static constexpr int kMaxImages = 100;
    // No sensor's flash holds a larger image: a file beyond it is no
    // firmware for it and is refused before it is read.
    static constexpr std::uint64_t kMaxImageBytes = suite::sensor::kFirmwareImageBytes;
    // The update's own message: a link error reported on another thread.
    static constexpr unsigned WM_UPDATE_LINK_ERROR = WM_USER_BASE + 57;
    // Exit codes carried by WM_TOOL_CLOSED.
    static constexpr std::intptr_t kExitSuccess = 0;
    static constexpr std::intptr_t kExitFailed = 1;

    struct Boxes {
        CMessageBox* own = nullptr;      // owned by the update's window
        CMessageBox* console = nullptr;  // owned by the console window
        // Over the update's window whatever the run's sink is: an unattended
        // run with a window shows its failure there too.
        CMessageBox* window = nullptr;
    };

    // window: the update's window (link owner, timers, own messages).
    CFirmwareUpdate(CUsbLayer& link, CMessageWindow& window, CFirmwareUpdateView& view);
    ~CFirmwareUpdate();
    CFirmwareUpdate(const CFirmwareUpdate&) = delete;
    CFirmwareUpdate& operator=(const CFirmwareUpdate&) = delete;

    // Set before OnInitDialog.
    void SetMainDlg(CMessageWindow* console) { m_console = console; }
    // UPDATE=<file> names the file, started at once unless QUERY is given.
    void SetCommandLine(const CCommandSwitches* switches) { m_switches = switches; }
    // Who watches: where the messages go and when the program ends.
    void SetRun(const CRunContext& run) { m_runContext = run; }
    // Where the file chooser starts when no file was chosen yet (the
    // machine's FirmwareFolder; empty: the working folder).
    void SetFirmwareFolder(const std::string& folder) { m_firmwareFolder = folder; }
    void SetBoxes(const Boxes& boxes) { m_boxes = boxes; }
    // Vendor requests go through this (default: the link itself).
    void SetRequests(CUpdateRequests* requests);
    // How the writer thread pauses between status polls.
    void SetPollPause(std::function<void()> pause) { m_pollPause = std::move(pause); }

    // The window opens: link, sensor test, file path, UPDATE / QUERY.
    void OnInitDialog();
    // The file combo's text (typed or chosen); used by the next Start.
    void SetFilePath(const std::string& path);
    const std::string& GetFilePath() const { return m_filePath; }
    void ShowHint();
    void Start();
    void Abort();
    // WM_CLOSE, OK and Cancel; then the window is destroyed (OnDestroy).
    void Close();
    void OnDestroy();

    void OnTimer(int timerId);
    void OnDeviceChange(std::uint32_t event, std::uintptr_t broadcast);
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    // CCallbackInterface.
    void OnReadThreadEnd() override;
    void OnWriteThreadEnd() override;
    void OnDataReceived(const IO_BLOCK*, int) override {}
    void OnError(const char* text) override;
    void OnLog(std::string&) override {}

    // Observation.
    State GetState() const { return static_cast<State>(m_state.load()); }
    int GetProgress() const { return m_shownProgress.load(); }
    Outcome GetOutcome() const { return m_outcome.load(); }
    std::string GetStateText() const;
    // True from the start of a stream until its end has been handled.
    bool IsStreamPending() const { return m_streamPending.load(); }
    bool IsRunning() const { return m_running.load(); }
    // A successful update is about to end the program.
    bool IsEndPending() const { return m_endPending; }
    const std::vector<std::string>& GetImages() const { return m_images; }
    const std::string& GetUnpackFolder() const { return m_unpacker.Folder(); }
    bool IsUnattended() const { return m_runContext.IsUnattended(); }

private:
    using Lock = std::unique_lock<std::recursive_mutex>;
    // The moments at which the program may end.
    enum class RunEvent { UpdateEnded, CloseDelayOver, SensorBack, WindowClosed };

    // An unattended run's box: the text goes to the run's sink; with a
    // window the failure shows over it as well.
    class UnattendedBox : public CMessageBox {
    public:
        explicit UnattendedBox(const CFirmwareUpdate& update) : m_update(update) {}
        MbResult Show(const std::string& text, const std::string& caption, MbButtons buttons,
                      MbIcon icon) override;

    private:
        const CFirmwareUpdate& m_update;
    };

    bool OneSensorTest(bool showMessage);
    bool PrepareContainer(const std::string& path, const std::vector<std::uint8_t>& file);
    bool FitsTheSensor(const std::string& path);
    void StartFile(const std::string& path);
    std::string ImageName() const;
    void SwitchToBootLoader();
    void DownloadImage();
    bool SendParameters(std::uint32_t size, std::uint32_t checksum);
    bool StillStreaming(std::uint64_t run) const;
    bool WaitDownloadStatus(std::uint64_t run);
    int PollStatus(std::uint64_t run, int index, const char* timeoutText);
    void TimerTick();
    int PollProgress();
    bool CheckNoProgressLimit();
    void ShowProgress(int percent);
    void ImageDone();
    void Finish(bool success);
    // What the program does at each of these moments follows from the run
    // and the outcome, here alone.
    void FollowRun(RunEvent event);
    void EndProgram(std::intptr_t code);
    void FailWith(const std::string& paneText, const std::string& boxText, bool consoleOwner);
    CMessageBox& Box(bool consoleOwner);
    void Error(const std::string& text, bool consoleOwner);
    void Pane(const std::string& text);
    void ClearState();
    void RemoveUnpacked();
    void SetState(int state) { m_state = state; }

    CUsbLayer& m_link;
    CMessageWindow& m_window;
    CFirmwareUpdateView& m_view;
    CMessageWindow* m_console = nullptr;
    const CCommandSwitches* m_switches = nullptr;
    CRunContext m_runContext;
    std::string m_firmwareFolder;
    Boxes m_boxes;
    UnattendedBox m_unattendedBox{*this};
    std::unique_ptr<CUpdateRequests> m_ownRequests;
    CUpdateRequests* m_requests = nullptr;
    std::unique_ptr<CUpdateDeviceLink> m_deviceLink;
    std::function<void()> m_pollPause;

    mutable std::recursive_mutex m_mutex;
    mutable std::mutex m_textMutex;
    std::string m_stateText;

    std::string m_filePath;           // the combo's text
    std::string m_runPath;            // fixed at Start: the file or the current image
    CCheckFlashFileHeader m_checker;  // header of the image being written
    CContainerUnpacker m_unpacker;
    std::vector<std::string> m_images;
    std::vector<std::string> m_imageNames;
    std::size_t m_imageIndex = 0;
    bool m_container = false;
    bool m_nextImagePending = false;

    std::atomic<int> m_state{kIdle};
    std::atomic<int> m_progress{0};
    std::atomic<int> m_shownProgress{0};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_streamPending{false};
    std::atomic<Outcome> m_outcome{Outcome::None};
    std::atomic<std::uint64_t> m_run{0};
    CmsTimer m_stopwatch;        // 20 s without progress
    CmsTimer m_failingRequests;  // 10 s of failing progress requests
    std::atomic<bool> m_endPending{false};
    std::atomic<bool> m_ended{false};  // the program was told to end
    bool m_linked = false;
    std::string m_linkError;  // under m_textMutex
};
