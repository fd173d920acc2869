// The softkey bar drawn on Mesa (headless) and read back: the labels in their
// cells on both panels, a message centred in its box, the card mark, what
// replaces the labels, and the knob lists.
#include <GLES2/gl2.h>

#include <algorithm>
#include <string>

#include "core/datastore.h"
#include "core/sdcard.h"
#include "setup/setup.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/ui/ui_fixture.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"

using grl2test::Frame;
using grl2test::Near;
using grl2test::Rgb;
using uitest::UiTest;

namespace {

bool White(const Rgb& c) { return c[0] > 150 && c[1] > 150 && c[2] > 150; }

struct Span {
    int minX = 10000, maxX = -1, count = 0;
};

// White pixels within columns x0..x1 and rows y0..y1.
Span WhiteSpan(const Frame& f, int x0, int x1, int y0, int y1) {
    Span s;
    for (int y = std::max(0, y0); y <= std::min(479, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(639, x1); ++x)
            if (White(f.At(x, y))) {
                s.minX = std::min(s.minX, x);
                s.maxX = std::max(s.maxX, x);
                ++s.count;
            }
    return s;
}

class SoftkeyBar : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ResetSdCardState();
        ResetDatastoreState();
#if defined(COCKPIT_LAYER_setup)
        ResetSetupState();
#endif
        G_sdCard.state = kSdCardReady;
        for (int n = 1; n < kSoftkeyLabels; ++n) SetSoftkeyLabel(n, "");
    }
    Frame Draw() {
        for (GRL2_DRAW_LIST* d : {&G_drawList3, &G_drawList4}) GRL2_ClearDrawList(d);
        for (GRL2_FONT_LIST* l : {&G_fontList3, &G_fontList4}) GRL2_ClearFontList(l);
        DrawSoftkeyBar();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderDrawList(&G_drawList3);
        GRL2_RenderFontList(&G_fontList3);
        GRL2_RenderDrawList(&G_drawList4);
        GRL2_RenderFontList(&G_fontList4);
        Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }
    // Glyph vertices appended to a text list.
    static uint32_t TextVertices(const GRL2_FONT_LIST& l) {
        uint32_t n = 0;
        for (uint32_t i = 0; i < l.numcmds; ++i)
            if (l.cmds[i].type == GRL2_FONT_TRIANGLES && (l.cmds[i].flags & GRL2_SKIP) == 0) n += l.cmds[i].p[1].u;
        return n;
    }
};

TEST_F(SoftkeyBar, LabelsSitInTheirFiveCellsOnBothPanels) {
    for (uint8_t panel : {0, 2}) {
        SCOPED_TRACE(panel);
        SetPanel(panel);
        const char* texts[6] = {nullptr, "AAAA", "BBBB", "CCCC", "DDDD", "EEEE"};
        for (int n = 1; n <= 5; ++n) SetSoftkeyLabel(n, texts[n]);
        Frame f = Draw();
        for (int n = 1; n <= 5; ++n) {
            const int x = G_softkeyX[n];
            Span s = WhiteSpan(f, x - 44, x + 44, 462, 480);
            ASSERT_GT(s.count, 20) << "cell " << n;
            EXPECT_NEAR((s.minX + s.maxX) / 2.0, x, 3.0) << "cell " << n;
            EXPECT_LT(s.maxX - s.minX, 60) << "cell " << n;
        }
        // Nothing between the cells, nothing above the bar.
        for (int n = 1; n < 5; ++n) {
            const int mid = (G_softkeyX[n] + G_softkeyX[n + 1]) / 2;
            EXPECT_EQ(WhiteSpan(f, mid - 3, mid + 3, 462, 480).count, 0) << "between " << n;
        }
        EXPECT_EQ(WhiteSpan(f, 0, 639, 0, 455).count, 0);
    }
}

TEST_F(SoftkeyBar, KnobLabelCellsByPanel) {
    SetPanel(2);
    SetSoftkeyLabel(6, "SIX");
    SetSoftkeyLabel(7, "SEV");
    Frame f = Draw();
    EXPECT_GT(WhiteSpan(f, G_softkeyX[6] - 20, G_softkeyX[6] + 19, 462, 480).count, 10);
    EXPECT_GT(WhiteSpan(f, G_softkeyX[7] - 19, G_softkeyX[7] + 20, 462, 480).count, 10);
    SetPanel(0);  // single knob: label 7 is not drawn
    SetSoftkeyLabel(7, "SEV");
    f = Draw();
    EXPECT_GT(WhiteSpan(f, G_softkeyX[6] - 20, G_softkeyX[6] + 20, 462, 480).count, 10);
    EXPECT_EQ(WhiteSpan(f, 14, 40, 462, 480).count, 0);
}

