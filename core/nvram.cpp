// The settings record: factory defaults, start-up repairs, system type and the
// available pages.
#include "core/nvram.h"

#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "core/nvram_fields.h"

NVRAM_RECORD G_NVRam;
uint32_t G_availScreens = 0;
int32_t G_softkeyX[12];

const char G_systemTypeNames[5][32] = {"QX-30S_CCFL", "QX-30S_LED", "QX-40_CCFL", "QX-40_LED",
                                       "QX-50"};
const char G_systemModeNames[5][16] = {"NORMAL", "RECORD", "PLAYBACK", "GPS INSTRUMENTS", ""};

namespace {

constexpr int32_t kSoftkeyXNarrow[12] = {0, 83, 178, 273, 368, 463, 578, 0, 0, 0, 0, 0};
constexpr int32_t kSoftkeyXWide[12] = {0, 139, 229, 320, 411, 501, 620, 20, 0, 0, 0, 0};

const char* SystemTypeName(uint8_t type) { return type < 5 ? G_systemTypeNames[type] : ""; }

// The fields the start-up checks hold to their range (from the field table), in
// the order they are checked: what an out-of-range value becomes, and the line
// logged (prefix, the value when shown, suffix; no line without a prefix).
enum class ShowValue : uint8_t { No, Decimal, Hex3 };
struct StartCheck {
    size_t offset;
    double repair;  // NaN: the field's default
    const char* prefix;
    ShowValue show;
    const char* suffix;
};

#define AT(f) offsetof(NVRAM_RECORD, f)
const StartCheck kStartChecks[] = {
    {AT(apPitchMode), 0, nullptr, ShowValue::No, ""},
    {AT(clockFormat), 0, "ReadNV: Bad Clock Format\n", ShowValue::No, ""},
    {AT(timeZone), 0, "ReadNV: Bad TimeZone\n", ShowValue::No, ""},
    {AT(clockMode), 10, "ReadNV: Bad ClockMode\n", ShowValue::No, ""},
    {AT(screenConfig), 3, "ReadNV: Screen Config out-of-range:", ShowValue::Decimal, "\n"},
    {AT(screenEnable), kScreenEnableAll, "ReadNV: Bad Screen Enable Mask: ", ShowValue::Hex3,
     " Resetting to 0x2FE\n"},
    {AT(fuelCompMode), 1, "ReadNV: Invalid FuelComp mode\n", ShowValue::No, ""},
    {AT(pitchAdj), 0, "ReadNV: Invalid Pitch Adjust\n", ShowValue::No, ""},
    {AT(headingAdj), 0, "ReadNV: Invalid Heading Adjust\n", ShowValue::No, ""},
    {AT(dimLevel), 1000, "ReadNV: Dim out-of-range\n", ShowValue::No, ""},
    {AT(rollAdj), 0, "ReadNV: RollAdjust out-of-range\n", ShowValue::No, ""},
    // The floating-point fields: a NaN or an absurd value would reach the map,
    // the fuel computer and the text export.
    {AT(lastLatitude), NAN, "ReadNV: Last Latitude out-of-range\n", ShowValue::No, ""},
    {AT(lastLongitude), NAN, "ReadNV: Last Longitude out-of-range\n", ShowValue::No, ""},
    {AT(galsUsed), 0, "ReadNV: Fuel Used out-of-range\n", ShowValue::No, ""},
    {AT(galsRem), 0, "ReadNV: Fuel Remaining out-of-range\n", ShowValue::No, ""},
    {AT(hobbsTime), 0, "ReadNV: Hobbs Time out-of-range\n", ShowValue::No, ""},
    {AT(tachTime), 0, "ReadNV: Tach Time out-of-range\n", ShowValue::No, ""},
    {AT(todayTime), 0, "ReadNV: Today Time out-of-range\n", ShowValue::No, ""},
    {AT(lastFlight), 0, "ReadNV: Last Flight out-of-range\n", ShowValue::No, ""},
};
#undef AT

void LogRepair(const StartCheck& c, double value) {
    switch (c.show) {
        case ShowValue::No:
            SysLog("%s%s", c.prefix, c.suffix);
            break;
        case ShowValue::Decimal:
            SysLog("%s%d%s", c.prefix, static_cast<int>(value), c.suffix);
            break;
        case ShowValue::Hex3:
            SysLog("%s0x%03x%s", c.prefix, static_cast<unsigned>(value), c.suffix);
            break;
    }
}

void RunStartCheck(const StartCheck& c) {
    const NVField* f = NVFieldAt(c.offset);
    if (f == nullptr) return;
    const double value = NVFieldGet(&G_NVRam, *f);
    if (NVFieldValid(*f, value)) return;
    if (c.prefix != nullptr) LogRepair(c, value);
    NVFieldSet(&G_NVRam, *f, std::isnan(c.repair) ? f->def : c.repair);
}

}  // namespace

