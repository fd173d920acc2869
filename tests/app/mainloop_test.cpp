// The main loop on the manual tick clock: frame pacing (also across the wrap of
// the tick counter), the periodic tasks' intervals and order, and the start-up
// screen rendered headless and read back.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "autopilot/ap_control.h"
#include "core/clock.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/log_sites.h"
#include "app/mainloop.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/sdcard.h"
#include "app/splash.h"
#include "app/startup.h"
#include "core/syslog.h"
#include "app/tasks.h"
#include "tests/app/run_task_named.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/nmea.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "instruments/efis.h"
#include "mapdata/mapheader.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "tests/support/fake_runner.h"
#include "tests/support/test_support.h"
#include "tests/grl2/grl2_test_util.h"
#include "panel/buttons.h"
#include "grl2/grl2.h"
#include "ui/alerts.h"
#include "ui/messages.h"
#include "setup/setup.h"
#include "svn/svn_state.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "weather/wxstate.h"

using grl2test::Frame;
using grl2test::Rgb;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

// A 640x480 PNG file read into a frame's RGBA bytes.
bool ReadPngFrame(const std::string& path, Frame* f) { return testsupport::ReadScreenshot(path, f->rgba.data()); }

class MainLoopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        ClockSetMainThread();
        TickUseManualClock(0x40000000);
        memset(&G_NVRam, 0, sizeof G_NVRam);
        InitSysDefaults();
        ResetTaskState();
        ResetMainLoopState();
        ResetScreenState();
        ResetButtonState();
        ResetClockState();
        InitClock();
        // No message or alert of an earlier test is left on the screen.
        ResetMessageState();
        ResetAlertState();
    }
    std::string Log() const { return testsupport::LogText(root_); }
    static int Lum(const Rgb& c) { return std::max({c[0], c[1], c[2]}); }
    // Lit pixels (any channel above the threshold) in a rectangle.
    static int LitIn(const Frame& f, int x0, int y0, int x1, int y1, int threshold = 160) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Lum(f.At(x, y)) > threshold ? 1 : 0;
        return n;
    }
    // A frame that is due now: both pacing intervals passed.
    static void MakeFrameDue() {
        uint32_t now = GetNowTicks();
        G_framePacing.startTick = now - kFrameIntervalTicks - 1;
        G_framePacing.endTick = now - kFrameGapTicks;
    }

    TempRoot root_;
};

// ---- frame pacing ----

TEST_F(MainLoopTest, FramesOnlyWhenBothIntervalsHavePassed) {
    struct Case {
        uint32_t start;  // the manual clock when the first frame is drawn
    };
    // Mid-range, and just before the 32-bit wrap so that the next frames fall past it.
    for (const Case& c : {Case{0x40000000u}, Case{0xFFFFFFFFu - 1000u}}) {
        TickSetManual(c.start);
        MakeFrameDue();
        ASSERT_EQ(DrawFrame(), 1);
        EXPECT_EQ(G_framePacing.startTick, c.start);
        EXPECT_EQ(G_framePacing.pending, 1);
        // The start-to-start interval: 2194 ticks are not enough, 2195 are.
        TickSetManual(c.start + kFrameIntervalTicks);
        EXPECT_EQ(DrawFrame(), 0);
        TickSetManual(c.start + kFrameIntervalTicks + 1);
        EXPECT_EQ(DrawFrame(), 1) << std::hex << c.start;
        const uint32_t second = c.start + kFrameIntervalTicks + 1;
        // A frame that ended late: at least 328 ticks after its end.
        G_framePacing.endTick = second + 2100;
        TickSetManual(second + 2100 + kFrameGapTicks - 1);
        EXPECT_EQ(DrawFrame(), 0);
        TickSetManual(second + 2100 + kFrameGapTicks);
        EXPECT_EQ(DrawFrame(), 1);
    }
}

