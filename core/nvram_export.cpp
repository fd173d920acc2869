// Text export of the settings record: cfg/NVRAM.QXD, 67 "KEY, value" lines,
// and its import (the recovery when both binary copies are bad, and the
// configuration restore). Both work from the field table: every value read
// back is checked against its field's range before it is stored.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cfgfile.h"
#include "core/nvram.h"
#include "core/nvram_fields.h"
#include "core/syslog.h"

namespace {

// The exported fields in file order.
struct ExportOrder {
    const NVField* line[kNVRamExportPairs] = {};
    ExportOrder() {
        for (int i = 0; i < G_nvFieldCount; ++i)
            if (G_nvFields[i].line >= 0 && G_nvFields[i].line < kNVRamExportPairs)
                line[G_nvFields[i].line] = &G_nvFields[i];
    }
};

const ExportOrder& Order() {
    static const ExportOrder order;
    return order;
}

// A value of a floating-point field as it is written: the stored value when it
// is valid, else the field's default (a NaN or a huge value from a damaged
// record never reaches the integer conversions).
double ExportedNumber(const NVField& f) {
    const double v = NVFieldGet(&G_NVRam, f);
    return NVFieldValid(f, v) ? v : f.def;
}

// Rounded half away from zero; the argument is bounded by its field's range.
long long Rounded(double v) { return std::llround(v); }

void FormatValue(const NVField& f, char* out, size_t size) {
    switch (f.text) {
        case NVText::None:
        case NVText::Decimal:
        case NVText::Version:
            snprintf(out, size, "%lld", static_cast<long long>(NVFieldGet(&G_NVRam, f)));
            break;
        case NVText::Degrees: {
            const long long n = Rounded(ExportedNumber(f) * 10000.0);
            const long long a = n < 0 ? -n : n;
            snprintf(out, size, "%s%lld.%04lld", n < 0 ? "-" : "", a / 10000, a % 10000);
            break;
        }
        case NVText::Whole:
            snprintf(out, size, "%lld", Rounded(ExportedNumber(f)));
            break;
        case NVText::Tenths:
            snprintf(out, size, "%lld", Rounded(ExportedNumber(f) * 10.0));
            break;
        case NVText::CylGauge:
            snprintf(out, size, "%s", NVFieldGet(&G_NVRam, f) == 0 ? "BAR" : "ENG");
            break;
        case NVText::Percent:
            snprintf(out, size, "%lld", Rounded(NVFieldGet(&G_NVRam, f) / 10.0));
            break;
        case NVText::Bit0:
            snprintf(out, size, "%d", static_cast<int>(NVFieldGet(&G_NVRam, f)) & 1);
            break;
        case NVText::Bit1:
            snprintf(out, size, "%d", (static_cast<int>(NVFieldGet(&G_NVRam, f)) >> 1) & 1);
            break;
    }
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A base-10 integer after leading blanks and before trailing ones, and nothing
// else; false for no digits, junk or a number beyond 64 bits.
bool ParseInteger(const char* text, double* out) {
    while (Blank(*text)) ++text;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE) return false;
    while (Blank(*end)) ++end;
    if (*end != '\0') return false;
    *out = static_cast<double>(v);
    return true;
}

bool ParseDecimal(const char* text, double* out) {
    while (Blank(*text)) ++text;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    while (Blank(*end)) ++end;
    if (*end != '\0') return false;
    *out = v;
    return true;
}

// Stores one value of the export into the record image, in the field's units.
// False, with the record unchanged, when the text is not a value of the field.
bool ApplyValue(NVRAM_RECORD& rec, const NVField& f, const char* text) {
    double v = 0;
    switch (f.text) {
        case NVText::None:
            return false;
        case NVText::Decimal:
        case NVText::Version:
            if (!ParseInteger(text, &v) || !NVFieldValid(f, v)) return false;
            NVFieldSet(&rec, f, v);
            return true;
        case NVText::Degrees:
            if (!ParseDecimal(text, &v) || !NVFieldValid(f, v)) return false;
            NVFieldSet(&rec, f, v);
            return true;
        case NVText::Whole:
            if (!ParseInteger(text, &v) || !NVFieldValid(f, v)) return false;
            NVFieldSet(&rec, f, v);
            return true;
        case NVText::Tenths:
            if (!ParseInteger(text, &v) || !NVFieldValid(f, v * 0.1)) return false;
            NVFieldSet(&rec, f, static_cast<float>(v) * 0.1f);  // hours, as the count of tenths x 0.1
            return true;
        case NVText::CylGauge:
            while (Blank(*text)) ++text;
            NVFieldSet(&rec, f, *text == 'B' ? 0 : 1);  // only an upper-case B means BAR
            return true;
        case NVText::Percent:
            if (!ParseInteger(text, &v) || !NVFieldValid(f, v * 10.0)) return false;
            NVFieldSet(&rec, f, v * 10.0);
            return true;
        case NVText::Bit0:
        case NVText::Bit1: {
            if (!ParseInteger(text, &v)) return false;
            const int bit = f.text == NVText::Bit0 ? 1 : 2;
            int byte = static_cast<int>(NVFieldGet(&rec, f));
            byte = v != 0 ? (byte | bit) : (byte & ~bit);
            NVFieldSet(&rec, f, byte);
            return true;
        }
    }
    return false;
}

const NVField* FindKey(const char* key) {
    if (strcasecmp(key, "SVN_DISABLE") == 0) key = "SVN_ENABLE";  // read like SVN_ENABLE
    return NVFieldByKey(key);
}

}  // namespace

int ExportNVRam() {
    ClearCfgPairs();
    for (int i = 0; i < kNVRamExportPairs; ++i) {
        const NVField* f = Order().line[i];
        if (f == nullptr) continue;
        snprintf(G_cfgKeys[i], kCfgTextSize, "%s", f->key);
        FormatValue(*f, G_cfgValues[i], kCfgTextSize);
    }
    return writedatabyline(kNVRamExportPairs, CFG_NVRAM, CFG_EXT_QXD);
}

int LoadNVRamExport() {
    ClearCfgPairs();
    if (readdatabyline(CFG_NVRAM, CFG_EXT_QXD) == 0) return 0;
    // Staged on a copy: a file that is not an export leaves the record untouched.
    NVRAM_RECORD rec = G_NVRam;
    int applied = 0;
    unsigned versionKeys = 0;
    for (int i = 0; i < G_cfgNumPairs; ++i) {
        const NVField* f = FindKey(G_cfgKeys[i]);
        if (f == nullptr) continue;
        if (!ApplyValue(rec, *f, G_cfgValues[i])) {
            const char* shown = G_cfgValues[i];
            while (Blank(*shown)) ++shown;
            SysLog("ERROR: NVRAM.QXD %s out-of-range: %.40s\n", f->key, shown);
            continue;
        }
        ++applied;
        if (f->text == NVText::Version) versionKeys |= 1u << (f->line - 1);
    }
    if (versionKeys != 7u) {
        SysLog("ERROR: NVRAM.QXD holds no software version, not a settings export\n");
        return -1;
    }
    G_NVRam = rec;
    return applied;
}

int ImportNVRam() {
    int n = LoadNVRamExport();
    WriteNVRam(1);
    return n;
}
