// The calibration sentence parser: checks and splits one sentence, stages its
// key and value as the single configuration pair and runs the action.
#include "setup/cal_sentence.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "attitude/airdata_sampling.h"
#include "core/cfgfile.h"
#include "core/log_sites.h"
#include "core/syslog.h"
#include "devices/gps.h"
#include "devices/nmea.h"
#include "devices/serial.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "engine/tanks.h"
#include "panel/iop.h"
#include "attitude/syscfg.h"

namespace {

// The thermocouple calibrations take their temperature reference from
// channel 44, every other instrument from channel 1 (the internal sensor).
constexpr int32_t kTcRefChannel = THRMCPL_TEMP;
constexpr int32_t kRefChannel = SENSORTEMP;

struct CalFields {
    char name[kCalFieldMax + 1];
    char calField[kCalFieldMax + 1];
    char action[kCalFieldMax + 1];
    char value[kCalFieldMax + 1];
    bool hasValue;  // a fourth field was present (it may be empty)
};

// Splits from after the '$' into at most four fields, each ended by ',', '*'
// or CR; '*' (and the end of the text) ends the splitting. False when a field
// is longer than kCalFieldMax.
bool SplitFields(const char* s, int32_t length, CalFields* f) {
    char* fields[4] = {f->name, f->calField, f->action, f->value};
    int field = 0, used = 0;
    for (int32_t i = 1; i < length && s[i] != '\0'; ++i) {
        const char c = s[i];
        if (c == ',' || c == '*' || c == '\r') {
            fields[field][used] = '\0';
            if (c != ',' || field == 3) return true;
            ++field;
            used = 0;
            if (field == 3) f->hasValue = true;
            continue;
        }
        if (used >= kCalFieldMax) return false;
        fields[field][used++] = c;
    }
    fields[field][used] = '\0';
    return true;
}

// A decimal int32 ("-", "+" or nothing before the digits) rewritten as "%d";
// false for anything else, overflow included.
bool NormalisedNumber(const char* text, char* out, size_t size) {
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    if (*p == '\0') return false;
    for (const char* q = p; *q != '\0'; ++q)
        if (*q < '0' || *q > '9') return false;
    errno = 0;
    const long long v = strtoll(text, nullptr, 10);
    if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    snprintf(out, size, "%d", static_cast<int>(v));
    return true;
}

void Stage(const char* key, const char* value) {
    G_cfgNumPairs = 1;
    snprintf(G_cfgKeys[0], kCfgTextSize, "%s", key);
    snprintf(G_cfgValues[0], kCfgTextSize, "%s", value);
}

// The state that the settings appliers reset whenever they run: the engine
// type, the administrator code, the limit words (the voltage limits are
// cleared before the staged pairs are applied) and the AOA set-up. A single
// key may change only what it names; the rest is put back.
struct ResetGuard {
    int32_t engineType;
    int32_t adminCode;
    INST_LIMITS limits[INST_COUNT];
    AOA_CFG aoa;
};

int32_t KeyInstrument(const char* key) {
    const char* dot = strchr(key, '.');
    if (dot == nullptr) return -1;
    const size_t len = static_cast<size_t>(dot - key);
    for (int32_t i = 0; i < INST_COUNT; ++i)
        if (strlen(G_instKeys[i]) == len && strncmp(key, G_instKeys[i], len) == 0) return i;
    return -1;
}

void Snapshot(ResetGuard* g) {
    g->engineType = G_engineCfg.engineType;
    g->adminCode = G_adminCode;
    memcpy(g->limits, G_instLimits, sizeof g->limits);
    g->aoa = G_AoaCfg;
}

// The limit word a key's field names (GREEN_HIGH and GREEN_LOW are the yellow
// limits' old names); -1 for a field that is no limit word.
int LimitFieldWord(const char* key) {
    const char* dot = strchr(key, '.');
    if (dot == nullptr) return -1;
    const char* field = dot + 1;
    if (strcmp(field, "GREEN_HIGH") == 0) return 2;
    if (strcmp(field, "GREEN_LOW") == 0) return 3;
    for (int w = 0; w < kInstFieldCount; ++w)
        if (strcmp(field, G_instFieldKeys[w]) == 0) return w;
    return -1;
}

void PutBackUnnamed(const ResetGuard& g, const char* key, const char* value) {
    if (strcasecmp(key, "ENGINE_TYPE") != 0) G_engineCfg.engineType = g.engineType;
    if (strcasecmp(key, "ADMIN_CODE") != 0) G_adminCode = g.adminCode;
    const int32_t v = static_cast<int32_t>(strtol(value, nullptr, 10));
    const int32_t named = KeyInstrument(key);
    const int namedWord = LimitFieldWord(key);
    for (int32_t i = 0; i < INST_COUNT; ++i) {
        INST_LIMITS before = g.limits[i];
        for (int w = 0; w < kInstFieldCount; ++w) {
            int32_t* now = LimitWord(G_instLimits[i], w);
            const int32_t was = *LimitWord(before, w);
            // A word of the named instrument stays changed when the key names
            // it, or (for the engine's own field names) when it took the value.
            const bool keep = i == named && (namedWord >= 0 ? w == namedWord : *now == v);
            if (*now != was && !keep) *now = was;
        }
    }
    // The AOA applier starts from a cleared set-up: only the word the key
    // names keeps its new value.
    AOA_CFG applied = G_AoaCfg;
    G_AoaCfg = g.aoa;
    if (int32_t* word = AoaCfgWord(key)) {
        const size_t at = static_cast<size_t>(reinterpret_cast<char*>(word) - reinterpret_cast<char*>(&G_AoaCfg));
        memcpy(word, reinterpret_cast<const char*>(&applied) + at, sizeof *word);
        G_instLimits[WINGPRES].ENABLE = G_AoaCfg.AOA_ENABLE;
        G_instLimits[WINGPRES].AUDIO = G_AoaCfg.AOA_AUDIO;
    }
}

// The six calibration appliers in their order; each gets the pair staged
// afresh, since an applier may rewrite files through the staging arrays.
void ApplyCalibration(const char* key, const char* value) {
    for (int32_t set : {CFG_SET_AIRDATA, CFG_SET_ENGINE, CFG_SET_EGTCHT, CFG_SET_SYSTEM, CFG_SET_TANKS, CFG_SET_AOA}) {
        Stage(key, value);
        ResetGuard g;
        Snapshot(&g);
        ApplyCalKeys(set);
        PutBackUnnamed(g, key, value);
    }
}

void ApplySettings(const char* key, const char* value) {
    for (int32_t set : {CFG_SET_AIRDATA, CFG_SET_ENGINE, CFG_SET_SYSTEM}) {
        Stage(key, value);
        ResetGuard g;
        Snapshot(&g);
        ApplyCfgKeys(set);
        PutBackUnnamed(g, key, value);
    }
}

// CAL_FIELD as "INSTRUMENT.FIELD": the instrument number (-1 unknown) and the
// field (null when missing). False when there is no name at all.
bool SplitInstField(const char* calField, int32_t* inst, const char** field, char* nameBuf) {
    const char* p = calField;
    while (*p == '.') ++p;  // as a tokenizer skips leading separators
    if (*p == '\0') return false;
    const char* dot = strchr(p, '.');
    const size_t len = dot == nullptr ? strlen(p) : static_cast<size_t>(dot - p);
    memcpy(nameBuf, p, len);
    nameBuf[len] = '\0';
    *inst = -1;
    for (int32_t i = 0; i < INST_COUNT; ++i)
        if (strcmp(nameBuf, G_instKeys[i]) == 0) *inst = i;
    *field = nullptr;
    if (dot != nullptr) {
        const char* f = dot + 1;
        while (*f == '.') ++f;
        if (*f != '\0') *field = f;
    }
    return true;
}

bool StartsWith(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// The point number after a prefix, held to 1..24.
int32_t PointIndex(const char* digits) {
    long n = 0;
    const char* p = digits;
    while (*p >= '0' && *p <= '9' && n <= kCalMaxPoints) n = n * 10 + (*p++ - '0');
    if (n < 1) n = 1;
    if (n > kCalMaxPoints) n = kCalMaxPoints;
    return static_cast<int32_t>(n) - 1;
}

int32_t Raw(int32_t channel) { return G_analogChannels[channel].value - G_analogChannels[channel].offset; }

void Record(const CalFields& f) {
    char name[kCalFieldMax + 1];
    int32_t inst = -1;
    const char* field = nullptr;
    if (!SplitInstField(f.calField, &inst, &field, name)) {
        SysLog("QXSCAL: strtok failed\n");
        return;
    }
    if (inst < 0) {
        SysLog("QXSCAL: No InstId:%d Str:%s\n", -1, name);
        return;
    }
    if (field == nullptr) {
        SysLog("QXSCAL: Invalid Rec option\n");
        return;
    }
    char value[16];
    if (strcmp(field, "TEMP_CAL_AD_VALUE") == 0) {
        const int32_t ref = IsThermocouple(inst) ? kTcRefChannel : kRefChannel;
        snprintf(value, sizeof value, "%d", static_cast<int>(G_analogChannels[ref].value));
    } else if (StartsWith(field, "AD_VALUE_")) {
        snprintf(value, sizeof value, "%d", static_cast<int>(Raw(inst)));
    } else {
        SysLog("QXSCAL: Invalid Rec field:%s\n", field);
        return;
    }
    ApplyCalibration(f.calField, value);
}

void Save(const char* base) {
    int index = -1;
    for (int i = 0; i < kCfgFileNameCount; ++i)
        if (G_cfgFileNames[i][0] != '\0' && strcmp(base, G_cfgFileNames[i]) == 0) index = i;
    if (index < 0) return;
    if (strcmp(base, "ENGINE") == 0) {
        WriteEngineCfgFile();
        WriteEngineCalFile();
    } else if (strcmp(base, "AIRDATA") == 0) {
        SaveAirdataConfig();
        SaveAirdataCal();
    } else if (strcmp(base, "SYSTEM") == 0) {
        WriteSystemCfg();
        WriteSystemCal();
    } else if (strcmp(base, "EGTCHT") == 0) {
        WriteEngineCfgFile();
        WriteEgtChtCalFile();
    } else if (strcmp(base, "TANKS") == 0) {
        WriteEngineCfgFile();
        WriteTankCalFile();
    } else {
        SysLog("QXSCAL: Unknown File: %s\n", base);
    }
}

// The value a GET names; false when the field is none of the table's.
bool GetValue(int32_t inst, const char* field, int32_t* out) {
    const INST_CAL& cal = G_instCal[inst];
    if (strcmp(field, "DISPLAY_VALUE") == 0) *out = AirLiveValue(inst);
    else if (StartsWith(field, "AD_VAL_RAW")) *out = Raw(inst);
    else if (StartsWith(field, "AD_VAL_TC")) *out = G_analogChannels[inst].value;
    else if (StartsWith(field, "NUM_CAL_PTS")) *out = cal.NUM_CAL_PTS;
    else if (StartsWith(field, "TEMP_CAL_AD_VALUE")) *out = cal.TEMP_CAL_AD_VALUE;
    else if (StartsWith(field, "HI_TEMP_SLOPE")) *out = cal.HI_TEMP_SLOPE;
    else if (StartsWith(field, "LOW_TEMP_SLOPE")) *out = cal.LOW_TEMP_SLOPE;
    else if (StartsWith(field, "DISPLAY_VALUE_")) *out = cal.points[PointIndex(field + 14)].DISPLAY_VALUE;
    else if (StartsWith(field, "AD_VALUE_")) *out = cal.points[PointIndex(field + 9)].AD_VALUE;
    else return false;
    return true;
}

void Answer(const CalFields& f, int32_t port) {
    char name[kCalFieldMax + 1];
    int32_t inst = -1;
    const char* field = nullptr;
    int32_t value = 0;
    if (!SplitInstField(f.calField, &inst, &field, name) || inst < 0 || field == nullptr ||
        !GetValue(inst, field, &value))
        return;
    char answer[kCalSentenceMax];
    const int n = snprintf(answer, sizeof answer - 4, "$QXSCAL,%s,VAL,%d*", f.calField, static_cast<int>(value));
    if (n <= 0 || n >= static_cast<int>(sizeof answer) - 4) return;
    CalcNmeaCrc(answer, n);
    answer[n + 2] = '\0';
    SysLog("QXSCAL Sending:%s\n", answer);
    if (port >= 0 && port < kSerialPortCount) SerialPrintf(port, "%s\r\n", answer);
}

}  // namespace

void ParseCalSentence(uint8_t* sentence, int32_t length, int32_t port) {
    const char* s = reinterpret_cast<const char*>(sentence);
    // Every sentence marks the port, but for the two refusals below that name
    // an empty field or an unknown action.
    const bool portOk = port >= 0 && port < kSerialPortCount;
    if (s == nullptr || length < 7 || strncmp(s, "$QXSCAL", 7) != 0) {
        char head[8] = {};
        for (int i = 0; s != nullptr && i < 7 && i < length && s[i] != '\0'; ++i) head[i] = s[i];
        if (LogSiteDue(kLogSiteCalUnknown)) SysLog("QXSCAL UNKNOWN MSG:%.7s\n", head);
        if (portOk) G_Serial[port].msgParsed = 1;
        return;
    }
    const bool starred = memchr(s, '*', static_cast<size_t>(length)) != nullptr;
    if (!starred || CheckNmeaCrc(s, length) != 1) {
        if (LogSiteDue(kLogSiteCalInvalid)) SysLog("QXSCAL INVALID MSG:%.8s, %d chars\n", s, static_cast<int>(length));
        if (portOk) G_Serial[port].msgParsed = 1;
        return;
    }
    CalFields f = {};
    if (!SplitFields(s, length, &f)) {
        SysLog("QXSCAL: Field too long:%.8s\n", s);
        if (portOk) G_Serial[port].msgParsed = 1;
        return;
    }
    if (f.calField[0] == '\0') {
        SysLog("QXSCAL: NULL CAL_FIELD\n");
        return;
    }
    const char* action = f.action;
    const bool set = strcmp(action, "SET") == 0, rec = strcmp(action, "REC") == 0,
               save = strcmp(action, "SAVE") == 0, get = strcmp(action, "GET") == 0,
               val = strcmp(action, "VAL") == 0;
    if (!set && !rec && !save && !get && !val) {
        SysLog("QXSCAL: UKNOWN ACTION %s\n", action);
        return;
    }
    if (portOk) G_Serial[port].msgParsed = 1;
    char value[16] = "0000";
    if (set) {
        if (!f.hasValue) {
            SysLog("QXSCAL: SET without VALUE:%s\n", f.calField);
            return;
        }
        if (f.value[0] != '\0' && !NormalisedNumber(f.value, value, sizeof value)) {
            SysLog("QXSCAL: Invalid VALUE:%s\n", f.value);
            return;
        }
        Stage(f.calField, value);
        ApplySettings(f.calField, value);
        ApplyCalibration(f.calField, value);
    } else if (rec) {
        Record(f);
    } else if (save) {
        Save(f.calField);
    } else if (get) {
        Answer(f, port);
    }
}
