// The diagnostics menu and its tests driven by key events and knob turns: the
// menu's items and knob actions as tables, the battery test interrupted by
// main power, the loop-back test on a pty with and without an echo, the NAV
// panel test's record byte by byte and its broadcasts on loopback, and the
// symbol table and elevation chart read back from Mesa.
#include <GLES2/gl2.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/cfgfile.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/geodesy.h"
#include "core/gpio.h"
#include "core/power_state.h"
#include "grl2/grl2_tex.h"
#include "grl2/palette.h"
#include "mapdata/terrain_colors.h"
#include "panel/power_supervisor.h"
#include "platform/paths.h"
#include "setup/calpage_table.h"
#include "setup/diagnostics.h"
#include "setup/setup_pages.h"
#include "svn/flightdata_merge.h"
#include "tests/setup/config_pages_fixture.h"
#include "tests/support/fake_runner.h"
#include "tests/menus/link_delivery.h"
#include "ui/softkeys.h"
#include "tools/pty_link.h"

using setuptest::DrawnText;
using setuptest::PageTest;

namespace {

// Stands in for the set-up loop: a test puts a key event or knob detents into the globals, one
// Pass() draws the page and consumes them, and the checks read the drawn texts, the globals or the
// simulated pins.
class Diagnostics : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        testsupport::MakeGpioPins(root_);
        // Selections are globals that outlive a test, so they are reset before and after each one,
        // together with the read mode, which a knob turn on item 9 changes.
        ResetDiagnosticsState();
        G_analogReadMode = 0;
        G_calPage = kCalPageDiagnostics;
        savedFlight_ = G_FlightData;
    }
    void TearDown() override {
        // The loop-back tests leave their serial slot open, so the slots are closed here before
        // the base fixture is taken down.
        for (int p = 0; p < kSerialUartCount; ++p)
            if (FileIsOpen(kSlotSerial0 + p)) FileClose(kSlotSerial0 + p);
        // The NAV broadcast test installs an observer and leaves its removal to this line;
        // otherwise later tests would still feed its maps.
        NetSetSendObserver(nullptr);
        ResetDiagnosticsState();
        G_analogReadMode = 0;
        G_powerState = POWER_LINE;
        G_FlightData = savedFlight_;
        PageTest::TearDown();
    }
    static void ClearAll() {
        // Drawing appends to these lists. Without clearing, a text from an earlier pass would
        // still be found and the EXPECT_FALSE(Shown(...)) checks would fail.
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2, &G_drawList3, &G_drawList4}) GRL2_ClearDrawList(d);
        for (GRL2_FONT_LIST* f : {&G_fontList, &G_fontList2, &G_fontList3, &G_fontList4, &G_fontListMapSymbols})
            GRL2_ClearFontList(f);
        GRL2_SetCurFontList(&G_fontList);
    }
    // One set-up pass of the current page: the menu (with keys on page 38)
    // and the test page below it, as the page table draws them.
    void Pass() {
        ClearAll();
        // The menu page is drawn by a direct call; the test pages go through their row of the page
        // table, which must exist for the page number set by the test.
        if (G_calPage == kCalPageDiagnostics) {
            DiagnosticsMenu(1);
            return;
        }
        const CAL_PAGE_ROW* row = FindCalPage(G_calPage);
        ASSERT_NE(row, nullptr);
        DrawCalPage(*row);
    }
    void Key(int32_t event) {
        G_keyEvent = event;
        Pass();
        // A pass has to consume its event. One left pending would act a second time in the next
        // Pass(), for example the one inside Value().
        EXPECT_EQ(G_keyEvent, 0);
    }
    void Turn(int32_t detents) {
        G_knobRight.detents = detents;
        Pass();
        EXPECT_EQ(G_knobRight.detents, 0);
    }
    void GoTo(int32_t item) {
        // Steps one item per key, 2 forwards and 3 back. Twelve tries are enough for the eleven
        // items; an item hidden outside administrator mode is not reached and fails the assertion
        // below.
        for (int i = 0; i < 12 && G_diagMenu.item != item; ++i) Key(item > G_diagMenu.item ? 2 : 3);
        ASSERT_EQ(G_diagMenu.item, item);
    }
    std::string Value(int32_t item) {
        // Draws afresh first, so the value read reflects the state after the last key or turn.
        // Rows are 15 pixels apart from y 41: item 5 is looked up at y 101.
        Pass();
        return RightAt(640.0f, 41.0f + 15.0f * (item - 1));
    }
    // Searches what the last pass left in the lists and draws nothing itself, so a Pass() must
    // come before it whenever state has changed.
    bool Shown(const std::string& text) { return Find(text) != nullptr; }

    SVN_DATA savedFlight_{};
};

