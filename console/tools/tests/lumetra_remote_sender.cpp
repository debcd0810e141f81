// A separate program that sends remote-control records to the measurement
// display, as another program of the user would:
//   lumetra_remote_sender <socket> [-c N] [-r K] [-hold] <message> <wParam> <lParam> ...
// Each triple is one record; "short" in place of a triple sends a packet
// of 5 bytes, "empty" a packet of none. A wParam written as f:<number>
// carries the float's bits. -c opens N connections in turn and sends the
// records on each, -r sends them K times, -hold keeps the connections open
// until standard input ends. Exit status 1 when a connection or a send
// failed (a send that fails ends the sending on that connection only).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
bool SendAll(int fd, const std::vector<std::string>& tokens) {
    for (std::size_t i = 0; i < tokens.size();) {
        if (tokens[i] == "short" || tokens[i] == "empty") {
            const char junk[5] = {1, 2, 3, 4, 5};
            const std::size_t size = tokens[i] == "short" ? sizeof junk : 0;
            if (send(fd, junk, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) return false;
            ++i;
            continue;
        }
        if (i + 2 >= tokens.size()) return false;
        std::uint32_t record[3];
        record[0] = static_cast<std::uint32_t>(std::strtoul(tokens[i].c_str(), nullptr, 0));
        const std::string& w = tokens[i + 1];
        if (w.rfind("f:", 0) == 0) {
            const float value = std::strtof(w.c_str() + 2, nullptr);
            std::memcpy(&record[1], &value, 4);
        } else {
            record[1] = static_cast<std::uint32_t>(std::strtoul(w.c_str(), nullptr, 0));
        }
        record[2] = static_cast<std::uint32_t>(std::strtol(tokens[i + 2].c_str(), nullptr, 0));
        if (send(fd, record, sizeof record, MSG_NOSIGNAL) != sizeof record) return false;
        i += 3;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int connections = 1, repeats = 1;
    bool hold = false;
    std::vector<std::string> tokens;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-c" && i + 1 < argc)
            connections = std::atoi(argv[++i]);
        else if (arg == "-r" && i + 1 < argc)
            repeats = std::atoi(argv[++i]);
        else if (arg == "-hold")
            hold = true;
        else
            tokens.push_back(arg);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    std::vector<int> open;
    bool allSent = true;
    for (int c = 0; c < connections; ++c) {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror("connect");
            return 1;
        }
        open.push_back(fd);
        for (int r = 0; r < repeats; ++r)
            if (!SendAll(fd, tokens)) {
                allSent = false;
                break;
            }
    }
    if (hold) {
        char byte;
        while (read(0, &byte, 1) > 0) {}
    }
    for (const int fd : open) close(fd);
    return allSent ? 0 : 1;
}
