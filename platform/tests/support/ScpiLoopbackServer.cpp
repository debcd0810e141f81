/*
 * Runs a one-thread SCPI responder on a loopback TCP port. The constructor binds a free port and
 * starts Run, which accepts one client at a time and hands it to Serve. Serve collects received
 * bytes, and Handle cuts them into complete lines, or a line ending in a definite-length block,
 * then into semicolon-separated commands. It asks Answer for each command's reply and passes the
 * joined reply to SendReply and then Stream. The setters run on the test's thread and share state
 * with the server thread through m_mutex, and m_released wakes a held reply or a streaming pause.
 */
#include "ScpiLoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
// Wraps data as an IEEE 488.2 definite-length block: '#', the digit count of the length, the
// length, the bytes and a line feed. For 12 bytes of data the header is "#212".
std::string Block(const std::string& data) {
    const std::string length = std::to_string(data.size());
    return "#" + std::to_string(length.size()) + length + data + "\n";
}
}  // namespace

ScpiLoopbackServer::ScpiLoopbackServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address leaves sin_port at 0, so bind picks a free port and getsockname reads the
    // chosen one back into address.
    socklen_t size = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 4) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no loopback server");
    m_port = ntohs(address.sin_port);
    // The thread starts only once m_listen and m_port are set, because Run polls m_listen.
    m_thread = std::thread([this] { Run(); });
}

// m_stop is set under the mutex before the notify so a waiter in SendReply or Stream cannot miss
// the wake-up. Run sees m_stop within one 20 ms poll slice, and the listening socket is closed
// only after join, once no thread polls it.
ScpiLoopbackServer::~ScpiLoopbackServer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_released.notify_all();
    m_thread.join();
    ::close(m_listen);
}

void ScpiLoopbackServer::SetIdentity(const std::string& idn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_identity = idn;
}

void ScpiLoopbackServer::SetRawReply(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_raw = bytes;
}

void ScpiLoopbackServer::SetSystemError(const std::string& reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_systemError = reply;
}

// Arms a one-shot hold. The command is lowered to match the lowered, trimmed commands SendReply
// compares against, and clearing m_releaseGiven discards a release given before this hold.
void ScpiLoopbackServer::HoldNextReply(std::size_t sentFirst, const std::string& command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdSet = true;
    m_releaseGiven = false;
    m_holdAt = sentFirst;
    m_holdCommand = Lower(command);
}

void ScpiLoopbackServer::ReleaseHeldReply() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releaseGiven = true;
    }
    m_released.notify_all();
}

void ScpiLoopbackServer::SetEndlessReply(const std::string& head, const std::string& piece,
                                         std::chrono::milliseconds pause) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_endlessSet = true;
    m_endlessHead = head;
    m_endlessPiece = piece;
    m_endlessPause = pause;
}

// Clears both a pending endless reply and a stream in progress, and wakes Stream if it is waiting
// out a pause.
void ScpiLoopbackServer::StopStreaming() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_endlessSet = m_streaming = false;
    }
    m_released.notify_all();
}

// Keys are lowercase headers such as "cal:data". operator[] inserts an empty entry for an unknown
// header and returns "".
std::string ScpiLoopbackServer::Stored(const std::string& header) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data[header];
}

// Polls in 20 ms slices so m_stop is checked regularly. A client is served to its end before the
// next accept, so a second connection waits in the backlog.
void ScpiLoopbackServer::Run() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) Serve(fd);
    }
}

// Bytes that do not yet form a whole command stay in input across recv calls. recv returning 0
// (peer closed) or an error ends the connection.
void ScpiLoopbackServer::Serve(int fd) {
    std::string input;
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        input.append(buffer, static_cast<std::size_t>(n));
        Handle(fd, input);
    }
    ::close(fd);
}

// Loops until input holds no complete command. A " #" before the first line feed starts a block.
// For example, "CAL:DATA #15hello\n" has hash 8, digits 1 and length 5, so end is 16 and 17 bytes
// are erased. If any part is still missing, it returns and waits for more bytes.
void ScpiLoopbackServer::Handle(int fd, std::string& input) {
    for (;;) {
        const auto newline = input.find('\n');
        const auto hash = input.find(" #");
        std::string line, block;
        bool hasBlock = false;
        if (hash != std::string::npos && (newline == std::string::npos || hash < newline)) {
            if (input.size() < hash + 3) return;
            const std::size_t digits = static_cast<std::size_t>(input[hash + 2] - '0');
            if (input.size() < hash + 3 + digits) return;
            const std::size_t length = std::stoul(input.substr(hash + 3, digits));
            const std::size_t end = hash + 3 + digits + length;
            if (input.size() < end + 1) return;
            line = input.substr(0, hash);
            block = input.substr(hash + 3 + digits, length);
            hasBlock = true;
            input.erase(0, end + 1);  // the block and its line feed
        } else if (newline != std::string::npos) {
            line = input.substr(0, newline);
            input.erase(0, newline + 1);
        } else {
            return;
        }
        std::string reply;
        std::vector<std::string> commands;
        std::size_t start = 0;
        // Yields one command per ';' segment, an empty one included: "*cls;*idn?" gives "*cls" and
        // then "*idn?". start passing line.size() marks the last segment, the only one that
        // receives the block.
        while (start <= line.size()) {
            const auto semicolon = line.find(';', start);
            const std::string command =
                line.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
            start = semicolon == std::string::npos ? line.size() + 1 : semicolon + 1;
            const bool last = start > line.size();
            commands.push_back(Lower(Trim(command)));
            reply += Answer(Trim(command), last && hasBlock ? &block : nullptr);
        }
        // A false return means the peer or the server is gone. Serve's loop then ends on m_stop or
        // a failed recv.
        if (!SendReply(fd, reply, commands)) return;
        if (!Stream(fd)) return;
    }
}

