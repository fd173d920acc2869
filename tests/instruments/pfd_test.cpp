// The tape screen and the round-gauge screen: what the builders leave in the
// static lists and what a frame changes behind their handles (transforms,
// clips, colours, pens, shown groups), the alerter on the manual clock, and
// frames rendered on Mesa and read back.
#include <algorithm>
#include <climits>
#include <limits>

#include "core/clock.h"
#include "grl2/drawtext.h"
#include "autopilot/ap_guidance.h"
#include "instruments/navinst.h"
#include "instruments/navinst_util.h"
#include "tests/instruments/efis_fixture.h"

namespace efistest {
namespace {

constexpr float kPi = 3.14159265358979f;
// The tape screen on page 2: EFIS region 0, 0, 640, 340 (centre 320, 170).
constexpr float kCx = 320, kCy = 170;

class TapePfdTest : public EfisTest {};

// ---- attitude window ----

TEST_F(TapePfdTest, AttitudeTransformFollowsRollAndPitch) {
    Layout(2);
    // Layout fills the handles, so it has to run before they are used. The frames in the loop only
    // change the commands those handles point at, and the static lists are not built again between
    // cases.
    const EFIS_HANDLES& h = G_efisHandles;
    struct Case {
        float roll, pitch;
        bool wideLadder;
    } cases[] = {{0, 0, false}, {30, 5, false}, {-45, -10.0f, false}, {10, 10.01f, true}, {0, -10.01f, true}, {179, 60, true}};
    for (const Case& c : cases) {
        SetFlight(c.roll, c.pitch);
        Frame();
        // Pitch moves the horizon 12 pixels per degree, along the normal of the banked horizon. At
        // roll 30, pitch 5, f is 60, so the expected shift is 60 x sin 30 = 30 across and 170 -
        // 240 + 60 x cos 30 = -18.04 down. The offsets count from 320, 240, so level flight gives
        // 0, -70.
        const float a = c.roll * kPi / 180, f = 12 * c.pitch;
        EXPECT_NEAR(Angle(G_drawList, h.attTransform), a, 1e-4) << c.roll;
        EXPECT_NEAR(TransX(G_drawList, h.attTransform), kCx - 320 + f * std::sin(a), 0.05) << c.roll;
        EXPECT_NEAR(TransY(G_drawList, h.attTransform), kCy - 240 + f * std::cos(a), 0.05) << c.roll;
        EXPECT_NEAR(Angle(G_drawList, h.rollPointer), a, 1e-4);
        // The small clip is a 140-pixel square round the window's centre and the other is the
        // whole EFIS region. The change comes past 10 degrees of pitch in either direction: -10.0
        // still keeps the square, -10.01 opens the region.
        const GRL2_RECT small = {250, 100, 390, 240}, region = {0, 0, 640, 340};
        EXPECT_TRUE(ClipIs(G_drawList, h.ladderClip, c.wideLadder ? region : small)) << c.pitch;
    }
}

TEST_F(TapePfdTest, InvalidAttitudeTurnsTheHorizonRed) {
    Layout(2);
    Frame();
    EXPECT_TRUE(ColorIs(G_drawList, G_efisHandles.horizonColor, 57));
    // Only the valid count changes here. With no Layout in between, the red has to arrive through
    // the colour handle in the next frame.
    G_Ahrs.validCount = 0;
    Frame();
    EXPECT_TRUE(ColorIs(G_drawList, G_efisHandles.horizonColor, kColorRed));
}

TEST_F(TapePfdTest, FlightDirectorHiddenWithoutFdOnLevelWhenDisengaged) {
    Layout(2);
    const EFIS_HANDLES& h = G_efisHandles;
    SetFlight(20, 3);
    // Bit 0 of the display options switches the flight director. Clearing it has to skip the group
    // and also turn its three colours to the no-match value, so both are checked.
    G_NVRam.displayOpts = 0;
    Frame();
    EXPECT_FALSE(Shown(G_drawList, h.fdJump));
    for (int c : {h.fdUpperColor, h.fdLowerColor, h.fdOutlineColor}) EXPECT_TRUE(ColorIs(G_drawList, c, kColorNoMatch));
    G_NVRam.displayOpts = 1;
    Frame();
    EXPECT_TRUE(Shown(G_drawList, h.fdJump));
    EXPECT_TRUE(ColorIs(G_drawList, h.fdUpperColor, 21));
    EXPECT_TRUE(ColorIs(G_drawList, h.fdLowerColor, 21));
    EXPECT_TRUE(ColorIs(G_drawList, h.fdOutlineColor, kColorBlack));
    // Disengaged: the command is the current roll, so the bars lie on the horizon.
    EXPECT_NEAR(Angle(G_drawList, h.fdTransform), 0.0f, 1e-5);
    // Pitch is 3 degrees here, which moves the horizon by 36 pixels before the roll is applied,
    // yet the bars stay at -70, the offset of the window's centre.
    EXPECT_NEAR(TransY(G_drawList, h.fdTransform), kCy - 240, 1e-3);
}

// True airspeed is in tenths of a knot. The marks show from 25.1 to 398.9 knots, but the speed
// used to look up the bank is held within 80 to 250: 251 reads the entry for 80, 1500 the entry
// for 150 and 3989 the entry for 250.
TEST_F(TapePfdTest, BankMarksByTrueAirspeed) {
    Layout(2);
    const EFIS_HANDLES& h = G_efisHandles;
    G_AirData.oatValid = 1;
    struct Case {
        int32_t tas;
        bool shown;
        int32_t knots;
    } cases[] = {{250, false, 0}, {251, true, 80}, {1500, true, 150}, {3989, true, 250}, {3990, false, 0}};
    for (const Case& c : cases) {
        G_AirData.tas = c.tas;
        Frame();
        EXPECT_EQ(Shown(G_drawList2, h.bankMarkJump), c.shown) << c.tas;
        if (!c.shown) continue;
        // The bank table holds tenths of a degree, hence pi / 1800. The two marks take the same
        // angle with opposite signs.
        const float b = static_cast<float>(G_stdRateBank[c.knots]) * kPi / 1800;
        EXPECT_NEAR(Angle(G_drawList2, h.bankMark[0]), b, 1e-4) << c.tas;
        EXPECT_NEAR(Angle(G_drawList2, h.bankMark[1]), -b, 1e-4) << c.tas;
    }
    // The airspeed goes back inside the range first, so that the missing outside air temperature
    // is the only thing left that can hide the marks.
    G_AirData.tas = 1500;
    G_AirData.oatValid = 0;
    Frame();
    EXPECT_FALSE(Shown(G_drawList2, h.bankMarkJump));
}

// ---- speed tape (L 0, T 58, B 286, C 170) ----

// Labels "%03d": three glyphs of two triangles each.
int SpeedLabelCount() {
    uint32_t verts = 0;
    // Start just after the translate command that the handle points at and stop at the next
    // translate. The labels all move under that one command, so whatever follows the next one
    // belongs to some other text.
    for (uint32_t i = static_cast<uint32_t>(G_efisHandles.spdLabels) + 1; i < G_fontList.numcmds; ++i) {
        if (G_fontList.cmds[i].type == GRL2_FONT_TRANSLATE) break;
        if (G_fontList.cmds[i].type == GRL2_FONT_TRIANGLES) verts += G_fontList.cmds[i].p[1].u;
    }
    // Three glyphs of six vertices make 18 per label, so the count holds only while labels have
    // three characters.
    return static_cast<int>(verts / 18);
}

TEST_F(TapePfdTest, SpeedLabelsFromNeverExceed) {
    // The never-exceed speed is set before Layout, because the labels are laid down there. No
    // frame is drawn, so the count is purely what the builder leaves in the static font list.
    for (auto [vne, labels] : {std::pair{100, 20}, std::pair{200, 26}, std::pair{400, 40}}) {
        G_airDataScale.vne = vne;
        Layout(2);
        EXPECT_EQ(SpeedLabelCount(), labels) << vne;
    }
}

TEST_F(TapePfdTest, SpeedTapePositionUnitsAndBug) {
    // Speeds are in tenths and the tape moves 0.45 pixels per tenth: 1000 gives 170 + 450. The
    // bug's offset is cut to whole pixels: 1244 against a bug of 120 is 44 x 0.45 = 19.8, so it
    // stands at 189. The box pen is 2 at 4.4 knots from the bug and 1 at 4.6. In mph both speed
    // and bug are converted, so 100 knots on a bug of 100 puts it at the centre, 170.
    struct Case {
        int32_t units, ias, bug;
        bool bugOn;
        float tapeY, bugY, boxPen;
    } cases[] = {
        {0, 1000, 0, false, 170 + 450, 0, 1},
        {0, 249, 0, false, 170, 0, 1},          // at or below 24.9 kt the tape reads 0
        {0, 1244, 120, true, 170 + 0.45f * 1244, 170 + std::trunc((1244 - 1200) * 0.45f), 2},
        {0, 1246, 120, true, 170 + 0.45f * 1246, 170 + std::trunc((1246 - 1200) * 0.45f), 1},
        {0, 1000, 300, true, 170 + 450, 58, 1},  // far above the tape: parked at its top
        {1, 1000, 100, true, 170 + 0.45f * 1150, 170, 2},  // mph: 100 kt reads 115
    };
    for (const Case& c : cases) {
        // Units and the bug flag 0x40 have to be set before Layout, since the bug gets a handle
        // only when the flag is on at build time.
        G_instLimits[AIRSPEED].UNITS = c.units;
        G_Nav.flags = c.bugOn ? 0x40 : 0;
        G_Nav.spdBug = c.bug;
        G_AirData.ias = c.ias;
        Layout(2);
        Frame();
        const EFIS_HANDLES& h = G_efisHandles;
        EXPECT_NEAR(TransY(G_drawList, h.spdTape), c.tapeY, 0.01) << c.ias;
        // The scale lines and the labels live in different lists with a translate each. Both must
        // carry the same offset or the numbers drift off their marks.
        EXPECT_NEAR(FontY(G_fontList, h.spdLabels), c.tapeY, 0.01) << c.ias;
        EXPECT_FLOAT_EQ(Pen(G_drawList2, h.spdBoxPen), c.boxPen) << c.ias;
        if (c.bugOn) {
            EXPECT_NEAR(TransY(G_drawList, h.spdBug), c.bugY, 0.01) << c.ias;
            EXPECT_NEAR(TransX(G_drawList, h.spdBug), 80, 0.01);
        } else {
            // A handle of 0 means the bug was not built, so there is no command to look at in this
            // case.
            EXPECT_EQ(h.spdBug, 0);
        }
    }
}

TEST_F(TapePfdTest, SpeedTitleBoxWhileAKnobSetsTheBug) {
    G_Nav.flags = 0x40;
    Layout(2);
    Frame();
    EXPECT_FALSE(Shown(G_drawList, G_efisHandles.spdTitleBox));
    G_knobLeft.function = 7;
    // No Layout separates the two frames: the title box is already in the static list, and the
    // knob's function only opens the group.
    Frame();
    EXPECT_TRUE(Shown(G_drawList, G_efisHandles.spdTitleBox));
}

// The stale-screen fault: the tape screen moves its tapes without an AHRS.
TEST_F(TapePfdTest, SpeedTapeFollowsWithoutAnAhrs) {
    G_modules[MOD_AHRS].hwMode = OFFLINE;
    Layout(2);
    // Two speeds are needed, since a tape stuck at its first position would still pass with one.
    for (int32_t ias : {800, 1200}) {
        G_AirData.ias = ias;
        Frame();
        EXPECT_NEAR(TransY(G_drawList, G_efisHandles.spdTape), 170 + 0.45f * static_cast<float>(ias), 0.01);
    }
}

// ---- altitude tape (R 640, T 54 or 70 with the bug, B 286, C 170) ----

TEST_F(TapePfdTest, AltitudeTapePositions) {
    // The tape moves 0.2 pixels per foot, or 1 per metre, and starts again at each thousand, while
    // the labels take the full height: 4980 ft gives 980 x 0.2 = 196 and 4980 x 0.2 = 996. The
    // remainder keeps its sign, so -100 gives -20. Feet are converted to whole metres first: 1000
    // ft is 304, and 3281 ft is 1000, where the tape is back at 0.
    struct Case {
        int32_t units, altitude;
        float tape, labels;
    } cases[] = {{0, 4980, 196, 996}, {0, 5000, 0, 1000}, {0, -100, -20, -20}, {1, 1000, 304, 304}, {1, 3281, 0, 1000}};
    for (const Case& c : cases) {
        G_instLimits[ALTITUDE].UNITS = c.units;
        G_AirData.altitude = c.altitude;
        Layout(2);
        Frame();
        EXPECT_NEAR(TransY(G_drawList, G_efisHandles.altTape), c.tape, 0.01) << c.altitude;
        EXPECT_NEAR(FontY(G_fontList, G_efisHandles.altLabels), c.labels, 0.01) << c.altitude;
    }
}

TEST_F(TapePfdTest, AltitudeBugMarkerAndBoxPen) {
    // Flag 0x20 turns the altitude bug on. It also lowers the tape's top from 54 to 70, which is
    // why the markers stop at 70 in the last case below.
    G_Nav.flags = 0x20;
    G_Nav.altBug = 5000;
    G_Nav.minsBug = 4800;
    Layout(2);
    const EFIS_HANDLES& h = G_efisHandles;
    // Markers stand 0.2 pixels per foot from the centre at 170. At 4950 the bug at 5000 is 10
    // pixels up, less one more, so 159, and the minimums at 4800 are 30 down, at 200. At 8000 both
    // would lie far below the tape and stop at its bottom, 286. The pen is 2 at 50 feet from the
    // bug and 1 at 100.
    struct Case {
        int32_t altitude;
        float bugY, minsY, pen;
    } cases[] = {{4950, 160 - 1, 200, 2}, {4900, 150 - 1, 190, 1}, {5000, 170, 210, 2}, {8000, 286, 286, 1},
                 {2000, 70, 70, 1}};
    for (const Case& c : cases) {
        G_AirData.altitude = c.altitude;
        Frame();
        EXPECT_NEAR(TransY(G_drawList, h.altBug), c.bugY, 0.01) << c.altitude;
        EXPECT_NEAR(TransY(G_drawList, h.altMins), c.minsY, 0.01) << c.altitude;
        EXPECT_FLOAT_EQ(Pen(G_drawList2, h.altBoxPen), c.pen) << c.altitude;
    }
    EXPECT_NEAR(TransY(G_drawList, h.altVnav), -30, 0.01);  // no VNAV target: parked
}

TEST_F(TapePfdTest, AlerterOnTheClimbAndTheMinimumsOnTheDescent) {
    G_Nav.flags = 0x20;
    G_Nav.altBug = 5000;
    G_Nav.minsBug = 500;
    G_Nav.altBugTime = G_Nav.minsBugTime = GetNowTicks();
    G_AirData.ias = 1000;
    Layout(2);
    // The bug times were set to now, and the alerter stays silent for a while after a change.
    // 40,000 ticks gets past that; the next test shows that 30,000 does not.
    TickAdvanceManual(40000);
    const EFIS_HANDLES& h = G_efisHandles;
    // Only the altitude tape is drawn, one foot and 100 ticks per step. The alerter works on what
    // changed since the previous call, so the loops below walk through the limits instead of
    // jumping over them.
    auto at = [&](int32_t alt) {
        G_AirData.altitude = alt;
        TickAdvanceManual(100);
        DrawAltTape();
    };
    for (int32_t alt = 3900; alt < 4000; ++alt) at(alt);
    EXPECT_TRUE(ColorIs(G_drawList, h.altBugColor, kColorWhite));
    // 4,000 is exactly 1,000 feet below the bug: the bug turns yellow and the alerter arms, still
    // without a sound.
    at(4000);
    EXPECT_TRUE(ColorIs(G_drawList, h.altBugColor, kColorYellow));
    EXPECT_EQ(G_altAlerter.armed, 1);
    for (int32_t alt = 4001; alt < 4800; ++alt) at(alt);
    EXPECT_EQ(Count("INFO: Playing ALTITUDE"), 0);
    // 200 feet from the bug the sound plays and the alerter disarms, which keeps the following
    // steps from playing it again.
    at(4800);
    EXPECT_TRUE(ColorIs(G_drawList, h.altBugColor, 11));
    EXPECT_EQ(Count("INFO: Playing ALTITUDE"), 1);
    EXPECT_EQ(G_altAlerter.armed, 0);
    for (int32_t alt = 4801; alt <= 5200; ++alt) at(alt);
    EXPECT_EQ(G_altAlerter.armed, 1);  // re-armed from 4,821
    EXPECT_TRUE(ColorIs(G_drawList, h.altBugColor, 11));
    // One foot more than 200 above the bug counts as leaving it. This second sound depends on the
    // alerter having armed again on the way through.
    at(5201);
    EXPECT_TRUE(ColorIs(G_drawList, h.altBugColor, kColorYellow));
    EXPECT_EQ(Count("INFO: Playing ALTITUDE"), 2);

    // The descent is far below the altitude bug and approaches the minimums at 500. Their colour
    // changes 100 feet above, at 600, and the sound waits until less than 20 feet remain: 520 is
    // silent, 519 plays.
    for (int32_t alt = 700; alt > 600; --alt) at(alt);
    EXPECT_TRUE(ColorIs(G_drawList, h.altMinsColor, 11));
    at(600);
    EXPECT_TRUE(ColorIs(G_drawList, h.altMinsColor, kColorWhite));
    for (int32_t alt = 599; alt >= 520; --alt) at(alt);
    EXPECT_EQ(Count("INFO: Playing MINIMUMS"), 0);
    at(519);
    EXPECT_TRUE(ColorIs(G_drawList, h.altMinsColor, kColorYellow));
    // Going on through 500 and 100 feet below must not repeat the callout.
    for (int32_t alt = 518; alt >= 400; --alt) at(alt);
    EXPECT_EQ(Count("INFO: Playing MINIMUMS"), 1);
    int shown = 0;
    for (const MSG_ENTRY& m : G_msgRing)
        if (m.inUse && std::string(m.text).find(" MINIMUMS ") != std::string::npos) {
            ++shown;
            EXPECT_EQ(m.duration, 163840u);
            EXPECT_EQ(m.boxColour, kColorOrange);
        }
    // The checks inside the loop run only for a matching message, so this count also makes sure
    // that there was one.
    EXPECT_EQ(shown, 1);
}

TEST_F(TapePfdTest, AlerterSilentAfterABugChangeOrSlow) {
    G_Nav.flags = 0x20;
    G_Nav.altBug = 5000;
    Layout(2);
    // Each case fails one condition only. The first is fast enough but the bug changed 30,000
    // ticks ago; the second is 40,000 ticks on, which suffices in the climb test, but flies at
    // just 25 knots.
    struct Case {
        int32_t ias;
        uint32_t sinceChange;
    } cases[] = {{1000, 30000}, {250, 40000}};
    for (const Case& c : cases) {
        ResetEfisState();
        Layout(2);
        G_AirData.ias = c.ias;
        G_Nav.altBugTime = GetNowTicks() - c.sinceChange;
        // These heights pass the points where the climb test arms, plays and leaves the bug, so
        // silence here comes from the time or the speed and not from the path.
        for (int32_t alt : {4000, 4500, 4800, 5000, 5201}) {
            G_AirData.altitude = alt;
            DrawAltTape();
        }
    }
    EXPECT_EQ(Count("INFO: Playing ALTITUDE"), 0);
}

// ---- vertical speed (R 640, T 40, B 300: short, H 130, C 170) ----

int ArrowCount() {
    // An arrow is recognised by its shape alone, a triangle fan with 9 as its third parameter. If
    // the arrow is drawn differently, this count has to change with it.
    int n = 0;
    for (uint32_t i = 0; i < G_drawList3.numcmds; ++i)
        if (G_drawList3.cmds[i].type == GRL2_TRIFAN && G_drawList3.cmds[i].p[2].u == 9) ++n;
    return n;
}

TEST_F(TapePfdTest, VerticalSpeedBarAndMarks) {
    Layout(2);
    const EFIS_HANDLES& h = G_efisHandles;
    // Half the scale, 130 pixels, stands for 2,000 ft/min, or 0.065 pixels per ft/min. The bar's
    // length is cut to whole pixels: -500 gives 32.5, so it ends at 202, and 40 gives 2.6, so it
    // starts at 168 and has no arrow. 3850 stops at the top, 40. INT_MIN stops at the bottom, 300,
    // which also guards against negating it.
    struct Case {
        int32_t vs;
        GRL2_RECT bar;
        int arrows;
    } cases[] = {{0, {620, 170, 640, 170}, 0},   {1000, {620, 105, 640, 170}, 1}, {-500, {620, 170, 640, 202}, 1},
                 {40, {620, 168, 640, 170}, 0},  {3850, {620, 40, 640, 170}, 1},  {INT_MIN, {620, 170, 640, 300}, 1}};
    for (const Case& c : cases) {
        G_AirData.vs = c.vs;
        Frame();
        EXPECT_TRUE(ClipIs(G_drawList, h.vsiClip, c.bar)) << c.vs;
        EXPECT_EQ(ArrowCount(), c.arrows) << c.vs;
    }
    // The bug of 500 is marked on both sides of zero, 32.5 pixels away and not cut to whole pixels
    // as the bar is. The limit of -3000 is drawn upwards by its size, held to 1,500: 1500 x 0.065
    // = 97.5.
    G_NVRam.vsBug = 500;
    G_Autopilot.vert.vsLimit = -3000;  // limited to 1500 in feet
    Frame();
    EXPECT_NEAR(TransY(G_drawList, h.vsiMark[1]), 170 - 32.5f, 0.01);
    EXPECT_NEAR(TransY(G_drawList, h.vsiMark[3]), 170 + 32.5f, 0.01);
    EXPECT_NEAR(TransY(G_drawList, h.vsiMark[0]), 170 - 97.5f, 0.01);
    // The limit is put back by hand so that it does not carry over into later tests.
    G_Autopilot.vert.vsLimit = 0;
}

// ---- round-gauge screen ----

TEST_F(TapePfdTest, RoundGaugeGrid) {
    // The columns are 178.5 apart, 2.1 radii. With option 0x08 the rows are two radii apart and
    // fill the 340-pixel region exactly, 85 and 255. Without it they are 2.5 radii apart, 212.5,
    // centred on 230.
    struct Case {
        int32_t page;
        uint8_t opts;
        float r, col0, col1, row0, row1;
    } cases[] = {{4, 0x08, 85, 141.5f, 320, 85, 255}, {4, 0, 85, 141.5f, 320, 123.75f, 336.25f}};
    for (const Case& c : cases) {
        G_NVRam.displayOpts = c.opts;
        Layout(c.page);
        const ROUND_GAUGE_LAYOUT g = RoundGaugeLayout();
        EXPECT_FLOAT_EQ(g.r, c.r);
        EXPECT_FLOAT_EQ(g.col[0], c.col0);
        EXPECT_FLOAT_EQ(g.col[1], c.col1);
        EXPECT_FLOAT_EQ(g.col[2], 498.5f);
        EXPECT_FLOAT_EQ(g.row[0], c.row0);
        EXPECT_FLOAT_EQ(g.row[1], c.row1);
        // The attitude dial takes the middle column of the top row and has to follow that row when
        // the option moves it.
        EXPECT_FLOAT_EQ(G_attDial.cx, 320);
        EXPECT_FLOAT_EQ(G_attDial.cy, c.row0);
    }
}

TEST_F(TapePfdTest, RoundGaugesDgOrHsiAndPageFourteen) {
    Layout(4);
    EXPECT_EQ(G_efisHandles.headingDial, 1);
    EXPECT_GT(G_efisHandles.windArrow, 0);
    G_Nav.crsSel = 0;
    Layout(4);
    EXPECT_EQ(G_efisHandles.headingDial, 2);
    // Page 4 has just filled the attitude dial. Clearing it by hand makes a radius of 0 after
    // Layout(14) prove that page 14 did not set it, instead of showing a stale value.
    G_attDial = {};
    Layout(14);
    EXPECT_EQ(G_efisHandles.headingDial, 0);
    EXPECT_EQ(G_efisHandles.windArrow, 0);
    EXPECT_EQ(G_attDial.r, 0.0f);  // no attitude dial on page 14
    EXPECT_GT(G_efisHandles.vsiNeedle, 0);
}

TEST_F(TapePfdTest, NoGpsPostedEveryFrame) {
    Layout(2);
    Frame();
    int shown = 0;
    for (const MSG_ENTRY& m : G_msgRing)
        if (m.inUse && std::string(m.text).find("NO GPS") != std::string::npos) ++shown;
    EXPECT_EQ(shown, 1);
}

// Records full of extremes and NaN give a clamped picture and no undefined
// behaviour (the sanitizers watch).
TEST_F(TapePfdTest, ExtremeValuesDrawClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0x60 is the speed bug flag 0x40 and the altitude bug flag 0x20 together, so the extremes
    // also go through the code that places the bugs.
    G_Nav.flags = 0x60;
    for (int32_t v : {INT_MIN, INT_MAX, -1, 0}) {
        G_AirData = AIR_DATA{};
        G_AirData.ias = G_AirData.tas = G_AirData.altitude = G_AirData.vs = G_AirData.baro = v;
        // The valid counts take the extremes too. With 0 among them, the same run covers data that
        // is marked invalid.
        G_AirData.validCount = v;
        G_AirData.oatValid = 1;
        G_Nav.altBug = G_Nav.minsBug = G_Nav.spdBug = v;
        G_NVRam.vsBug = static_cast<uint16_t>(v);
        G_Autopilot.vert.vsLimit = v;
        G_Ahrs.validCount = v;
        G_FlightData.roll = G_FlightData.pitch = nan;
        G_FlightData.groundSpeed = std::numeric_limits<float>::infinity();
        G_FlightData.gpsValid = 1;
        for (int32_t units : {0, 1, 3}) {
            G_instLimits[ALTITUDE].UNITS = units;
            G_instLimits[AIRSPEED].UNITS = units & 1;
            // Page 2 draws the tapes and page 4 the round gauges, so each set of values and units
            // passes through both screens.
            for (int32_t page : {2, 4}) {
                Layout(page);
                Frame();
            }
        }
        const float y = TransY(G_drawList, G_efisHandles.altTape);
        EXPECT_TRUE(std::isfinite(y));
    }
    G_Autopilot.vert.vsLimit = 0;
}

// ---- pixels ----

grl2test::Rgb Palette(int index) {
    return {static_cast<int>(G_palette[index][0] * 256), static_cast<int>(G_palette[index][1] * 256),
            static_cast<int>(G_palette[index][2] * 256)};
}

TEST_F(TapePfdTest, SkyAndGroundEitherSideOfTheHorizon) {
    // The tapes are switched off so that they cannot cover the points sampled below.
    G_instLimits[AIRSPEED].ENABLE = G_instLimits[ALTITUDE].ENABLE = 0;
    Layout(2);
    struct Case {
        float roll, pitch;
    } cases[] = {{0, 0}, {30, 5}, {-20, -4}};
    for (const Case& c : cases) {
        SetFlight(c.roll, c.pitch);
        Frame();
        const grl2test::Frame f = Render();
        const float a = c.roll * kPi / 180, d = 12 * c.pitch;
        // The horizon's centre and its normal towards the ground.
        const float px = kCx + d * std::sin(a), py = kCy + d * std::cos(a);
        const float nx = std::sin(a), ny = std::cos(a);
        // Four points per case: 40 pixels to either side of the horizon and 120 along it each way,
        // which lands outside the 140-pixel ladder square. For roll 30, pitch 5 the horizon's
        // centre is 350, 222, and the ground point with along at 120 is 473, 196.
        for (float side : {-1.0f, 1.0f}) {
            for (float along : {-120.0f, 120.0f}) {
                const int x = static_cast<int>(px + side * 40 * nx + along * ny);
                const int y = static_cast<int>(py + side * 40 * ny - along * nx);
                // This assertion ends the test before a point outside the picture is read.
                ASSERT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << x << "," << y;
                EXPECT_TRUE(grl2test::Near(f.At(x, y), Palette(side < 0 ? 47 : 46)))
                    << "roll " << c.roll << " pitch " << c.pitch << " at " << x << "," << y;
            }
        }
    }
}

// Below the window the ground reaches the softkey bar, except over the engine strip.
TEST_F(TapePfdTest, GroundBelowTheWindowUnlessTheEngineStripIsThere) {
    G_instLimits[AIRSPEED].ENABLE = G_instLimits[ALTITUDE].ENABLE = 0;
    for (auto [page, ground] : {std::pair{2, true}, std::pair{3, false}}) {
        Layout(page);
        Frame();
        // The second draw list and both font lists are emptied so that nothing from them can cover
        // the single pixel read below. What is left there is the ground, or the engine strip on
        // page 3.
        GRL2_ClearDrawList(&G_drawList2);
        GRL2_ClearFontList(&G_fontList);
        GRL2_ClearFontList(&G_fontList2);
        const grl2test::Frame f = Render();
        EXPECT_EQ(grl2test::Near(f.At(320, 420), Palette(46)), ground) << page;
    }
}

TEST_F(TapePfdTest, InvalidDataDrawsRedHorizonAndCrosses) {
    G_Ahrs.validCount = 0;
    G_AirData.validCount = 0;
    Layout(2);
    Frame();
    const grl2test::Frame f = Render();
    EXPECT_TRUE(grl2test::Near(f.At(200, 170), grl2test::kRed, 40));  // the horizon line, left of the ladder
    // The speed tape's cross at a tenth of its diagonal: (22, 42) to (82, 302).
    EXPECT_TRUE(grl2test::Near(f.At(28, 68), grl2test::kRed, 40));
    // The altitude tape's cross: (558, 38) to (618, 302).
    EXPECT_TRUE(grl2test::Near(f.At(564, 64), grl2test::kRed, 40));
}

// The pointer boxes' digits: the frame's text in the digit windows matches the
// same text drawn alone.
class PointerDigitsTest : public EfisTest {
protected:
    // Only the given font list is drawn, on black, so a lit pixel can only be text. This is what
    // lets a frame's digits be compared with a reference drawn alone.
    static grl2test::Frame RenderFont(GRL2_FONT_LIST* l) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderFontList(l);
        grl2test::Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }
    // Lit pixels that differ between the two frames inside a rectangle.
    static int Differ(const grl2test::Frame& a, const grl2test::Frame& b, int x0, int y0, int x1, int y1, int* lit) {
        // The lit count comes from the second frame, the reference. Callers check it as well,
        // since two blank windows would otherwise agree perfectly. The right and bottom edges are
        // not included.
        int n = 0;
        *lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const bool la = a.At(x, y)[0] > 128, lb = b.At(x, y)[0] > 128;
                if (lb) ++*lit;
                if (la != lb) ++n;
            }
        return n;
    }
};

