// The autopilot annunciator: its texts and box colours for the modes and the
// engagement, the "AP" box by the autopilot link, its place on the pages, read
// back from the per-frame lists, and one frame rendered on Mesa.
#include <vector>

#include "grl2/grl2_text.h"
#include "autopilot/ap_guidance.h"
#include "tests/instruments/efis_fixture.h"

namespace efistest {
namespace {

// A fan of the strip as the list holds it: the centre and first corner colour,
// the top and bottom of its corners in pixels.
struct Fan {
    float centre[4], corner[4];
    float top, bottom;
};

class ApAnnunciatorTest : public EfisTest {
protected:
    void SetUp() override {
        EfisTest::SetUp();
        ResetAutopilotState();
        G_Nav.flags = static_cast<uint16_t>(G_Nav.flags | 0x30);
        G_Nav.crsSel = 0;
        NavSource(0)->activePart = 1;
    }
    // One strip into cleared per-frame lists; its three fans in drawing order.
    static std::vector<Fan> Draw() {
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList);
        DrawApAnnunciator();
        EXPECT_EQ(G_curFontList, &G_fontList);  // the caller's text list is back
        std::vector<Fan> fans;
        for (uint32_t i = 0; i < G_drawList3.numcmds; ++i) {
            const GRL2_DRAW_CMD& c = G_drawList3.cmds[i];
            if (c.type != GRL2_TRIFAN) continue;
            const GRL2_VERTEX* v = &G_drawList3.vertaddr[c.p[0].u];
            Fan f{{v[0].r, v[0].g, v[0].b, v[0].a}, {v[1].r, v[1].g, v[1].b, v[1].a}, PixelY(v[1].y), PixelY(v[3].y)};
            fans.push_back(f);
        }
        return fans;
    }
    static float PixelY(float ndc) { return ndc / -0.004166666666666667f + 240.5f; }
    static bool Full(const float* c, int index) {
        for (int k = 0; k < 4; ++k)
            if (std::fabs(c[k] - G_palette[index][k]) > 1e-6f) return false;
        return true;
    }
    static bool Half(const float* c, int index) {
        for (int k = 0; k < 3; ++k)
            if (std::fabs(c[k] - 0.5f * G_palette[index][k]) > 1e-6f) return false;
        return std::fabs(c[3] - G_palette[index][3]) < 1e-6f;
    }
};

TEST_F(ApAnnunciatorTest, ModeTextsAndColours) {
    struct Case {
        uint8_t latState, latEngaged, latNavKind, apLatMode;
        uint8_t vertState, vertEngaged, vertNavKind, minsCapture, apVertMode;
        const char *latText, *vertText;
        int latColour, vertColour;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, "L:OFF ", " V:OFF", 0, 0},
        {1, 1, 0, 3, 4, 1, 0, 0, 6, "L:ARM ", " V:ARM", 14, 14},
        {1, 0, 0, 3, 4, 1, 0, 0, 4, "L:ARM ", " V:ALT", 2, 2},  // vertical needs both engaged
        {1, 1, 0, 1, 4, 0, 0, 0, 4, "L:HDG ", " V:ALT", 14, 2},
        {2, 1, 1, 2, 5, 1, 1, 0, 5, "L:NAV ", " V:NAV", 17, 17},
        {2, 1, 2, 2, 5, 1, 2, 0, 5, "L:NAV ", " V:NAV", 5, 5},
        {2, 0, 1, 2, 5, 1, 1, 0, 5, "L:NAV ", " V:NAV", 2, 2},
        {2, 1, 1, 2, 5, 1, 1, 1, 5, "L:NAV ", " V:MINS", 17, 22},
        {2, 1, 1, 2, 5, 0, 1, 1, 5, "L:NAV ", " V:MINS", 17, 2},
        {2, 1, 1, 2, 7, 1, 0, 0, 7, "L:NAV ", " V:FPL", 17, 17},
        {2, 1, 1, 2, 7, 1, 0, 1, 7, "L:NAV ", " V:MINS", 17, 22},
        {2, 1, 1, 2, 7, 0, 0, 0, 7, "L:NAV ", " V:FPL", 17, 2},
        {9, 1, 1, 2, 9, 1, 0, 0, 7, "L:OFF ", " V:OFF", 0, 0},
    };
    for (const Case& c : cases) {
        AP_LATERAL& lat = G_Autopilot.lat;
        AP_VERTICAL& vert = G_Autopilot.vert;
        lat.state = c.latState;
        lat.engaged = c.latEngaged;
        lat.navKind = c.latNavKind;
        G_NVRam.apLatMode = c.apLatMode;
        vert.state = c.vertState;
        vert.vertEngaged = c.vertEngaged;
        vert.navKind = c.vertNavKind;
        vert.minsCapture = c.minsCapture;
        G_NVRam.apVertMode = c.apVertMode;
        const std::string what = std::string(c.latText) + "|" + c.vertText;
        EXPECT_STREQ(ApLateralAnnunciation().text, c.latText) << what;
        EXPECT_STREQ(ApVerticalAnnunciation().text, c.vertText) << what;
        const std::vector<Fan> fans = Draw();
        ASSERT_EQ(fans.size(), 3u);
        EXPECT_TRUE(Full(fans[0].centre, c.latColour)) << what;
        EXPECT_TRUE(Half(fans[0].corner, c.latColour)) << what;
        EXPECT_TRUE(Full(fans[1].centre, c.vertColour)) << what;
        EXPECT_TRUE(Half(fans[1].corner, c.vertColour)) << what;
    }
}

