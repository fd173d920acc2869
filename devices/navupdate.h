// The navigation-source update shared by the device paths: the handling of
// missing data, the derived quantities every GPS path computes alike and the
// dead-reckoning GPS of the GPS INSTRUMENTS mode. Internal to devices/.
#pragma once
#include <cstdint>

#include "core/geodesy.h"
#include "devices/navdata.h"

constexpr uint32_t kGpsValid = 1u << 0, kGpsWptId = 1u << 1, kGpsVdevValid = 1u << 2, kGpsFix = 1u << 3,
                   kGpsFrom = 1u << 4, kGpsWptPos = 1u << 5, kGpsDtk = 1u << 6, kGpsPhaseBits = 3u << 7,
                   kGpsArinc10 = 1u << 10, kGpsVdevUsable = 1u << 11, kGpsIntegrity = 1u << 12,
                   kGpsUsable = 1u << 13;
constexpr int16_t kNoAltitude = 0x7FFF;
constexpr uint32_t kNavDataTimeout = 0x50000;   // 10 s
constexpr uint32_t kNavRouteTimeout = 0xA0000;  // 20 s

// What a device path tells the end steps.
struct NavPathResult {
    bool endSteps = true;      // false: the path returned early (the GPS substitute)
    bool wptChanged = false;   // the active waypoint identifier changed
};

// value x 10 (or any scale) rounded half away from zero; NaN gives 0 and the
// result is kept to lo..hi, so that no device value converts out of range.
int32_t NavRound(double value, int32_t lo, int32_t hi);
// Into 0..3599.
int32_t NavAngle(int64_t tenths);
// A position in degrees as 2^-18 degree units (0 for no position).
GEO_POS NavUnits(float lat, float lon);

// Missing data of a GPS part: counts the invalid calls of the slot and clears
// the part (with the path's log line) 10 s after the first of them when a
// good update came since the last clear.
void NavMissingGpsData(int32_t slot, NAV_SOURCE* s, const char* memSetLine);
// The same by count, without a time: the sixth invalid call counted since the
// count was last reset clears the part (when a good update came since the
// last clear). The aviation-format path.
void NavMissingGpsDataCounted(int32_t slot, NAV_SOURCE* s, const char* memSetLine);
// The same for a NAV part, on the same counters of the slot: a GNAV source's
// two parts share them.
void NavMissingNavData(int32_t slot, NAV_SOURCE* s, const char* memSetLine);
// A good update of the slot.
void NavGoodUpdate(int32_t slot);
// Zeroes the GPS part: altitude none, phase 0, full scale 200; marks the change.
void NavClearGpsPart(int32_t slot, NAV_SOURCE* s);
// Zeroes the NAV part, stamps navTime; marks the change.
void NavClearNavPart(int32_t slot, NAV_SOURCE* s);
// lat, lon and the magnetic variation there (degrees; out-of-range positions
// are never stored: returns false).
bool NavSetPosition(NAV_SOURCE* s, double lat, double lon);
// Bit 13 from bit 12, cleared at 0, 0.
void NavPositionUsable(NAV_SOURCE* s);
// eteSec, flight phase and full scale from the waypoint (bits 5 and 13), else
// eteSec -1.
void NavTimeToGo(NAV_SOURCE* s);
// The route of the leg origin and the active waypoint (bits 4 and 5), else none.
void NavTwoPointRoute(NAV_SOURCE* s);
// Dead reckoning of the GPS INSTRUMENTS mode.
void UpdateGpsSubstitute(int32_t slot);

// The paths by device kind.
NavPathResult UpdateNmeaSource(int32_t slot, int32_t port, NAV_SOURCE* s);
NavPathResult UpdateAvtnSource(int32_t slot, int32_t port, NAV_SOURCE* s);
NavPathResult UpdateArincSource(int32_t slot, int32_t port, NAV_SOURCE* s);
NavPathResult UpdateSl30Source(int32_t slot, int32_t port, NAV_SOURCE* s);
