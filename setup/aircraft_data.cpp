// The aircraft data files of cfg/: the stores of weight and balance,
// maintenance items and checklists, their readers and writers, and the
// aircraft picture.
#include "setup/aircraft_data.h"

#include <GLES2/gl2.h>
#include <strings.h>

#include <cerrno>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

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

// A field of a record as its file holds it, one table per record in the
// order the writer writes the lines.
enum class FieldKind {
    kInt,          // "%d"
    kFloat,        // "%.2f"
    kTach,         // a number, written as TachText
    kText,         // leading blanks stripped
    kTrimmedText,  // leading and trailing blanks stripped
};
struct Field {
    const char* key;
    FieldKind kind;
    size_t offset;
};
using Fields = std::span<const Field>;

constexpr Field kAircraftFields[] = {
    {"AIRCRAFT", FieldKind::kTrimmedText, offsetof(WB_CONFIG, aircraft)},
    {"MAX_GROSS_WEIGHT", FieldKind::kInt, offsetof(WB_CONFIG, maxGrossWeight)},
    {"DESIGN_CG_LOWER", FieldKind::kFloat, offsetof(WB_CONFIG, designCgLower)},
    {"DESIGN_CG_UPPER", FieldKind::kFloat, offsetof(WB_CONFIG, designCgUpper)},
    {"CG_LOWER_X", FieldKind::kInt, offsetof(WB_CONFIG, cgLowerX)},
    {"CG_UPPER_X", FieldKind::kInt, offsetof(WB_CONFIG, cgUpperX)},
    {"WEIGHT_UNITS", FieldKind::kText, offsetof(WB_CONFIG, weightUnits)},
    {"LENGTH_UNITS", FieldKind::kText, offsetof(WB_CONFIG, lengthUnits)},
    {"LIQUID_UNITS", FieldKind::kText, offsetof(WB_CONFIG, liquidUnits)},
    {"LIQUID_DENSITY", FieldKind::kFloat, offsetof(WB_CONFIG, liquidDensity)},
};
constexpr Field kStationFields[] = {
    {"DESC", FieldKind::kTrimmedText, offsetof(WB_STATION, desc)},
    {"QUANTITY", FieldKind::kInt, offsetof(WB_STATION, quantity)},
    {"LENGTH", FieldKind::kFloat, offsetof(WB_STATION, length)},
    {"TYPE", FieldKind::kText, offsetof(WB_STATION, type)},
    {"X", FieldKind::kInt, offsetof(WB_STATION, x)},
    {"Y", FieldKind::kInt, offsetof(WB_STATION, y)},
};
constexpr Field kItemFields[] = {
    {"DESC", FieldKind::kTrimmedText, offsetof(MAINT_ITEM, desc)},
    {"LASTDATE", FieldKind::kTrimmedText, offsetof(MAINT_ITEM, lastDate)},
    {"LASTTACH", FieldKind::kTach, offsetof(MAINT_ITEM, lastTach)},
    {"INTERVAL", FieldKind::kInt, offsetof(MAINT_ITEM, interval)},
    {"UNITS", FieldKind::kText, offsetof(MAINT_ITEM, units)},
};

const Field* FindField(Fields fields, const char* key) {
    for (const Field& f : fields)
        if (KeyIs(key, f.key)) return &f;
    return nullptr;
}

void ReadField(const Field& f, void* record, const char* value, BadNumbers* bad) {
    uint8_t* at = static_cast<uint8_t*>(record) + f.offset;
    switch (f.kind) {
        case FieldKind::kInt: ReadInt(f.key, value, reinterpret_cast<int32_t*>(at), bad); break;
        case FieldKind::kFloat:
        case FieldKind::kTach: ReadFloat(f.key, value, reinterpret_cast<float*>(at), bad); break;
        case FieldKind::kText: CopyText(reinterpret_cast<char*>(at), value, false); break;
        case FieldKind::kTrimmedText: CopyText(reinterpret_cast<char*>(at), value, true); break;
    }
}

