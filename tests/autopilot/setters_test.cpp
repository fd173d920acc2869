// The value setters' steps, limits and wrap, and what else they change.
#include <functional>
#include <string>
#include <vector>

#include "records/airdata.h"
#include "core/files.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "autopilot/ap_control.h"
#include "autopilot/qxcu.h"
#include "autopilot/setters.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_fixture.h"

using uitest::UiTest;

namespace {

// Every test starts from cleared engine, air data, autopilot and control head state, so a value
// that a test doesn't set itself comes from these resets.
class Setters : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ResetEngineState();
        G_AirData = {};
        G_airDataScale = {};
        ResetAutopilotState();
        ResetQxcuState();
        // Has to follow the clearing of G_airDataScale, which would wipe it. This is the speed
        // bug's ceiling: the "speed VNE" row asks for 500 and gets 180.
        G_airDataScale.vne = 180;
    }
};

// Each row prepares a state, calls one setter and reads one value back. The setter's second
// argument tells a count of steps (0) from an absolute value (1): SetDim(1, 0) takes 500 to 600,
// while SetDim(1500, 1) is cut to 1000. Some rows read the live bug and others the G_NVRam copy,
// so both places are covered.
TEST_F(Setters, StepsLimitsAndWrap) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<void()> run;
        std::function<int32_t()> result;
        int32_t expected;
    } cases[] = {
        {"dim up", [] { G_NVRam.dimLevel = 500; }, [] { SetDim(1, 0); }, [] { return G_NVRam.dimLevel; }, 600},
        {"dim zero count steps down", [] { G_NVRam.dimLevel = 500; }, [] { SetDim(0, 0); },
         [] { return G_NVRam.dimLevel; }, 400},
        {"dim floor", [] { G_NVRam.dimLevel = 50; }, [] { SetDim(-3, 0); }, [] { return G_NVRam.dimLevel; }, 0},
        {"dim absolute ceiling", [] {}, [] { SetDim(1500, 1); }, [] { return G_NVRam.dimLevel; }, 1000},
        {"dim on battery", [] {
             // On battery the step goes to G_dimOnBattery and the stored level stays put. The
             // result packs both into one number: 600 * 10000 + 800 = 6000800.
             G_powerState = POWER_BAT_AUTH;
             G_dimOnBattery = 500;
             G_NVRam.dimLevel = 800;
         },
         [] { SetDim(1, 0); }, [] { return G_dimOnBattery * 10000 + G_NVRam.dimLevel; }, 6000800},
        {"baro ceiling", [] {}, [] { SetBaro(32000, 1); }, [] { return G_AirData.baro; }, 31500},
        {"baro floor", [] {}, [] { SetBaro(20000, 1); }, [] { return G_AirData.baro; }, 27500},
        {"baro inHg", [] { G_AirData.baro = 29920; }, [] { SetBaro(3, 0); }, [] { return G_AirData.baro; }, 29950},
        {"baro hPa", [] {
             // With UNITS at 2 three steps raise the setting by 90, from 29920 to 30010, where the
             // inHg row above rises by 30.
             G_AirData.baro = 29920;
             G_instLimits[ALTITUDE].UNITS = 2;
         },
         [] { SetBaro(3, 0); }, [] { return G_AirData.baro; }, 30010},
        {"baro copy", [] {}, [] { SetBaro(30120, 1); }, [] { return G_NVRam.baro; }, 30120},
        {"heading wraps down", [] { G_Nav.hdgBug = 2; }, [] { SetHdgBug(-5, 0); }, [] { return G_Nav.hdgBug; }, 357},
        {"heading wraps up", [] { G_Nav.hdgBug = 355; }, [] { SetHdgBug(10, 0); }, [] { return G_Nav.hdgBug; }, 5},
        {"heading large step", [] { G_Nav.hdgBug = 10; }, [] { SetHdgBug(-400, 0); }, [] { return G_Nav.hdgBug; },
         330},
        {"heading absolute", [] {}, [] { SetHdgBug(720, 1); }, [] { return G_NVRam.hdgBug; }, 0},
        {"speed zero count adds one", [] { G_Nav.spdBug = 100; }, [] { SetSpdBug(0, 0); },
         [] { return G_Nav.spdBug; }, 101},
        {"speed up", [] { G_Nav.spdBug = 100; }, [] { SetSpdBug(5, 0); }, [] { return G_Nav.spdBug; }, 105},
        {"speed down", [] { G_Nav.spdBug = 100; }, [] { SetSpdBug(-5, 0); }, [] { return G_Nav.spdBug; }, 95},
        {"speed VNE", [] {}, [] { SetSpdBug(500, 1); }, [] { return G_NVRam.spdBug; }, 180},
        {"speed floor", [] { G_Nav.spdBug = 2; }, [] { SetSpdBug(-9, 0); }, [] { return G_Nav.spdBug; }, 0},
        {"minimums +1", [] { G_Nav.minsBug = 1000; }, [] { SetMinimums(1, 0); }, [] { return G_Nav.minsBug; }, 1050},
        {"minimums +3", [] { G_Nav.minsBug = 1000; }, [] { SetMinimums(3, 0); }, [] { return G_Nav.minsBug; }, 1100},
        {"minimums -1", [] { G_Nav.minsBug = 1000; }, [] { SetMinimums(-1, 0); }, [] { return G_Nav.minsBug; }, 950},
        {"minimums absolute rounds", [] {}, [] { SetMinimums(1234, 1); }, [] { return G_NVRam.minsBug; }, 1250},
        {"minimums ceiling", [] {}, [] { SetMinimums(30000, 1); }, [] { return G_Nav.minsBug; }, 25000},
        {"minimums floor", [] {}, [] { SetMinimums(-2000, 1); }, [] { return G_Nav.minsBug; }, -1000},
        {"minimums metric", [] {
             // 1000 ft is 304.8 m. The step lands on a whole ten of metres, 310 m, which is stored
             // as 1017 ft.
             G_Nav.minsBug = 1000;
             G_instLimits[ALTITUDE].UNITS = 1;
         },
         [] { SetMinimums(1, 0); }, [] { return G_Nav.minsBug; }, 1017},  // 310 m
        {"altitude +1", [] { G_Nav.altBug = 5000; }, [] { SetAltBug(1, 0); }, [] { return G_Nav.altBug; }, 5100},
        {"altitude +3", [] { G_Nav.altBug = 5000; }, [] { SetAltBug(3, 0); }, [] { return G_Nav.altBug; }, 5200},
        {"altitude absolute rounds", [] {}, [] { SetAltBug(5049, 1); }, [] { return G_NVRam.altBug; }, 5000},
        {"altitude ceiling", [] { G_Nav.altBug = 24950; }, [] { SetAltBug(9, 0); }, [] { return G_Nav.altBug; },
         25000},
        {"altitude metric", [] {
             // UNITS 3 gives metres here as well. 5000 ft is 1524 m, and one step ends on 1540 m,
             // kept as 5052 ft.
             G_Nav.altBug = 5000;
             G_instLimits[ALTITUDE].UNITS = 3;
         },
         [] { SetAltBug(1, 0); }, [] { return G_Nav.altBug; }, 5052},  // 1540 m
        {"vertical speed +1", [] { G_NVRam.vsBug = 500; }, [] { SetVsBug(1, 0); }, [] { return G_NVRam.vsBug; }, 600},
        {"vertical speed +4", [] { G_NVRam.vsBug = 500; }, [] { SetVsBug(4, 0); }, [] { return G_NVRam.vsBug; }, 700},
        {"vertical speed floor", [] { G_NVRam.vsBug = 300; }, [] { SetVsBug(-10, 0); },
         [] { return G_NVRam.vsBug; }, 120},
        {"vertical speed ceiling", [] {}, [] { SetVsBug(2000, 1); }, [] { return G_NVRam.vsBug; }, 1500},
        {"vertical speed small absolute", [] {}, [] { SetVsBug(50, 1); }, [] { return G_NVRam.vsBug; }, 120},
        {"vertical speed metric", [] {
             // 500 ft/min is 2.54 m/s. One step up gives 3.0 m/s, or 590.6 ft/min, stored as 591.
             G_NVRam.vsBug = 500;
             G_instLimits[ALTITUDE].UNITS = 1;
         },
         [] { SetVsBug(1, 0); }, [] { return G_NVRam.vsBug; }, 591},  // 3.0 m/s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp and TearDown around the whole test too, so both must stand
        // being called twice in a row. The row's own setup comes after this call, or the resets
        // would undo it.
        SetUp();
        c.setup();
        c.run();
        EXPECT_EQ(c.result(), c.expected);
        TearDown();
    }
}