TEST_F(Diagnostics, SevenItemsOrElevenInAdministratorMode) {
    Pass();
    EXPECT_EQ(G_pageId, 51);
    EXPECT_TRUE(Shown("Perform Diagnostics Tests"));
    EXPECT_TRUE(Shown("7.  NAV Panel Test"));
    EXPECT_FALSE(Shown("8.  Airdata Auto-Calibration"));
    // Six presses reach item 7 from item 1; the four extra ones prove that the selection stops
    // there and does not wrap. The marker is then at 41 + 90 = 131.
    for (int i = 0; i < 10; ++i) Key(2);
    EXPECT_EQ(G_diagMenu.item, 7) << "the selection stops at item 7";
    EXPECT_EQ(G_diagMenu.markerY, 41 + 6 * 15);
    EXPECT_EQ(Value(7), " Press START ");
    EXPECT_EQ(std::string(G_softkeyLabels[4], 5), "START");

    G_NVRam.adminUser = 1;
    for (int i = 0; i < 10; ++i) Key(18);  // held NEXT acts as NEXT
    EXPECT_EQ(G_diagMenu.item, 11);
    EXPECT_TRUE(Shown("10.  Display Symbol Table"));
    EXPECT_TRUE(Shown("11. Display Elevation Colors"));
    G_NVRam.adminUser = 0;
    // No key is sent here: the pass alone has to pull the selection from 11, now hidden, back to
    // 7.
    Pass();
    EXPECT_EQ(G_diagMenu.item, 7) << "leaving administrator mode brings the selection back";
    // Key 1 leaves for the administrator page and also puts the selection back to the first item.
    Key(1);
    EXPECT_EQ(G_calPage, kCalPageAdmin);
    EXPECT_EQ(G_diagMenu.item, 1);
}

TEST_F(Diagnostics, StartOpensTheTestPages) {
    struct Case {
        int32_t item;
        int32_t loopPort;
        int32_t page;
    };
    // Port 5 stands for NONE, so item 5 then stays on the menu, while ports 1 and 4 open their own
    // loop-back pages. Items 4, 6, 9 and 10 have no page to open, and START leaves the menu up.
    const Case cases[] = {
        {1, 5, kCalPageArincGps}, {2, 5, kCalPageArincVor},      {3, 5, kCalPageBatteryTest},
        {4, 5, kCalPageDiagnostics}, {5, 5, kCalPageDiagnostics}, {5, 1, kCalPageLoopBack0 + 1},
        {5, 4, kCalPageLoopBack4}, {6, 5, kCalPageDiagnostics},   {7, 5, kCalPageNavPanelTest},
        {8, 5, kCalPageAutoCal},  {9, 5, kCalPageDiagnostics},    {10, 5, kCalPageDiagnostics},
    };
    // Items 8 to 10 are reachable only in administrator mode.
    G_NVRam.adminUser = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The case before may have ended on a test page, where GoTo could not move the menu
        // selection.
        G_calPage = kCalPageDiagnostics;
        GoTo(c.item);
        G_diagMenu.loopPort = c.loopPort;
        Key(4);
        EXPECT_EQ(G_calPage, c.page);
        if (c.page != kCalPageDiagnostics) {
            // The item is remembered when a test page opens; it is checked only for the cases that
            // leave the menu.
            EXPECT_EQ(G_diagMenu.savedItem, c.item);
        }
    }
}

