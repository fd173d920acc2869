// The maintenance page on page 12 of the CHECK screen, on the manual tick
// clock and a set date: due marks and next points, the selection, the copy
// prompt's knob, the notices, the sign-off, the copies to the card, the keys
// that leave the page and the held CALIBRATION key. The row bars, cursor and
// notice box are built here as the CHECK screen builds them, so their state
// can be read from G_drawList2; one frame is rendered by Mesa.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/datastore.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/backend.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "setup/aircraft_data.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "platform/paths.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "menus/router.h"
#include "ui/screen.h"

namespace {

using grl2test::DrawnText;

constexpr int kCursor = 9, kNotice = 10;

class MaintPage : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::InitGraphicsOnce();
        InitSysLog();
        TickUseManualClock(1000000);
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        ResetNVRamState();
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        ResetKnobState();
        ResetMessageState();
        ResetSdCardState();
        ResetSetupState();
        savedLog_ = G_logInterval;
        G_logInterval = 5;
        G_modules[MOD_ENG].hwMode = INTERNAL;
        G_dateTime = DATE_TIME{2016, 3, 0, 1, 12, 0, 0, 0, 0};  // 03/01/2016
        G_NVRam.tachTime = 150.0f;
        G_maintCount = 0;
        G_maintSel = 0;
        G_maintNotice = {};
        G_checkPage = kCheckPageMaint;
        G_menuPath = 52;
        G_pageId = 12;
        InitScreenConfig();  // the CHECK region of page 12
        GRL2_ClearDrawList(&G_drawList2);
        BuildStatic();
    }
    void TearDown() override {
        std::memcpy(G_modules, savedModules_, sizeof savedModules_);
        G_logInterval = savedLog_;
        G_maintCount = 0;
        G_menuPath = 0;
        ResetSetupState();
        ResetSdCardState();
        GRL2_ClearDrawList(&G_drawList2);
        GRL2_ClearFontList(&G_fontList2);
    }

    // The row bars (hidden), the maintenance group with its cursor and the
    // notice box (hidden), as the CHECK screen appends them.
    void BuildStatic() {
        const float top = static_cast<float>(G_checkRegion.y0);
        GRL2_SetColorIndex(&G_drawList2, 2);
        for (int i = 0; i < kMaintItems; ++i) {
            G_checkRowBars[i] = GRL2_Jump(&G_drawList2, 0);
            GRL2_Rect(&G_drawList2, 200, top + 105 + 20.0f * i, 640, top + 115 + 20.0f * i, GRL2_MODE_TRIFAN);
            JumpEnd(&G_drawList2);
        }
        G_checkHandles[8] = GRL2_Jump(&G_drawList2, GRL2_SKIP);
        G_checkHandles[kCursor] = GRL2_Translate(&G_drawList2, 0, 0);
        GRL2_SetColorIndex(&G_drawList2, 14);
        GRL2_Rect(&G_drawList2, 0, 0, 110, 12, GRL2_MODE_TRIFAN);
        GRL2_TRSOff(&G_drawList2);
        JumpEnd(&G_drawList2);
        G_checkHandles[kNotice] = GRL2_Jump(&G_drawList2, 0);
        GRL2_Rect(&G_drawList2, 245, 240, 440, 265, GRL2_MODE_TRIFAN);
        JumpEnd(&G_drawList2);
    }

    static void SetItem(int i, const char* desc, const char* date, float tach, int32_t interval, const char* units) {
        MAINT_ITEM& m = G_maintItems[i];
        std::memset(&m, 0, sizeof m);
        std::snprintf(m.desc, sizeof m.desc, "%s", desc);
        std::snprintf(m.lastDate, sizeof m.lastDate, "%s", date);
        m.lastTach = tach;
        m.interval = interval;
        std::snprintf(m.units, sizeof m.units, "%s", units);
    }

    // One call of the page as the CHECK screen makes it (key or draw).
    void Pass(int32_t event = 0) {
        GRL2_ClearFontList(&G_fontList2);
        MaintenancePage(event);
        texts_ = grl2test::ReadTexts(G_fontList2);
    }
    void Turn(int32_t detents) {
        G_knobRight.detents = detents;
        Pass(detents > 0 ? 100 : -100);
    }
    const DrawnText* Find(const std::string& what) const {
        for (const DrawnText& t : texts_)
            if (t.text == what) return &t;
        return nullptr;
    }
    // The text drawn at x (left end) on row i of the list.
    std::string At(float x, int row) const {
        const float y = static_cast<float>(G_checkRegion.y0) + 105 + 20.0f * row;
        for (const DrawnText& t : texts_)
            if (std::fabs(t.left - x) < 1.5f && std::fabs(t.top - y) < 1.5f) return t.text;
        return "";
    }
    // A group is shown while its jump is skipped.
    static bool Shown(int handle) { return (G_drawList2.cmds[handle].flags & GRL2_SKIP) != 0; }
    static float CursorY() {
        return G_drawList2.cmds[G_checkHandles[kCursor]].p[1].f / GRL2_NdcDY(1.0f);
    }
    std::string Log() const { return testsupport::LogText(root_); }

    testsupport::TempRoot root_;
    std::vector<DrawnText> texts_;
    MODULE_CFG savedModules_[MODULE_COUNT];
    int32_t savedLog_ = 0;
};

