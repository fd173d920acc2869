// The air-data files: cfg/AIRDATA.QXD (enables, units, shifts, V-speeds and
// scale limits of the air-data instruments) and cfg/AIRDATA.QXC (their
// calibration curves), and the repair of the airspeed curve's fixed points.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "attitude/airdata.h"
#include "core/cfgfile.h"
#include "core/datastore.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "engine/calibration.h"
#include "engine/instruments.h"
#include "grl2/drawtext.h"
#include "panel/iop.h"
#include "setup/syscfg.h"
#include "ui/messages.h"

AIRSPEED_SCALE G_airDataScale = {};

namespace {

// The words of INST_LIMITS in order, by their key names.
constexpr const char* kLimitNames[14] = {"MAX",   "RED_HIGH", "YELLOW_HIGH", "YELLOW_LOW", "RED_LOW",
                                         "MIN",   "SHIFT_ADJ", "SCALE_FCTR", "SCALE_APPLY", "UNITS",
                                         "ENABLE", "AUDIO",   "GAUGE_TYPE", "PART_NUM"};
int32_t* Word(int32_t inst, int f) { return &G_instLimits[inst].MAX + f; }

// The OAT curve's A/D values are those of the current converter once this key
// is in the file; a file without it comes from the four-times coarser one.
constexpr const char* kOatConvertedKey = "OAT.AD_CONVERTED";

// A value as strtol reads it, limited to the int32 range.
int32_t ParseInt(const char* text) {
    errno = 0;
    const long v = strtol(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t Saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The staged value without its leading white space, in a buffer of the caller.
const char* Trimmed(const char* value, char (&buf)[kCfgTextSize]) {
    strncpy(buf, value, sizeof buf - 1);
    buf[sizeof buf - 1] = '\0';
    TrimLeadingSpace(buf, static_cast<int>(sizeof buf));
    return buf;
}

struct KeyWord {
    const char* key;
    int32_t inst;
    int field;          // index into kLimitNames
    int32_t AIRSPEED_SCALE::*scale;  // the V-speed in whole knots, or none
};
constexpr int kMax = 0, kRedHigh = 1, kYellowHigh = 2, kYellowLow = 3, kRedLow = 4, kMin = 5, kShift = 6,
              kUnits = 9, kEnable = 10, kAudio = 11;
constexpr KeyWord kKeyWords[] = {
    {"ALTITUDE.SHIFT_ADJ", ALTITUDE, kShift, nullptr},
    {"ALTITUDE.ENABLE", ALTITUDE, kEnable, nullptr},
    {"SENSORTEMP.MAX", SENSORTEMP, kMax, nullptr},
    {"SENSORTEMP.MIN", SENSORTEMP, kMin, nullptr},
    {"SENSORTEMP.SHIFT_ADJ", SENSORTEMP, kShift, nullptr},
    {"SENSORTEMP.UNITS", SENSORTEMP, kUnits, nullptr},
    {"SENSORTEMP.ENABLE", SENSORTEMP, kEnable, nullptr},
    {"AIRSPEED.MAX", AIRSPEED, kMax, nullptr},
    {"AIRSPEED.VNE", AIRSPEED, kRedHigh, &AIRSPEED_SCALE::vne},
    {"AIRSPEED.VNO", AIRSPEED, kYellowHigh, &AIRSPEED_SCALE::vno},
    {"AIRSPEED.VFE", AIRSPEED, kYellowLow, &AIRSPEED_SCALE::vfe},
    {"AIRSPEED.VS1", AIRSPEED, kRedLow, &AIRSPEED_SCALE::vs1},
    {"AIRSPEED.VS0", AIRSPEED, kMin, &AIRSPEED_SCALE::vs0},
    {"AIRSPEED.SHIFT_ADJ", AIRSPEED, kShift, nullptr},
    {"AIRSPEED.ENABLE", AIRSPEED, kEnable, nullptr},
    {"AIRSPEED.AUDIO", AIRSPEED, kAudio, nullptr},
    {"OAT.MAX", OAT, kMax, nullptr},
    {"OAT.MIN", OAT, kMin, nullptr},
    {"OAT.SHIFT_ADJ", OAT, kShift, nullptr},
    {"OAT.ENABLE", OAT, kEnable, nullptr},
    {"VERTSPEED.MAX", VERTSPEED, kMax, nullptr},
    {"VERTSPEED.MIN", VERTSPEED, kMin, nullptr},
    {"VERTSPEED.UNITS", VERTSPEED, kUnits, nullptr},
    {"VERTSPEED.ENABLE", VERTSPEED, kEnable, nullptr},
};

void SetSpeedUnit(const char* text) {
    strncpy(G_airDataScale.speedUnit, text, sizeof G_airDataScale.speedUnit - 1);
    G_airDataScale.speedUnit[sizeof G_airDataScale.speedUnit - 1] = '\0';
}

// Every non-zero word of an instrument as "NAME.FIELD".
int StageNonZeroWords(int n, int32_t inst) {
    char key[kCfgTextSize];
    for (int f = 0; f < 14; ++f) {
        const int32_t v = *Word(inst, f);
        if (v == 0) continue;
        snprintf(key, sizeof key, "%s.%s", G_instKeys[inst], kLimitNames[f]);
        StageCfgPair(n++, key, "%d", static_cast<int>(v));
    }
    return n;
}

void WriteMessage(bool ok, const char* ext) {
    if (ok)
        ShowMessage(6, 320, 240, 32768, "Writing %s.%s ... DONE", "AIRDATA", ext);
    else
        ShowMessage(2, 320, 240, 32768, "Writing %s.%s ... ERROR", "AIRDATA", ext);
}

}  // namespace

void ReadAirdataConfig() {
    char buf[kCfgTextSize];
    for (int i = 0; i < G_cfgNumPairs && i < kCfgMaxPairs; ++i) {
        const char* key = G_cfgKeys[i];
        const char* value = G_cfgValues[i];
        if (strcmp(key, "ALTITUDE.UNITS") == 0 || strcmp(key, "BARO.UNITS") == 0) {
            const char c = Trimmed(value, buf)[0];
            if (c == 'M' || c == '1') G_instLimits[ALTITUDE].UNITS |= key[0] == 'A' ? 1 : 2;
            continue;
        }
        if (strcasecmp(key, "AIRSPEED.UNITS") == 0) {
            const char* t = Trimmed(value, buf);
            int32_t units = 0;
            if (strncmp(t, "KP", 2) == 0) units = 2;
            else if (strncmp(t, "MP", 2) == 0) units = 1;
            G_instLimits[AIRSPEED].UNITS = units;
            SetSpeedUnit(units == 2 ? "KPH" : units == 1 ? "MPH" : "KTS");
            continue;
        }
        for (const KeyWord& k : kKeyWords) {
            if (strcmp(key, k.key) != 0) continue;
            const int32_t v = ParseInt(value);
            *Word(k.inst, k.field) = v;
            if (k.scale != nullptr) G_airDataScale.*k.scale = v / 10;
            break;
        }
    }
}

bool SaveAirdataConfig() {
    ClearCfgPairs();
    int n = 0;
    const INST_LIMITS& alt = G_instLimits[ALTITUDE];
    StageCfgPair(n++, "ALTITUDE.ENABLE", "%d", static_cast<int>(alt.ENABLE));
    StageCfgPair(n++, "ALTITUDE.SHIFT_ADJ", "%d", static_cast<int>(alt.SHIFT_ADJ));
    if (alt.UNITS >= 0 && alt.UNITS <= 3) {
        StageCfgPair(n++, "ALTITUDE.UNITS", "%s", (alt.UNITS & 1) != 0 ? "1" : "0");
        StageCfgPair(n++, "BARO.UNITS", "%s", (alt.UNITS & 2) != 0 ? "1" : "0");
    }
    n = StageNonZeroWords(n, SENSORTEMP);
    const INST_LIMITS& as = G_instLimits[AIRSPEED];
    StageCfgPair(n++, "AIRSPEED.MAX", "%d", static_cast<int>(as.MAX));
    StageCfgPair(n++, "AIRSPEED.VNE", "%d", static_cast<int>(as.RED_HIGH));
    StageCfgPair(n++, "AIRSPEED.VNO", "%d", static_cast<int>(as.YELLOW_HIGH));
    StageCfgPair(n++, "AIRSPEED.VFE", "%d", static_cast<int>(as.YELLOW_LOW));
    StageCfgPair(n++, "AIRSPEED.VS1", "%d", static_cast<int>(as.RED_LOW));
    StageCfgPair(n++, "AIRSPEED.VS0", "%d", static_cast<int>(as.MIN));
    StageCfgPair(n++, "AIRSPEED.SHIFT_ADJ", "%d", static_cast<int>(as.SHIFT_ADJ));
    StageCfgPair(n++, "AIRSPEED.UNITS", "%s", as.UNITS == 1 ? "MPH" : as.UNITS == 2 ? "KPH" : "KTS");
    StageCfgPair(n++, "AIRSPEED.ENABLE", "%d", static_cast<int>(as.ENABLE));
    StageCfgPair(n++, "AIRSPEED.AUDIO", "%d", static_cast<int>(as.AUDIO));
    // The scale of the OAT gauge as the table holds it, so that an edit survives.
    const INST_LIMITS& oat = G_instLimits[OAT];
    StageCfgPair(n++, "OAT.MAX", "%d", static_cast<int>(oat.MAX));
    StageCfgPair(n++, "OAT.MIN", "%d", static_cast<int>(oat.MIN));
    StageCfgPair(n++, "OAT.SHIFT_ADJ", "%d", static_cast<int>(oat.SHIFT_ADJ));
    StageCfgPair(n++, "OAT.ENABLE", "%d", static_cast<int>(oat.ENABLE));
    n = StageNonZeroWords(n, VERTSPEED);
    const bool ok = writedatabyline(n, CFG_AIRDATA, CFG_EXT_QXD) > 0;
    WriteMessage(ok, "QXD");
    if (ok) WriteLogCfgSD();
    return ok;
}

void LoadAirdataConfig() {
    SetSpeedUnit("KTS");
    G_instLimits[ALTITUDE].UNITS = 0;
    if (readdatabyline(CFG_AIRDATA, CFG_EXT_QXD)) G_modules[MOD_AIR].present = 1;
    ReadAirdataConfig();
}

bool SaveAirdataCal() {
    int n = StageCalKeys(CFG_SET_AIRDATA);
    StageCfgPair(n++, kOatConvertedKey, "%d", 1);
    const bool ok = writedatabyline(n, CFG_AIRDATA, CFG_EXT_QXC) > 0;
    WriteMessage(ok, "QXC");
    return ok;
}

void LoadAirdataCal() {
    if (!readdatabyline(CFG_AIRDATA, CFG_EXT_QXC)) return;
    bool converted = false;
    for (int i = 0; i < G_cfgNumPairs && i < kCfgMaxPairs; ++i)
        if (strcmp(G_cfgKeys[i], kOatConvertedKey) == 0) converted = true;
    ApplyCalKeys(CFG_SET_AIRDATA);
    // A point count from the file beyond 0..24 never reaches the curves.
    for (int32_t inst : {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT}) {
        INST_CAL& c = G_instCal[inst];
        if (c.NUM_CAL_PTS < 0) c.NUM_CAL_PTS = 0;
        if (c.NUM_CAL_PTS > kCalMaxPoints) c.NUM_CAL_PTS = kCalMaxPoints;
    }
    if (converted) return;
    // A file of the coarser converter: its OAT A/D values once times 4, and
    // written back marked, so that a later load does not convert them again.
    const int32_t low = G_analogChannels[OAT].lowLimit;
    bool changed = false;
    for (auto& p : G_instCal[OAT].points) {
        if (p.AD_VALUE < low) {
            p.AD_VALUE = Saturate(static_cast<int64_t>(p.AD_VALUE) * 4);
            changed = true;
        }
    }
    if (changed) {
        SysLog("INFO: OAT Cal converted to the current A/D scale\n");
        SaveAirdataCal();
    }
}

void FixAirspeedCal(int32_t restartArg) {
    if (G_modules[MOD_AIR].netState != 0) return;
    if (restartArg != 0) {
        // Restarted within the power cycle: the aircraft may be moving, so
        // the pitot reading is no zero.
        SysLog("INFO: Restart, Airspeed Cal not checked\n");
        return;
    }
    INST_CAL& c = G_instCal[AIRSPEED];
    const int32_t points = c.NUM_CAL_PTS < 0 ? 0 : (c.NUM_CAL_PTS > kCalMaxPoints ? kCalMaxPoints : c.NUM_CAL_PTS);
    if (points >= 2 && c.points[0].DISPLAY_VALUE != 0) {
        c.points[0].DISPLAY_VALUE = 0;
        c.points[0].AD_VALUE = GetAnalogValue(AIRSPEED);
        SysLog("INFO: Fixing ZERO point in Airspeed Cal\n");
        BuildCalCurve(AIRSPEED);
        SaveAirdataCal();
    }
    if (points >= 3 && c.points[2].DISPLAY_VALUE != 400) {
        SelectCalSegment(AIRSPEED, 400, 0);
        const double ad = (400.0 - G_instGauge[AIRSPEED].offset) / G_instGauge[AIRSPEED].slope;
        c.points[2].DISPLAY_VALUE = 400;
        c.points[2].AD_VALUE = (ad >= INT32_MIN && ad <= INT32_MAX) ? static_cast<int32_t>(ad) : c.points[2].AD_VALUE;
        SysLog("INFO: Fixing 40KTS point in Airspeed Cal\n");
        BuildCalCurve(AIRSPEED);
        SaveAirdataCal();
    }
}
