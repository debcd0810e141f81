/*
 * Drives a firmware update of one attached USB sensor from a dialog. Start checks the sensor
 * count, the file size and the header, and unpacks a container file into its images. It then
 * switches the sensor into its boot loader, and once the sensor is there, sends size, checksum and
 * parameters and streams the image. When the write thread ends, download and checksum status are
 * polled and programming starts; the poll timer then follows the erase, program and manifestation
 * phases and maps them onto the progress bar. Each image ends with a reset, a container's next
 * image starts when the sensor arrives again, and Finish and FollowRun decide from the outcome and
 * run context whether the program ends.
 */
#include "update/FirmwareUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "CFormat.h"
#include "CUsbLayer.h"
#include "firmware/Checksum.h"
#include "suite/FileIO.h"

namespace {

// The application's request into its boot loader.
constexpr int kRequestStartBootLoader = 0;
constexpr int kStartBootLoaderIndex = 1;
// Boot-loader vendor requests.
constexpr int kRequestReset = 1;
// Each parameter request carries one value under an index that names the field; SendParameters
// sends 32-bit values as two 16-bit halves.
constexpr int kRequestParameter = 2;
constexpr int kRequestControl = 3;
constexpr int kRequestDownloadStatus = 4;
constexpr int kRequestPhaseStatus = 5;
// Control values: the first starts the download stream, the second starts programming once
// download and checksum are confirmed.
constexpr int kStartDownload = 0x40;
constexpr int kStartProgramming = 0x41;
// Indexes of the download-status request polled by PollStatus: a reply byte of 0 means busy, 1
// means done, anything else an error.
constexpr int kDownloadDone = 1;
constexpr int kChecksumDone = 2;
constexpr int kPercentIndex = 3;
// Values of a phase-status reply byte; any other byte leaves the phase running.
constexpr std::uint8_t kPhaseDone = 1;
constexpr std::uint8_t kPhaseError = 255;
// PollProgress results: kFinished lies above 100 so TimerTick's result > 100 test picks it, and
// the two negative values never clash with a percent byte.
constexpr int kFinished = 200;
constexpr int kRequestFailed = -2;
constexpr int kPhaseFailed = -1;
// The container header has the flash-file header's size; PrepareContainer strips exactly this many
// bytes before unpacking.
constexpr std::size_t kContainerHeaderSize = CCheckFlashFileHeader::kHeaderSize;
// Byte of the container header compared with kFlashTypeContainer.
constexpr std::size_t kTypeOffset = 232;

// Last component after either separator: "a/b\\c.zul" gives "c.zul"; a path with no separator
// comes back whole.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Text up to the first space, or all of it when there is none: "XY 12" gives "XY".
std::string FirstWord(const char* text) {
    const std::string s = text;
    return s.substr(0, s.find(' '));
}

// A container: at least a header long, "arhdr_01" and type 13.
// Anything else, a folder or a file that cannot be read among it, is left
// to the header check, which names the fault.
bool ReadContainer(const std::string& path, std::vector<std::uint8_t>& bytes) {
    // An unreadable file is no container, so Start treats it as a plain image.
    if (!suite::ReadWholeFile(path.c_str(), bytes)) return false;
    // The size test runs first, so the magic comparison and the type byte only look at files at
    // least a header long.
    return bytes.size() >= kContainerHeaderSize && std::memcmp(bytes.data(), "arhdr_01", 8) == 0 &&
           bytes[kTypeOffset] == kFlashTypeContainer;
}

// Counts device-node changes since the last complete removal; reset by a removal or once it has
// reported the sensor back.
int g_devNodesChanged = 0;  // shared by every instance, as the sensor's events are

}  // namespace

// m_requests points at the owned requests until SetRequests swaps them; the device link uses the
// same object, and m_pollPause sleeps 1 ms between busy status polls.
CFirmwareUpdate::CFirmwareUpdate(CUsbLayer& link, CMessageWindow& window, CFirmwareUpdateView& view)
    : m_link(link),
      m_window(window),
      m_view(view),
      m_ownRequests(std::make_unique<CUsbUpdateRequests>(link)),
      m_requests(m_ownRequests.get()),
      m_deviceLink(std::make_unique<CUpdateDeviceLink>(link, *m_ownRequests)),
      m_pollPause([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }) {
    m_stopwatch.Stop();
    // Stopped until a run needs them: TimerTick starts the failing-requests timer only at its
    // first failing request.
    m_failingRequests.Stop();
    // The checker reads m_runPath through the pointer, so it checks whatever StartFile last set;
    // OnInitDialog repeats this setup with a message box.
    m_checker.Setup(nullptr, &m_runPath, m_deviceLink.get());
}

