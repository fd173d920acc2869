// The VP-X page of the CHECK screen, drawn into the display lists and
// rendered by Mesa: the status dots and their colours, the red cross while the
// controller is silent, the ERROR box, the list's two columns, the details of
// the selection with the position percentages, and the keys: NEXT and PREV
// over the outputs in use and the wig-wag, RESET, CHECK and the knob.
#include <GLES2/gl2.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "grl2/grl2.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "menus/router.h"
#include "panel/buttons.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/vpx/vpx_fixture.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "vpx_pages/vpx_status_page.h"

namespace {

using grl2test::DrawnText;
using vpxtest::Bytes;

constexpr int kLeft = 384, kTop = 0, kMid = 512, kRight = 640;

grl2test::Rgb Palette(int index) {
    return {static_cast<int>(G_palette[index][0] * 255.0f + 0.5f), static_cast<int>(G_palette[index][1] * 255.0f + 0.5f),
            static_cast<int>(G_palette[index][2] * 255.0f + 0.5f)};
}

class StatusPageTest : public vpxtest::VpxTest {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        VpxTest::SetUp();
        ResetKnobState();
        ResetSetupState();
        // The CHECK region of page 10: the right-top rectangle.
        G_checkRegion = SCREEN_REGION{nullptr, kLeft, kTop, kRight, 340, 512, 170, 257, 341, 1, 1, 0};
        G_instValue[FLAP_ANG].value = G_instValue[AIL_TRIM].value = G_instValue[ELEV_TRIM].value = 0;
        G_Vpx.wigwagCfg.dev1 = G_Vpx.wigwagCfg.dev2 = 255;
        std::snprintf(G_Vpx.dev[31].name, sizeof G_Vpx.dev[31].name, "WIGWAG");
        ClearLists();
    }
    void TearDown() override {
        ClearLists();
        ResetSetupState();
        VpxTest::TearDown();
    }
    static void ClearLists() {
        GRL2_ClearDrawList(&G_drawList2);
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList2);
        GRL2_ClearFontList(&G_fontList3);
    }
    static void Use(int slot, const char* name, uint32_t flags = 0) {
        VPX_DEVICE& d = G_Vpx.dev[slot];
        d.enable = 1;
        d.flags = flags;
        std::snprintf(d.name, sizeof d.name, "%s", name);
    }
    // One frame's drawing; the texts of both per-frame text lists.
    void Draw() {
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList2);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_FONT_LIST* before = G_curFontList;
        VPX_DrawStatusPage();
        EXPECT_EQ(G_curFontList, before);
        texts_ = grl2test::ReadTexts(G_fontList2);
        errorTexts_ = grl2test::ReadTexts(G_fontList3);
    }
    // The frame with the panel's static group shown, as the CHECK screen draws it.
    grl2test::Frame Render() {
        GRL2_ClearDrawList(&G_drawList2);
        VPX_BuildStatusFrame();
        EXPECT_GT(G_checkHandles[kVpxGroup], 0);
        CheckHandleShow(kVpxGroup, true);
        Draw();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (GRL2_DRAW_LIST* d : {&G_drawList2, &G_drawList3}) GRL2_PushDrawList(d);
        for (GRL2_FONT_LIST* f : {&G_fontList2, &G_fontList3}) GRL2_PushFontList(f);
        GRL2_RenderDrawList(&G_drawList2);
        GRL2_RenderFontList(&G_fontList2);
        GRL2_RenderDrawList(&G_drawList3);
        GRL2_RenderFontList(&G_fontList3);
        grl2test::Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }
    const DrawnText* Find(const std::string& text) const {
        for (const DrawnText& t : texts_)
            if (t.text == text) return &t;
        for (const DrawnText& t : errorTexts_)
            if (t.text == text) return &t;
        return nullptr;
    }
    bool Shown(const std::string& text) const { return Find(text) != nullptr; }
    static void Key(int32_t event) {
        G_keyEvent = event;
        VPX_PageKey(event);
        EXPECT_EQ(G_keyEvent, 0);
    }
    // The knob turned on the CHECK screen showing the page: the router hands
    // the turn to the page, which leaves it to the knob action.
    static void Turn(int32_t detents) {
        const int32_t page = G_pageId;
        G_pageId = kPageCheckFirst;
        G_checkPage = kCheckPageVpx;
        G_knobRight.detents = detents;
        HandleScreenEvent();
        G_pageId = page;
    }
    // The dot of the k'th list row (left column).
    static grl2test::Rgb Dot(const grl2test::Frame& f, int row) { return f.At(kLeft + 13, kTop + 132 + 13 * row + 6); }

    std::vector<DrawnText> texts_, errorTexts_;
};

