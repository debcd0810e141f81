// Feeds arbitrary bytes, as a sensor's replies, to the reading side of our
// VISA library's sessions: the stream arrives in pieces of changing size and
// is read with changing counts, as lines or as framed messages. Every byte
// comes out once and in order, a read never passes its count, and a read
// ends only where its status says. Where the framer finds END must not
// depend on how the stream is cut. Dropping what is left behind ends, also
// when the instrument never stops sending; and after a device clear over
// TCP nothing of the earlier reply is read, not even what the instrument
// sends after the clear.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "MessageFramer.h"
#include "MessageReader.h"

namespace {

// Hands the stream out in pieces; once it is spent, a time-out, or more
// pieces for ever from an instrument that never stops sending.
class PiecewiseTransport : public VisaTransport {
public:
    PiecewiseTransport(const std::string& stream, std::size_t piece, bool endless = false)
        : m_stream(stream), m_piece(piece), m_endless(endless) {}
    ViStatus Write(const std::string&, std::uint32_t) override { return VI_SUCCESS; }
    ViStatus Read(std::string& into, std::uint32_t) override {
        if (m_at == m_stream.size()) {
            if (!m_endless) return VI_ERROR_TMO;
            into.append(m_piece, 'x');
            return VI_SUCCESS;
        }
        const std::size_t n = std::min(m_piece, m_stream.size() - m_at);
        into.append(m_stream, m_at, n);
        m_at += n;
        m_piece = m_piece * 3 % 1021 + 1;  // the next piece has another size
        return VI_SUCCESS;
    }
    // The instrument drops whatever it would still send.
    ViStatus Clear(std::uint32_t) override {
        m_at = m_stream.size();
        m_endless = false;
        m_cleared = true;
        return VI_SUCCESS;
    }
    bool InputWaiting() override { return m_endless || m_at < m_stream.size(); }
    bool HasDeviceClearMessage() const override { return false; }
    bool DeliversWholeMessages() const override { return false; }
    bool Cleared() const { return m_cleared; }

private:
    const std::string& m_stream;
    std::size_t m_piece;
    bool m_endless;
    std::size_t m_at = 0;
    bool m_cleared = false;
};

// The instrument's ends of the connections a TCP transport opened, in order.
class SocketPairs {
public:
    ~SocketPairs() {
        for (int fd : m_instrument) ::close(fd);
    }
    TcpConnector Connector() {
        return [this](ViStatus& status) {
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
                status = VI_ERROR_SYSTEM_ERROR;
                return -1;
            }
            m_instrument.push_back(pair[1]);
            return pair[0];
        };
    }
    // Sends what the socket takes now; a connection the session closed takes nothing.
    void Send(std::size_t connection, const std::string& bytes) {
        if (!bytes.empty())
            ::send(m_instrument.at(connection), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    std::size_t Count() const { return m_instrument.size(); }

private:
    std::vector<int> m_instrument;
};

// Where END falls when the framer scans the stream cut into pieces of `piece` bytes.
std::vector<std::size_t> Ends(const std::string& stream, std::size_t piece) {
    std::vector<std::size_t> ends;
    MessageFramer framer;
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t end = std::min(stream.size(), at + piece);
        while (at < end) {
            bool ended = false;
            at += framer.Scan(bytes + at, end - at, ended);
            if (ended) ends.push_back(at);
        }
    }
    return ends;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Byte 0: line reads (bit 0), the first piece and read count; byte 1 the termination character.
    MessageReader::LineEnd lineEnd;
    lineEnd.enabled = (data[0] & 1) != 0;
    lineEnd.character = data[1];
    const std::string stream(reinterpret_cast<const char*>(data + 2), size - 2);

    Check(Ends(stream, stream.size() + 1) == Ends(stream, 1));
    Check(Ends(stream, stream.size() + 1) == Ends(stream, 1u + data[0] % 13));

    PiecewiseTransport transport(stream, 1u + (data[0] >> 1));
    MessageReader reader;
    std::string out;
    std::uint32_t count = 1u + (data[0] >> 3);
    for (;;) {
        std::string read(count, '\0');
        std::uint32_t got = 0;
        const ViStatus status =
            reader.Read(transport, reinterpret_cast<unsigned char*>(&read[0]), count, got, 1000, lineEnd);
        Check(got <= count);
        read.resize(got);
        out += read;
        if (status == VI_ERROR_TMO) break;
        Check(got > 0);
        if (status == VI_SUCCESS_MAX_CNT) Check(got == count);
        if (status == VI_SUCCESS) Check(read.back() == '\n');
        if (status == VI_SUCCESS_TERM_CHAR)
            Check(lineEnd.enabled && read.back() == static_cast<char>(lineEnd.character));
        count = count * 5 % 4099 + 1;
    }
    Check(out == stream);

    // Half the stream read, the rest left behind: dropping it comes to an
    // end within its bound, also when the instrument never stops sending,
    // which only a device clear ends.
    const bool endless = (data[0] & 2) != 0;
    PiecewiseTransport again(stream, 1u + data[0], endless);
    MessageReader left;
    std::string half(stream.size() / 2 + 1, '\0');
    std::uint32_t got = 0;
    left.Read(again, reinterpret_cast<unsigned char*>(&half[0]), static_cast<std::uint32_t>(half.size()), got,
              1000, lineEnd);
    Check(left.DropEarlierReplies(again, 2) == VI_SUCCESS);
    Check(!again.InputWaiting());
    if (endless) Check(again.Cleared());

    // Over TCP the stream arrives in part, the session reads some of it and
    // clears the device; the instrument then sends the rest and a new reply.
    // The next read gives the new reply and nothing else.
    SocketPairs connections;
    ViStatus status = VI_SUCCESS;
    const auto tcp = MakeTcpTransport(connections.Connector(), status);
    Check(tcp != nullptr);
    const std::size_t sent = data[1] % (stream.size() + 1);
    connections.Send(0, stream.substr(0, sent));
    MessageReader session;
    std::string some(1u + (data[0] >> 2), '\0');
    session.Read(*tcp, reinterpret_cast<unsigned char*>(&some[0]), static_cast<std::uint32_t>(some.size()),
                 got, 1, lineEnd);
    Check(session.DeviceClear(*tcp, 1000) == VI_SUCCESS);
    Check(connections.Count() == 2);
    connections.Send(0, stream.substr(sent));
    connections.Send(1, "fresh\n");
    std::string next(4096, '\0');
    Check(session.Read(*tcp, reinterpret_cast<unsigned char*>(&next[0]),
                       static_cast<std::uint32_t>(next.size()), got, 1000,
                       MessageReader::LineEnd()) == VI_SUCCESS);
    Check(next.substr(0, got) == "fresh\n");
    return 0;
}
