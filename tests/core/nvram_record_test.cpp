// The settings record: layout, factory defaults, start-up repairs, system type
// and available pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/nvram_fields.h"
#include "core/syslog.h"
#include "tests/support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

// Byte offsets of the stored format, as the file format defines them.
struct FieldAt {
    const char* name;
    size_t offset;
    size_t size;
    size_t expectedOffset;
    size_t expectedSize;
};

#define AT(f, off, sz) {#f, offsetof(NVRAM_RECORD, f), sizeof(NVRAM_RECORD::f), off, sz}

TEST(NVRamRecord, EveryFieldAtItsStoredOffset) {
    const FieldAt fields[] = {
        AT(majorRel, 0, 4),        AT(minorRel, 4, 4),          AT(bugFix, 8, 4),
        AT(adminUser, 12, 4),      AT(clockMode, 17, 1),        AT(timeZone, 18, 1),
        AT(clockFormat, 19, 1),    AT(masterVolume, 20, 4),     AT(screenConfig, 24, 4),
        AT(serialDebugOn, 28, 4),  AT(dimLevel, 32, 4),         AT(netDebugLogsOn, 36, 4),
        AT(screenEnable, 40, 4),   AT(lastLatitude, 44, 4),     AT(lastLongitude, 48, 4),
        AT(knobFuncMask, 56, 8),   AT(apInitDone, 64, 1),       AT(ccflBacklight, 65, 1),
        AT(apPitchMode, 66, 1),    AT(systemType, 67, 1),       AT(reserved68, 68, 1),
        AT(icVersion, 70, 2),      AT(bootCount, 72, 4),        AT(serialNum, 76, 4),
        AT(batTestSeconds, 80, 4), AT(systemMode, 84, 1),       AT(galsUsed, 148, 8),
        AT(galsRem, 156, 8),       AT(knobAdjust, 168, 4),      AT(fuelCompMode, 188, 4),
        AT(hobbsTime, 312, 4),     AT(tachTime, 316, 4),        AT(todayTime, 320, 4),
        AT(todayDate, 324, 4),     AT(lastFlight, 328, 4),      AT(cylGaugeType, 460, 4),
        AT(airItemWord, 588, 4),   AT(oatUnits, 592, 4),        AT(windsGaugeOn, 596, 4),
        AT(daltGaugeOn, 600, 4),   AT(tasGaugeOn, 608, 4),      AT(pitchAdj, 720, 4),
        AT(headingAdj, 724, 4),    AT(ahrsDebug, 728, 4),       AT(targetType, 732, 4),
        AT(rollScaleOn, 736, 4),   AT(headingOn, 740, 4),       AT(aoaGaugeOn, 748, 4),
        AT(aoaDeclutterOn, 752, 4), AT(rollAdj, 756, 4),        AT(gMeterOn, 760, 4),
        AT(gMeterMax, 764, 4),     AT(gMeterMin, 768, 4),       AT(apVertMode, 772, 1),
        AT(apLatMode, 773, 1),     AT(apMinSpd, 775, 1),        AT(apMaxSpd, 776, 1),
        AT(vsBug, 777, 2),         AT(apGains, 779, 40),        AT(svnAltMode, 820, 1),
        AT(svnFlags, 821, 1),      AT(svnTawsMinSpd, 822, 1),   AT(slipSens, 823, 1),
        AT(displayOpts, 862, 1),   AT(mapOpts, 863, 1),         AT(navFlags, 864, 1),
        AT(mapView, 865, 1),       AT(navSel, 866, 1),          AT(mapSrc, 867, 1),
        AT(mapGps, 868, 1),        AT(serialCapture, 869, 1),   AT(baro, 875, 2),
        AT(shotStamp, 877, 1),     AT(shotCount, 878, 1),       AT(hdgBug, 883, 2),
        AT(altBug, 885, 2),        AT(savedAltitude, 887, 2),   AT(spdBug, 890, 2),
        AT(minsBug, 901, 2),       AT(knobFuncs, 903, 1),       AT(timerPreset, 904, 2),
        AT(wxOpts, 909, 1),        AT(wxOpts2, 910, 1),         AT(crc, 969, 4),
        AT(writeCount, 973, 4),    AT(errorCount, 977, 4),      AT(eraseCount, 981, 4),
        AT(lastWriteTick, 985, 4),
    };
    for (const FieldAt& f : fields) {
        EXPECT_EQ(f.offset, f.expectedOffset) << f.name;
        EXPECT_EQ(f.size, f.expectedSize) << f.name;
    }
    EXPECT_EQ(sizeof(NVRAM_RECORD), 989u);
}
#undef AT