// The blocks share one state and run in order; the last two vertical speed checks rely on the
// limit left by the first.
TEST_F(Setters, SideEffects) {
    SetBaro(30920, 1);
    EXPECT_EQ(G_AirData.baroCorr, CalcBaroCorrection(30920));

    G_NVRam.dimLevel = 500;
    // Cleared first, so that the 1 below can only come from SetDim.
    G_softkeyRefresh = 0;
    SetDim(1, 0);
    EXPECT_EQ(G_softkeyRefresh, 1);
    EXPECT_TRUE(testsupport::Exists(root_.Path("qxsnvram1")));  // the dim level is saved at once

    // Moves the clock on, so the time stamp expected below differs from one taken earlier.
    TickAdvanceManual(77);
    SetMinimums(500, 1);
    EXPECT_EQ(+G_Nav.minsBugTime, GetNowTicks());

    TickAdvanceManual(5);
    SetAltBug(6000, 1);
    EXPECT_EQ(+G_Nav.altBugTime, GetNowTicks());

    G_NVRam.apMinSpd = 80;
    G_NVRam.apMaxSpd = 200;
    // Airspeed is in tenths here: 1200 is 120, inside the 80 to 200 band, so the new vertical
    // speed also becomes the autopilot's limit.
    G_AirData.ias = 1200;
    G_AirData.validCount = 40;
    SetVsBug(800, 1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 800);
    // 800 is exactly 80, the band's lower edge, so the limit keeps the 800 from the call before
    // instead of taking 900.
    G_AirData.ias = 800;  // not strictly above the minimum
    SetVsBug(900, 1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 800);
    G_AirData.ias = 1200;  // air data not valid (a refused AIRDATA file): no speed inside the band
    G_AirData.validCount = 0;
    SetVsBug(1000, 1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 800);
}