TEST_F(MaintPage, DueMarksAndNextPointsOnASetDate) {
    struct Case {
        const char* desc;
        const char* date;
        float tach;
        int32_t interval;
        const char* units;
        bool due;
        const char* next;
    };
    const Case cases[] = {
        {"Signed today, 0 days", "03/01/2016", 0, 0, "Days", false, "03/01/2016"},
        {"Signed today, -1 days", "03/01/2016", 0, -1, "days", true, "02/29/2016"},
        {"Month end plus 30", "01/31/2016", 0, 30, "D", false, "03/01/2016"},
        {"Tach 100 + 50", "01/01/2016", 100.0f, 50, "Tach", false, "150.00"},
        {"Tach 99.99 + 50", "01/01/2016", 99.99f, 50, "tach hours", true, "149.99"},
        {"Not a date", "spring", 0, 30, "Days", false, "spring"},
        {"Beyond the calendar", "03/01/2016", 0, INT_MAX, "Days", false, "03/01/2016"},
        {"Other units", "01/01/2015", 0, 1, "Cycles", false, ""},
    };
    const int n = static_cast<int>(std::size(cases));
    for (int i = 0; i < n; ++i)
        SetItem(i, cases[i].desc, cases[i].date, cases[i].tach, cases[i].interval, cases[i].units);
    G_maintCount = n;
    ChangeSkip(&G_drawList2, G_checkRowBars[n - 1], 0);  // other units leave the bar as it is: shown
    Pass();
    ASSERT_NE(Find("Aircraft Maintenance"), nullptr);
    EXPECT_NE(Find("  Tach: 150.00    Hobbs: 0.00    Today: 0.00    Last Flight: 0.00  "), nullptr);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].desc);
        EXPECT_EQ(At(static_cast<float>(G_checkRegion.x0) + 3, i), cases[i].desc);
        EXPECT_EQ(At(200, i), cases[i].date);
        EXPECT_EQ(At(510, i), cases[i].next);
        if (i < n - 1) {
            EXPECT_EQ(Shown(G_checkRowBars[i]), cases[i].due);
        }
    }
    EXPECT_TRUE(Shown(G_checkRowBars[n - 1]));
    EXPECT_EQ(At(350, 1), "-1");
    EXPECT_EQ(At(290, 3), "100.00");
    // The tach passes 150.00: the item signed at 100.00 falls due.
    G_NVRam.tachTime = 150.01f;
    Pass();
    EXPECT_TRUE(Shown(G_checkRowBars[3]));
}

TEST_F(MaintPage, ALongIntervalKeepsClearOfItsUnit) {
    SetItem(0, "Annual", "03/01/2016", 0, 365, "days");
    SetItem(1, "Engine overhaul", "03/01/2016", 0, 2000, "tach hours");
    SetItem(2, "Widest", "03/01/2016", 0, INT_MIN, "tach hours");
    G_maintCount = 3;
    Pass();
    EXPECT_EQ(At(380, 0), "days");
    for (const char* interval : {"2000", "-2147483648"}) {
        const DrawnText* value = Find(interval);
        ASSERT_NE(value, nullptr) << interval << " drawn apart from its unit";
        const DrawnText* unit = nullptr;
        for (const DrawnText& t : texts_)
            if (t.text == "tach hours" && std::fabs(t.top - value->top) < 1.5f) unit = &t;
        ASSERT_NE(unit, nullptr) << interval;
        EXPECT_GE(unit->left, value->right + 4) << interval;
        EXPECT_LT(unit->right, 510) << interval << ": clear of the Next column";
    }
}

