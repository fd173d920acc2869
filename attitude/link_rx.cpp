// Display-link receive handlers of the air-data, angle-of-attack and attitude
// modules: air data (items 1, 6), angle of attack (8), attitude (2, 7).
#include <cstddef>
#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "attitude/attitude_link.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "engine/link.h"
#include "autopilot/ap_control.h"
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

// The other display's attitude, into the destination of the tracker's item
// (kNetRemoteAhrsItem), corrected with the other display's offsets.
void TakeRemoteAttitude(const uint8_t* payload) {
    const NET_ITEM& item = G_netItems[kNetRemoteAhrsItem];
    if (!NetTakeItem(item, payload)) return;
    AHRS_DATA* remote = static_cast<AHRS_DATA*>(item.rxData);
    ApplyAhrsOffsets(remote, G_AhrsRemoteCfg);
    remote->validCount = kValidCount;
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

using F = NetField;
#define AT(record, field) static_cast<uint16_t>(offsetof(record, field))
// The air-data record (item 1). The values mirrored into the instruments take
// the instruments' ranges; the baro setting is the settings field's.
const INST_RANGE& Inst(int32_t inst) { return G_instRange[inst]; }
const NET_FIELD_RANGE kAirRanges[] = {
    {"ias", AT(AIR_DATA, ias), F::I32, double(Inst(AIRSPEED).lo), double(Inst(AIRSPEED).hi)},
    {"tas", AT(AIR_DATA, tas), F::I32, -1000, 20000},               // tenths of a knot
    {"altitude", AT(AIR_DATA, altitude), F::I32, -10000, 110000},   // feet
    {"pressAlt", AT(AIR_DATA, pressAlt), F::I32, double(Inst(ALTITUDE).lo), double(Inst(ALTITUDE).hi)},
    {"densAlt", AT(AIR_DATA, densAlt), F::I32, -30000, 150000},     // feet
    {"baroCorr", AT(AIR_DATA, baroCorr), F::I32, -5000, 5000},      // feet, from the baro setting
    {"vs", AT(AIR_DATA, vs), F::I32, double(Inst(VERTSPEED).lo), double(Inst(VERTSPEED).hi)},
    {"vsMean", AT(AIR_DATA, vsMean), F::I32, double(Inst(VERTSPEED).lo), double(Inst(VERTSPEED).hi)},
    {"wingPres", AT(AIR_DATA, wingPres), F::I32, double(Inst(WINGPRES).lo), double(Inst(WINGPRES).hi)},
    {"oat", AT(AIR_DATA, oat), F::I32, double(Inst(OAT).lo), double(Inst(OAT).hi)},
    {"oatValid", AT(AIR_DATA, oatValid), F::U8, 0, 1},
};

// The attitude record (item 2, this display's or the other's copy); its
// validity count is set here and not checked.
constexpr NET_FIELD_RANGE kAhrsRanges[] = {
    {"kind", AT(AHRS_DATA, kind), F::I32, 0, 5},
    {"roll", AT(AHRS_DATA, roll), F::I32, -1800, 1800},       // tenths of a degree
    {"pitch", AT(AHRS_DATA, pitch), F::I32, -9000, 9000},     // hundredths of a degree
    {"heading", AT(AHRS_DATA, heading), F::I32, 0, 3599},     // tenths of a degree
    {"rollRate", AT(AHRS_DATA, rollRate), F::I32, -20000, 20000, 3, 4},  // roll, pitch, yaw rates: tenths/s
    // x, y, z: thousandths of g, a 20-g full scale and the 1 g a driver adds to z
    {"acc", AT(AHRS_DATA, accX), F::I32, -21000, 21000, 3, 4},
    // The unit's 16-bit word; the Dynon input composes three status digits.
    {"prevStatus", AT(AHRS_DATA, prevStatus), F::I32, 0, 0xFFFFFF},
    {"status", AT(AHRS_DATA, status), F::I32, 0, 0xFFFFFF},
    {"slip", AT(AHRS_DATA, slip), F::I32, -100000, 100000},  // the Dynon input's is ten times its acceleration
    {"loadFactor", AT(AHRS_DATA, loadFactor), F::I32, -1000, 1000},  // hundredths of g, as the drivers clamp it
};

// The angle-of-attack state (item 8).
constexpr NET_FIELD_RANGE kAoaRanges[] = {
    {"aoa", AT(AOA_STATE, aoa), F::I32, -900, 900},  // tenths of a degree
    {"aoaSegment", AT(AOA_STATE, aoaSegment), F::I32, 0, 31},
    {"aoaLanding", AT(AOA_STATE, aoaLanding), F::I32, 0, 1},
    {"aoaCapture", AT(AOA_STATE, aoaCapture), F::I32, 0, 6},
};
#undef AT

bool AhrsOk(const uint8_t* payload) {
    return NetRecordOk(NetSite::Item, 2, payload, sizeof(AHRS_DATA), kAhrsRanges);
}

bool IsAdjustKnob(const KNOB& k) { return k.function == KNOB_PADJ || k.function == KNOB_HADJ || k.function == KNOB_RADJ; }
}  // namespace