// The frame clears depth as well as colour: a far quad drawn after the frame
// is not hidden by a near one drawn before it.
TEST_F(MainLoopTest, EachFrameStartsWithClearedDepth) {
    const uint32_t program = SVN_buildShader(
        "attribute vec4 vPosition;\nvoid main() { gl_Position = vPosition; }\n",
        "precision lowp float;\nuniform vec4 color;\nvoid main() { gl_FragColor = color; }\n");
    ASSERT_NE(program, 0u);
    const GLint colorLoc = glGetUniformLocation(program, "color");
    auto quad = [&](float z, float r, float g) {
        const float v[] = {-0.2f, -0.2f, z, 1, 0.2f, -0.2f, z, 1, 0.2f, 0.2f, z, 1,
                           -0.2f, -0.2f, z, 1, 0.2f, 0.2f, z, 1, -0.2f, 0.2f, z, 1};
        glUseProgram(program);
        glUniform4f(colorLoc, r, g, 0, 1);
        GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
        GRL2_EnableDepthTest(1);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, v);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        GRL2_EnableDepthTest(0);
    };
    quad(-0.5f, 1, 0);  // near, red
    MakeFrameDue();
    ASSERT_EQ(DrawFrame(), 1);
    quad(0.5f, 0, 1);  // far, green
    Frame f;
    ASSERT_TRUE(f.Read());
    const Rgb c = f.At(320, 240);
    EXPECT_GT(c[1], 200);
    EXPECT_LT(c[0], 60);
    glDeleteProgram(program);
}

TEST_F(MainLoopTest, AboutFifteenFramesPerSecond) {
    MakeFrameDue();
    const uint32_t before = G_framePacing.frames;
    for (int i = 0; i < 32768 / 64; ++i) {
        DrawFrame();
        TickAdvanceManual(64);
    }
    const uint32_t frames = G_framePacing.frames - before;
    EXPECT_GE(frames, 14u);
    EXPECT_LE(frames, 15u);
}

// ---- the periodic tasks ----

TEST_F(MainLoopTest, TaskStepsFallDueAtTheirIntervals) {
    const uint32_t t = GetNowTicks();
    MODULE_CFG& sys = G_modules[MOD_SYSTEM];
    MODULE_CFG& air = G_modules[MOD_AIR];
    sys.tick[2] = t;
    air.tick[2] = t;  // no sampling pass (it reloads the count) in the steps below
    air.tick[3] = t;
    G_AirData.validCount = 5;

    // "More than": the system task's 50 ms step.
    TickSetManual(t + 1638);
    TaskSystem();
    EXPECT_EQ(sys.tick[2], t);
    TickSetManual(t + 1639);
    TaskSystem();
    EXPECT_EQ(sys.tick[2], t + 1639);

    // "820 or more": the air-data validity countdown.
    TickSetManual(t + 819);
    TaskAir();
    EXPECT_EQ(+G_AirData.validCount, 5);
    TickSetManual(t + 820);
    TaskAir();
    EXPECT_EQ(+G_AirData.validCount, 4);
    EXPECT_EQ(air.tick[3], t + 820);

    // Across the wrap of the tick counter.
    sys.tick[2] = 0xFFFFFF00u;
    TickSetManual(0x00000500u);  // 0x600 = 1536 ticks later
    TaskSystem();
    EXPECT_EQ(sys.tick[2], 0xFFFFFF00u);
    TickSetManual(0x00000600u);  // 1792 ticks later
    TaskSystem();
    EXPECT_EQ(sys.tick[2], 0x00000600u);
}

TEST_F(MainLoopTest, ModuleStampsStartStaggered) {
    for (int id = 0; id < MODULE_COUNT; ++id) {
        EXPECT_EQ(G_modules[id].tick[0], 131u * static_cast<uint32_t>(id)) << id;
        for (int w = 1; w < 5; ++w) EXPECT_EQ(G_modules[id].tick[w], 0u) << id;
    }
    EXPECT_EQ(G_modules[MOD_WX].port, G_modules[MOD_ADSB].port);
    EXPECT_EQ(G_modules[MOD_ADSB].sockSlot, 83);
}

TEST_F(MainLoopTest, EngineValuesClearedOnceAfterTheDataStop) {
    MODULE_CFG& eng = G_modules[MOD_ENG];
    eng.netState = 2;  // values from the link, which has stopped
    G_engDataFresh = 2;
    uint32_t t = GetNowTicks();
    eng.tick[3] = t;
    for (int step = 1; step <= 2; ++step) {
        TickSetManual(t + 820u * step);
        TaskEngine();
        EXPECT_EQ(G_engDataFresh, 2 - step);
        EXPECT_EQ(G_taskState.engArmed, 1);
    }
    TickSetManual(t + 820u * 3);
    TaskEngine();
    EXPECT_EQ(G_taskState.engArmed, 0);  // cleared now, once
    TickSetManual(t + 820u * 4);
    TaskEngine();
    EXPECT_EQ(G_taskState.engArmed, 0);
}

