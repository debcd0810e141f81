/*
 * Runs a remote-control endpoint for the display: a Unix seqpacket socket through which programs
 * of the same user send fixed-size DisplayRemoteRecord packets. Start binds the socket and
 * launches Run on a worker thread, which polls a wake pipe, the listener and the connections.
 * AcceptOne admits peers and ReadOne reads packets. Complete records go through Deliver into
 * m_pending under m_mutex, and m_notify fires when that queue turns non-empty so the display side
 * can collect them with TakeRecords. Stop signals the pipe, joins the thread and removes the
 * socket file.
 */
#include "lumetra/DisplayRemote.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when a display still listens on the socket file.
bool SomeoneListens(const sockaddr_un& address) {
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    // Connecting succeeds only while a listener is live; a socket file left behind by an ended
    // program refuses the connection, so Start may unlink it.
    const bool answered = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return answered;
}

bool SameUser(int connection) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == getuid();
}

// Every packet then carries its sender's credentials, which tells an empty
// packet (read as 0 bytes with credentials) from the peer's end (0 bytes
// without).
bool PassCredentials(int fd) {
    const int on = 1;
    return setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0;
}

// Descriptors a peer sent along are not kept.
void CloseSentDescriptors(const cmsghdr& header) {
    // The descriptor count follows from the payload length. Each descriptor is copied out with
    // memcpy because the data after the header need not be aligned for int.
    const std::size_t count = (header.cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(&header) + i * sizeof fd, sizeof fd);
        close(fd);
    }
}
}  // namespace

CDisplayRemoteServer::CDisplayRemoteServer(Notify notify, Logger log)
    : m_notify(std::move(notify)), m_log(std::move(log)) {}

// Stopping here joins the worker, since destroying a std::thread that is still joinable would end
// the program.
CDisplayRemoteServer::~CDisplayRemoteServer() { Stop(); }

std::string CDisplayRemoteServer::DefaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::string();
    return std::string(runtime) + "/" + kSocketName;
}

bool CDisplayRemoteServer::Start(const std::string& folder, std::string& error) {
    // Stopping first means a second Start releases the previous socket, pipe and thread.
    Stop();
    m_path = folder.empty() ? DefaultPath() : folder + "/" + kSocketName;
    if (m_path.empty()) {
        error = "XDG_RUNTIME_DIR is not set: remote control is off.";
        return false;
    }
    sockaddr_un address;
    if (!MakeAddress(m_path, address)) {
        error = "The remote-control socket path is too long: " + m_path;
        m_path.clear();
        return false;
    }
    if (SomeoneListens(address)) {
        error = "Another display already listens on " + m_path + ": remote control is off.";
        m_path.clear();
        return false;
    }
    // The file is removed only after the probe found no listener, because bind fails on a path
    // that already exists.
    unlink(m_path.c_str());
    const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Only the owner may connect: the mode is set before anyone can.
    if (listener < 0 || !PassCredentials(listener) ||
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(m_path.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(listener, 8) != 0 ||
        pipe2(m_wake, O_CLOEXEC) != 0) {
        error = "Cannot listen on " + m_path + ": " + std::strerror(errno);
        if (listener >= 0) {
            close(listener);
            unlink(m_path.c_str());
        }
        m_path.clear();
        return false;
    }
    m_listen = listener;
    // The thread starts last, once m_listen and m_wake hold the descriptors that Run polls.
    m_thread = std::thread([this] { Run(); });
    return true;
}

// The byte on the wake pipe makes Run's poll report the pipe, after which Run closes its
// connections and returns. Any queued records are then discarded and the drop warning is re-armed.
void CDisplayRemoteServer::Stop() {
    if (m_thread.joinable()) {
        const char stop = 'x';
        if (write(m_wake[1], &stop, 1) < 0) { /* the thread also ends when the pipe closes */
        }
        m_thread.join();
    }
    for (int& fd : m_wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (m_listen >= 0) {
        close(m_listen);
        m_listen = -1;
        unlink(m_path.c_str());
    }
    m_path.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
    m_dropping = false;
}

std::vector<DisplayRemoteRecord> CDisplayRemoteServer::TakeRecords() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<DisplayRemoteRecord> records(m_pending.begin(), m_pending.end());
    m_pending.clear();
    m_dropping = false;
    return records;
}

void CDisplayRemoteServer::Log(const std::string& text) {
    if (m_log) m_log(text);
}

void CDisplayRemoteServer::Run() {
    using Clock = std::chrono::steady_clock;
    std::vector<int> connections;
    std::vector<pollfd> fds;
    bool waitingToAccept = false;  // after a failed accept
    Clock::time_point acceptAgain;
    for (;;) {
        // fds[0] is the wake pipe and fds[1] the listener, which asks for no events while a failed
        // accept waits out its delay. Connections follow from index 2, and the list is rebuilt
        // each round because the connections change.
        fds.assign({{m_wake[0], POLLIN, 0}, {m_listen, static_cast<short>(waitingToAccept ? 0 : POLLIN), 0}});
        for (const int connection : connections) fds.push_back({connection, POLLIN, 0});
        int timeout = -1;
        if (waitingToAccept) {
            // Rounding the wait up keeps poll from waking just before acceptAgain and then
            // spinning with a zero timeout.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(acceptAgain - Clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            Log(std::string("Remote control has stopped: ") + std::strerror(errno));
            break;
        }
        // Any event on the pipe ends the loop, whether it is a byte or the closing of the pipe's
        // writing end.
        if (fds[0].revents) break;
        if (waitingToAccept && Clock::now() >= acceptAgain) waitingToAccept = false;
        if ((fds[1].revents & POLLIN) && !AcceptOne(connections)) {
            // The connection stays queued; the listener is left alone for a
            // while instead of being retried at once.
            waitingToAccept = true;
            acceptAgain = Clock::now() + std::chrono::milliseconds(kAcceptRetryMs);
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents || ReadOne(fds[i].fd)) continue;
            close(fds[i].fd);
            // The loop walks fds rather than connections, so erasing a closed connection does not
            // disturb it.
            connections.erase(std::find(connections.begin(), connections.end(), fds[i].fd));
        }
        m_connections = connections.size();
    }
    for (const int connection : connections) close(connection);
    m_connections = 0;
}

