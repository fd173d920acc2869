// The FADEC status displays: the HSA and engine-mode lines beside the RPM
// dial on the full engine page and in the engine strip, and the status page
// of the CHECK screen, for both controller variants; the texts through the
// engine page's text hook, the colours read back from Mesa.
#include "tests/engine_pages/engine_page_fixture.h"

#include <algorithm>

#include "grl2/backend.h"
#include "setup/setup.h"

namespace {
using engtest::EnginePage;
using engtest::Texts;

class FadecStatus : public EnginePage {
protected:
    void SetUp() override {
        EnginePage::SetUp();
        G_modules[MOD_ENG].netState = 1;
        G_fadec.inUse = 1;
        G_fadec.kind = kFadecSbc250;
        G_fadec.freshCount = 40;
    }
    // Text, colour and place of the text drawn at a label's anchor.
    static const engtest::Text* At(float x, float y, bool labelNotValue, const char* label) {
        for (const engtest::Text& t : Texts())
            if (t.x == x && t.y == y && (t.text == label) == labelNotValue) return &t;
        return nullptr;
    }
    std::vector<std::string> PageTexts() {
        Texts().clear();
        DrawFadecStatusPage();
        std::vector<std::string> out;
        for (const engtest::Text& t : Texts()) out.push_back(t.text);
        return out;
    }
};

TEST_F(FadecStatus, EnginePageLinesByStateAndVariant) {
    struct Case {
        const char* name;
        int32_t page;
        int32_t kind;
        int32_t fresh;
        uint8_t hsa, mode;
        const char* hsaText;  // nullptr: no FADEC line
        int hsaColour;
        const char* modeText;
        int modeColour;
    };
    const Case cases[] = {
        {"SBC-250 cruising", kPageEms, 10, 40, 0, 5, "OK", 31, "HI CRUISE", 31},
        {"SBC-250 caution, takeoff", kPageEms, 10, 40, 1, 7, "CAUTION", 14, "TAKEOFF", 31},
        {"overspeed yellow", kPageEms, 10, 40, 0, 8, "OK", 31, "OVERSPEED", 14},
        {"mode byte 200", kPageEms, 10, 40, 9, 200, "---", 14, "---", 14},
        {"no frame for a second", kPageEms, 10, 0, 0, 5, "---", 14, "---", 14},
        {"SBC-100: no FADEC line", kPageEms, 9, 40, 0, 2, nullptr, 0, "IDLE", 31},
        {"engine strip: mode only", kPageEfisEms, 10, 40, 2, 3, nullptr, 0, "LOW POWER", 31},
    };
    for (const Case& c : cases) {
        G_fadec.kind = c.kind;
        Show(c.page);
        G_fadec.freshCount = c.fresh;
        G_fadec.hsa = c.hsa;
        G_fadec.engMode = c.mode;
        Draw();
        const float x = static_cast<float>(G_instGauge[RPM].x);
        const float y = static_cast<float>(G_engRegion.y0);
        const float modeY = c.page == kPageEms ? y + 16.0f : y;
        const engtest::Text* fadec = FindText("FADEC: ");
        if (c.hsaText == nullptr) {
            EXPECT_EQ(fadec, nullptr) << c.name;
        } else {
            ASSERT_NE(fadec, nullptr) << c.name;
            EXPECT_EQ(fadec->colour, 8) << c.name;
            const engtest::Text* h = At(x, y, false, "FADEC: ");
            ASSERT_NE(h, nullptr) << c.name;
            EXPECT_EQ(h->text, c.hsaText) << c.name;
            EXPECT_EQ(h->colour, c.hsaColour) << c.name;
        }
        const engtest::Text* label = FindText("ENG MODE: ");
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->x, x) << c.name;
        EXPECT_EQ(label->y, modeY) << c.name;
        const engtest::Text* m = At(x, modeY, false, "ENG MODE: ");
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->text, c.modeText) << c.name;
        EXPECT_EQ(m->colour, c.modeColour) << c.name;
    }
    // Without a FADEC in use nothing of it is drawn.
    G_fadec.inUse = 0;
    Show(kPageEms);
    Draw();
    EXPECT_EQ(FindText("ENG MODE: "), nullptr);
}