CFirmwareUpdate::~CFirmwareUpdate() {
    // Any write-thread callback or status poll still running sees m_abort through StillStreaming
    // and stops.
    m_abort = true;
    m_running = false;
    m_state = kIdle;
    if (m_linked) {
        m_link.Exit(true);
        m_link.SetOwnerWindow(m_console);
    }
    RemoveUnpacked();
}

void CFirmwareUpdate::SetRequests(CUpdateRequests* requests) {
    // A null argument restores the owned requests; the device link is switched as well, so header
    // checks and the update talk through the same requests.
    m_requests = requests ? requests : m_ownRequests.get();
    m_deviceLink->SetRequests(*m_requests);
}

MbResult CFirmwareUpdate::UnattendedBox::Show(const std::string& text, const std::string& caption,
                                              MbButtons buttons, MbIcon icon) {
    // The run context's messages give the answer; a window box, when there is one, only shows a
    // copy.
    const MbResult answer = m_update.m_runContext.Messages().Show(text, caption, buttons, icon);
    if (m_update.m_runContext.HasWindow() && m_update.m_boxes.window)
        m_update.m_boxes.window->Show(text, caption, buttons, icon);
    return answer;
}

// Precedence: the unattended box, then the console's box when asked for, then the tool's own box,
// then the default one.
CMessageBox& CFirmwareUpdate::Box(bool consoleOwner) {
    // Nobody may be there to answer a box.
    if (m_runContext.IsUnattended()) return m_unattendedBox;
    if (consoleOwner && m_boxes.console) return *m_boxes.console;
    if (m_boxes.own) return *m_boxes.own;
    return GetMessageBox();
}

void CFirmwareUpdate::Error(const std::string& text, bool consoleOwner) {
    Box(consoleOwner).Show(text, "Error", MbButtons::Ok, MbIcon::Stop);
}

void CFirmwareUpdate::Pane(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        // Guarded by m_textMutex because GetStateText may be called from another thread.
        m_stateText += text;
    }
    if (m_runContext.IsUnattended()) {
        // Unattended runs also echo the pane to stdout, flushed at once so progress shows as it
        // happens.
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
    m_view.AppendStateText(text);
}

void CFirmwareUpdate::ClearState() {
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        m_stateText.clear();
    }
    m_view.ClearStateText();
}

std::string CFirmwareUpdate::GetStateText() const {
    // Returns a copy taken under the lock.
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_stateText;
}

// ---- opening ----

void CFirmwareUpdate::OnInitDialog() {
    Lock lock(m_mutex);
    // m_linked records that the link was initialized here, so the destructor and OnDestroy hand it
    // back.
    m_link.Initialize(&m_window, false);
    m_linked = true;
    // Start follows at once only when the switches name an update file and no query was asked for.
    const bool startNow = m_switches && m_switches->HasUpdateFile() && !m_switches->IsQuery();
    // A Start that follows at once says it: one message, not two.
    OneSensorTest(!startNow);
    m_link.SetCallback(this);
    // Set up again now that a message box can be chosen.
    m_checker.Setup(&Box(false), &m_runPath, m_deviceLink.get());
    // With no path yet, the combo shows a "*.zul" pattern in the firmware folder, or in the
    // current one.
    if (m_filePath.empty()) m_filePath = m_firmwareFolder.empty() ? "*.zul" : m_firmwareFolder + "/*.zul";
    m_view.SetFilePath(m_filePath);
    SetState(kIdle);
    m_view.EnableControls(false);
    // A file named by the switches replaces the default path, whether or not Start follows.
    if (m_switches && m_switches->HasUpdateFile()) {
        m_filePath = m_switches->GetUpdateFile();
        m_view.SetFilePath(m_filePath);
        if (startNow) Start();
    }
    // The hint and the missing-device note are shown only when no Start follows.
    if (!startNow) {
        ShowHint();
        if (!m_link.HasDevice()) Pane("No device attached !\r\n");
    }
}

void CFirmwareUpdate::SetFilePath(const std::string& path) {
    Lock lock(m_mutex);
    m_filePath = path;
}

void CFirmwareUpdate::ShowHint() {
    ClearState();
    Pane("Click 'Start' to write '" + FileName(m_filePath) + "'\r\n");
}

