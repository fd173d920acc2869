// The engine configuration files: ENGINE.QXD (engine type, limits and options
// of instruments 9..47), ENGINE.QXC (calibration set 0) and EGTCHT.QXC (the
// EGT, TIT and CHT curves).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "core/cfgfile.h"
#include "core/datastore.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "engine/calibration.h"
#include "engine/cfgread.h"
#include "engine/engine.h"
#include "ui/messages.h"

namespace {
// Moves the engine's limits, options and sensor curves between G_instLimits and G_instCal and
// their three files. Writing stages pairs from the records and hands the count to the file writer.
// Loading lets ReadEngineFile stage and check a file, applies the pairs when it is good or absent,
// then repairs words and copies the first EGT, TIT and CHT records to the other channels. All of
// this shares one set of staging arrays, so one file must be finished before the next is begun.
// The engine type from ENGINE.QXD steers how limits and curves are spread, so it must be loaded
// before the EGT and CHT curves.
constexpr int32_t kFirstEngineInst = FUEL_COMP;
// The order is part of the contract: the same number indexes LimitWord and G_instFieldKeys, and
// RepairLimits walks from F_MAX to F_MIN as one run. Moving an entry alone would pair keys with
// the wrong words.
enum LimitField : int {
    F_MAX, F_RED_HIGH, F_YELLOW_HIGH, F_YELLOW_LOW, F_RED_LOW, F_MIN, F_SHIFT_ADJ, F_SCALE_FCTR,
    F_SCALE_APPLY, F_UNITS, F_ENABLE, F_AUDIO, F_GAUGE_TYPE, F_PART_NUM
};

// A decimal number of a file: leading blanks and sign allowed, trailing text
// ignored, held to the int32 range.
int32_t ParseNumber(const char* text) {
    errno = 0;
    // strtoll stops at its own 64-bit limits, so even a very long number ends at the int32 bound:
    // 3000000000 gives 2147483647. Text without digits gives 0.
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Bounds the count to the size of the staging arrays before it is used as a loop limit.
int StagedPairs() {
    return G_cfgNumPairs < 0 ? 0 : (G_cfgNumPairs > kCfgMaxPairs ? kCfgMaxPairs : G_cfgNumPairs);
}

void WriteMessage(bool ok, const char* file) {
    if (ok)
        ShowMessage(6, 320, 240, 32768, "Writing %s ... DONE", file);
    else
        ShowMessage(2, 320, 240, 32768, "Writing %s ... ERROR", file);
}

// ----------------------------------------------------------------- ENGINE.QXD

// Keys of their own that fill a limit word; later entries win over the plain
// field keys and over the entries before them.
struct SpecialKey {
    int32_t inst;  // -1: every engine instrument
    const char* field;
    int word;
};
// Order matters, because ParseEngineCfg applies the entries from top to bottom. For RPM both
// GREEN_LOW and YELLOW_MID_TOP fill F_YELLOW_LOW, and the second wins as it stands lower.
constexpr SpecialKey kSpecialKeys[] = {
    {-1, "GREEN_HIGH", F_YELLOW_HIGH},
    {-1, "GREEN_LOW", F_YELLOW_LOW},
    {RPM, "YELLOW_MID_TOP", F_YELLOW_LOW},
    {RPM, "YELLOW_MID_BOT", F_RED_LOW},
    {RPM, "PULSES_PER_2REVS", F_SHIFT_ADJ},
    {FUEL_FLOW, "K_FACTOR", F_SHIFT_ADJ},
    {FUEL_FLOW, "INJ_DELAY", F_SCALE_FCTR},
    {FUEL_FLOW, "SENSOR_TYPE", F_GAUGE_TYPE},
    {FUEL_COMP, "CROSSCHECK_LIMIT", F_SHIFT_ADJ},
    {FUEL_COMP, "ALARM", F_AUDIO},
};
constexpr int kSpecialCount = sizeof kSpecialKeys / sizeof kSpecialKeys[0];
// Slots 0..kInstFieldCount-1 are the plain field keys, whose slot is also their word; the slots
// after them follow kSpecialKeys.
constexpr int kKeySlots = kInstFieldCount + kSpecialCount;

// The instrument (9..47) a key names before its point, or -1; *field is set
// to the text after the point.
int32_t KeyInstrument(const char* key, const char** field) {
    const char* dot = std::strchr(key, '.');
    if (dot == nullptr) return -1;
    const size_t len = static_cast<size_t>(dot - key);
    for (int32_t inst = kFirstEngineInst; inst < INST_COUNT; ++inst) {
        // Comparing the length as well as the text keeps a name from matching a longer one that
        // begins with it.
        if (std::strlen(G_instKeys[inst]) == len && std::strncmp(key, G_instKeys[inst], len) == 0) {
            *field = dot + 1;
            return inst;
        }
    }
    return -1;
}

// Turns a field name into its slot, plain names first, then the special names that apply to this
// instrument. K_FACTOR has a slot for FUEL_FLOW but gives -1 for RPM.
int KeySlot(int32_t inst, const char* field) {
    for (int f = 0; f < kInstFieldCount; ++f)
        if (std::strcmp(field, G_instFieldKeys[f]) == 0) return f;
    for (int s = 0; s < kSpecialCount; ++s)
        if ((kSpecialKeys[s].inst < 0 || kSpecialKeys[s].inst == inst) && std::strcmp(field, kSpecialKeys[s].field) == 0)
            return kInstFieldCount + s;
    return -1;
}

// Must accept the same keys that ParseEngineCfg applies, so both use KeyInstrument and KeySlot.
// ENGINE_TYPE is matched without regard to case, the instrument keys exactly.
EngineKeyKind EngineCfgKey(const char* key) {
    if (strcasecmp(key, "ENGINE_TYPE") == 0) return ENG_KEY_TEXT;
    const char* field = nullptr;
    const int32_t inst = KeyInstrument(key, &field);
    return inst >= 0 && KeySlot(inst, field) >= 0 ? ENG_KEY_NUMBER : ENG_KEY_UNKNOWN;
}
// The words StageEngineCfg always writes of an instrument: the fuel
// computer's six, every UNITS but RPM's, TIT_2's ENABLE (the other words only
// when not 0). A file that holds any key of an instrument but not these was
// cut inside the instrument's lines, or put together in a way the unit never
// leaves it. The names are the writer's.
struct AlwaysWritten {
    // The word is what EngineCfgMissing tests; the field name serves to report it.
    int word;
    const char* field;
};
// These rows have to stay in step with the unconditional lines of StageEngineCfg. A row for a word
// the writer may leave out would make the unit refuse its own file.
constexpr AlwaysWritten kFuelCompWords[] = {{F_YELLOW_LOW, "GREEN_LOW"}, {F_RED_LOW, "RED_LOW"},
                                            {F_SHIFT_ADJ, "CROSSCHECK_LIMIT"}, {F_AUDIO, "AUDIO"},
                                            {F_ENABLE, "ENABLE"},          {F_UNITS, "UNITS"}};
constexpr AlwaysWritten kTit2Words[] = {{F_UNITS, "UNITS"}, {F_ENABLE, "ENABLE"}};
constexpr AlwaysWritten kOtherWords[] = {{F_UNITS, "UNITS"}};

// Works in two passes: the first notes which words the pairs give for each instrument, the second
// looks for a word that had to be there. An instrument with no keys at all is not held against the
// file.
bool EngineCfgMissing(char* key, size_t size) {
    // The words each instrument's keys give, by any of their names.
    bool given[INST_COUNT][kInstFieldCount] = {};
    bool present[INST_COUNT] = {};
    const int pairs = StagedPairs();
    for (int p = 0; p < pairs; ++p) {
        const char* field = nullptr;
        const int32_t inst = KeyInstrument(G_cfgKeys[p], &field);
        const int slot = inst < 0 ? -1 : KeySlot(inst, field);
        if (slot < 0) continue;
        present[inst] = true;
        // Noting the word instead of the key name lets any spelling count: FUEL_COMP.YELLOW_LOW
        // satisfies the GREEN_LOW row, since both fill F_YELLOW_LOW.
        given[inst][slot < kInstFieldCount ? slot : kSpecialKeys[slot - kInstFieldCount].word] = true;
    }
    for (int32_t inst = kFirstEngineInst; inst < INST_COUNT; ++inst) {
        // RPM is passed over because its words are written only when not 0, so none of them can be
        // demanded.
        if (!present[inst] || inst == RPM) continue;
        const AlwaysWritten* words = kOtherWords;
        size_t count = 1;
        if (inst == FUEL_COMP) {
            words = kFuelCompWords;
            count = sizeof kFuelCompWords / sizeof kFuelCompWords[0];
        } else if (inst == TIT_2) {
            words = kTit2Words;
            count = sizeof kTit2Words / sizeof kTit2Words[0];
        }
        for (size_t w = 0; w < count; ++w) {
            if (given[inst][words[w].word]) continue;
            // The key is reported under the writer's name, and the search ends at the first one
            // lacking.
            snprintf(key, size, "%s.%s", G_instKeys[inst], words[w].field);
            return true;
        }
    }
    return false;
}
constexpr ENGINE_FILE_RULES kEngineCfgRules = {ENG_FILE_ENGINE_QXD, CFG_ENGINE, CFG_EXT_QXD, EngineCfgKey,
                                               EngineCfgMissing};

// ENGINE.QXC: the curve keys of any instrument, each count with its points.
constexpr const char* kCurvePointFields[] = {"DISPLAY_VALUE_", "AD_VALUE_"};

bool CurveKeyOf(const char* key, const char* name) {
    const size_t len = std::strlen(name);
    // The test for the point stops a name from matching a longer one with the same start. Reading
    // key[len] stays inside the string because the first len characters have just matched.
    return std::strncmp(key, name, len) == 0 && key[len] == '.' && CalCurveField(key + len + 1);
}

// All instruments are tried from 0, not just the engine's, so a curve key of another instrument is
// also checked for a number.
EngineKeyKind EngineCalKey(const char* key) {
    for (int32_t inst = 0; inst < INST_COUNT; ++inst)
        if (CurveKeyOf(key, G_instKeys[inst])) return ENG_KEY_NUMBER;
    return ENG_KEY_UNKNOWN;
}

// Reports the first curve whose count promises more points than the file gives. With NUM_CAL_PTS
// at 3, the display and AD values 1, 2 and 3 must all be staged.
bool EngineCalMissing(char* key, size_t size) {
    for (int32_t inst = 0; inst < INST_COUNT; ++inst)
        if (CalPointsMissing(G_instKeys[inst], kCalMaxPoints, 1, kCurvePointFields, 2, key, size)) return true;
    return false;
}
constexpr ENGINE_FILE_RULES kEngineCalRules = {ENG_FILE_ENGINE_QXC, CFG_ENGINE, CFG_EXT_QXC, EngineCalKey,
                                               EngineCalMissing};

// Old names of the engine types.
struct OldTypeName {
    const char* name;
    int32_t type;
};
// Several old names share one type, so a file with an old name loads, but the next write stores
// the current name.
constexpr OldTypeName kOldTypeNames[] = {
    {"LYC_4CYL", ENGINE_STD_4CYL},  {"JABIRU_4CYL", ENGINE_STD_4CYL}, {"LYC_6CYL", ENGINE_STD_6CYL},
    {"JABIRU_6CYL", ENGINE_STD_6CYL}, {"ROTAX_912", ENGINE_ROTAX},    {"ROTAX_914", ENGINE_ROTAX},
    {"SUBARU_4CYL", ENGINE_SUBARU}, {"SUBARU_6CYL", ENGINE_SUBARU},
};

// Gives the type's index for a name, compared with exact case after the blanks are trimmed. An
// empty or unknown name gives ENGINE_STD_4CYL.
int32_t EngineTypeOf(const char* value) {
    char name[kCfgTextSize];
    while (*value == ' ' || *value == '\t') ++value;
    // The trimming below writes terminators, so it works on a copy and leaves the staged value as
    // it was read.
    snprintf(name, sizeof name, "%s", value);
    // A file written with CR LF line ends keeps the CR in the value.
    size_t n = std::strlen(name);
    while (n > 0 && (name[n - 1] == '\r' || name[n - 1] == ' ' || name[n - 1] == '\t')) name[--n] = '\0';
    // Current names are tried before the old ones, so an old name cannot hide a current one.
    for (int32_t t = 0; t < ENGINE_TYPE_COUNT; ++t)
        if (std::strcmp(name, G_engineTypes[t].name) == 0) return t;
    for (const OldTypeName& o : kOldTypeNames)
        if (std::strcmp(name, o.name) == 0) return o.type;
    return ENGINE_STD_4CYL;
}

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// A word outside lo..hi becomes 0 and is not pulled to the nearer bound: with 0..3000, a MAX of
// 3500 ends as 0. Only the words F_MAX to F_MIN are touched.
void RepairLimits(int32_t inst, int32_t lo, int32_t hi) {
    INST_LIMITS& l = G_instLimits[inst];
    for (int f = F_MAX; f <= F_MIN; ++f)
        if (!InRange(*LimitWord(l, f), lo, hi)) *LimitWord(l, f) = 0;
}

void CopyLimits(int32_t from, int32_t to) { G_instLimits[to] = G_instLimits[from]; }

// Both ranges include their last channel. Only ENABLE and AUDIO are cleared; the channels keep
// their limits.
void SilenceChannels(int32_t firstEgt, int32_t lastEgt, int32_t firstCht, int32_t lastCht) {
    for (int32_t i = firstEgt; i <= lastEgt; ++i) G_instLimits[i].ENABLE = G_instLimits[i].AUDIO = 0;
    for (int32_t i = firstCht; i <= lastCht; ++i) G_instLimits[i].ENABLE = G_instLimits[i].AUDIO = 0;
}

// Keeps a type out of range from indexing past G_engineTypes.
int32_t NormalType(int32_t type) { return type >= 0 && type < ENGINE_TYPE_COUNT ? type : ENGINE_STD_4CYL; }

// ----------------------------------------------------------------- EGTCHT.QXC

constexpr int32_t kCfgFileEgtCht = CFG_EGTCHT;
struct CurveKind {
    const char* key;
    int32_t inst;  // the record holding the kind's curve
};
// Each kind has one curve in the file, kept in the record of its first channel and copied from
// there to the others.
constexpr CurveKind kCurveKinds[3] = {{"EGT", EGT_1}, {"TIT", TIT_1}, {"CHT", CHT_1}};

EngineKeyKind EgtChtKey(const char* key) {
    for (const CurveKind& kind : kCurveKinds)
        if (CurveKeyOf(key, kind.key)) return ENG_KEY_NUMBER;
    return ENG_KEY_UNKNOWN;
}

// Applies the point check of CalPointsMissing to each kind, under the short names used in this
// file.
bool EgtChtMissing(char* key, size_t size) {
    for (const CurveKind& kind : kCurveKinds)
        if (CalPointsMissing(kind.key, kCalMaxPoints, 1, kCurvePointFields, 2, key, size)) return true;
    return false;
}
constexpr ENGINE_FILE_RULES kEgtChtRules = {ENG_FILE_EGTCHT, kCfgFileEgtCht, CFG_EXT_QXC, EgtChtKey, EgtChtMissing};

// Applies the staged pairs of one kind to its record, corrects the count and
// builds the curve.
void ParseCurveKind(const CurveKind& kind) {
    INST_CAL& c = G_instCal[kind.inst];
    const size_t len = std::strlen(kind.key);
    // Tells a count given by this file from one already in the record, which does not count as
    // given.
    bool countFound = false;
    const int pairs = StagedPairs();
    for (int p = 0; p < pairs; ++p) {
        const char* key = G_cfgKeys[p];
        // Pairs of the other kinds are skipped here; each kind makes its own pass over all the
        // pairs.
        if (std::strncmp(key, kind.key, len) != 0 || key[len] != '.') continue;
        const char* field = key + len + 1;
        const int32_t v = ParseNumber(G_cfgValues[p]);
        // Pairs are applied in file order, so the last of several equal keys stands.
        // ParseEngineCfg does the opposite and keeps the first.
        if (std::strcmp(field, "NUM_CAL_PTS") == 0) {
            c.NUM_CAL_PTS = v;
            countFound = true;
        } else if (std::strcmp(field, "TEMP_CAL_AD_VALUE") == 0) {
            c.TEMP_CAL_AD_VALUE = v;
        } else if (std::strcmp(field, "HI_TEMP_SLOPE") == 0) {
            c.HI_TEMP_SLOPE = v;
        } else if (std::strcmp(field, "LOW_TEMP_SLOPE") == 0) {
            c.LOW_TEMP_SLOPE = v;
        } else {
            const char* number = nullptr;
            bool display = false;
            if (std::strncmp(field, "DISPLAY_VALUE_", 14) == 0) {
                number = field + 14;
                display = true;
            } else if (std::strncmp(field, "AD_VALUE_", 9) == 0) {
                number = field + 9;
            }
            if (number == nullptr) continue;
            // Point numbers 1..24 as written: no sign, no leading zero, nothing after.
            char expect[12];
            int k = 0;
            for (int n = 1; n <= kCalMaxPoints && k == 0; ++n) {
                snprintf(expect, sizeof expect, "%d", n);
                if (std::strcmp(number, expect) == 0) k = n;
            }
            // A number that matched none of 1..24, such as 0, 25 or 03, is dropped, which also
            // keeps the index k - 1 inside the points array.
            if (k == 0) continue;
            if (display)
                c.points[k - 1].DISPLAY_VALUE = v;
            else
                c.points[k - 1].AD_VALUE = v;
        }
    }
    // Without a positive count from the file the curve gets 8 points, even if the record held
    // another count before.
    if (!countFound || c.NUM_CAL_PTS <= 0) c.NUM_CAL_PTS = 8;
    if (c.NUM_CAL_PTS > kCalMaxPoints) c.NUM_CAL_PTS = kCalMaxPoints;
    // Comes last because the curve has to be built from the corrected count and the points just
    // set.
    BuildCalCurve(kind.inst);
}

void CopyCurve(int32_t from, int32_t to) {
    if (from != to) G_instCal[to] = G_instCal[from];
}
}  // namespace

// Fills the staging arrays from the live records and returns the number of pairs, which the file
// writer needs. Whatever was staged before is lost.
int StageEngineCfg() {
    ClearCfgPairs();
    int n = 0;
    // The type is corrected in the live configuration, not just for this write, because it indexes
    // the name table on the next line.
    if (G_engineCfg.engineType < 0 || G_engineCfg.engineType >= ENGINE_TYPE_COUNT) G_engineCfg.engineType = 0;
    StageCfgPair(n++, "ENGINE_TYPE", "%s", G_engineTypes[G_engineCfg.engineType].name);
    char key[kCfgTextSize];
    // Advances n with each pair, so the pairs lie without gaps and n ends as the count returned.
    auto stage = [&](int32_t inst, const char* field, int32_t v) {
        snprintf(key, sizeof key, "%s.%s", G_instKeys[inst], field);
        StageCfgPair(n++, key, "%d", static_cast<int>(v));
    };
    const INST_LIMITS& fc = G_instLimits[FUEL_COMP];
    // The fuel computer's words are staged one by one, zeros included. GREEN_LOW carries
    // YELLOW_LOW and CROSSCHECK_LIMIT carries SHIFT_ADJ; kSpecialKeys leads both back to the same
    // words on reading.
    stage(FUEL_COMP, "GREEN_LOW", fc.YELLOW_LOW);
    stage(FUEL_COMP, "RED_LOW", fc.RED_LOW);
    stage(FUEL_COMP, "CROSSCHECK_LIMIT", fc.SHIFT_ADJ);
    stage(FUEL_COMP, "AUDIO", fc.AUDIO);
    stage(FUEL_COMP, "ENABLE", fc.ENABLE);
    stage(FUEL_COMP, "UNITS", fc.UNITS);
    for (int32_t inst = RPM; inst < INST_COUNT; ++inst) {
        INST_LIMITS& l = G_instLimits[inst];
        for (int f = 0; f < kInstFieldCount; ++f) {
            const int32_t v = *LimitWord(l, f);
            const char* field = G_instFieldKeys[f];
            // TIT_2 is written with the ENABLE of TIT_1, and even when that is 0, since kTit2Words
            // expects the key. The continue keeps it from being staged a second time below.
            if (inst == TIT_2 && f == F_ENABLE) {
                stage(inst, field, G_instLimits[TIT_1].ENABLE);
                continue;
            }
            const bool always = f == F_UNITS && inst != RPM;
            // Zero words are left out to keep the file short, except UNITS, which EngineCfgMissing
            // uses as the sign that an instrument's block is whole.
            if (v == 0 && !always) continue;
            if (inst == RPM) {
                // The names chosen here must exist in kSpecialKeys for the same instrument and
                // word, or the value would be written but not read back.
                if (f == F_YELLOW_LOW) field = "YELLOW_MID_TOP";
                if (f == F_RED_LOW) field = "YELLOW_MID_BOT";
                if (f == F_SHIFT_ADJ) field = "PULSES_PER_2REVS";
            } else if (inst == FUEL_FLOW) {
                if (f == F_SHIFT_ADJ) field = "K_FACTOR";
                if (f == F_SCALE_FCTR) field = "INJ_DELAY";
                if (f == F_GAUGE_TYPE) field = "SENSOR_TYPE";
            }
            stage(inst, field, v);
        }
    }
    return n;
}

bool WriteEngineCfgFile() {
    const int n = StageEngineCfg();
    // A result above 0 counts as written; anything else shows the error message and returns false.
    const bool ok = writedatabyline(n, CFG_ENGINE, CFG_EXT_QXD) > 0;
    WriteMessage(ok, "ENGINE.QXD");
    if (ok) WriteLogCfgSD();
    return ok;
}

void ParseEngineCfg() {
    // Set before the search, so pairs without an ENGINE_TYPE key select the standard four-cylinder
    // type and do not keep the former one.
    G_engineCfg.engineType = ENGINE_STD_4CYL;
    const int pairs = StagedPairs();
    for (int p = 0; p < pairs; ++p) {
        if (strcasecmp(G_cfgKeys[p], "ENGINE_TYPE") == 0) {
            G_engineCfg.engineType = EngineTypeOf(G_cfgValues[p]);
            break;
        }
    }
    // The first pair of each key of each instrument, then applied in the
    // order in which the keys win.
    static int16_t first[INST_COUNT][kKeySlots];
    // The table is static and still holds the pair numbers of the last call, so it has to be reset
    // each time. -1 means that no pair gave this key.
    for (auto& row : first)
        for (int16_t& s : row) s = -1;
    for (int p = 0; p < pairs; ++p) {
        const char* field = nullptr;
        const int32_t inst = KeyInstrument(G_cfgKeys[p], &field);
        if (inst < 0) continue;
        const int slot = KeySlot(inst, field);
        // Only an empty slot is filled, so the first of several equal keys wins.
        if (slot >= 0 && first[inst][slot] < 0) first[inst][slot] = static_cast<int16_t>(p);
    }
    for (int32_t inst = kFirstEngineInst; inst < INST_COUNT; ++inst) {
        INST_LIMITS& l = G_instLimits[inst];
        // Rising slots give the order of precedence, wherever the keys stand in the file. For RPM
        // with YELLOW_LOW 100, GREEN_LOW 2000 and YELLOW_MID_TOP 2500, the word is set three times
        // and ends at 2500.
        for (int slot = 0; slot < kKeySlots; ++slot) {
            const int p = first[inst][slot];
            // A word without a key keeps the value it had before the parse.
            if (p < 0) continue;
            const int word = slot < kInstFieldCount ? slot : kSpecialKeys[slot - kInstFieldCount].word;
            *LimitWord(l, word) = ParseNumber(G_cfgValues[p]);
        }
        // Runs whether or not the file held an RPM key, so a pulse count of 0 becomes 2 in any
        // case.
        if (inst == RPM && l.SHIFT_ADJ == 0) l.SHIFT_ADJ = 2;
    }
}

namespace {

// The M14 engines' fourteen thermocouples: the first EGT and CHT entries are
// copied to the inputs the cylinder map gives them (9 EGT + 5 CHT, or 5 + 9).
// Returns false for every other engine type.
template <typename T>
bool SpreadM14Thermocouples(T* table) {
    const int32_t type = G_engineCfg.engineType;
    if (type != ENGINE_M14_9EGT && type != ENGINE_M14_9CHT) return false;
    // Row 1 belongs to the nine-EGT type and row 0 to the nine-CHT type, the same choice
    // InitEngineType stores in cylMap.
    const int32_t* row = G_cylMap[type == ENGINE_M14_9EGT ? 1 : 0];
    const int egts = type == ENGINE_M14_9EGT ? 9 : 5;
    // The sources first: the map also lists EGT_1 and CHT_1 among the targets.
    const T egt = table[EGT_1];
    const T cht = table[CHT_1];
    // The first egts entries of the row receive the EGT record, the rest the CHT record. With nine
    // EGT, entries 0..8 take egt and 9..13 take cht.
    for (int i = 0; i < kThermocoupleCount; ++i) table[row[i]] = i < egts ? egt : cht;
    G_engineCfg.numEgt = egts;
    G_engineCfg.numCht = kThermocoupleCount - egts;
    return true;
}

}  // namespace

// Reads the file, applies it, then repairs and derives words. Everything after the parse runs
// whatever the result of the read, so the words are also bounded after a refusal.
void LoadEngineCfgFile() {
    // A refused file leaves the words (and the type) as they were, as a file
    // that cannot be read does; the values then read as failed.
    const EngineFileRead read = ReadEngineFile(kEngineCfgRules);
    if (read == ENG_READ_GOOD) G_modules[MOD_ENG].present = 1;
    // An absent file is parsed too, so that the defaults set by ParseEngineCfg, such as the RPM
    // pulse count, still take effect.
    if (read == ENG_READ_GOOD || read == ENG_READ_ABSENT) ParseEngineCfg();

    for (int32_t inst : {TANK_1, TANK_2, TANK_3}) RepairLimits(inst, 0, 3000);
    for (int32_t inst : {CARB_TEMP, OIL_TEMP}) RepairLimits(inst, -1000, 5000);
    for (int32_t inst : {AMPS_SHUNT, AMPS_HALL}) RepairLimits(inst, -2000, 2000);

    // These three have a fixed scale of 0..1000, so any MAX or MIN from the file is overwritten.
    for (int32_t inst : {ELEV_TRIM, AIL_TRIM, FLAP_ANG}) {
        G_instLimits[inst].MAX = 1000;
        G_instLimits[inst].MIN = 0;
    }
    INST_LIMITS& fc = G_instLimits[FUEL_COMP];
    fc.GAUGE_TYPE = fc.GAUGE_TYPE != 0 ? 9 : 8;
    INST_LIMITS& ff = G_instLimits[FUEL_FLOW];
    // All fuel quantities follow the unit of the fuel flow; a UNITS key of the tanks or the fuel
    // computer has no lasting effect.
    for (int32_t inst : {FUEL_COMP, TANK_1, TANK_2, TANK_3, TANK_4}) G_instLimits[inst].UNITS = ff.UNITS;
    if (ff.SHIFT_ADJ == 0) ff.SHIFT_ADJ = 680;
    // A value outside 11..2000 is replaced by 1000, not by the nearer bound, so 10 ends as 1000.
    if (!InRange(ff.SCALE_FCTR, 11, 2000)) ff.SCALE_FCTR = 1000;
    // Only the first channel of each kind is repaired, because its record is copied to the others
    // further down.
    for (int32_t inst : {EGT_1, CHT_1})
        if (G_instLimits[inst].GAUGE_TYPE > 1 || G_instLimits[inst].GAUGE_TYPE < 0) G_instLimits[inst].GAUGE_TYPE = 1;
    INST_LIMITS& shunt = G_instLimits[AMPS_SHUNT];
    INST_LIMITS& hall = G_instLimits[AMPS_HALL];
    // Equal settings are resolved to one leading sensor; different ones are left alone. Both at 1
    // become shunt 1 and hall 0, both at 2 become shunt 1 and hall 2, and any other equal pair
    // except 0 becomes shunt 1 and hall 0.
    if (shunt.ENABLE == hall.ENABLE) {
        switch (shunt.ENABLE) {
            case 0: break;
            case 1: hall.ENABLE = 0; break;
            case 2: shunt.ENABLE = 1; break;
            default:
                shunt.ENABLE = 1;
                hall.ENABLE = 0;
                break;
        }
    }

    const int32_t type = G_engineCfg.engineType;
    // The M14 types spread their records by the cylinder map and must return here, or the copies
    // below would overwrite the mapped inputs.
    if (SpreadM14Thermocouples(G_instLimits)) return;
    // The copies follow the repairs so that the repaired words are spread, and come before the
    // silencing, since a copied record brings its ENABLE and AUDIO along.
    for (int32_t inst = EGT_2; inst <= EGT_6; ++inst) CopyLimits(EGT_1, inst);
    CopyLimits(TIT_1, TIT_2);
    for (int32_t inst = CHT_2; inst <= CHT_6; ++inst) CopyLimits(CHT_1, inst);
    switch (type) {
        case ENGINE_STD_4CYL:
        case ENGINE_4CYL_1TURBO:
        case ENGINE_4CYL_2TURBO:
            SilenceChannels(EGT_5, EGT_6, CHT_5, CHT_6);
            break;
        case ENGINE_ROTAX:
            // Leaves EGT 1 and 2 and CHT 1 and 2 as they are.
            SilenceChannels(EGT_3, EGT_6, CHT_3, CHT_6);
            break;
        case ENGINE_SUBARU:
            // The first range runs by number from EGT_1 through TIT_2, so the silencing depends on
            // the order of the instrument numbers.
            SilenceChannels(EGT_1, TIT_2, CHT_1, CHT_6);
            break;
        default:
            break;
    }
}

bool WriteEngineCalFile() {
    // Set 0 goes through the shared curve staging, so the keys written are those ApplyCalCurveKeys
    // reads back.
    const int n = StageCalKeys(CFG_SET_ENGINE);
    const bool ok = writedatabyline(n, CFG_ENGINE, CFG_EXT_QXC) > 0;
    WriteMessage(ok, "ENGINE.QXC");
    return ok;
}

void LoadEngineCalFile() {
    const EngineFileRead read = ReadEngineFile(kEngineCalRules);
    // A refused or empty file leaves the curves untouched; for an absent one the call still
    // rebuilds them.
    if (read == ENG_READ_GOOD || read == ENG_READ_ABSENT) {
        ApplyCalCurveKeys(CFG_SET_ENGINE);
    }
}

// Derives the channel counts and the TIT switches from the engine type, which must be loaded by
// then. It overrides the TIT ENABLE words of the file, so loading the configuration again
// afterwards would replace them.
void InitEngineType() {
    ENGINE_CFG& e = G_engineCfg;
    G_instLimits[TIT_1].ENABLE = 0;
    G_instLimits[TIT_2].ENABLE = 0;
    // The M14 branch does not set this count, so it stays 0 there although both TIT entries are
    // enabled.
    e.numTit = 0;
    const int32_t type = e.engineType;
    switch (type) {
        case ENGINE_M14_9EGT:
        case ENGINE_M14_9CHT:
            e.numEgt = G_engineTypes[type].numEgt;
            e.numCht = G_engineTypes[type].numCht;
            e.cylMap = type == ENGINE_M14_9EGT ? 1 : 0;
            G_instLimits[TIT_1].ENABLE = 1;
            G_instLimits[TIT_2].ENABLE = 1;
            break;
        default: {
            const ENGINE_TYPE_DESC& d = G_engineTypes[NormalType(type)];
            e.numEgt = d.numEgt;
            e.numCht = d.numCht;
            e.numTit = d.numTit;
            // One turbine probe enables TIT_1 alone, two enable both; with none, both stay off
            // from the reset above.
            if (d.numTit >= 1) G_instLimits[TIT_1].ENABLE = 1;
            if (d.numTit >= 2) G_instLimits[TIT_2].ENABLE = 1;
            break;
        }
    }
    // These types force the cylinder gauge type to 0; for the others the stored choice stands.
    if (type == ENGINE_ROTAX || type == ENGINE_M14_9EGT || type == ENGINE_M14_9CHT || e.numTit != 0)
        G_NVRam.cylGaugeType = 0;
    SysLog("INFO: Engine Type: %s, %d EGT, %d CHT, %d TIT\n", G_engineTypes[NormalType(type)].name,
           static_cast<int>(e.numEgt), static_cast<int>(e.numCht), static_cast<int>(e.numTit));
    e.typeLogged = 1;
}

// Writes one block per kind, taken from the record of its first channel; the other channels are
// copies and are not stored.
bool WriteEgtChtCalFile() {
    ClearCfgPairs();
    int n = 0;
    char key[kCfgTextSize];
    for (const CurveKind& kind : kCurveKinds) {
        INST_CAL& c = G_instCal[kind.inst];
        // The count is corrected in the live record, which bounds the point loop below to the 24
        // entries of the array.
        if (c.NUM_CAL_PTS < 0) c.NUM_CAL_PTS = 0;
        if (c.NUM_CAL_PTS > kCalMaxPoints) c.NUM_CAL_PTS = kCalMaxPoints;
        auto stage = [&](const char* field, int32_t v) {
            snprintf(key, sizeof key, "%s.%s", kind.key, field);
            StageCfgPair(n++, key, "%d", static_cast<int>(v));
        };
        stage("NUM_CAL_PTS", c.NUM_CAL_PTS);
        // The slopes go with the AD value: when it is 0 all three words are left out, even if a
        // slope is set.
        if (c.TEMP_CAL_AD_VALUE != 0) {
            stage("TEMP_CAL_AD_VALUE", c.TEMP_CAL_AD_VALUE);
            stage("HI_TEMP_SLOPE", c.HI_TEMP_SLOPE);
            stage("LOW_TEMP_SLOPE", c.LOW_TEMP_SLOPE);
        }
        // Point numbers in the file start at 1, array entries at 0. Each point counted gets both
        // of its keys, as CalPointsMissing demands when the file is read.
        for (int k = 1; k <= c.NUM_CAL_PTS; ++k) {
            snprintf(key, sizeof key, "%s.%s%d", kind.key, "DISPLAY_VALUE_", k);
            StageCfgPair(n++, key, "%d", static_cast<int>(c.points[k - 1].DISPLAY_VALUE));
            snprintf(key, sizeof key, "%s.%s%d", kind.key, "AD_VALUE_", k);
            StageCfgPair(n++, key, "%d", static_cast<int>(c.points[k - 1].AD_VALUE));
        }
    }
    const bool ok = writedatabyline(n, kCfgFileEgtCht, CFG_EXT_QXC) > 0;
    WriteMessage(ok, "EGTCHT.QXC");
    return ok;
}

// Fills the three first-channel records, then spreads them by engine type: through the cylinder
// map for the M14 types, otherwise to the remaining channels of each kind.
void ParseEgtChtCal() {
    for (const CurveKind& kind : kCurveKinds) ParseCurveKind(kind);
    if (SpreadM14Thermocouples(G_instCal)) return;
    for (int32_t inst = EGT_2; inst <= EGT_6; ++inst) CopyCurve(EGT_1, inst);
    // Copying the whole record after ParseCurveKind carries the corrected count along with the
    // points.
    CopyCurve(TIT_1, TIT_2);
    for (int32_t inst = CHT_2; inst <= CHT_6; ++inst) CopyCurve(CHT_1, inst);
}

// Needs the engine type in place beforehand, because ParseEgtChtCal chooses the way of spreading
// by it.
void LoadEgtChtCalFile() {
    const EngineFileRead read = ReadEngineFile(kEgtChtRules);
    if (read != ENG_READ_GOOD && read != ENG_READ_ABSENT) return;  // the curves stay as they were
    ParseEgtChtCal();
    for (const CurveKind& kind : kCurveKinds) ParseCurveKind(kind);
    for (int32_t inst = EGT_2; inst <= EGT_6; ++inst) CopyCurve(EGT_1, inst);
    CopyCurve(TIT_1, TIT_2);
    for (int32_t inst = CHT_2; inst <= CHT_6; ++inst) CopyCurve(CHT_1, inst);
}
