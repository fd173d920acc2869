// One display-link datagram sent over loopback from another display's address
// to a module port of this display, and the dispatcher run on the manual
// clock until the module's handler has had it (the module socket open).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/clock.h"
#include "core/dispatch.h"
#include "core/netlink.h"
#include "core/tick.h"
#include "menus/link_setup.h"
#include "platform/net.h"
#include "tests/support/test_support.h"

namespace linktest {

// This display as unit 175 with unit 176 the other, the system module's
// socket open on loopback (ports moved by an offset of this process) and its
// handler the program's. False when the socket cannot be opened.
inline bool OpenSystemLink() {
    if (testsupport::UsePortOffset() < 0) return false;
    NetSetRxHandler(MOD_SYSTEM, NetRxSystem);
    G_netAddr.ownUnit = 175;
    G_netAddr.srcUnit = 176;
    NetSetAddress();
    if (NetOpenModuleSocket(MOD_SYSTEM) != 1) return false;
    G_upTime = 100;
    return true;
}

// True when the datagram (item type, payload, sequence number) was accepted
// within bound dispatcher passes.
inline bool Deliver(int module, int type, const std::string& payload, const char* from, uint32_t seq,
                    int bound = 20000) {
    std::string d(14, '\0');
    NET_HEADER h{6, 3, 1, static_cast<uint8_t>(type), static_cast<uint16_t>(payload.size()), seq, 0};
    memcpy(d.data(), &h, sizeof h);
    d += payload;
    in_addr own{}, sender{};
    inet_pton(AF_INET, "127.0.0.175", &own);
    inet_pton(AF_INET, from, &sender);
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr = sender;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PlatformPort(static_cast<uint16_t>(G_modules[module].port)));
    to.sin_addr = own;
    const bool sent = bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me) == 0 &&
                      sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                          static_cast<ssize_t>(d.size());
    close(s);
    const uint32_t before = G_netStats.accepted;
    for (int i = 0; sent && i < bound && G_netStats.accepted == before; ++i) {
        TickAdvanceManual(kDispatchRearmTicks + 1);
        QXS_fileDispatch();
        usleep(1000);
    }
    return G_netStats.accepted == before + 1;
}

}  // namespace linktest