// Zero or one device passes; with two or more, each entry's product and serial go into the message
// and false is returned, with or without the box. Null entries are skipped.
bool CFirmwareUpdate::OneSensorTest(bool showMessage) {
    const int count = m_link.GetDeviceCount();
    if (count < 2) return true;
    std::string lines;
    for (int i = 0; i < count; ++i) {
        const USB_DEVICE_ENTRY* entry = m_link.GetEntry(i);
        if (entry) lines += std::string(entry->product) + ";" + entry->serial + "\n";
    }
    if (showMessage)
        Box(false).Show("Following sensors found: \n" + lines +
                            "Ardeno cannot handle more than one attached sensor.\n" +
                            "Please detach all sensors except the one to be updated !",
                        "Too many sensors attached", MbButtons::Ok, MbIcon::None);
    return false;
}

// ---- start ----

void CFirmwareUpdate::Start() {
    Lock lock(m_mutex);
    // Nothing new starts once the program is about to end.
    if (m_running || m_nextImagePending || m_endPending) return;
    // Reset so FollowRun never reads a previous run's outcome.
    m_outcome = Outcome::None;
    if (!OneSensorTest(true)) {
        Finish(false);
        return;
    }
    // From here on the update works on this path, whatever the combo shows.
    const std::string path = m_filePath;
    // The size check comes before ReadContainer, which reads the whole file into memory.
    if (!FitsTheSensor(path)) {
        Finish(false);
        return;
    }
    // Container state from a previous run is cleared and its unpacked images removed.
    m_container = false;
    m_images.clear();
    m_imageNames.clear();
    RemoveUnpacked();
    std::vector<std::uint8_t> bytes;
    // A file that is no container goes on as a plain image; a container that fails to unpack ends
    // the update.
    if (ReadContainer(path, bytes) && !PrepareContainer(path, bytes)) {
        Finish(false);
        return;
    }
    m_progress = 0;
    m_abort = false;
    m_imageIndex = 0;
    // Runs the first unpacked image, or the file itself.
    StartFile(m_container ? m_images[0] : path);
}

bool CFirmwareUpdate::PrepareContainer(const std::string& path, const std::vector<std::uint8_t>& file) {
    // The unpacker gets only the archive after the container header, plus limits for image count,
    // header size and image size.
    const std::vector<std::uint8_t> archive(file.begin() + static_cast<std::ptrdiff_t>(kContainerHeaderSize),
                                            file.end());
    std::vector<CContainerUnpacker::Image> images;
    std::string error;
    if (!m_unpacker.Unpack(archive, path, {kMaxImages, kContainerHeaderSize, kMaxImageBytes}, images,
                           error)) {
        ClearState();
        Pane(error + "\r\n");
        Error(error, false);
        return false;
    }
    m_container = true;
    // Paths and names are kept in parallel, so one index serves both.
    for (const auto& image : images) {
        m_images.push_back(image.path);
        m_imageNames.push_back(image.name);
    }
    return true;
}

void CFirmwareUpdate::RemoveUnpacked() { m_unpacker.Remove(); }

// A file larger than any sensor's flash is refused before it is read or
// anything is sent. What cannot be looked at is left to the header check,
// which names the fault.
bool CFirmwareUpdate::FitsTheSensor(const std::string& path) {
    struct stat info {};
    // A missing path or one that is not a regular file passes here and is named by the header
    // check.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
    const auto size = static_cast<unsigned long long>(info.st_size);
    // Limit is header plus largest image: a file one byte longer than that is refused, and the
    // message reports its size minus the header, one byte over kMaxImageBytes.
    if (size <= kContainerHeaderSize + kMaxImageBytes) return true;
    const std::string text = FormatC(
        "The firmware file is too large !\r\n%s\r\nImage: %llu bytes\r\nLargest image of a sensor: %llu "
        "bytes",
        path.c_str(), size - kContainerHeaderSize, static_cast<unsigned long long>(kMaxImageBytes));
    Pane(text + "\r\n");
    Error(text, false);
    return false;
}

void CFirmwareUpdate::StartFile(const std::string& path) {
    m_runPath = path;
    // Every new image gets a new run number, so status polls still running for an older run see
    // the mismatch and stop.
    ++m_run;
    if (!m_link.HasDevice()) {
        Pane("No device attached !\r\n");
        Finish(false);
        return;
    }
    // Checked again here because container images are checked one by one.
    if (!FitsTheSensor(path)) {
        Finish(false);
        return;
    }
    // The checker reads m_runPath, just set above.
    if (!m_checker.Check()) {
        Pane("Header check failed\r\n");
        Finish(false);
        return;
    }
    m_view.SetBusyCursor(true);
    m_running = true;
    m_view.EnableControls(true);
    SwitchToBootLoader();
}

