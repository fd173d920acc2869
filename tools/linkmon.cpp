// linkmon: prints every display-link datagram seen on this machine's module
// ports (50000..50011 shifted by COCKPIT_PORT_OFFSET): sender, port, item
// type, payload length and sequence number, one line each.
//   linkmon [count]     stops after count datagrams (default: runs until Ctrl-C)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/net.h"

int main(int argc, char** argv) {
    const long limit = argc > 1 ? strtol(argv[1], nullptr, 10) : 0;
    constexpr int kPorts = 12;
    pollfd fds[kPorts];
    uint16_t ports[kPorts];
    for (int i = 0; i < kPorts; ++i) {
        ports[i] = PlatformPort(static_cast<uint16_t>(50000 + i));
        int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(ports[i]);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            fprintf(stderr, "linkmon: port %u: %s\n", ports[i], strerror(errno));
            return 1;
        }
        fds[i] = pollfd{s, POLLIN, 0};
    }
    printf("linkmon: ports %u..%u\n", ports[0], ports[kPorts - 1]);
    fflush(stdout);
    long seen = 0;
    uint8_t buf[2048];
    while (limit == 0 || seen < limit) {
        if (poll(fds, kPorts, -1) < 0) continue;
        for (int i = 0; i < kPorts; ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(fds[i].fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (n < 0) continue;
            char who[20];
            inet_ntop(AF_INET, &from.sin_addr, who, sizeof who);
            if (n < 14 || buf[0] != 6 || buf[1] != 3) {
                printf("%-15s port %u: %zd bytes, not a link datagram\n", who, ports[i], n);
            } else {
                uint16_t len;
                uint32_t seq;
                memcpy(&len, buf + 4, 2);
                memcpy(&seq, buf + 6, 4);
                printf("%-15s port %u: item %u length %u (%zd bytes) seq %u\n", who, ports[i], buf[3], len, n, seq);
            }
            fflush(stdout);
            ++seen;
        }
    }
    return 0;
}
