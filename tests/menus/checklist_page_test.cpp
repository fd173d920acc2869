// A checklist page: its texts read back from the text lists, the density
// altitude in feet and metres, the CO readout fed by link item 23 over
// loopback with its blink on the manual clock, and one frame rendered by Mesa.
#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "engine/engine.h"
#include "grl2/grl2.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "autopilot/ap_control.h"
#include "setup/aircraft_data.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "tests/menus/link_delivery.h"
#include "tests/ui/ui_fixture.h"

namespace {

using grl2test::DrawnText;
using grl2test::Near;

class ChecklistPageTest : public uitest::UiTest {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        UiTest::SetUp();
        std::memcpy(savedLimits_, G_instLimits, sizeof savedLimits_);
        savedAir_ = G_AirData;
        savedAp_ = G_Autopilot;
        savedBio_ = G_Bio;
        savedPresent_ = G_bioPresent;
        savedSource_ = G_BioSource;
        std::memset(G_checklists, 0, sizeof G_checklists);
        G_pageId = 12;
        InitScreenConfig();
        G_checkPage = 2;
        std::snprintf(G_checklists[2][0], kAircraftText, " Before take-off");
        std::snprintf(G_checklists[2][1], kAircraftText, " Flaps SET");
        std::snprintf(G_checklists[2][12], kAircraftText, " Transponder ALT");
        G_NVRam.daltGaugeOn = 1;
        G_bioPresent = 0;
        G_Bio = BIO_RECORD{};
    }
    void TearDown() override {
        std::memcpy(G_instLimits, savedLimits_, sizeof savedLimits_);
        G_AirData = savedAir_;
        G_Autopilot = savedAp_;
        G_Bio = savedBio_;
        G_bioPresent = savedPresent_;
        G_BioSource = savedSource_;
        std::memset(G_checklists, 0, sizeof G_checklists);
        ResetSetupState();
        UiTest::TearDown();
    }
    // One frame's drawing of the page into cleared per-frame lists.
    static void Draw() {
        for (GRL2_FONT_LIST* f : {&G_fontList2, &G_fontList3}) GRL2_ClearFontList(f);
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_SetCurFontList(&G_fontList4);
        ChecklistPageDraw();
        EXPECT_EQ(G_curFontList, &G_fontList4) << "the current text list is given back";
    }
    static std::vector<std::string> Texts(const GRL2_FONT_LIST& list) {
        std::vector<std::string> out;
        for (const DrawnText& t : grl2test::ReadTexts(list)) out.push_back(t.text);
        return out;
    }
    static bool Has(const GRL2_FONT_LIST& list, const std::string& text) {
        for (const std::string& t : Texts(list))
            if (t == text) return true;
        return false;
    }
    // The red blink box is the only drawing of the page in G_drawList3 (the
    // engine module, whose gauges draw there, is taken off for it).
    static bool BlinkBox() { return G_drawList3.numcmds > 1; }  // command 0 is a no-op

    INST_LIMITS savedLimits_[INST_COUNT];
    AIR_DATA savedAir_;
    AUTOPILOT savedAp_;
    BIO_RECORD savedBio_;
    int32_t savedPresent_ = 0, savedSource_ = 0;
};

TEST_F(ChecklistPageTest, TitleLinesAndPageNumberOutOfTwenty) {
    Draw();
    const std::vector<std::string> t = Texts(G_fontList2);
    ASSERT_GE(t.size(), 5u);
    EXPECT_EQ(t[0], "Page 3 of 20");
    EXPECT_EQ(t[1], " Before take-off");
    EXPECT_EQ(t[2], " Flaps SET");
    EXPECT_EQ(t[3], " Transponder ALT");  // the empty lines between draw nothing
    const DrawnText last = grl2test::ReadTexts(G_fontList2)[3];
    EXPECT_NEAR(last.left, G_checkRegion.x0 + 5, 1.0f);
}

