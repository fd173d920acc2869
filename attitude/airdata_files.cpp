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

#include "attitude/airdata_sampling.h"
#include "core/cfgfile.h"
#include "core/datastore.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "grl2/drawtext.h"
#include "panel/iop.h"
#include "attitude/syscfg.h"
#include "ui/messages.h"

AIRDATA_FILES G_airFiles = {};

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
    char* unit = G_airDataScale.speedUnit;
    memset(unit, 0, sizeof G_airDataScale.speedUnit);
    memcpy(unit, text, strnlen(text, sizeof G_airDataScale.speedUnit - 1));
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

// The instruments whose curves AIRDATA.QXC may hold (the voltage curves of
// old files among them) and the fields of a curve.
constexpr int32_t kCalFileInsts[] = {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT, BATVOLTS, VOLTS, BACKVOLTS};
constexpr int kCalFileInstCount = static_cast<int>(sizeof kCalFileInsts / sizeof kCalFileInsts[0]);

// The point number of "DISPLAY_VALUE_n" or "AD_VALUE_n" (n 1..24 without
// leading zeros) with *display telling which; 0 for any other field.
int CalPointField(const char* field, bool* display) {
    const char* n = nullptr;
    if (strncmp(field, "DISPLAY_VALUE_", 14) == 0) n = field + 14, *display = true;
    else if (strncmp(field, "AD_VALUE_", 9) == 0) n = field + 9, *display = false;
    if (n == nullptr || n[0] < '1' || n[0] > '9') return 0;
    int v = 0;
    for (; *n != '\0'; ++n) {
        if (*n < '0' || *n > '9' || v > kCalMaxPoints) return 0;
        v = v * 10 + (*n - '0');
    }
    return v <= kCalMaxPoints ? v : 0;
}

// AIRDATA.QXC: its keys (the curve fields of a known instrument, the OAT
// conversion mark) with whole numbers, point counts 0..24, every point of a
// curve present, and at least one of them; keys of other versions are passed
// over, as the reader passes them over.
int32_t CheckAirdataCal(char* why, size_t whySize) {
    struct Curve {
        int32_t line;    // of NUM_CAL_PTS, 0 when the file has none
        int32_t points;
        uint32_t display, ad;  // bit n-1: point n present
    };
    Curve curves[kCalFileInstCount] = {};
    int known = 0;
    for (int i = 0; i < G_cfgNumPairs && i < kCfgMaxPairs; ++i) {
        const char* key = G_cfgKeys[i];
        const int32_t line = G_cfgPairLine[i];
        const bool mark = strcmp(key, kOatConvertedKey) == 0;
        int c = 0;
        const char* field = nullptr;
        bool display = false;
        int point = 0;
        if (!mark) {
            for (; c < kCalFileInstCount; ++c) {
                const size_t len = strlen(G_instKeys[kCalFileInsts[c]]);
                if (strncmp(key, G_instKeys[kCalFileInsts[c]], len) == 0 && key[len] == '.') {
                    field = key + len + 1;
                    break;
                }
            }
            if (field == nullptr) continue;
            point = CalPointField(field, &display);
            if (point == 0 && strcmp(field, "NUM_CAL_PTS") != 0 && strcmp(field, "TEMP_CAL_AD_VALUE") != 0 &&
                strcmp(field, "HI_TEMP_SLOPE") != 0 && strcmp(field, "LOW_TEMP_SLOPE") != 0)
                continue;
        }
        ++known;
        long long v = 0;
        if (CfgPairCut(i, true)) {
            snprintf(why, whySize, "cut short");
            return line;
        }
        if (!CfgWholeNumber(G_cfgValues[i], &v)) {
            snprintf(why, whySize, "%s is no number", key);
            return line;
        }
        if (mark) continue;
        Curve& curve = curves[c];
        if (point > 0) {
            (display ? curve.display : curve.ad) |= 1u << (point - 1);
        } else if (strcmp(field, "NUM_CAL_PTS") == 0) {
            if (v < 0 || v > kCalMaxPoints) {
                snprintf(why, whySize, "%s %lld is not 0..%d", key, v, kCalMaxPoints);
                return line;
            }
            curve.line = line;
            curve.points = static_cast<int32_t>(v);
        }
    }
    if (known == 0) {
        snprintf(why, whySize, "no air-data key");
        return G_cfgPairLine[0];
    }
    for (int c = 0; c < kCalFileInstCount; ++c) {
        const Curve& curve = curves[c];
        for (int p = 1; p <= curve.points; ++p) {
            if ((curve.display & curve.ad & (1u << (p - 1))) != 0) continue;
            snprintf(why, whySize, "%s.NUM_CAL_PTS %d but point %d missing", G_instKeys[kCalFileInsts[c]],
                     static_cast<int>(curve.points), p);
            return curve.line;
        }
    }
    return 0;
}