TEST_F(StatusPageTest, DotsTakeTheirColourFromTheOutputState) {
    G_Vpx.status.totalCurrent = 125;
    Use(0, "FLAPS", 0x01);        // on: green
    Use(1, "STARTER", 0x02);      // off: white
    Use(2, "EFIS", 0x05);         // on but faulted: red
    Use(5, "STROBES", 0x00);      // neither: grey
    Use(7, "LANDING", 0x06);      // off and faulted: red
    const int want[] = {5, 31, 2, 21, 2};
    const int slots[] = {0, 1, 2, 5, 7};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(VPX_StatusColor(slots[i]), want[i]) << slots[i];
    for (int32_t other : {-1, 31, 254, INT_MIN, INT_MAX}) EXPECT_EQ(VPX_StatusColor(other), 21) << other;
    const grl2test::Frame f = Render();
    for (int row = 0; row < 5; ++row) EXPECT_TRUE(grl2test::Near(Dot(f, row), Palette(want[row]))) << row;
    EXPECT_TRUE(Shown("STATUS: "));
    EXPECT_TRUE(Shown("ONLINE"));
    EXPECT_TRUE(Shown("12.5A"));
    EXPECT_TRUE(Shown("STROBES"));
    // Online: no cross over the middle of the panel.
    EXPECT_FALSE(grl2test::Near(f.At(kMid, 180), Palette(2)));
}

TEST_F(StatusPageTest, SilentControllerGreysTheDotsAndCrossesThePanelOut) {
    G_Vpx.status.totalCurrent = 0;
    G_Vpx.wigwagCfg.dev1 = 4;
    Use(0, "FLAPS", 0x01);
    Use(2, "EFIS", 0x04);
    G_vpxSelDevice = 2;
    const grl2test::Frame f = Render();
    EXPECT_EQ(VPX_StatusColor(0), 21);
    EXPECT_EQ(VPX_StatusColor(2), 21);
    EXPECT_TRUE(grl2test::Near(Dot(f, 0), Palette(21)));
    EXPECT_TRUE(grl2test::Near(Dot(f, 1), Palette(21)));
    EXPECT_TRUE(grl2test::Near(Dot(f, 2), Palette(21))) << "the wig-wag entry";
    EXPECT_TRUE(Shown("OFFLINE"));
    EXPECT_TRUE(Shown("WIGWAG")) << "the wig-wag's name alone";
    EXPECT_TRUE(Shown("NAME: EFIS")) << "the names stay";
    // The cross: both diagonals from below the title line to the bottom corners.
    const grl2test::Rgb red = Palette(2);
    EXPECT_TRUE(grl2test::Near(f.At(kMid, 180), red));
    EXPECT_TRUE(grl2test::Near(f.At(kLeft + 64, 100), red));
    EXPECT_TRUE(grl2test::Near(f.At(kRight - 64, 100), red));
    EXPECT_TRUE(grl2test::Near(f.At(kLeft + 64, 260), red));
    // The frame: the title line and the icon.
    bool line = false;
    for (int y = 19; y <= 22; ++y) line = line || grl2test::Near(f.At(kLeft + 200, y), Palette(8), 40);
    EXPECT_TRUE(line);
    EXPECT_TRUE(grl2test::Near(f.At(kLeft + 15, 4), Palette(31), 20));
}