TEST_F(ChecklistPageTest, DensityAltitudeInFeetAndMetres) {
    struct Case {
        int32_t feet;
        int32_t units;  // UNITS of the altitude instrument: 1 and 3 metric
        bool oatValid;
        const char* value;
        const char* unit;
    };
    const Case cases[] = {
        {4995, 0, true, "5000", " FT"},   {4994, 2, true, "4990", " FT"},  {-4995, 0, true, "-5000", " FT"},
        {4997, 1, true, "1524", " M"},    {4987, 3, true, "1520", " M"},   {-4997, 1, true, "-1524", " M"},
        {120, 0, true, "0120", " FT"},    {4995, 0, false, "---", " FT"},  {4997, 1, false, "---", " M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        G_AirData.densAlt = c.feet;
        G_AirData.oatValid = c.oatValid ? 1 : 0;
        G_instLimits[ALTITUDE].UNITS = c.units;
        Draw();
        EXPECT_TRUE(Has(G_fontList2, "DENSITY ALTITUDE"));
        EXPECT_TRUE(Has(G_fontList2, c.value));
        EXPECT_TRUE(Has(G_fontList2, c.unit));
    }
    // Off in the settings, or without air data: no density altitude.
    G_NVRam.daltGaugeOn = 0;
    Draw();
    EXPECT_FALSE(Has(G_fontList2, "DENSITY ALTITUDE"));
    G_NVRam.daltGaugeOn = 1;
    Install({MOD_ENG, MOD_AHRS});
    Draw();
    EXPECT_FALSE(Has(G_fontList2, "DENSITY ALTITUDE"));
}

TEST_F(ChecklistPageTest, AutopilotCommandsFollowTheCoBlockIntoItsList) {
    G_Autopilot.lat.rollCmd = -1234;
    G_Autopilot.vert.vsCmd = 500.0f;
    Draw();
    for (const char* t : {"AP_ROLL", "-12.3", "AP_VSPD", "500"}) EXPECT_TRUE(Has(G_fontList2, t)) << t;
    EXPECT_EQ(G_fontList3.numcmds, 0u) << "no CO block without a monitor";
    G_instLimits[ALTITUDE].UNITS = 1;
    G_bioPresent = 1;
    Draw();
    for (const char* t : {"CARBON MONOXIDE", " --- ", "AP_ROLL", "-12.3", "25.4"})
        EXPECT_TRUE(Has(G_fontList3, t)) << t;
    EXPECT_FALSE(Has(G_fontList2, "AP_ROLL"));
}

// The other display's monitor reports through link item 23: the level shows
// while the sensor is normal, and a CO alarm blinks the red box each second.
TEST_F(ChecklistPageTest, CoLevelAndBlinkFromTheOtherDisplaysRecord) {
    ASSERT_TRUE(linktest::OpenSystemLink());
    G_BioSource = 2;
    Install({MOD_AHRS, MOD_AIR});
    uint32_t seq = 0;
    auto send = [&seq](int32_t ppm, uint8_t alarms) {
        BIO_RECORD r{};
        r.coPpm = ppm;
        r.bioAlarms = alarms;
        return linktest::Deliver(MOD_SYSTEM, 23, std::string(reinterpret_cast<const char*>(&r), sizeof r),
                                 "127.0.0.176", ++seq);
    };

    ASSERT_TRUE(send(61, kBioAlarmCoNormal | kBioAlarmCo));
    EXPECT_EQ(G_bioPresent, 1);
    // Two frames more than 1 s apart: the second changes the blink, whatever
    // its state was before.
    Draw();
    TickAdvanceManual(32769);
    Draw();
    EXPECT_TRUE(Has(G_fontList3, " 61 PPM "));
    const bool first = BlinkBox();
    TickAdvanceManual(32768);
    Draw();
    EXPECT_EQ(BlinkBox(), first) << "not more than 1 s since the last change";
    TickAdvanceManual(1);
    Draw();
    EXPECT_NE(BlinkBox(), first);
    TickAdvanceManual(32769);
    Draw();
    EXPECT_EQ(BlinkBox(), first);

    // The level without an alarm: no box; a sensor not normal: dashes.
    ASSERT_TRUE(send(12, kBioAlarmCoNormal));
    for (int i = 0; i < 3; ++i) {
        TickAdvanceManual(40000);
        Draw();
        EXPECT_FALSE(BlinkBox());
    }
    EXPECT_TRUE(Has(G_fontList3, " 12 PPM "));
    ASSERT_TRUE(send(12, kBioAlarmCoFault | kBioAlarmCo));
    Draw();
    EXPECT_TRUE(Has(G_fontList3, " --- "));

    FileClose(G_modules[MOD_SYSTEM].sockSlot);
    G_fileHooks = FILE_SERVICE_HOOKS{};
}

// One frame of the page: the static frame of the region, the texts and the
// red CO box behind the readout.
TEST_F(ChecklistPageTest, OneFrameOfAChecklistWithACoAlarm) {
    Install({MOD_AHRS, MOD_AIR});
    InitScreenConfig();
    G_bioPresent = 1;
    G_Bio.coPpm = 88;
    G_Bio.bioAlarms = kBioAlarmCoNormal | kBioAlarmCo;
    // The box shows on every other second: draw until it does.
    for (int i = 0; i < 3 && !BlinkBox(); ++i) {
        TickAdvanceManual(40000);
        Draw();
    }
    ASSERT_TRUE(BlinkBox());
    G_checkPage = 2;
    CheckScreenDraw();  // the groups as this sub-page shows them
    GRL2_ClearFontList(&G_fontList2);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_SetCurFontList(&G_fontList2);
    ChecklistPageDraw();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList2);
    GRL2_RenderDrawList(&G_drawList3);
    GRL2_RenderFontList(&G_fontList2);
    GRL2_RenderFontList(&G_fontList3);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    const SCREEN_REGION& r = G_checkRegion;
    auto rgb = [](int index) {
        return grl2test::Rgb{static_cast<int>(G_palette[index][0] * 255.0f + 0.5f),
                             static_cast<int>(G_palette[index][1] * 255.0f + 0.5f),
                             static_cast<int>(G_palette[index][2] * 255.0f + 0.5f)};
    };
    EXPECT_TRUE(Near(f.At(r.x1 - 20, r.y0 + 200), rgb(0))) << "the region's background";
    bool line = false;
    for (int y = r.y0 + 28; y <= r.y0 + 30; ++y) line |= static_cast<bool>(Near(f.At(r.x1 - 20, y), rgb(8)));
    EXPECT_TRUE(line) << "the line under the title";
    EXPECT_TRUE(Near(f.At(r.x1 - 187, r.y1 - 33), rgb(2))) << "the CO box's corner";
    int lit = 0;  // the title's ink
    for (int x = r.x0 + 5; x < r.x0 + 120; ++x)
        for (int y = r.y0 + 14; y < r.y0 + 27; ++y) lit += f.At(x, y)[0] > 128;
    EXPECT_GT(lit, 30);
    EXPECT_TRUE(Has(G_fontList3, " 88 PPM "));
    GRL2_ClearFontList(&G_fontList2);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_ClearDrawList(&G_drawList3);
}

}  // namespace