// The modes the map navigation's route restart asked for are set in the
// navigation task's pass, its 50 ms step due or not, before the flight plan
// and the autopilot's navigation update read them.
TEST_F(MainLoopTest, NavigationTaskSetsTheModesTheMapNavigationAsked) {
    ClearNavData();
    G_Nav.flags = 0x30;  // heading and altitude bugs on
    G_NVRam.apLatMode = 1;
    G_NVRam.apVertMode = 6;
    G_apRequests = {};
    G_apRequests.latMode = 2;
    G_apRequests.vertMode = 4;
    G_apRequests.modesAsked = 1;
    G_modules[MOD_MAP].tick[2] = GetNowTicks();  // the 50 ms step not due
    RunTaskNamed("TaskNavSrc");
    EXPECT_EQ(+G_NVRam.apLatMode, 2);
    EXPECT_EQ(+G_NVRam.apVertMode, 4);
    EXPECT_EQ(G_apRequests.modesAsked, 0);
    ClearNavData();
}

TEST_F(MainLoopTest, LinkGpsTimesOutAfterTenSeconds) {
    ClearNavData();
    NAV_SOURCE* src = NavSource(0);
    uint32_t t = GetNowTicks();
    src->gpsFlags = 1;
    src->gpsTime = t;
    memcpy(src->wptId, "KOSH", 4);
    G_modules[MOD_NAVSRC1].netState = 2;
    G_modules[MOD_MAP].tick[2] = t - 2000;
    TickSetManual(t + 327680);
    RunTaskNamed("TaskNavSrc");
    EXPECT_EQ(+src->gpsFlags, 1);
    G_modules[MOD_MAP].tick[2] = t - 2000;
    G_softkeyRefresh = 0;
    TickSetManual(t + 327681);
    RunTaskNamed("TaskNavSrc");
    EXPECT_EQ(+src->gpsFlags, 0);
    EXPECT_EQ(+src->wptId[0], 0);
    EXPECT_EQ(+src->gpsAlt, 32767);
    EXPECT_EQ(+src->cdiScale, 200);
    EXPECT_EQ(+src->gpsTime, t + 327681);
    EXPECT_EQ(G_softkeyRefresh, 1);
    EXPECT_NE(Log().find("GPS[4]: Timeout, Memset @"), std::string::npos) << Log();
    EXPECT_EQ(+G_Nav.srcChanged[0], 0);  // cleared at the end of the task
}

// A source on its own serial port: a GPS that fell silent keeps the route
// its update no longer reaches; the task clears it 20 s after its last write.
TEST_F(MainLoopTest, SerialSourceRouteTimesOutAfterTwentySeconds) {
    ClearNavData();
    ResetNmeaState();
    G_Serial[1].func = 14;  // an NMEA GPS, its sentences all timed out
    G_Nav.srcPort[0] = 1;
    G_modules[MOD_NAVSRC1].netState = 1;
    NAV_SOURCE* src = NavSource(0);
    const uint32_t t = GetNowTicks();
    src->routeCount = 2;
    src->routeTime = t;
    memcpy(src->route[1].id, "BBB", 4);
    G_modules[MOD_MAP].tick[2] = t - 2000;
    TickSetManual(t + 655360);
    RunTaskNamed("TaskNavSrc");
    EXPECT_EQ(+src->routeCount, 2);
    G_modules[MOD_MAP].tick[2] = t - 2000;
    TickSetManual(t + 655361);
    RunTaskNamed("TaskNavSrc");
    EXPECT_EQ(+src->routeCount, 0);
    EXPECT_EQ(+src->route[1].id[0], 0);
    EXPECT_EQ(+src->routeTime, t + 655361);
    EXPECT_NE(Log().find("Route[4]: Timeout, MemSet @"), std::string::npos) << Log();
    ResetSerialState();
    ClearNavData();
}