TEST_F(StatusPageTest, ErrorCodeShowsInARedBox) {
    G_Vpx.status.totalCurrent = 10;
    struct Case {
        uint8_t code;
        const char* text;
    };
    for (const Case& c : {Case{3, "DEVICE CFG"}, Case{5, "TRIM CFG"}, Case{9, "UNKNOWN"}, Case{255, "UNKNOWN"}}) {
        SCOPED_TRACE(c.text);
        G_Vpx.status.errorCode = c.code;
        const grl2test::Frame f = Render();
        EXPECT_TRUE(Shown("ERROR: "));
        EXPECT_TRUE(Shown(c.text));
        EXPECT_FALSE(Shown("STATUS: "));
        // Red fills most of the box; the texts lie white over it.
        int red = 0, area = 0;
        for (int y = kTop + 31; y < kTop + 44; ++y)
            for (int x = kLeft + 4; x < kMid + 2; ++x, ++area) red += grl2test::Near(f.At(x, y), Palette(2)) ? 1 : 0;
        EXPECT_GT(red, area / 2);
        int white = 0;
        for (int y = kTop + 31; y < kTop + 44; ++y)
            for (int x = kLeft + 5; x < kLeft + 40; ++x) white += grl2test::Near(f.At(x, y), grl2test::kWhite, 60) ? 1 : 0;
        EXPECT_GT(white, 10) << "ERROR: is drawn over the box";
        EXPECT_FALSE(grl2test::Near(f.At(kMid + 8, kTop + 37), Palette(2)));
    }
    G_Vpx.status.errorCode = 0;
    Draw();
    EXPECT_TRUE(Shown("ONLINE"));
    EXPECT_TRUE(errorTexts_.empty());
}

TEST_F(StatusPageTest, NextAndPrevStepOverTheOutputsInUseAndTheWigwag) {
    for (int slot : {0, 1, 2, 5}) Use(slot, "OUT");
    G_vpxSelDevice = 2;
    const std::pair<int32_t, int32_t> steps[] = {{2, 5}, {2, 254}, {2, 0}, {3, 254}, {3, 5}, {19, 2}, {18, 5}};
    for (auto [key, want] : steps) {
        Key(key);
        EXPECT_EQ(G_vpxSelDevice, want) << key;
        EXPECT_EQ(G_softkeyRefresh, 1);
        G_softkeyRefresh = 0;
    }
    // Without an output in use the wig-wag entry stays.
    for (int slot : {0, 1, 2, 5}) G_Vpx.dev[slot].enable = 0;
    for (int32_t key : {2, 3, 2}) {
        Key(key);
        EXPECT_EQ(G_vpxSelDevice, 254) << key;
    }
    // A selection of no entry steps as from the wig-wag.
    Use(7, "OUT");
    for (int32_t bad : {31, -1, 253, INT_MIN, INT_MAX}) {
        G_vpxSelDevice = bad;
        Key(2);
        EXPECT_EQ(G_vpxSelDevice, 7) << bad;
        G_vpxSelDevice = bad;
        Key(3);
        EXPECT_EQ(G_vpxSelDevice, 7) << bad;
        G_vpxSelDevice = bad;
        Draw();  // draws no details and no selection
        EXPECT_FALSE(Shown("NAME: OUT"));
    }
}