void StageFields(int* n, Fields fields, const void* record) {
    for (const Field& f : fields) {
        const uint8_t* at = static_cast<const uint8_t*>(record) + f.offset;
        int32_t i = 0;
        float x = 0;
        switch (f.kind) {
            case FieldKind::kInt:
                std::memcpy(&i, at, sizeof i);
                StageCfgPair((*n)++, f.key, "%d", static_cast<int>(i));
                break;
            case FieldKind::kFloat:
                std::memcpy(&x, at, sizeof x);
                StageCfgPair((*n)++, f.key, "%.2f", static_cast<double>(x));
                break;
            case FieldKind::kTach: {
                std::memcpy(&x, at, sizeof x);
                char tach[48];
                TachText(x, tach, sizeof tach);
                StageCfgPair((*n)++, f.key, "%s", tach);
                break;
            }
            case FieldKind::kText:
            case FieldKind::kTrimmedText:
                StageCfgPair((*n)++, f.key, "%s", Text(reinterpret_cast<const char*>(at)));
                break;
        }
    }
}

// A file of a head record and entries: each entry's fields, ended by
// NEXTLINE, which moves to the next entry; each DESC counts one entry.
struct Blocks {
    const char* file;
    const char* what;
    Fields head;
    void* headRecord;
    Fields entry;
    void* entries;
    size_t entrySize;
    int room;
};

// Reads the staged pairs into the records; false when an entry past the
// room stopped the reading (logged once).
bool ReadBlocks(const Blocks& b, int32_t* count) {
    BadNumbers bad{b.file};
    int index = 0;
    bool whole = true;
    const int pairs = StagedPairs();
    for (int p = 0; p < pairs; ++p) {
        const char* key = G_cfgKeys[p];
        if (KeyIs(key, "NEXTLINE")) {
            ++index;
        } else if (const Field* f = FindField(b.entry, key)) {
            const bool desc = KeyIs(key, "DESC");
            if (index >= b.room || (desc && *count >= b.room)) {
                LogCut(b.file, b.room, b.what);
                whole = false;
                break;
            }
            ReadField(*f, static_cast<uint8_t*>(b.entries) + static_cast<size_t>(index) * b.entrySize,
                      G_cfgValues[p], &bad);
            if (desc) ++*count;
        } else if (const Field* h = FindField(b.head, key)) {
            ReadField(*h, b.headRecord, G_cfgValues[p], &bad);
        }
    }
    bad.Report();
    return whole;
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
    G_wbStationCount = 0;
    g_aircraftCut = false;
    if (!readdatabyline(kCfgAircraft, CFG_EXT_QXD)) return;
    const Blocks blocks{"cfg/AIRCRAFT.QXD", "stations", kAircraftFields, &G_wbConfig, kStationFields,
                        G_wbStations, sizeof G_wbStations[0], kWbStations};
    g_aircraftCut = !ReadBlocks(blocks, &G_wbStationCount);
}

void WriteAircraftFile() {
    constexpr const char* kName = "AIRCRAFT.QXD";
    const int32_t count = G_wbStationCount;
    if (g_aircraftCut || count < 0 || count > kWbStations) {
        SysLog("ERROR: %s not written: the file holds more than the stations read\n", kName);
        WriteMessage(false, kName);
        return;
    }
    ClearCfgPairs();
    int n = 0;
    StageCfgPair(n++, "# Weight and balance configuration file", " ");
    StageCfgPair(n++, "# Caution: Do not remove or add any records prior to the Stations line.", " ");
    StageCfgPair(n++, "# Caution: The DESC field for the fuel tanks must be TANK1, TANK2, etc.", " ");
    StageFields(&n, kAircraftFields, &G_wbConfig);
    StageCfgPair(n++, "# **** Stations **** ", " ");
    for (int i = 0; i < count; ++i) {
        StageFields(&n, kStationFields, &G_wbStations[i]);
        StageCfgPair(n++, "NEXTLINE", "0");
    }
    WriteMessage(writedatabyline(n, kCfgAircraft, CFG_EXT_QXD) > 0, kName);
}

void LoadMaintFile() {
    G_maintCount = 0;
    g_maintCut = false;
    if (!readdatabyline(kCfgMaint, CFG_EXT_QXD)) return;
    const Blocks blocks{"cfg/MAINT.QXD", "items", {}, nullptr, kItemFields,
                        G_maintItems, sizeof G_maintItems[0], kMaintItems};
    g_maintCut = !ReadBlocks(blocks, &G_maintCount);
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
        StageFields(&n, kItemFields, &G_maintItems[i]);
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
