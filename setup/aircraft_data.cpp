// The aircraft data files of cfg/: the stores of weight and balance,
// maintenance items and checklists, their readers and writers, and the
// aircraft picture.
#include "setup/aircraft_data.h"

#include <GLES2/gl2.h>
#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cfgfile.h"
#include "core/syslog.h"
#include "grl2/grl2_tex.h"
#include "setup/setup.h"
#include "ui/messages.h"

WB_CONFIG G_wbConfig = {};
WB_STATION G_wbStations[kWbStations] = {};
int32_t G_wbStationCount = 0;
MAINT_ITEM G_maintItems[kMaintItems] = {};
int32_t G_maintCount = 0;
char G_checklists[kChecklists][kChecklistStrings][kAircraftText] = {};

namespace {

constexpr int32_t kCfgChecklist = 7, kCfgMaint = 8, kCfgAircraft = 9;
static_assert(kCfgAircraft < kCfgFileNameCount && kCfgChecklist < kCfgFileNameCount);
static_assert(sizeof(WB_CONFIG::aircraft) == kCfgTextSize && sizeof(MAINT_ITEM::desc) == kCfgTextSize);

// Numbers of the aircraft data beyond this size are refused: no arm, weight or
// density comes near it, and every sum and screen position stays finite.
constexpr double kNumberLimit = 1e9;

// A file whose reading stopped at a full store: writing it back would lose
// what was not read, so its writer refuses.
bool g_aircraftCut = false;
bool g_maintCut = false;

int StagedPairs() { return G_cfgNumPairs < 0 ? 0 : (G_cfgNumPairs > kCfgMaxPairs ? kCfgMaxPairs : G_cfgNumPairs); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Copies a value (at most 95 characters), without its leading blanks and
// control bytes (the file layer leaves out a line whose value does not begin
// with a printable character, so such a text could not be written back); the
// line end's carriage return goes always, other trailing blanks when asked.
void CopyText(char* out, const char* value, bool stripTrailing) {
    while (*value != '\0' && (static_cast<unsigned char>(*value) <= ' ' || static_cast<unsigned char>(*value) > '~'))
        ++value;
    snprintf(out, kAircraftText, "%s", value);
    size_t n = strlen(out);
    while (n > 0 && (out[n - 1] == '\r' || out[n - 1] == '\n' || (stripTrailing && IsBlank(out[n - 1])))) --n;
    out[n] = '\0';
}

// The values of one file that are not numbers of the field's kind and range:
// each is set to 0, and the file gets one log line.
struct BadNumbers {
    const char* file;
    int count = 0;
    char firstKey[kCfgTextSize] = {};

    void Refuse(const char* key) {
        if (count++ == 0) snprintf(firstKey, sizeof firstKey, "%s", key);
    }
    void Report() const {
        if (count > 0)
            SysLog("ERROR: %s: %d value(s) not a number in range, set to 0 (first %s)\n", file, count, firstKey);
    }
};

// Only blanks may follow a number.
bool OnlyBlanksFrom(const char* p) {
    while (IsBlank(*p)) ++p;
    return *p == '\0';
}

void ReadInt(const char* key, const char* value, int32_t* out, BadNumbers* bad) {
    errno = 0;
    char* end = nullptr;
    const long long v = strtoll(value, &end, 10);
    if (end == value || errno != 0 || !OnlyBlanksFrom(end) || v > INT32_MAX || v < INT32_MIN) {
        *out = 0;
        bad->Refuse(key);
        return;
    }
    *out = static_cast<int32_t>(v);
}

void ReadFloat(const char* key, const char* value, float* out, BadNumbers* bad) {
    char* end = nullptr;
    const double v = strtod(value, &end);
    if (end == value || !OnlyBlanksFrom(end) || !std::isfinite(v) || std::fabs(v) > kNumberLimit) {
        *out = 0.0f;
        bad->Refuse(key);
        return;
    }
    *out = static_cast<float>(v);
}

bool KeyIs(const char* key, const char* name) { return strcasecmp(key, name) == 0; }

void LogCut(const char* file, int room, const char* what) {
    SysLog("ERROR: %s holds more than %d %s: reading stopped, the file will not be rewritten\n", file, room, what);
}

void WriteMessage(bool ok, const char* file) {
    if (ok)
        ShowMessage(6, 320, 240, 32768, "Writing %s ... DONE", file);
    else
        ShowMessage(2, 320, 240, 32768, "Writing %s ... ERROR", file);
}

// An empty text is written as a blank: the file layer leaves out a pair whose
// value is empty, which would drop a station's or an item's DESC line.
const char* Text(const char* text) { return text[0] != '\0' ? text : " "; }

// One checklist string a key names exactly ("CHKLST<j>.TITLE" or
// "CHKLST<j>.LINE<k>", numbers without leading zeros): false for any other key.
bool ReadIndex(const char*& p, int* value) {
    if (*p < '0' || *p > '9' || (p[0] == '0' && p[1] >= '0' && p[1] <= '9')) return false;
    int v = 0;
    while (*p >= '0' && *p <= '9' && v < 100) v = v * 10 + (*p++ - '0');
    *value = v;
    return true;
}
bool ChecklistKey(const char* key, int* list, int* string) {
    if (strncmp(key, "CHKLST", 6) != 0) return false;
    const char* p = key + 6;
    if (!ReadIndex(p, list) || *list >= kChecklists || *p++ != '.') return false;
    if (strcmp(p, "TITLE") == 0) {
        *string = 0;
        return true;
    }
    if (strncmp(p, "LINE", 4) != 0) return false;
    p += 4;
    return ReadIndex(p, string) && *p == '\0' && *string >= 1 && *string < kChecklistStrings;
}

// LASTTACH: whole hours, a point and two digits of hundredths, cut rather
// than rounded. The value is first taken to thousandths so that a float just
// below its decimal (123.05 held as 123.04999) keeps its hundredths.
void TachText(float hours, char* out, size_t size) {
    char text[48];
    snprintf(text, sizeof text, "%.3f", std::isfinite(hours) ? static_cast<double>(hours) : 0.0);
    const size_t n = strlen(text);
    if (n > 0) text[n - 1] = '\0';
    snprintf(out, size, "%s", text);
}

}  // namespace

void LoadChecklistFile() {
    if (!readdatabyline(kCfgChecklist, CFG_EXT_QXD)) return;
    std::memset(G_checklists, 0, sizeof G_checklists);
    bool taken[kChecklists][kChecklistStrings] = {};
    const int pairs = StagedPairs();
    for (int p = 0; p < pairs; ++p) {
        int list = 0, string = 0;
        if (!ChecklistKey(G_cfgKeys[p], &list, &string) || taken[list][string]) continue;
        taken[list][string] = true;
        std::memcpy(G_checklists[list][string], G_cfgValues[p], kAircraftText);
        G_checklists[list][string][kAircraftText - 1] = '\0';
    }
}

void LoadAircraftFile() {
    constexpr const char* kFile = "cfg/AIRCRAFT.QXD";
    G_wbStationCount = 0;
    g_aircraftCut = false;
    if (!readdatabyline(kCfgAircraft, CFG_EXT_QXD)) return;
    BadNumbers bad{kFile};
    WB_CONFIG& c = G_wbConfig;
    int s = 0;
    const int pairs = StagedPairs();
    for (int p = 0; p < pairs; ++p) {
        const char* key = G_cfgKeys[p];
        const char* value = G_cfgValues[p];
        if (KeyIs(key, "NEXTLINE")) {
            ++s;
            continue;
        }
        const bool desc = KeyIs(key, "DESC");
        const bool stationKey = desc || KeyIs(key, "QUANTITY") || KeyIs(key, "X") || KeyIs(key, "Y") ||
                                KeyIs(key, "LENGTH") || KeyIs(key, "TYPE");
        if (stationKey && (s >= kWbStations || (desc && G_wbStationCount >= kWbStations))) {
            g_aircraftCut = true;
            LogCut(kFile, kWbStations, "stations");
            break;
        }
        if (stationKey) {
            WB_STATION& st = G_wbStations[s];
            if (desc) {
                CopyText(st.desc, value, true);
                ++G_wbStationCount;
            } else if (KeyIs(key, "QUANTITY")) {
                ReadInt(key, value, &st.quantity, &bad);
            } else if (KeyIs(key, "X")) {
                ReadInt(key, value, &st.x, &bad);
            } else if (KeyIs(key, "Y")) {
                ReadInt(key, value, &st.y, &bad);
            } else if (KeyIs(key, "LENGTH")) {
                ReadFloat(key, value, &st.length, &bad);
            } else {
                CopyText(st.type, value, false);
            }
        } else if (KeyIs(key, "AIRCRAFT")) {
            CopyText(c.aircraft, value, true);
        } else if (KeyIs(key, "MAX_GROSS_WEIGHT")) {
            ReadInt(key, value, &c.maxGrossWeight, &bad);
        } else if (KeyIs(key, "CG_LOWER_X")) {
            ReadInt(key, value, &c.cgLowerX, &bad);
        } else if (KeyIs(key, "CG_UPPER_X")) {
            ReadInt(key, value, &c.cgUpperX, &bad);
        } else if (KeyIs(key, "DESIGN_CG_LOWER")) {
            ReadFloat(key, value, &c.designCgLower, &bad);
        } else if (KeyIs(key, "DESIGN_CG_UPPER")) {
            ReadFloat(key, value, &c.designCgUpper, &bad);
        } else if (KeyIs(key, "LIQUID_DENSITY")) {
            ReadFloat(key, value, &c.liquidDensity, &bad);
        } else if (KeyIs(key, "WEIGHT_UNITS")) {
            CopyText(c.weightUnits, value, false);
        } else if (KeyIs(key, "LENGTH_UNITS")) {
            CopyText(c.lengthUnits, value, false);
        } else if (KeyIs(key, "LIQUID_UNITS")) {
            CopyText(c.liquidUnits, value, false);
        }
    }
    bad.Report();
}

void WriteAircraftFile() {
    constexpr const char* kName = "AIRCRAFT.QXD";
    const int32_t count = G_wbStationCount;
    if (g_aircraftCut || count < 0 || count > kWbStations) {
        SysLog("ERROR: %s not written: the file holds more than the stations read\n", kName);
        WriteMessage(false, kName);
        return;
    }
    const WB_CONFIG& c = G_wbConfig;
    ClearCfgPairs();
    int n = 0;
    StageCfgPair(n++, "# Weight and balance configuration file", " ");
    StageCfgPair(n++, "# Caution: Do not remove or add any records prior to the Stations line.", " ");
    StageCfgPair(n++, "# Caution: The DESC field for the fuel tanks must be TANK1, TANK2, etc.", " ");
    StageCfgPair(n++, "AIRCRAFT", "%s", Text(c.aircraft));
    StageCfgPair(n++, "MAX_GROSS_WEIGHT", "%d", static_cast<int>(c.maxGrossWeight));
    StageCfgPair(n++, "DESIGN_CG_LOWER", "%.2f", static_cast<double>(c.designCgLower));
    StageCfgPair(n++, "DESIGN_CG_UPPER", "%.2f", static_cast<double>(c.designCgUpper));
    StageCfgPair(n++, "CG_LOWER_X", "%d", static_cast<int>(c.cgLowerX));
    StageCfgPair(n++, "CG_UPPER_X", "%d", static_cast<int>(c.cgUpperX));
    StageCfgPair(n++, "WEIGHT_UNITS", "%s", Text(c.weightUnits));
    StageCfgPair(n++, "LENGTH_UNITS", "%s", Text(c.lengthUnits));
    StageCfgPair(n++, "LIQUID_UNITS", "%s", Text(c.liquidUnits));
    StageCfgPair(n++, "LIQUID_DENSITY", "%.2f", static_cast<double>(c.liquidDensity));
    StageCfgPair(n++, "# **** Stations **** ", " ");
    for (int i = 0; i < count; ++i) {
        const WB_STATION& st = G_wbStations[i];
        StageCfgPair(n++, "DESC", "%s", Text(st.desc));
        StageCfgPair(n++, "QUANTITY", "%d", static_cast<int>(st.quantity));
        StageCfgPair(n++, "LENGTH", "%.2f", static_cast<double>(st.length));
        StageCfgPair(n++, "TYPE", "%s", Text(st.type));
        StageCfgPair(n++, "X", "%d", static_cast<int>(st.x));
        StageCfgPair(n++, "Y", "%d", static_cast<int>(st.y));
        StageCfgPair(n++, "NEXTLINE", "0");
    }
    WriteMessage(writedatabyline(n, kCfgAircraft, CFG_EXT_QXD) > 0, kName);
}

void LoadMaintFile() {
    constexpr const char* kFile = "cfg/MAINT.QXD";
    G_maintCount = 0;
    g_maintCut = false;
    if (!readdatabyline(kCfgMaint, CFG_EXT_QXD)) return;
    BadNumbers bad{kFile};
    int m = 0;
    const int pairs = StagedPairs();
    for (int p = 0; p < pairs; ++p) {
        const char* key = G_cfgKeys[p];
        const char* value = G_cfgValues[p];
        if (KeyIs(key, "NEXTLINE")) {
            ++m;
            continue;
        }
        const bool desc = KeyIs(key, "DESC");
        const bool itemKey = desc || KeyIs(key, "LASTDATE") || KeyIs(key, "LASTTACH") || KeyIs(key, "INTERVAL") ||
                             KeyIs(key, "UNITS");
        if (!itemKey) continue;
        if (m >= kMaintItems || (desc && G_maintCount >= kMaintItems)) {
            g_maintCut = true;
            LogCut(kFile, kMaintItems, "items");
            break;
        }
        MAINT_ITEM& item = G_maintItems[m];
        if (desc) {
            CopyText(item.desc, value, true);
            ++G_maintCount;
        } else if (KeyIs(key, "LASTDATE")) {
            CopyText(item.lastDate, value, true);
        } else if (KeyIs(key, "LASTTACH")) {
            ReadFloat(key, value, &item.lastTach, &bad);
        } else if (KeyIs(key, "INTERVAL")) {
            ReadInt(key, value, &item.interval, &bad);
        } else {
            CopyText(item.units, value, false);
        }
    }
    bad.Report();
    for (int i = 0; i < G_maintCount; ++i) {
        MAINT_ITEM& item = G_maintItems[i];
        char units[kAircraftText];
        CopyText(units, item.units, true);
        if (strcasecmp(units, "HOURS") == 0) snprintf(item.units, sizeof item.units, "%s", "tach hours");
        NormaliseDate(item.lastDate);
    }
}

int32_t WriteMaintFile() {
    constexpr const char* kName = "MAINT.QXD";
    const int32_t count = G_maintCount;
    if (g_maintCut || count <= 0 || count > kMaintItems) {
        SysLog(count <= 0 ? "ERROR: %s not written: no maintenance items\n"
                          : "ERROR: %s not written: the file holds more than the items read\n",
               kName);
        WriteMessage(false, kName);
        return -1;
    }
    ClearCfgPairs();
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const MAINT_ITEM& item = G_maintItems[i];
        char tach[48];
        TachText(item.lastTach, tach, sizeof tach);
        StageCfgPair(n++, "DESC", "%s", Text(item.desc));
        StageCfgPair(n++, "LASTDATE", "%s", Text(item.lastDate));
        StageCfgPair(n++, "LASTTACH", "%s", tach);
        StageCfgPair(n++, "INTERVAL", "%d", static_cast<int>(item.interval));
        StageCfgPair(n++, "UNITS", "%s", Text(item.units));
        StageCfgPair(n++, "NEXTLINE", "0");
    }
    const int result = writedatabyline(n, kCfgMaint, CFG_EXT_QXD);
    WriteMessage(result > 0, kName);
    return result;
}

void LoadAircraftPicture() {
    glFlush();
    uint8_t info[36];
    // A picture that cannot be read leaves the texture as it was.
    if (LoadBitmap("cfg/AIRCRAFT.QXB", G_pictureBuf, kPictureBufSize, info) != 0) return;
    G_pictureTex.uploadPending = 1;
    G_pictureTex.content = GRL2_PICTURE_AIRCRAFT;
    GRL2_UploadTexture(&G_pictureTex, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
}