// Returns false only for an accept error that is not transient, which makes Run leave the listener
// alone for kAcceptRetryMs. A peer of another user, one beyond kMaxConnections, or one that cannot
// pass credentials is closed at once.
bool CDisplayRemoteServer::AcceptOne(std::vector<int>& connections) {
    const int connection = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return true;
        // Logged once until a connection is taken again.
        if (m_acceptFailures++ == m_failuresAtLastAccept)
            Log(std::string("Remote control cannot take a connection: ") + std::strerror(errno));
        return false;
    }
    m_failuresAtLastAccept = m_acceptFailures.load();
    if (!SameUser(connection)) {
        close(connection);
        Log("Remote control: a program of another user was cut off.");
    } else if (connections.size() >= kMaxConnections) {
        close(connection);
        Log("Remote control: " + std::to_string(kMaxConnections) +
            " programs are connected; one more was cut off.");
    } else if (!PassCredentials(connection)) {
        close(connection);
        Log(std::string("Remote control cannot serve a connection: ") + std::strerror(errno));
    } else {
        connections.push_back(connection);
    }
    return true;
}

// Reads at most one packet. It returns false, so that Run closes the connection, on a read error
// other than EAGAIN, EWOULDBLOCK or EINTR, or when the peer has ended. The control buffer holds
// credentials and up to four descriptors.
bool CDisplayRemoteServer::ReadOne(int connection) {
    DisplayRemoteRecord record;
    iovec data{&record, sizeof record};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(4 * sizeof(int))];
    msghdr packet{};
    packet.msg_iov = &data;
    packet.msg_iovlen = 1;
    packet.msg_control = control;
    packet.msg_controllen = sizeof control;
    // Received descriptors get close-on-exec at once, so none of them pass into a program started
    // before they are closed below.
    const ssize_t size = recvmsg(connection, &packet, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (size < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    bool credentials = false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&packet); header; header = CMSG_NXTHDR(&packet, header)) {
        if (header->cmsg_level != SOL_SOCKET) continue;
        if (header->cmsg_type == SCM_CREDENTIALS) credentials = true;
        if (header->cmsg_type == SCM_RIGHTS) CloseSentDescriptors(*header);
    }
    if (size == 0) return credentials;
    // Only a packet exactly one record long is delivered. A shorter one, or one cut at the buffer
    // size, is skipped and the connection stays open.
    if (size == static_cast<ssize_t>(sizeof record) && !(packet.msg_flags & MSG_TRUNC)) Deliver(record);
    return true;
}

// Appends a record unless kMaxPending are already waiting. Only the first drop in a row is logged,
// until TakeRecords or Stop clears m_dropping. m_notify fires only when the queue was empty, and
// both it and the log run after the lock is released, so a handler may call TakeRecords without
// blocking on m_mutex.
void CDisplayRemoteServer::Deliver(const DisplayRemoteRecord& record) {
    bool first = false, dropped = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pending.size() >= kMaxPending) {
            dropped = !m_dropping;
            m_dropping = true;
        } else {
            first = m_pending.empty();
            m_pending.push_back(record);
        }
    }
    if (dropped)
        Log("Remote control: " + std::to_string(kMaxPending) +
            " records wait for the display; further ones are dropped.");
    if (first && m_notify) m_notify();
}