// An AIRDATA.QXD key as the reader takes it: the exact name, AIRSPEED.UNITS in
// any case.
bool SameConfigKey(const char* key, const char* name) {
    return strcmp(name, "AIRSPEED.UNITS") == 0 ? strcasecmp(key, name) == 0 : strcmp(key, name) == 0;
}

// The instrument of an AIRDATA.QXD key the reader applies, or -1; *number
// tells whether its value is a number (the three unit keys hold texts).
int32_t ConfigKeyInstrument(const char* key, bool* number) {
    *number = false;
    if (SameConfigKey(key, "ALTITUDE.UNITS") || SameConfigKey(key, "BARO.UNITS")) return ALTITUDE;
    if (SameConfigKey(key, "AIRSPEED.UNITS")) return AIRSPEED;
    *number = true;
    for (const KeyWord& k : kKeyWords)
        if (strcmp(key, k.key) == 0) return k.inst;
    return -1;
}

bool ConfigKeyStaged(const char* name) {
    for (int i = 0; i < G_cfgNumPairs && i < kCfgMaxPairs; ++i)
        if (SameConfigKey(G_cfgKeys[i], name)) return true;
    return false;
}

// What SaveAirdataConfig always writes of an instrument it writes at all (the
// sensor temperature and the vertical speed keep only their non-zero words).
// A file that holds some of an instrument's keys but not these was cut inside
// it, or put together by hand in a way the unit never leaves it.
struct ConfigBlock {
    int32_t inst;
    const char* keys[10];
};
constexpr ConfigBlock kConfigBlocks[] = {
    {ALTITUDE, {"ALTITUDE.ENABLE", "ALTITUDE.SHIFT_ADJ"}},
    {AIRSPEED,
     {"AIRSPEED.MAX", "AIRSPEED.VNE", "AIRSPEED.VNO", "AIRSPEED.VFE", "AIRSPEED.VS1", "AIRSPEED.VS0",
      "AIRSPEED.SHIFT_ADJ", "AIRSPEED.UNITS", "AIRSPEED.ENABLE", "AIRSPEED.AUDIO"}},
    {OAT, {"OAT.MAX", "OAT.MIN", "OAT.SHIFT_ADJ", "OAT.ENABLE"}},
};