// The knob labels of a two-knob panel have their cells at the ends of the bar:
// a label wider than its cell's room there is moved inwards and drawn whole,
// clear of the card mark at the left and of the screen's edge, the recorder
// mark and the battery icon at the right.
TEST_F(SoftkeyBar, KnobLabelsAreDrawnWholeClearOfTheMarksAtTheEnds) {
    struct Case {
        uint8_t mode;
        int32_t battery;
        int last;  // the last column the right label may light
    };
    SetPanel(2);
    SetSoftkeyLabel(7, "<-HDG->");
    SetSoftkeyLabel(6, "<-ZOOM->");
    const int hdg = static_cast<int>(GRL2_TextWidth(&G_font, "<-HDG->", 7, kSoftkeyTextSize));
    const int zoom = static_cast<int>(GRL2_TextWidth(&G_font, "<-ZOOM->", 8, kSoftkeyTextSize));
    for (const Case& c : {Case{SYSMODE_NORMAL, 0, 637}, Case{SYSMODE_RECORD, 0, 622},
                          Case{SYSMODE_PLAYBACK, 0, 622}, Case{SYSMODE_NORMAL, 3, 622}}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", battery " << c.battery);
        G_NVRam.systemMode = c.mode;
        G_batteryLevel = c.battery;
        Frame f = Draw();
        // The card mark (blue) and its cross reach column 13; the label starts after it.
        const Span left = WhiteSpan(f, 0, 95, 462, 480);
        EXPECT_GE(left.minX, 15);
        EXPECT_GE(left.maxX - left.minX + 1, hdg - 6);
        const Span right = WhiteSpan(f, 540, c.last, 462, 480);
        EXPECT_GE(right.maxX - right.minX + 1, zoom - 6);
        // Nothing of the label beyond: the marks are not white, the battery
        // icon's outline starts at column 624.
        EXPECT_EQ(WhiteSpan(f, c.last + 1, c.battery != 0 ? 623 : 639, 462, 480).count, 0);
    }
    G_NVRam.systemMode = SYSMODE_NORMAL;
    G_batteryLevel = 0;
    SetPanel(0);
}

TEST_F(SoftkeyBar, SixteenCharacterLabelIsDrawnWithoutItsNeighbour) {
    SetSoftkeyLabel(1, "ABCDEFGHIJKLMNOP");  // fills the cell: no terminator
    SetSoftkeyLabel(2, "XYZ");
    Draw();
    EXPECT_EQ(TextVertices(G_fontList3), 6u * (16 + 3));
}

TEST_F(SoftkeyBar, PostedMessageIsCentredInItsBox) {
    MSG_ENTRY* e = ShowMessage(6, 320, 240, 0x8000, "PICTURE TAKEN");
    ASSERT_NE(e, nullptr);
    Frame f = Draw();
    const Rgb darkGreen{0, 128, 0};
    // Rows 238 and 239 are the box's margin above the text.
    EXPECT_TRUE(Near(f.At(e->boxLeft + 2, 239), darkGreen));
    EXPECT_TRUE(Near(f.At(320, 238), darkGreen));
    EXPECT_TRUE(Near(f.At(e->boxRight - 2, 239), darkGreen));
    EXPECT_TRUE(Near(f.At(320, 236), grl2test::kBlack));
    EXPECT_TRUE(Near(f.At(e->boxLeft - 3, 248), grl2test::kBlack));
    EXPECT_TRUE(Near(f.At(e->boxRight + 3, 248), grl2test::kBlack));
    Span text = WhiteSpan(f, 0, 639, 230, 270);
    ASSERT_GT(text.count, 50);
    EXPECT_NEAR((text.minX + text.maxX) / 2.0, 320.0, 3.0);
    EXPECT_GE(text.minX, e->boxLeft);
    EXPECT_LE(text.maxX, e->boxRight);
}

