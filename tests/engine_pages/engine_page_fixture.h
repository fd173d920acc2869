// The engine page's tests: a four-cylinder engine with plain limits on page 1,
// the layout built by the screen layout builder, frames drawn as the main
// loop draws them and read back from Mesa, and every text of the engine page
// collected through its text hook.
#pragma once
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "grl2/grl2.h"
#include "grl2/palette.h"
#include "map/map_page.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "menus/router.h"
#include "ui/screen.h"

namespace engtest {

struct Text {
    std::string text;
    int colour;
    float x, y;
};
inline std::vector<Text>& Texts() {
    static std::vector<Text> texts;
    return texts;
}
inline void CollectText(const char* text, int colour, float x, float y) { Texts().push_back({text, colour, x, y}); }

class EnginePage : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::InitGraphicsOnce();
        InitSysLog();
        TickUseManualClock(1000000);
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
#if defined(COCKPIT_LAYER_engine)
        ResetEngineState();
        ResetEnginePagesState();
#endif
        ResetScreenState();
#if defined(COCKPIT_LAYER_map)
        ResetMapState();
#endif
        for (int m = 0; m < MODULE_COUNT; ++m) G_modules[m].hwMode = OFFLINE;
        G_modules[MOD_ENG].hwMode = INTERNAL;
        G_modules[MOD_ENG].netState = 0;
        G_menuPath = 0;
        G_upTime = 0;
        G_engineCfg = {4, 4, 0, EGT_1, EGT_1, CHT_1, CHT_1, 0, ENGINE_STD_4CYL, 0};
        for (int32_t n : {VOLTS, BACKVOLTS}) G_instLimits[n] = {1000, 900, 800, 200, 100, 0, 0, 0, 0, 0, 1, 0, 0, 0};
        for (int32_t n = FUEL_COMP; n < INST_COUNT; ++n) {
            G_instLimits[n] = {1000, 900, 800, 200, 100, 0, 0, 0, 0, 0, 1, 0, 0, 0};
            G_instValue[n] = {500, 0, 1, 0, {}, 0, {}};
        }
        for (int32_t n : {VOLTS, BACKVOLTS}) G_instValue[n] = {500, 0, 1, 0, {}, 0, {}};
        for (int32_t n = EGT_5; n <= TIT_2; ++n) G_instLimits[n].ENABLE = 0;
        for (int32_t n = CHT_5; n <= CHT_6; ++n) G_instLimits[n].ENABLE = 0;
        G_instLimits[BACKVOLTS].ENABLE = 0;
        G_instLimits[AMPS_HALL].ENABLE = 0;
        G_instLimits[OAT].ENABLE = 0;
        G_instLimits[HP].ENABLE = 0;
        Texts().clear();
        G_engineTextHook = CollectText;
    }
    void TearDown() override {
        G_engineTextHook = nullptr;
        std::memcpy(G_modules, savedModules_, sizeof savedModules_);
#if defined(COCKPIT_LAYER_engine)
        ResetEngineState();
        ResetEnginePagesState();
#endif
    }

    // The page's layout, as a page change builds it.
    void Show(int32_t page) {
        Texts().clear();
        G_pageId = page;
        InitScreenConfig();
    }

    // One frame of the engine page as the main loop draws it, read back.
    grl2test::Frame Draw() {
        Texts().clear();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_ClearFontList(&G_fontList2);
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList2);
        DrawEnginePage();
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2, &G_drawList3}) GRL2_RenderDrawList(d);
        grl2test::Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }

    static bool HasText(const std::string& t) {
        for (const Text& x : Texts())
            if (x.text == t) return true;
        return false;
    }
    static const Text* FindText(const std::string& t) {
        for (const Text& x : Texts())
            if (x.text == t) return &x;
        return nullptr;
    }

    MODULE_CFG savedModules_[MODULE_COUNT];
};

// A palette colour as the screen shows it (no alpha blending over black).
inline grl2test::Rgb PaletteRgb(int index) {
    return {static_cast<int>(G_palette[index][0] * 255.0f + 0.5f), static_cast<int>(G_palette[index][1] * 255.0f + 0.5f),
            static_cast<int>(G_palette[index][2] * 255.0f + 0.5f)};
}
// Which of red, yellow, green the pixel is closest to in hue ('r', 'y', 'g'),
// '0' when dark, 'w' when grey or white.
inline char Hue(const grl2test::Rgb& c) {
    const int r = c[0], g = c[1], b = c[2];
    if (r < 40 && g < 40 && b < 40) return '0';
    if (r > 2 * g + 20 && r > 2 * b + 20) return 'r';
    if (g > 2 * r + 20 && g > 2 * b + 20) return 'g';
    if (r > 150 && g > 60 && g < r - 60 && b < 60) return 'o';
    if (r > 2 * b + 20 && g > 2 * b + 20) return 'y';
    return 'w';
}

// A point at a dial angle (degrees of sweep) and radius about a pivot.
inline std::pair<int, int> DialPoint(int cx, int cy, double sweep, double r) {
    const double a = (sweep + 90.0) * M_PI / 180.0;
    return {static_cast<int>(std::lround(cx + r * std::sin(a))), static_cast<int>(std::lround(cy + r * std::cos(a)))};
}

}  // namespace engtest
