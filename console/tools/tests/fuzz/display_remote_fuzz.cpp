// Sends arbitrary packets to the display's remote-control socket from one
// connected program: records, packets of every other size (empty ones too)
// and packets that carry descriptors. The display must receive exactly the
// 12-byte packets, in order and byte for byte, and keep none of the
// descriptors. Each input ends with a record of its own that the fuzzer
// waits for: then the server has read everything before it.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "lumetra/DisplayRemote.h"

namespace {

constexpr std::uint32_t kEndMessage = 0xFFFFFFFFu;
constexpr std::size_t kMaxPacketsPerInput = 48;  // below the server's pending limit
constexpr std::size_t kMaxDescriptors = 3;

// The server and one program connected to it, for the whole run.
class Remote {
public:
    Remote() : m_server([this] { Wake(); }) {
        char folder[] = "/tmp/display-remote-fuzz-XXXXXX";
        std::string error;
        if (!mkdtemp(folder) || !m_server.Start(folder, error)) __builtin_trap();
        m_client = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_server.GetPath().c_str(), sizeof address.sun_path - 1);
        const int on = 1;
        if (m_client < 0 || setsockopt(m_client, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
            connect(m_client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            __builtin_trap();
        m_spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
        // The first record is through once the server took the connection.
        SendEndAndCollect();
    }

    // Sends a packet with `descriptors` copies of a spare descriptor along.
    void Send(const std::uint8_t* bytes, std::size_t size, std::size_t descriptors) {
        iovec data{const_cast<std::uint8_t*>(bytes), size};
        msghdr packet{};
        packet.msg_iov = &data;
        packet.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(kMaxDescriptors * sizeof(int))] = {};
        int sent[kMaxDescriptors];
        for (std::size_t i = 0; i < descriptors; ++i) sent[i] = fcntl(m_spare, F_DUPFD_CLOEXEC, 0);
        if (descriptors > 0) {
            packet.msg_control = control;
            packet.msg_controllen = CMSG_SPACE(descriptors * sizeof(int));
            cmsghdr* header = CMSG_FIRSTHDR(&packet);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(descriptors * sizeof(int));
            std::memcpy(CMSG_DATA(header), sent, descriptors * sizeof(int));
        }
        if (sendmsg(m_client, &packet, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) __builtin_trap();
        for (std::size_t i = 0; i < descriptors; ++i) close(sent[i]);
    }

    // Sends the input's closing record and answers every record received
    // before it.
    std::vector<DisplayRemoteRecord> SendEndAndCollect() {
        const DisplayRemoteRecord end{kEndMessage, ++m_inputs, 0x5A5A5A5A};
        Send(reinterpret_cast<const std::uint8_t*>(&end), sizeof end, 0);
        std::vector<DisplayRemoteRecord> received;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            for (const DisplayRemoteRecord& r : m_server.TakeRecords()) {
                if (r.message == kEndMessage && r.wParam == end.wParam) return received;
                received.push_back(r);
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            m_woken.wait_until(lock,
                               std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)),
                               [this] { return m_waiting; });
            m_waiting = false;
            if (std::chrono::steady_clock::now() > deadline) __builtin_trap();  // the server stopped reading
        }
    }

private:
    void Wake() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting = true;
        m_woken.notify_one();
    }

    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_waiting = false;
    CDisplayRemoteServer m_server;
    int m_client = -1;
    int m_spare = -1;
    std::uint32_t m_inputs = 0;
};

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder)) ++count;
        closedir(folder);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Remote remote;
    const std::size_t descriptorsBefore = OpenDescriptors();
    std::vector<DisplayRemoteRecord> expected;
    std::size_t at = 0;
    for (std::size_t packets = 0; at < size && packets < kMaxPacketsPerInput; ++packets) {
        // A head byte: the size (a record's size for the upper quarter of
        // the sizes, so that records are common) and the descriptors sent along.
        const std::uint8_t head = data[at++];
        const std::size_t wanted = (head & 0x3F) >= 48 ? sizeof(DisplayRemoteRecord) : head & 0x3F;
        const std::size_t length = std::min(wanted, size - at);
        const std::size_t descriptors = (head >> 6) % (kMaxDescriptors + 1);
        std::vector<std::uint8_t> packet(data + at, data + at + length);
        if (length == sizeof(DisplayRemoteRecord)) {
            DisplayRemoteRecord record;
            std::memcpy(&record, packet.data(), sizeof record);
            // Only the fuzzer's own closing record may carry its message.
            if (record.message == kEndMessage) {
                record.message = kEndMessage - 1;
                std::memcpy(packet.data(), &record, sizeof record);
            }
            expected.push_back(record);
        }
        remote.Send(packet.data(), packet.size(), descriptors);
        at += length;
    }
    const std::vector<DisplayRemoteRecord> received = remote.SendEndAndCollect();
    if (received.size() != expected.size()) __builtin_trap();
    for (std::size_t i = 0; i < received.size(); ++i)
        if (std::memcmp(&received[i], &expected[i], sizeof(DisplayRemoteRecord)) != 0) __builtin_trap();
    if (OpenDescriptors() != descriptorsBefore) __builtin_trap();  // a sent descriptor was kept
    return 0;
}