TEST_F(MaintPage, SelectionWrapsAndMovesTheCursor) {
    Pass(4);
    Pass(5);
    EXPECT_EQ(G_maintSel, 0) << "no items: PREV and NEXT stay on 0";
    for (int i = 0; i < 3; ++i) SetItem(i, "Item", "01/01/2016", 0, 365, "Days");
    G_maintCount = 3;
    Pass(4);
    EXPECT_EQ(G_maintSel, 2);
    EXPECT_FLOAT_EQ(CursorY(), static_cast<float>(G_checkRegion.y0) + 145);
    Pass(5);
    EXPECT_EQ(G_maintSel, 0);
    EXPECT_FLOAT_EQ(CursorY(), static_cast<float>(G_checkRegion.y0) + 105);
}

TEST_F(MaintPage, CopyPromptKnobInHalfHoursUpToTheStore) {
    struct Case {
        int32_t minutes, detents, logInterval, expect;
    };
    const Case cases[] = {
        {45, -1, 5, 0}, {45, 1, 5, 60}, {45, 4, 5, 60}, {2990, 1, 5, 3000}, {3000, 1, 5, 3000},
        {90, 1, 0, 0},  {INT32_MAX, 1, 5, 3000}, {INT32_MIN, -1, 5, 0}, {60, 1, INT32_MAX, 90},
    };
    G_menuPath = 5232;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + " " + std::to_string(c.detents));
        G_dataCopyMinutes = c.minutes;
        G_logInterval = c.logInterval;
        Turn(c.detents);
        EXPECT_EQ(G_dataCopyMinutes, c.expect);
        EXPECT_EQ(G_knobRight.detents, 0);
    }
    G_menuPath = 52;
    G_dataCopyMinutes = 45;
    Turn(2);
    EXPECT_EQ(G_dataCopyMinutes, 45) << "only the copy prompt takes the knob";
    EXPECT_EQ(G_knobRight.detents, 0);
}

TEST_F(MaintPage, NoticesForTheirDurations) {
    // No card: START shows "NO SD CARD" for 2 s and returns to ADMIN.
    for (int32_t prompt : {5232, 5233}) {
        G_menuPath = prompt;
        Pass(4);
        EXPECT_EQ(G_menuPath, 523);
        EXPECT_NE(Find("NO SD CARD"), nullptr);
        EXPECT_TRUE(Shown(G_checkHandles[kNotice]));
        TickAdvanceManual(65535);
        Pass();
        EXPECT_NE(Find("NO SD CARD"), nullptr);
        TickAdvanceManual(1);
        Pass();
        EXPECT_EQ(Find("NO SD CARD"), nullptr);
        EXPECT_FALSE(Shown(G_checkHandles[kNotice]));
        EXPECT_EQ(G_maintNotice.kind, 0);
        EXPECT_EQ(G_maintNotice.start, 0u);
    }
    // UPDATE asks; the question stays while it waits, and goes with CANCEL.
    Pass(5);
    EXPECT_EQ(G_menuPath, 5235);
    for (int i = 0; i < 5; ++i) {
        TickAdvanceManual(65536);
        Pass();
        EXPECT_NE(Find("ARE YOU SURE?"), nullptr);
    }
    Pass(4);
    EXPECT_EQ(G_menuPath, 523);
    EXPECT_EQ(Find("ARE YOU SURE?"), nullptr);
    EXPECT_FALSE(Shown(G_checkHandles[kNotice]));
}

TEST_F(MaintPage, SignOffStampsTodayAndTheTach) {
    SetItem(0, "Oil", "01/01/2015", 10.0f, 50, "Tach");
    SetItem(1, "Annual", "01/01/2015", 0, 365, "Days");
    G_maintCount = 2;
    G_NVRam.tachTime = 123.05f;
    Pass(5);  // NEXT: the annual
    Pass(3);  // ADMIN
    EXPECT_EQ(G_menuPath, 523);
    Pass(5);  // UPDATE
    Pass(3);  // YES
    EXPECT_EQ(G_menuPath, 52);
    EXPECT_STREQ(G_maintItems[1].lastDate, "03/01/2016");
    EXPECT_FLOAT_EQ(G_maintItems[1].lastTach, 123.05f);
    EXPECT_STREQ(G_maintItems[0].lastDate, "01/01/2015");
    EXPECT_FALSE(Shown(G_checkRowBars[1]));
    // No items: a sign-off changes nothing.
    G_maintCount = 0;
    G_maintSel = 0;
    SetItem(0, "Stale", "01/01/2015", 1.0f, 1, "Days");
    G_menuPath = 5235;
    Pass(3);
    EXPECT_EQ(G_menuPath, 52);
    EXPECT_STREQ(G_maintItems[0].lastDate, "01/01/2015");
}