TEST_F(Diagnostics, KnobActions) {
    struct Case {
        const char* name;
        int32_t item;
        int32_t start;  // loop-back port, raw-logging selection or read mode
        int32_t detents;
        std::string value;
        int32_t capture;  // the capture byte afterwards; -1 not looked at
    };
    // The loop-back choice runs over six values, 0 to 4 and 5 for NONE, and wraps by the full
    // turn: 5 + 2 = 7 gives port 1, and 0 + 13 gives 1 as well. The logging choice has seven, with
    // 6 for all ports, and moves by at most one per pass, and only for an odd count. The capture
    // byte holds one bit per port: port 4 is 0x10, all five are 0x1F.
    const Case cases[] = {
        {"loop-back port back from NONE", 5, 5, -1, " Serial Port #4 ", -1},
        {"loop-back port past NONE", 5, 5, 2, " Serial Port #1 ", -1},
        {"loop-back port by a fast turn", 5, 0, 13, " Serial Port #1 ", -1},
        {"two detents leave the logging choice", 6, 5, 2, " NONE ", 0x00},
        {"one detent moves it", 6, 5, 1, " All Ports ", 0x1F},
        {"one back gives port 4 alone", 6, 5, -1, " Serial Port #4 ", 0x10},
        {"three detents count as one", 6, 1, 3, " Serial Port #2 ", 0x04},
        {"from all ports on to the first", 6, 6, 1, " Serial Port #0 ", 0x01},
        {"read mode on", 9, 0, 1, " ENABLED ", -1},
        {"read mode off by an odd turn back", 9, 1, -3, " DISABLED ", -1},
        {"read mode kept by an even turn", 9, 1, 4, " ENABLED ", -1},
    };
    G_NVRam.adminUser = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the selection and choices back to their defaults, so a case does not depend on
        // the one before it.
        ResetDiagnosticsState();
        G_NVRam.serialCapture = 0xA0;  // bits of no serial port stay
        GoTo(c.item);
        if (c.item == 5) G_diagMenu.loopPort = c.start;
        if (c.item == 6) G_diagMenu.rawLogSel = c.start;
        if (c.item == 9) G_analogReadMode = c.start;
        Turn(c.detents);
        // Value() makes another pass, but Turn() has already checked that the detents are used up,
        // so the setting does not move again.
        EXPECT_EQ(Value(c.item), c.value);
        if (c.capture >= 0) {
            // The upper bits 0xA0 have to survive: choosing all ports gives 0xA0 | 0x1F = 0xBF,
            // and NONE leaves 0xA0.
            EXPECT_EQ(G_NVRam.serialCapture, 0xA0 | c.capture);
        }
    }
}

TEST_F(Diagnostics, OutputToggleGoesToTheAlertOutput) {
    Pass();
    // No knob has been turned yet, so the "0" in the pin's file can only come from the menu pass
    // itself.
    EXPECT_EQ(testsupport::GpioText(root_, 181), "0") << "every pass writes the output state";
    GoTo(4);
    EXPECT_EQ(Value(4), " DISABLED ");
    Turn(1);
    EXPECT_EQ(testsupport::GpioText(root_, 181), "1");
    // The pin's file and the value kept in memory must agree, so both are checked.
    EXPECT_EQ(G_gpioValues[181], 1);
    EXPECT_EQ(Value(4), " ENABLED ");
    Turn(-5);  // any turn toggles
    EXPECT_EQ(testsupport::GpioText(root_, 181), "0");
}

// ---- battery test ----

class BatteryTest : public Diagnostics {
protected:
    // The page is selected after the base set-up, which puts the menu page there.
    void SetUp() override {
        Diagnostics::SetUp();
        G_calPage = kCalPageBatteryTest;
        // The supervisor past its start-up passes, as it is once the set-up mode runs.
        ResetPowerMonitor();
        for (int i = 0; i < 10; ++i) BatteryMonitor();
    }
    // Main power is simulated on analog channel 5 alone; channel 7 is held at 0 in both states.
    void Power(bool on) {
        G_analogChannels[5].value = on ? 2800 : 0;
        G_analogChannels[7].value = 0;
    }
    void Seconds(int n) {
        for (int i = 0; i < n; ++i) {
            // One tick more than a second before every pass makes each pass count exactly one
            // second, so Seconds(7) leaves the counter at 7.
            TickAdvanceManual(kTicksPerSecond + 1);
            Pass();
        }
    }
};

TEST_F(BatteryTest, CountsOnBatteryAndKeepsTheLastResultWhenInterrupted) {
    // 3725 = 1 x 3600 + 2 x 60 + 5. The page shows the parts without leading zeros, hence 1:2:5.
    G_NVRam.batTestSeconds = 3725;  // the previous test: 1:2:5
    Power(true);
    Pass();
    EXPECT_TRUE(Shown("Please disconnect main power to continue"));
    EXPECT_TRUE(Shown("Last Battery Test: 1:2:5"));

    Power(false);
    Pass();
    EXPECT_TRUE(Shown("Battery Test Running!"));
    EXPECT_EQ(G_powerState, POWER_BAT_AUTH);
    // The stored counter restarts at 0 as soon as the test begins, so the earlier result must be
    // held elsewhere until the outcome is known; the restore further down depends on that.
    EXPECT_EQ(G_NVRam.batTestSeconds, 0);
    EXPECT_NE(Log().find("BatTest: Starting Battery Test Timer."), std::string::npos);
    Seconds(7);
    EXPECT_EQ(G_NVRam.batTestSeconds, 7);
    EXPECT_TRUE(Shown("Current Battery Test: 0:0:7"));
    EXPECT_EQ(G_powerState, POWER_BAT_AUTH) << "no shutdown countdown during the test";
    EXPECT_EQ(std::string(G_softkeyLabels[4], 4), "STOP");

    Power(true);
    Pass();
    EXPECT_TRUE(Shown("Main power restored during test"));
    EXPECT_TRUE(Shown("Data Invalid"));
    EXPECT_TRUE(Shown("Last Battery Test: 1:2:5"));
    EXPECT_EQ(G_NVRam.batTestSeconds, 3725) << "the previous result is put back";
    // A marker value: if the page restored the old result on every pass, 99 would turn back into
    // 3725.
    G_NVRam.batTestSeconds = 99;
    Pass();
    EXPECT_EQ(G_NVRam.batTestSeconds, 99) << "put back once";
    EXPECT_TRUE(Shown("Data Invalid"));

    Key(4);
    EXPECT_EQ(G_calPage, kCalPageDiagnostics);
}

