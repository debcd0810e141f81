#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "VisaTransport.h"

namespace {

bool WaitFor(int fd, short events, std::uint32_t timeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, static_cast<int>(std::min<std::uint32_t>(timeoutMs, 0x7FFFFFFF)));
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

class TcpTransport : public VisaTransport {
public:
    explicit TcpTransport(int fd) : m_fd(fd) {}
    ~TcpTransport() override { ::close(m_fd); }

    ViStatus Write(const std::string& bytes, std::uint32_t timeoutMs) override {
        for (std::size_t pos = 0; pos < bytes.size();) {
            if (!WaitFor(m_fd, POLLOUT, timeoutMs)) return VI_ERROR_TMO;
            const ssize_t n = ::send(m_fd, bytes.data() + pos, bytes.size() - pos, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return VI_ERROR_CONN_LOST;
            pos += static_cast<std::size_t>(n);
        }
        return VI_SUCCESS;
    }

    ViStatus Read(std::string& into, std::uint32_t timeoutMs) override {
        if (!WaitFor(m_fd, POLLIN, timeoutMs)) return VI_ERROR_TMO;
        char buffer[4096];
        ssize_t n;
        do {
            n = ::recv(m_fd, buffer, sizeof buffer, 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return VI_ERROR_CONN_LOST;
        into.append(buffer, static_cast<std::size_t>(n));
        return VI_SUCCESS;
    }

    // Plain TCP has no device clear message: what has arrived is dropped
    // until nothing more is there. An instrument that keeps sending past the
    // time-out cannot hold the caller: that is a time-out.
    ViStatus Clear(std::uint32_t timeoutMs) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return VI_SUCCESS;
            if (n == 0 || (n < 0 && errno != EINTR)) return VI_ERROR_CONN_LOST;
            if (std::chrono::steady_clock::now() >= deadline) return VI_ERROR_TMO;
        }
    }

    bool InputWaiting() override { return WaitFor(m_fd, POLLIN, 0); }
    bool ClearsDevice() const override { return false; }
    bool DeliversWholeMessages() const override { return false; }

private:
    int m_fd;
};

}  // namespace

std::unique_ptr<VisaTransport> MakeTcpTransport(const std::string& host, const std::string& port,
                                                std::uint32_t timeoutMs, ViStatus& status) {
    status = VI_ERROR_RSRC_NFOUND;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return nullptr;
    std::unique_ptr<VisaTransport> transport;
    for (addrinfo* a = found; a && !transport; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r < 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, timeoutMs)) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            r = error == 0 ? 0 : -1;
        }
        if (r == 0) {
            transport = std::make_unique<TcpTransport>(fd);
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (transport) status = VI_SUCCESS;
    return transport;
}
