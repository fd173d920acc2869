// The engine's device kinds in the port set-up's table: the FADEC (kinds 9
// and 10, opened only while the engine link is on) and the engine data
// output (kind 13, no framer).
#include "core/netlink.h"
#include "devices/serial.h"
#include "engine/engine.h"

namespace {
int SetUpFadecPort(int32_t, int32_t kind) {
    if (G_modules[MOD_ENG].netState != 1) return 0;
    G_fadec.inUse = 1;
    G_fadec.kind = kind;
    return 1;
}

int SetUpEngineOutPort(int32_t port, int32_t) {
    G_EngOutPort = port;
    InitEngineDataOutput();
    return 1;
}
}  // namespace

void InstallEngineHooks() {
    SERIAL_KIND_DRIVER* k = G_serialDrivers.kinds;
    k[kSerialKindFadecSbc100] = k[kSerialKindFadecSbc250] = {FadecFramer, ParseFadecMsg, SetUpFadecPort};
    k[kSerialKindOpTech] = {nullptr, nullptr, SetUpEngineOutPort};
}
