#pragma once
// Remote control of the measurement display by other programs of the same
// user: a Unix-domain socket (SOCK_SEQPACKET, mode 0600) named
// "tessaly-lumetra.sock" in $XDG_RUNTIME_DIR. Every packet is one record of
// three 32-bit numbers in the machine's byte order: the message number
// (WM_USER+200..205), wParam and lParam. A peer of another user is cut off
// and a packet of another size is dropped. The socket file goes when the
// server stops.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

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
    using Handler = std::function<void(const DisplayRemoteRecord&)>;

    // Records go to `handler` on the server's own thread.
    explicit CDisplayRemoteServer(Handler handler);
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

    // The socket's path in $XDG_RUNTIME_DIR; empty when that is not set.
    static std::string DefaultPath();

private:
    void Run();

    Handler m_handler;
    std::string m_path;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};