TEST_F(PointerDigitsTest, SpeedAndAltitudeAndVerticalSpeed) {
    G_instLimits[AIRSPEED].ENABLE = G_instLimits[ALTITUDE].ENABLE = 1;
    G_AirData.ias = 1194;  // 119.4 kt: tens roll, hundreds stand
    G_AirData.altitude = 4980;
    G_AirData.vs = 60;
    Layout(2);
    Frame();
    const grl2test::Frame got = RenderFont(&G_fontList3);
    GRL2_ClearFontList(&G_fontList4);
    // DrawText writes to the current font list, so the reference text needs list 4 selected. List
    // 3 is selected again at the end for whatever draws next.
    GRL2_SetCurFontList(&G_fontList4);
    const uint32_t lv = DT_TEXT_LEFT | DT_VCENTER, rv = DT_TEXT_RIGHT | DT_VCENTER;
    const GRL2_RECT speed = {24, 158, 52, 182};
    GRL2_ClipText(&G_fontList4, &speed);
    // The tens roll during the last knot before they change. At 119.4 they are 4 tenths of the
    // way, and at 24 pixels per digit that is 9.6, so D is 181.6.
    const float D = 170 + 2 + 2.4f * 4;
    DrawText(31, 27, lv, 24, 172, "1");
    // The digits stand 24 pixels apart with the higher one above: 2 at 157.6, 1 at 181.6 and 0 at
    // 205.6. The clip cuts them to the window, as in the frame.
    for (int k = -1; k <= 1; ++k) DrawText(31, 27, lv, 37, D + 24.0f * static_cast<float>(k), "%d", (1 - k + 10) % 10);
    const GRL2_RECT alt = {564, 158, 602, 182};
    GRL2_ClipText(&G_fontList4, &alt);
    // 4,980: hundreds 9 and thousands 4 roll with 0 and 5 entering from above (f = 16 x 0/20 = 0 here).
    DrawText(31, 15, rv, 601, 171, "9");
    DrawText(31, 15, rv, 601, 171 - 16, "0");
    DrawText(31, 27, rv, 593, 172, "4");
    DrawText(31, 27, rv, 593, 172 - 16, "5");
    DrawText(31, 27, rv, 581, 172, "0");
    // The clip has to come off here, because the vertical-speed text lies outside the altitude
    // window and would be cut away. The rate of 60 reads 0050, rounded to fifties.
    GRL2_ClipText(&G_fontList4, nullptr);
    DrawText(31, 20, rv, 625, 27, "0050");
    const grl2test::Frame want = RenderFont(&G_fontList4);
    int lit = 0;
    EXPECT_LE(Differ(got, want, 24, 158, 52, 182, &lit), 3);
    EXPECT_GT(lit, 30);
    EXPECT_LE(Differ(got, want, 564, 158, 602, 182, &lit), 3);
    EXPECT_GT(lit, 30);
    EXPECT_LE(Differ(got, want, 570, 15, 626, 38, &lit), 3);
    EXPECT_GT(lit, 30);
    GRL2_SetCurFontList(&G_fontList3);
}

