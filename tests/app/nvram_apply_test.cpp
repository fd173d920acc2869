// The stored options of the settings record applied to the run-time state at start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "app/nvram_apply.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "map/map_view_writers.h"
#include "ui/knobs.h"
#include "weather/wxstate.h"
#include "tests/core/settings_fixture.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

// Writes odd or out-of-range values into the settings record G_NVRam, calls ReadNVClock, and
// compares the run-time globals, the record and the log with what is expected. The tests start
// from SetNVRamDefaults and change fields afterwards, because the defaults would overwrite earlier
// edits. The two table tests run many rows within one test, so each row rebuilds the record and
// looks just at the log text its own call added. The last test leaves the defaults as they are and
// expects no save.
class SettingsApplyTest : public SettingsTest {};

// Adds no members; TEST_F takes the class name as the suite name, so these tests can be selected
// with ReadNVClockTest.*.
class ReadNVClockTest : public SettingsApplyTest {};

// Uses values that differ from the expected results wherever a repair is due, so one call shows
// both plain unpacking and replacement.
TEST_F(ReadNVClockTest, StoredOptionsReachTheirRunTimeState) {
    SetNVRamDefaults();
    // 0x9C is binary 10 011 100: the top two bits give units 2, and bits 2 to 4 are the three
    // switches.
    G_NVRam.mapOpts = 0x9C;   // PVT, TURN SEL, INTS, units 2
    G_NVRam.navFlags = 0x7F;  // bits 2 and 3 are not taken
    G_NVRam.mapView = 0xC5;   // zoom 5, NXRD, AIR
    // 0x27 splits into bit 0 = 1, bits 1 to 3 = 3 and bits 4 to 6 = 2.
    G_NVRam.navSel = 0x27;    // ENGINE, crs 3 (cleared), brg 2
    G_NVRam.mapSrc = 3;
    G_NVRam.mapGps = 2;
    // The source number is spread over two fields: bits 6 and 7 here give 1, and bit 0 of wxOpts2
    // adds 4, making 5.
    G_NVRam.wxOpts = 0x79;    // option 9, LGHT, WNDS, source bits 1
    G_NVRam.wxOpts2 = 0x01;   // source bit 2
    G_NVRam.baro = 30100;
    G_NVRam.hdgBug = 270;
    G_NVRam.altBug = 1234;
    G_NVRam.spdBug = 90;
    G_NVRam.minsBug = -200;
    G_NVRam.systemType = 1;
    // Preset to a nonzero function so that the zeros checked below can come only from the call.
    G_knobLeft.function = 5;
    G_knobLeft.savedFunction = 5;
    ReadNVClock();
    EXPECT_EQ(G_mapPvt, 1);
    EXPECT_EQ(G_knobSelectMode, 1);
    EXPECT_EQ(G_mapInts, 1);
    EXPECT_EQ(G_navUnits, 2);
    EXPECT_EQ(G_Nav.flags & 0xFF, 0x73);
    EXPECT_EQ(G_Nav.flags & 0x0C00, 0x0400);
    EXPECT_EQ(MapZoom, 5);
    EXPECT_EQ(G_mapNxrd, 1);
    EXPECT_EQ(G_mapAir, 1);
    EXPECT_EQ(G_mapEngine, 1);
    EXPECT_EQ(G_Wx.windsLevel, 9);
    EXPECT_EQ(G_mapLght, 1);
    EXPECT_EQ(G_mapWnds, 1);
    EXPECT_EQ(G_mapWeatherDevice, 0);  // 5 is no source
    // The rejected source is cleared in the record too: 0x79 loses bit 6 and becomes 0x39, while
    // the level and both switches stay. The unary plus hands EXPECT_EQ a promoted copy, so it
    // binds no reference to the field itself.
    EXPECT_EQ(+G_NVRam.wxOpts, 0x39);
    EXPECT_EQ(+G_NVRam.wxOpts2, 0);
    EXPECT_EQ(+G_Nav.crsSel, 0);
    EXPECT_EQ((+G_NVRam.navSel >> 1) & 7, 0);
    EXPECT_EQ(+G_Nav.brgSel, 2);
    EXPECT_EQ(+G_Nav.mapSrc, 0);
    EXPECT_EQ(+G_NVRam.mapSrc, 0);
    EXPECT_EQ(+G_Nav.mapGps, 2);
    EXPECT_EQ(+G_AirData.baro, 30100);
    EXPECT_EQ(+G_Nav.hdgBug, 270);
    EXPECT_EQ(+G_Nav.altBug, 1230);            // the run-time bug is repaired ...
    EXPECT_EQ(+G_NVRam.altBug, 1234);          // ... the record keeps its value
    EXPECT_EQ(+G_Nav.minsBug, -200);
    EXPECT_EQ(G_knobLeft.function, 0);
    EXPECT_EQ(G_knobLeft.savedFunction, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("WARNING: ReadNVClock: AltBug != MOD(10)\n"), std::string::npos);
    EXPECT_NE(log.find("INFO: CDI Select crsSel:0, brgSel:2\n"), std::string::npos);
    EXPECT_NE(log.find("DEBUG: G_mapWeatherDevice: OFFLINE\n"), std::string::npos);
}