TEST_F(ApAnnunciatorTest, ApBoxByTheAutopilotLink) {
    struct Case {
        int32_t alive, engaged, trim;
        int centre, corner;
        bool letters;
    } cases[] = {
        {0, 1, 0, 74, 72, true}, {0, 2, 1, 74, 72, false}, {1, 0, 0, 74, 72, true}, {1, 1, 0, 14, 15, true},
        {1, 2, -1, 5, 6, false}, {1, 3, 7, 74, 72, true},   {1, -5, 0, 74, 72, true},
    };
    auto glyphs = [] {
        uint32_t n = 0;
        for (uint32_t i = 0; i < G_fontList3.numcmds; ++i)
            if (G_fontList3.cmds[i].type == GRL2_FONT_TRIANGLES) n += G_fontList3.cmds[i].p[1].u;
        return n / 6;
    };
    G_Autopilot.apTrim = 1;
    Draw();
    const uint32_t modeTexts = glyphs();
    for (const Case& c : cases) {
        G_Autopilot.apLinkAlive = c.alive;
        G_Autopilot.apEngaged = c.engaged;
        G_Autopilot.apTrim = c.trim;
        const std::vector<Fan> fans = Draw();
        ASSERT_EQ(fans.size(), 3u);
        EXPECT_TRUE(Full(fans[2].centre, c.centre)) << c.alive << c.engaged;
        EXPECT_TRUE(Full(fans[2].corner, c.corner)) << c.alive << c.engaged;
        // The mode texts and, without a trim request, "A" and "P"; with one, the arrow.
        EXPECT_EQ(glyphs(), modeTexts + (c.letters ? 2 : 0)) << c.trim;
    }
}

TEST_F(ApAnnunciatorTest, StripPlace) {
    Layout(2);  // the tape screen: region bottom 340
    std::vector<Fan> fans = Draw();
    EXPECT_NEAR(fans[0].top, 323, 1e-3);
    EXPECT_NEAR(fans[0].bottom, 338, 1e-3);
    Layout(4);  // the round gauges with the engine gauges hidden: the screen area's bottom
    G_NVRam.displayOpts = 0;
    fans = Draw();
    EXPECT_NEAR(fans[0].top, 443, 1e-3);
    EXPECT_NEAR(fans[2].bottom, 458, 1e-3);
    G_NVRam.displayOpts = 0x08;
    fans = Draw();
    EXPECT_NEAR(fans[0].top, static_cast<float>(G_efisRegion.y1 - 17), 1e-3);
}