TEST_F(MainLoopTest, WeatherTaskWaitsThirtySeconds) {
    G_modules[MOD_WX].hwMode = INTERNAL;
    G_mapWeatherDevice = 1;
    G_Wx = WX_STATE{};
    G_upTime = 29;
    RunTaskNamed("TaskWeather");
    EXPECT_EQ(G_Wx.timeTick, 0u);
    G_upTime = 30;
    RunTaskNamed("TaskWeather");
    EXPECT_EQ(G_Wx.timeTick, GetNowTicks());
    G_mapWeatherDevice = 0;
}

// The tasks run in their order within one pass: the clock's second step in
// the system task is seen by the air task of the same pass.
TEST_F(MainLoopTest, OnePassRunsTheTasksInOrder) {
    G_upTime = 6;
    G_modules[MOD_SYSTEM].tick[3] = GetNowTicks();
    TickAdvanceManual(32768);  // a second passes: the next system step makes it 7
    ASSERT_EQ(MainLoopPass(), 1);
    EXPECT_EQ(G_upTime, 7);
    EXPECT_EQ(G_taskState.baroDone, 1) << "the air task ran after the system task in the same pass";
    EXPECT_EQ(G_newSecond, 0) << "the once-a-second steps ran and consumed the second";
    EXPECT_GE(G_framePacing.frames, 1u);
}