TEST_F(ReadNVClockTest, RepairsOfBaroBugsAndKnobs) {
    struct Case {
        const char* what;
        int16_t baro, hdg, alt, spd;
        uint8_t knobs;
        int32_t wantBaro, wantHdg, wantAlt, wantSpd;
        uint8_t wantKnobs;
        // Counts saves, not writes: a row with 2 must raise writeCount by 4.
        uint32_t saves;
        // An empty text means that the row makes no demand on the log.
        const char* logLine;
    };
    // Rounding of the altitude bug goes toward zero, so -567 becomes -560, not -570. -1010 and
    // 25010 are multiples of ten, so they reach the range check alone and end as 0. The knob
    // nibbles are repaired separately: 0x0A turns into 0x01, while 0xA3 keeps its low 3 and loses
    // the high A.
    const Case cases[] = {
        {"baro low", 27499, 0, 0, 0, 0x42, 29921, 0, 0, 0, 0x42, 0, "ReadNV: Baro:27499 in inHg out-of-range\n"},
        {"baro high", 31501, 0, 0, 0, 0x42, 29921, 0, 0, 0, 0x42, 0, "ReadNV: Baro:31501 in inHg"},
        {"heading bug", 29921, 360, 0, 0, 0x42, 29921, 0, 0, 0, 0x42, 0, "HdgBug out-of-range"},
        {"negative alt bug", 29921, 0, -567, 0, 0x42, 29921, 0, -560, 0, 0x42, 0, "AltBug != MOD(10)"},
        {"alt bug low", 29921, 0, -1010, 0, 0x42, 29921, 0, 0, 0, 0x42, 0, "AltBug out-of-range"},
        {"alt bug range", 29921, 0, 25010, 0, 0x42, 29921, 0, 0, 0, 0x42, 0, "AltBug out-of-range"},
        {"speed bug", 29921, 0, 0, 501, 0x42, 29921, 0, 0, 0, 0x42, 0, "SpdBug out-of-range"},
        {"knob low nibble", 29921, 0, 0, 0, 0x0A, 29921, 0, 0, 0, 0x01, 2, ""},
        {"knob high nibble", 29921, 0, 0, 0, 0xA3, 29921, 0, 0, 0, 0x03, 1, ""},
    };
    for (const Case& c : cases) {
        // Clears what an earlier row left, including writeCount, which is why the count is read
        // again below.
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        G_NVRam.baro = c.baro;
        G_NVRam.hdgBug = c.hdg;
        G_NVRam.altBug = c.alt;
        G_NVRam.spdBug = c.spd;
        G_NVRam.knobFuncs = c.knobs;
        // Taken after the edits and just before the call, so the difference covers the saves of
        // ReadNVClock alone.
        const uint32_t writes = G_NVRam.writeCount;
        const std::string before = Log();
        ReadNVClock();
        // The log grows from row to row; cutting off the earlier length keeps a previous row's
        // warning from satisfying this one.
        const std::string added = Log().substr(before.size());
        EXPECT_EQ(+G_AirData.baro, c.wantBaro) << c.what;
        EXPECT_EQ(+G_Nav.hdgBug, c.wantHdg) << c.what;
        EXPECT_EQ(+G_Nav.altBug, c.wantAlt) << c.what;
        EXPECT_EQ(+G_Nav.spdBug, c.wantSpd) << c.what;
        EXPECT_EQ(+G_NVRam.knobFuncs, c.wantKnobs) << c.what;
        EXPECT_EQ(+G_NVRam.writeCount - writes, 2 * c.saves) << c.what;  // each save writes both copies
        if (c.logLine[0] != '\0') {
            EXPECT_NE(added.find(c.logLine), std::string::npos) << c.what << ": " << added;
        }
    }
}

