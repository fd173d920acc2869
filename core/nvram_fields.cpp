// The table of the settings record's fields, in record order.
#include "core/nvram_fields.h"

#include <strings.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/nvram.h"

namespace {

// Where a fresh unit's map starts until a position is known.
constexpr double kDefaultLatitude = 47.4502;
constexpr double kDefaultLongitude = -122.3088;
// Bounds of the fuel totals (tenths of a gallon) and the engine times (hours):
// far beyond any real value, close enough that their text forms fit any integer.
constexpr double kMaxTenthsOfGallons = 1e6;
// Tenths fields are exported as hours x 10, so this bound limits the text to 10000000.
constexpr double kMaxHours = 1e6;
// In hundredths of g: 1000 is 10 g, and gMeterMin and gMeterMax accept it in either sign.
constexpr double kMaxLoadFactor = 1000;
// clockMode: 10 clock or 20 timer; apVertMode: 0 OFFLINE or 4..7.
constexpr uint32_t kClockModes = 1u << 0 | 1u << 10;
// Bit n stands for min + n. Here min is 0, so bits 0 and 4..7 are the mode numbers themselves, and
// 1..3 are refused although they lie inside 0..7. For clockMode min is 10, so its bit 10 means 20.
constexpr uint32_t kApVertModes = 1u << 0 | 1u << 4 | 1u << 5 | 1u << 6 | 1u << 7;

// Derives a row's type tag from the member's declared type, so a change of type in the record
// carries over to the table by itself. Only exact matches count.
template <typename T>
constexpr NVType TypeOf() {
    if constexpr (std::is_same_v<T, int8_t>) return NVType::I8;
    if constexpr (std::is_same_v<T, uint8_t>) return NVType::U8;
    if constexpr (std::is_same_v<T, int16_t>) return NVType::I16;
    if constexpr (std::is_same_v<T, uint16_t>) return NVType::U16;
    if constexpr (std::is_same_v<T, int32_t>) return NVType::I32;
    if constexpr (std::is_same_v<T, uint32_t>) return NVType::U32;
    if constexpr (std::is_same_v<T, float>) return NVType::F32;
    if constexpr (std::is_same_v<T, double>) return NVType::F64;
    // Whatever matched nothing above, an array, a bool or an enum for instance, becomes Chars,
    // which NVFieldGet reads as 0 and NVFieldSet never writes. That is why the elements of
    // knobFuncMask and apGains have rows with their type written out.
    return NVType::Chars;
}

// Lowest value the type can hold, used as the range of W and XW rows and as the width check in
// NVFieldSet. A double holds each 32-bit integer exactly, so the integer bounds lose nothing.
constexpr double TypeMin(NVType t) {
    switch (t) {
        case NVType::I8: return INT8_MIN;
        case NVType::I16: return INT16_MIN;
        case NVType::I32: return INT32_MIN;
        // The negated maximum, because FLT_MIN is the smallest positive normal number, not the
        // most negative one.
        case NVType::F32: return -FLT_MAX;
        case NVType::F64: return -DBL_MAX;
        // The unsigned types start at 0; Chars has no numeric range and gets 0..0 together with
        // TypeMax.
        default: return 0;
    }
}

constexpr double TypeMax(NVType t) {
    switch (t) {
        case NVType::I8: return INT8_MAX;
        case NVType::U8: return UINT8_MAX;
        case NVType::I16: return INT16_MAX;
        case NVType::U16: return UINT16_MAX;
        case NVType::I32: return INT32_MAX;
        case NVType::U32: return UINT32_MAX;
        case NVType::F32: return FLT_MAX;
        case NVType::F64: return DBL_MAX;
        default: return 0;
    }
}

}  // namespace