std::string CFirmwareUpdate::ImageName() const {
    return m_container && m_imageIndex < m_imageNames.size() ? m_imageNames[m_imageIndex]
                                                             : FileName(m_runPath);
}

void CFirmwareUpdate::SwitchToBootLoader() {
    // Only the first image clears the pane, so a container's log runs on across images.
    if (m_imageIndex == 0) ClearState();
    Pane(ImageName() + "...\r\n");
    Pane("Activating bootloader ...\r\n");
    // The sensor leaves the bus while switching, so a non-responding device is tolerated during
    // the request.
    m_link.SetToleratedError(kTolerateNotResponding);
    m_link.StopPipes();
    // A sensor still in its boot loader (an aborted update left it there)
    // gets no switch request and never arrives anew: the image goes to it
    // at once. Any other answer, or none, gets the request.
    const bool inBootLoader = m_link.QueryDeviceMode() == CUsbLayer::kModeBootLoader;
    // Sent without checking its result; a sensor that never comes back is ended by the no-progress
    // limit.
    if (!inBootLoader) m_requests->Out(kRequestStartBootLoader, kStartBootLoaderIndex, 0);
    m_link.SetToleratedError(kTolerateCancel);
    m_link.Log("\r\nBoot loader activated\r\n");
    // The poll timer runs while waiting, so OnTimer's no-progress check ends the update if the
    // sensor never arrives in its boot loader.
    m_window.SetTimer(kPollTimer, kPollMs);
    // An arrival in this state makes OnDeviceChange call DownloadImage.
    SetState(kBootLoaderRequested);
    m_failingRequests.Stop();
    m_stopwatch.Start();
    // No arrival will come for a sensor already in its boot loader, so the download starts now.
    if (inBootLoader) DownloadImage();
}

// ---- device changes ----

void CFirmwareUpdate::OnDeviceChange(std::uint32_t event, std::uintptr_t broadcast) {
    Lock lock(m_mutex);
    // Any device event during a run counts as activity and restarts the no-progress stopwatch.
    if (m_running || m_nextImagePending) m_stopwatch.Start();
    USB_DEVCHANGE record;
    record.event = event;
    record.broadcast = broadcast;
    record.timerId = -1;
    record.askUser = 0;
    m_link.HandleDeviceChange(&record);
    switch (event) {
    case DBT_DEVICEARRIVAL:
        // An arrival while idle is the sensor back after its reset, or just a sensor plugged in.
        if (GetState() == kIdle) {
            if (m_link.GetDeviceCount() == 0) break;
            // Safe to take entry 0: the count test above guarantees one.
            const USB_DEVICE_ENTRY* entry = m_link.SelectEntry(0);
            Pane(FormatC("Device <%s> serial <%s> is active\r\n", FirstWord(entry->product).c_str(),
                         entry->serial));
            // The bar stays up after ImageDone until this point; Abort zeroes it, so an aborted
            // run never reads as programmed.
            const bool programmed = m_shownProgress != 0;
            if (programmed) {
                Pane("Programming finished!\r\n");
                Pane("It is now safe to unplug the device\r\n");
                ShowProgress(0);
            }
            // A container's next image starts as soon as the sensor runs again.
            if (m_nextImagePending) {
                m_nextImagePending = false;
                StartFile(m_images[m_imageIndex]);
            } else if (programmed) {
                FollowRun(RunEvent::SensorBack);
            }
        } else if (GetState() == kBootLoaderRequested && m_running) {
            DownloadImage();
        }
        break;
    case DBT_DEVNODES_CHANGED:
        // A third node change since the last removal, with a bar still up and no next image
        // waiting, is taken as the sensor back, as an arrival would be.
        if (++g_devNodesChanged >= 3 && m_shownProgress != 0 && GetState() == kIdle && !m_nextImagePending) {
            Pane("Programming finished!\r\n");
            Pane("It is now safe to unplug the device \r\n");
            ShowProgress(0);
            g_devNodesChanged = 0;
            FollowRun(RunEvent::SensorBack);
        }
        break;
    case DBT_DEVICEREMOVECOMPLETE:
        g_devNodesChanged = 0;
        break;
    default:
        break;
    }
}

// ---- download ----

