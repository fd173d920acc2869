// Knob functions and masks, the choice of a function by turning and pushing.
#include <functional>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/files.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "records/autopilot.h"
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
#if defined(COCKPIT_LAYER_setup)
        ResetSetupState();
#endif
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

}  // namespace
