/*
 * Carries instrument messages over a plain TCP stream socket opened by a connector function.
 * Connect resolves host and port, tries each address with a non-blocking connect bounded by the
 * timeout, and keeps the first socket that connects. The socket stays non-blocking, so each send
 * and recv in TcpTransport comes after a poll in WaitFor. The transport keeps the connector so
 * that Clear can close the socket and open a fresh one; after a failed reconnect the descriptor is
 * -1, and Write and Read report a lost connection.
 */
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "VisaTransport.h"

namespace {

// True once poll reports any event on fd within timeoutMs; false on timeout or on a poll error
// other than EINTR, which is retried.
bool WaitFor(int fd, short events, std::uint32_t timeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do {
        // The clamp keeps the cast to int non-negative: a timeout of 0xFFFFFFFF would otherwise
        // become -1, which poll takes as waiting forever.
        r = ::poll(&p, 1, static_cast<int>(std::min<std::uint32_t>(timeoutMs, 0x7FFFFFFF)));
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

class TcpTransport : public VisaTransport {
public:
    TcpTransport(TcpConnector connect, int fd) : m_connect(std::move(connect)), m_fd(fd) {}
    ~TcpTransport() override { Disconnect(); }

    ViStatus Write(const std::string& bytes, std::uint32_t timeoutMs) override {
        if (m_fd < 0) return VI_ERROR_CONN_LOST;
        for (std::size_t pos = 0; pos < bytes.size();) {
            // Each wait gets the whole timeoutMs, so the bound applies to each chunk sent, not to
            // the whole write.
            if (!WaitFor(m_fd, POLLOUT, timeoutMs)) return VI_ERROR_TMO;
            // MSG_NOSIGNAL makes a closed peer give an error return instead of raising SIGPIPE.
            const ssize_t n = ::send(m_fd, bytes.data() + pos, bytes.size() - pos, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return VI_ERROR_CONN_LOST;
            pos += static_cast<std::size_t>(n);
        }
        return VI_SUCCESS;
    }

    ViStatus Read(std::string& into, std::uint32_t timeoutMs) override {
        if (m_fd < 0) return VI_ERROR_CONN_LOST;
        if (!WaitFor(m_fd, POLLIN, timeoutMs)) return VI_ERROR_TMO;
        char buffer[4096];
        ssize_t n;
        do {
            n = ::recv(m_fd, buffer, sizeof buffer, 0);
        } while (n < 0 && errno == EINTR);
        // recv returns 0 when the peer has closed the connection, and that is reported as lost
        // just like an error.
        if (n <= 0) return VI_ERROR_CONN_LOST;
        into.append(buffer, static_cast<std::size_t>(n));
        return VI_SUCCESS;
    }

    // Plain TCP has no device clear message, and the rest of a reply may
    // still be on its way in any amount: only a new connection is sure to
    // carry nothing of it. A connection that cannot be made leaves the
    // session without one; a later clear tries again.
    ViStatus Clear(std::uint32_t) override {
        Disconnect();
        // The connector's status is discarded; only the descriptor decides the result.
        ViStatus ignored = VI_SUCCESS;
        m_fd = m_connect(ignored);
        return m_fd < 0 ? VI_ERROR_CONN_LOST : VI_SUCCESS;
    }

    bool InputWaiting() override { return m_fd >= 0 && WaitFor(m_fd, POLLIN, 0); }
    bool HasDeviceClearMessage() const override { return false; }
    bool DeliversWholeMessages() const override { return false; }

private:
    void Disconnect() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    TcpConnector m_connect;
    int m_fd;
};

int Connect(const std::string& host, const std::string& port, std::uint32_t timeoutMs, ViStatus& status) {
    status = VI_ERROR_RSRC_NFOUND;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int connected = -1;
    // The loop stops at the first address that connects, and each attempt gets its own full
    // timeout.
    for (addrinfo* a = found; a && connected < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r < 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, timeoutMs)) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            r = error == 0 ? 0 : -1;
        }
        if (r == 0)
            connected = fd;
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    if (connected >= 0) status = VI_SUCCESS;
    return connected;
}

}  // namespace

TcpConnector TcpConnectorTo(const std::string& host, const std::string& port, std::uint32_t timeoutMs) {
    // The lambda holds its own copies of host and port, so the connector stays usable after the
    // caller's strings are gone.
    return [host, port, timeoutMs](ViStatus& status) { return Connect(host, port, timeoutMs, status); };
}

std::unique_ptr<VisaTransport> MakeTcpTransport(TcpConnector connect, ViStatus& status) {
    status = VI_ERROR_RSRC_NFOUND;
    const int fd = connect(status);
    if (fd < 0) return nullptr;
    status = VI_SUCCESS;
    return std::make_unique<TcpTransport>(std::move(connect), fd);
}
