// Knob functions and masks, the choice of a function by turning and pushing,
// and the value setters' steps, limits and wrap.
#include <functional>
#include <string>
#include <vector>

#include "attitude/airdata.h"
#include "core/files.h"
#include "devices/serial.h"
#include "engine/instruments.h"
#include "instruments/autopilot/autopilot.h"
#include "platform/paths.h"
#include "setup/setup.h"
#include "tests/support/test_support.h"
#include "tests/ui/ui_fixture.h"

using uitest::UiTest;

namespace {

constexpr uint32_t B(int f) { return 1u << f; }

class Knobs : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ResetSetupState();
        G_NVRam.knobFuncMask[0] = G_NVRam.knobFuncMask[1] = 0xFFFFFFFFu;
    }
    std::vector<int> Steps(int knob, int direction, int count) {
        std::vector<int> v;
        for (int i = 0; i < count; ++i) v.push_back(NextKnobFunction(knob, direction));
        return v;
    }
};

TEST_F(Knobs, InitFromTheStoredFunctionsAndThePanel) {
    for (uint8_t panel : {1, 2}) {
        SetPanel(panel);
        G_NVRam.knobFuncs = 0x52;  // knob 0 BARO, knob 1 ALT
        G_knobRight.detents = G_knobLeft.detents = 4;
        InitKnobs();
        EXPECT_EQ(G_knobRight.function, KNOB_BARO);
        EXPECT_EQ(G_knobRight.savedFunction, KNOB_BARO);
        EXPECT_EQ(G_knobRight.present, 1);
        EXPECT_EQ(G_knobRight.detents, 0);
        EXPECT_EQ(G_knobLeft.knobNum, 1);
        EXPECT_EQ(G_knobLeft.function, KNOB_ALT);
        EXPECT_EQ(G_knobLeft.present, panel > 1 ? 1 : 0);
        EXPECT_EQ(G_knobLeft.detents, 0);
    }
}

TEST_F(Knobs, MasksFollowEquipmentAndState) {
    struct Case {
        const char* name;
        std::initializer_list<int> modules;
        uint16_t navFlags;
        uint8_t systemMode, wxOpts, panel;
        uint32_t knob0, knob1;
    } cases[] = {
        {"everything on", {MOD_ENG, MOD_AHRS, MOD_AIR}, 0x70, 0, 0x20, 2, 0x43FE, 0x43FE},
        {"bugs off", {MOD_ENG, MOD_AHRS, MOD_AIR}, 0x00, 0, 0x00, 2, 0x030E, 0x030E},
        {"altitude bug only", {MOD_AIR}, 0x30, 0, 0x00, 2, 0x036E, 0x036E},
        {"no air data", {MOD_AHRS}, 0x70, 0, 0x00, 2, 0x021A, 0x021A},
        {"attitude without heading bug", {MOD_AHRS}, 0x60, 0, 0x00, 2, 0x020A, 0x020A},
        {"playback", {}, 0x00, 2, 0x00, 2, 0x060A, 0x060A},
        {"single knob", {MOD_ENG, MOD_AHRS, MOD_AIR}, 0x70, 0, 0x20, 1, 0x43FE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.modules);
        G_Nav.flags = c.navFlags;
        G_NVRam.systemMode = c.systemMode;
        G_NVRam.wxOpts = c.wxOpts;
        SetPanel(c.panel);
        G_knobRight.savedFunction = KNOB_HDG;
        G_knobRight.function = KNOB_FUEL;
        G_knobRight.listOpen = 1;
        G_knobLeft.savedFunction = KNOB_ALT;
        G_knobLeft.function = KNOB_TIMER;
        UpdateKnobMasks();
        EXPECT_EQ(G_knobRight.allowedMask, c.knob0);
        EXPECT_EQ(G_knobLeft.allowedMask, c.knob1);
        EXPECT_EQ(G_knobRight.function, KNOB_HDG);
        EXPECT_EQ(G_knobRight.listOpen, 0);
        EXPECT_EQ(G_knobLeft.function, c.panel > 1 ? KNOB_ALT : KNOB_NONE);
    }
}