// The bug and minimums values stand inside their rows, clear of the rows'
// borders, on every frame the tape has: the full and the narrow EFIS region and
// the map inset with and without the engine strip, in feet and in metres.
TEST_F(PointerDigitsTest, BugValuesStandInsideTheirRows) {
    struct Case {
        int32_t page;
        int32_t x1, y1;  // the EFIS region, or the map region on the map page
        int engine;
        int32_t units;
    } cases[] = {{2, 640, 340, 0, 0}, {5, 384, 340, 0, 1}, {7, 640, 460, 0, 0}, {7, 640, 460, 1, 0}};
    G_Nav.flags = 0x20;
    G_Nav.altBug = 5500;
    G_Nav.minsBug = 1000;
    G_AirData.altitude = 5460;  // a scale label just under the rows
    for (const Case& c : cases) {
        G_pageId = c.page;
        G_instLimits[ALTITUDE].UNITS = c.units;
        G_engRegion.active = c.engine;
        // The page decides which region the tape is built in: the map's on page 7, the EFIS region
        // otherwise. Layout is not called here, so the test sets the region, lists and handles
        // itself before building.
        SCREEN_REGION& r = c.page == 7 ? G_mapRegion : G_efisRegion;
        r.x0 = r.y0 = 0;
        r.x1 = c.x1, r.y1 = c.y1;
        r.cx = c.x1 / 2, r.cy = c.y1 / 2;
        r.active = 1;
        GRL2_ClearDrawList(&G_drawList);
        GRL2_ClearFontList(&G_fontList);
        GRL2_SetCurFontList(&G_fontList);
        G_efisHandles = {};
        // The build has to come before the draw, because DrawAltTape works through the handles
        // that it fills. The two write to different font lists, and only the drawn one is
        // rendered.
        BuildAltTape();
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        DrawAltTape();
        const grl2test::Frame f = RenderFont(&G_fontList3);
        // T is 70, the tape's top with the bug on. The bug's row is 39 to 53 and the minimums' row
        // 55 to 69. Lit pixels on 54, on 70 and 71, or above 39 count as stray, meaning a value
        // touches a border.
        const int R = c.x1, T = 54 + 16;
        int bugLit = 0, minsLit = 0, stray = 0;
        for (int y = T - 45; y <= T + 1; ++y)
            for (int x = R - 82; x <= R - 22; ++x) {
                if (f.At(x, y)[0] <= 128) continue;
                if (y >= T - 31 && y <= T - 17) ++bugLit;
                else if (y >= T - 15 && y <= T - 1) ++minsLit;
                else ++stray;
            }
        const std::string what = "page " + std::to_string(c.page) + " engine " + std::to_string(c.engine);
        EXPECT_GT(bugLit, 40) << what;
        EXPECT_GT(minsLit, 40) << what;
        EXPECT_EQ(stray, 0) << what;
    }
    G_engRegion.active = 0;
}