TEST_F(MaintPage, CopiesToTheCard) {
    PlatformMakeDirs("/media/card");
    G_sdCard.state = kSdCardReady;
    G_menuPath = 5233;
    Pass(4);
    EXPECT_EQ(G_menuPath, 523);
    EXPECT_EQ(Find("NO SD CARD"), nullptr);
    for (FILE_COPY_JOB& job : G_fileCopyJobs)
        for (int i = 0; i < 10000 && job.active; ++i) FileCopyStep(&job);
    struct stat st {};
    EXPECT_EQ(stat(root_.Path("/media/card/60301120.QLS").c_str(), &st), 0) << Log();
    G_menuPath = 5232;
    G_dataCopyMinutes = 60;
    Pass(4);
    EXPECT_EQ(G_menuPath, 523);
    EXPECT_NE(Log().find("DATASTORE: "), std::string::npos);
}

TEST_F(MaintPage, KeysThatLeaveThePage) {
    struct Case {
        int32_t path, event;
        int32_t checkPage, menuPath, pageId;
    };
    const Case cases[] = {
        {52, 6, 23, 52, 12},       // knob push: the about page
        {523, 6, 27, 523, 12},     // knob push at ADMIN: the playback menu
        {52, 2, 21, 522, 12},      // BALANCE
        {52, 3, 20, 523, 12},      // ADMIN
        {523, 2, 20, 5232, 12},    // DATA LOGS
        {523, 3, 20, 5233, 12},    // SYS LOGS
        {5232, 5, 20, 523, 12},    // CANCEL
        {5233, 5, 20, 523, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.path) + " key " + std::to_string(c.event));
        G_checkPage = kCheckPageMaint;
        G_pageId = 12;
        G_menuPath = c.path;
        Pass(c.event);
        EXPECT_EQ(G_checkPage, c.checkPage);
        EXPECT_EQ(G_menuPath, c.menuPath);
        EXPECT_EQ(G_pageId, c.pageId);
        if (c.checkPage != kCheckPageMaint) {
            EXPECT_TRUE(texts_.empty()) << "not drawn once it has left";
        }
    }
    // BALANCE without an engine module: page 11.
    G_modules[MOD_ENG].hwMode = OFFLINE;
    G_checkPage = kCheckPageMaint;
    G_menuPath = 52;
    Pass(2);
    EXPECT_EQ(G_pageId, 11);
    // Away from pages 11 to 13 the page neither acts nor draws.
    G_pageId = 10;
    G_menuPath = 52;
    G_checkPage = kCheckPageMaint;
    Pass(3);
    EXPECT_EQ(G_menuPath, 52);
    EXPECT_TRUE(texts_.empty());
}

TEST_F(MaintPage, HeldKeyFourEntersSetupOnlyWhereItReadsCalibration) {
    for (int32_t path : {52, 5232, 5233, 5235, 523}) {
        SCOPED_TRACE(path);
        G_enterCal = 0;
        G_menuPath = path;
        Pass(20);
        EXPECT_EQ(G_enterCal, path == 523 ? 1 : 0);
        EXPECT_EQ(G_menuPath, path);
    }
    EXPECT_TRUE(texts_.empty());
    const std::vector<std::string> lines = testsupport::LogLines(root_);
    EXPECT_EQ(grl2test::CountLines(lines, "INFO: Going to Calibration"), 1u) << Log();
    G_enterCal = 0;
}

TEST_F(MaintPage, FrameShowsTheRedBarOfADueRow) {
    SetItem(0, "Fine", "03/01/2016", 0, 10, "Days");
    SetItem(1, "Overdue", "01/01/2016", 0, 10, "Days");
    G_maintCount = 2;
    Pass();
    GRL2_PushDrawList(&G_drawList2);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList2);
    GRL2_PushFontList(&G_fontList2);
    GRL2_RenderFontList(&G_fontList2);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    const grl2test::Rgb red{static_cast<int>(G_palette[2][0] * 255.0f + 0.5f),
                            static_cast<int>(G_palette[2][1] * 255.0f + 0.5f),
                            static_cast<int>(G_palette[2][2] * 255.0f + 0.5f)};
    const int top = G_checkRegion.y0;
    EXPECT_TRUE(grl2test::Near(f.At(630, top + 130), red)) << "row 1 is due";
    EXPECT_TRUE(grl2test::Near(f.At(630, top + 110), grl2test::kBlack)) << "row 0 is not";
}

}  // namespace
