// The autopilot's mode state machines and prompts, the source choice and the
// bug synchronisation.
#include <filesystem>

#include "core/power_state.h"
#include "engine/engine.h"
#include "panel/buttons.h"
#include "tests/autopilot/ap_fixture.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"

namespace aptest {
namespace {

// A flight plan with a VNAV path on the active plan.
void VnavPath() {
    // The path goes on whichever plan is active, with leg 1 inside a count of 3. The vertical step
    // from 6 to 7 depends on this path, so call it after Fresh().
    FLT_PLAN* plan = FltPlanGet(G_Nav.fltPlan.activePlan);
    plan->valid = 1;
    plan->count = 3;
    plan->curLeg = 1;
    FltPlanVnav().targetAlt = 3000;
}

TEST_F(ApTest, LateralModeSetAndStep) {
    // flags bit 0x10 is the heading bug and from the mode before the call. With set 1, request is
    // the mode wanted; with set 0 it is the mode to step on from.
    struct Row {
        uint16_t flags;
        uint8_t from;
        int32_t request, set;
        int expected;
    };
    // Modes 1 and 3 need the heading bug; without it, or with an unknown number such as 9 or -1, a
    // set leaves the mode alone. A step goes by request, not by the stored mode: stored 1 with
    // request 7 gives 0, where stepping from 1 would give 3.
    const Row rows[] = {
        {0x10, 2, 0, 1, 0}, {0x10, 0, 1, 1, 1}, {0x00, 0, 1, 1, 0}, {0x00, 2, 1, 1, 2},  // HDG off: unchanged
        {0x00, 0, 2, 1, 2}, {0x10, 0, 3, 1, 3}, {0x00, 1, 3, 1, 1}, {0x10, 1, 9, 1, 1},  {0x10, 1, -1, 1, 1},
        // Steps: 0 -> 1 -> 3 -> 2 -> 0, and 0 -> 2 -> 0 with the heading bug off.
        {0x10, 0, 0, 0, 1}, {0x10, 1, 1, 0, 3}, {0x10, 3, 3, 0, 2}, {0x10, 2, 2, 0, 0},
        {0x00, 0, 0, 0, 2}, {0x00, 1, 1, 0, 2}, {0x00, 2, 2, 0, 0}, {0x10, 1, 7, 0, 0},
    };
    for (const Row& r : rows) {
        Fresh();
        G_Nav.flags = r.flags;
        G_NVRam.apLatMode = r.from;
        // Cleared so that the 1 checked below can only come from this call.
        G_softkeyRefresh = 0;
        TickAdvanceManual(10);
        SetApLateralMode(r.request, r.set);
        EXPECT_EQ(+G_NVRam.apLatMode, r.expected) << r.flags << " " << +r.from << " " << r.request << " " << r.set;
        // Both ticks are stamped in every row, even where the request leaves the mode unchanged.
        EXPECT_EQ(G_Autopilot.lat.latModeTick, GetNowTicks());
        EXPECT_EQ(G_Autopilot.vert.modeChangeTick, GetNowTicks());
        EXPECT_EQ(G_softkeyRefresh, 1);
    }
    EXPECT_TRUE(std::filesystem::exists(root.Path("qxsnvram1")));  // saved at once
}

TEST_F(ApTest, VerticalModeSetAndStep) {
    struct Row {
        uint16_t flags;
        uint8_t lat, from;
        int32_t request, set;
        bool vnav;
        int expected;
    };
    // flags bit 0x20 is the altitude bug. A set takes 0, 4, 5, 6 and 7 and ignores 2 and 8; it
    // takes 7 even without a VNAV path, which only the step checks, together with lateral mode 2.
    // Mode 5 is outside the step cycle and goes to 0, as does request 3 although the stored mode
    // is 4.
    const Row rows[] = {
        {0x30, 3, 6, 4, 1, false, 4}, {0x30, 3, 4, 0, 1, false, 0}, {0x30, 3, 0, 5, 1, false, 5},
        {0x30, 3, 0, 6, 1, false, 6}, {0x30, 3, 0, 7, 1, false, 7}, {0x30, 3, 6, 2, 1, false, 6},
        {0x30, 3, 6, 8, 1, false, 6},
        // Steps: 0 -> 4 -> 6 -> 7 -> 0, 6 -> 0 without a path or lateral nav.
        {0x30, 2, 0, 0, 0, true, 4}, {0x30, 2, 4, 4, 0, true, 6}, {0x30, 2, 6, 6, 0, true, 7},
        {0x30, 2, 7, 7, 0, true, 0}, {0x30, 2, 6, 6, 0, false, 0}, {0x30, 3, 6, 6, 0, true, 0},
        {0x30, 2, 5, 5, 0, true, 0}, {0x30, 2, 4, 3, 0, true, 0},
        // The altitude bug off or the lateral mode off: 0 whatever the request.
        {0x10, 3, 6, 4, 1, false, 0}, {0x10, 3, 0, 0, 0, false, 0}, {0x30, 0, 6, 4, 1, false, 0},
        {0x30, 0, 0, 0, 0, false, 0},
    };
    for (const Row& r : rows) {
        Fresh();
        G_Nav.flags = r.flags;
        G_NVRam.apLatMode = r.lat;
        G_NVRam.apVertMode = r.from;
        if (r.vnav) VnavPath();
        TickAdvanceManual(10);
        SetApVerticalMode(r.request, r.set);
        EXPECT_EQ(+G_NVRam.apVertMode, r.expected)
            << r.flags << " " << +r.lat << " " << +r.from << " " << r.request << " " << r.set << " " << r.vnav;
        EXPECT_EQ(G_Autopilot.vert.modeChangeTick, GetNowTicks());
    }
}

TEST_F(ApTest, PitchResetOnlyWhileTheVerticalGuidanceIsEngaged) {
    struct Row {
        uint8_t from;
        int32_t request, set;
        uint8_t engaged;
        float expected;
    };
    // Entering mode 4 or 7 while engaged copies the present pitch, 250, to the target, by a set or
    // by a step. Entering 6 leaves the target alone.
    const Row rows[] = {
        {0, 0, 0, 1, 250.0f},  // step to 4
        {6, 4, 1, 1, 250.0f},  // set 4
        {4, 4, 0, 1, -7.0f},   // step to 6: none
        {6, 6, 0, 1, 250.0f},  // step to 7
        {0, 0, 0, 0, -7.0f},   // not engaged
    };
    for (const Row& r : rows) {
        Fresh();
        G_NVRam.apLatMode = 2;
        G_NVRam.apVertMode = r.from;
        VnavPath();
        G_Autopilot.vert.vertEngaged = r.engaged;
        G_Autopilot.vert.curPitch = 250;
        // A marker that differs from curPitch, so a target that was not written can be told from
        // one that was.
        G_Autopilot.vert.pitchTarget = -7.0f;
        SetApVerticalMode(r.request, r.set);
        EXPECT_EQ(G_Autopilot.vert.pitchTarget, r.expected) << +r.from << " " << r.request;
    }
}

// The mode requests stamp the ticks that hold the guidance's own mode changes
// off for 2 s.
TEST_F(ApTest, RequestsStampTheModeTicks) {
    TickAdvanceManual(0x10000);
    const uint32_t t0 = GetNowTicks();
    SetApVerticalMode(0, 0);
    EXPECT_EQ(G_Autopilot.vert.modeChangeTick, t0);
    // The link goes one way: a vertical request leaves the lateral tick alone, while the lateral
    // request below stamps both.
    EXPECT_EQ(G_Autopilot.lat.latModeTick, 0u);
    TickAdvanceManual(0x8000);
    SetApLateralMode(1, 1);
    EXPECT_EQ(G_Autopilot.lat.latModeTick, t0 + 0x8000);
    EXPECT_EQ(G_Autopilot.vert.modeChangeTick, t0 + 0x8000);
}

// The modes the map navigation's route restart leaves for the autopilot are
// set once, as requests with the set flag: lateral first, so the vertical
// one sees the new lateral mode, and each through its state machine.
TEST_F(ApTest, ModeRequestOfTheLayersBelowIsTakenOnce) {
    struct Row {
        uint16_t flags;
        uint8_t lat, vert;  // before
        bool asked;
        int latAfter, vertAfter;
    };
    // In the first row a vertical request made first would meet lateral mode 0 and end as 0. The
    // third row shows the vertical state machine turning 4 into 0 because bit 0x20 is clear.
    const Row rows[] = {
        {0x30, 0, 0, true, 2, 4},   // from OFFLINE: HNAV, then ALTBUG on the new lateral mode
        {0x30, 1, 6, true, 2, 4},
        {0x10, 3, 0, true, 2, 0},   // the altitude bug off: no vertical mode
        {0x30, 1, 6, false, 1, 6},  // nothing asked: nothing set, nothing saved
    };
    for (const Row& r : rows) {
        Fresh();
        G_Nav.flags = r.flags;
        G_NVRam.apLatMode = r.lat;
        G_NVRam.apVertMode = r.vert;
        // Filled in for every row, so the last one shows that modesAsked alone decides whether the
        // modes are used.
        G_apRequests.latMode = 2;
        G_apRequests.vertMode = 4;
        G_apRequests.modesAsked = r.asked ? 1 : 0;
        // The save may land in either file, so both are removed here and either one counts below.
        std::filesystem::remove(root.Path("qxsnvram1"));
        std::filesystem::remove(root.Path("qxsnvram2"));
        TickAdvanceManual(10);
        ApTakeModeRequest();
        EXPECT_EQ(+G_NVRam.apLatMode, r.latAfter) << +r.lat << " " << r.asked;
        EXPECT_EQ(+G_NVRam.apVertMode, r.vertAfter) << +r.vert << " " << r.asked;
        EXPECT_EQ(G_apRequests.modesAsked, 0);
        EXPECT_EQ(G_Autopilot.vert.modeChangeTick == GetNowTicks(), r.asked);
        EXPECT_EQ(std::filesystem::exists(root.Path("qxsnvram1")) || std::filesystem::exists(root.Path("qxsnvram2")),
                  r.asked);
        // If the request were still pending, the second call would bring back mode 2.
        G_NVRam.apLatMode = 0;
        ApTakeModeRequest();  // taken: a second step changes nothing
        EXPECT_EQ(+G_NVRam.apLatMode, 0);
    }
}

TEST_F(ApTest, PromptActionsSetTheModeAndItsBug) {
    using Action = void (*)(const int32_t*, int32_t);
    // lateral tells which side the action belongs to. VARM and ALT reach modes 6 and 4 although
    // the lateral mode is 0, where SetApVerticalMode would give 0. flag is the bug the action
    // switches on, in G_Nav.flags and in the stored navFlags.
    struct Row {
        const char* name;
        Action action;
        int lat, vert;
        uint16_t flag;
        bool lateral;
    };
    const Row rows[] = {
        {"VARM", ApConfirmVarm, 0, 6, 0x20, false},
        {"ALT", ApConfirmAltHold, 0, 4, 0x20, false},
        {"HARM", ApConfirmHarm, 3, 0, 0x10, true},
        {"HDG", ApConfirmHdg, 1, 0, 0x10, true},
    };
    for (const Row& r : rows) {
        for (int unit : {175, 176}) {
            SCOPED_TRACE(std::string(r.name) + " unit " + std::to_string(unit));
            Fresh();
            G_netAddr.ownUnit = static_cast<uint8_t>(unit);
            G_Nav.flags = 0;
            // Bit 0x40 is unrelated to the bugs and must survive when the action adds its own bit.
            G_NVRam.navFlags = 0x40;
            G_NVRam.apLatMode = 0;
            G_NVRam.apVertMode = 0;
            G_Autopilot.vert.vertEngaged = 1;
            G_Autopilot.vert.curPitch = 120;
            G_keyEvent = 9;
            G_softkeyRefresh = 0;
            TickAdvanceManual(33);
            r.action(nullptr, 0);
            EXPECT_EQ(+G_NVRam.apLatMode, r.lat);
            EXPECT_EQ(+G_NVRam.apVertMode, r.vert);
            EXPECT_EQ(+G_Nav.flags, r.flag);
            EXPECT_EQ(+G_NVRam.navFlags, 0x40 | r.flag);
            EXPECT_EQ(G_Autopilot.vert.modeChangeTick, GetNowTicks());
            EXPECT_EQ(G_Autopilot.lat.latModeTick, r.lateral ? GetNowTicks() : 0u);
            // The vertical actions take the present pitch of 120, as the guidance is engaged; the
            // lateral ones leave the target at 0.
            EXPECT_EQ(G_Autopilot.vert.pitchTarget, r.lateral ? 0.0f : 120.0f);
            EXPECT_EQ(G_keyEvent, 0);
            EXPECT_EQ(G_softkeyRefresh, 1);
            ASSERT_EQ(g_events.size(), 1u);
            // The event carries both modes, and its last field is 1 only for unit 175.
            EXPECT_EQ(g_events[0], (SentEvent{37, r.lat, r.vert, unit == 175 ? 1 : 0}));
        }
    }
}

TEST_F(ApTest, CourseAndBearingSourcesCycleWithoutWrapping) {
    Gps(0, 1);
    // Only record 0 is usable. The search starts after the given index and ends at 4, which also
    // stands for no source, so from 2 it gives 4 and does not return to 0. From 4 it starts again
    // at 0.
    EXPECT_EQ(NextCrsSource(2, 0), 4);
    EXPECT_EQ(NextCrsSource(4, 0), 0);
    EXPECT_EQ(NextCrsSource(0, 0), 4);
    Gps(2, 4);
    NavSource(3)->present = 1;  // present but NONE
    NavSource(1)->nameIdx = 2;  // named but not present
    EXPECT_EQ(NextBrgSource(0, 0), 2);
    // Record 3 is skipped because its name is NONE, as record 1 was for not being present.
    EXPECT_EQ(NextBrgSource(2, 0), 4);
    // With 1 as the second argument the index is taken as given, even for a record the search
    // would skip.
    EXPECT_EQ(NextBrgSource(3, 1), 3);
    EXPECT_EQ(NextCrsSource(-1, 0), 0);
    EXPECT_EQ(NextCrsSource(-7, 0), 0);
    // The step past INT32_MAX must not overflow; an index outside the records restarts at 0.
    EXPECT_EQ(NextCrsSource(INT32_MAX, 0), 0);
    NavSource(4)->present = 1;
    NavSource(4)->nameIdx = 9;
    EXPECT_EQ(NextCrsSource(3, 0), 4);
}

TEST_F(ApTest, GpsSourcesAndTheirNumbers) {
    Gps(1, 9);  // INTFP
    Gps(3, 2);  // not a GPS
    // Record 3 is no GPS, so the search comes back round to 1. Unlike the course search this one
    // wraps, as 2 to 1 shows below.
    EXPECT_EQ(NextGpsSource(1), 1);
    Gps(2, 6);
    EXPECT_EQ(NextGpsSource(1), 2);
    EXPECT_EQ(NextGpsSource(2), 1);
    EXPECT_EQ(NextGpsSource(-3), 2);
    NavSource(1)->present = 0;
    NavSource(2)->present = 0;
    EXPECT_EQ(NextGpsSource(0), 0);  // none: the index itself

    // Names 0 and 1 belong to GPS 1, 3 and 4 to GPS 2, 6 and 7 to GPS 3. Name 9 has no number,
    // though NextGpsSource accepts it.
    const int numbers[14] = {1, 1, 0, 2, 2, 0, 3, 3, 0, 0, 0, 0, 0, 0};
    for (int name = 0; name < 14; ++name) {
        NavSource(0)->nameIdx = static_cast<uint8_t>(name);
        NavSource(0)->present = 0;  // not looked at
        EXPECT_EQ(GetGpsSourceNumber(0), numbers[name]) << name;
    }
    EXPECT_EQ(GetGpsSourceNumber(-1), 0);
    EXPECT_EQ(GetGpsSourceNumber(5), 0);
}

TEST_F(ApTest, ApplyCrsSelOutsideTheRecordsIsNone) {
    for (int32_t sel : {7, -1, 5, INT32_MIN}) {
        SCOPED_TRACE(sel);
        Fresh();
        G_Nav.flags = 0x73;
        G_NVRam.navFlags = 0x73;
        // Bit 0 is not part of the course selection, which starts at bit 1, and must stay set: the
        // result is 0x01 | 0x08 = 0x09.
        G_NVRam.navSel = 0x01;
        G_Nav.crsSel = sel;
        ApplyCrsSel();
        EXPECT_EQ(+G_Nav.crsSel, 4);
        EXPECT_EQ(+G_Nav.flags, 0x70);
        EXPECT_EQ(+G_NVRam.navFlags, 0x70);
        EXPECT_EQ(+G_NVRam.navSel, 0x01 | (4 << 1));
        EXPECT_TRUE(Logged("NAV: No CRS Selected"));
    }
}

TEST_F(ApTest, ApplyCrsSelSetsTheCdiKindAndTheCrsKnob) {
    Gps(1, 1);
    NavSource(2)->present = 1;
    NavSource(2)->activePart = 2;
    G_NVRam.navFlags = 0xF2;
    // Selection 1 goes in from bit 1 up, so 0x71 becomes 0x73 and the bearing bits from bit 4 stay
    // as they were.
    G_NVRam.navSel = 0x71;
    G_Nav.crsSel = 1;
    ApplyCrsSel();
    EXPECT_EQ(+G_Nav.flags & 0x03, 0x01);
    EXPECT_EQ(+G_NVRam.navFlags, 0xF1);  // bits 0 and 1 only
    EXPECT_EQ(+G_NVRam.navSel, 0x73);
    EXPECT_TRUE(Logged("NAV: crsSel:1"));

    G_Nav.crsSel = 2;
    ApplyCrsSel();
    EXPECT_EQ(+G_Nav.flags & 0x03, 0x02);
    EXPECT_EQ(G_knobRight.function, KNOB_CRS);
    G_Nav.crsSel = 1;
    ApplyCrsSel();
    // Back on a GPS source the right knob must give up the course function that the NAV source
    // gave it.
    EXPECT_NE(G_knobRight.function, KNOB_CRS);
    G_Nav.crsSel = 4;  // record 4 with no active part
    ApplyCrsSel();
    EXPECT_EQ(+G_Nav.flags & 0x03, 0);
}

TEST_F(ApTest, ApplyBrgSel) {
    const struct {
        int32_t sel, stored;
        const char* log;
    } rows[] = {{2, 2, "NAV: brgSel:2"}, {4, 4, "NAV: brgSel:4"}, {9, 4, "NAV: No BRG Selected"},
                {-2, 4, "NAV: No BRG Selected"}};
    for (const auto& r : rows) {
        Fresh();
        // Only bits 4 to 6, the bearing field, are clear, so the result shows both the new value
        // and untouched neighbours: selection 2 gives 0xAF. Selections 4 and 9 both store 4 but
        // log different lines.
        G_NVRam.navSel = 0x8F;
        G_Nav.brgSel = r.sel;
        ApplyBrgSel();
        EXPECT_EQ(+G_Nav.brgSel, r.stored);
        EXPECT_EQ(+G_NVRam.navSel, 0x8F | (r.stored << 4));
        EXPECT_TRUE(Logged(r.log)) << r.log;
    }
}

TEST_F(ApTest, SyncsTakeThePresentValues) {
    struct Row {
        const char* name;
        void (*sync)();
        std::function<void()> prepare;
        std::function<int32_t()> bug;
        int32_t expected;
        int32_t code;
    };
    // Altitudes go to the nearest 50 ft, with 1025 going down to 1000, inside -1000 to 25000.
    // Speeds come in tenths and go to the nearest 5 kt, 52.5 going up to 55, inside 0 to 500.
    // Headings are rounded to a degree and folded to 0 to 359: -100 tenths is -10, so 350, and
    // INT32_MIN rounds to -214748365, which folds to 275.
    const Row rows[] = {
        {"ALT 1025", SyncAltBug, [] { G_AirData.altitude = 1025; }, [] { return G_Nav.altBug; }, 1000, 10},
        {"ALT 1026", SyncAltBug, [] { G_AirData.altitude = 1026; }, [] { return G_Nav.altBug; }, 1050, 10},
        {"ALT -30", SyncAltBug, [] { G_AirData.altitude = -30; }, [] { return G_Nav.altBug; }, -50, 10},
        {"ALT -20", SyncAltBug, [] { G_AirData.altitude = -20; }, [] { return G_Nav.altBug; }, 0, 10},
        {"ALT 30000", SyncAltBug, [] { G_AirData.altitude = 30000; }, [] { return G_Nav.altBug; }, 25000, 10},
        {"ALT -5000", SyncAltBug, [] { G_AirData.altitude = -5000; }, [] { return G_Nav.altBug; }, -1000, 10},
        {"ALT int32 extremes", SyncAltBug, [] { G_AirData.altitude = INT32_MIN; }, [] { return G_Nav.altBug; }, -1000,
         10},
        {"MINS 1274", SyncMinsBug, [] { G_AirData.altitude = 1274; }, [] { return G_Nav.minsBug; }, 1250, 23},
        {"MINS 4500", SyncMinsBug, [] { G_AirData.altitude = 4500; }, [] { return G_Nav.minsBug; }, 4500, 23},
        {"SPD 52.4", SyncSpdBug, [] { G_AirData.ias = 524; }, [] { return G_Nav.spdBug; }, 50, 12},
        {"SPD 52.5", SyncSpdBug, [] { G_AirData.ias = 525; }, [] { return G_Nav.spdBug; }, 55, 12},
        {"SPD 520", SyncSpdBug, [] { G_AirData.ias = 5200; }, [] { return G_Nav.spdBug; }, 500, 12},
        {"SPD negative", SyncSpdBug, [] { G_AirData.ias = -300; }, [] { return G_Nav.spdBug; }, 0, 12},
        {"SPD int32", SyncSpdBug, [] { G_AirData.ias = INT32_MAX; }, [] { return G_Nav.spdBug; }, 500, 12},
        // The attitude's heading carries the adjustment already: the bug is the heading shown.
        {"HDG with HEADING_ADJ 50", SyncHdgBug, [] { G_NVRam.headingAdj = 50; G_Ahrs.heading = 1234; },
         [] { return G_Nav.hdgBug; }, 123, 9},
        {"HDG 123.5", SyncHdgBug, [] { G_Ahrs.heading = 1235; }, [] { return G_Nav.hdgBug; }, 124, 9},
        {"HDG 359.5 folds to 0", SyncHdgBug, [] { G_Ahrs.heading = 3595; }, [] { return G_Nav.hdgBug; }, 0, 9},
        {"HDG out of range", SyncHdgBug, [] { G_Ahrs.heading = -100; }, [] { return G_Nav.hdgBug; }, 350, 9},
        {"HDG int32", SyncHdgBug, [] { G_Ahrs.heading = INT32_MIN; }, [] { return G_Nav.hdgBug; }, 275, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Fresh();
        // A count of 0 makes the altitude, minimums and speed syncs do nothing, as the last loop
        // shows.
        G_AirData.validCount = 40;
        r.prepare();
        r.sync();
        EXPECT_EQ(r.bug(), r.expected);
        ASSERT_EQ(g_events.size(), 1u);
        EXPECT_EQ(g_events[0], (SentEvent{r.code, r.expected, 0, 0}));
    }
    EXPECT_TRUE(std::filesystem::exists(root.Path("qxsnvram1")));
    // The settings copies are the low 16 bits.
    G_AirData.altitude = 4500;
    SyncAltBug();
    SyncMinsBug();
    G_Ahrs.heading = 900;
    SyncHdgBug();
    G_AirData.ias = 1000;
    SyncSpdBug();
    EXPECT_EQ(+G_NVRam.altBug, 4500);
    EXPECT_EQ(+G_NVRam.minsBug, 4500);
    EXPECT_EQ(+G_NVRam.hdgBug, 90);
    EXPECT_EQ(+G_NVRam.spdBug, 100);
    // Air data that are not valid (a refused AIRDATA file: 16000 ft and 100 kt
    // are raw counts): no bug moves, none is sent or saved.
    for (void (*sync)() : {SyncAltBug, SyncMinsBug, SyncSpdBug}) {
        Fresh();
        G_Nav.altBug = G_Nav.minsBug = 3000;
        G_Nav.spdBug = 90;
        G_NVRam.altBug = G_NVRam.minsBug = 3000;
        G_NVRam.spdBug = 90;
        G_AirData.altitude = 16000;
        G_AirData.ias = 1000;
        G_AirData.validCount = 0;
        sync();
        EXPECT_EQ(+G_Nav.altBug, 3000);
        EXPECT_EQ(+G_Nav.minsBug, 3000);
        EXPECT_EQ(+G_Nav.spdBug, 90);
        EXPECT_EQ(+G_NVRam.altBug, 3000);
        EXPECT_EQ(+G_NVRam.minsBug, 3000);
        EXPECT_EQ(+G_NVRam.spdBug, 90);
        EXPECT_TRUE(g_events.empty());
    }
}

TEST_F(ApTest, SendAllBugsAndSelections) {
    G_AirData.baro = 30010;
    G_Nav.hdgBug = 270;
    G_Nav.altBug = 8500;
    G_Nav.minsBug = 1200;
    G_Nav.spdBug = 90;
    G_NVRam.vsBug = 700;
    G_NVRam.dimLevel = 1200;
    SendAllBugs();
    // The vectors are compared whole, so the order of sending is checked too. The dim level is
    // limited to 1000 and sent divided by 10, hence 100.
    const std::vector<SentEvent> bugs = {{2, 30010, 0, 0}, {9, 270, 0, 0},  {10, 8500, 0, 0}, {23, 1200, 0, 0},
                                         {12, 90, 0, 0},    {22, 700, 0, 0}, {21, 100, 0, 0}};
    EXPECT_EQ(g_events, bugs);
    // The limited value is written back to the settings as well as sent.
    EXPECT_EQ(+G_NVRam.dimLevel, 1000);
    g_events.clear();
    G_NVRam.dimLevel = -40;
    SendAllBugs();
    EXPECT_EQ(g_events.back(), (SentEvent{21, 0, 0, 0}));
    EXPECT_EQ(+G_NVRam.dimLevel, 0);

    g_events.clear();
    G_Nav.crsSel = 1;
    G_Nav.brgSel = 4;
    G_Nav.mapGps = 2;
    G_Nav.mapSrc = 3;
    G_NVRam.apLatMode = 2;
    G_NVRam.apVertMode = 7;
    SendNavSelections();
    const std::vector<SentEvent> sel = {{17, 1, 4, 1}, {18, 2, 3, 1}, {37, 2, 7, 1}};
    EXPECT_EQ(g_events, sel);
}

TEST_F(ApTest, RoundAltitudeInFeetAndMetres) {
    // Bit 0 of units selects metres. Feet go to the nearest 100, halves away from zero; metres go
    // to the nearest 10 and back to feet, so 1000 ft is 304.8 m, then 300 m, then 984 ft.
    // INT32_MIN would round to a value below the int32 range and stays at the limit.
    const struct {
        int32_t units, feet, expected;
    } rows[] = {
        {0, 1049, 1000}, {0, 1050, 1100}, {0, -1050, -1100}, {0, INT32_MAX, 2147483600},
        {2, 1049, 1000},  // hectopascals only: feet
        {1, 1000, 984},   // 304.8 m -> 300 m
        {3, 1050, 1050},  // 320.04 m -> 320 m = 1049.87 ft
        {1, -1000, -984}, {1, INT32_MIN, INT32_MIN},
    };
    for (const auto& r : rows) {
        G_instLimits[ALTITUDE].UNITS = r.units;
        EXPECT_EQ(RoundAltitude(r.feet), r.expected) << r.units << " " << r.feet;
    }
    // The last row left the units in metres. In feet the step of 50 applies: 1274 gives 1250,
    // where a step of 10 would give 1270.
    G_instLimits[ALTITUDE].UNITS = 0;
    EXPECT_EQ(RoundAltitudeStep(1274, 50, 10), 1250);
}

}  // namespace
}  // namespace aptest