TEST_F(BatteryTest, RowsBelowTheAdministratorItems) {
    for (int32_t admin : {0, 1}) {
        G_NVRam.adminUser = admin;
        // The last menu row is at 41 + 150 = 191 for an administrator and at 41 + 90 = 131
        // otherwise.
        const float lastItem = 41.0f + 15.0f * (admin == 1 ? 10 : 6);
        Power(false);
        Pass();
        const DrawnText* first = Find("Battery Test Running!");
        ASSERT_NE(first, nullptr);
        EXPECT_GE(first->top, lastItem + 15.0f) << admin;
        // The limit is 198 in either mode. Without administrator rights it is stricter than the
        // first check, 146; with them the first check, 206, decides.
        EXPECT_GE(first->top, 183.0f + 15.0f) << admin;
    }
}

TEST_F(BatteryTest, ADamagedCounterStartsAgain) {
    G_NVRam.batTestSeconds = -40;
    Power(false);
    Pass();
    // The start of the test has just zeroed the counter, so the bad value is written again to hit
    // a running test. One second later it must read 1, not -39.
    G_NVRam.batTestSeconds = -40;
    Seconds(1);
    EXPECT_EQ(G_NVRam.batTestSeconds, 1);
    // At the largest value the next second must not overflow into a negative count; the counter
    // stays where it is.
    G_NVRam.batTestSeconds = INT32_MAX;
    Seconds(1);
    EXPECT_EQ(G_NVRam.batTestSeconds, INT32_MAX);
    EXPECT_NE(Find("Current Battery Test:"), nullptr);
}

// ---- loop-back test ----

class LoopBackTest : public Diagnostics {
protected:
    static constexpr int kPort = 1;
    void SetUp() override {
        Diagnostics::SetUp();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        // No port has a function at the start, so the 7 found later can only have been set by the
        // page.
        for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
        G_calPage = kCalPageLoopBack0 + kPort;
    }
    void TearDown() override {
        Diagnostics::TearDown();  // the slots close before the pty goes
        pty_.reset();
    }
    // The bytes the page wrote, written back as a loop-back plug does.
    void Echo() {
        char buf[256];
        pollfd p{pty_->master(), POLLIN, 0};
        // Gives up without a failure after two seconds of silence; a missing echo then shows in
        // the caller's checks of the received text.
        if (poll(&p, 1, 2000) <= 0) return;
        const ssize_t n = read(pty_->master(), buf, sizeof buf);
        if (n > 0) {
            ASSERT_TRUE(WriteAll(pty_->master(), buf, static_cast<size_t>(n), 2000));
        }
    }
    // Dispatcher passes until the port's ring holds bytes (bounded), then the framers.
    void Deliver() {
        // Waits at most 200 rounds of 20 ms, about four seconds. The manual clock stands still by
        // itself, so it is moved past the dispatcher's re-arm time before each call.
        for (int i = 0; i < 200 && SerialRxCount(kPort) == 0; ++i) {
            testsupport::WaitReadable(FileGetFd(kSlotSerial0 + kPort), 20);
            TickAdvanceManual(kDispatchRearmTicks + 1);
            QXS_fileDispatch();
        }
        PollSerialFramers();
    }
    std::unique_ptr<PtyLink> pty_;
};

TEST_F(LoopBackTest, NothingConnected) {
    for (int i = 0; i < 5; ++i) {
        Pass();
        // 3277 ticks are just over a tenth of a second at 32768 per second. The page numbers its
        // lines from 0, so the sixth pass, after this loop, shows "Testing 5".
        TickAdvanceManual(3277);
    }
    Pass();
    EXPECT_EQ(G_Serial[kPort].func, 7);
    EXPECT_EQ(G_Serial[kPort].baud, 5);
    EXPECT_NE(Log().find("Init Port:1, func:7"), std::string::npos);
    EXPECT_TRUE(Shown("UART #1 Testing 5"));
    EXPECT_TRUE(Shown("Receive (0000): "));
    Key(4);
    EXPECT_EQ(G_calPage, kCalPageDiagnostics);
    EXPECT_EQ(G_Serial[kPort].func, 7) << "the port keeps the test's set-up";
}