// AIRDATA.QXD: every number a whole number, at least one key of ours, and each
// instrument the file holds whole; keys of other versions are passed over.
int32_t CheckAirdataConfig(char* why, size_t whySize) {
    int known = 0;
    bool present[INST_COUNT] = {};
    for (int i = 0; i < G_cfgNumPairs && i < kCfgMaxPairs; ++i) {
        const char* key = G_cfgKeys[i];
        bool number = false;
        const int32_t inst = ConfigKeyInstrument(key, &number);
        if (inst < 0) continue;
        ++known;
        present[inst] = true;
        long long v = 0;
        if (CfgPairCut(i, number)) {
            snprintf(why, whySize, "cut short");
            return G_cfgPairLine[i];
        }
        if (number && !CfgWholeNumber(G_cfgValues[i], &v)) {
            snprintf(why, whySize, "%s is no number", key);
            return G_cfgPairLine[i];
        }
    }
    if (known == 0) {
        snprintf(why, whySize, "no air-data key");
        return G_cfgNumPairs > 0 ? G_cfgPairLine[0] : 1;
    }
    for (const ConfigBlock& b : kConfigBlocks) {
        if (!present[b.inst]) continue;
        const char* missing = nullptr;
        for (const char* k : b.keys)
            if (missing == nullptr && k != nullptr && !ConfigKeyStaged(k)) missing = k;
        // The two unit switches of the altitude are written together or not at all.
        const bool altUnits = ConfigKeyStaged("ALTITUDE.UNITS"), baroUnits = ConfigKeyStaged("BARO.UNITS");
        if (missing == nullptr && b.inst == ALTITUDE && altUnits != baroUnits)
            missing = altUnits ? "BARO.UNITS" : "ALTITUDE.UNITS";
        if (missing == nullptr) continue;
        snprintf(why, whySize, "%s missing", missing);
        return CfgLineAfterPairs();
    }
    return 0;
}

void WriteMessage(bool ok, const char* ext) {
    if (ok)
        ShowMessage(6, 320, 240, 32768, "Writing %s.%s ... DONE", "AIRDATA", ext);
    else
        ShowMessage(2, 320, 240, 32768, "Writing %s.%s ... ERROR", "AIRDATA", ext);
}

}  // namespace

bool CfgReadWhole(const char* file, CfgPairsCheck check) {
    const CFG_READ_STATE& r = G_cfgRead;
    if (!r.found) return true;
    char why[kCfgTextSize + 48] = "";
    int32_t line = 0;
    if (r.nonTextLine != 0) {
        line = r.nonTextLine;
        snprintf(why, sizeof why, "not text");
    } else if (r.badLine != 0 && std::strcmp(r.badWhat, "empty") != 0) {
        line = r.badLine;
        snprintf(why, sizeof why, "%s", r.badWhat);
    } else if (G_cfgNumPairs == 0) {
        line = r.lines + 1;
        snprintf(why, sizeof why, "no key/value line");
    } else if (check != nullptr) {
        line = check(why, sizeof why);
    }
    if (line == 0) return true;
    SysLog("ERROR: cfg/%s line %d: %s, file not used\n", file, static_cast<int>(line), why);
    return false;
}

bool AirDataFilesRefused() { return G_airFiles.qxdRefused != 0 || G_airFiles.qxcRefused != 0; }

bool AoaCalRefused() { return G_airFiles.aoaRefused != 0; }

bool AirInstrumentShown(int32_t inst) {
    if (G_airFiles.qxdRefused != 0) return true;  // the enables are not the installation's
    const int32_t enable = G_instLimits[inst].ENABLE;
    return inst == OAT ? enable == 1 : enable != 0;
}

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
    const int read = readdatabyline(CFG_AIRDATA, CFG_EXT_QXD);
    const bool whole = CfgReadWhole("AIRDATA.QXD", CheckAirdataConfig);
    G_airFiles.qxdRefused = whole ? 0 : 1;
    if (read) G_modules[MOD_AIR].present = 1;
    if (whole) ReadAirdataConfig();
}

bool SaveAirdataCal() {
    int n = StageCalKeys(CFG_SET_AIRDATA);
    StageCfgPair(n++, kOatConvertedKey, "%d", 1);
    const bool ok = writedatabyline(n, CFG_AIRDATA, CFG_EXT_QXC) > 0;
    WriteMessage(ok, "QXC");
    return ok;
}

void LoadAirdataCal() {
    const int read = readdatabyline(CFG_AIRDATA, CFG_EXT_QXC);
    // A refused file leaves the curves as they were and is never written
    // back from this read; the values it feeds show as failed.
    const bool whole = CfgReadWhole("AIRDATA.QXC", CheckAirdataCal);
    G_airFiles.qxcRefused = whole ? 0 : 1;
    if (!read || !whole) return;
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
    if (G_airFiles.qxcRefused != 0) return;  // the curve in memory is not the file's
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
