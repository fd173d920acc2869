// Display-link datagrams over loopback from another display's address to a
// module port of this display (127.0.0.175), and the dispatcher run on the
// manual clock until the link has taken them.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/dispatch.h"
#include "core/netlink.h"
#include "core/tick.h"
#include "platform/net.h"

namespace linkdatagram {

// A datagram of item type with the payload and the sequence number.
inline std::string Datagram(int type, const std::string& payload, uint32_t seq) {
    std::string d(kNetHeaderSize, '\0');
    const NET_HEADER h{6, 3, 1, static_cast<uint8_t>(type), static_cast<uint16_t>(payload.size()), seq, 0};
    memcpy(d.data(), &h, sizeof h);
    return d + payload;
}

// Sends it from the address `from` to the module's port of this display.
inline bool Send(int module, const std::string& datagram, const char* from) {
    sockaddr_in me{}, to{};
    me.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, from, &me.sin_addr);
    inet_pton(AF_INET, "127.0.0.175", &to.sin_addr);
    to.sin_port = htons(PlatformPort(static_cast<uint16_t>(G_modules[module].port)));
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool sent = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me) == 0 &&
                      sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                          static_cast<ssize_t>(datagram.size());
    if (s >= 0) close(s);
    return sent;
}

// Dispatcher passes on the manual clock (each after the slots' re-arming
// time, `each` after each) until the link has accepted `count` datagrams
// more than `before`; at most `bound` passes. True when it has.
inline bool DispatchUntilAccepted(uint32_t before, uint32_t count, int bound, void (*each)() = nullptr) {
    for (int i = 0; i < bound && G_netStats.accepted < before + count; ++i) {
        TickAdvanceManual(kDispatchRearmTicks + 1);
        QXS_fileDispatch();
        if (each != nullptr) each();
        if (G_netStats.accepted < before + count) usleep(1000);
    }
    return G_netStats.accepted == before + count;
}

}  // namespace linkdatagram