// A flood of datagrams on five sockets: every pass reads more than the
// dispatcher's line allows, for as long as the flood lasts; the line is
// logged five times in the run.
TEST_F(MainLoopTest, DatagramFloodLogsTheDispatcherLineFiveTimes) {
    ResetLogSites();
    constexpr int kSockets = 5, kFirstSlot = 40;
    uint16_t port[kSockets];
    for (int i = 0; i < kSockets; ++i) {
        port[i] = testsupport::FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_EQ(FileOpenSocket("flood", port[i], kFirstSlot + i, kFileNonblock | kFileUdp | kFileLoopback,
                                 [](const uint8_t*, int) {}),
                  1);
    }
    const int tx = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(tx, 0);
    auto send = [&](uint16_t to) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(to);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return sendto(tx, "x", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) == 1;
    };
    for (int pass = 0; pass < 30; ++pass) {
        for (int i = 0; i < kSockets; ++i)
            for (int d = 0; d < 60; ++d) ASSERT_TRUE(send(port[i]));
        TickAdvanceManual(kDispatchRearmTicks + 1);  // every socket is served again
        ASSERT_EQ(MainLoopPass(), 1);
    }
    close(tx);
    for (int i = 0; i < kSockets; ++i) FileClose(kFirstSlot + i);
    const std::string log = Log();
    size_t lines = 0;
    for (size_t at = log.find("QXS_fileDispatch read "); at != std::string::npos;
         at = log.find("QXS_fileDispatch read ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 5u);
    EXPECT_EQ(LogSiteCount(kLogSiteDispatchReads), 5u);
}

// The main loop leaves the start-up page on key event 3 in its first pass, and
// ends when the set-up mode is requested.
TEST_F(MainLoopTest, StartupKeysOfTheFirstPasses) {
    G_savedPageId = 3;
    InitScreenConfig();
    G_keyEvent = 3;
    ASSERT_EQ(MainLoopPass(), 1);
    EXPECT_EQ(G_pageId, 3);
    EXPECT_EQ(G_keyEvent, 0);

    G_pageId = kPageStartup;
    G_keyEvent = 30;
    EXPECT_EQ(MainLoopPass(), 0);
    EXPECT_NE(Log().find("INFO: Going to Calibration\n"), std::string::npos);
    G_enterCal = 0;
}

// ---- the start-up screen ----

// A 24-bit BMP of one colour, rows bottom first.
std::string SolidBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    const int row = (width * 3 + 3) & ~3;
    const uint32_t image = static_cast<uint32_t>(row * height);
    std::string d(54 + image, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    d[0] = 'B';
    d[1] = 'M';
    put32(2, 54 + image);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    d[26] = 1;
    d[28] = 24;
    put32(34, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t p = 54 + static_cast<size_t>(y * row + x * 3);
            d[p] = static_cast<char>(b);
            d[p + 1] = static_cast<char>(g);
            d[p + 2] = static_cast<char>(r);
        }
    return d;
}

TEST_F(MainLoopTest, StartupScreenShowsItsTextsAndTheLogo) {
    ASSERT_TRUE(WriteFile(root_.Path(kLogoPath), SolidBmp(640, 186, 0x20, 0x60, 0x90)));
    G_NVRam.systemType = 3;
    InitScreenConfig();
    MakeFrameDue();
    ASSERT_EQ(DrawFrame(), 1);
    Frame f;
    ASSERT_TRUE(f.Read());

    // The logo across the top (4-4-4-4 texels: the high nibbles).
    EXPECT_TRUE(grl2test::Near(f.At(320, 40), Rgb{0x22, 0x66, 0x99}, 20)) << f.At(320, 40)[0];
    EXPECT_TRUE(grl2test::Near(f.At(5, 180), Rgb{0x22, 0x66, 0x99}, 20));
    EXPECT_TRUE(grl2test::Near(f.At(320, 192), Rgb{0, 0, 0}, 8)) << "the logo is 186 rows high";
    // The model and the version lines in white over the logo's lower edge and below it.
    EXPECT_GT(LitIn(f, 160, 127, 480, 145, 200), 50) << "model line";
    EXPECT_EQ(LitIn(f, 100, 190, 540, 238, 200), 0) << "nothing below the version line without a map";
    // The warning box: dark red, with white text lines; the fuel line below it.
    EXPECT_TRUE(grl2test::Near(f.At(105, 300), Rgb{0x80, 0, 0}, 16));
    EXPECT_GT(LitIn(f, 110, 290, 530, 430), 500) << "warning lines";
    EXPECT_GT(LitIn(f, 60, 440, 580, 460), 100) << "fuel line";
    // No demonstration warning in normal mode: the band at y 200..235 is dark.
    EXPECT_EQ(LitIn(f, 100, 203, 540, 238), 0);
    EXPECT_EQ(G_pictureTex.content, 1u);
}

TEST_F(MainLoopTest, StartupScreenWithoutLogoAndInDemoMode) {
    G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS;
    InitScreenConfig();
    EXPECT_NE(Log().find("/home/root/qxslogo_640x186.bmp"), std::string::npos) << "the missing logo is reported";
    MakeFrameDue();
    ASSERT_EQ(DrawFrame(), 1);
    Frame f;
    ASSERT_TRUE(f.Read());
    EXPECT_EQ(LitIn(f, 0, 0, 640, 110, 40), 0) << "no picture without the logo file";
    // Both demo lines, at y 203 and 223.
    EXPECT_GT(LitIn(f, 100, 203, 540, 220), 100);
    EXPECT_GT(LitIn(f, 100, 223, 540, 238), 100);
}

TEST_F(MainLoopTest, SplashLinesFollowTheMapAndTheModel) {
    // Unknown panel models show the QX-50s line; it is drawn every frame.
    G_NVRam.systemType = 7;
    InitScreenConfig();
    MakeFrameDue();
    DrawFrame();
    const uint32_t glyphsSeven = G_fontList2.numverts;
    G_NVRam.systemType = 0;
    MakeFrameDue();
    DrawFrame();
    EXPECT_LT(glyphsSeven, G_fontList2.numverts) << "\"QX-50s Series ...\" is shorter than \"QX-30s (CCFL) ...\"";

    // A loaded map of a supported version adds three lines; an unsupported one two.
    G_mapFileState = 0;
    G_mapHeader = MAP_HEADER{};
    G_mapHeader.version = 16;
    snprintf(G_mapHeader.mapName, sizeof G_mapHeader.mapName, "US");
    snprintf(G_mapHeader.effectiveDate, sizeof G_mapHeader.effectiveDate, "11/12/2015");
    snprintf(G_mapHeader.expiryDate, sizeof G_mapHeader.expiryDate, "12/10/2015");
    MakeFrameDue();
    DrawFrame();
    Frame supported;
    ASSERT_TRUE(supported.Read());
    G_mapHeader.version = 12;
    MakeFrameDue();
    DrawFrame();
    Frame unsupported;
    ASSERT_TRUE(unsupported.Read());
    G_mapFileState = 3;
    G_mapHeader = MAP_HEADER{};
    // The dates end at the "Expires" line (y 188); the unsupported map's two lines end above it.
    EXPECT_GT(LitIn(supported, 100, 160, 540, 186, 200), 100);
    EXPECT_GT(LitIn(unsupported, 100, 160, 540, 186, 200), 100);
    EXPECT_GT(LitIn(supported, 100, 186, 540, 212, 200), LitIn(unsupported, 100, 186, 540, 212, 200) + 50);
}

// ---- screen shots and the demonstration start ----

// The shot saves the frame shown before the request; the frame after it is dark.
TEST_F(MainLoopTest, ScreenShotRequestGivesOneDarkFrame) {
    InitScreenConfig();
    MakeFrameDue();
    ASSERT_EQ(DrawFrame(), 1);
    Frame before;
    ASSERT_TRUE(before.Read());
    ASSERT_GT(LitIn(before, 0, 0, 640, 480), 1000);

    G_screenshotReq = 1;
    const uint32_t t = GetNowTicks();
    MakeFrameDue();
    ASSERT_EQ(DrawFrame(), 1);
    EXPECT_EQ(G_screenshotReq, 0);
    EXPECT_EQ(GetNowTicks(), t + 3277u) << "the shot waits 0.1 s for the shown frame";
    // The picture is the frame just drawn: the start-up page with its warning box.
    char shot[32];
    snprintf(shot, sizeof shot, "SS%02d%02d01.png", static_cast<int>(G_dateTime.month),
             static_cast<int>(G_dateTime.day));
    Frame png;
    ASSERT_TRUE(ReadPngFrame(root_.Path(shot), &png)) << shot;
    EXPECT_TRUE(grl2test::Near(png.At(105, 300), Rgb{0x80, 0, 0}, 16));
    EXPECT_GT(LitIn(png, 110, 290, 530, 430), 500) << "warning lines";
    Frame dark;
    ASSERT_TRUE(dark.Read());
    // Everything above the softkey bar is covered (the bar's labels are drawn after the cover).
    EXPECT_EQ(LitIn(dark, 0, 0, 640, 460, 40), 0);

    MakeFrameDue();
    ASSERT_EQ(DrawFrame(), 1);
    Frame after;
    ASSERT_TRUE(after.Read());
    EXPECT_GT(LitIn(after, 0, 0, 640, 480), 1000);
}

// GPS INSTRUMENTS: the start-up page is left by itself after 100 passes.
TEST_F(MainLoopTest, GpsInstrumentsModeLeavesTheStartupPageAfterHundredPasses) {
    G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS;
    G_savedPageId = 3;
    InitScreenConfig();
    G_passCount = 99;
    ASSERT_EQ(MainLoopPass(), 1);
    EXPECT_EQ(G_pageId, 40);
    ASSERT_EQ(MainLoopPass(), 1);
    EXPECT_EQ(G_pageId, 3);
    G_NVRam.systemMode = 0;
}

}  // namespace