TEST_F(StatusPageTest, SelectionIsBoxedAndItsDetailsShown) {
    G_Vpx.status.totalCurrent = 25;
    G_Vpx.wigwagCfg = {6, 9, 10, 80};
    Use(6, "LANDING", 0x01);
    Use(7, "TAXI", 0x01);
    Use(9, "AVIONICS", 0x01);
    VPX_DEVICE& d = G_Vpx.dev[7];
    d.current = 2.5f;
    d.breakerAmps = 5;
    d.switchId = 3;
    d.statusCode = 8;
    G_vpxSelDevice = 7;
    grl2test::Frame f = Render();
    EXPECT_TRUE(Shown("NAME: TAXI"));
    EXPECT_TRUE(Shown("LOC: 5A-4"));
    EXPECT_TRUE(Shown("CURRENT: 2.5"));
    EXPECT_TRUE(Shown("BREAKER: 5A"));
    EXPECT_TRUE(Shown("SWITCH: SW-3 "));
    EXPECT_TRUE(Shown("STAT: OVER_CURR"));
    EXPECT_TRUE(Shown("WIGWAG AUTO"));
    EXPECT_TRUE(grl2test::Near(Dot(f, 1), Palette(5)));
    // The white box around row 1: its left edge 20 px left of the row.
    const grl2test::Rgb white = Palette(31);
    EXPECT_TRUE(grl2test::Near(f.At(kLeft + 5, kTop + 132 + 13 + 5), white, 30));
    EXPECT_FALSE(grl2test::Near(f.At(kLeft + 5, kTop + 132 + 26 + 5), white, 30));

    // The wig-wag entry: steady, its lamps by name.
    G_Vpx.status.flags = 0x50;
    G_vpxSelDevice = 254;
    f = Render();
    EXPECT_TRUE(Shown("WIGWAG STEADY"));
    EXPECT_TRUE(Shown("NAME: WIGWAG"));
    EXPECT_TRUE(Shown("MODE: STEADY"));
    EXPECT_TRUE(Shown("DEV1: LANDING"));
    EXPECT_TRUE(Shown("DEV2: AVIONICS"));
    EXPECT_TRUE(Shown("ACTIVE"));
    EXPECT_TRUE(grl2test::Near(Dot(f, 3), Palette(5))) << "steady: green";
    EXPECT_TRUE(grl2test::Near(f.At(kLeft + 5, kTop + 132 + 39 + 5), white, 30));
    // Lamps out of range name nothing; no wig-wag, no entry.
    G_Vpx.wigwagCfg = {4, 200, 10, 80};
    Use(4, "NAV");
    Draw();
    EXPECT_TRUE(Shown("DEV1: NAV"));
    EXPECT_FALSE(Shown("DEV2: "));
    G_Vpx.wigwagCfg.dev1 = 255;
    Draw();
    EXPECT_TRUE(Shown("MODE: OFFLINE"));
    EXPECT_FALSE(Shown("WIGWAG AUTO"));
    EXPECT_FALSE(Shown("WIGWAG STEADY"));
    G_Vpx.wigwagCfg.dev1 = 40;
    Draw();
    EXPECT_TRUE(Shown("MODE: STEADY"));
    EXPECT_FALSE(Shown("DEV1: "));
}

TEST_F(StatusPageTest, PositionsAreRoundedPercentagesHeldToTheRange) {
    struct Case {
        int slot;
        int inst;
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, FLAP_ANG, 1000, "POSN: 100% DWN"}, {0, FLAP_ANG, -20, "POSN: 0% DWN"},
        {0, FLAP_ANG, 455, "POSN: 46% DWN"},   {0, FLAP_ANG, 454, "POSN: 45% DWN"},
        {0, FLAP_ANG, INT_MAX, "POSN: 100% DWN"}, {0, FLAP_ANG, INT_MIN, "POSN: 0% DWN"},
        {29, AIL_TRIM, 505, "POSN: 51% RHT"},  {30, ELEV_TRIM, 1004, "POSN: 100% DWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Use(c.slot, "MOTOR");
        G_vpxSelDevice = c.slot;
        G_instValue[c.inst].value = c.value;
        Draw();
        EXPECT_TRUE(Shown(c.text));
        EXPECT_FALSE(Shown("LOC: FLAPS"));
        EXPECT_TRUE(Shown("STAT: OK"));
    }
}

TEST_F(StatusPageTest, SwitchAndStatusTextsForAnyNumber) {
    struct Case {
        int32_t switchId;
        uint8_t status;
        const char* switchText;
        const char* statusText;
    };
    const Case cases[] = {
        {0, 0, "SWITCH: --", "STAT: OK"},
        {11, 16, "SWITCH: ALWAYS ON ", "STAT: TRIM_ACTIVE"},
        {12, 17, "SWITCH: ALWAYS OFF ", "STAT: UNKNOWN"},
        {13, 255, "SWITCH: SW-1 ", "STAT: UNKNOWN"},
        {-13, 3, "SWITCH: SW-1 ", "STAT: RESERVED"},
        {INT_MIN, 9, "SWITCH: SW-8 ", "STAT: CURR_FAULT"},
        {INT_MAX, 12, "SWITCH: SW-7 ", "STAT: FLAP_DISABLED"},
    };
    Use(3, "FIELD");
    G_vpxSelDevice = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switchText);
        G_Vpx.dev[3].switchId = c.switchId;
        G_Vpx.dev[3].statusCode = c.status;
        Draw();
        EXPECT_TRUE(Shown(c.switchText));
        EXPECT_TRUE(Shown(c.statusText));
        EXPECT_FALSE(Shown("LOC: FIELD_PRI")) << "slots 1 to 3 show no location";
    }
}

