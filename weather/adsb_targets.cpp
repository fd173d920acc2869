// The ADS-B target list (every target heard, 256 entries) and the traffic
// block rebuilt from it every 0.1 s, with the call-sign block beside it.
#include <cmath>
#include <cstring>

#include "core/chars.h"
#include "core/tick.h"
#include "mapdata/mapnav.h"
#include "weather/gdl90.h"
#include "weather/traffic.h"

ADSB_LINK G_adsbLink;

namespace {
// Report bytes, numbered as in the frame (the report starts at byte 2).
constexpr int R(int frameByte) { return frameByte - 2; }

uint32_t AddressTypeBit(uint32_t type) { return type <= 5 ? 0x100u << type : 0; }
}  // namespace

int32_t GDL90_Signed24(const uint8_t* b) {
    const uint32_t u = GDL90_Unsigned24(b);
    return static_cast<int32_t>(u ^ 0x800000u) - 0x800000;
}
uint32_t GDL90_Unsigned24(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[2];
}
int32_t GDL90_Angle24(const uint8_t* b) {
    return static_cast<int32_t>(std::trunc(static_cast<double>(GDL90_Signed24(b)) * 5.625));
}

void ADSB_UpdateTarget(const uint8_t* report) {
    if (report == nullptr) return;
    ADSB_LINK& l = G_adsbLink;
    const uint32_t type = report[R(2)] & 0x0F;
    const uint32_t key = type << 24 | GDL90_Unsigned24(report + R(3));
    const uint32_t now = GetNowTicks();
    int32_t old20 = -1, old10 = -1;
    ADSB_TARGET* entry = nullptr;
    const uint32_t count = l.count <= kAdsbListSize ? l.count : kAdsbListSize;
    for (uint32_t i = 0; i < count; ++i) {
        ADSB_TARGET& t = l.targets[i];
        if (t.key == key) {
            entry = &t;
            break;
        }
        const uint32_t age = now - t.tick;
        if (age > kAdsbTargetAge) old20 = static_cast<int32_t>(i);
        if (age > kAdsbDegradedAge) old10 = static_cast<int32_t>(i);
    }
    if (entry != nullptr) {
        ++entry->updates;
    } else {
        if (count < kAdsbListSize) {
            entry = &l.targets[count];
            l.count = count + 1;
        } else {
            entry = &l.targets[old20 >= 0 ? old20 : old10 >= 0 ? old10 : 0];
        }
        entry->updates = 0;
    }
    entry->inUse = 1;
    entry->key = key;
    std::memcpy(entry->report, report, kAdsbReportBytes);
    entry->tick = now;
    entry->addrType = type;
    entry->lat = GDL90_Angle24(report + R(6));
    entry->lon = GDL90_Angle24(report + R(9));
}

int ADSB_FillTarget(const uint8_t* report, uint32_t reportTick, int32_t slot) {
    if (report == nullptr || slot < 0 || slot >= kTrafficTargets) return 0;
    TRAFFIC_TARGET& t = G_trafficAdsb.targets[slot];
    t = TRAFFIC_TARGET{};
    // Call sign: a slot that showed no call sign keeps its bytes for a report
    // without one; one that showed a call sign gets blanks.
    uint8_t* stored = G_adsbCallsigns.reports[slot];
    uint8_t remembered[8];
    if (IsAlphaNum(stored[kAdsbCallsignAt])) std::memset(remembered, ' ', 8);
    else std::memcpy(remembered, stored + kAdsbCallsignAt, 8);
    std::memcpy(stored, report, kAdsbReportBytes);
    if (!IsAlphaNum(stored[kAdsbCallsignAt])) std::memcpy(stored + kAdsbCallsignAt, remembered, 8);
    stored[26] = 0;

    const uint32_t type = report[R(2)] & 0x0F;
    t.flags = kTrafficAdsb | AddressTypeBit(type);
    const uint8_t misc = report[R(13)] & 0x0F;
    t.track = (misc & 1) != 0 ? static_cast<int32_t>(0.5 + report[R(18)] * 14.0625) : -1;
    const uint8_t nic = report[R(14)] >> 4, nacp = report[R(14)] & 0x0F;
    if (nic <= 4 && nacp <= 4) t.flags |= kTrafficDegraded;
    const int32_t code = report[R(12)] << 4 | report[R(13)] >> 4;
    t.altitude = code * 25 - 1000;
    // Not available when either altitude is: the target's code 0xFFF, or our
    // own without valid air data.
    const bool noAlt = code == 0xFFF || G_adsbLink.ownAlt == kAdsbNoOwnAlt;
    t.relAlt = noAlt ? kTrafficNoRelAlt : static_cast<int32_t>(int64_t{t.altitude} - G_adsbLink.ownAlt);
    const int32_t vv = (report[R(16)] & 0x0F) << 8 | report[R(17)];
    if (vv != 0) t.flags |= (vv & 0x800) != 0 ? kTrafficDescending : kTrafficClimbing;
    t.lat = GDL90_Angle24(report + R(6));
    t.lon = GDL90_Angle24(report + R(9));
    const MAP_LATLON own{G_adsbLink.ownLat, G_adsbLink.ownLon};
    const MAP_LATLON pos{t.lat, t.lon};
    t.range = MapDistanceTo(&own, &pos);
    const int64_t rel = t.relAlt;
    if ((report[R(2)] & 0x10) != 0 || (rel >= -599 && rel <= 599 && t.range <= 29)) t.flags |= kTrafficAdvisory;
    else if (rel >= -1199 && rel <= 1199 && t.range <= 59) t.flags |= kTrafficProximate;
    else t.flags |= kTrafficOther;
    if (GetNowTicks() - reportTick > kAdsbDegradedAge) t.flags |= kTrafficDegraded;
    return 1;
}

void ADSB_BuildTrafficBlock() {
    ADSB_LINK& l = G_adsbLink;
    l.groundStations = 0;
    l.aircraft = 0;
    G_trafficAdsb.count = 0;
    G_adsbCallsigns.head[0] = 0;
    const uint32_t now = GetNowTicks();
    const MAP_LATLON own{l.ownLat, l.ownLon};
    int32_t slot = 0;
    for (ADSB_TARGET& e : l.targets) {
        if (e.inUse == 0 || now - e.tick > kAdsbTargetAge) continue;
        if (slot < kTrafficTargets) {
            const MAP_LATLON pos{e.lat, e.lon};
            if (MapDistanceTo(&own, &pos) <= kAdsbMaxRange && ADSB_FillTarget(e.report, e.tick, slot)) ++slot;
        }
        if (e.addrType == 5) ++l.groundStations;
        else if (e.addrType <= 3) ++l.aircraft;
    }
    G_trafficAdsb.count = static_cast<uint8_t>(slot);
}

void ResetGdl90State() {
    std::memset(&G_adsbLink, 0, sizeof G_adsbLink);
    G_gdl90Heard = 0;
    G_gdl90Counts = GDL90_COUNTS{};
    G_gdl90BadCrc = 0;
    G_gdl90ShortReports = 0;
    UtcClockSet(nullptr);
}