// Loops over partial sends. MSG_NOSIGNAL makes a write to a closed peer return an error instead of
// raising SIGPIPE.
bool ScpiLoopbackServer::Send(int fd, const char* bytes, std::size_t size) {
    for (std::size_t sent = 0; sent < size;) {
        const ssize_t n = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// A hold applies when it is armed, its command is among this line's commands (or none was named)
// and the reply is not empty. Then only the first m_holdAt bytes go out: a hold of 5 on an 18-byte
// reply sends 5 and keeps 13 until ReleaseHeldReply. Since this runs on the server thread, later
// input waits too.
bool ScpiLoopbackServer::SendReply(int fd, const std::string& reply,
                                   const std::vector<std::string>& commands) {
    std::size_t first = reply.size();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool named = m_holdCommand.empty() ||
                           std::find(commands.begin(), commands.end(), m_holdCommand) != commands.end();
        if (m_holdSet && named && !reply.empty()) {
            m_holdSet = false;
            first = std::min(m_holdAt, reply.size());
        }
    }
    if (!Send(fd, reply.data(), first)) return false;
    // first equals the size when no hold applied, or when m_holdAt was at least the reply length.
    // In that case the hold is used up without waiting.
    if (first == reply.size()) return true;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_released.wait(lock, [this] { return m_releaseGiven || m_stop; });
        // Consuming the release means the next hold needs a release of its own.
        m_releaseGiven = false;
        if (m_stop) return false;
    }
    return Send(fd, reply.data() + first, reply.size() - first);
}

// Loops only while Answer has switched on m_streaming for a "raw?" in the line just answered. Each
// round waits out the pause, which ends early on StopStreaming or stop. It then copies the piece
// and sends it without the lock. A 20 ms POLLOUT timeout counts as success and goes round again,
// so a peer that stops reading never blocks the thread.
bool ScpiLoopbackServer::Stream(int fd) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_streaming && !m_stop) {
        if (m_endlessPause.count() > 0 &&
            m_released.wait_for(lock, m_endlessPause, [this] { return !m_streaming || m_stop; }))
            break;
        const std::string piece = m_endlessPiece;
        lock.unlock();
        // Never stuck in a send: the peer may neither read nor go away.
        pollfd p{fd, POLLOUT, 0};
        const bool ready = ::poll(&p, 1, 20) > 0;
        const bool sent =
            !ready || ((p.revents & (POLLERR | POLLHUP)) == 0 && Send(fd, piece.data(), piece.size()));
        lock.lock();
        // A failed send, POLLERR or POLLHUP ends the stream and tells Handle to drop the peer.
        if (!sent) {
            m_streaming = false;
            return false;
        }
    }
    m_streaming = false;
    return true;
}

// A block on the line is stored under the command's lowered header and gets no reply. The two data
// queries drop their '?' to reach that same key, and every other command, "*cls" included, answers
// nothing.
std::string ScpiLoopbackServer::Answer(const std::string& command, const std::string* block) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string c = Lower(command);
    if (block) {
        m_data[c] = *block;
        return "";
    }
    if (c == "*idn?") return m_identity + "\n";
    if (c == "syst:err?") return m_systemError + "\n";
    if (c == "syst:help:head?") return Block(":CALibration:USER:DATA?\n:CALibration:DATA?\n:SYSTem:ERRor?\n");
    if (c == "cal:user:data?" || c == "cal:data?") return Block(m_data[c.substr(0, c.size() - 1)]);
    // An armed endless reply is one-shot. This "raw?" answers the head and starts streaming, and
    // later ones answer m_raw again.
    if (c == "raw?" && m_endlessSet) {
        m_endlessSet = false;
        m_streaming = true;
        return m_endlessHead;
    }
    if (c == "raw?") return m_raw;
    return "";
}