TEST_F(Knobs, SetFunctionStoresOnlyTheTopLevelChoice) {
    struct Case {
        int knob, function, path;
        uint8_t funcsAfter;
        int saved;
    } cases[] = {
        {0, KNOB_ALT, 0, 0x05, KNOB_ALT},   // stored, low nibble
        {1, KNOB_BARO, 6, 0x20, KNOB_BARO},  // map level, high nibble
        {0, KNOB_HDG, 4, 0x00, KNOB_HDG},   // a menu: not stored
        {0, KNOB_WINDS, 0, 0x00, KNOB_WINDS},  // remembered, not stored
        {0, KNOB_FUEL, 0, 0x00, KNOB_NONE},   // transient
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        G_NVRam.knobFuncs = 0;
        G_menuPath = c.path;
        KNOB* k = KnobByNum(c.knob);
        k->savedFunction = KNOB_NONE;
        k->allowedMask = 0;
        SetKnobFunction(k, c.function);
        EXPECT_EQ(k->function, c.function);
        EXPECT_EQ(k->allowedMask, B(c.function));
        EXPECT_EQ(k->savedFunction, c.saved);
        EXPECT_EQ(G_NVRam.knobFuncs, c.funcsAfter);
    }
    // The stored choice was written at once.
    EXPECT_TRUE(testsupport::Exists(root_.Path("qxsnvram1")));
    SetKnobFunction(&G_knobRight, 40);  // no such function: nothing changes
    EXPECT_EQ(G_knobRight.function, KNOB_FUEL);
}

