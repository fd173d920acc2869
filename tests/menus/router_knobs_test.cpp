// Knob turns, pushes, held pushes and the arrow keys, by knob function, as
// tables: (function, state, detents or key) -> (value, display-link event or
// neighbour call).
#include <gtest/gtest.h>

#include <string>

#include "tests/menus/router_fixture.h"

namespace uitest {
namespace {

// The last command frame for the VP-X (it hangs on the other display, so the
// frame waits in the link buffer): its minor and up to three payload bytes,
// -1 when no command was sent.
int VpxSent() {
    // The minor goes in the top byte and the payload below it, so flaps down reads 0x02010100:
    // minor 2, then bytes 1, 1, 0. Payload bytes beyond the count in m[7] are packed as 0, so a
    // short payload and one that ends in zeros give the same number.
    const uint8_t* m = G_Vpx.msg;
    if (m[0] != 0xE7 || m[2] != 0x13) return -1;
    const int n = m[7];
    return (m[3] << 24) | (n > 0 ? m[8] << 16 : 0) | (n > 1 ? m[9] << 8 : 0) | (n > 2 ? m[10] : 0);
}

using Fn = void (*)();
using Value = int (*)();

// One row of the turn table or of the held-push table; held pushes leave detents at 0 and don't
// read it. prepare and value are plain function pointers, so their lambdas can't capture and must
// work on globals. A null value or call skips that check.
struct KnobCase {
    const char* name;
    int function;
    int detents;
    Fn prepare;
    Value value;
    int expected;
    const char* call;  // noted call or event; nullptr: none checked
};

// Makes the map count as loaded without leaving the current page, so the NRST, DIRECT and INFO
// rows run on page 3, where the test put them.
void MapReady() {
    G_mapFileState = 0;
    G_mapReady = 1;
}
// The page is laid out again because the test has already laid out page 3 by the time a row's
// preparation runs.
void MapPage() {
    G_pageId = 5;
    InitScreenConfig();
}
// Two pages are the least that let the arrow rows tell a step to the next page from a stop at the
// last one.
void ChartOpen() {
    // Pages 640 pixels high and 1000 wide, shown instead of the map.
    InstallChart(2);
    // A plain assignment, so any other page flag is cleared. Rows that need other flags must set
    // them after this call.
    G_mapPageFlags = kMapChartShown;
}
int Knob0Function() { return G_knobRight.function; }
int Gain(int c, int t) { return G_NVRam.apGains[ApGainIndex(c, t)]; }

// Many rows pack several results into one number, so that one comparison covers them all. ZOOM by
// 2 expects 1701: 1000 for a view box that was set, 700 for a zoom of 5 + 2, 0 for the texture
// job's step put back from 7, and 1 for the redraw request. WINDS expects 14 * 1000 plus the
// option bits 0x3E. Where a value wraps, the row starts next to the edge: HDG 2 - 5 = -3 becomes
// 357.
const KnobCase kTurns[] = {
    {"DIM", KNOB_DIM, 1, [] { G_NVRam.dimLevel = 500; }, [] { return G_NVRam.dimLevel; }, 600,
     "event 21 (60,0,0,0) apply 0"},
    {"DIM tells the control head", KNOB_DIM, -1, [] { HeadOn(2); }, [] { return HeadToldOne("$D,"); }, 1, nullptr},
    {"BARO", KNOB_BARO, 1, nullptr, [] { return G_AirData.baro; }, 29931, "event 2 (29931,0,0,0) apply 0"},
    {"BARO in the first 6 s", KNOB_BARO, 1, [] { G_upTime = 6; }, [] { return G_AirData.baro; }, 29921, nullptr},
    {"CRS of a GPS source", KNOB_CRS, 5,
     [] {
         // The source must exist before it is selected, since the starting state selects number 4
         // for both pointers. A source of kind 1 keeps its course in obsCourse; the held-push row
         // with kind 2 reads obs instead.
         Source(0, 1, 1);
         G_Nav.crsSel = 0;
         NavSource(0)->obsCourse = 100;
     },
     [] { return static_cast<int>(NavSource(0)->obsCourse); }, 105, "event 7 (105,0,1,0) apply 0"},
    {"CRS tells the head without a source", KNOB_CRS, 1, [] { HeadOn(1); }, [] { return HeadToldOne("$C,0\r\n"); }, 1,
     nullptr},
    {"HDG", KNOB_HDG, -5, [] { G_Nav.hdgBug = 2; }, [] { return G_Nav.hdgBug; }, 357,
     "event 9 (357,0,0,0) apply 0"},
    {"ALT", KNOB_ALT, 1, [] { G_Nav.altBug = 1000; }, [] { return G_Nav.altBug; }, 1100, nullptr},
    {"ALT runs the autopilot's navigation input", KNOB_ALT, 1, [] { G_Nav.hdgBug = 45; },
     [] { return G_Autopilot.lat.hdgBugX10; }, 450, nullptr},
    {"ALT event", KNOB_ALT, 1, [] { G_Nav.altBug = 1000; }, nullptr, 0, "event 10 (1100,0,0,0) apply 0"},
    {"MINS", KNOB_MINS, -1, [] { G_Nav.minsBug = 500; }, [] { return G_Nav.minsBug; }, 450,
     "event 23 (450,0,0,0) apply 0"},
    {"SPD", KNOB_SPD, 1, [] { G_Nav.spdBug = 100; }, [] { return G_Nav.spdBug; }, 101, "event 12 (101,0,0,0) apply 0"},
    {"VSPD", KNOB_VSPD, 1, [] { G_NVRam.vsBug = 500; }, [] { return static_cast<int>(G_NVRam.vsBug); }, 600,
     "event 22 (600,0,0,0) apply 0"},
    {"ZOOM on a map page", KNOB_ZOOM, 2, [] { MapPage(); G_mapTexJob.step = 7; },
     [] { return (G_mapView.viewBox.latMax > 0) * 1000 + MapZoom * 100 + G_mapTexJob.step * 10 + G_mapRegion.redraw; },
     1701, nullptr},
    {"ZOOM clamps", KNOB_ZOOM, 20, MapPage, [] { return MapZoom; }, 12, nullptr},
    {"ZOOM without the map", KNOB_ZOOM, 2, nullptr, [] { return MapZoom + SentEventCount(); }, 5, nullptr},
    {"FASTF down from 0", KNOB_FASTF, -1, nullptr, [] { return G_playbackSpeed; }, 7, nullptr},
    {"FASTF up from 7", KNOB_FASTF, 1, [] { G_playbackSpeed = 7; }, [] { return G_playbackSpeed; }, 0, nullptr},
    {"FUEL gallons", KNOB_FUEL, 3, nullptr, [] { return G_NVRam.knobAdjust; }, 3, nullptr},
    {"FUEL litres", KNOB_FUEL, 1, [] { G_instLimits[FUEL_FLOW].UNITS = 1; G_NVRam.knobAdjust = 2; },
     [] { return G_NVRam.knobAdjust; }, 5, nullptr},
    {"TIMER", KNOB_TIMER, 5, [] { G_timerSecs = 60; }, [] { return G_timerSecs; }, 62, nullptr},
    {"TIMER down", KNOB_TIMER, -1, [] { G_timerSecs = 60; }, [] { return G_timerSecs; }, 59, nullptr},
    {"CLOCK hour", KNOB_CLOCK, 1, [] { G_clockMode = 0; G_clockEditHour = 23; }, [] { return G_clockEditHour; },
     0, nullptr},
    {"CLOCK minute", KNOB_CLOCK, -1, [] { G_clockMode = 1; G_clockEditMinute = 0; },
     [] { return G_clockEditMinute; }, 59, nullptr},
    {"CLOCK month down from 1", KNOB_CLOCK, -1, [] { G_clockMode = 2; G_dateTime.month = 1; },
     [] { return G_dateTime.month; }, 12, nullptr},
    {"CLOCK day up from 31", KNOB_CLOCK, 1, [] { G_clockMode = 3; G_dateTime.day = 31; },
     [] { return G_dateTime.day; }, 1, nullptr},
    {"CLOCK day down past 1", KNOB_CLOCK, -9, [] { G_clockMode = 3; G_dateTime.day = 5; },
     [] { return G_dateTime.day; }, 1, nullptr},
    {"CLOCK year", KNOB_CLOCK, -30, [] { G_clockMode = 4; G_dateTime.year = 2015; },
     [] { return G_dateTime.year; }, 2000, nullptr},
    {"CLOCK zone up from +14", KNOB_CLOCK, 1, [] { G_clockMode = 5; G_timeZone = 14; }, [] { return G_timeZone; },
     -14, nullptr},
    {"CLOCK showing the clock", KNOB_CLOCK, 1, [] { G_clockMode = 10; G_clockEditHour = 3; },
     [] { return G_clockEditHour; }, 3, nullptr},
    {"WINDS", KNOB_WINDS, 3, [] { G_Wx.windsLevel = 13; G_NVRam.wxOpts = 0x30; },
     [] { return G_Wx.windsLevel * 1000 + G_NVRam.wxOpts; }, 14000 + 0x3E, nullptr},
    {"PADJ", KNOB_PADJ, 5, [] { G_NVRam.pitchAdj = 299; }, [] { return G_NVRam.pitchAdj; }, 300, nullptr},
    {"PADJ from the link", KNOB_PADJ, 5, [] { G_modules[MOD_AHRS].netMode = NET_RCV; },
     [] { return G_NVRam.pitchAdj; }, 0, nullptr},
    {"HADJ", KNOB_HADJ, -400, nullptr, [] { return G_NVRam.headingAdj; }, -300, nullptr},
    {"RADJ", KNOB_RADJ, -3, [] { G_NVRam.rollAdj = -49; }, [] { return G_NVRam.rollAdj; }, -50, nullptr},
    {"NRST wraps", KNOB_NRST, 1,
     [] {
         // Starts on the last of three entries, so one detent wraps to 0. The info page starts at
         // 4 to show that a new selection also returns it to 0; if either were left alone, the
         // packed result would not be 0.
         MapReady();
         G_mapNearest.count = 3;
         G_mapNearest.selected = 2;
         G_mapInfo.page = 4;
     },
     [] { return G_mapNearest.selected * 10 + G_mapInfo.page; }, 0, nullptr},
    {"NRST without a map", KNOB_NRST, 1, [] { G_mapNearest.count = 3; }, [] { return G_mapNearest.selected; }, 0,
     nullptr},
    {"DIRECT", KNOB_DIRECT, 2, MapReady,
     []() -> int { return G_mapInfo.findDelta * 100 + static_cast<int>(G_mapPageFlags & 0x04); }, 200 + 0x04,
     nullptr},
    {"DIRECT with a search pending keeps it", KNOB_DIRECT, -1,
     [] {
         // A search step of 1 is already waiting, and the turn of -1 is added to it, giving 0. The
         // flags must still be 0x06: a sum of 0 does not cancel the pending search.
         MapReady();
         G_mapPageFlags = 0x06;
         G_mapInfo.findDelta = 1;
     },
     []() -> int { return G_mapInfo.findDelta * 100 + static_cast<int>(G_mapPageFlags); }, 0x06, nullptr},
    {"INFO steps back over the first page", KNOB_INFO, -1, [] { MapReady(); G_mapInfo.pageCount = 7; },
     [] { return G_mapRegion.redraw * 100 + G_mapInfo.page; }, 206, nullptr},
    {"MIN raised to 1.25 VS1", KNOB_MIN, -10, nullptr, [] { return static_cast<int>(G_NVRam.apMinSpd); }, 75,
     "event 24 (75,250,0,0) apply 0"},
    {"MIN below 0 wraps and is lowered to VNO", KNOB_MIN, -1, [] { G_NVRam.apMinSpd = 0; },
     [] { return static_cast<int>(G_NVRam.apMinSpd); }, 150, nullptr},
    {"MAX lowered to VNE", KNOB_MAX, 1, nullptr, [] { return static_cast<int>(G_NVRam.apMaxSpd); }, 200,
     "event 24 (80,200,0,0) apply 0"},
    {"ROLL gain to its maximum", KNOB_ROLL_ALT, 3,
     [] {
         // The menu path decides which gain the knob edits: 4522 the roll gain, 4523 the altitude
         // gain, and elsewhere neither, so that row expects the defaults 100 + 5000. It is set
         // here because the test has just put the path to 0. Three detents of 10 would take 1990
         // to 2020, which is cut to 2000.
         G_menuPath = 4522;
         G_NVRam.apGains[ApGainIndex(0, 1)] = 1990;
     },
     [] { return Gain(0, 1); }, 2000, "event 26 (2000,0,500,50) apply 0"},
    {"ROLL gain in tens", KNOB_ROLL_ALT, 1,
     [] {
         // Starts off the grid of tens to show that the result is brought onto it: 1234 and one
         // step of 10 end at 1240, not at 1244.
         G_menuPath = 4522;
         G_NVRam.apGains[ApGainIndex(0, 1)] = 1234;
     },
     [] { return Gain(0, 1); }, 1240, nullptr},
    {"ROLL gain below 0", KNOB_ROLL_ALT, -20, [] { G_menuPath = 4522; }, [] { return Gain(0, 1); }, 0, nullptr},
    {"ALT gain", KNOB_ROLL_ALT, 1, [] { G_menuPath = 4523; }, [] { return Gain(1, 1); }, 5010,
     "event 27 (5010,0,0,500) apply 0"},
    {"ROLL/ALT elsewhere", KNOB_ROLL_ALT, 1, nullptr, [] { return Gain(0, 1) + Gain(1, 1); }, 5100, nullptr},
    {"LOC gain", KNOB_LOC_GS, -1, [] { G_menuPath = 4522; },
     [] { return static_cast<int>(G_Autopilot.lat.locGain * 1000.0f + 0.5f); }, 2205, "event 26 (100,0,490,50) apply 0"},
    {"GS gain", KNOB_LOC_GS, 2, [] { G_menuPath = 4523; },
     [] { return static_cast<int>(G_Autopilot.vert.gsGain * 1000.0f + 0.5f); }, 3020,
     "event 29 (0,0,3020,0) apply 0"},
    {"FD gain", KNOB_FDGAIN, 1, [] { G_menuPath = 4523; }, [] { return Gain(4, 3); }, 510,
     "event 30 (400,300,510,100) apply 0"},
    {"PAN VER odd count", KNOB_PAN_VER, 9, ChartOpen, [] { return G_chart.scrollY; }, 46, nullptr},
    {"PAN VER even count", KNOB_PAN_VER, 6, ChartOpen, [] { return G_chart.scrollY; }, 0, nullptr},
    {"PAN VER stops at the top", KNOB_PAN_VER, -1, ChartOpen, [] { return G_chart.scrollY; }, 0, nullptr},
    {"PAN VER stops at the end", KNOB_PAN_VER, 1, [] { ChartOpen(); G_chart.scrollY = 170; },
     [] { return G_chart.scrollY; }, 180, nullptr},
    {"PAN VER on a page shorter than the screen", KNOB_PAN_VER, 1,
     [] {
         // The chart has to be loaded before its header is altered. The scroll limit is the page
         // height less the visible 460 rows: 640 - 460 = 180 in the row above, but 300 - 460 =
         // -160 here, so the offset has to be held at 0 and not pulled below it.
         ChartOpen();
         // The height is stored low byte first: 44 + 1 * 256 = 300.
         G_chart.bmpInfo[8] = 44;  // 300 rows
         G_chart.bmpInfo[9] = 1;
     },
     [] { return G_chart.scrollY; }, 0, nullptr},
    {"PAN VER with the map shown", KNOB_PAN_VER, 1, [] { ChartOpen(); G_mapPageFlags = 0x11; G_chart.open = 0; },
     []() -> int { return G_mapPageFlags; }, 0x01, nullptr},
    {"PAN LAT", KNOB_PAN_LAT, 1, [] { ChartOpen(); G_chart.scrollX = 300; }, [] { return G_chart.scrollX; }, 320,
     nullptr},
    {"PAN LAT page lost", KNOB_PAN_LAT, 1, [] { ChartOpen(); LoseChartPages(); },
     []() -> int { return static_cast<int>(G_mapPageFlags) * 100 + G_knobRight.function; }, 0, nullptr},
    {"PAGELST enables the row", KNOB_PAGELST, 1, [] { G_configCursor = 2; G_NVRam.screenEnable = 0; },
     [] { return static_cast<int>(G_NVRam.screenEnable); }, 0x08, nullptr},
    {"PAGELST disables it", KNOB_PAGELST, -3, [] { G_configCursor = 0; G_NVRam.screenEnable = 0x06; },
     [] { return static_cast<int>(G_NVRam.screenEnable); }, 0x04, nullptr},
    {"KNOBLST of the second knob", KNOB_KNOBLST, 1,
     [] {
         // The selector picks which knob's mask is edited, and the cursor picks the bit one above
         // its own number: row 8 gives 1 << 9 = 0x200. PAGELST counts the same way, so row 2 sets
         // 0x08 and row 0 clears 0x02. The direction of the turn sets or clears the bit; its size
         // does not matter.
         G_knobConfigSel = 1;
         G_configCursor = 8;
         G_NVRam.knobFuncMask[1] = 0;
     },
     [] { return static_cast<int>(G_NVRam.knobFuncMask[1]); }, 0x200, nullptr},
    {"VP-X flaps up, one pulse", KNOB_VPX, 1, nullptr, [] { return static_cast<int>(G_Vpx.flapJog.active); }, 0,
     nullptr},
    {"VP-X flaps up frame", KNOB_VPX, 1, nullptr, VpxSent, 0x02010000, nullptr},
    {"VP-X flaps down", KNOB_VPX, -1, nullptr, VpxSent, 0x02010100, nullptr},
    {"VP-X roll trim", KNOB_VPX, 1, [] { G_vpxSelDevice = 29; }, VpxSent, 0x01010100, nullptr},
    {"VP-X pitch trim up", KNOB_VPX, 1, [] { G_vpxSelDevice = 30; }, VpxSent, 0x01000101, nullptr},
    {"VP-X wig-wag", KNOB_VPX, 1, [] { G_vpxSelDevice = 254; }, VpxSent, 0x03010000, nullptr},
    {"VP-X a power switch", KNOB_VPX, -2, [] { G_vpxSelDevice = 7; }, VpxSent, 0x00070000, nullptr},
    {"VP-X device 1", KNOB_VPX, 1, [] { G_vpxSelDevice = 1; }, VpxSent, -1, nullptr},
};

// Runs every row in one test body. The order matters: the page comes first, since the preparation
// may replace page and menu path, and the knob function comes after the preparation.
TEST_F(RouterTest, KnobTurnsByFunction) {
    for (const KnobCase& c : kTurns) {
        SCOPED_TRACE(c.name);
        // SetUp runs only once per test, so the state is put back here for each row. It also
        // supplies the speed limits behind the MIN and MAX rows: 80 - 10 = 70 is raised to 1.25 *
        // 60 = 75, the unsigned 0 - 1 wraps to a huge value and is cut to 150, and 250 + 1 is cut
        // to 200.
        Fresh();
        At(3, 0);
        if (c.prepare != nullptr) c.prepare();
        G_knobRight.function = c.function;
        // Drops whatever the preparation sent, so that a matching event can only come from the
        // turn.
        ClearSentEvents();
        Turn(0, c.detents);
        if (c.value != nullptr) {
            EXPECT_EQ(c.value(), c.expected);
        }
        if (c.call != nullptr) {
            EXPECT_TRUE(Called(c.call)) << CallsText();
        }
        // The detents are used up even where the function ignores the turn, as BARO does in its
        // first seconds. Left over, they would act on a later event.
        EXPECT_EQ(G_knobRight.detents, 0);
    }
}

// Follows one gain change past the settings record. The stored 2000 is logged as 2.00 and reaches
// the running roll controller as 2.0, so an edit takes effect without a restart.
TEST_F(RouterTest, GainChangesAreLogged) {
    At(3, 4522);
    G_knobRight.function = KNOB_ROLL_ALT;
    G_NVRam.apGains[ApGainIndex(0, 1)] = 1990;
    Turn(0, 3);
    EXPECT_TRUE(Logged("USER: Adjust ROLLGAIN: 2.00"));
    EXPECT_FLOAT_EQ(G_Autopilot.lat.pid.kP, 2.0f);
}

// An open list chosen by turning steps once per 0.1 s and eats the detents.
TEST_F(RouterTest, TurningAnOpenListStepsItsFunction) {
    G_knobSelectMode = 1;
    At(3, 0);
    // The masks say which functions the list may step to, so they are brought up to date for the
    // page before the knob is turned.
    UpdateKnobMasks();
    G_knobRight.function = KNOB_DIM;
    G_knobRight.listOpen = 1;
    // Puts the last step far enough in the past for the first turn to count at once.
    G_knobRight.listTick = GetNowTicks() - 4000;
    Turn(0, 1);
    // Only a change is checked, because the function that follows depends on the masks.
    EXPECT_NE(G_knobRight.function, KNOB_DIM);
    const int32_t f = G_knobRight.function;
    Turn(0, 1);  // within 0.1 s of the step
    EXPECT_EQ(G_knobRight.function, f);
    // A turn that comes too soon is thrown away, not saved up for the next step.
    EXPECT_EQ(G_knobRight.detents, 0);
}

// One push of the first knob. Page and path after the push are checked for every row, so a row
// where nothing should move repeats its starting values there.
struct PushCase {
    const char* name;
    int page, path;
    int knobFunction;
    Fn prepare;
    int expPage, expPath;
    Value value;
    int expected;
    const char* call;
};

// On path 3 the configuration page depends on where the push came from: page 3 leads to 30, page 1
// to 31 and page 7 to 33, all on path 4225, while page 4 has none and just opens the knob's list.
// Packed values work as in the turn table: FIND expects 2, which is cursor 0 * 10 plus a redraw of
// 2, and units expects 0x3F, which is unit 0 * 1000 plus the options with bit 0x80 cleared.
const PushCase kPushes[] = {
    {"3 opens PAGE CONFIG", 3, 3, KNOB_NONE, nullptr, 30, 4225, Knob0Function, KNOB_PAGELST, nullptr},
    {"3 from page 1", 1, 3, KNOB_NONE, nullptr, 31, 4225, [] { return G_savedPageId; }, 1, nullptr},
    {"3 from page 7", 7, 3, KNOB_NONE, [] { G_mapEngine = 1; G_pageId = 7; InitScreenConfig(); G_menuPath = 3; },
     33, 4225, nullptr, 0, nullptr},
    {"3 not from page 4", 4, 3, KNOB_NONE, nullptr, 4, 3, [] { return G_knobRight.listOpen; }, 1, nullptr},
    {"24 next clock field", 2, 24, KNOB_CLOCK, [] { G_clockMode = 5; }, 2, 24, [] { return G_clockMode; }, 0, nullptr},
    {"42 PITCH ADJ", 3, 42, KNOB_NONE, nullptr, 3, 42, Knob0Function, KNOB_PADJ, nullptr},
    {"42 PITCH ADJ off", 3, 42, KNOB_PADJ, nullptr, 3, 42, Knob0Function, KNOB_NONE, nullptr},
    {"42 without attitude", 3, 42, KNOB_NONE, [] { InstallOnly({MOD_ENG, MOD_AIR}); }, 3, 42, Knob0Function,
     KNOB_NONE, nullptr},
    {"63 FIND cursor", 5, 63, KNOB_NONE, [] { G_mapInfo.findCursor = 4; }, 5, 63,
     [] { return G_mapInfo.findCursor * 10 + G_mapRegion.redraw; }, 2, nullptr},
    {"64 map orientation", 5, 64, KNOB_NONE, [] { G_NVRam.mapView = 0x25; }, 5, 64,
     [] { return static_cast<int>(G_NVRam.mapView); }, 0x05, nullptr},
    {"422 synthetic vision", 3, 422, KNOB_NONE, [] { G_NVRam.svnFlags = 0x02; }, 3, 422, [] { return G_NVRam.svnFlags & 1; }, 1, nullptr},
    {"452 FD/HITS with the autopilot", 3, 452, KNOB_NONE, [] { G_Serial[2].func = 31; TruTrakRequestRescan(); G_NVRam.displayOpts = 1; }, 3,
     452, [] { return G_NVRam.displayOpts & 5; }, 4, nullptr},
    {"452 without the autopilot", 3, 452, KNOB_NONE, [] { G_NVRam.displayOpts = 1; }, 3, 452,
     [] { return G_NVRam.displayOpts & 5; }, 1, nullptr},
    {"622 nothing", 5, 622, KNOB_NONE, nullptr, 5, 622, [] { return G_knobRight.listOpen; }, 0, nullptr},
    {"642 units", 5, 642, KNOB_NONE, [] { G_navUnits = 2; G_NVRam.mapOpts = 0xBF; }, 5, 642,
     [] { return G_navUnits * 1000 + G_NVRam.mapOpts; }, 0x3F, nullptr},
    {"elsewhere the list opens", 3, 4, KNOB_BARO, nullptr, 3, 4, [] { return G_knobRight.listOpen; }, 1, nullptr},
    {"pan cursor moved selects", 5, 6, KNOB_ZOOM, [] { G_mapPan.active = 1; G_mapPan.x = 10; }, 5, 6,
     [] { return static_cast<int>(G_mapPan.ackX); }, 10, nullptr},
    {"pan cursor still closes", 5, 62, KNOB_ZOOM, [] { G_mapPan.active = 1; }, 5, 6,
     [] { return G_mapPan.active; }, 0, nullptr},
};

TEST_F(RouterTest, KnobPushByMenuPath) {
    for (const PushCase& c : kPushes) {
        SCOPED_TRACE(c.name);
        Fresh();
        At(c.page, c.path);
        G_knobRight.function = c.knobFunction;
        // Runs after the page is set up and may redo it: the page 7 row turns the map engine on
        // first and then lays the page out again, which resets its path to 3 by hand.
        if (c.prepare != nullptr) c.prepare();
        ClearSentEvents();
        // Event 6 is the push of the first knob; event 7, used in the next test, is that of the
        // second.
        Key(6);
        EXPECT_EQ(G_pageId, c.expPage);
        EXPECT_EQ(G_menuPath, c.expPath);
        if (c.value != nullptr) {
            EXPECT_EQ(c.value(), c.expected);
        }
        if (c.call != nullptr) {
            EXPECT_TRUE(Called(c.call)) << CallsText();
        }
    }
}

// Pushes the second knob on the path where the first one would open the page configuration. The
// page must stay and only the list of the second knob opens, so the actions tied to a menu path
// belong to the first knob alone.
TEST_F(RouterTest, SecondKnobPushOpensItsList) {
    SetPanel(3);
    At(3, 3);
    G_knobLeft.present = 1;
    Key(7);
    EXPECT_EQ(G_knobLeft.listOpen, 1);
    EXPECT_EQ(G_pageId, 3) << "path 3 is knob 0's";
}

// A held push copies the current reading into the bug. DIM has no reading and toggles instead:
// full brightness 1000 goes to 500, and a lower level such as 300 goes back to 1000. HDG works
// from tenths of a degree: 3595 rounds to 360, which is folded to 0. The VSPD row expects 7000701:
// a bug of 700 from -740, the same 700 as the autopilot's limit, and 1 for the changed plan.
const KnobCase kHeldPushes[] = {
    {"DIM halves", KNOB_DIM, 0, [] { G_NVRam.dimLevel = 1000; }, [] { return G_NVRam.dimLevel; }, 500,
     "event 21 (50,0,0,0) apply 0"},
    {"DIM back to full", KNOB_DIM, 0, [] { G_NVRam.dimLevel = 300; }, [] { return G_NVRam.dimLevel; }, 1000, nullptr},
    {"DIM on battery", KNOB_DIM, 0,
     [] {
         // On battery the push halves a separate level and leaves the stored one alone: 500 *
         // 10000 + 700.
         G_powerState = POWER_BAT_AUTH;
         G_dimOnBattery = 1000;
         G_NVRam.dimLevel = 700;
     },
     [] { return G_dimOnBattery * 10000 + G_NVRam.dimLevel; }, 5000000 + 700, nullptr},
    {"BARO standard", KNOB_BARO, 0, [] { G_AirData.baro = 30100; }, [] { return G_AirData.baro; }, 29921,
     "event 2 (29921,0,0,0) apply 0"},
    {"CRS to the heading", KNOB_CRS, 0,
     [] {
         // The heading is in tenths, so 1236 rounds to 124. The adjustment of 50 is there to catch
         // its being added a second time, which would give 129.
         Source(1, 2, 2);
         G_Nav.crsSel = 1;
         G_Ahrs.heading = 1236;
         G_NVRam.headingAdj = 50;
     },
     [] { return static_cast<int>(NavSource(1)->obs); }, 124, "event 7 (124,1,2,0) apply 0"},
    // The attitude's heading already carries the adjustment: the bug is the heading shown.
    {"HDG with the adjustment", KNOB_HDG, 0, [] { G_Ahrs.heading = 3590; G_NVRam.headingAdj = 20; },
     [] { return G_Nav.hdgBug * 1000 + G_NVRam.hdgBug; }, 359359, "event 9 (359,0,0,0) apply 0"},
    {"HDG negative adjustment", KNOB_HDG, 0, [] { G_Ahrs.heading = 10; G_NVRam.headingAdj = -30; },
     [] { return G_Nav.hdgBug; }, 1, nullptr},
    {"HDG 359.5 folds to 0", KNOB_HDG, 0, [] { G_Ahrs.heading = 3595; }, [] { return G_Nav.hdgBug; }, 0,
     "event 9 (0,0,0,0) apply 0"},
    {"ALT", KNOB_ALT, 0, [] { G_AirData.altitude = 4549; }, [] { return G_Nav.altBug; }, 4500,
     "event 10 (4500,0,0,0) apply 0"},
    {"ALT metric", KNOB_ALT, 0, [] { G_AirData.altitude = 4549; G_instLimits[ALTITUDE].UNITS = 1; },
     [] { return G_Nav.altBug; }, 4528, nullptr},
    {"ALT clamped", KNOB_ALT, 0, [] { G_AirData.altitude = 40000; }, [] { return G_Nav.altBug; }, 25000, nullptr},
    {"MINS", KNOB_MINS, 0, [] { G_AirData.altitude = 1274; }, [] { return G_Nav.minsBug; }, 1250,
     "event 23 (1250,0,0,0) apply 0"},
    {"SPD at 123.4 kt", KNOB_SPD, 0, [] { G_AirData.ias = 1234; }, [] { return G_Nav.spdBug; }, 125,
     "event 12 (125,0,0,0) apply 0"},
    {"VSPD", KNOB_VSPD, 0, [] { G_AirData.vs = -740; G_AirData.ias = 1200; },
     [] { return G_NVRam.vsBug * 10000 + G_Autopilot.vert.vsLimit + G_Nav.fltPlan.plans[4].changed; }, 7000701, nullptr},
    {"VSPD outside the speed band", KNOB_VSPD, 0, [] { G_AirData.vs = 50; G_AirData.ias = 3000; },
     [] { return G_NVRam.vsBug * 10000 + G_Autopilot.vert.vsLimit; }, 1200000, nullptr},
    // Air data that are not valid (a refused AIRDATA file): no bug from them.
    {"ALT, air data not valid", KNOB_ALT, 0,
     [] {
         // The altitude differs from the bug, so a sync would show. The result 30000 is the old
         // bug times 10 plus no events; a single event sent would make it 30001.
         G_Nav.altBug = 3000;
         G_AirData.altitude = 16000;
         // Overrides the count of 40 that the test sets just before the preparation.
         G_AirData.validCount = 0;
     },
     [] { return G_Nav.altBug * 10 + SentEventCount(); }, 30000, nullptr},
    {"MINS, air data not valid", KNOB_MINS, 0,
     [] {
         G_Nav.minsBug = 500;
         G_AirData.altitude = 16000;
         G_AirData.validCount = 0;
     },
     [] { return G_Nav.minsBug * 10 + SentEventCount(); }, 5000, nullptr},
    {"SPD, air data not valid", KNOB_SPD, 0,
     [] {
         G_Nav.spdBug = 90;
         G_AirData.ias = 1000;
         G_AirData.validCount = 0;
     },
     [] { return G_Nav.spdBug * 10 + SentEventCount(); }, 900, nullptr},
    {"VSPD, air data not valid", KNOB_VSPD, 0,
     [] {
         // Both readings are the ones that move the bug to 700 in the valid row, so only the zero
         // count can hold it at 500 here, with the autopilot's limit still 0.
         G_NVRam.vsBug = 500;
         G_AirData.vs = -740;
         G_AirData.ias = 1200;
         G_AirData.validCount = 0;
     },
     [] { return G_NVRam.vsBug * 10000 + G_Autopilot.vert.vsLimit; }, 5000000, nullptr},
    {"open list only closes", KNOB_BARO, 0, [] { G_knobRight.listOpen = 1; G_AirData.baro = 30100; },
     [] { return G_AirData.baro + G_knobRight.listOpen; }, 30100, nullptr},
    {"others nothing", KNOB_ZOOM, 0, nullptr, [] { return SentEventCount(); }, 0, nullptr},
};

// Works through the held-push table on page 3 with the menu closed.
TEST_F(RouterTest, HeldPushSyncsTheBug) {
    for (const KnobCase& c : kHeldPushes) {
        SCOPED_TRACE(c.name);
        Fresh();
        At(3, 0);
        G_knobRight.function = c.function;
        // The bugs are synced only from valid air data, so the count is raised for all rows. It is
        // set before the preparation so that the rows on invalid data can put it back to 0.
        G_AirData.validCount = 40;
        if (c.prepare != nullptr) c.prepare();
        ClearSentEvents();
        // Event 22 is the first knob held down. It arrives without detents, which is why that
        // column of the table plays no part.
        Key(22);
        if (c.value != nullptr) {
            EXPECT_EQ(c.value(), c.expected);
        }
        if (c.call != nullptr) {
            EXPECT_TRUE(Called(c.call)) << CallsText();
        }
    }
}

// One arrow key press for a knob function. Here the page is part of the row, since it decides both
// what the key means and which function receives it.
struct ArrowCase {
    const char* name;
    int page, function, event;
    Fn prepare;
    Value value;
    int expected;
    const char* call;
};

// The event numbers are 8 right, 9 left, 10 down and 11 up, with the diagonals from 12 on. ZOOM
// expects 621: menu path 62 times 10 plus an active pan cursor. An up key under PAN LAT scrolls by
// 46, from 100 to 54, and also switches the knob to PAN VER. If a page can't be read, the flags
// drop to 0 and the chart is no longer shown. A held VP-X key sends the same frame as a knob pulse
// but leaves the flap jog active.
const ArrowCase kArrows[] = {
    {"ZOOM pans on the map", 5, KNOB_ZOOM, 12, nullptr, [] { return G_menuPath * 10 + G_mapPan.active; }, 621,
     nullptr},
    {"ZOOM without the map", 3, KNOB_ZOOM, 8, nullptr, [] { return G_menuPath + G_mapPan.active; }, 0, nullptr},
    {"DIRECT left", 5, KNOB_DIRECT, 9, [] { G_mapInfo.findCursor = 0; }, [] { return G_mapInfo.findCursor * 1; }, 4,
     nullptr},
    {"DIRECT up does nothing", 5, KNOB_DIRECT, 11, nullptr, [] { return SentEventCount(); }, 0, nullptr},
    {"PAN LAT up scrolls up", 5, KNOB_PAN_LAT, 11, [] { ChartOpen(); G_chart.scrollY = 100; },
     [] { return G_chart.scrollY * 100 + G_knobRight.function; }, 5400 + KNOB_PAN_VER, nullptr},
    {"PAN VER down-left scrolls down", 5, KNOB_PAN_VER, 14, ChartOpen, [] { return G_chart.scrollY; }, 46, nullptr},
    {"PAN VER next page", 5, KNOB_PAN_VER, 8, ChartOpen, []() -> int { return G_chart.page * 100 + static_cast<int>(G_mapPageFlags); },
     100 + kMapChartShown, nullptr},
    {"PAN VER previous page stops at 0", 5, KNOB_PAN_VER, 9, ChartOpen, [] { return G_chart.page; }, 0,
     nullptr},
    {"PAN VER past the last page stays on it", 5, KNOB_PAN_VER, 8, [] { ChartOpen(); ChartShowPage(1); },
     []() -> int { return G_chart.page * 100 + static_cast<int>(G_mapPageFlags); }, 100 + kMapChartShown, nullptr},
    {"PAN VER next page unreadable", 5, KNOB_PAN_VER, 8, [] { ChartOpen(); LoseChartPages(); },
     []() -> int { return G_mapPageFlags; }, 0, nullptr},
    {"PAN VER without a chart", 5, KNOB_PAN_VER, 8, [] { G_mapPageFlags = kMapChartShown; },
     []() -> int { return G_mapPageFlags; }, 0, nullptr},
    {"VP-X flaps up held", 10, KNOB_VPX, 11, nullptr, [] { return static_cast<int>(G_Vpx.flapJog.active); }, 1,
     nullptr},
    {"VP-X flaps up held frame", 10, KNOB_VPX, 11, nullptr, VpxSent, 0x02010000, nullptr},
    {"VP-X pitch down held", 10, KNOB_VPX, 10, [] { G_vpxSelDevice = 30; }, VpxSent, 0x01000100, nullptr},
    {"VP-X roll left held", 10, KNOB_VPX, 9, [] { G_vpxSelDevice = 29; }, VpxSent, 0x01010101, nullptr},
    {"VP-X roll keys leave the flaps", 10, KNOB_VPX, 8, nullptr, VpxSent, -1, nullptr},
    {"BARO down asks V:ARM", 3, KNOB_BARO, 10, nullptr, nullptr, 0, nullptr},
    {"BARO diagonal asks nothing", 3, KNOB_BARO, 13, nullptr, [] { return G_confirmRing[0].inUse; }, 0, nullptr},
    {"WINDS nothing", 5, KNOB_WINDS, 11, nullptr, [] { return G_confirmRing[0].inUse + SentEventCount(); }, 0,
     nullptr},
};

// Runs the table first, then checks the autopilot prompts on their own, because their text and key
// don't fit the table's integer result.
TEST_F(RouterTest, ArrowKeysByKnobFunction) {
    for (const ArrowCase& c : kArrows) {
        SCOPED_TRACE(c.name);
        Fresh();
        At(c.page, 0);
        G_knobRight.function = c.function;
        if (c.prepare != nullptr) c.prepare();
        ClearSentEvents();
        // These pages are served by a direct call, so HandleScreenEvent is not involved in the
        // VP-X rows.
        if (c.page >= 10 && c.page <= 16)
            AuxKeyAction(c.event);  // the VP-X page passes its keys on
        else
            Key(c.event);
        if (c.value != nullptr) {
            EXPECT_EQ(c.value(), c.expected);
        }
        if (c.call != nullptr) {
            EXPECT_TRUE(Called(c.call)) << CallsText();
        }
    }
    // The four prompts.
    const std::pair<int, const char*> prompts[] = {
        {11, " AP MODE V:ALT? "}, {10, " AP MODE V:ARM? "}, {9, " AP MODE L:HDG? "}, {8, " AP MODE L:ARM? "}};
    // The vertical keys ask for a vertical mode and the horizontal keys for a lateral one. The
    // state is renewed for each key so that the prompt is always found in slot 0.
    for (auto [event, text] : prompts) {
        Fresh();
        At(3, 0);
        G_knobRight.function = KNOB_VSPD;
        Key(event);
        EXPECT_STREQ(G_confirmRing[0].text, text);
        // The prompt remembers the key that raised it.
        EXPECT_EQ(G_confirmRing[0].confirmKey, event);
    }
}

// With the list open, an arrow key moves to another function instead of asking for an autopilot
// mode, so the ring has to stay empty.
TEST_F(RouterTest, ArrowKeysStepAnOpenList) {
    At(3, 0);
    UpdateKnobMasks();
    G_knobRight.function = KNOB_DIM;
    G_knobRight.listOpen = 1;
    // Detents still waiting when the key arrives must be dropped, or they would turn the newly
    // chosen function.
    G_knobRight.detents = 4;
    AuxKeyAction(8);
    EXPECT_NE(G_knobRight.function, KNOB_DIM);
    EXPECT_EQ(G_knobRight.detents, 0);
    EXPECT_EQ(G_confirmRing[0].inUse, 0);
}

}  // namespace
}  // namespace uitest
