// The fuel computer: fuel used and remaining (tenths of a gallon in the
// settings record), endurance, the 13-byte fuel message to a navigator and
// the range figures from the GPS.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/nvram_fields.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "netevent/netevent.h"

FUEL_RANGE G_fuelRange;
uint8_t G_fuelOutMsg[13] = {};

namespace {

bool g_logStartTotals = true;
constexpr double kNoTanksCapacity = 10000.0;  // tenths: 1,000 gal

bool Litres() { return G_instLimits[FUEL_FLOW].UNITS == 1; }

// A double in single precision, held to the float range (a total from the
// link or a damaged record may lie beyond it); NaN reads 0.
float SingleOf(double v) {
    if (!(v == v)) return 0.0f;
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

// A number of the fuel message: the display value (tenths) as sent, held to
// 0..9999 so that four digits carry it.
int32_t MessageNumber(int32_t shownTenths) {
    float v = static_cast<float>(shownTenths);
    if (Litres()) v = v / 10.0f;
    const int32_t n = EngRound(static_cast<double>(v));
    if (n < 0) return 0;
    return n > 9999 ? 9999 : n;
}

// Four digits least significant first, then their check digit.
void PutDigits(uint8_t* out, int32_t n) {
    char text[8];
    std::snprintf(text, sizeof text, "%04d", static_cast<int>(n));
    int sum = 0;
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(text[3 - i]);
        sum += text[3 - i] - '0';
    }
    out[4] = static_cast<uint8_t>('0' + sum % 10);
}

// The totals into FUEL_COMP (truncated), the log line, the event to the other
// displays and the forced save after a fill.
void FillDone(const char* what) {
    const double used = G_NVRam.galsUsed;
    const double rem = G_NVRam.galsRem;
    G_instValue[FUEL_COMP].value = EngSatD(used);
    G_instValue[FUEL_COMP].auxValue = EngSatD(rem);
    SysLog("FUEL COMP: %s (%s) Rem:%0.1f Used:%0.1f\n", what, Litres() ? "LTR USED" : "GAL USED", FuelTotalShown(rem),
           FuelTotalShown(used));
    SendEvent(NET_EV_FUEL_TOTALS, EngSatD(used), EngSatD(rem));
    WriteNVRam(1);
}

const NAV_SOURCE& RangeSource() {
    int32_t n = G_Nav.crsSel == 3 ? 3 : G_Nav.mapSrc;  // the map's source may be the internal plan
    if (n < 0 || n > 4) n = 4;
    return *reinterpret_cast<const NAV_SOURCE*>(G_Nav.src[n]);
}

int32_t Mod3600(int32_t a) { return ((a % 3600) + 3600) % 3600; }

}  // namespace

double FuelTotalShown(double tenths) { return ToDisplayUnits(FUEL_COMP, EngSatD(tenths)) * 0.1; }

int32_t GetMainTanksSize() { return EngSat(int64_t{G_instLimits[TANK_1].MAX} + G_instLimits[TANK_2].MAX); }
int32_t GetAuxTanksSize() { return EngSat(int64_t{G_instLimits[TANK_3].MAX} + G_instLimits[TANK_4].MAX); }

FUEL_TOTALS_BOUNDS FuelTotalsBounds() {
    double c = static_cast<double>(GetMainTanksSize()) + GetAuxTanksSize();
    if (c <= 0) c = kNoTanksCapacity;
    FUEL_TOTALS_BOUNDS b{-c / 10.0, 10.0 * c, -9.0 * c, c * 11.0 / 10.0};
    // The settings fields' range holds too (with tanks beyond 10,000 gal).
    if (const NVField* f = NVFieldAt(offsetof(NVRAM_RECORD, galsUsed))) {
        b.usedMin = std::max(b.usedMin, f->min);
        b.usedMax = std::min(b.usedMax, f->max);
    }
    if (const NVField* f = NVFieldAt(offsetof(NVRAM_RECORD, galsRem))) {
        b.remMin = std::max(b.remMin, f->min);
        b.remMax = std::min(b.remMax, f->max);
    }
    return b;
}

double FuelAdjustWithinBounds(double used, double rem, double a) {
    const FUEL_TOTALS_BOUNDS b = FuelTotalsBounds();
    if (a > 0) {
        // Used goes down, remaining up.
        const double room = std::floor(std::min(used - b.usedMin, b.remMax - rem));
        return room > 0 ? std::min(a, room) : 0.0;
    }
    if (a < 0) {
        const double room = std::ceil(std::max(used - b.usedMax, b.remMin - rem));
        return room < 0 ? std::max(a, room) : 0.0;
    }
    return 0.0;
}