TEST_F(SoftkeyBar, NoCardMarkForTheNoCardState) {
    struct Case {
        int32_t state;
        Rgb card;
        bool cross;
    } cases[] = {
        {0, {255, 255, 0}, true},   // no card: yellow card and a red cross
        {kSdCardReady, {0, 0, 255}, false},
        {1, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        G_sdCard.state = c.state;
        Frame f = Draw();
        EXPECT_TRUE(Near(f.At(4, 470), c.card));
        EXPECT_TRUE(Near(f.At(10, 470), c.card));
        EXPECT_EQ(Near(f.At(7, 470), grl2test::kRed, 40) == ::testing::AssertionSuccess(), c.cross);
    }
    G_screenshotReq = 1;  // busy: red
    Frame f = Draw();
    G_screenshotReq = 0;
    EXPECT_EQ(G_sdCard.busy, 1);
    EXPECT_TRUE(Near(f.At(4, 470), grl2test::kRed));
}

TEST_F(SoftkeyBar, YesNoQuestionReplacesTheLabels) {
    for (int n = 1; n <= 5; ++n) SetSoftkeyLabel(n, "LBL");
    AskYesNo(kColorOrange, 320, 120, 163840, nullptr, nullptr, 0, nullptr, nullptr, 0, " SURE? ");
    Frame f = Draw();
    EXPECT_GT(WhiteSpan(f, G_softkeyX[1] - 30, G_softkeyX[1] + 30, 462, 480).count, 10);
    EXPECT_GT(WhiteSpan(f, G_softkeyX[5] - 30, G_softkeyX[5] + 30, 462, 480).count, 10);
    for (int n = 2; n <= 4; ++n) EXPECT_EQ(WhiteSpan(f, G_softkeyX[n] - 30, G_softkeyX[n] + 30, 462, 480).count, 0);
    EXPECT_TRUE(Near(f.At(320, 118), {255, 127, 0}));  // orange box of the question
    HandleConfirmKey(5);
    f = Draw();
    for (int n = 1; n <= 5; ++n) EXPECT_GT(WhiteSpan(f, G_softkeyX[n] - 30, G_softkeyX[n] + 30, 462, 480).count, 10);
}

TEST_F(SoftkeyBar, PowerWarningReplacesLabelsAndMarks) {
    for (int n = 1; n <= 5; ++n) SetSoftkeyLabel(n, "LBL");
    G_sdCard.state = 0;
    G_powerMsgOn = 1;
    snprintf(G_powerMsg, sizeof G_powerMsg, "%s", "POWER");
    G_softkeyBarColor = 2;
    Frame f = Draw();
    Span s = WhiteSpan(f, 0, 639, 462, 480);
    ASSERT_GT(s.count, 10);
    EXPECT_NEAR((s.minX + s.maxX) / 2.0, 320.0, 3.0);
    EXPECT_LT(s.maxX - s.minX, 80);
    EXPECT_TRUE(Near(f.At(7, 470), grl2test::kRed));  // the red background, no cross over it
    EXPECT_TRUE(Near(f.At(4, 470), grl2test::kRed));
    G_powerMsgOn = 0;
    G_softkeyBarColor = 0;
}

// The battery icon beside the labels while on battery: its white outline and
// one bar a level, red, yellow or green; at the bar's left on a single-knob
// panel, 5 pixels right of the main knob's label centre on a two-knob panel;
// none while the power warning takes the bar, none on line power.
TEST_F(SoftkeyBar, BatteryIconShowsItsBarsBesideTheLabels) {
    struct Case {
        uint8_t panel;
        int32_t level;
        Rgb bar;
    };
    const Rgb yellow = grl2test::kYellow, green{0, 255, 0}, red = grl2test::kRed;
    for (const Case& c : {Case{0, 1, red}, Case{0, 2, yellow}, Case{0, 3, green}, Case{0, 4, green},
                          Case{2, 4, green}}) {
        SCOPED_TRACE(testing::Message() << "panel " << int(c.panel) << ", level " << c.level);
        SetPanel(c.panel);
        G_batteryLevel = c.level;
        const int x = c.panel <= 1 ? 15 : G_softkeyX[6] + 5;
        Frame f = Draw();
        EXPECT_GT(WhiteSpan(f, x - 1, x + 9, 460, 479).count, 20) << "outline";
        int rows = 0;
        for (int y = 462; y <= 479; ++y) {
            int n = 0;
            for (int px = x + 1; px <= x + 7; ++px) n += Near(f.At(px, y), c.bar, 40) ? 1 : 0;
            rows += n >= 4 ? 1 : 0;
        }
        EXPECT_EQ(rows, c.level) << "bars";
        G_powerMsgOn = 1;
        snprintf(G_powerMsg, sizeof G_powerMsg, "%s", "POWER");
        f = Draw();
        EXPECT_EQ(WhiteSpan(f, x - 1, x + 9, 460, 479).count, 0) << "under the warning";
        G_powerMsgOn = 0;
        G_batteryLevel = 0;
        f = Draw();
        EXPECT_EQ(WhiteSpan(f, x - 1, x + 9, 460, 479).count, 0) << "on line power";
    }
    SetPanel(0);
}

TEST_F(SoftkeyBar, AlertLabelGetsARedBox) {
    G_currentAlert = 3;
    G_pageId = 3;
    SetSoftkeyLabel(1, "OIL PSI");
    Frame f = Draw();
    // The box reaches 5 pixels beyond the text on each side.
    const int w = static_cast<int>(0.5f * GRL2_TextWidth(&G_font, "OIL PSI", 7, 15.0f)) + 5;
    EXPECT_TRUE(Near(f.At(G_softkeyX[1] - w + 2, 466), grl2test::kRed));
    EXPECT_TRUE(Near(f.At(G_softkeyX[1] + w - 2, 466), grl2test::kRed));
    EXPECT_TRUE(Near(f.At(G_softkeyX[1] - w - 3, 466), grl2test::kBlack));
    G_pageId = kPageStartup;  // not on the start-up screen
    f = Draw();
    EXPECT_TRUE(Near(f.At(G_softkeyX[1] - w + 2, 466), grl2test::kBlack));
}

TEST_F(SoftkeyBar, KnobListOpensStacksAndClosesAfterThreeSeconds) {
    SetPanel(0);
    G_NVRam.knobFuncMask[0] = (1u << KNOB_DIM) | (1u << KNOB_BARO) | (1u << KNOB_ZOOM);
    G_knobRight.allowedMask = (1u << KNOB_DIM) | (1u << KNOB_CRS);
    G_knobRight.function = KNOB_BARO;
    G_knobRight.listOpen = 1;
    G_knobRight.listTick = GetNowTicks();
    Frame f = Draw();
    EXPECT_EQ(G_knobRight.listShown, 1);
    // ZOOM at the bottom (y 445..460), BARO above it in grey (current), DIM on top.
    const int x1 = G_softkeyX[6] + 40, x0 = x1 - 80;
    EXPECT_TRUE(Near(f.At(x0 + 4, 433), {128, 128, 128}));  // BARO: 430..445
    EXPECT_TRUE(Near(f.At(x0 + 4, 448), grl2test::kBlack));
    EXPECT_TRUE(Near(f.At(x0 + 1, 437), grl2test::kWhite, 40));  // outline
    EXPECT_GT(WhiteSpan(f, x0 + 3, x1 - 3, 416, 429).count, 5);  // DIM's text
    EXPECT_EQ(WhiteSpan(f, x0, x1, 380, 413).count, 0);  // nothing above DIM

    TickAdvanceManual(98305);
    Draw();
    EXPECT_EQ(G_knobRight.listOpen, 0);
    EXPECT_TRUE(testsupport::Exists(root_.Path("qxsnvram1")));  // saved when it closed
    G_mapRegion.redraw = 0;
    Draw();  // drawn once more, then gone
    EXPECT_EQ(G_knobRight.listShown, 0);
    EXPECT_EQ(G_mapRegion.redraw, 1);
    f = Draw();
    EXPECT_EQ(WhiteSpan(f, x0, x1, 380, 459).count, 0);
}

TEST_F(SoftkeyBar, QuickSelectKnobListIsNotDrawn) {
    G_knobRight.listOpen = 1;
    G_knobRight.listTick = GetNowTicks();
    G_knobRight.quickSelect = 1;
    G_knobRight.allowedMask = 0x43FE;
    Frame f = Draw();
    EXPECT_EQ(WhiteSpan(f, 0, 639, 300, 459).count, 0);
}

TEST_F(SoftkeyBar, RecorderAndDataStoreMarks) {
    G_NVRam.systemMode = SYSMODE_PLAYBACK;
    G_datastore.lastWriteTick = GetNowTicks() - 100;
    Frame f = Draw();
    EXPECT_TRUE(Near(f.At(628, 472), grl2test::kGreen));
    EXPECT_TRUE(Near(f.At(639, 479), grl2test::kWhite, 40));
    G_NVRam.systemMode = SYSMODE_RECORD;
    TickAdvanceManual(16384);
    f = Draw();
    EXPECT_TRUE(Near(f.At(629, 472), grl2test::kRed));
    EXPECT_TRUE(Near(f.At(639, 479), grl2test::kBlack));
}

TEST_F(SoftkeyBar, SeparatorLineAboveTheBar) {
    G_pageId = 2;
    InitScreenConfig();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList);
    Frame f;
    ASSERT_TRUE(f.Read());
    int lit = 0;
    for (int x = 10; x < 630; x += 20) lit += White(f.At(x, 460)) || White(f.At(x, 461)) ? 1 : 0;
    EXPECT_EQ(lit, 31);
}

}  // namespace