// Whichever flight screen is built is updated: the tape screen's speed tape
// follows the airspeed without an AHRS, and the round-gauge screen's attitude
// dial shows its red cross without air data.
TEST_F(MainLoopTest, FlightScreensUpdateWithoutTheOtherModule) {
    for (int inst : {AIRSPEED, ALTITUDE}) G_instLimits[inst].ENABLE = 1;
    G_modules[MOD_AIR].hwMode = INTERNAL;
    G_modules[MOD_AHRS].hwMode = OFFLINE;
    G_AirData.validCount = 40;
    G_pageId = 2;
    InitScreenConfig();
    for (int32_t ias : {800, 1300}) {
        G_AirData.ias = ias;
        DrawPageContent();
        const GRL2_DRAW_CMD& tape = G_drawList.cmds[G_efisHandles.spdTape];
        EXPECT_NEAR(-tape.p[1].f * 240.0f, static_cast<float>(G_efisRegion.cy) + 0.45f * static_cast<float>(ias), 0.01f);
    }
    G_modules[MOD_AIR].hwMode = OFFLINE;
    G_modules[MOD_AHRS].hwMode = INTERNAL;
    G_Ahrs.validCount = 0;
    G_pageId = 4;
    InitScreenConfig();
    DrawPageContent();
    EXPECT_EQ(G_drawList.cmds[G_efisHandles.attDialCross].flags & GRL2_SKIP, GRL2_SKIP);  // the cross is drawn
    G_Ahrs.validCount = 40;
    DrawPageContent();
    EXPECT_EQ(G_drawList.cmds[G_efisHandles.attDialCross].flags & GRL2_SKIP, 0);
    G_modules[MOD_AIR].hwMode = OFFLINE;
    G_modules[MOD_AHRS].hwMode = OFFLINE;
}
