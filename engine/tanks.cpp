// Fuel tanks: calibration tables with a ground and a flight column, TANKS.QXC,
// and the curve pieces.
#include "engine/tanks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cfgfile.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "engine/calibration.h"
#include "engine/cfgread.h"
#include "engine/engine.h"
#include "panel/iop.h"
#include "records/airdata.h"
#include "ui/messages.h"

TANK_CAL G_tankCal[4];

namespace {

constexpr int32_t kCfgTanks = 6;
constexpr const char* kTankKeys[4] = {"TANK_1", "TANK_2", "TANK_3", "TANK_4"};

bool IsTank(int32_t n) { return n >= TANK_1 && n <= TANK_4; }

int32_t Sat(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

int32_t Raw(const TANK_POINT& p, int c) { return c == 0 ? p.adGround : p.adFlight; }

// A decimal number of the file, held to the int32 range; text that is no
// number reads as 0.
int32_t ParseNumber(const char* text) {
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    return Sat(v > INT64_MAX / 2 ? INT64_MAX / 2 : v < INT64_MIN / 2 ? INT64_MIN / 2 : v);
}

void ReadKey(const char* key, int32_t* field) {
    if (const char* v = FindStagedValue(key)) *field = ParseNumber(v);
}

// TANKS.QXC: each tank's count and its points 0..14, three numbers a point.
constexpr const char* kPointFields[] = {"DISPLAY_VALUE_", "AD_VALUE_GND_", "AD_VALUE_FLT_"};

EngineKeyKind TankKey(const char* key) {
    for (const char* tank : kTankKeys) {
        const size_t len = std::strlen(tank);
        if (std::strncmp(key, tank, len) != 0 || key[len] != '.') continue;
        const char* field = key + len + 1;
        if (std::strcmp(field, "NUM_CAL_PTS") == 0) return ENG_KEY_NUMBER;
        for (const char* f : kPointFields) {
            const size_t n = std::strlen(f);
            if (std::strncmp(field, f, n) == 0 && IndexText(field + n, 0, kTankMaxPoints - 1)) return ENG_KEY_NUMBER;
        }
    }
    return ENG_KEY_UNKNOWN;
}

bool TankPointsMissing(char* key, size_t size) {
    for (const char* tank : kTankKeys)
        if (CalPointsMissing(tank, kTankMaxPoints, 0, kPointFields, 3, key, size)) return true;
    return false;
}
constexpr ENGINE_FILE_RULES kTankRules = {ENG_FILE_TANKS, kCfgTanks, CFG_EXT_QXC, TankKey, TankPointsMissing};

// Readings no piece takes, all tanks, for the run; the first four are logged.
int32_t g_unhandledLogged = 0;
constexpr int32_t kUnhandledLogged = 4;

}  // namespace

int32_t TankPointCount(int32_t stored) {
    return stored <= 0 || stored > kTankMaxPoints ? kTankMaxPoints : stored;
}

// ---------------------------------------------------------------- TANKS.QXC

bool WriteTankCalFile() {
    ClearCfgPairs();
    int n = 0;
    char key[64];
    for (int t = 0; t < 4; ++t) {
        const TANK_CAL& tc = G_tankCal[t];
        const int32_t count = TankPointCount(tc.numCalPts);
        snprintf(key, sizeof key, "%s.%s", kTankKeys[t], "NUM_CAL_PTS");
        StageCfgPair(n++, key, "%d", static_cast<int>(count));
        for (int m = 0; m < count; ++m) {
            snprintf(key, sizeof key, "%s.%s%d", kTankKeys[t], "DISPLAY_VALUE_", m);
            StageCfgPair(n++, key, "%d", static_cast<int>(tc.points[m].displayValue));
            snprintf(key, sizeof key, "%s.%s%d", kTankKeys[t], "AD_VALUE_GND_", m);
            StageCfgPair(n++, key, "%d", static_cast<int>(tc.points[m].adGround));
            snprintf(key, sizeof key, "%s.%s%d", kTankKeys[t], "AD_VALUE_FLT_", m);
            StageCfgPair(n++, key, "%d", static_cast<int>(tc.points[m].adFlight));
        }
    }
    const bool ok = writedatabyline(n, kCfgTanks, CFG_EXT_QXC) > 0;
    if (ok)
        ShowMessage(6, 320, 240, 32768, "Writing TANKS.QXC ... DONE");
    else
        ShowMessage(2, 320, 240, 32768, "Writing TANKS.QXC ... ERROR");
    return ok;
}

void ParseTankCal() {
    char key[64];
    for (int t = 0; t < 4; ++t) {
        TANK_CAL& tc = G_tankCal[t];
        snprintf(key, sizeof key, "%s.%s", kTankKeys[t], "NUM_CAL_PTS");
        ReadKey(key, &tc.numCalPts);
        for (int m = 0; m < kTankMaxPoints; ++m) {
            snprintf(key, sizeof key, "%s.%s%d", kTankKeys[t], "DISPLAY_VALUE_", m);
            ReadKey(key, &tc.points[m].displayValue);
            snprintf(key, sizeof key, "%s.%s%d", kTankKeys[t], "AD_VALUE_GND_", m);
            ReadKey(key, &tc.points[m].adGround);
            snprintf(key, sizeof key, "%s.%s%d", kTankKeys[t], "AD_VALUE_FLT_", m);
            ReadKey(key, &tc.points[m].adFlight);
        }
        // The table holds 15 points: a count of 0 (none given) or less, or
        // one above 15, means all 15.
        tc.numCalPts = TankPointCount(tc.numCalPts);
        BuildTankSegments(TANK_1 + t);
    }
}

void LoadTankCalFile() {
    // A refused file is applied as none: the tables stay, the pieces are rebuilt.
    if (ReadEngineFile(kTankRules) != ENG_READ_GOOD) G_cfgNumPairs = 0;
    ParseTankCal();
}

// ---------------------------------------------------------------- pieces

void BuildTankSegments(int32_t inst) {
    if (!IsTank(inst)) return;
    TANK_CAL& tc = G_tankCal[inst - TANK_1];
    const int32_t n = TankPointCount(tc.numCalPts);
    for (int c = 0; c < kTankColumns; ++c) {
        TANK_SEGMENT* seg = tc.segments[c];
        bool plateau = false;
        for (int m = 0; m + 1 < n; ++m) {
            const int32_t r0 = Raw(tc.points[m], c), r1 = Raw(tc.points[m + 1], c);
            const int32_t d0 = tc.points[m].displayValue, d1 = tc.points[m + 1].displayValue;
            seg[m].start = r0;
            tc.plateauRaw[c] = r0;
            tc.plateauIdx[c] = m;
            if (r0 == r1) {
                for (int k = m; k + 1 < n; ++k) seg[k] = {0.0f, static_cast<float>(d0), r0};
                plateau = true;
                break;
            }
            const float slope = static_cast<float>(int64_t{d1} - d0) / static_cast<float>(int64_t{r1} - r0);
            seg[m].slope = slope;
            seg[m].offset = static_cast<float>(d0) - static_cast<float>(r0) * slope;
        }
        if (!plateau) {
            tc.plateauRaw[c] = 0;
            tc.plateauIdx[c] = n - 1;
        }
        seg[n - 1] = {0.0f, static_cast<float>(tc.points[n - 1].displayValue), tc.plateauRaw[c]};
    }
}

int32_t SelectTankSegment(int32_t inst, int32_t raw) {
    if (!IsTank(inst)) return 0;
    const TANK_CAL& tc = G_tankCal[inst - TANK_1];
    INST_GAUGE& g = G_instGauge[inst];
    const int32_t x = raw < 0 ? 0 : raw;
    int c;
    if (G_modules[MOD_AIR].hwMode != OFFLINE)
        c = AirDataIas() > 250 ? 1 : 0;  // the ground column without valid air data
    else
        c = G_instValue[RPM].value > 17000 ? 1 : 0;
    const int32_t n = TankPointCount(tc.numCalPts);
    auto set = [&](float slope, float offset) {
        g.slope = slope;
        g.offset = offset;
    };
    auto r = [&](int m) { return Raw(tc.points[m], c); };
    auto d = [&](int m) { return static_cast<float>(tc.points[m].displayValue); };
    if (r(0) == r(1)) {
        set(0.0f, 0.0f);
        return 1;
    }
    const int32_t pRaw = tc.plateauRaw[c];
    const int32_t pIdx = tc.plateauIdx[c] < 0 ? 0 : tc.plateauIdx[c] >= n ? n - 1 : tc.plateauIdx[c];
    const bool ascending = r(0) < r(1);
    for (int i = 0; i + 1 < n; ++i) {
        if (ascending) {
            if (pRaw != 0 && x >= pRaw) {
                set(0.0f, d(pIdx));
                return 1;
            }
            if (r(i) <= x && x < r(i + 1)) {
                set(tc.segments[c][i].slope, tc.segments[c][i].offset);
                return 0;
            }
            if (x < r(0)) {
                set(0.0f, d(0));
                return 0;
            }
            if (x >= r(n - 1)) {
                set(0.0f, d(n - 1));
                return 0;
            }
        } else {
            if (pRaw != 0 && x <= pRaw) {
                set(0.0f, d(pIdx));
                return 1;
            }
            if (r(i + 1) < x && x <= r(i)) {
                set(tc.segments[c][i].slope, tc.segments[c][i].offset);
                return 0;
            }
            if (x > r(0)) {
                set(0.0f, d(0));
                return 0;
            }
            if (x <= r(n - 1)) {
                set(0.0f, d(n - 1));
                return 0;
            }
        }
    }
    set(0.0f, tc.segments[c][pIdx].offset);
    if (g_unhandledLogged < INT32_MAX) ++g_unhandledLogged;
    if (g_unhandledLogged <= kUnhandledLogged) {
        SysLog("ERROR: Tank:%d reading:%d not handled\n", static_cast<int>(inst - TANK_1), static_cast<int>(x));
    }
    return 0;
}

void ResetTankLog() { g_unhandledLogged = 0; }
