// The engine's files read whole or refused: the line checks of the key/value
// layer, then each file's own keys, values and calibration points.
#include "engine/cfgread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cfgfile.h"
#include "core/syslog.h"
#include "engine/engine.h"

// Decides whether an engine file may be used and remembers the refusals as bits in this word.
// ReadEngineFile stages the file's pairs, then checks each one through the caller's rules and
// finally asks whether a required key is missing. The first failure ends in Refuse, which logs it
// and sets the file's bit; a good or absent file clears the bit. The pairs stay in the shared
// staging arrays even after a refusal, so the caller must look at the result and apply them before
// another file is staged. EngineValueRefused later turns the bits into an answer for one
// instrument.
uint32_t G_engFilesRefused = 0;

namespace {

// Holds the count to 0..kCfgMaxPairs so that the loops over the staging arrays cannot run past
// their ends.
int StagedPairs() {
    return G_cfgNumPairs < 0 ? 0 : (G_cfgNumPairs > kCfgMaxPairs ? kCfgMaxPairs : G_cfgNumPairs);
}

const char* SkipBlanks(const char* t) {
    while (*t == ' ' || *t == '\t') ++t;
    return t;
}

// A decimal number as the files' readers take it: blanks, a sign, a digit;
// what follows the digits is not read.
bool IsNumber(const char* value) {
    const char* t = SkipBlanks(value);
    if (*t == '+' || *t == '-') ++t;
    return *t >= '0' && *t <= '9';
}

bool IsText(const char* value) {
    const char* t = SkipBlanks(value);
    return *t != '\0' && *t != '\r';
}

uint32_t Bit(EngineFile f) { return 1u << static_cast<uint32_t>(f); }

void Mark(EngineFile f, bool refused) {
    if (refused)
        G_engFilesRefused |= Bit(f);
    else
        G_engFilesRefused &= ~Bit(f);
}

// Logs, marks and returns the result in one call, so each check can end the read with a single
// return. A null key leaves the key out of the log line.
EngineFileRead Refuse(const ENGINE_FILE_RULES& r, int32_t line, const char* what, const char* key) {
    char path[64];
    CfgFilePath(r.nameIndex, r.extIndex, path, sizeof path);
    if (key != nullptr)
        SysLog("ERROR: %s line %d: %s %s, file refused\n", path, static_cast<int>(line), key, what);
    else
        SysLog("ERROR: %s line %d: %s, file refused\n", path, static_cast<int>(line), what);
    Mark(r.file, true);
    return ENG_READ_REFUSED;
}

constexpr const char* kCurveWords[] = {"NUM_CAL_PTS", "TEMP_CAL_AD_VALUE", "HI_TEMP_SLOPE", "LOW_TEMP_SLOPE"};

}  // namespace

const char* FindStagedValue(const char* key) {
    const int n = StagedPairs();
    for (int i = 0; i < n; ++i)
        if (std::strcmp(G_cfgKeys[i], key) == 0) return G_cfgValues[i];
    return nullptr;
}

bool IndexText(const char* text, int32_t first, int32_t last) {
    // An empty text fails here because its terminator is below '0'. "07" fails on the leading
    // zero, while a lone "0" goes on to the range test.
    if (*text < '0' || *text > '9' || (text[0] == '0' && text[1] != '\0')) return false;
    int64_t n = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
        n = n * 10 + (*text - '0');
        // Leaving at the first value above last also keeps n small, so a long run of digits cannot
        // overflow it. With last 24, "250" stops at 25.
        if (n > last) return false;
    }
    return n >= first;
}

bool CalCurveField(const char* field) {
    for (const char* w : kCurveWords)
        if (std::strcmp(field, w) == 0) return true;
    // 14 and 9 are the lengths of the two prefixes. AD_VALUE_24 passes, AD_VALUE_25 and
    // AD_VALUE_01 do not.
    if (std::strncmp(field, "DISPLAY_VALUE_", 14) == 0) return IndexText(field + 14, 1, kCalMaxPoints);
    if (std::strncmp(field, "AD_VALUE_", 9) == 0) return IndexText(field + 9, 1, kCalMaxPoints);
    return false;
}

