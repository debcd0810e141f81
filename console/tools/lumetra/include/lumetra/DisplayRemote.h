#pragma once
// Remote control of the measurement display by other programs of the same
// user: a Unix-domain socket (SOCK_SEQPACKET, mode 0600) named
// "tessaly-lumetra.sock" in $XDG_RUNTIME_DIR. Every packet is one record of
// three 32-bit numbers in the machine's byte order: the message number
// (WM_USER+200..205), wParam and lParam. A peer of another user is cut off,
// a packet of another size (an empty one too) is dropped, and at most
// kMaxConnections programs are served at once. The socket file goes when
// the server stops.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WindowMessages.h"

// The display's remote-control and keyboard messages.
constexpr unsigned WM_DISPLAY_REMOTE = WM_USER_BASE + 200;  // lParam 0 frequency, 1 refresh, 2 resolution
constexpr unsigned WM_DISPLAY_QUIT = WM_USER_BASE + 201;    // the console is asked to close
constexpr unsigned WM_STATUSBAR_KEY =
    WM_USER_BASE + 202;  // wParam 0..10: Ctrl+F, L, R, M, P, Q, I, W, D, E, O
constexpr unsigned WM_STATUSBAR_FKEY = WM_USER_BASE + 203;   // wParam: key code typed with Ctrl
constexpr unsigned WM_STATUSBAR_FRONT = WM_USER_BASE + 204;  // the "StatusBar" window to the front
constexpr unsigned WM_DISPLAY_YIELD = WM_USER_BASE + 205;    // lParam: show (1) or hide (0) the display

struct DisplayRemoteRecord {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::int32_t lParam = 0;
};
static_assert(sizeof(DisplayRemoteRecord) == 12, "the record is three 32-bit numbers");

class CDisplayRemoteServer {
public:
    static constexpr const char* kSocketName = "tessaly-lumetra.sock";
    // Programs served at once; a further one is cut off (and logged).
    static constexpr std::size_t kMaxConnections = 8;
    // Records waiting for the taker; further ones are dropped (and logged).
    static constexpr std::size_t kMaxPending = 64;
    // After a failed accept (no descriptor left) the server waits this long
    // before it takes connections again.
    static constexpr int kAcceptRetryMs = 100;
    // Called on the server's thread when records wait and none did before:
    // the taker is to call TakeRecords (from any thread).
    using Notify = std::function<void()>;
    // A line for the log (the text carries no line end); the server's thread.
    using Logger = std::function<void(const std::string&)>;

    explicit CDisplayRemoteServer(Notify notify, Logger log = {});
    ~CDisplayRemoteServer();
    CDisplayRemoteServer(const CDisplayRemoteServer&) = delete;
    CDisplayRemoteServer& operator=(const CDisplayRemoteServer&) = delete;

    // Listens in `folder` (empty: $XDG_RUNTIME_DIR); false with the reason
    // in `error`. A socket file left by a display that ended is replaced; one
    // that still answers is left alone.
    bool Start(const std::string& folder, std::string& error);
    void Stop();
    bool IsListening() const { return m_listen >= 0; }
    const std::string& GetPath() const { return m_path; }

    // The records received since the last call, oldest first.
    std::vector<DisplayRemoteRecord> TakeRecords();
    // Programs connected now.
    std::size_t GetConnectionCount() const { return m_connections.load(); }
    // Accepts that failed so far (each is retried after kAcceptRetryMs).
    std::uint64_t GetAcceptFailures() const { return m_acceptFailures.load(); }

    // The socket's path in $XDG_RUNTIME_DIR; empty when that is not set.
    static std::string DefaultPath();

private:
    void Run();
    // Takes one waiting connection; false when accept failed for want of
    // resources (the caller waits before the next try).
    bool AcceptOne(std::vector<int>& connections);
    // Reads one packet; false when the peer has gone.
    bool ReadOne(int connection);
    void Deliver(const DisplayRemoteRecord& record);
    void Log(const std::string& text);

    Notify m_notify;
    Logger m_log;
    std::string m_path;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;

    std::mutex m_mutex;
    std::deque<DisplayRemoteRecord> m_pending;
    bool m_dropping = false;  // records are being dropped (logged once)
    std::atomic<std::size_t> m_connections{0};
    std::atomic<std::uint64_t> m_acceptFailures{0};
    // The failures counted when a connection was last taken: the next
    // failure starts a run of them and is logged.
    std::uint64_t m_failuresAtLastAccept = 0;
};
