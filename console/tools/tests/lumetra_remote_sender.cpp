// A separate program that sends remote-control records to the measurement
// display, as another program of the user would:
//   lumetra_remote_sender <socket> <message> <wParam> <lParam> ...
// Each triple is one record; "short" in place of a triple sends a packet
// of 5 bytes. A wParam written as f:<number> carries the float's bits.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        return 1;
    }
    for (int i = 2; i < argc;) {
        if (std::string(argv[i]) == "short") {
            const char junk[5] = {1, 2, 3, 4, 5};
            if (send(fd, junk, sizeof junk, 0) != sizeof junk) return 1;
            ++i;
            continue;
        }
        if (i + 2 >= argc) return 2;
        std::uint32_t record[3];
        record[0] = static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 0));
        const std::string w = argv[i + 1];
        if (w.rfind("f:", 0) == 0) {
            const float value = std::strtof(w.c_str() + 2, nullptr);
            std::memcpy(&record[1], &value, 4);
        } else {
            record[1] = static_cast<std::uint32_t>(std::strtoul(w.c_str(), nullptr, 0));
        }
        record[2] = static_cast<std::uint32_t>(std::strtol(argv[i + 2], nullptr, 0));
        if (send(fd, record, sizeof record, 0) != sizeof record) return 1;
        i += 3;
    }
    close(fd);
    return 0;
}
