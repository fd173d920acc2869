// A starting state for the flight-screen tests: graphics up, a fresh root
// with the log and the sound files, the manual clock, every module installed,
// the air-data instruments on, air data and attitude valid and level, and
// helpers that read back what the builders and frame updates left in the lists.
#pragma once
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/sounds.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "grl2/grl2.h"
#include "grl2/palette.h"
#include "autopilot/ap_control.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "svn/svn.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"

namespace efistest {

class EfisTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;

    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        TickUseManualClock(1000000);
        InitSysLog();
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        G_NVRam.svnFlags = static_cast<uint8_t>(G_NVRam.svnFlags & ~0x01);  // the window's own sky and ground
        ResetAhrsState();
        ResetAirDataState();
        ResetEngineState();
        ResetEnginePagesState();
        ResetNavState();
        ResetFlightData();
        ResetMessageState();
        ResetEfisState();
        ResetAutopilotState();
        G_Nav.crsSel = G_Nav.brgSel = 4;
        G_knobLeft.function = G_knobRight.function = 0;
        for (MODULE_CFG& m : G_modules) {
            m.hwMode = INTERNAL;
            m.netMode = NET_OFF;
        }
        for (int inst : {AIRSPEED, ALTITUDE}) {
            G_instLimits[inst].ENABLE = 1;
            G_instLimits[inst].UNITS = 0;
        }
        G_instLimits[OAT].ENABLE = 0;
        G_airDataScale = AIRSPEED_SCALE{"KTS", 200, 150, 100, 60, 50};
        G_AirData.validCount = 40;
        G_AirData.baro = 29921;
        G_Ahrs.validCount = 40;
        // The alert sounds, so that a play is logged.
        std::filesystem::create_directories(root.Path("sounds"));
        for (int id : {14, 15, 16}) {
            FindSoundFile(id);
            testsupport::WriteFile(root.Path(G_sounds[id].path), "x");
        }
    }
    void TearDown() override { std::memcpy(G_modules, savedModules_, sizeof savedModules_); }

    // The page's layout with its static build.
    static void Layout(int32_t page) {
        G_pageId = page;
        InitScreenConfig();
    }
    // One frame's update of the current screen into cleared per-frame lists.
    static void Frame() {
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        if (G_pageId == 4 || G_pageId == 14) DrawRoundGauges();
        else DrawTapePfd();
    }
    void SetFlight(float roll, float pitch) {
        G_FlightData.roll = roll;
        G_FlightData.pitch = pitch;
    }
    std::string Log() { return testsupport::ReadFile(root.Path("logs/SYSLOG.QLS")); }
    int Count(const std::string& what) {
        const std::string log = Log();
        int n = 0;
        for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
        return n;
    }

    // ---- reading the lists back ----
    static const GRL2_DRAW_CMD& Cmd(const GRL2_DRAW_LIST& l, int h) { return l.cmds[h]; }
    static float TransX(const GRL2_DRAW_LIST& l, int h) { return Cmd(l, h).p[0].f * 320.0f; }
    static float TransY(const GRL2_DRAW_LIST& l, int h) { return -Cmd(l, h).p[1].f * 240.0f; }
    static float Angle(const GRL2_DRAW_LIST& l, int h) { return std::atan2(Cmd(l, h).p[2].f, Cmd(l, h).p[3].f); }
    static float FontY(const GRL2_FONT_LIST& l, int h) { return -l.cmds[h].p[1].f * 240.0f; }
    // A jump group is drawn while its jump is skipped.
    static bool Shown(const GRL2_DRAW_LIST& l, int h) { return (Cmd(l, h).flags & GRL2_SKIP) != 0; }
    static bool ColorIs(const GRL2_DRAW_LIST& l, int h, int index) {
        for (int c = 0; c < 4; ++c)
            if (Cmd(l, h).p[c].f != G_palette[index][c]) return false;
        return true;
    }
    static float Pen(const GRL2_DRAW_LIST& l, int h) { return Cmd(l, h).p[0].f; }
    static bool ClipIs(const GRL2_DRAW_LIST& l, int h, GRL2_RECT r) {
        GRL2_WORD a, b;
        GRL2_RectToScissor(r, &a, &b);
        return Cmd(l, h).p[0].u == a.u && Cmd(l, h).p[1].u == b.u;
    }

    // ---- pixels ----
    static grl2test::Frame Render() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2, &G_drawList3}) GRL2_RenderDrawList(d);
        for (GRL2_FONT_LIST* f : {&G_fontList, &G_fontList2, &G_fontList3}) GRL2_RenderFontList(f);
        grl2test::Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }

private:
    MODULE_CFG savedModules_[MODULE_COUNT];
};

}  // namespace efistest