void CFirmwareUpdate::DownloadImage() {
    // For a container the header is checked again just before its image is read.
    if (m_container && !m_checker.Check()) {
        Pane("Header check failed\r\n");
        Finish(false);
        return;
    }
    // No errors are tolerated during the transfer.
    m_link.SetToleratedError(0);
    Pane("Writing file ...\r\n");
    // Opened as every file is: a FIFO or a device put in the image's place
    // since the header check is refused without waiting.
    int fd = -1;
    // After fdopen the FILE owns fd; when fdopen fails, fd is still open and is closed below.
    std::FILE* file = suite::OpenRegularFile(m_runPath.c_str(), fd) ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (fd >= 0) ::close(fd);
        FailWith("Unable to open file '" + m_runPath + "'\r\n", "Unable to open file !\r\n" + m_runPath,
                 false);
        return;
    }
    const std::int32_t headerLength = m_checker.GetHeaderLength();
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    // Only the payload counts: a 0x1100-byte file with a 0x100-byte header gives 0x1000.
    const std::uint32_t size = static_cast<std::uint32_t>(length - headerLength);
    const std::uint32_t checksum = CChecksum().Compute(file, headerLength);
    std::fclose(file);
    m_link.Log("\r\nStart file transfer\r\n");
    m_link.Log("Filesize: 0x%08X / %lu\r\n", size, static_cast<unsigned long>(size));
    m_link.Log("Checksum: 0x%08X / %lu\r\n", checksum, static_cast<unsigned long>(checksum));
    bool ok = SendParameters(size, checksum);
    if (!ok) m_link.Log("Error in ardeno preparation\r\n");
    // The stream only starts when the boot loader took every parameter:
    // otherwise it would flash an image it cannot check.
    if (ok) {
        // A failing configuration is only logged; binding the pipe decides.
        if (!m_link.SetConfiguration(-1)) m_link.Log("Setting configuration failed\r\n");
        ok = m_link.BindPipe(CUsbLayer::kFileWriter);
        if (ok) {
            SetState(kStreaming);
            // Set before the write starts, so OnWriteThreadEnd knows this stream even if the
            // thread ends at once; cleared when the start fails.
            m_streamPending = true;
            ok = m_link.StartFileWrite(m_runPath.c_str(), headerLength);
            if (!ok) m_streamPending = false;
        }
        if (!ok) m_link.Log("Error in ardeno\r\n");
    }
    if (!ok) {
        FailWith("Ardeno error\r\n", "Ardeno error !\r\nSee details in debug window", true);
        return;
    }
    // The timer now drives the bar from the write percentage.
    m_window.SetTimer(kPollTimer, kPollMs);
}

// Each 32-bit value goes out as low then high half: size 0x00012245 sends index 1 with 0x2245 and
// index 2 with 0x0001. The first failing request stops the rest, and only when all succeeded is
// the download started.
bool CFirmwareUpdate::SendParameters(std::uint32_t size, std::uint32_t checksum) {
    const std::uint32_t a = m_checker.GetParameterA();
    const std::uint32_t b = m_checker.GetParameterB();
    const struct {
        int index;
        std::uint32_t value;
    } parameters[] = {{1, size & 0xFFFF},     {2, size >> 16},    {0x20, checksum & 0xFFFF},
                      {0x21, checksum >> 16}, {0x30, a & 0xFFFF}, {0x31, a >> 16},
                      {0x32, b & 0xFFFF},     {0x33, b >> 16},    {0x10, m_checker.GetType()}};
    for (const auto& p : parameters)
        if (!m_requests->Out(kRequestParameter, p.index, static_cast<int>(p.value))) return false;
    return m_requests->Out(kRequestControl, kStartDownload, 0);
}

bool CFirmwareUpdate::StillStreaming(std::uint64_t run) const {
    // The run number check stops polls left over from an earlier image or run.
    return m_running && !m_abort && m_run == run && GetState() == kStreaming;
}

void CFirmwareUpdate::OnWriteThreadEnd() {
    // Other file writes of the link end here too and are ignored.
    if (!m_streamPending) return;  // not the image stream
    // Clears m_streamPending on every return path.
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{m_streamPending};
    // Captured before the unlocked wait, so a run started meanwhile fails StillStreaming.
    const std::uint64_t run = m_run;
    if (!StillStreaming(run) || !WaitDownloadStatus(run)) return;
    Lock lock(m_mutex);
    // The state may have changed during the wait, so it is checked again under the lock.
    if (!StillStreaming(run)) return;
    if (!m_requests->Out(kRequestControl, kStartProgramming, 0)) {
        FailWith("Ardeno error\r\n", "Ardeno error !\r\nSee details in debug window", true);
        return;
    }
    m_failingRequests.Stop();
    // With programming skipped the boot loader goes straight to manifestation; otherwise TimerTick
    // follows erase, then program.
    if (m_checker.IsProgramSkipped()) {
        SetState(kManifestation);
    } else {
        SetState(kErasing);
        Pane("Erasing ...\r\n");
    }
}