TEST_F(Knobs, NextFunctionFollowsTheUsersChoiceAndThePage) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        int knob, start, direction;
        std::vector<int> steps;
    } cases[] = {
        {"push select wraps", [] { G_NVRam.knobFuncMask[0] = B(2) | B(5) | B(9); }, 0, KNOB_BARO, 1, {5, 9, 2, 5}},
        {"backwards", [] { G_NVRam.knobFuncMask[0] = B(2) | B(5) | B(9); }, 0, KNOB_BARO, -4, {9, 5, 2}},
        {"zero direction steps forward", [] { G_NVRam.knobFuncMask[0] = B(2) | B(5); }, 0, KNOB_BARO, 0, {5, 2}},
        {"winds with the map and its layer",
         [] {
             G_NVRam.knobFuncMask[0] = B(2) | B(14);
             G_mapRegion.active = 1;
             G_mapWnds = 1;
         },
         0, KNOB_BARO, 1, {9, 14, 2}},
        {"no winds without the map", [] { G_NVRam.knobFuncMask[0] = B(2) | B(9) | B(14); }, 0, KNOB_BARO, 1, {9, 2}},
        {"menu functions follow the allowed mask",
         [] {
             G_NVRam.knobFuncMask[0] = B(2);
             G_knobRight.allowedMask = B(11) | B(21);
         },
         0, KNOB_BARO, 1, {11, 21, 2}},
        {"turn select stops at the ends", [] { G_NVRam.knobFuncMask[0] = B(2) | B(9); G_knobSelectMode = 1; }, 0,
         KNOB_ZOOM, 1, {9, 9}},
        {"turn select holds at 1", [] { G_NVRam.knobFuncMask[0] = B(2) | B(9); G_knobSelectMode = 1; }, 0,
         KNOB_BARO, -1, {2}},
        {"CHECK screen: DIM and VP-X for knob 0",
         [] {
             G_NVRam.knobFuncMask[0] = B(9);
             G_pageId = 12;
             G_checkPage = kCheckPageVpx;
         },
         0, KNOB_ZOOM, 1, {31, 1, 9}},
        {"CHECK screen: no VP-X for knob 1",
         [] {
             G_NVRam.knobFuncMask[1] = B(9);
             G_pageId = 12;
             G_checkPage = kCheckPageVpx;
             G_knobLeft.allowedMask = B(31);
         },
         1, KNOB_ZOOM, 1, {1, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        G_knobRight.allowedMask = G_knobLeft.allowedMask = B(1) | B(3);
        c.setup();
        KnobByNum(c.knob)->function = c.start;
        EXPECT_EQ(Steps(c.knob, c.direction, static_cast<int>(c.steps.size())), c.steps);
        TearDown();
    }
}

TEST_F(Knobs, ZoomAsksForAMapRedraw) {
    G_NVRam.knobFuncMask[0] = B(9);
    G_knobRight.function = KNOB_BARO;
    G_mapRegion.redraw = 0;
    EXPECT_EQ(NextKnobFunction(0, 1), KNOB_ZOOM);
    EXPECT_EQ(G_mapRegion.redraw, 1);
}

TEST_F(Knobs, QuickSelectCyclesFourFunctions) {
    G_knobRight.quickSelect = 1;
    G_knobRight.function = KNOB_BARO;
    EXPECT_EQ(Steps(0, 1, 4), (std::vector<int>{KNOB_MINS, KNOB_HDG, KNOB_ALT, KNOB_BARO}));
    EXPECT_EQ(Steps(0, -1, 2), (std::vector<int>{KNOB_ALT, KNOB_HDG}));
    G_knobRight.function = KNOB_SPD;  // not in the cycle
    EXPECT_EQ(NextKnobFunction(0, 1), KNOB_MINS);
    G_knobRight.function = KNOB_SPD;
    EXPECT_EQ(NextKnobFunction(0, -1), KNOB_ALT);
}

TEST_F(Knobs, PushSwapsRecentTurnsOrOpensTheList) {
    struct Case {
        int function;
        uint32_t sinceTurn;
        int after;
        int listOpen;
    } cases[] = {
        {KNOB_ALT, 1000, KNOB_VSPD, 0},  {KNOB_VSPD, 1000, KNOB_ALT, 0}, {KNOB_HDG, 98303, KNOB_CRS, 0},
        {KNOB_CRS, 1000, KNOB_HDG, 0},   {KNOB_ALT, 98304, KNOB_ALT, 1}, {KNOB_BARO, 1000, KNOB_BARO, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        G_knobRight = {};
        G_knobRight.function = c.function;
        G_knobRight.lastTurnTick = GetNowTicks();
        TickAdvanceManual(c.sinceTurn);
        KnobPushSelect(0);
        EXPECT_EQ(G_knobRight.function, c.after);
        EXPECT_EQ(G_knobRight.listOpen, c.listOpen);
        if (c.listOpen) {
            EXPECT_EQ(G_knobRight.listTick, GetNowTicks());
        }
    }
}

TEST_F(Knobs, PushSelectStepsTheOpenListAtMostEveryTenthOfASecond) {
    G_NVRam.knobFuncMask[0] = B(2) | B(5) | B(9);
    G_knobRight.function = KNOB_BARO;
    G_knobRight.lastTurnTick = GetNowTicks() - 200000;
    KnobPushSelect(0);  // opens
    ASSERT_EQ(G_knobRight.listOpen, 1);
    TickAdvanceManual(3278);
    KnobPushSelect(0);
    TickAdvanceManual(2000);
    KnobPushSelect(0);  // too soon after the step
    EXPECT_EQ(G_knobRight.function, KNOB_ALT);
    TickAdvanceManual(1278);
    KnobPushSelect(0);
    EXPECT_EQ(G_knobRight.function, KNOB_ZOOM);
    EXPECT_EQ(G_knobRight.listOpen, 1);
}

TEST_F(Knobs, TurnSelectPushClosesTheList) {
    G_knobSelectMode = 1;
    G_knobRight.listOpen = 1;
    G_knobRight.function = KNOB_BARO;
    KnobPushSelect(0);
    EXPECT_EQ(G_knobRight.listOpen, 0);
    EXPECT_EQ(G_knobRight.function, KNOB_BARO);
}

class Setters : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ResetEngineState();
        ResetAirDataState();
        ResetInstrumentState();
        G_airDataScale.vne = 180;
    }
};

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
             G_powerState = POWER_BAT_AUTH;
             G_dimOnBattery = 500;
             G_NVRam.dimLevel = 800;
         },
         [] { SetDim(1, 0); }, [] { return G_dimOnBattery * 10000 + G_NVRam.dimLevel; }, 6000800},
        {"baro ceiling", [] {}, [] { SetBaro(32000, 1); }, [] { return G_AirData.baro; }, 31500},
        {"baro floor", [] {}, [] { SetBaro(20000, 1); }, [] { return G_AirData.baro; }, 27500},
        {"baro inHg", [] { G_AirData.baro = 29920; }, [] { SetBaro(3, 0); }, [] { return G_AirData.baro; }, 29950},
        {"baro hPa", [] {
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
             G_NVRam.vsBug = 500;
             G_instLimits[ALTITUDE].UNITS = 1;
         },
         [] { SetVsBug(1, 0); }, [] { return G_NVRam.vsBug; }, 591},  // 3.0 m/s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.setup();
        c.run();
        EXPECT_EQ(c.result(), c.expected);
        TearDown();
    }
}