// Offsets are kept in 16 bits and sizes in 8, so a row can describe a field that starts below
// 65536 and is at most 255 bytes long.
#define OFF(f) static_cast<uint16_t>(offsetof(NVRAM_RECORD, f))
#define SZ(f) static_cast<uint8_t>(sizeof(NVRAM_RECORD::f))
// A const or volatile qualifier on the member is dropped first; with it the exact comparison in
// TypeOf would fail and the field would turn into Chars.
#define TY(f) TypeOf<std::remove_cv_t<decltype(NVRAM_RECORD::f)>>()
// Not exported; every value of the field's width is valid.
#define W(f, def) {#f, nullptr, -1, OFF(f), SZ(f), TY(f), NVText::None, TypeMin(TY(f)), TypeMax(TY(f)), def}
// Not exported; valid in lo..hi.
#define R(f, lo, hi, def) {#f, nullptr, -1, OFF(f), SZ(f), TY(f), NVText::None, lo, hi, def}
// Exported on line `line` of NVRAM.QXD; every value of the width is valid.
#define XW(f, key, line, text, def) \
    {#f, key, line, OFF(f), SZ(f), TY(f), NVText::text, TypeMin(TY(f)), TypeMax(TY(f)), def}
// Exported; valid in lo..hi.
#define XR(f, key, line, text, lo, hi, def) {#f, key, line, OFF(f), SZ(f), TY(f), NVText::text, lo, hi, def}
// Autopilot gain word i (controller i / 4: integrator range, P, I, D), valid in
// lo..hi, the limits the autopilot holds it to (a word it forces to 0: 0..0).
#define GAIN(i, key, line, lo, hi, def)                                                               \
    {"apGains[" #i "]", key, line, static_cast<uint16_t>(OFF(apGains) + 2 * (i)), 2, NVType::U16, \
     NVText::Decimal, lo, hi, def}

const NVField G_nvFields[] = {
    // 0..147: system settings
    XR(majorRel, "MAJOR_REL", 1, Version, 0, INT32_MAX, kNVMajorRel),
    XR(minorRel, "MINOR_REL", 2, Version, 0, INT32_MAX, kNVMinorRel),
    XR(bugFix, "BUG_FIX", 3, Version, 0, INT32_MAX, kNVBugFix),
    XW(adminUser, "ADMIN_USER", 4, Decimal, 0),
    {"clockMode", nullptr, -1, OFF(clockMode), SZ(clockMode), TY(clockMode), NVText::None, 10, 20, 10, kClockModes},
    R(timeZone, -12, 12, 0),
    XR(clockFormat, "CLOCK_FORMAT", 5, Decimal, 0, 2, 0),
    XR(masterVolume, "MASTER_VOLUME", 6, Decimal, 0, 100, 80),
    XR(screenConfig, "SCREEN_CONFIG", 7, Decimal, 1, 8, 3),
    XW(serialDebugOn, "SERIAL_DEBUG_ON", 9, Decimal, 0),
    XR(dimLevel, "DIM_PERCENT", 37, Percent, 0, 1000, 1000),
    XW(netDebugLogsOn, "NET_DEBUG_LOGS_ON", 10, Decimal, 0),
    XR(screenEnable, "SCREEN_ENABLE", 8, Decimal, 1, kScreenEnableAll, kScreenEnableAll),
    XR(lastLatitude, "LAST_LATITUDE", 11, Degrees, -90, 90, kDefaultLatitude),
    XR(lastLongitude, "LAST_LONGITUDE", 12, Degrees, -180, 180, kDefaultLongitude),
    {"knobFuncMask[0]", nullptr, -1, OFF(knobFuncMask), 4, NVType::U32, NVText::None, 0, UINT32_MAX, UINT32_MAX},
    {"knobFuncMask[1]", nullptr, -1, OFF(knobFuncMask) + 4, 4, NVType::U32, NVText::None, 0, UINT32_MAX, UINT32_MAX},
    W(apInitDone, 1),  // the autopilot byte: the ARINC output's steering words only while 1
    W(ccflBacklight, 0),
    R(apPitchMode, 0, 1, 0),
    W(systemType, 0),
    {"icVersion", nullptr, -1, OFF(icVersion), SZ(icVersion), NVType::Chars, NVText::None, 0, 0, 0},
    W(bootCount, 0),
    XW(serialNum, "SERIAL_NUM", 0, Decimal, 0),
    W(batTestSeconds, 0),
    W(systemMode, 0),
    // 148..587: fuel and engine settings
    XR(galsUsed, "GALS_USED", 16, Whole, -kMaxTenthsOfGallons, kMaxTenthsOfGallons, 0),
    XR(galsRem, "GALS_REM", 17, Whole, -kMaxTenthsOfGallons, kMaxTenthsOfGallons, 0),
    W(knobAdjust, 0),
    R(fuelCompMode, 0, 6, 0),
    XR(hobbsTime, "HOBBS_TIME", 18, Tenths, 0, kMaxHours, 0),
    XR(tachTime, "TACH_TIME", 19, Tenths, 0, kMaxHours, 0),
    XR(todayTime, "TODAY_TIME", 20, Tenths, 0, kMaxHours, 0),
    XW(todayDate, "TODAY_DATE", 21, Decimal, 0),
    XR(lastFlight, "LAST_FLIGHT", 22, Tenths, 0, kMaxHours, 0),
    XW(cylGaugeType, "CYL_GAUGE_TYPE", 23, CylGauge, 0),
    // 588..719: air-data settings
    W(airItemWord, 0),
    XR(oatUnits, "OAT_UNITS", 24, Decimal, 0, 1, 0),
    XR(windsGaugeOn, "WINDS_GAUGE_ON", 25, Decimal, 0, 1, 1),
    XR(daltGaugeOn, "DALT_GAUGE_ON", 26, Decimal, 0, 1, 1),
    XR(tasGaugeOn, "TAS_GAUGE_ON", 27, Decimal, 0, 1, 1),
    // 720..851: attitude, flight display, autopilot, synthetic vision
    XR(pitchAdj, "PITCH_ADJ", 28, Decimal, -300, 300, 0),
    XR(headingAdj, "HEADING_ADJ", 29, Decimal, -300, 300, 0),
    XW(ahrsDebug, "AHRS_DEBUG", 31, Decimal, 0),
    XW(targetType, "TARGET_TYPE", 32, Decimal, 1),
    XR(rollScaleOn, "ROLL_SCALE_ON", 33, Decimal, 0, 1, 1),
    XR(headingOn, "HEADING_ON", 34, Decimal, 0, 1, 1),
    XR(aoaGaugeOn, "AOA_GAUGE_ON", 35, Decimal, 0, 1, 0),
    XR(aoaDeclutterOn, "AOA_DECLUTTER_ON", 36, Decimal, 0, 1, 0),
    XR(rollAdj, "ROLL_ADJ", 30, Decimal, -50, 50, 0),
    XR(gMeterOn, "G_METER_ON", 38, Decimal, 0, 1, 1),
    // hundredths of g, the range every attitude source holds the load factor to
    XR(gMeterMax, "GMETER_MAX", 39, Decimal, -kMaxLoadFactor, kMaxLoadFactor, 1),
    XR(gMeterMin, "GMETER_MIN", 40, Decimal, -kMaxLoadFactor, kMaxLoadFactor, 1),
    // the autopilot part, with the factory values it starts from: VARM and
    // HARM, 80..250 kt, the gains below
    {"apVertMode", nullptr, -1, OFF(apVertMode), 1, NVType::U8, NVText::None, 0, 7, 6, kApVertModes},
    R(apLatMode, 0, 3, 3),
    XW(apMinSpd, "AP_MIN_SPD", 41, Decimal, 80),
    XW(apMaxSpd, "AP_MAX_SPD", 42, Decimal, 250),
    // ft/min: 0 as the factory leaves it, else what the autopilot keeps (120..1500)
    R(vsBug, 0, 1500, 0),
    GAIN(0, "AP_LAT_IRANGE", 46, 0, 100, 50),
    GAIN(1, "AP_LAT_PGAIN", 43, 0, 2000, 100),
    GAIN(2, "AP_LAT_IGAIN", 44, 0, 1000, 0),
    GAIN(3, "AP_LAT_DGAIN", 45, 0, 1000, 500),
    GAIN(4, "AP_ALTHOLD_IRANGE", 50, 0, 1000, 500),
    GAIN(5, "AP_ALTHOLD_PGAIN", 47, 0, 12000, 5000),
    GAIN(6, "AP_ALTHOLD_IGAIN", 48, 0, 1000, 0),
    GAIN(7, "AP_ALTHOLD_DGAIN", 49, 0, 0, 0),
    GAIN(8, "AP_VSHOLD_IRANGE", 54, 0, 1000, 10),
    GAIN(9, "AP_VSHOLD_PGAIN", 51, 0, 0, 0),
    GAIN(10, "AP_VSHOLD_IGAIN", 52, 0, 1000, 0),
    GAIN(11, "AP_VSHOLD_DGAIN", 53, 0, 0, 0),
    GAIN(12, "AP_APROACH_IRANGE", 58, 0, 0, 0),
    GAIN(13, "AP_APROACH_PGAIN", 55, 0, 0, 0),
    GAIN(14, "AP_APROACH_IGAIN", 56, 0, 0, 0),
    GAIN(15, "AP_APROACH_DGAIN", 57, 0, 10000, 3000),
    GAIN(16, "AP_PITCH_IRANGE", 62, 10, 500, 100),
    GAIN(17, "AP_PITCH_PGAIN", 59, 0, 1000, 400),
    GAIN(18, "AP_PITCH_IGAIN", 60, 0, 1000, 300),
    GAIN(19, "AP_PITCH_DGAIN", 61, 0, 5000, 500),
    XW(svnAltMode, "SVN_ALT_MODE", 64, Decimal, 0),
    W(svnFlags, 3),
    {nullptr, "SVN_ENABLE", 63, OFF(svnFlags), 1, NVType::U8, NVText::Bit0, 0, 1, 1},
    {nullptr, "SVN_TAWS_ENABLE", 65, OFF(svnFlags), 1, NVType::U8, NVText::Bit1, 0, 1, 1},
    XW(svnTawsMinSpd, "SVN_TAWS_MINSPD", 66, Decimal, 100),
    W(slipSens, 0),
    // 852..968: options, bugs, knob functions, timer, map weather
    W(displayOpts, 0),
    W(mapOpts, 0x1C),
    W(navFlags, 0x70),
    W(mapView, 0x40),
    W(navSel, 0x49),
    W(mapSrc, 0),
    W(mapGps, 0),
    W(serialCapture, 0),
    R(baro, 27500, 31500, 29921),
    W(shotStamp, 0),
    W(shotCount, 2),
    R(hdgBug, 0, 359, 0),
    R(altBug, -1000, 25000, 1000),
    W(savedAltitude, 32767),
    R(spdBug, 0, 500, 80),
    R(minsBug, -1000, 25000, 1000),
    W(knobFuncs, 0x42),
    W(timerPreset, 120),
    W(wxOpts, 0),
    W(wxOpts2, 0),
    // 969..988: storage trailer
    W(crc, 0),
    XW(writeCount, "WRITECOUNT", 13, Decimal, 0),
    XW(errorCount, "ERRORCOUNT", 14, Decimal, 0),
    XW(eraseCount, "ERASECOUNT", 15, Decimal, 0),
    W(lastWriteTick, 0),
};
// Counted here because the header declares the array without a size, so other sources can't apply
// sizeof to it.
const int G_nvFieldCount = static_cast<int>(sizeof G_nvFields / sizeof G_nvFields[0]);

#undef OFF
#undef SZ
#undef TY
#undef W
#undef R
#undef XW
#undef XR
#undef GAIN

// Matches only the first byte of a field; an offset inside a wider field gives nullptr.
const NVField* NVFieldAt(size_t offset) {
    for (const NVField& f : G_nvFields)
        if (f.offset == offset) return &f;
    return nullptr;
}

// The whole key must match, with no trimming of blanks. The null test comes first because
// unexported rows have no key to compare. The key passed in must not be null.
const NVField* NVFieldByKey(const char* key) {
    for (const NVField& f : G_nvFields)
        if (f.key != nullptr && strcasecmp(key, f.key) == 0) return &f;
    return nullptr;
}

// Case matters here, unlike in NVFieldByKey. Array elements are spelled with their index, as in
// "apGains[3]". The bit rows have no name and are skipped, so svnFlags finds the whole byte.
const NVField* NVFieldByName(const char* name) {
    for (const NVField& f : G_nvFields)
        if (f.name != nullptr && std::strcmp(name, f.name) == 0) return &f;
    return nullptr;
}

// Reads through bytes and memcpy, so the field may sit at an unaligned offset of the image. The
// value is returned as stored, without a range check: a damaged record can yield a NaN or a number
// outside min..max, and callers test it with NVFieldValid.
double NVFieldGet(const void* record, const NVField& f) {
    const uint8_t* p = static_cast<const uint8_t*>(record) + f.offset;
    switch (f.type) {
        case NVType::F32: {
            float v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case NVType::F64: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case NVType::Chars:
            return 0;
        default:
            break;
    }
    // Integers are stored lowest byte first, so the loop starts at the highest byte and shifts
    // each one up.
    uint64_t u = 0;
    for (int i = f.size - 1; i >= 0; --i) u = (u << 8) | p[i];
    const bool isSigned = f.type == NVType::I8 || f.type == NVType::I16 || f.type == NVType::I32;
    // Undoes two's complement when the top bit is set. An I16 holding FE FF gives u = 65534, and
    // 65534 - 65536 = -2.
    if (isSigned && (u >> (f.size * 8 - 1)) & 1u) return static_cast<double>(u) - std::ldexp(1.0, f.size * 8);
    return static_cast<double>(u);
}

// Guards only the width of the type, not min..max, and drops a value that doesn't fit without
// reporting it. Callers therefore run NVFieldValid first.
void NVFieldSet(void* record, const NVField& f, double value) {
    uint8_t* p = static_cast<uint8_t*>(record) + f.offset;
    switch (f.type) {
        case NVType::F32: {
            // Written as a negated comparison so that NaN is refused too; converting a double
            // beyond the float range would be undefined.
            if (!(std::fabs(value) <= FLT_MAX)) return;
            const float v = static_cast<float>(value);
            std::memcpy(p, &v, sizeof v);
            return;
        }
        case NVType::F64:
            std::memcpy(p, &value, sizeof value);
            return;
        case NVType::Chars:
            return;
        default:
            break;
    }
    // The negated form also refuses NaN. A 300 for a U8 field leaves the old byte in place, where
    // a plain cast would store 44.
    if (!(value >= TypeMin(f.type) && value <= TypeMax(f.type))) return;  // never wraps
    // Goes through the signed type because converting a negative double straight to unsigned is
    // undefined. A fraction is cut off toward zero. For -2 in an I16 field the two low bytes are
    // FE FF, which NVFieldGet turns back into -2.
    const uint64_t u = static_cast<uint64_t>(static_cast<int64_t>(value));
    for (int i = 0; i < f.size; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Both bounds are inclusive, and NaN fails because each comparison with it is false.
bool NVFieldValid(const NVField& f, double value) {
    if (!(value >= f.min && value <= f.max)) return false;
    if (f.only == 0) return true;
    // Distance from min, which selects the mask bit. For clockMode 20 gives n = 10, whose bit is
    // set; 15 gives n = 5, whose bit is clear; 10.5 isn't whole and fails. The n < 32 test must
    // come before the shift, which is undefined from 32 up.
    const double n = value - f.min;
    return n == std::floor(n) && n < 32 && ((f.only >> static_cast<int>(n)) & 1u) != 0;
}

// Chars is excluded by name because its 0..0 range would otherwise let a 0 through. For an offset
// shared by several rows the first one decides, so svnFlags is checked as a whole byte, not as a
// single bit.
bool NVValueValid(size_t offset, double value) {
    const NVField* f = NVFieldAt(offset);
    return f != nullptr && f->type != NVType::Chars && NVFieldValid(*f, value);
}