TEST_F(LoopBackTest, TheEchoComesBack) {
    pty_ = std::make_unique<PtyLink>(root_.Path(PtyLink::PortPath(kPort)));
    ASSERT_TRUE(pty_->ok()) << pty_->error();
    for (int round = 0; round < 3; ++round) {
        Pass();
        Echo();
        Deliver();
        Pass();
        TickAdvanceManual(3277);
    }
    Pass();
    // "UART #1 Testing 2" is 17 characters and the line carries two more bytes: 3 x 19 = 57.
    EXPECT_TRUE(Shown("Receive (0057): ")) << "three lines of 19 bytes";
    EXPECT_TRUE(Shown("UART**1*Testing*2")) << "the last line as it came back, blank and # as *";
}

TEST_F(LoopBackTest, AnyByteValueAndRowsBelowThePageLeftOut) {
    pty_ = std::make_unique<PtyLink>(root_.Path(PtyLink::PortPath(kPort)));
    ASSERT_TRUE(pty_->ok()) << pty_->error();
    Pass();
    Echo();  // the page's own line is taken first
    Deliver();
    Pass();
    std::string bytes;
    // Every third byte is a carriage return. As 256 is not a multiple of 3, the replaced positions
    // shift with each run through the byte values, so over four runs every value from 0 to 255 is
    // sent.
    for (int i = 0; i < 1024; ++i) bytes += static_cast<char>(i % 3 == 0 ? '\r' : i & 0xFF);
    ASSERT_TRUE(WriteAll(pty_->master(), bytes.data(), bytes.size(), 2000));
    Deliver();
    // Without parsed bytes the page would have little to draw and the limits below would prove
    // nothing.
    ASSERT_GT(G_Serial[kPort].msgParsed, 0);
    Pass();
    float lowest = 0.0f;
    for (const DrawnText& t : Texts()) lowest = std::max(lowest, t.top);
    // A row is 15 pixels high, so the last one may start at y 444 at most.
    EXPECT_LE(lowest + 15.0f, 459.0f) << "no row below the page";
    EXPECT_GT(lowest, 400.0f) << "the rows fill the page";
    // Only rows below y 200 are held to the right limit of 600, because the values in the menu
    // above extend to x 640.
    for (const DrawnText& t : Texts())
        if (t.top > 200.0f) {
            EXPECT_LE(t.right, 600.0f) << t.text;
        }
}

// ---- NAV panel test ----

template <typename T>
T At(const uint8_t* r, size_t offset) {
    // Copied byte by byte because many fields lie at odd offsets, such as 7 or 13, where reading
    // through a cast pointer would be misaligned.
    T v;
    std::memcpy(&v, r + offset, sizeof v);
    return v;
}

