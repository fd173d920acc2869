// The calibration keys of the instrument curves (G_instCal) in the files
// ENGINE.QXC, AIRDATA.QXC and SYSTEM.QXC: each instrument's point count, its
// temperature correction and its points, as "NAME.FIELD" pairs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cfgfile.h"
#include "engine/calibration.h"
#include "records/engine_values.h"

namespace {

// Calibration key sets: instruments staged, and instruments read back.
constexpr int32_t kCalSystem[] = {BATVOLTS, VOLTS, BACKVOLTS};
constexpr int32_t kCalAirStaged[] = {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT};
constexpr int32_t kCalAirRead[] = {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT, BATVOLTS, VOLTS, BACKVOLTS};
constexpr int32_t kCalEngine[] = {MANIFOLD,  FUEL_PSI, FUEL_FLOW, AMPS_SHUNT, AMPS_HALL,    OIL_PSI,  OIL_TEMP,
                                  CARB_TEMP, ELEV_TRIM, AIL_TRIM, FLAP_ANG,   THRMCPL_TEMP, COOL_TEMP};

struct InstList {
    const int32_t* inst;
    int count;
};

template <size_t N>
constexpr InstList List(const int32_t (&a)[N]) {
    return {a, static_cast<int>(N)};
}

bool CalLists(int32_t set, InstList* staged, InstList* read) {
    switch (set) {
        case CFG_SET_SYSTEM:
            *staged = *read = List(kCalSystem);
            return true;
        case CFG_SET_AIRDATA:
            *staged = List(kCalAirStaged);
            *read = List(kCalAirRead);
            return true;
        case CFG_SET_ENGINE:
            *staged = *read = List(kCalEngine);
            return true;
        default:
            return false;
    }
}

// A decimal value held to the int32 range.
int32_t ParseValue(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// Matches "NAME.FIELD" against one instrument; stores the value when it is
// one of its calibration keys. Returns whether the key was NUM_CAL_PTS.
bool ApplyCalPair(int32_t inst, const char* key, const char* value) {
    const size_t len = std::strlen(G_instKeys[inst]);
    if (std::strncmp(key, G_instKeys[inst], len) != 0 || key[len] != '.') return false;
    const char* field = key + len + 1;
    INST_CAL& cal = G_instCal[inst];
    const int32_t v = ParseValue(value);
    if (std::strcmp(field, "NUM_CAL_PTS") == 0) {
        cal.NUM_CAL_PTS = v;
        return true;
    }
    if (std::strcmp(field, "TEMP_CAL_AD_VALUE") == 0) {
        cal.TEMP_CAL_AD_VALUE = v;
    } else if (std::strcmp(field, "HI_TEMP_SLOPE") == 0) {
        cal.HI_TEMP_SLOPE = v;
    } else if (std::strcmp(field, "LOW_TEMP_SLOPE") == 0) {
        cal.LOW_TEMP_SLOPE = v;
    } else {
        // DISPLAY_VALUE_n / AD_VALUE_n, n = 1..24 written without leading zeros.
        char expect[32];
        for (int n = 1; n <= kCalMaxPoints; ++n) {
            snprintf(expect, sizeof expect, "DISPLAY_VALUE_%d", n);
            if (std::strcmp(field, expect) == 0) {
                cal.points[n - 1].DISPLAY_VALUE = v;
                break;
            }
            snprintf(expect, sizeof expect, "AD_VALUE_%d", n);
            if (std::strcmp(field, expect) == 0) {
                cal.points[n - 1].AD_VALUE = v;
                break;
            }
        }
    }
    return false;
}

}  // namespace

int StageCalKeys(int32_t set) {
    InstList staged, read;
    if (!CalLists(set, &staged, &read)) return 0;
    ClearCfgPairs();
    int n = 0;
    char key[kCfgTextSize];
    for (int i = 0; i < staged.count; ++i) {
        const int32_t inst = staged.inst[i];
        INST_CAL& cal = G_instCal[inst];
        const char* name = G_instKeys[inst];
        snprintf(key, sizeof key, "%s.%s", name, "NUM_CAL_PTS");
        StageCfgPair(n++, key, "%d", static_cast<int>(cal.NUM_CAL_PTS));
        if (cal.TEMP_CAL_AD_VALUE != 0) {
            snprintf(key, sizeof key, "%s.%s", name, "TEMP_CAL_AD_VALUE");
            StageCfgPair(n++, key, "%d", static_cast<int>(cal.TEMP_CAL_AD_VALUE));
            snprintf(key, sizeof key, "%s.%s", name, "HI_TEMP_SLOPE");
            StageCfgPair(n++, key, "%d", static_cast<int>(cal.HI_TEMP_SLOPE));
            snprintf(key, sizeof key, "%s.%s", name, "LOW_TEMP_SLOPE");
            StageCfgPair(n++, key, "%d", static_cast<int>(cal.LOW_TEMP_SLOPE));
        }
        if (cal.NUM_CAL_PTS < 0) cal.NUM_CAL_PTS = 0;
        if (cal.NUM_CAL_PTS > kCalMaxPoints) cal.NUM_CAL_PTS = kCalMaxPoints;
        for (int p = 1; p <= cal.NUM_CAL_PTS; ++p) {
            snprintf(key, sizeof key, "%s.%s%d", name, "DISPLAY_VALUE_", p);
            StageCfgPair(n++, key, "%d", static_cast<int>(cal.points[p - 1].DISPLAY_VALUE));
            snprintf(key, sizeof key, "%s.%s%d", name, "AD_VALUE_", p);
            StageCfgPair(n++, key, "%d", static_cast<int>(cal.points[p - 1].AD_VALUE));
        }
    }
    return n;
}

bool ApplyCalCurveKeys(int32_t set) {
    InstList staged, read;
    if (!CalLists(set, &staged, &read)) return false;
    bool voltageCurves = false;
    for (int i = 0; i < read.count; ++i) {
        const int32_t inst = read.inst[i];
        for (int p = 0; p < G_cfgNumPairs; ++p) {
            if (ApplyCalPair(inst, G_cfgKeys[p], G_cfgValues[p]) && set == CFG_SET_AIRDATA &&
                (inst == BATVOLTS || inst == VOLTS || inst == BACKVOLTS))
                voltageCurves = true;
        }
        BuildCalCurve(inst);
    }
    return voltageCurves;
}