// Two polls in order, download then checksum. PollStatus takes m_mutex itself, so it is called
// without the lock held; its 0 means the update already ended, 1 is success and any other value an
// error.
bool CFirmwareUpdate::WaitDownloadStatus(std::uint64_t run) {
    if (m_abort) return false;
    const int download = PollStatus(run, kDownloadDone, "Timeout in download status request occurred !");
    if (download <= 0) return false;
    Lock lock(m_mutex);
    if (!StillStreaming(run)) return false;
    if (download != 1) {
        FailWith("Error in download status request occurred\r\n", "Error in download status request occurred",
                 true);
        return false;
    }
    Pane("Writing finished\r\n");
    // Released so the window thread and the timer can run during the checksum poll.
    lock.unlock();
    const int checksum = PollStatus(run, kChecksumDone, "Timeout in checksum request occurred !");
    if (checksum <= 0) return false;
    lock.lock();
    if (!StillStreaming(run)) return false;
    if (checksum != 1) {
        // A bad checksum ends the update: the image must never be programmed.
        FailWith("Checksum erroneous\r\n", "Checksum erroneous", true);
        return false;
    }
    Pane("Checksum OK\r\n");
    return true;
}

// Polls a status byte until it is not 0 (busy). Answers it, or 0 when the
// update ended meanwhile (abort, close, a time limit).
int CFirmwareUpdate::PollStatus(std::uint64_t run, int index, const char* timeoutText) {
    CmsTimer failing;  // restarted by every busy reply: counts failing requests only
    failing.Start();
    for (;;) {
        // Checked before and after each request, because the request runs without the lock.
        if (!StillStreaming(run)) return 0;
        std::uint8_t reply[8] = {};
        const bool ok = m_requests->In(reply, sizeof reply, kRequestDownloadStatus, index);
        Lock lock(m_mutex);
        if (!StillStreaming(run)) return 0;
        if (ok && reply[0] != 0) return reply[0];
        // A busy answer restarts the timer, so it only measures failing requests; a sensor that
        // stays busy is ended by CheckNoProgressLimit instead.
        if (ok) failing.Start();
        if (failing.GetElapsed() > kFailingRequestsLimitMs) {
            FailWith(timeoutText, timeoutText, true);
            m_view.ScrollStateToEnd();
            return 0;
        }
        if (CheckNoProgressLimit()) return 0;
        lock.unlock();
        // The pause runs without the lock.
        m_pollPause();
    }
}

// ---- timer ----

void CFirmwareUpdate::OnTimer(int timerId) {
    Lock lock(m_mutex);
    // The close timer is handled even after an abort.
    if (timerId == kCloseTimer) {
        FollowRun(RunEvent::CloseDelayOver);
        return;
    }
    if (timerId != kPollTimer || m_abort) return;
    // Ticks also run between container images, so the no-progress limit catches a sensor that
    // never comes back.
    if (!m_running && !m_nextImagePending) return;
    m_view.SetBusyCursor(true);
    TimerTick();
    // The tick may have ended the update, so the busy cursor is set again only while running.
    if (m_running) m_view.SetBusyCursor(true);
}

void CFirmwareUpdate::TimerTick() {
    const int state = GetState();
    if (state == kStreaming) {
        // The stream fills 0 to 27 of the bar: 50 percent written gives 13.
        m_progress = m_link.GetWritePercent() * 27 / 100;
    } else if (state >= kErasing) {
        // Restarted every tick here, so in these phases the failing-requests limit applies rather
        // than the no-progress one.
        m_stopwatch.Start();
        const int result = PollProgress();
        if (result == kRequestFailed) {
            // Failing requests end the update after ten seconds, in every phase.
            if (m_failingRequests.IsStopped()) m_failingRequests.Start();
            if (m_failingRequests.GetElapsed() > kFailingRequestsLimitMs) {
                const char* text = "Timeout in progress status request occurred !";
                FailWith(text, text, true);
                m_view.ScrollStateToEnd();
                return;
            }
        } else {
            m_failingRequests.Stop();
        }
        if (result > 100) {
            // Manifestation done: the bar shows 90 and ImageDone resets the sensor.
            m_progress = 100 * 9 / 10;
            ImageDone();
        } else if (result == kPhaseFailed) {
            Finish(false);
            Pane("Error in Ardeno occurred !\r\n");
            return;
        } else if (result >= 0) {
            // Phase percent scaled to 0..90: 50 gives 45.
            m_progress = result * 9 / 10;
        }
    }
    if (CheckNoProgressLimit()) return;
    // The stopwatch restarts only when the bar moves, so the limit measures time without a change.
    if (m_progress != m_shownProgress) {
        ShowProgress(m_progress);
        m_stopwatch.Start();
    }
}