TEST_F(StatusPageTest, ListFillsTheLeftColumnThenTheRight) {
    G_Vpx.status.totalCurrent = 300;
    G_Vpx.wigwagCfg.dev1 = 4;
    char name[16];
    for (int k = 0; k < 31; ++k) {
        std::snprintf(name, sizeof name, "OUT%02d", k);
        Use(k, name, 0x01);
    }
    Draw();
    for (int k = 0; k < 31; ++k) {
        std::snprintf(name, sizeof name, "OUT%02d", k);
        const DrawnText* t = Find(name);
        ASSERT_NE(t, nullptr) << name;
        const bool left = k < 16;
        EXPECT_NEAR(t->left, left ? kLeft + 25 : kMid + 25, 2.0f) << name;
        const int row = left ? k : k - 16;
        EXPECT_NEAR(t->top, kTop + 132 + 13 * row, 2.0f) << name;
    }
    const DrawnText* w = Find("WIGWAG AUTO");
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->left, kMid + 25, 2.0f);
    EXPECT_NEAR(w->top, kTop + 132 + 13 * 15, 2.0f);
    EXPECT_LE(w->top + 13, kTop + 340);
    // A selection in the right column is boxed inside the panel.
    G_vpxSelDevice = 20;
    const grl2test::Frame f = Render();
    const int y = kTop + 132 + 13 * 4 + 5;
    EXPECT_TRUE(grl2test::Near(f.At(kMid + 5, y), Palette(31), 30));
    EXPECT_TRUE(grl2test::Near(f.At(kRight - 1, y), Palette(31), 30));
}

TEST_F(StatusPageTest, ResetClearsOnlyAFaultedOutput) {
    Use(5, "STROBES");
    G_vpxSelDevice = 5;
    Key(4);
    EXPECT_TRUE(vpxtest::Sent().empty()) << "status code 0: nothing to clear";
    G_Vpx.dev[5].statusCode = 9;
    Key(4);
    const std::vector<Bytes> sent = vpxtest::SentFrames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0xE7, 0x7E, 0x14, 0x00, 0x00, 0x01, 0x00, 0x01, 0x05, 0x77}));
    EXPECT_NE(Log().find("INFO: VP-X Sending DeviceClear (STROBES)"), std::string::npos) << Log();
    // Not on the wig-wag entry.
    G_vpxSelDevice = 254;
    Key(20);
    EXPECT_EQ(vpxtest::Sent().size(), 1u);
}

TEST_F(StatusPageTest, KnobSwitchesTheSelectedOutputAndCheckReturnsToTheChecklists) {
    Use(5, "STROBES");
    G_vpxSelDevice = 5;
    SetKnobFunction(&G_knobRight, KNOB_VPX);
    Turn(2);
    EXPECT_EQ(G_knobRight.detents, 0);
    EXPECT_EQ(G_softkeyRefresh, 1);
    Turn(-1);
    const std::vector<Bytes> sent = vpxtest::SentFrames();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Bytes(sent[0].begin() + 2, sent[0].end() - 1), (Bytes{0x13, 0x00, 0x00, 0x01, 0x00, 0x02, 0x05, 0x01}));
    EXPECT_EQ(Bytes(sent[1].begin() + 2, sent[1].end() - 1), (Bytes{0x13, 0x00, 0x00, 0x01, 0x00, 0x02, 0x05, 0x00}));
    EXPECT_NE(Log().find("INFO: VPX Sending Power ON to Dev STROBES"), std::string::npos) << Log();
    // Keys 12 to 16 do nothing.
    G_softkeyRefresh = 0;
    for (int32_t e : {12, 13, 14, 15, 16}) Key(e);
    EXPECT_EQ(G_softkeyRefresh, 0);
    EXPECT_EQ(G_vpxSelDevice, 5);
    // CHECK: the dimmer on the knob and the checklist by the engine speed.
    G_instValue[RPM].value = 16000;
    G_checkPage = kCheckPageVpx;
    Key(5);
    EXPECT_EQ(G_knobRight.function, KNOB_DIM);
    EXPECT_EQ(G_checkPage, 5);
    EXPECT_EQ(G_vpxSelDevice, 5) << "the selection is kept";
    G_instValue[RPM].value = 0;
}

}  // namespace