TEST(NVRamRecord, FieldsAreStoredLittleEndianAtTheirBytes) {
    NVRAM_RECORD r{};
    r.screenEnable = 0x2FE;
    r.baro = 29921;
    r.apGains[ApGainIndex(4, 3)] = 0x1234;  // pitch D gain at 779 + 2 * 19
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(b[40], 0xFE);
    EXPECT_EQ(b[41], 0x02);
    EXPECT_EQ(b[875] | (b[876] << 8), 29921);
    EXPECT_EQ(b[817], 0x34);
    EXPECT_EQ(b[818], 0x12);
}

class NVRamRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        ResetNVRamState();
    }
    std::string Log() const { return testsupport::LogText(root_); }
    TempRoot root_;
};

TEST_F(NVRamRecordTest, FactoryResetSetsDefaultsAndKeepsTheInstallation) {
    std::memset(&G_NVRam, 0xA5, sizeof G_NVRam);
    G_NVRam.systemType = 2;
    G_NVRam.ccflBacklight = 1;
    G_NVRam.serialNum = 4242;
    G_NVRam.hobbsTime = 123.5f;
    G_NVRam.lastFlight = 1.5f;
    G_NVRam.writeCount = 77;
    SetNVRamDefaults();
    const NVRAM_RECORD& nv = G_NVRam;
    EXPECT_EQ(+nv.majorRel, 8);
    EXPECT_EQ(+nv.minorRel, 8);
    EXPECT_EQ(+nv.bugFix, 35);
    EXPECT_EQ(+nv.masterVolume, 80);
    EXPECT_EQ(+nv.dimLevel, 1000);
    EXPECT_EQ(+nv.screenConfig, 3);
    EXPECT_EQ(+nv.screenEnable, 0x2FEu);
    EXPECT_EQ(+nv.knobFuncMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(+nv.knobFuncMask[1], 0xFFFFFFFFu);
    EXPECT_EQ(+nv.apLatMode, 3);  // the autopilot's part too (tests/autopilot/ap_inputs_test.cpp)
    EXPECT_EQ(+nv.windsGaugeOn, 1);
    EXPECT_EQ(+nv.targetType, 1);
    EXPECT_EQ(+nv.gMeterMax, 1);
    EXPECT_EQ(+nv.svnFlags, 3);
    EXPECT_EQ(+nv.svnTawsMinSpd, 100);
    EXPECT_EQ(+nv.mapOpts, 0x1C);
    EXPECT_EQ(+nv.navFlags, 0x70);
    EXPECT_EQ(+nv.mapView, 0x40);
    EXPECT_EQ(+nv.navSel, 0x49);
    EXPECT_EQ(+nv.shotCount, 2);
    EXPECT_EQ(+nv.altBug, 1000);
    EXPECT_EQ(+nv.savedAltitude, 32767);
    EXPECT_EQ(+nv.spdBug, 80);
    EXPECT_EQ(+nv.minsBug, 1000);
    EXPECT_EQ(+nv.knobFuncs, 0x42);
    EXPECT_EQ(+nv.timerPreset, 120);
    // Values the start-up checks accept as they are.
    EXPECT_EQ(+nv.clockMode, 10);
    EXPECT_EQ(+nv.baro, 29921);
    // Kept.
    EXPECT_EQ(+nv.systemType, 2);
    EXPECT_EQ(+nv.ccflBacklight, 1);
    EXPECT_EQ(+nv.serialNum, 4242u);
    EXPECT_FLOAT_EQ(+nv.hobbsTime, 123.5f);
    EXPECT_FLOAT_EQ(+nv.lastFlight, 1.5f);
    EXPECT_EQ(+nv.writeCount, 77u);
    // Reserved bytes are cleared.
    EXPECT_EQ(+nv.reserved85[0], 0);
    EXPECT_EQ(+nv.reserved911[57], 0);
}

// One start-up repair: a record set up by `set`, checked by `check`, and the
// log line it must (or must not, when empty) produce.
struct RepairCase {
    const char* what;
    std::function<void(NVRAM_RECORD&)> set;
    std::function<bool(const NVRAM_RECORD&)> check;
    const char* logLine;
};

TEST_F(NVRamRecordTest, StartupChecksRepairWhatIsOutOfRange) {
    const RepairCase cases[] = {
        {"serial debug needs admin", [](NVRAM_RECORD& r) { r.serialDebugOn = 1; },
         [](const NVRAM_RECORD& r) { return r.serialDebugOn == 0; }, ""},
        {"serial debug kept for admin", [](NVRAM_RECORD& r) { r.serialDebugOn = 1; r.adminUser = 1; },
         [](const NVRAM_RECORD& r) { return r.serialDebugOn == 1; }, ""},
        {"gauges forced on", [](NVRAM_RECORD& r) { r.daltGaugeOn = 0; r.tasGaugeOn = 0; },
         [](const NVRAM_RECORD& r) { return r.daltGaugeOn == 1 && r.tasGaugeOn == 1; }, ""},
        {"pitch mode", [](NVRAM_RECORD& r) { r.apPitchMode = 2; },
         [](const NVRAM_RECORD& r) { return r.apPitchMode == 0; }, ""},
        {"ahrs debug", [](NVRAM_RECORD& r) { r.ahrsDebug = 1; },
         [](const NVRAM_RECORD& r) { return r.ahrsDebug == 0; }, "ReadNV: AHRS Debug On w/ Admin off\n"},
        {"clock format", [](NVRAM_RECORD& r) { r.clockFormat = 3; },
         [](const NVRAM_RECORD& r) { return r.clockFormat == 0 && G_clockTextFormat == 0; },
         "ReadNV: Bad Clock Format\n"},
        {"time zone", [](NVRAM_RECORD& r) { r.timeZone = -13; },
         [](const NVRAM_RECORD& r) { return r.timeZone == 0 && G_timeZone == 0; }, "ReadNV: Bad TimeZone\n"},
        {"time zone kept", [](NVRAM_RECORD& r) { r.timeZone = -12; },
         [](const NVRAM_RECORD& r) { return r.timeZone == -12 && G_timeZone == -12; }, ""},
        {"clock mode", [](NVRAM_RECORD& r) { r.clockMode = 0; },
         [](const NVRAM_RECORD& r) { return r.clockMode == 10 && G_clockMode == 10; }, "ReadNV: Bad ClockMode\n"},
        {"timer mode kept", [](NVRAM_RECORD& r) { r.clockMode = 20; },
         [](const NVRAM_RECORD& r) { return r.clockMode == 20 && G_clockMode == 20; }, ""},
        {"screen config", [](NVRAM_RECORD& r) { r.screenConfig = 9; },
         [](const NVRAM_RECORD& r) { return r.screenConfig == 3; }, "ReadNV: Screen Config out-of-range:9\n"},
        {"screen enable 0", [](NVRAM_RECORD& r) { r.screenEnable = 0; },
         [](const NVRAM_RECORD& r) { return r.screenEnable == 0x2FE; },
         "ReadNV: Bad Screen Enable Mask: 0x000 Resetting to 0x2FE\n"},
        {"screen enable 0x2FF", [](NVRAM_RECORD& r) { r.screenEnable = 0x2FF; },
         [](const NVRAM_RECORD& r) { return r.screenEnable == 0x2FE; },
         "ReadNV: Bad Screen Enable Mask: 0x2ff Resetting to 0x2FE\n"},
        {"fuel computer mode", [](NVRAM_RECORD& r) { r.fuelCompMode = 7; },
         [](const NVRAM_RECORD& r) { return r.fuelCompMode == 1; }, "ReadNV: Invalid FuelComp mode\n"},
        {"pitch adjust", [](NVRAM_RECORD& r) { r.pitchAdj = 301; },
         [](const NVRAM_RECORD& r) { return r.pitchAdj == 0; }, "ReadNV: Invalid Pitch Adjust\n"},
        {"heading adjust", [](NVRAM_RECORD& r) { r.headingAdj = -301; },
         [](const NVRAM_RECORD& r) { return r.headingAdj == 0; }, "ReadNV: Invalid Heading Adjust\n"},
        {"dim", [](NVRAM_RECORD& r) { r.dimLevel = 1001; },
         [](const NVRAM_RECORD& r) { return r.dimLevel == 1000; }, "ReadNV: Dim out-of-range\n"},
        {"roll adjust", [](NVRAM_RECORD& r) { r.rollAdj = 51; },
         [](const NVRAM_RECORD& r) { return r.rollAdj == 0; }, "ReadNV: RollAdjust out-of-range\n"},
        {"byte 68", [](NVRAM_RECORD& r) { r.reserved68 = 11; },
         [](const NVRAM_RECORD& r) { return r.reserved68 == 10; }, ""},
        {"cylinder gauge", [](NVRAM_RECORD& r) { r.cylGaugeType = 1; },
         [](const NVRAM_RECORD& r) { return r.cylGaugeType == 0; }, ""},
        {"record mode ends", [](NVRAM_RECORD& r) { r.systemMode = SYSMODE_RECORD; },
         [](const NVRAM_RECORD& r) { return r.systemMode == SYSMODE_NORMAL; }, ""},
        {"gps instruments kept", [](NVRAM_RECORD& r) { r.systemMode = SYSMODE_GPS_INSTRUMENTS; },
         [](const NVRAM_RECORD& r) { return r.systemMode == SYSMODE_GPS_INSTRUMENTS; },
         "INFO: System Mode GPS INSTRUMENTS\n"},
        {"unknown mode", [](NVRAM_RECORD& r) { r.systemMode = 9; },
         [](const NVRAM_RECORD& r) { return r.systemMode == SYSMODE_NORMAL; }, ""},
        {"boot counted", [](NVRAM_RECORD& r) { r.bootCount = 41; },
         [](const NVRAM_RECORD& r) { return r.bootCount == 42; }, ""},
        {"negative screen config", [](NVRAM_RECORD& r) { r.screenConfig = -1; },
         [](const NVRAM_RECORD& r) { return r.screenConfig == 3; }, "ReadNV: Screen Config out-of-range:-1\n"},
        // Floating-point fields of a record with a good CRC are outside input too.
        {"latitude NaN", [](NVRAM_RECORD& r) { r.lastLatitude = std::nanf(""); },
         [](const NVRAM_RECORD& r) { return r.lastLatitude == 47.4502f; }, "ReadNV: Last Latitude out-of-range\n"},
        {"latitude huge", [](NVRAM_RECORD& r) { r.lastLatitude = -3e38f; },
         [](const NVRAM_RECORD& r) { return r.lastLatitude == 47.4502f; }, "ReadNV: Last Latitude out-of-range\n"},
        {"longitude", [](NVRAM_RECORD& r) { r.lastLongitude = 180.5f; },
         [](const NVRAM_RECORD& r) { return r.lastLongitude == -122.3088f; },
         "ReadNV: Last Longitude out-of-range\n"},
        {"position kept", [](NVRAM_RECORD& r) { r.lastLatitude = -90.0f; r.lastLongitude = 180.0f; },
         [](const NVRAM_RECORD& r) { return r.lastLatitude == -90.0f && r.lastLongitude == 180.0f; }, ""},
        {"fuel used", [](NVRAM_RECORD& r) { r.galsUsed = std::nan(""); },
         [](const NVRAM_RECORD& r) { return r.galsUsed == 0; }, "ReadNV: Fuel Used out-of-range\n"},
        {"fuel remaining", [](NVRAM_RECORD& r) { r.galsRem = 1e300; },
         [](const NVRAM_RECORD& r) { return r.galsRem == 0; }, "ReadNV: Fuel Remaining out-of-range\n"},
        {"hobbs", [](NVRAM_RECORD& r) { r.hobbsTime = INFINITY; },
         [](const NVRAM_RECORD& r) { return r.hobbsTime == 0; }, "ReadNV: Hobbs Time out-of-range\n"},
        {"last flight", [](NVRAM_RECORD& r) { r.lastFlight = -1.0f; },
         [](const NVRAM_RECORD& r) { return r.lastFlight == 0; }, "ReadNV: Last Flight out-of-range\n"},
    };
    for (const RepairCase& c : cases) {
        SetNVRamDefaults();
        c.set(G_NVRam);
        std::string before = Log();
        NVRamStartupChecks();
        std::string added = Log().substr(before.size());
        EXPECT_TRUE(c.check(G_NVRam)) << c.what;
        if (c.logLine[0] != '\0') {
            EXPECT_NE(added.find(c.logLine), std::string::npos) << c.what << ": " << added;
        } else {
            EXPECT_EQ(added.find("ReadNV:"), std::string::npos) << c.what << ": " << added;
        }
    }
}

TEST_F(NVRamRecordTest, TheFactoryDefaultsPassTheChecksSilently) {
    SetNVRamDefaults();
    const NVRAM_RECORD defaults = G_NVRam;
    std::string before = Log();
    NVRamStartupChecks();
    std::string added = Log().substr(before.size());
    EXPECT_EQ(added.find("ReadNV:"), std::string::npos) << added;
    EXPECT_NE(added.find("INFO: NVRAM SYSTEM_TYPE: QX-30S_CCFL\n"), std::string::npos);
    NVRAM_RECORD expected = defaults;
    expected.bootCount += 1;
    expected.ccflBacklight = 1;  // type 0 is a CCFL panel
    EXPECT_EQ(std::memcmp(&expected, &G_NVRam, sizeof expected), 0);
}

// The field table agrees with the record and the export: each exported key on
// one line of its own, every field inside the record, every default valid.
TEST(NVRamFields, TableAgreesWithTheRecord) {
    int lines[kNVRamExportPairs] = {};
    for (int i = 0; i < G_nvFieldCount; ++i) {
        const NVField& f = G_nvFields[i];
        const std::string what = f.name != nullptr ? f.name : f.key;
        EXPECT_LE(f.offset + f.size, kNVRamSize) << what;
        EXPECT_EQ(f.key != nullptr, f.line >= 0) << what;
        if (f.line >= 0 && f.line < kNVRamExportPairs) ++lines[f.line];
        if (f.type != NVType::Chars) {
            EXPECT_TRUE(NVFieldValid(f, f.def)) << what;
        }
        if (f.name != nullptr) {
            EXPECT_EQ(NVFieldByName(f.name), &f) << what;
        }
    }
    for (int l = 0; l < kNVRamExportPairs; ++l) EXPECT_EQ(lines[l], 1) << "line " << l;
    EXPECT_EQ(NVFieldAt(offsetof(NVRAM_RECORD, baro))->name, std::string("baro"));
    EXPECT_EQ(NVFieldByKey("dim_percent")->offset, offsetof(NVRAM_RECORD, dimLevel));
}

TEST_F(NVRamRecordTest, SystemTypeChoosesSoftkeyCellsAndBacklight) {
    struct Case {
        uint8_t type, expectedType, ccfl;
        int32_t cell1, cell7;
    };
    const Case cases[] = {
        {0, 0, 1, 83, 0}, {1, 1, 0, 83, 0}, {2, 2, 1, 139, 20}, {3, 3, 0, 139, 20},
        {4, 4, 0, 139, 20}, {7, 4, 0, 139, 20},
    };
    for (const Case& c : cases) {
        G_NVRam.systemType = c.type;
        G_NVRam.ccflBacklight = static_cast<uint8_t>(1 - c.ccfl);
        ApplySystemType();
        EXPECT_EQ(+G_NVRam.systemType, c.expectedType) << int(c.type);
        EXPECT_EQ(+G_NVRam.ccflBacklight, c.ccfl) << int(c.type);
        EXPECT_EQ(G_softkeyX[1], c.cell1) << int(c.type);
        EXPECT_EQ(G_softkeyX[7], c.cell7) << int(c.type);
    }
}


}  // namespace
