// The settings record: factory defaults, start-up repairs, system type and the
// available pages.
#include "core/nvram.h"

#include <cstring>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "core/hooks.h"

NVRAM_RECORD G_NVRam;
uint32_t G_availScreens = 0;
int32_t G_softkeyX[12];

const char G_systemTypeNames[5][32] = {"QX-30S_CCFL", "QX-30S_LED", "QX-40_CCFL", "QX-40_LED",
                                       "QX-50"};
const char G_systemModeNames[5][16] = {"NORMAL", "RECORD", "PLAYBACK", "GPS INSTRUMENTS", ""};

namespace {

// Where a fresh unit's map starts until a position is known.
constexpr float kDefaultLatitude = 47.4502f;
constexpr float kDefaultLongitude = -122.3088f;

constexpr int32_t kSoftkeyXNarrow[12] = {0, 83, 178, 273, 368, 463, 578, 0, 0, 0, 0, 0};
constexpr int32_t kSoftkeyXWide[12] = {0, 139, 229, 320, 411, 501, 620, 20, 0, 0, 0, 0};

const char* SystemTypeName(uint8_t type) { return type < 5 ? G_systemTypeNames[type] : ""; }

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
    nv.majorRel = kNVMajorRel;
    nv.minorRel = kNVMinorRel;
    nv.bugFix = kNVBugFix;
    nv.masterVolume = 80;
    nv.screenConfig = 3;
    nv.dimLevel = 1000;
    nv.screenEnable = kScreenEnableAll;
    nv.lastLatitude = kDefaultLatitude;
    nv.lastLongitude = kDefaultLongitude;
    nv.knobFuncMask[0] = 0xFFFFFFFFu;
    nv.knobFuncMask[1] = 0xFFFFFFFFu;
    nv.windsGaugeOn = 1;
    nv.daltGaugeOn = 1;
    nv.tasGaugeOn = 1;
    nv.targetType = 1;
    nv.rollScaleOn = 1;
    nv.headingOn = 1;
    nv.gMeterOn = 1;
    nv.gMeterMax = 1;
    nv.gMeterMin = 1;
    nv.svnFlags = 3;
    nv.svnTawsMinSpd = 100;
    nv.mapOpts = 0x1C;
    nv.navFlags = 0x70;
    nv.mapView = 0x40;
    nv.navSel = 0x49;
    nv.shotCount = 2;
    nv.altBug = 1000;
    nv.savedAltitude = 32767;
    nv.spdBug = 80;
    nv.minsBug = 1000;
    nv.knobFuncs = 0x42;
    nv.timerPreset = 120;
    if (G_serviceHooks.apDefaults != nullptr) G_serviceHooks.apDefaults();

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
    if (nv.apPitchMode > 1) nv.apPitchMode = 0;
    if (nv.adminUser == 0 && nv.ahrsDebug == 1) {
        nv.ahrsDebug = 0;
        SysLog("ReadNV: AHRS Debug On w/ Admin off\n");
    }
    if (nv.clockFormat > 2) {
        nv.clockFormat = 0;
        SysLog("ReadNV: Bad Clock Format\n");
    }
    G_clockTextFormat = nv.clockFormat;
    if (nv.timeZone < -12 || nv.timeZone > 12) {
        nv.timeZone = 0;
        SysLog("ReadNV: Bad TimeZone\n");
    }
    G_timeZone = nv.timeZone;
    if (nv.clockMode != 10 && nv.clockMode != 20) {
        nv.clockMode = 10;
        SysLog("ReadNV: Bad ClockMode\n");
    }
    G_clockMode = nv.clockMode;
    if (nv.screenConfig == 0 || nv.screenConfig > 8) {
        SysLog("ReadNV: Screen Config out-of-range:%d\n", static_cast<int>(nv.screenConfig));
        nv.screenConfig = 3;
    }
    if (nv.screenEnable == SCFG_NO_SCREEN || nv.screenEnable > kScreenEnableAll) {
        SysLog("ReadNV: Bad Screen Enable Mask: 0x%03x Resetting to 0x2FE\n",
               static_cast<unsigned>(nv.screenEnable));
        nv.screenEnable = kScreenEnableAll;
    }
    if (nv.fuelCompMode < 0 || nv.fuelCompMode > 6) {
        nv.fuelCompMode = 1;
        SysLog("ReadNV: Invalid FuelComp mode\n");
    }
    if (nv.pitchAdj < -300 || nv.pitchAdj > 300) {
        nv.pitchAdj = 0;
        SysLog("ReadNV: Invalid Pitch Adjust\n");
    }
    if (nv.headingAdj < -300 || nv.headingAdj > 300) {
        nv.headingAdj = 0;
        SysLog("ReadNV: Invalid Heading Adjust\n");
    }
    if (nv.dimLevel < 0 || nv.dimLevel > 1000) {
        nv.dimLevel = 1000;
        SysLog("ReadNV: Dim out-of-range\n");
    }
    if (nv.rollAdj < -50 || nv.rollAdj > 50) {
        nv.rollAdj = 0;
        SysLog("ReadNV: RollAdjust out-of-range\n");
    }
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

