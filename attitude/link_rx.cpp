// Display-link receive handlers of the air-data, angle-of-attack and attitude
// modules: air data (items 1, 6), angle of attack (8), attitude (2, 7).
#include <cstddef>
#include <cstring>

#include "attitude/ahrs.h"
#include "attitude/airdata.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "engine/instruments.h"
#include "instruments/autopilot/autopilot.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"

namespace {
constexpr uint32_t kBaroKeepTicks = 3275;
constexpr int32_t kValidCount = 40;

bool Receives(int32_t module) {
    const MODULE_CFG& m = G_modules[module];
    return m.netState == 2 && m.netMode == NET_RCV;
}

const uint8_t* NvBlock() {
    return reinterpret_cast<const uint8_t*>(&G_NVRam) + offsetof(NVRAM_RECORD, pitchAdj);
}

void TakeRemoteAttitude(const uint8_t* payload) {
    memcpy(&G_AhrsRemote, payload, sizeof G_AhrsRemote);
    ApplyAhrsOffsets(&G_AhrsRemote, G_AhrsRemoteCfg);
    G_AhrsRemote.validCount = kValidCount;
    G_AhrsStatus.xcheckOn = 1;
}

// The five words of item 7 that a display takes, each with its settings field
// (the same offset in the block and in the record, from pitchAdj).
constexpr int kCfgWords[] = {kAhrsCfgPitchAdj, kAhrsCfgHeadingAdj, kAhrsCfgRollAdj, kAhrsCfgGMax, kAhrsCfgGMin};
bool CfgWordsOk(const uint8_t* payload) {
    for (int w : kCfgWords)
        if (!NetSettingsBlockOk(NetSite::Item, 7, payload + w, offsetof(NVRAM_RECORD, pitchAdj) + static_cast<size_t>(w), 4))
            return false;
    return true;
}

bool IsAdjustKnob(const KNOB& k) { return k.function == KNOB_PADJ || k.function == KNOB_HADJ || k.function == KNOB_RADJ; }
}  // namespace

void NetRxAir(const uint8_t* datagram, int32_t) {
    if (G_modules[MOD_AIR].netState != 2 || !NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    if (type != 1 && type != 6) return;
    NET_ITEM* item = &G_netItems[type];
    if (!Receives(MOD_AIR) || !NetFromSource(item) || !NetIsNewer(datagram, item)) return;
    const uint8_t* p = NetPayload(datagram);
    if (type == 6) {
        memcpy(&G_NVRam.airItemWord, p, sizeof G_NVRam.airItemWord);
        return;
    }
    // A baro setting just sent from here is kept against the other display's
    // air data, which may still carry the old one.
    const int32_t local = G_AirData.baro;
    const bool keep =
        G_netEvent.sentCode == NET_EV_BARO && TicksSince(GetNowTicks(), G_netEvent.sentTick) <= kBaroKeepTicks;
    int32_t received;
    memcpy(&received, p + offsetof(AIR_DATA, baro), sizeof received);
    if (!NetSettingOk(NetSite::Item, 1, offsetof(NVRAM_RECORD, baro), received)) return;
    const int32_t baro = keep ? local : received;
    if (!keep && received != local) {
        G_NVRam.baro = static_cast<int16_t>(received & 0xFFFF);
        if (G_qxcuPort != -1) QXCU_SendBaro();
    }
    memcpy(&G_AirData, p, sizeof G_AirData);
    G_AirData.baro = baro;
    G_instValue[ALTITUDE].value = G_AirData.pressAlt;
    G_instValue[AIRSPEED].value = G_AirData.ias;
    G_instValue[VERTSPEED].value = G_AirData.vs;
    G_instValue[OAT].value = G_AirData.oat;
    G_instValue[OAT].sensorValid = static_cast<int8_t>(G_AirData.oatValid);
    G_AirData.validCount = kValidCount;
}

void NetRxAoa(const uint8_t* datagram, int32_t) {
    if (G_modules[MOD_AOA].netState != 2 || !NetCheckHeader(datagram) || NetItemType(datagram) != 8) return;
    NET_ITEM* item = &G_netItems[8];
    if (!Receives(MOD_AIR) || !NetFromSource(item) || !NetIsNewer(datagram, item)) return;
    memcpy(&G_AoaState, NetPayload(datagram), sizeof G_AoaState);
}

void NetRxAhrs(const uint8_t* datagram, int32_t) {
    if (!NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    const uint8_t* p = NetPayload(datagram);
    const bool rcv = G_modules[MOD_AHRS].netMode == NET_RCV;
    if (type == 2) {
        NET_ITEM* item = &G_netItems[2];
        if (!rcv) {
            // A display with its own attitude cross-checks it with the other's.
            if (NetIsNewer(datagram, &G_netItems[kNetRemoteAhrsItem])) TakeRemoteAttitude(p);
        } else if (NetFromSource(item)) {
            if (!NetIsNewer(datagram, item)) return;
            memcpy(&G_Ahrs, p, sizeof G_Ahrs);
            ApplyAhrsOffsets(&G_Ahrs, NvBlock());
            G_Ahrs.validCount = kValidCount;
        } else {
            TakeRemoteAttitude(p);
        }
        return;
    }
    if (type != 7) return;
    if (rcv && NetFromSource(&G_netItems[7])) {
        if (!NetIsNewer(datagram, &G_netItems[7]) || !CfgWordsOk(p)) return;
        uint8_t* nv = reinterpret_cast<uint8_t*>(&G_NVRam) + offsetof(NVRAM_RECORD, pitchAdj);
        for (int w : kCfgWords) memcpy(nv + w, p + w, 4);
    } else {
        if (!CfgWordsOk(p)) return;
        for (int w : kCfgWords) memcpy(G_AhrsRemoteCfg + w, p + w, 4);
    }
    if (IsAdjustKnob(G_knobRight) || IsAdjustKnob(G_knobLeft)) G_softkeyRefresh = 1;
}