void NetRxAir(const uint8_t* datagram, int32_t) {
    if (G_modules[MOD_AIR].netState != 2 || !NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    if (type != kNetItemAirData && type != kNetItemAirCfg) return;
    NET_ITEM* item = &G_netItems[type];
    // The air data needs its destination before the copy (the baro kept);
    // the settings word is the core's own.
    if (type == kNetItemAirData && item->rxData == nullptr) return;
    if (!Receives(MOD_AIR) || !NetFromSource(item) || !NetIsNewer(datagram, item)) return;
    const uint8_t* p = NetPayload(datagram);
    if (type == kNetItemAirCfg) {
        // Only the first word of the settings block is taken (airItemWord).
        int32_t word;
        memcpy(&word, p, sizeof word);
        if (!NetSettingOk(NetSite::Item, 6, offsetof(NVRAM_RECORD, airItemWord), word)) return;
        memcpy(item->rxData, &word, sizeof word);
        return;
    }
    AIR_DATA* air = static_cast<AIR_DATA*>(item->rxData);
    // A baro setting just sent from here is kept against the other display's
    // air data, which may still carry the old one.
    const int32_t local = air->baro;
    const bool keep =
        G_netEvent.sentCode == NET_EV_BARO && TicksSince(GetNowTicks(), G_netEvent.sentTick) <= kBaroKeepTicks;
    int32_t received;
    memcpy(&received, p + offsetof(AIR_DATA, baro), sizeof received);
    if (!NetSettingOk(NetSite::Item, 1, offsetof(NVRAM_RECORD, baro), received) ||
        !NetRecordOk(NetSite::Item, 1, p, sizeof(AIR_DATA), kAirRanges))
        return;
    const int32_t baro = keep ? local : received;
    if (!keep && received != local) {
        G_NVRam.baro = static_cast<int16_t>(received & 0xFFFF);
        if (G_qxcuPort != -1) QXCU_SendBaro();
    }
    if (!NetTakeItem(*item, p)) return;
    air->baro = baro;
    G_instValue[ALTITUDE].value = air->pressAlt;
    G_instValue[AIRSPEED].value = air->ias;
    G_instValue[VERTSPEED].value = air->vs;
    G_instValue[OAT].value = air->oat;
    G_instValue[OAT].sensorValid = static_cast<int8_t>(air->oatValid);
    air->validCount = kValidCount;
}

void NetRxAoa(const uint8_t* datagram, int32_t) {
    if (G_modules[MOD_AOA].netState != 2 || !NetCheckHeader(datagram) || NetItemType(datagram) != kNetItemAoa) return;
    NET_ITEM* item = &G_netItems[kNetItemAoa];
    if (item->rxData == nullptr) return;  // nothing taken, the sequence left as it is
    if (!Receives(MOD_AIR) || !NetFromSource(item) || !NetIsNewer(datagram, item)) return;
    if (!NetRecordOk(NetSite::Item, kNetItemAoa, NetPayload(datagram), item->len, kAoaRanges)) return;
    NetTakeItem(*item, NetPayload(datagram));
}

void NetRxAhrs(const uint8_t* datagram, int32_t) {
    if (!NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    const uint8_t* p = NetPayload(datagram);
    const bool rcv = G_modules[MOD_AHRS].netMode == NET_RCV;
    if (type == kNetItemAhrs) {
        NET_ITEM* item = &G_netItems[kNetItemAhrs];
        if (!rcv) {
            // A display with its own attitude cross-checks it with the other's.
            if (NetIsNewer(datagram, &G_netItems[kNetRemoteAhrsItem]) && AhrsOk(p)) TakeRemoteAttitude(p);
        } else if (NetFromSource(item)) {
            if (item->rxData == nullptr || !NetIsNewer(datagram, item) || !AhrsOk(p)) return;
            if (!NetTakeItem(*item, p)) return;
            AHRS_DATA* ahrs = static_cast<AHRS_DATA*>(item->rxData);
            ApplyAhrsOffsets(ahrs, NvBlock());
            ahrs->validCount = kValidCount;
        } else if (AhrsOk(p)) {
            TakeRemoteAttitude(p);
        }
        return;
    }
    if (type != kNetItemAhrsCfg) return;
    if (rcv && NetFromSource(&G_netItems[kNetItemAhrsCfg])) {
        if (!NetIsNewer(datagram, &G_netItems[kNetItemAhrsCfg]) || !CfgWordsOk(p)) return;
        uint8_t* nv = reinterpret_cast<uint8_t*>(&G_NVRam) + offsetof(NVRAM_RECORD, pitchAdj);
        for (int w : kCfgWords) memcpy(nv + w, p + w, 4);
    } else {
        if (!CfgWordsOk(p)) return;
        for (int w : kCfgWords) memcpy(G_AhrsRemoteCfg + w, p + w, 4);
    }
    if (IsAdjustKnob(G_knobRight) || IsAdjustKnob(G_knobLeft)) G_softkeyRefresh = 1;
}
