// The display link's receive side and the file-transfer request parser. The
// input: one byte of module roles, then datagrams, each led by three bytes
// (module, sender, length) and followed by that many bytes; the rest of an
// input that runs out is a request line for the transfer server.
#include <cstdint>
#include <cstring>
#include <memory>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "core/xfer.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "autopilot/ap_control.h"
#include "instruments/instruments.h"
#include "map/map_page.h"
#include "tests/fuzz/fuzz_support.h"
#include "menus/link_setup.h"
#include "vpx/vpx_link.h"
#include "weather/wxstate.h"

namespace {
// Every module either receives from the link or not, by one bit each; the
// system mode and the own unit from the upper bits.
void SetRoles(uint8_t roles, uint8_t more) {
    for (int id = 0; id < MODULE_COUNT; ++id) {
        const bool rcv = (roles >> (id % 8)) & 1;
        G_modules[id].netMode = rcv ? NET_RCV : (more & 1 ? NET_TXD : NET_OFF);
        G_modules[id].netState = rcv ? 2 : (more & 2 ? 1 : 0);
    }
    G_NVRam.systemMode = (more >> 2) % 3;
    G_netAddr.ownUnit = 175 + (more >> 4) % 2;
    G_netAddr.srcUnit = G_netAddr.ownUnit == 175 ? 176 : 175;
    NetSetAddress();
}

uint32_t Sender(uint8_t choice) {
    switch (choice % 4) {
    case 0: return NetUnitAddress(175 + (choice >> 2) % 5);  // a display, maybe this one
    case 1: return NetUnitAddress(G_netAddr.srcUnit);
    case 2: return NetUnitAddress(1);                         // another host
    default: return NetUnitAddress(180 + (choice >> 2));      // above the units
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    TickUseManualClock(0x40000000);
    ResetNetState();
    ResetAhrsState();
    ResetAirDataState();
    ResetEngineState();
    ResetNavState();
    ResetWxState();
    ResetVpxState();
    ResetInstrumentState();
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    InstallLinkHooks();  // the program's handlers and item records
    G_upTime = 100;

    fuzz::Reader in(data, size);
    const uint8_t roles = in.Byte();
    SetRoles(roles, in.Byte());
    while (!in.Empty()) {
        const uint8_t module = in.Byte() % MODULE_COUNT;
        const uint32_t from = Sender(in.Byte());
        const size_t length = in.Le16() % 1600;
        if (length == 0) break;  // the rest is a transfer request
        // A datagram of exactly its length, so that a read past it is seen.
        const std::unique_ptr<uint8_t[]> datagram(new uint8_t[length]());
        size_t got = 0;
        const uint8_t* bytes = in.Take(length, &got);
        if (got > 0) std::memcpy(datagram.get(), bytes, got);
        NetReceive(module, datagram.get(), static_cast<int32_t>(length), from);
        TickAdvanceManual(static_cast<uint32_t>(length) << 4);
    }
    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    char path[80];
    if (got > 0 && XferParseRequest(reinterpret_cast<const char*>(rest), static_cast<int>(got > 128 ? 128 : got), path,
                                    sizeof path) > 0)
        XferPathAllowed(path);
    return 0;
}