bool CalPointsMissing(const char* name, int32_t maxPoints, int32_t firstIndex, const char* const* fields,
                      int fieldCount, char* key, size_t size) {
    // The caller's key buffer is also the scratch space for each lookup, so its text means
    // something only when the result is true.
    snprintf(key, size, "%s.NUM_CAL_PTS", name);
    const char* count = FindStagedValue(key);
    if (count == nullptr || !IsNumber(count)) return false;
    const long n = std::strtol(count, nullptr, 10);
    // A count outside 1..maxPoints asks for no points here; correcting such a count is left to the
    // code that applies the pairs.
    if (n < 1 || n > maxPoints) return false;
    for (long m = 0; m < n; ++m) {
        for (int f = 0; f < fieldCount; ++f) {
            snprintf(key, size, "%s.%s%ld", name, fields[f], m + firstIndex);
            if (FindStagedValue(key) == nullptr) return true;
        }
    }
    return false;
}

EngineFileRead ReadEngineFile(const ENGINE_FILE_RULES& r) {
    readdatabyline(r.nameIndex, r.extIndex);
    if (G_cfgRead.found == 0) {
        Mark(r.file, false);
        return ENG_READ_ABSENT;
    }
    if (G_cfgRead.badLine != 0) {
        const EngineFileRead result = Refuse(r, G_cfgRead.badLine, G_cfgRead.badWhat, nullptr);
        // Refuse has already logged and marked the file, so an empty file counts as refused in the
        // mask too; only the returned result tells the two apart.
        return G_cfgNumPairs == 0 && std::strcmp(G_cfgRead.badWhat, "empty") == 0 ? ENG_READ_EMPTY : result;
    }
    const int n = StagedPairs();
    int known = 0;
    for (int i = 0; i < n; ++i) {
        const EngineKeyKind kind = r.keyKind(G_cfgKeys[i]);
        if (kind == ENG_KEY_UNKNOWN) continue;  // another version's key: passed over
        ++known;
        const bool blank = !IsText(G_cfgValues[i]);
        // A blank value is let through for ENG_KEY_NUMBER_OR_BLANK, but any text there must be a
        // number.
        const bool number = kind == ENG_KEY_NUMBER || (kind == ENG_KEY_NUMBER_OR_BLANK && !blank);
        // The cut test comes before the number test, since 125 left over from 1250 would still
        // pass IsNumber.
        if (CfgPairCut(i, number)) return Refuse(r, G_cfgPairLine[i], "cut short", nullptr);
        if (number && !IsNumber(G_cfgValues[i])) return Refuse(r, G_cfgPairLine[i], "has no number", G_cfgKeys[i]);
        if (kind == ENG_KEY_TEXT && blank)
            return Refuse(r, G_cfgPairLine[i], "has no value", G_cfgKeys[i]);
    }
    // A file with pairs but no key of its own is refused instead of being taken as good with
    // nothing to apply.
    if (known == 0) return Refuse(r, 1, "none of the file's keys", nullptr);
    char key[kCfgTextSize];
    // This needs the complete set of pairs, so it runs after the loop; the line logged is the one
    // after the pairs.
    if (r.missingKey != nullptr && r.missingKey(key, sizeof key)) return Refuse(r, CfgLineAfterPairs(), "missing", key);
    Mark(r.file, false);
    return ENG_READ_GOOD;
}

bool EngineFileRefused(EngineFile file) { return (G_engFilesRefused & Bit(file)) != 0; }

bool EngineValueRefused(int32_t inst) {
    // With no refusal on record, no instrument needs the checks below.
    if (G_engFilesRefused == 0) return false;
    if (EngineFileRefused(ENG_FILE_ENGINE_QXD) &&
        ((inst >= RPM && inst <= HP) || inst == THRMCPL_TEMP || inst == COOL_TEMP))
        return true;
    // Reached when the limits file does not already fail the value; each case names the file whose
    // curve or table the value is measured through.
    switch (inst) {
        case MANIFOLD:
        case FUEL_PSI:
        case AMPS_SHUNT:
        case AMPS_HALL:
        case OIL_PSI:
        case OIL_TEMP:
        case CARB_TEMP:
        case ELEV_TRIM:
        case AIL_TRIM:
        case FLAP_ANG:
        case THRMCPL_TEMP:
        case COOL_TEMP:
            return EngineFileRefused(ENG_FILE_ENGINE_QXC);
        case TANK_1:
        case TANK_2:
        case TANK_3:
        case TANK_4:
            return EngineFileRefused(ENG_FILE_TANKS);
        case HP:
            return EngineFileRefused(ENG_FILE_HORSEPWR);
        default:
            return IsThermocouple(inst) && EngineFileRefused(ENG_FILE_EGTCHT);
    }
}
