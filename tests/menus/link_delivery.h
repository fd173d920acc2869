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
#include "tests/support/link_datagram.h"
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
    const uint32_t before = G_netStats.accepted;
    return linkdatagram::Send(module, linkdatagram::Datagram(type, payload, seq), from) &&
           linkdatagram::DispatchUntilAccepted(before, 1, bound);
}

}  // namespace linktest
