// A starting state for the navigation-instrument tests: graphics up, a fresh
// root with the log, the manual clock, every module installed, a valid level
// attitude, the tape screen's EFIS region (0, 0, 640, 340) and cleared lists,
// with helpers that read back transforms, clips, colours and pixels.
#pragma once
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/backend.h"
#include "grl2/grl2.h"
#include "grl2/palette.h"
#include "instruments/instruments.h"
#include "instruments/navinst.h"
#include "mapdata/mapdb.h"
#include "map/map_view_writers.h"
#include "svn/flightdata_merge.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "menus/router.h"
#include "ui/screen.h"

namespace navtest {

constexpr float kPi = 3.14159265358979f;

// The builders record static commands once, and later draw calls alter them through handles. A
// test therefore builds, then alternates NewFrame with a draw and reads the command behind a
// handle.
class NavInstTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;

    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        TickUseManualClock(1000000);
        InitSysLog();
        // Copied before the loop below overwrites the table; TearDown puts it back, so a module
        // set OFFLINE by one test does not reach the next.
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        ResetAhrsState();
        ResetNavState();
        ResetFlightData();
        ResetMessageState();
        ResetNavInstState();
        G_fpm = {};
        for (MODULE_CFG& m : G_modules) {
            m.hwMode = INTERNAL;
            m.netMode = NET_OFF;
        }
        // Selection 4 lies past the records 0 to 3 that the tests fill, so the track pointer
        // follows G_FlightData.track until a test selects a record.
        G_Nav.crsSel = G_Nav.brgSel = 4;
        G_knobLeft.function = G_knobRight.function = 0;
        G_instLimits[AIRSPEED].UNITS = 0;
        G_Ahrs.validCount = 40;
        G_AhrsStatus.hdgColor = 31;
        G_pageId = 2;
        G_menuPath = 0;
        G_clockMode = 10;
        G_engRegion.active = 0;
        Region(0, 0, 640, 340, kRegionFull);
        ClearAll();
    }
    void TearDown() override { std::memcpy(G_modules, savedModules_, sizeof savedModules_); }

    // The centre comes from integer division, (320, 170) for the default region, and the expected
    // positions in the tests start from it.
    static void Region(int x0, int y0, int x1, int y1, int variant) {
        SCREEN_REGION& r = G_efisRegion;
        r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
        r.cx = x0 + (x1 - x0) / 2, r.cy = y0 + (y1 - y0) / 2;
        r.variant = variant;
        r.active = 1;
    }
    // Leaves G_fontList current, so text from a builder that follows goes to the static list until
    // NewFrame switches to G_fontList3.
    static void ClearAll() {
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2, &G_drawList3, &G_drawListMap2, &G_drawListMap3})
            GRL2_ClearDrawList(d);
        for (GRL2_FONT_LIST* f : {&G_fontList, &G_fontList2, &G_fontList3, &G_fontListMap2, &G_fontListMap3})
            GRL2_ClearFontList(f);
        GRL2_SetCurFontList(&G_fontList);
    }
    // The per-frame lists cleared, text traced afresh.
    static void NewFrame() {
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        ClearNavTexts();
    }
    static NAV_SOURCE* Src(int n) { return NavSource(n); }

    // The handle is a plain index without a range check and has meaning only in the list it was
    // recorded in.
    static const GRL2_DRAW_CMD& Cmd(const GRL2_DRAW_LIST& l, int h) { return l.cmds[h]; }
    // Undoes the scaling to GL units, where the 640-pixel width spans -1 to 1: 0.25 reads back as
    // 80 pixels. TransY also flips the sign, since GL counts y upwards.
    static float TransX(const GRL2_DRAW_LIST& l, int h) { return Cmd(l, h).p[0].f * 320.0f; }
    static float TransY(const GRL2_DRAW_LIST& l, int h) { return -Cmd(l, h).p[1].f * 240.0f; }
    // Sine in p[2], cosine in p[3]. The result is positive counter-clockwise and jumps at the half
    // turn, so angles near it need AngleNear.
    static float Angle(const GRL2_DRAW_LIST& l, int h) { return std::atan2(Cmd(l, h).p[2].f, Cmd(l, h).p[3].f); }
    // The handle is that of a jump over the picture: with GRL2_SKIP set the jump itself is passed
    // over and the picture is drawn.
    static bool Shown(const GRL2_DRAW_LIST& l, int h) { return (Cmd(l, h).flags & GRL2_SKIP) != 0; }
    static float Pen(const GRL2_DRAW_LIST& l, int h) { return Cmd(l, h).p[0].f; }
    static bool ColorIs(const GRL2_DRAW_LIST& l, int h, int index) {
        for (int c = 0; c < 4; ++c)
            if (Cmd(l, h).p[c].f != G_palette[index][c]) return false;
        return true;
    }
    static bool ClipIs(const GRL2_DRAW_LIST& l, int h, GRL2_RECT r) {
        GRL2_WORD a, b;
        GRL2_RectToScissor(r, &a, &b);
        return Cmd(l, h).p[0].u == a.u && Cmd(l, h).p[1].u == b.u;
    }
    // The angle difference folded into -pi..pi.
    static float AngleNear(float a, float b) { return std::remainder(a - b, 2 * kPi); }

    // Later lists are drawn over earlier ones. EXPECT stands here because ASSERT cannot be used in
    // a function that returns a value.
    static grl2test::Frame Render(std::initializer_list<GRL2_DRAW_LIST*> lists) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (GRL2_DRAW_LIST* d : lists) GRL2_RenderDrawList(d);
        grl2test::Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }
    static grl2test::Rgb Palette(int index) {
        return {static_cast<int>(G_palette[index][0] * 255 + 0.5f), static_cast<int>(G_palette[index][1] * 255 + 0.5f),
                static_cast<int>(G_palette[index][2] * 255 + 0.5f)};
    }
    static std::string Text(const char* s) {
        const NAV_TEXT* t = FindNavText(s);
        return t != nullptr ? t->text : std::string("<none: ") + s + ">";
    }

private:
    MODULE_CFG savedModules_[MODULE_COUNT];
};

}  // namespace navtest
