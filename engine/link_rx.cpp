// The engine module on the display link: the engine-value block sent as item 3
// and the handler of items 3 (engine values) and 4 (engine times), taken from
// the source display only (every sender in playback).
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/netlink.h"
#include "core/nvram.h"
#include "engine/calibration.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "engine/fuel.h"
#include "engine/link.h"
#include "records/vpx_mirror.h"

namespace {
constexpr uint32_t kFuelKeepTicks = 3276;

// The VP-X on this display measures the trim or flap position of instrument inst.
bool MeasuredByVpx(int32_t inst) {
    if (G_modules[MOD_VPX].hwMode == OFFLINE) return false;
    int32_t position = 0;
    return VPX_TrimFlapPosition(inst, &position) != 0;
}

int32_t Hundredths(float hours) { return static_cast<int32_t>(std::lround(static_cast<double>(hours) * 100.0)); }
}  // namespace

bool NetInstValueOk(NetSite site, int32_t number, int32_t inst, int32_t value, int32_t aux, int32_t valid) {
    if (inst < 0 || inst >= INST_COUNT) return NetValueOk(site, number, "instrument", inst, 0, INST_COUNT - 1);
    const char* name = G_instKeys[inst];
    if (!NetValueOk(site, number, name, valid, 0, 1)) return false;
    if (inst == FUEL_COMP) return NetFuelTotalsOk(site, number, value, aux);
    const INST_RANGE& r = G_instRange[inst];
    if (!NetValueOk(site, number, name, value, r.lo, r.hi)) return false;
    char auxName[24];
    std::snprintf(auxName, sizeof auxName, "%s second value", name);
    return NetValueOk(site, number, auxName, aux, r.auxLo, r.auxHi);
}

bool NetFuelTotalsOk(NetSite site, int32_t number, double used, double rem) {
    if (!NetSettingOk(site, number, offsetof(NVRAM_RECORD, galsUsed), used) ||
        !NetSettingOk(site, number, offsetof(NVRAM_RECORD, galsRem), rem))
        return false;
    const FUEL_TOTALS_BOUNDS b = FuelTotalsBounds();
    return NetValueOk(site, number, "fuel used", used, b.usedMin, b.usedMax) &&
           NetValueOk(site, number, "fuel remaining", rem, b.remMin, b.remMax);
}

void NetRefreshEngValues() {
    for (int i = kNetEngFirst; i <= kNetEngLast; ++i) {
        G_netEngValues[i].value = G_instValue[i].value;
        G_netEngValues[i].auxValue = G_instValue[i].auxValue;
        G_netEngValues[i].valid = G_instValue[i].sensorValid;
    }
}

void NetRxEngine(const uint8_t* datagram, int32_t) {
    const MODULE_CFG& m = G_modules[MOD_ENG];
    if (m.netState != 2 || !NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    if (type != kNetItemEngValues && type != kNetItemEngTimes) return;
    // Only from the display this one takes its engine from: another sender's
    // values would drive the gauges, the alerts and the stored fuel totals,
    // and its sequence numbers would hold back the source's.
    NET_ITEM* item = &G_netItems[type];
    if (m.netMode != NET_RCV || !NetFromSource(item) || !NetIsNewer(datagram, item)) return;
    const uint8_t* p = NetPayload(datagram);
    if (type == kNetItemEngTimes) {
        // The engine times are settings (the block of the settings record from
        // hobbsTime on), checked before the block is taken.
        if (!NetSettingsBlockOk(NetSite::Item, kNetItemEngTimes, p, offsetof(NVRAM_RECORD, hobbsTime), item->len))
            return;
        NetTakeItem(*item, p);
        G_instValue[HOBBS_TIME].value = Hundredths(G_NVRam.hobbsTime);
        G_instValue[TACH_TIME].value = Hundredths(G_NVRam.tachTime);
        G_instValue[TODAY_TIME].value = Hundredths(G_NVRam.todayTime);
        G_instValue[FLIGHT_TIME].value = Hundredths(G_NVRam.lastFlight);
        return;
    }
    // The block of entries 9..40 of the link's engine values (G_netEngValues).
    NetTakeItem(*item, p);
    // A fuel total just set here is kept against the other display's older one.
    const bool keepFuel = G_netEvent.sentCode == NET_EV_FUEL_TOTALS &&
                          TicksSince(GetNowTicks(), G_netEvent.sentTick) <= kFuelKeepTicks;
    // Each instrument is checked on its own: one out of range keeps its old
    // value while the others follow the other display.
    for (int i = keepFuel ? FUEL_COMP + 1 : FUEL_COMP; i <= kNetEngLast; ++i) {
        if ((i == FLAP_ANG || i == AIL_TRIM || i == ELEV_TRIM) && MeasuredByVpx(i)) continue;
        const NET_ENG_VALUE& e = G_netEngValues[i];
        // Totals the other display does not know (not marked valid) never
        // replace this one's.
        if (i == FUEL_COMP && e.valid == 0) continue;
        if (!NetInstValueOk(NetSite::Item, 3, i, e.value, e.auxValue, e.valid)) continue;
        G_instValue[i].value = e.value;
        G_instValue[i].auxValue = e.auxValue;
        G_instValue[i].sensorValid = e.valid;
    }
    G_engDataFresh = 40;
}
