#include "lumetra/DisplayRemote.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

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
}  // namespace

CDisplayRemoteServer::CDisplayRemoteServer(Handler handler) : m_handler(std::move(handler)) {}

CDisplayRemoteServer::~CDisplayRemoteServer() { Stop(); }

std::string CDisplayRemoteServer::DefaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::string();
    return std::string(runtime) + "/" + kSocketName;
}

bool CDisplayRemoteServer::Start(const std::string& folder, std::string& error) {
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
    unlink(m_path.c_str());
    const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // Only the owner may connect: the mode is set before anyone can.
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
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
    m_thread = std::thread([this] { Run(); });
    return true;
}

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
}

void CDisplayRemoteServer::Run() {
    std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int connection = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                if (SameUser(connection))
                    fds.push_back({connection, POLLIN, 0});
                else
                    close(connection);
            }
        }
        for (std::size_t i = 2; i < fds.size();) {
            bool drop = false;
            if (fds[i].revents & POLLIN) {
                // One byte more than a record shows a packet that is too long.
                unsigned char packet[sizeof(DisplayRemoteRecord) + 1];
                const ssize_t size = recv(fds[i].fd, packet, sizeof packet, 0);
                if (size == static_cast<ssize_t>(sizeof(DisplayRemoteRecord))) {
                    DisplayRemoteRecord record;
                    std::memcpy(&record, packet, sizeof record);
                    m_handler(record);
                } else if (size <= 0) {
                    drop = true;
                }
            } else if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                drop = true;
            }
            if (drop) {
                close(fds[i].fd);
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    for (std::size_t i = 2; i < fds.size(); ++i) close(fds[i].fd);
}