TEST_F(Diagnostics, TestNavSourceByteByByte) {
    // A fixed clock gives the two time stamps in the record, at offsets 13 and 21, a value known
    // beforehand.
    TickUseManualClock(0x12345678);
    // Positions are integers with 262144 units to the degree; the record carries them as floats in
    // degrees.
    G_FlightData.lat = 45 * 262144;
    G_FlightData.lon = -122 * 262144;
    uint8_t r[kNavSourceSize];
    // The pattern makes unwritten bytes recognisable, so the last loop can tell that the function
    // left them alone.
    std::memset(r, 0xAA, sizeof r);
    FillTestNavSource(r, 2, -37, 88);
    const GEO_POS wpt = *CalcDestination(1000, 1500, GEO_POS{45 * 262144, -122 * 262144});
    struct Int16At {
        size_t offset;
        int16_t value;
    };
    // The arguments -37 and 88 each appear twice, at 31 and 338 and at 61 and 334. The pairs at
    // 342/344 and 348/350 are the 117.15 and 113.50 that the VOR view of the panel test displays.
    const Int16At words[] = {{7, 150},   {29, 1500}, {31, -37},  {33, 100},   {35, 900},  {37, 1500}, {39, 1500},
                             {41, 0},    {51, 1500}, {53, 1500}, {55, 50},    {57, 120},  {59, 0},    {61, 88},
                             {63, 100},  {77, 50},   {104, 5000}, {334, 88},  {336, 150}, {338, -37}, {340, 900},
                             {342, 117}, {344, 15},  {346, 2100}, {348, 113}, {350, 50}};
    for (const Int16At& w : words) EXPECT_EQ(At<int16_t>(r, w.offset), w.value) << "offset " << w.offset;
    const std::map<size_t, uint8_t> bytes = {{0, 1},     {1, 2},    {2, 2},    {25, 0x7F}, {26, 0x7F},
                                             {27, 0xD7}, {28, 0xA9}, {95, 1},  {332, 0xF5}, {333, 0xBF}};
    for (const auto& [offset, value] : bytes) EXPECT_EQ(r[offset], value) << "offset " << offset;
    EXPECT_EQ(At<uint32_t>(r, 13), 0x12345678u);
    EXPECT_EQ(At<uint32_t>(r, 21), 0x12345678u);
    // The length argument keeps the padding zeros; without it the string would end after TEST and
    // the comparison would fail.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 43), 8), std::string("TEST\0\0\0\0", 8));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 352), 8), std::string("TST\0\0\0\0\0", 8));
    for (size_t f : {69u, 79u}) EXPECT_FLOAT_EQ(At<float>(r, f), 45.0f);
    for (size_t f : {73u, 83u}) EXPECT_FLOAT_EQ(At<float>(r, f), -122.0f);
    EXPECT_FLOAT_EQ(At<float>(r, 87), static_cast<float>(wpt.lat) / 262144.0f);
    EXPECT_FLOAT_EQ(At<float>(r, 91), static_cast<float>(wpt.lon) / 262144.0f);
    // The expected waypoint comes from CalcDestination, the code's own function, so the direction
    // is also checked without it: less than 45 north, and less far west than -122.
    EXPECT_LT(At<float>(r, 87), 45.0f) << "south-east of the own position";
    EXPECT_GT(At<float>(r, 91), -122.0f);
    // Bytes the table does not name are left as they were.
    for (size_t f : {3u, 4u, 5u, 6u, 9u, 17u, 106u, 200u, 331u, 360u, 361u}) EXPECT_EQ(r[f], 0xAA) << "offset " << f;
}

TEST_F(Diagnostics, NavPanelTestKeysKnobsAndDisplay) {
    G_calPage = kCalPageNavPanelTest;
    Pass();
    EXPECT_TRUE(Shown("GPS TEST"));
    EXPECT_TRUE(Shown("TEST"));
    EXPECT_EQ(std::string(G_softkeyLabels[2], 3), "VOR");
    EXPECT_EQ(std::string(G_softkeyLabels[6], 3), "GSI");
    EXPECT_EQ(std::string(G_softkeyLabels[7], 3), "CDI");
    // A turn far beyond the range must stop at the limit of 120. The left knob moves the other
    // deviation from its initial 50 by -7 to 43.
    G_knobRight.detents = 500;
    G_knobLeft.detents = -7;
    Pass();
    const int16_t vdev = NavSource(3)->vdev, xtk = NavSource(3)->xtk;
    EXPECT_EQ(vdev, 120) << "held to 120";
    EXPECT_EQ(xtk, 43);
    EXPECT_TRUE(Shown("150"));
    Key(2);
    Pass();
    EXPECT_TRUE(Shown("VOR/ILS TEST"));
    EXPECT_TRUE(Shown("117.15"));
    EXPECT_TRUE(Shown("113.50"));
    // The softkey names the view it leads to, so it reads GPS while the VOR view is up and VOR
    // while the GPS view is.
    EXPECT_EQ(std::string(G_softkeyLabels[2], 3), "GPS");
    Key(4);
    EXPECT_EQ(G_calPage, kCalPageDiagnostics);
}