bool CFirmwareUpdate::CheckNoProgressLimit() {
    if (m_stopwatch.GetElapsed() < kNoProgressLimitMs) return false;
    m_stopwatch.Stop();
    FailWith("Ardeno timeout occurred !\r\n", "Ardeno timeout occurred !", true);
    return true;
}

void CFirmwareUpdate::ShowProgress(int percent) {
    m_shownProgress = percent;
    m_view.SetProgress(percent);
}

int CFirmwareUpdate::PollProgress() {
    std::uint8_t percent[8] = {};
    const bool percentOk = m_requests->In(percent, sizeof percent, kRequestPhaseStatus, kPercentIndex);
    const int state = GetState();
    // Phase status index: 1 while erasing, 2 while programming, 4 in any other phase.
    const int phase = state == kErasing ? 1 : state == kProgramming ? 2 : 4;
    std::uint8_t status[8] = {};
    if (!m_requests->In(status, sizeof status, kRequestPhaseStatus, phase)) return kRequestFailed;
    if (status[0] == kPhaseError) {
        Pane(state == kErasing       ? "Erase error occurred !\r\n"
             : state == kProgramming ? "Program error occurred !\r\n"
                                     : "Manifestation error occurred !\r\n");
        return kPhaseFailed;
    }
    // A done phase moves to the next; done in manifestation returns kFinished.
    if (status[0] == kPhaseDone) {
        if (state == kErasing) {
            Pane("Erasing finished\r\n");
            Pane("Programming ...\r\n");
            SetState(kProgramming);
        } else if (state == kProgramming) {
            SetState(kManifestation);
        } else {
            return kFinished;
        }
    }
    // The percent is returned only when its own request worked, even if the status request did.
    return percentOk ? percent[0] : kRequestFailed;
}

// The sensor has manifested the image: reset it into the new firmware. The
// next image of a container starts when the sensor is back.
void CFirmwareUpdate::ImageDone() {
    // Last when not a container or when no image follows.
    const bool last = !m_container || m_imageIndex + 1 >= m_images.size();
    // Finish runs before the reset, so the outcome is set and the state idle when the sensor comes
    // back.
    if (last) Finish(true);
    // The sensor drops off the bus while it resets, so a non-responding device is tolerated for
    // this request.
    m_link.SetToleratedError(kTolerateNotResponding);
    m_requests->Out(kRequestReset, 0, 0);
    m_link.SetToleratedError(0);
    Pane("Resetting device...\r\n");
    Pane("Waiting for device reset...\r\n");
    Pane("\r\n*** Do not unplug the device ***\r\n\r\n");
    // Between images the state is idle but the poll timer keeps running, and m_nextImagePending
    // keeps OnTimer ticking.
    if (!last) {
        ++m_imageIndex;
        m_nextImagePending = true;
        SetState(kIdle);
        m_running = false;
        // Restarted so the no-progress limit ends the update if the sensor does not return.
        m_stopwatch.Start();
    }
}

// ---- end ----

void CFirmwareUpdate::Finish(bool success) {
    Lock lock(m_mutex);
    m_link.SetToleratedError(0);
    SetState(kIdle);
    m_running = false;
    // Cleared so a later arrival never starts a pending next image.
    m_nextImagePending = false;
    m_view.SetBusyCursor(false);
    m_view.EnableControls(false);
    m_window.KillTimer(kPollTimer);
    m_stopwatch.Update();
    m_outcome = success ? Outcome::Success : Outcome::Failed;
    // Unpacked images are removed at every end.
    RemoveUnpacked();
    FollowRun(RunEvent::UpdateEnded);
}