TEST_F(Setters, SideEffects) {
    SetBaro(30920, 1);
    EXPECT_EQ(G_AirData.baroCorr, CalcBaroCorrection(30920));

    G_NVRam.dimLevel = 500;
    G_softkeyRefresh = 0;
    SetDim(1, 0);
    EXPECT_EQ(G_softkeyRefresh, 1);
    EXPECT_TRUE(testsupport::Exists(root_.Path("qxsnvram1")));  // the dim level is saved at once

    TickAdvanceManual(77);
    SetMinimums(500, 1);
    EXPECT_EQ(+G_Nav.minsBugTime, GetNowTicks());

    TickAdvanceManual(5);
    SetAltBug(6000, 1);
    EXPECT_EQ(+G_Nav.altBugTime, GetNowTicks());

    G_NVRam.apMinSpd = 80;
    G_NVRam.apMaxSpd = 200;
    G_AirData.ias = 1200;
    SetVsBug(800, 1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 800);
    G_AirData.ias = 800;  // not strictly above the minimum
    SetVsBug(900, 1);
    EXPECT_EQ(G_Autopilot.vert.vsLimit, 800);
}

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
    ASSERT_TRUE(FileOpen("/dev/sl30", kSlotSerial0 + 3, kFileWrite, nullptr));
    auto sent = [this] { return testsupport::ReadFile(root_.Path("/dev/sl30")); };
    NavSource(1)->obsCourse = 2;
    G_Nav.crsSel = 1;
    TickAdvanceManual(10);
    SetCourse(-5, 0);
    EXPECT_EQ(+NavSource(1)->obsCourse, 357);
    EXPECT_EQ(+NavSource(1)->obsMode, 1);
    EXPECT_EQ(+NavSource(1)->obsTime, GetNowTicks());
    EXPECT_EQ(sent(), "");

    NavSource(2)->obs = 90;
    G_Nav.crsSel = 2;
    SetCourse(365, 1);
    EXPECT_EQ(+NavSource(2)->obs, 5);
    EXPECT_EQ(+NavSource(2)->obsMode, 2);
    EXPECT_EQ(sent(), "$PMRRV34005?<\r\n");  // sum 0xFC
    FileClose(kSlotSerial0 + 3);
    ResetSerialState();

    // The spare source 4 and a source of no kind change nothing.
    source(4, 1);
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