TEST_F(ApAnnunciatorTest, BackingBoxesKeepTheirColourHandles) {
    Layout(2);
    GRL2_ClearDrawList(&G_drawList2);
    BuildApAnnunciatorBacking();
    EXPECT_TRUE(ColorIs(G_drawList2, ApBackingColorHandle(0), 52));
    EXPECT_TRUE(ColorIs(G_drawList2, ApBackingColorHandle(1), 50));
    ChangeColorIndex(&G_drawList2, ApBackingColorHandle(1), kColorRed);
    EXPECT_TRUE(ColorIs(G_drawList2, ApBackingColorHandle(1), kColorRed));
}

// The vertical box's lower right corner, clear of its text, on a rendered tape screen:
// black while off, yellow in altitude hold, red without air data.
TEST_F(ApAnnunciatorTest, RenderedVerticalBox) {
    Layout(2);
    const float x1 = static_cast<float>(G_efisRegion.x1);
    const float w = GRL2_TextWidth(&G_font, "L:MINS ", 7, 11);
    // Below the text, 3 pixels inside the box's right end and bottom.
    const int x = static_cast<int>(x1 - 38 + w) - 3, y = static_cast<int>(G_efisRegion.y1 - 17 + 12);
    G_NVRam.apLatMode = 1;
    G_NVRam.apVertMode = 4;
    G_Autopilot.lat.state = 1;
    G_Autopilot.lat.engaged = 1;
    struct Case {
        uint8_t state, engaged;
        grl2test::Rgb want;
    } cases[] = {{0, 0, grl2test::kBlack}, {4, 1, grl2test::kYellow}, {4, 0, grl2test::kRed}};
    for (const Case& c : cases) {
        G_Autopilot.vert.state = c.state;
        G_Autopilot.vert.vertEngaged = c.engaged;
        Frame();
        const grl2test::Frame f = Render();
        // Between the full colour of the middle and the half of the corners.
        grl2test::Rgb want = c.want;
        for (int k = 0; k < 3; ++k) want[k] = want[k] * 65 / 100;
        EXPECT_TRUE(grl2test::Near(f.At(x, y), want, 45)) << static_cast<int>(c.state);
    }
}

// The flight director flies the autopilot's commands: the bars bank to the
// roll command within the bank limits and sit off the horizon by the pitch
// command; they take the mode colours.
TEST_F(ApAnnunciatorTest, FlightDirectorFollowsTheCommands) {
    Layout(2);
    G_NVRam.displayOpts = 1;
    AP_LATERAL& lat = G_Autopilot.lat;
    AP_VERTICAL& vert = G_Autopilot.vert;
    lat.state = 1;
    lat.engaged = 1;
    lat.bankMax = 1820;
    lat.bankMin = -1820;
    vert.state = 4;
    vert.vertEngaged = 1;
    vert.ias = 100;
    vert.pitchCmd = 500;
    struct Case {
        int32_t rollCmd;
        float bank;
    } cases[] = {{1500, 15.0f}, {4000, 18.2f}, {-4000, -18.2f}};
    for (const Case& c : cases) {
        lat.rollCmd = c.rollCmd;
        Frame();
        const EFIS_HANDLES& h = G_efisHandles;
        EXPECT_NEAR(Angle(G_drawList, h.fdTransform), -c.bank * 3.14159265f / 180.0f, 1e-4) << c.rollCmd;
        EXPECT_NEAR(TransY(G_drawList, h.fdTransform), 170 - 240 - 5 * 12, 1e-2);
        EXPECT_TRUE(ColorIs(G_drawList, h.fdUpperColor, 14));
        EXPECT_TRUE(ColorIs(G_drawList, h.fdLowerColor, 14));
    }
    // Disengaged: level with the horizon.
    lat.engaged = 0;
    vert.vertEngaged = 0;
    Frame();
    EXPECT_NEAR(Angle(G_drawList, G_efisHandles.fdTransform), 0.0f, 1e-5);
    EXPECT_NEAR(TransY(G_drawList, G_efisHandles.fdTransform), 170 - 240, 1e-3);
}

}  // namespace
}  // namespace efistest