void CFirmwareUpdate::FollowRun(RunEvent event) {
    // Read once: the event decides what the outcome leads to.
    const bool success = m_outcome == Outcome::Success;
    switch (event) {
    case RunEvent::UpdateEnded:
        if (success && m_runContext.endAfterSuccess) {
            // The outcome stays on the screen for a while; nothing new starts
            // meanwhile, so the end never cuts an update short.
            m_endPending = true;
            m_view.EnableNewUpdate(false);
            m_window.SetTimer(kCloseTimer, kAutoCloseDelayMs);
        } else if (!success && !m_runContext.HasWindow()) {
            // Without a window nobody reads the failure: the program ends.
            // With one, the failure's box shows and the window stays.
            EndProgram(kExitFailed);
        }
        break;
    case RunEvent::SensorBack:
        // Without a window the program ends as soon as the sensor runs its
        // new firmware (the close delay is a limit for one that never does).
        if (m_endPending && !m_runContext.HasWindow()) EndProgram(kExitSuccess);
        break;
    case RunEvent::CloseDelayOver:
        m_window.KillTimer(kCloseTimer);
        if (m_endPending) EndProgram(kExitSuccess);
        break;
    case RunEvent::WindowClosed:
        // The tool ends the program with the outcome's exit code; otherwise the console gets that
        // code with WM_TOOL_CLOSED.
        if (m_runContext.endWithTool)
            EndProgram(success ? kExitSuccess : kExitFailed);
        else if (m_console)
            m_console->PostMessage(WM_TOOL_CLOSED, 0, success ? kExitSuccess : kExitFailed);
        break;
    }
}

void CFirmwareUpdate::EndProgram(std::intptr_t code) {
    // The exchange lets only the first of the events end the program.
    if (m_ended.exchange(true)) return;
    m_window.KillTimer(kCloseTimer);
    m_runContext.EndProgram(static_cast<int>(code));
}

void CFirmwareUpdate::FailWith(const std::string& paneText, const std::string& boxText, bool consoleOwner) {
    // Finish runs first, so the update is already idle and its poll timer killed while the box is
    // up.
    Finish(false);
    Pane(paneText);
    Error(boxText, consoleOwner);
}

void CFirmwareUpdate::Abort() {
    Lock lock(m_mutex);
    // Set even when idle; only a running update or a pending next image is finished and reported.
    m_abort = true;
    if (!m_running && !m_nextImagePending) return;
    Finish(false);
    Pane("Update aborted !\r\n");
    // A bar left standing would later read as a finished update.
    ShowProgress(0);
}

void CFirmwareUpdate::Close() {
    {
        Lock lock(m_mutex);
        m_abort = true;
        // A running update is finished; otherwise only the timer and controls are reset. Either
        // way WindowClosed decides how the program goes on.
        if (m_running || m_nextImagePending) {
            Finish(false);
        } else {
            m_window.KillTimer(kPollTimer);
            m_view.EnableControls(false);
        }
        FollowRun(RunEvent::WindowClosed);
    }
}

void CFirmwareUpdate::OnDestroy() {
    // Stops any poll or write-thread callback through StillStreaming.
    m_abort = true;
    if (m_linked) {
        m_link.Exit(true);
        // The window goes away: the link must not keep posting to it.
        m_link.SetOwnerWindow(m_console);
    }
    // Cleared so the destructor does not hand the link back a second time.
    m_linked = false;
    m_window.KillTimer(kCloseTimer);
    RemoveUnpacked();
}

// ---- link callbacks ----

void CFirmwareUpdate::OnReadThreadEnd() { m_link.Log("Reading terminated\r\n"); }

// A null text, a window that is gone, or an unattended run drops the report.
void CFirmwareUpdate::OnError(const char* text) {
    // Nobody may read an unattended run's box: a request that keeps failing
    // ends such an update by the time limits instead.
    if (!text || !m_window.IsWindow() || m_runContext.IsUnattended()) return;
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        // Stored under m_textMutex because it is written on the reporting thread and read on the
        // window's.
        m_linkError = text;
    }
    // Any thread may report: the window's own thread acts on it.
    m_window.PostMessage(WM_UPDATE_LINK_ERROR, 0, 0);
}

void CFirmwareUpdate::OnMessage(unsigned message, std::uintptr_t, std::intptr_t) {
    if (message != WM_UPDATE_LINK_ERROR) return;
    Lock lock(m_mutex);
    std::string text;
    {
        std::lock_guard<std::mutex> textLock(m_textMutex);
        // The swap empties m_linkError, so each report is acted on once.
        text.swap(m_linkError);
    }
    const int state = GetState();
    // Only errors during erasing or programming of a running update end it; others are dropped.
    if (text.empty() || !m_running || (state != kErasing && state != kProgramming)) return;
    FailWith(text, text, false);
}