// Selections of the bit fields that name no entry of their list.
TEST_F(ReadNVClockTest, SelectionsOutsideTheirListsAreReplaced) {
    struct Case {
        const char* what;
        uint8_t mapOpts, navSel, mapSrc, mapGps;
        int32_t units, crs, brg, src, gps;
        // Empty is a demand here: the row must add no out-of-range message at all.
        const char* logLine;
    };
    // 0x49 holds course 4 and bearing 4 with bit 0 set. 0x4F changes just the course to 7 and 0x69
    // just the bearing to 6; both fall back to 4, whereas units 3 falls back to 0. Map sources 200
    // and 5 become 0 without a warning, so that row has an empty text.
    const Case cases[] = {
        {"defaults", 0x1C, 0x49, 0, 0, 0, 4, 4, 0, 0, ""},
        {"units 3", 0xDC, 0x49, 0, 0, 0, 4, 4, 0, 0, "WARNING: ReadNVClock: Units out-of-range\n"},
        {"units 2 kept", 0x9C, 0x49, 0, 0, 2, 4, 4, 0, 0, ""},
        {"course source 7", 0x1C, 0x4F, 0, 0, 0, 4, 4, 0, 0, "WARNING: ReadNVClock: crsSel out-of-range\n"},
        {"bearing source 6", 0x1C, 0x69, 0, 0, 0, 4, 4, 0, 0, "WARNING: ReadNVClock: brgSel out-of-range\n"},
        {"map sources 200 and 5", 0x1C, 0x49, 200, 5, 0, 4, 4, 0, 0, ""},
        {"map sources 4 and 2 kept", 0x1C, 0x49, 4, 2, 0, 4, 4, 4, 2, ""},
    };
    for (const Case& c : cases) {
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        G_NVRam.mapOpts = c.mapOpts;
        G_NVRam.navSel = c.navSel;
        G_NVRam.mapSrc = c.mapSrc;
        G_NVRam.mapGps = c.mapGps;
        const std::string before = Log();
        ReadNVClock();
        const std::string added = Log().substr(before.size());
        EXPECT_EQ(G_navUnits, c.units) << c.what;
        EXPECT_EQ(+G_Nav.crsSel, c.crs) << c.what;
        EXPECT_EQ(+G_Nav.brgSel, c.brg) << c.what;
        EXPECT_EQ(+G_Nav.mapSrc, c.src) << c.what;
        EXPECT_EQ(+G_Nav.mapGps, c.gps) << c.what;
        // The record holds what is used.
        EXPECT_EQ((G_NVRam.mapOpts >> 6) & 3, c.units) << c.what;
        // Shifting by 1 and 4 with a mask of 7 reads the two selections back: a repaired 0x4F must
        // give 4 in both places.
        EXPECT_EQ((G_NVRam.navSel >> 1) & 7, c.crs) << c.what;
        EXPECT_EQ((G_NVRam.navSel >> 4) & 7, c.brg) << c.what;
        if (c.logLine[0] != '\0') {
            EXPECT_NE(added.find(c.logLine), std::string::npos) << c.what << ": " << added;
        } else {
            EXPECT_EQ(added.find("out-of-range"), std::string::npos) << c.what << ": " << added;
        }
    }
}

// The factory defaults are applied without a repair or a warning.
TEST_F(ReadNVClockTest, TheFactoryDefaultsNeedNoRepair) {
    SetNVRamDefaults();
    const uint32_t writes = G_NVRam.writeCount;
    ReadNVClock();
    // This prefix matches messages starting with "ReadNV:" as well as "ReadNVClock:", so either
    // kind of repair message fails the test.
    EXPECT_EQ(Log().find("ReadNV"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("WARNING"), std::string::npos) << Log();
    EXPECT_EQ(+G_AirData.baro, 29921);
    // An unchanged count shows that the call did not save the record, which a silent repair of the
    // knobs would do.
    EXPECT_EQ(+G_NVRam.writeCount, writes);
}

}  // namespace
