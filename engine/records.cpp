// The engine values of the display link and the reset of the engine's state.
#include <cstring>

#include "engine/cfgread.h"
#include "engine/fuel.h"
#include "engine/tanks.h"
#include "engine/dataout.h"
#include "engine/engine.h"
#include "devices/efis_out.h"

namespace {
void PutLe32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}
int32_t GetLe32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

void PackEngineLinkValues(uint8_t* out) {
    for (int32_t n = kEngLinkFirst; n <= kEngLinkLast; ++n) {
        uint8_t* e = out + (n - kEngLinkFirst) * kEngLinkEntrySize;
        PutLe32(e, G_instValue[n].value);
        PutLe32(e + 4, G_instValue[n].auxValue);
        e[8] = static_cast<uint8_t>(G_instValue[n].sensorValid);
    }
}

void UnpackEngineLinkValues(const uint8_t* in) {
    for (int32_t n = kEngLinkFirst; n <= kEngLinkLast; ++n) {
        const uint8_t* e = in + (n - kEngLinkFirst) * kEngLinkEntrySize;
        G_instValue[n].value = GetLe32(e);
        G_instValue[n].auxValue = GetLe32(e + 4);
        G_instValue[n].sensorValid = static_cast<int8_t>(e[8]);
    }
    G_engDataFresh = 40;
}

void ResetEngineState() {
    memset(G_instValue, 0, sizeof G_instValue);
    memset(G_instLimits, 0, sizeof G_instLimits);
    memset(G_instGauge, 0, sizeof G_instGauge);
    memset(G_instCal, 0, sizeof G_instCal);
    G_engineCfg = kEngineCfgInitial;
    G_engLayout = 0;
    G_engDataFresh = 0;
    ResetFadecState();
    G_rpmPulse = {};
    G_fuelFlow = {};
    memset(G_tankCal, 0, sizeof G_tankCal);
    ResetTankLog();
    ResetEngineTimerState();
    G_trimFlapShow = 0;
    ResetCalSegmentLog();
    G_egtPeakDetect = 0;
    ResetFuelComputerState();
    ResetHorsepowerState();
    ResetEfisOutputState();
    ResetEngineDataOutput();
    G_engFilesRefused = 0;
}