// The two lines as rendered: labels end at the RPM dial's x, the texts start there.
TEST_F(FadecStatus, LinesStandEitherSideOfTheDialsX) {
    G_fadec.hsa = 1;
    Show(kPageEms);
    Draw();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderFontList(&G_fontList2);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    const int x = G_instGauge[RPM].x, y = G_engRegion.y0;
    auto lit = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int py = y0; py < y1; ++py)
            for (int px = std::max(x0, 0); px < std::min(x1, 640); ++px) {
                const grl2test::Rgb p = f.At(px, py);
                n += std::max({p[0], p[1], p[2]}) > 100;
            }
        return n;
    };
    for (int line = 0; line < 2; ++line) {
        const int top = y + 16 * line;
        EXPECT_GT(lit(x - 100, x - 2, top, top + 16), 30) << line;  // "FADEC: ", "ENG MODE: "
        EXPECT_GT(lit(x + 2, x + 100, top, top + 16), 30) << line;  // "CAUTION", "HI CRUISE"
    }
}

TEST_F(FadecStatus, StatusPageRows) {
    G_checkRegion.x0 = 320;  // the CHECK region on the right half
    // After the time-out clear an SBC-250 shows its zeroed bytes.
    ClearEngineValues();
    std::vector<std::string> t = PageTexts();
    const std::vector<std::string> sbc250 = {"FADEC STATUS AND INFORMATION", "HSA: ", "0x00    OK", "INJ MODE: ",
                                             "0x00    OFFLINE", "MIX CAL MODE: ", "0x00    OFF", "CTRL STATUS: ",
                                             "0x0000", "FAULT WORD #1: ", "0x0000", "FAULT WORD #2: ", "0x0000",
                                             "FAULT WORD #3: ", "0x0000", "FAULT WORD #4: ", "0x0000"};
    EXPECT_EQ(t, sbc250);
    ASSERT_EQ(Texts().size(), sbc250.size());
    EXPECT_EQ(Texts()[0].x, 330.0f);
    EXPECT_EQ(Texts()[0].y, 0.0f);
    EXPECT_EQ(Texts()[0].colour, 14);
    EXPECT_EQ(Texts()[1].x, 335.0f);
    EXPECT_EQ(Texts()[1].y, 48.0f);
    EXPECT_EQ(Texts()[2].x, 495.0f);
    EXPECT_EQ(Texts()[16].y, 188.0f);
    EXPECT_EQ(Texts()[16].colour, 31);

    G_fadec.engMode = 200;
    G_fadec.mixCalMode = 6;
    G_fadec.hsa = 4;
    G_fadec.freshCount = 0;  // the page shows the bytes whatever their age
    G_fadec.ctrlStatus = 0xBEEF;
    t = PageTexts();
    EXPECT_EQ(t[2], "0x04    OFFLINE");
    EXPECT_EQ(t[4], "0xc8    ---");
    EXPECT_EQ(t[6], "0x06    EXCEEDED CALIBRATION LIMIT");
    EXPECT_EQ(t[8], "0xbeef");

    G_fadec = {};
    G_fadec.inUse = 1;
    G_fadec.kind = kFadecSbc100;
    G_fadec.faultBytes[5] = 0xA5;
    G_fadec.checkWord = 0x1234;
    G_fadec.mixCalMode = 9;
    G_checkRegion.x0 = 0;
    t = PageTexts();
    const std::vector<std::string> sbc100 = {"FADEC STATUS AND INFORMATION", "INJ MODE: ", "0x00    OFFLINE",
                                             "MIX CAL MODE: ", "0x09    ---", "FAULT BYTE #1: ", "0x00",
                                             "FAULT BYTE #2: ", "0x00", "FAULT BYTE #3: ", "0x00", "FAULT BYTE #4: ",
                                             "0x00", "FAULT BYTE #5: ", "0x00", "FAULT BYTE #6: ", "0xa5",
                                             "MESSAGE CRC: ", "0x1234"};
    EXPECT_EQ(t, sbc100);
    EXPECT_EQ(Texts()[1].x, 15.0f);
    EXPECT_EQ(Texts().back().y, 208.0f);
    G_fadec.mixCalMode = 0;
    EXPECT_EQ(PageTexts()[4], "0x00    STARTUP");
}

TEST_F(FadecStatus, CheckScreenDrawsThePageOnSubPage25Only) {
    G_checkPage = kCheckPageFadec;
    Texts().clear();
    CheckScreenDraw();
    EXPECT_TRUE(HasText("FADEC STATUS AND INFORMATION"));
    G_checkPage = 0;
    Texts().clear();
    CheckScreenDraw();
    EXPECT_FALSE(HasText("FADEC STATUS AND INFORMATION"));
}

}  // namespace