// G_Nav.crsSel picks the source that SetCourse changes, and the source's kind decides which field
// takes the course and whether a radio is told.
TEST_F(Setters, CourseOfTheCdiSource) {
    auto source = [](int n, uint8_t kind) {
        NAV_SOURCE* s = NavSource(n);
        s->present = 1;
        s->nameIdx = static_cast<uint8_t>(n);
        s->kind = kind;
    };
    source(1, 1);  // GPS
    source(2, 2);  // NAV: an SL30 on port 3, whose device is a plain file
    ResetSerialState();
    NavSource(2)->port = 3;
    ASSERT_TRUE(PlatformMakeDirs("/dev"));
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("/dev/sl30"), ""));
    // Opened in the slot of serial port 3, the port given to source 2, so that whatever is sent to
    // the radio can be read back from the file.
    ASSERT_TRUE(FileOpen("/dev/sl30", kSlotSerial0 + 3, kFileWrite, nullptr));
    auto sent = [this] { return testsupport::ReadFile(root_.Path("/dev/sl30")); };
    NavSource(1)->obsCourse = 2;
    G_Nav.crsSel = 1;
    TickAdvanceManual(10);
    // 2 - 5 is -3, which wraps to 357. A GPS source keeps the course in obsCourse with a time
    // stamp, and nothing goes out on the serial port.
    SetCourse(-5, 0);
    EXPECT_EQ(+NavSource(1)->obsCourse, 357);
    EXPECT_EQ(+NavSource(1)->obsMode, 1);
    EXPECT_EQ(+NavSource(1)->obsTime, GetNowTicks());
    EXPECT_EQ(sent(), "");

    NavSource(2)->obs = 90;
    G_Nav.crsSel = 2;
    // An absolute course wraps too: 365 becomes 5, sent as the three digits 005.
    SetCourse(365, 1);
    EXPECT_EQ(+NavSource(2)->obs, 5);
    EXPECT_EQ(+NavSource(2)->obsMode, 2);
    // The sum covers the characters "34005" only: 51 + 52 + 48 + 48 + 53 = 252, or 0xFC. Each half
    // of it is sent as a character counted up from '0', so F becomes '?' and C becomes '<'.
    EXPECT_EQ(sent(), "$PMRRV34005?<\r\n");  // sum 0xFC
    FileClose(kSlotSerial0 + 3);
    ResetSerialState();

    // The spare source 4 and a source of no kind change nothing.
    source(4, 1);
    // This source is present and of the GPS kind, so only its number keeps the course at 100
    // instead of 105.
    G_Nav.crsSel = 4;
    NavSource(4)->obsCourse = 100;
    SetCourse(5, 0);
    EXPECT_EQ(+NavSource(4)->obsCourse, 100);
    source(3, 0);
    G_Nav.crsSel = 3;
    NavSource(3)->obsCourse = 100;
    SetCourse(5, 0);
    EXPECT_EQ(+NavSource(3)->obsCourse, 100);
    EXPECT_EQ(+NavSource(3)->obsMode, 0);
}

}  // namespace