void FuelCompFillAll() {
    G_NVRam.galsUsed = 0.0;
    G_NVRam.galsRem = static_cast<double>(GetMainTanksSize()) + GetAuxTanksSize();
    FillDone("Fill All");
}

void FuelCompFillMains() {
    G_NVRam.galsRem = GetMainTanksSize();
    G_NVRam.galsUsed = GetAuxTanksSize();
    FillDone("Fill Mains");
}

void FuelCompFromTotals() {
    INST_VALUE& v = G_instValue[FUEL_COMP];
    v.value = EngRound(G_NVRam.galsUsed);
    v.auxValue = EngRound(G_NVRam.galsRem);
    v.sensorValid = 1;
}

void UpdateFuelEndurance() {
    // Only totals marked valid are the other display's: anything else (its
    // values cleared after a time-out) would overwrite the stored ones.
    if (G_modules[MOD_ENG].netMode == NET_RCV && G_instValue[FUEL_COMP].sensorValid == 1) {
        G_NVRam.galsUsed = static_cast<double>(G_instValue[FUEL_COMP].value);
        G_NVRam.galsRem = static_cast<double>(G_instValue[FUEL_COMP].auxValue);
    }
    const int32_t flow = G_instValue[FUEL_FLOW].value;
    int32_t secs = 0;
    if (flow != 0) {
        const float hours = SingleOf(G_NVRam.galsRem) / static_cast<float>(flow);
        secs = EngSatD(static_cast<double>(hours * 3600.0f) + 0.5);
    }
    G_NVRam.enduranceSecs = secs;
    const int32_t minutes = secs / 60 % 60;
    std::snprintf(G_NVRam.enduranceText, sizeof G_NVRam.enduranceText, "%02d:%02d",
                  static_cast<int>(secs / 3600 % 3600), static_cast<int>(minutes < 0 ? -minutes : minutes));
    BuildFuelMessage();
}

void BuildFuelMessage() {
    uint8_t* m = G_fuelOutMsg;
    m[0] = 0x02;
    m[1] = Litres() ? 'L' : 'G';
    PutDigits(&m[2], MessageNumber(ToDisplayUnits(FUEL_COMP, G_instValue[FUEL_COMP].auxValue)));
    PutDigits(&m[7], MessageNumber(ToDisplayUnits(FUEL_FLOW, G_instValue[FUEL_FLOW].value)));
    m[12] = 0x03;
}

void RefreshFuelComputer() {
    const INST_POS& pos = G_instPosTable[G_engLayout == 1 ? 1 : 0][FUEL_COMP];
    G_instGauge[FUEL_COMP].x = pos.x;
    G_instGauge[FUEL_COMP].y = pos.y;
    if (g_logStartTotals) {
        g_logStartTotals = false;
        SysLog("INFO: Fuel Computer  %s:%0.1f, %s:%0.1f\n", Litres() ? "LTR USED" : "GAL USED",
               FuelTotalShown(G_NVRam.galsUsed), Litres() ? "LTR REM" : "GAL REM", FuelTotalShown(G_NVRam.galsRem));
    }
    UpdateFuelEndurance();
}

void UpdateFuelRange() {
    const NAV_SOURCE& s = RangeSource();
    if ((s.gpsFlags & 0x01) == 0) {
        G_fuelRange = {};
        return;
    }
    FUEL_RANGE& r = G_fuelRange;
    r.tick = GetNowTicks();
    r.valid = 1;
    r.groundSpeed = static_cast<float>(s.gndSpeed) * 0.1f;
    r.distance = static_cast<float>(s.distToWpt) * 0.1f;
    const int32_t track = s.trackMag, bearing = s.brgToWpt;
    int32_t d = Mod3600(track - bearing);  // folded to 0..1800 below
    if (d > 1800) d = 3600 - d;
    r.speedToWpt = d < 900 ? static_cast<float>(std::cos(Mod3600(track - bearing) * 0.1 * M_PI / 180.0) * r.groundSpeed)
                           : 0.0f;
    if ((s.gpsFlags & 0x02) != 0) {
        const size_t n = strnlen(s.wptId, 7);
        std::memcpy(r.wptText, s.wptId, n);
        r.wptText[n] = '\0';
    } else {
        std::snprintf(r.wptText, sizeof r.wptText, "---");
        r.distance = 0.0f;
    }
}

void ResetFuelComputerState() {
    G_fuelRange = {};
    g_logStartTotals = true;
    std::memset(G_fuelOutMsg, 0, sizeof G_fuelOutMsg);
}