void SetNVRamDefaults() {
    NVRAM_RECORD& nv = G_NVRam;
    // What survives a factory reset. The storage counters are kept too: a record
    // saved with a write count restarting at 0 would lose against the older copy
    // at the next start, and the reset would be undone.
    const uint8_t systemType = nv.systemType;
    const uint8_t ccfl = nv.ccflBacklight;
    const uint32_t serialNum = nv.serialNum;
    uint8_t engineTimes[kNVEngineTimesSize];
    std::memcpy(engineTimes, reinterpret_cast<const uint8_t*>(&nv) + kNVEngineTimesOffset,
                kNVEngineTimesSize);
    const uint32_t writeCount = nv.writeCount, errorCount = nv.errorCount,
                   eraseCount = nv.eraseCount, lastWriteTick = nv.lastWriteTick;

    std::memset(&nv, 0, sizeof nv);
    for (int i = 0; i < G_nvFieldCount; ++i) {
        const NVField& f = G_nvFields[i];
        if (f.name != nullptr && f.def != 0) NVFieldSet(&nv, f, f.def);
    }

    nv.systemType = systemType;
    nv.ccflBacklight = ccfl;
    nv.serialNum = serialNum;
    std::memcpy(reinterpret_cast<uint8_t*>(&nv) + kNVEngineTimesOffset, engineTimes,
                kNVEngineTimesSize);
    nv.writeCount = writeCount;
    nv.errorCount = errorCount;
    nv.eraseCount = eraseCount;
    nv.lastWriteTick = lastWriteTick;
}

void ApplySystemType() {
    NVRAM_RECORD& nv = G_NVRam;
    if (nv.systemType > 4) nv.systemType = 4;
    const int32_t* cells = nv.systemType <= 1 ? kSoftkeyXNarrow : kSoftkeyXWide;
    std::memcpy(G_softkeyX, cells, sizeof G_softkeyX);
    const uint8_t ccfl = (nv.systemType == 0 || nv.systemType == 2) ? 1 : 0;
    if (nv.ccflBacklight != ccfl) nv.ccflBacklight = ccfl;
}

void NVRamStartupChecks() {
    NVRAM_RECORD& nv = G_NVRam;
    if (nv.adminUser == 0) nv.serialDebugOn = 0;
    nv.daltGaugeOn = 1;
    nv.tasGaugeOn = 1;
    if (nv.adminUser == 0 && nv.ahrsDebug == 1) {
        nv.ahrsDebug = 0;
        SysLog("ReadNV: AHRS Debug On w/ Admin off\n");
    }
    for (const StartCheck& c : kStartChecks) RunStartCheck(c);
    G_clockTextFormat = nv.clockFormat;
    G_timeZone = nv.timeZone;
    G_clockMode = nv.clockMode;
    ApplySystemType();
    SysLog("INFO: NVRAM SYSTEM_TYPE: %s\n", SystemTypeName(nv.systemType));
    if (nv.reserved68 > 10) nv.reserved68 = 10;
    nv.cylGaugeType = 0;
    if (nv.systemMode >= SYSMODE_PLAYBACK && nv.systemMode <= SYSMODE_SIMULATION)
        SysLog("INFO: System Mode %s\n", G_systemModeNames[nv.systemMode]);
    else
        nv.systemMode = SYSMODE_NORMAL;  // RECORD never survives a start
    nv.bootCount += 1;
}

