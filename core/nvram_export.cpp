// Text export of the settings record: cfg/NVRAM.QXD, 67 "KEY, value" lines,
// and its import (the recovery when both binary copies are bad, and the
// configuration restore).
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cfgfile.h"
#include "core/nvram.h"

namespace {

enum class Kind {
    Signed,    // decimal, signed field of `width` bytes
    Unsigned,  // decimal, unsigned field of `width` bytes
    Version,   // decimal, exported only
    Degrees,   // float32 degrees with four decimals
    Gallons,   // float64, whole gallons
    Tenths,    // float32 hours, as tenths
    CylGauge,  // "BAR" / "ENG"
    Dim,       // dimLevel as percent
    SvnBit0,   // bit 0 of svnFlags
    SvnBit1,   // bit 1 of svnFlags
};

struct ExportKey {
    const char* key;
    Kind kind;
    size_t offset;
    int width;
};

#define NV_FIELD(f) offsetof(NVRAM_RECORD, f), static_cast<int>(sizeof(NVRAM_RECORD::f))
constexpr size_t kGains = offsetof(NVRAM_RECORD, apGains);
constexpr size_t Gain(int controller, int term) { return kGains + 2 * ApGainIndex(controller, term); }

// File order of NVRAM.QXD.
constexpr ExportKey kExportKeys[kNVRamExportPairs] = {
    {"SERIAL_NUM", Kind::Unsigned, NV_FIELD(serialNum)},
    {"MAJOR_REL", Kind::Version, NV_FIELD(majorRel)},
    {"MINOR_REL", Kind::Version, NV_FIELD(minorRel)},
    {"BUG_FIX", Kind::Version, NV_FIELD(bugFix)},
    {"ADMIN_USER", Kind::Signed, NV_FIELD(adminUser)},
    {"CLOCK_FORMAT", Kind::Unsigned, NV_FIELD(clockFormat)},
    {"MASTER_VOLUME", Kind::Signed, NV_FIELD(masterVolume)},
    {"SCREEN_CONFIG", Kind::Signed, NV_FIELD(screenConfig)},
    {"SCREEN_ENABLE", Kind::Unsigned, NV_FIELD(screenEnable)},
    {"SERIAL_DEBUG_ON", Kind::Signed, NV_FIELD(serialDebugOn)},
    {"NET_DEBUG_LOGS_ON", Kind::Signed, NV_FIELD(netDebugLogsOn)},
    {"LAST_LATITUDE", Kind::Degrees, NV_FIELD(lastLatitude)},
    {"LAST_LONGITUDE", Kind::Degrees, NV_FIELD(lastLongitude)},
    {"WRITECOUNT", Kind::Unsigned, NV_FIELD(writeCount)},
    {"ERRORCOUNT", Kind::Unsigned, NV_FIELD(errorCount)},
    {"ERASECOUNT", Kind::Unsigned, NV_FIELD(eraseCount)},
    {"GALS_USED", Kind::Gallons, NV_FIELD(galsUsed)},
    {"GALS_REM", Kind::Gallons, NV_FIELD(galsRem)},
    {"HOBBS_TIME", Kind::Tenths, NV_FIELD(hobbsTime)},
    {"TACH_TIME", Kind::Tenths, NV_FIELD(tachTime)},
    {"TODAY_TIME", Kind::Tenths, NV_FIELD(todayTime)},
    {"TODAY_DATE", Kind::Signed, NV_FIELD(todayDate)},
    {"LAST_FLIGHT", Kind::Tenths, NV_FIELD(lastFlight)},
    {"CYL_GAUGE_TYPE", Kind::CylGauge, NV_FIELD(cylGaugeType)},
    {"OAT_UNITS", Kind::Signed, NV_FIELD(oatUnits)},
    {"WINDS_GAUGE_ON", Kind::Signed, NV_FIELD(windsGaugeOn)},
    {"DALT_GAUGE_ON", Kind::Signed, NV_FIELD(daltGaugeOn)},
    {"TAS_GAUGE_ON", Kind::Signed, NV_FIELD(tasGaugeOn)},
    {"PITCH_ADJ", Kind::Signed, NV_FIELD(pitchAdj)},
    {"HEADING_ADJ", Kind::Signed, NV_FIELD(headingAdj)},
    {"ROLL_ADJ", Kind::Signed, NV_FIELD(rollAdj)},
    {"AHRS_DEBUG", Kind::Signed, NV_FIELD(ahrsDebug)},
    {"TARGET_TYPE", Kind::Signed, NV_FIELD(targetType)},
    {"ROLL_SCALE_ON", Kind::Signed, NV_FIELD(rollScaleOn)},
    {"HEADING_ON", Kind::Signed, NV_FIELD(headingOn)},
    {"AOA_GAUGE_ON", Kind::Signed, NV_FIELD(aoaGaugeOn)},
    {"AOA_DECLUTTER_ON", Kind::Signed, NV_FIELD(aoaDeclutterOn)},
    {"DIM_PERCENT", Kind::Dim, NV_FIELD(dimLevel)},
    {"G_METER_ON", Kind::Signed, NV_FIELD(gMeterOn)},
    {"GMETER_MAX", Kind::Signed, NV_FIELD(gMeterMax)},
    {"GMETER_MIN", Kind::Signed, NV_FIELD(gMeterMin)},
    {"AP_MIN_SPD", Kind::Unsigned, NV_FIELD(apMinSpd)},
    {"AP_MAX_SPD", Kind::Unsigned, NV_FIELD(apMaxSpd)},
    {"AP_LAT_PGAIN", Kind::Unsigned, Gain(0, 1), 2},
    {"AP_LAT_IGAIN", Kind::Unsigned, Gain(0, 2), 2},
    {"AP_LAT_DGAIN", Kind::Unsigned, Gain(0, 3), 2},
    {"AP_LAT_IRANGE", Kind::Unsigned, Gain(0, 0), 2},
    {"AP_ALTHOLD_PGAIN", Kind::Unsigned, Gain(1, 1), 2},
    {"AP_ALTHOLD_IGAIN", Kind::Unsigned, Gain(1, 2), 2},
    {"AP_ALTHOLD_DGAIN", Kind::Unsigned, Gain(1, 3), 2},
    {"AP_ALTHOLD_IRANGE", Kind::Unsigned, Gain(1, 0), 2},
    {"AP_VSHOLD_PGAIN", Kind::Unsigned, Gain(2, 1), 2},
    {"AP_VSHOLD_IGAIN", Kind::Unsigned, Gain(2, 2), 2},
    {"AP_VSHOLD_DGAIN", Kind::Unsigned, Gain(2, 3), 2},
    {"AP_VSHOLD_IRANGE", Kind::Unsigned, Gain(2, 0), 2},
    {"AP_APROACH_PGAIN", Kind::Unsigned, Gain(3, 1), 2},
    {"AP_APROACH_IGAIN", Kind::Unsigned, Gain(3, 2), 2},
    {"AP_APROACH_DGAIN", Kind::Unsigned, Gain(3, 3), 2},
    {"AP_APROACH_IRANGE", Kind::Unsigned, Gain(3, 0), 2},
    {"AP_PITCH_PGAIN", Kind::Unsigned, Gain(4, 1), 2},
    {"AP_PITCH_IGAIN", Kind::Unsigned, Gain(4, 2), 2},
    {"AP_PITCH_DGAIN", Kind::Unsigned, Gain(4, 3), 2},
    {"AP_PITCH_IRANGE", Kind::Unsigned, Gain(4, 0), 2},
    {"SVN_ENABLE", Kind::SvnBit0, NV_FIELD(svnFlags)},
    {"SVN_ALT_MODE", Kind::Unsigned, NV_FIELD(svnAltMode)},
    {"SVN_TAWS_ENABLE", Kind::SvnBit1, NV_FIELD(svnFlags)},
    {"SVN_TAWS_MINSPD", Kind::Unsigned, NV_FIELD(svnTawsMinSpd)},
};
#undef NV_FIELD

uint8_t* RecordBytes() { return reinterpret_cast<uint8_t*>(&G_NVRam); }

int64_t LoadInt(size_t offset, int width, bool isSigned) {
    const uint8_t* p = RecordBytes() + offset;
    uint64_t u = 0;
    for (int i = width - 1; i >= 0; --i) u = (u << 8) | p[i];
    if (isSigned && width < 8 && (u >> (width * 8 - 1)) & 1u) u |= ~uint64_t{0} << (width * 8);
    return static_cast<int64_t>(u);
}

void StoreInt(size_t offset, int width, int64_t value) {
    uint8_t* p = RecordBytes() + offset;
    uint64_t u = static_cast<uint64_t>(value);
    for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

template <typename T>
T LoadAs(size_t offset) {
    T v;
    std::memcpy(&v, RecordBytes() + offset, sizeof v);
    return v;
}

template <typename T>
void StoreAs(size_t offset, T v) {
    std::memcpy(RecordBytes() + offset, &v, sizeof v);
}

// Base-10 conversion after leading blanks; what does not fit wraps into the
// field's width.
int64_t ParseInt(const char* text) { return std::strtoll(text, nullptr, 10); }

void FormatDegrees(char* out, size_t size, float degrees) {
    long n = std::lround(static_cast<double>(degrees) * 10000.0);
    long a = n < 0 ? -n : n;
    snprintf(out, size, "%s%ld.%04ld", n < 0 ? "-" : "", a / 10000, a % 10000);
}

void FormatValue(const ExportKey& k, char* out, size_t size) {
    switch (k.kind) {
        case Kind::Signed:
        case Kind::Version:
            snprintf(out, size, "%lld", static_cast<long long>(LoadInt(k.offset, k.width, true)));
            break;
        case Kind::Unsigned:
            snprintf(out, size, "%lld", static_cast<long long>(LoadInt(k.offset, k.width, false)));
            break;
        case Kind::Degrees:
            FormatDegrees(out, size, LoadAs<float>(k.offset));
            break;
        case Kind::Gallons:
            snprintf(out, size, "%ld", std::lround(LoadAs<double>(k.offset)));
            break;
        case Kind::Tenths:
            snprintf(out, size, "%ld", std::lround(static_cast<double>(LoadAs<float>(k.offset)) * 10.0));
            break;
        case Kind::CylGauge:
            snprintf(out, size, "%s", LoadAs<int32_t>(k.offset) == 0 ? "BAR" : "ENG");
            break;
        case Kind::Dim:
            snprintf(out, size, "%ld", std::lround(LoadAs<int32_t>(k.offset) / 10.0));
            break;
        case Kind::SvnBit0:
            snprintf(out, size, "%d", G_NVRam.svnFlags & 1);
            break;
        case Kind::SvnBit1:
            snprintf(out, size, "%d", (G_NVRam.svnFlags >> 1) & 1);
            break;
    }
}

void ApplyValue(const ExportKey& k, const char* value) {
    switch (k.kind) {
        case Kind::Signed:
        case Kind::Unsigned:
            StoreInt(k.offset, k.width, ParseInt(value));
            break;
        case Kind::Version:
            break;  // the version is never read back
        case Kind::Degrees:
            StoreAs<float>(k.offset, static_cast<float>(std::strtod(value, nullptr)));
            break;
        case Kind::Gallons:
            StoreAs<double>(k.offset, static_cast<double>(ParseInt(value)));
            break;
        case Kind::Tenths:
            StoreAs<float>(k.offset, static_cast<float>(static_cast<int32_t>(ParseInt(value))) * 0.1f);
            break;
        case Kind::CylGauge: {
            const char* p = value;
            while (*p == ' ' || *p == '\t') ++p;
            StoreAs<int32_t>(k.offset, *p == 'B' ? 0 : 1);
            break;
        }
        case Kind::Dim:
            StoreAs<int32_t>(k.offset, static_cast<int32_t>(ParseInt(value)) * 10);
            break;
        case Kind::SvnBit0:
        case Kind::SvnBit1: {
            const uint8_t bit = k.kind == Kind::SvnBit0 ? 1 : 2;
            if (ParseInt(value) != 0)
                G_NVRam.svnFlags |= bit;
            else
                G_NVRam.svnFlags &= static_cast<uint8_t>(~bit);
            break;
        }
    }
}

const ExportKey* FindKey(const char* key) {
    if (strcasecmp(key, "SVN_DISABLE") == 0) key = "SVN_ENABLE";  // read like SVN_ENABLE
    for (const ExportKey& k : kExportKeys)
        if (strcasecmp(key, k.key) == 0) return &k;
    return nullptr;
}

}  // namespace

int ExportNVRam() {
    ClearCfgPairs();
    for (int i = 0; i < kNVRamExportPairs; ++i) {
        snprintf(G_cfgKeys[i], kCfgTextSize, "%s", kExportKeys[i].key);
        FormatValue(kExportKeys[i], G_cfgValues[i], kCfgTextSize);
    }
    return writedatabyline(kNVRamExportPairs, CFG_NVRAM, CFG_EXT_QXD);
}

int LoadNVRamExport() {
    ClearCfgPairs();
    readdatabyline(CFG_NVRAM, CFG_EXT_QXD);
    for (int i = 0; i < G_cfgNumPairs; ++i) {
        const ExportKey* k = FindKey(G_cfgKeys[i]);
        if (k != nullptr) ApplyValue(*k, G_cfgValues[i]);
    }
    return G_cfgNumPairs;
}

int ImportNVRam() {
    int n = LoadNVRamExport();
    WriteNVRam(1);
    return n;
}