TEST_F(Diagnostics, NavItemsOnLoopbackAtMostOnePerTenthPerSource) {
    // Opening the system link changes the file service hooks, so they are put back at the end for
    // the tests that follow.
    const FILE_SERVICE_HOOKS savedHooks = G_fileHooks;
    ResetNetState();
    G_netAddr.ownUnit = 175;
    G_netAddr.srcUnit = 176;
    ASSERT_TRUE(linktest::OpenSystemLink());
    for (int m : {MOD_NAVSRC1, MOD_NAVSRC2, MOD_NAVSRC3, MOD_MAP}) ASSERT_EQ(NetOpenModuleSocket(m), 1);
    // Items 14 to 17 carry the four navigation source records in order; each is given its record
    // as its data.
    for (int n = 0; n < 4; ++n) NetSetItemData(14 + n, G_Nav.src[n], G_Nav.src[n], sizeof G_Nav.src[n]);
    G_Nav.srcPort[0] = 2;  // a device configured: the pilot has to switch it off
    // Source 1 belongs to item 15, which is therefore the one expected to send nothing.
    G_Nav.srcPort[1] = 5;  // none
    G_Nav.srcPort[2] = 4;
    // The observer captures nothing, so the maps must be static for it to reach them; being
    // static, they keep their contents between runs and are cleared first.
    static std::map<int, std::vector<uint32_t>> sent;
    static std::map<int, std::string> last;
    sent.clear();
    last.clear();
    NetSetSendObserver([](const uint8_t* d, int32_t n) {
        // Byte 3 of a datagram is its item number. The system link may send other items too, so
        // only 14 to 17 are recorded, without the header.
        if (d[3] >= 14 && d[3] <= 17) {
            sent[d[3]].push_back(GetNowTicks());
            last[d[3]] = std::string(reinterpret_cast<const char*>(d) + kNetHeaderSize, static_cast<size_t>(n) - kNetHeaderSize);
        }
    });
    G_calPage = kCalPageNavPanelTest;
    // Sends must lie more than 3277 ticks apart. Ten passes give 3280, so a source sends in passes
    // 0, 10, 20 and so on to 90: ten records, with nine still accepted.
    for (int i = 0; i < 100; ++i) {  // one second in passes of 10 ms
        Pass();
        TickAdvanceManual(328);
    }
    EXPECT_EQ(sent.count(15), 0u) << "no device, no test record";
    for (int item : {14, 16, 17}) {
        SCOPED_TRACE(item);
        ASSERT_GE(sent[item].size(), 9u);
        EXPECT_LE(sent[item].size(), 10u);
        for (size_t i = 1; i < sent[item].size(); ++i) EXPECT_GT(sent[item][i] - sent[item][i - 1], 3277u);
        ASSERT_EQ(last[item].size(), static_cast<size_t>(kNavSourceSize));
        EXPECT_EQ(last[item].substr(43, 4), "TEST");
    }
    EXPECT_EQ(Log().find("QXS_fileBroadcast 1"), std::string::npos) << "every record went out on loopback";
    G_fileHooks = savedHooks;
}

// ---- symbol table and elevation colours (Mesa) ----

grl2test::Rgb PaletteRgb(int i) {
    // Palette entries are floats from 0 to 1; adding 0.5 before the cast rounds to the nearest
    // 8-bit level.
    return {static_cast<int>(G_palette[i][0] * 255.0f + 0.5f), static_cast<int>(G_palette[i][1] * 255.0f + 0.5f),
            static_cast<int>(G_palette[i][2] * 255.0f + 0.5f)};
}

class DiagnosticsPicture : public Diagnostics {
protected:
    // Draws one pass on a black background, so a pixel the page leaves alone reads back as black.
    // The lists must be filled by Pass() before they are pushed and rendered.
    bool Render(grl2test::Frame& f) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Pass();
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList3}) GRL2_PushDrawList(d);
        GRL2_PushFontList(&G_fontList);
        GRL2_RenderDrawList(&G_drawList);
        GRL2_RenderFontList(&G_fontList);
        GRL2_RenderDrawList(&G_drawList3);
        GRL2_RenderFontList(&G_fontListMapSymbols);
        return f.Read();
    }
};