// The large vertical-speed read-out: the value rounded to tens, then to fifties
// in feet; metres per minute; nothing on page 14, without air data or with the
// altitude instrument off.
TEST_F(PointerDigitsTest, VsiDigits) {
    // The sign is not drawn: -1226 reads 1250. Small rates read 0, even 44, whose nearest fifty is
    // 50. In metres only the rounding to tens applies, so -150 ft/min, 45.7 metres, reads 50.
    struct Case {
        int32_t units, page, valid, enable, vs;
        const char* value;  // nullptr: nothing drawn
        const char* unit;
    } cases[] = {
        {0, 2, 40, 1, 0, "0", "FT/MIN"},       {0, 2, 40, 1, 44, "0", "FT/MIN"},
        {0, 2, 40, 1, 60, "50", "FT/MIN"},     {0, 2, 40, 1, 1234, "1250", "FT/MIN"},
        {0, 2, 40, 1, -1226, "1250", "FT/MIN"}, {0, 2, 40, 1, 76, "100", "FT/MIN"},
        {1, 2, 40, 1, 1000, "310", "M/MIN"},   {1, 2, 40, 1, 40, "0", "M/MIN"},
        {1, 2, 40, 1, -150, "50", "M/MIN"},    {0, 14, 40, 1, 500, nullptr, nullptr},
        {0, 2, 0, 1, 500, nullptr, nullptr},   {0, 2, 40, 0, 500, nullptr, nullptr},
    };
    Layout(2);
    for (const Case& c : cases) {
        G_instLimits[ALTITUDE].UNITS = c.units;
        G_instLimits[ALTITUDE].ENABLE = c.enable;
        // The page is set directly, without a new Layout, so it is DrawVsiDigits itself that has
        // to refuse page 14.
        G_pageId = c.page;
        G_AirData.validCount = c.valid;
        G_AirData.vs = c.vs;
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        DrawVsiDigits();
        if (c.value == nullptr) {
            EXPECT_EQ(G_fontList3.numcmds, 0u) << c.vs << " page " << c.page;
            continue;
        }
        const grl2test::Frame got = RenderFont(&G_fontList3);
        GRL2_ClearFontList(&G_fontList4);
        GRL2_SetCurFontList(&G_fontList4);
        // The value ends at 320 and DrawText returns where it ended. The smaller unit text starts
        // 2 pixels after that.
        const int end = DrawText(31, 35, DT_TEXT_RIGHT, 320, 300, "%s", c.value);
        DrawText(31, 16, DT_TEXT_LEFT, static_cast<float>(end + 2), 300, "%s", c.unit);
        const grl2test::Frame want = RenderFont(&G_fontList4);
        int lit = 0;
        // The whole picture is compared with no tolerance, so this also catches anything drawn
        // besides the value and its unit.
        EXPECT_EQ(Differ(got, want, 0, 0, 640, 480, &lit), 0) << c.vs << " " << c.value;
        EXPECT_GT(lit, 60) << c.vs;
    }
    GRL2_SetCurFontList(&G_fontList3);
}

// Page 9 asks the map for its own ship under the attitude window; there is no
// map region on that page, so the map refuses the point and logs it.
TEST_F(TapePfdTest, PageNineAsksForTheOwnShipUnderTheWindow) {
    struct Case {
        int32_t page;
        int calls;
    } cases[] = {{2, 0}, {9, 1}, {3, 0}};
    for (const Case& c : cases) {
        // The log keeps growing through the loop, so each page is judged by the difference. Layout
        // alone triggers the entry; no frame is drawn.
        const int before = Count("DrawAirplane Bad XY:");
        Layout(c.page);
        EXPECT_EQ(Count("DrawAirplane Bad XY:") - before, c.calls) << c.page;
    }
    // The point is the window's centre across and 15 pixels below its lower edge at 340.
    EXPECT_EQ(Count("DrawAirplane Bad XY:320,355"), 1);
}

}  // namespace
}  // namespace efistest