TEST_F(DiagnosticsPicture, SymbolTablePanelGridAndSymbols) {
    G_NVRam.adminUser = 1;
    GoTo(10);
    grl2test::Frame f;
    ASSERT_TRUE(Render(f));
    // The row of item 10, at 41 + 135 = 176; the table is laid out from it.
    const float y = 41.0f + 15.0f * 9;
    // Each symbol's quad is centred on its grid crossing; symbol 18 stands alone.
    ASSERT_EQ(G_fontListMapSymbols.numverts, 33u * 6u);
    std::vector<std::pair<float, float>> centres;
    for (uint32_t v = 0; v < G_fontListMapSymbols.numverts; v += 6) {
        float cx = 0.0f, cy = 0.0f;
        for (int k = 0; k < 6; ++k) {
            // Undoes the mapping from pixels to GL coordinates: 0.003125 is 1/320, so x 0 is pixel
            // 319.5, and the negative y scale turns the axis to run downwards.
            cx += G_fontListMapSymbols.vertaddr[v + k].x / 0.003125f + 319.5f;
            cy += G_fontListMapSymbols.vertaddr[v + k].y / -0.0041666667f + 240.6f;
        }
        // Two triangles repeat two opposite corners of the quad, and these balance about the
        // middle, so the mean of the six vertices is still the centre.
        centres.push_back({cx / 6.0f, cy / 6.0f});
    }
    ASSERT_EQ(centres.size(), 33u);
    for (int s = 0; s < 33; ++s) {
        float x = 0.0f, cy = 0.0f;
        SymbolTableCell(s, y, &x, &cy);
        EXPECT_NEAR(centres[static_cast<size_t>(s)].first, x, 1.5f) << s;
        EXPECT_NEAR(centres[static_cast<size_t>(s)].second, cy, 1.5f) << s;
    }
    // Fixed positions as well, since the loop above takes its expected values from the same layout
    // function that the page can use.
    EXPECT_NEAR(centres[18].first, 530.0f, 1.5f);
    EXPECT_NEAR(centres[32].first, 290.0f + 30.0f * 1, 1.5f) << "the last row holds two";
    // The panel in colour 21 between the lines, the grid in colour 20.
    const grl2test::Rgb panel = PaletteRgb(21), grid = PaletteRgb(20);
    EXPECT_TRUE(grl2test::Near(f.At(275, static_cast<int>(y) + 45), panel));
    EXPECT_TRUE(grl2test::Near(f.At(610, static_cast<int>(y) + 230), panel));
    EXPECT_TRUE(grl2test::Near(f.At(255, static_cast<int>(y) + 45), grl2test::kBlack)) << "left of the panel";
    EXPECT_TRUE(grl2test::Near(f.At(275, static_cast<int>(y) + 245), grl2test::kBlack)) << "below the panel";
    // Counts the pixels in grid colour along one row at y 211. If the two colours were too close
    // to tell apart, nothing would be counted and the check below would fail.
    int gridColumns = 0;
    for (int x = 261; x < 620; ++x)
        if (grl2test::Near(f.At(x, static_cast<int>(y) + 35), grid, 20) && !grl2test::Near(grid, panel, 20)) ++gridColumns;
    EXPECT_GE(gridColumns, 11) << "the 11 vertical lines";
}

TEST_F(DiagnosticsPicture, ElevationBandsEqualTheTerrainColours) {
    G_NVRam.adminUser = 1;
    GoTo(11);
    Pass();
    EXPECT_EQ(G_pictureTex.content, GRL2_PICTURE_STARTUP);
    EXPECT_TRUE(Shown("Ticks every 1000 feet"));
    grl2test::Frame f;
    ASSERT_TRUE(Render(f));
    // Screen rows: the 180 texel rows are shown on 160 pixel rows from y 239.
    const auto screenRow = [](int texRow) { return static_cast<int>(239.0f + (texRow + 0.5f) * 160.0f / 180.0f); };
    for (int band = 0; band < 4; ++band) {
        for (int c = 0; c < 64; c += 3) {
            SCOPED_TRACE(testing::Message() << "band " << band << " colour " << c);
            // The four bands hold 64 colours each in table order, so band 2, colour 3 is entry
            // 131.
            const auto& want = G_terrainColors[static_cast<size_t>(band * 64 + c)];
            const grl2test::Rgb rgb{want[0], want[1], want[2]};
            // A colour is 5 pixels wide from x 300; adding 2 samples its middle, away from the
            // neighbours. Colour 3 is read at x 317.
            const int x = 300 + c * 5 + 2;
            EXPECT_TRUE(grl2test::Near(f.At(x, screenRow(kElevBandFirstRow + 30 * band + 10)), rgb, 16));
        }
    }
    EXPECT_TRUE(grl2test::Near(f.At(400, screenRow(130)), grl2test::kBlack, 8)) << "below the bands";
    // A tick mark: one white pixel column above colour 25 of the first band.
    std::vector<uint8_t> picture(kPictureBufSize);
    FillElevationPicture(picture.data(), picture.size());
    // The picture is 1024 pixels wide with three bytes to a pixel; the first byte is enough to
    // tell a white tick from black.
    const auto px = [&](int row, int col) { return picture[(static_cast<size_t>(row) * 1024 + col) * 3]; };
    EXPECT_EQ(px(7, 25 * 5), 255);
    EXPECT_EQ(px(7, 25 * 5 + 1), 0);
    // Colour 86 is number 22 of the second band, so its tick is at column 110, and 30 rows below
    // that of the first band: 7 + 30 = 37.
    EXPECT_EQ(px(37, (86 % 64) * 5), 255);
    EXPECT_EQ(px(97, 46 * 5), 255);
    EXPECT_EQ(px(12, 64 * 5), 0) << "bands are 320 pixels wide";

    // Another page takes the texture: the chart is made again at its next showing.
    G_pictureTex.content = GRL2_PICTURE_AIRCRAFT;
    Pass();
    EXPECT_EQ(G_pictureTex.content, GRL2_PICTURE_STARTUP);
}

}  // namespace
