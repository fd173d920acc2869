// The periodic tasks on the manual tick clock: the serial-output table, the
// settings save every 37th second, the ONLINE log line and the once-per-second
// block. A second passes as it does in the program: the clock moves 32768
// ticks and the system task's clock step turns it into G_newSecond.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/tasks.h"
#include "tests/app/run_task_named.h"
#include "attitude/ahrs_drivers.h"
#include "core/gpio.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/efis_out.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "setup/setup.h"
#include "svn/svn.h"
#include "tests/support/test_support.h"
#include "mapdata/mapdb.h"
#include "map/map_view_writers.h"
#include "tests/weather/traffic_fixture.h"
#include "weather/gdl90.h"
#include "weather/tcas.h"
#include "weather/traffic.h"
#include "weather/wxstate.h"

using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

// The port number picks both the entry in G_Serial and, added to kSlotSerial0, the file slot that
// catches the port's output, so the two stay in step.
constexpr int kPort = 2;  // the serial port under test
constexpr const char* kPortFile = "serial2.out";

// SetUp gives a test its own temporary root, cleared settings, idle ports and a clock at rest;
// TearDown puts back the module and port tables. Other globals a test changes, such as the
// receiver or map state, are reset by that test itself.
class TasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        ClockSetMainThread();
        // Starting at 2^30 ticks leaves room on both sides: stamps can be set some time into the
        // past without going below zero, and 32768 seconds pass before the top bit is reached.
        TickUseManualClock(0x40000000);
        // Both copies are taken before the ports are cleared below, so that TearDown brings back
        // the tables as the test found them.
        memcpy(savedModules_, G_modules, sizeof savedModules_);
        memcpy(savedSerial_, G_Serial, sizeof savedSerial_);
        memset(&G_NVRam, 0, sizeof G_NVRam);
        InitSysDefaults();
        ResetTaskState();
        // With no device on any port, output can come just from the port a test sets up.
        for (SERIAL_PORT& p : G_Serial) p.func = 0;
        G_enterCal = 0;
        // 1000 is a multiple of neither 300 nor 37. The next ONLINE line would be due at 1200, and
        // a save expected after 37 seconds, at 1037, shows that the save has its own count and
        // does not follow the up time.
        G_upTime = 1000;
        G_newSecond = 0;
        G_clockMode = 10;
        InitClock();
        // While the clock is being edited its seconds follow the tick counter
        // alone, never the PC's clock: one second per 32768 ticks.
        G_clockMode = 0;
        ResetFlightData();
        TaskSystem();  // the first pass takes the clock step's stamp
        // Whatever the first pass made of the clock is dropped here, so the first second a test
        // sees is one it caused by moving the ticks.
        G_newSecond = 0;
    }
    void TearDown() override {
        // This runs before the fixture's members are destroyed, so the file is closed while the
        // temporary root still exists.
        FileClose(kSlotSerial0 + kPort);
        memcpy(G_modules, savedModules_, sizeof savedModules_);
        memcpy(G_Serial, savedSerial_, sizeof savedSerial_);
    }
    // One second later, one pass of the system task.
    static void NextSecond() {
        TickAdvanceManual(32768);
        TaskSystem();
    }
    std::string Log() const { return ReadFile(root_.Path(kSysLogPath)); }
    // The port's output lands in a file opened in its FILE slot.
    void OpenPortFile() {
        // A failed ASSERT leaves just this helper, not the calling test, which goes on and then
        // fails on its output checks.
        ASSERT_EQ(FileOpen(kPortFile, kSlotSerial0 + kPort, kFileWrite | kFileTrunc, nullptr), 1);
    }
    // The file is read by its path while the slot is still open, so the tests count on the output
    // having reached the file by the end of the pass.
    std::string PortOutput() const { return ReadFile(root_.Path(kPortFile)); }

    TempRoot root_;
    MODULE_CFG savedModules_[MODULE_COUNT];
    SERIAL_PORT savedSerial_[kSerialPortCount];
};

// ---- serial outputs ----

struct OutputCase {
    const char* name;
    int32_t func;
    std::function<void()> setup;  // the rule's condition
    // The interval is the greatest age of outTick, in ticks, at which the port is still left
    // alone. At 32768 ticks a second, 1638 is about 0.05 s, 3277 about 0.1 s, 4096 is 0.125 s and
    // 6554 about 0.2 s.
    uint32_t interval;            // 0: the rule never runs
};

// The port's outTick serves as the evidence: a rule that runs stamps it with the current tick, one
// that does not leaves it at t. No bytes are looked at here; the tests below do that for some
// kinds.
TEST_F(TasksTest, EachDeviceKindIsServedAtItsIntervalUnderItsCondition) {
    // The inner lambda holds copies of the module number and mode, so it can be stored in the
    // table and applied when its case comes up. The mode then stays set for later cases, which is
    // why a rule with a condition has a row for each state it tests.
    auto module = [](int m, int32_t mode) { return [=] { G_modules[m].hwMode = mode; }; };
    auto none = [] {};
    const std::vector<OutputCase> cases = {
        {"own AHRS", 35, none, 3277},
        {"ARINC adapter", 5, none, 3277},
        {"fuel message", 8, module(MOD_ENG, INTERNAL), 32768},
        {"fuel message, no engine", 8, module(MOD_ENG, OFFLINE), 0},
        {"aviation GPS 14", 14, none, 32768},
        {"aviation GPS 22", 22, none, 32768},
        {"altitude encoder 3", 3, module(MOD_AIR, INTERNAL), 32768},
        {"altitude encoder 34", 34, module(MOD_AIR, EXTERNAL), 32768},
        {"altitude encoder, no air data", 17, module(MOD_AIR, OFFLINE), 0},
        {"EFIS packet", 6, none, 4096},
        {"engine data lines", 13, none, 1638},
        {"VP-X", 23, module(MOD_VPX, INTERNAL), 1638},
        {"VP-X offline", 23, module(MOD_VPX, OFFLINE), 0},
        {"QX-PILOT", 31, none, 6554},
        {"GDL 90 25", 25, none, 6554},
        {"GDL 90 33 keeps the stamp", 33, none, 6554},
        {"GDL 90 40", 40, none, 6554},
        {"ARINC TCAS", 26, none, 32768},
        {"Crossbow AHRS without an aiding report", 1, none, 0},
        {"Crossbow AHRS 36 without an aiding report", 36, none, 0},
        {"NMEA GPS: no output", 2, none, 0},
        {"unknown kind", 99, none, 0},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        SERIAL_PORT& p = G_Serial[kPort];
        p.func = c.func;
        const uint32_t t = GetNowTicks();
        p.outTick = t;
        // Rules that must not run are still probed, with the longest interval in the table, so a
        // rule wrongly served at one second would show.
        const uint32_t interval = c.interval != 0 ? c.interval : 32768;
        // Both times are set from t, not added up, so the passes fall exactly on the limit and one
        // tick past it. For the EFIS packet, t + 4096 leaves the stamp at t and t + 4097 becomes
        // the new stamp.
        TickSetManual(t + interval);
        TaskSystem();
        EXPECT_EQ(p.outTick, t) << "not more than the interval yet";
        TickSetManual(t + interval + 1);
        TaskSystem();
        EXPECT_EQ(p.outTick, c.interval != 0 ? t + interval + 1 : t);
        p.func = 0;
    }
}

TEST_F(TasksTest, FixedMessagesGoToThePortAndTheEfisPacketIsRebuiltEveryOtherSend) {
    OpenPortFile();
    G_modules[MOD_ENG].hwMode = INTERNAL;
    SERIAL_PORT& p = G_Serial[kPort];
    p.func = 26;  // ARINC TCAS: "RUN" once more than a second has passed
    p.outTick = GetNowTicks();
    // This pass comes exactly 32768 ticks after the stamp, which is not yet more than a second, so
    // the file stays empty until one more tick has gone by.
    NextSecond();
    EXPECT_EQ(PortOutput(), "");
    TickAdvanceManual(1);
    TaskSystem();
    // Counted from the first send this is again exactly 32768 ticks, so there is still a single
    // RUN; the next tick brings the second one.
    NextSecond();
    EXPECT_EQ(PortOutput(), "RUN");
    TickAdvanceManual(1);
    TaskSystem();
    EXPECT_EQ(PortOutput(), "RUNRUN");

    // Different letters show which bytes go out and in what order: 13 are expected, a to m.
    for (size_t i = 0; i < sizeof G_fuelOutMsg; ++i) G_fuelOutMsg[i] = static_cast<uint8_t>('a' + i);
    p.func = 8;
    TickAdvanceManual(32769);
    TaskSystem();
    EXPECT_EQ(PortOutput(), "RUNRUNabcdefghijklm");

    // EFIS packets go to the EFIS port, every 125 ms; the toggle alternates.
    G_cheltonPort = kPort;
    p.func = 6;
    G_EfisOut.rebuild = 1;
    // The file already holds the earlier messages, so the packets are measured as growth from
    // here.
    const size_t before = PortOutput().size();
    std::vector<int32_t> toggles;
    for (int i = 0; i < 4; ++i) {
        TickAdvanceManual(4097);
        TaskSystem();
        // The flag starts at 1 and flips with each send, so four sends must leave 0, 1, 0, 1. A
        // flag that was merely cleared would give 0 throughout.
        toggles.push_back(G_EfisOut.rebuild);
        EXPECT_EQ(G_EfisOut.sendTick, GetNowTicks());
    }
    EXPECT_EQ(toggles, (std::vector<int32_t>{0, 1, 0, 1}));
    // Four whole packets must have been added; their contents are not compared.
    EXPECT_EQ(PortOutput().size(), before + 4 * sizeof G_EfisOut.packet);
}

TEST_F(TasksTest, OwnshipMessageGoesToTheReceiverEveryFifthOfASecondOnceHeard) {
    OpenPortFile();
    ResetGdl90State();
    SERIAL_PORT& p = G_Serial[kPort];
    struct Case {
        int32_t func;
        int32_t heard;
        bool sent;
    };
    // Kind 25 needs to have heard the receiver before it sends. Kind 33 sends nothing even then,
    // although the interval table above shows its stamp moving like that of the other two.
    const Case cases[] = {{25, 0, false}, {25, 1, true}, {33, 1, false}, {40, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.func << " heard " << c.heard);
        p.func = c.func;
        G_gdl90Heard = c.heard;
        const size_t before = PortOutput().size();
        p.outTick = GetNowTicks();
        // 6554 ticks is the limit itself and must add nothing; the single tick after it makes the
        // message due.
        TickAdvanceManual(6554);
        TaskSystem();
        EXPECT_EQ(PortOutput().size(), before);
        TickAdvanceManual(1);
        TaskSystem();
        const std::string out = PortOutput().substr(before);
        if (c.sent) {
            // The length is a lower bound because GDL 90 escapes content bytes that equal its flag
            // or escape byte, which makes a frame longer. ASSERT ends the test on a short frame,
            // before back() could be called on an empty string.
            ASSERT_GE(out.size(), 61u);
            EXPECT_EQ(out.substr(0, 2), "\x7E\xFB");
            EXPECT_EQ(out.back(), '\x7E');
        } else {
            EXPECT_EQ(out, "");
        }
    }
    // TearDown does not cover the receiver state, so it is cleared here for the tests that follow.
    p.func = 0;
    ResetGdl90State();
}

TEST_F(TasksTest, NoOutputOnPortOneInSerialDebugNorAnyInSetUpMode) {
    struct Case {
        int port;
        int32_t serialDebug;
        int32_t enterCal;
        bool served;
    };
    // The first two rows differ in the debug switch alone, which silences port 1 but not ports 0
    // and 4. The last two have debug off and show that set-up mode silences port 3 and port 1
    // alike.
    const Case cases[] = {
        {1, 1, 0, false}, {1, 0, 0, true}, {0, 1, 0, true}, {4, 1, 0, true}, {3, 0, 1, false}, {1, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " debug " << c.serialDebug << " cal " << c.enterCal);
        G_NVRam.serialDebugOn = c.serialDebug;
        G_enterCal = c.enterCal;
        SERIAL_PORT& p = G_Serial[c.port];
        p.func = 26;
        const uint32_t t = GetNowTicks();
        p.outTick = t;
        TickSetManual(t + 32769);
        TaskSystem();
        EXPECT_EQ(p.outTick, c.served ? t + 32769 : t);
        p.func = 0;
    }
    G_enterCal = 0;
}

// ---- the settings save ----

TEST_F(TasksTest, SettingsAreSavedEveryThirtySeventhSecondWithTheMovedPosition) {
    G_FlightData.gpsValid = 1;
    G_FlightData.gpsFlags = 0x2000;
    // Positions are held in units of 1/262144 degree. 43.5 and -88.25 come out as whole numbers,
    // 11403264 and -23134208, so no rounding enters the first comparison.
    G_FlightData.lat = static_cast<int32_t>(43.5 * 262144);
    G_FlightData.lon = static_cast<int32_t>(-88.25 * 262144);
    G_NVRam.lastLatitude = 0.0f;
    G_NVRam.lastLongitude = 0.0f;
    // The baseline count is read after this write, so the write itself is not mistaken for a
    // periodic save.
    WriteNVRam(1);
    auto Writes = [] { return static_cast<uint32_t>(G_NVRam.writeCount); };
    auto LastLat = [] { return static_cast<float>(G_NVRam.lastLatitude); };
    const uint32_t writes = Writes();

    // The count is checked after each of the 36 seconds, so a save that came early is reported
    // with its second.
    for (int s = 1; s <= 36; ++s) {
        NextSecond();
        ASSERT_EQ(Writes(), writes) << "second " << s;
    }
    EXPECT_EQ(LastLat(), 0.0f);
    NextSecond();  // the 37th
    EXPECT_FLOAT_EQ(LastLat(), 43.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(G_NVRam.lastLongitude), -88.25f);
    EXPECT_EQ(Writes(), writes + 1);

    // Moved by 0.0002 degree: within the tolerance, kept as it was.
    G_FlightData.lat = static_cast<int32_t>(std::lround(43.5002 * 262144));
    for (int s = 1; s <= 37; ++s) NextSecond();
    // EXPECT_FLOAT_EQ allows 4 units in the last place, about 0.000015 degree at this size, so a
    // position that had moved by 0.0002 would be noticed.
    EXPECT_FLOAT_EQ(LastLat(), 43.5f);
    // Moved by 0.0004 degree: taken at the next save, 37 seconds on, not before.
    G_FlightData.lat = static_cast<int32_t>(std::lround(43.5004 * 262144));
    // The new position is just 0.0002 degree from the previous one but 0.0004 from the stored
    // 43.5. That it is taken later shows that the comparison is with the stored value, so small
    // moves add up instead of being lost.
    for (int s = 1; s <= 36; ++s) NextSecond();
    EXPECT_FLOAT_EQ(LastLat(), 43.5f);
    NextSecond();
    // 0.0004 degree rounds to 105 units, so the stored value is about 43.5004005, well inside the
    // allowed 0.00001.
    EXPECT_NEAR(LastLat(), 43.5004, 1e-5);
    // The write count at the second save was not checked, so all that is asked here is that it has
    // grown since the first.
    EXPECT_GT(Writes(), writes + 1);
}

// ---- the ONLINE line ----

TEST_F(TasksTest, OnlineLineEveryFiveMinutesOfUpTime) {
    G_FlightData.lat = static_cast<int32_t>(std::lround(43.98437 * 262144));
    G_FlightData.lon = static_cast<int32_t>(std::lround(-88.55703 * 262144));
    // The values are chosen for their rounding: 5.4 becomes 005, 359.6 becomes 360 and does not
    // wrap to 000, 120.5 goes up to 121 and 4500.4 down to 4500.
    G_FlightData.heading = 5.4f;
    G_FlightData.trueTrack = 359.6f;
    G_FlightData.groundSpeed = 120.5f;
    G_FlightData.altitude = 4500.4f;
    struct Case {
        int32_t upTime;    // after the second
        const char* line;  // what the line holds before " @", or null for none
    };
    // 300, 3900 and 36000 seconds are multiples of 300 and print as 0:05, 1:05 and 10:00, the
    // hours without a leading zero. 301 is one second late and 450 lies halfway between two lines.
    const Case cases[] = {
        {300, "ONLINE: 0:05 Lat:43.9844 Lon:-88.5570 Hdg:005 Trk:360 Spd:121 Alt:4500"},
        {3900, "ONLINE: 1:05 Lat:43.9844 Lon:-88.5570 Hdg:005 Trk:360 Spd:121 Alt:4500"},
        {36000, "ONLINE: 10:00 Lat:43.9844 Lon:-88.5570 Hdg:005 Trk:360 Spd:121 Alt:4500"},
        {301, nullptr},
        {450, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upTime);
        // The coming second adds one, so the pass sees exactly the up time of the case.
        G_upTime = c.upTime - 1;
        const size_t before = Log().size();
        NextSecond();
        ASSERT_EQ(G_upTime, c.upTime);
        const std::string added = Log().substr(before);
        if (c.line == nullptr) {
            EXPECT_EQ(added.find("ONLINE:"), std::string::npos) << added;
        } else {
            // Position 0 means the ONLINE line is the first thing logged in this second. What
            // follows the " @" is left open.
            EXPECT_EQ(added.find(std::string(c.line) + " @"), 0u) << added;
            EXPECT_EQ(added.back(), '\n');
        }
    }
}

// ---- the once-per-second block ----

TEST_F(TasksTest, OncePerSecondBlockRunsOnlyOnANewSecond) {
    struct Case {
        const char* name;
        int32_t hwMode;
        int32_t netMode;
        int32_t flapEnable;
        int32_t aux[3];      // ELEV_TRIM, AIL_TRIM, FLAP_ANG countdowns after the second
        int32_t show;        // G_trimFlapShow after the second
    };
    // An own engine counts 2, 0, 5 down to 1, 0, 4, with zero staying at zero, and shows the sum,
    // 5. Data from the link is summed as it came, giving 7. With flaps at 2 the countdowns still
    // run but the result is 1, not 5. Without an engine nothing is touched.
    const Case cases[] = {
        {"counting down", INTERNAL, NET_TXD, 1, {1, 0, 4}, 5},
        {"engine data from the link", INTERNAL, NET_RCV, 1, {2, 0, 5}, 7},
        {"flaps always shown", INTERNAL, NET_OFF, 2, {1, 0, 4}, 1},
        {"no engine", OFFLINE, NET_TXD, 1, {2, 0, 5}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G_modules[MOD_ENG].hwMode = c.hwMode;
        G_modules[MOD_ENG].netMode = c.netMode;
        G_modules[MOD_ENG].netState = 0;
        G_instLimits[FLAP_ANG].ENABLE = c.flapEnable;
        G_instValue[ELEV_TRIM].auxValue = 2;
        G_instValue[AIL_TRIM].auxValue = 0;
        G_instValue[FLAP_ANG].auxValue = 5;
        // None of the cases with an engine gives -1, so finding it afterwards means the block did
        // not write the value.
        G_trimFlapShow = -1;
        // Within the second: nothing.
        TickAdvanceManual(16384);
        // Two steps of 16384 ticks make one second, so every case begins and ends on a second's
        // boundary and the first half must change nothing.
        TaskSystem();
        EXPECT_EQ(+G_instValue[ELEV_TRIM].auxValue, 2);
        EXPECT_EQ(G_trimFlapShow, -1);
        // The second: once, and the flag is consumed.
        TickAdvanceManual(16384);
        TaskSystem();
        EXPECT_EQ(G_newSecond, 0);
        // The unary plus hands EXPECT_EQ a copied value instead of a reference to the field.
        EXPECT_EQ(+G_instValue[ELEV_TRIM].auxValue, c.aux[0]);
        EXPECT_EQ(+G_instValue[AIL_TRIM].auxValue, c.aux[1]);
        EXPECT_EQ(+G_instValue[FLAP_ANG].auxValue, c.aux[2]);
        EXPECT_EQ(G_trimFlapShow, c.show);
        TaskSystem();
        EXPECT_EQ(+G_instValue[FLAP_ANG].auxValue, c.aux[2]) << "the same second again: no second count";
    }
}

// The AHRS's alignment counter counts the clock's seconds in the pass that
// steps the clock, unless the attitude comes from the other display.
TEST_F(TasksTest, AlignmentProgressCountsEachSecondOfTheClock) {
    const struct {
        const char* name;
        int32_t netMode;
        int32_t after;  // alignProgress after the second
    } cases[] = {
        {"own attitude", NET_TXD, 8},
        {"attitude off the link", NET_OFF, 8},
        {"attitude from the other display", NET_RCV, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        G_modules[MOD_AHRS].netMode = c.netMode;
        // 7 is just a starting value: 8 means one second was counted, 7 that none was.
        G_Ahrs.alignProgress = 7;
        TickAdvanceManual(16384);
        TaskSystem();
        EXPECT_EQ(+G_Ahrs.alignProgress, 7) << "within the second";
        TickAdvanceManual(16384);
        TaskSystem();
        EXPECT_EQ(+G_Ahrs.alignProgress, c.after);
        TaskSystem();
        EXPECT_EQ(+G_Ahrs.alignProgress, c.after) << "the same second again";
    }
}

// Countdowns received from the other display may be anything: their sum
// saturates.
TEST_F(TasksTest, TrimFlapShowSaturatesHostileCountdowns) {
    G_modules[MOD_ENG].hwMode = INTERNAL;
    G_modules[MOD_ENG].netMode = NET_RCV;
    // Plain 32-bit wrapping would turn the first sum into 2147483645 and the second into -5, both
    // plausible-looking numbers, so the exact limits are expected. With NET_RCV the countdowns are
    // added as they were received, not counted down first.
    struct Case {
        int32_t aux[3];
        int32_t show;
    } cases[] = {
        {{INT32_MAX, INT32_MAX, INT32_MAX}, INT32_MAX},
        {{INT32_MIN, INT32_MIN, -5}, INT32_MIN},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            G_instLimits[ELEV_TRIM + i].ENABLE = 1;
            G_instValue[ELEV_TRIM + i].auxValue = c.aux[i];
        }
        NextSecond();
        EXPECT_EQ(G_trimFlapShow, c.show);
    }
}

// ---- the weather clock ----

TEST_F(TasksTest, WeatherTimeTakesTheStatusSecondsAndMicroseconds) {
    struct Case {
        int32_t device;     // 1 XM, 2 FIS-B
        int32_t sec, usec;  // the status record's time
        uint32_t age;       // ticks since it arrived
        int32_t wxSec, wxUsec;
    };
    // The record's age is added to its time. 750000 microseconds plus 16384 ticks, half a second,
    // is 1250000, which carries into the next second and leaves 250000. In the third row -250000
    // borrows a second and becomes 750000.
    const Case cases[] = {
        {1, 1700000000, 750000, 16384, 1700000001, 250000},
        {1, 1700000000, 250000, 0, 1700000000, 250000},
        {2, 1700000000, -250000, 0, 1699999999, 750000},  // microseconds may be negative
        {2, 1700000000, 0, 8192, 1700000000, 250000},
    };
    G_modules[MOD_WX].hwMode = EXTERNAL;
    G_upTime = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " " << c.usec << " " << c.age);
        // A fresh state keeps the time worked out for one case from passing as the result of the
        // next.
        G_Wx = WX_STATE{};
        G_mapWeatherDevice = c.device;
        XM_STATUS& status = c.device == 1 ? G_Wx.xmStatus : G_Wx.fisbStatus;
        status.time = c.sec;
        status.usec = c.usec;
        (c.device == 1 ? G_Wx.xmStatusTick : G_Wx.fisbStatusTick) = GetNowTicks() - c.age;
        G_Wx.statusValid = 1;
        // Just the weather task runs and the clock stands still, so the age is exactly the one in
        // the table.
        RunTaskNamed("TaskWeather");
        EXPECT_EQ(G_Wx.Time.sec, c.wxSec);
        EXPECT_EQ(G_Wx.Time.usec, c.wxUsec);
    }
    G_mapWeatherDevice = 0;
}


// ---- traffic ----

// A local traffic source has its block built (ADS-B) or aged (TCAS) once
// more than 0.1 s has passed, in every system mode, the replay of a recording
// included; a block taken from the link is left as it came.
TEST_F(TasksTest, LocalTrafficBlocksAreBuiltAndAgedInEveryMode) {
    const int32_t savedMapReady = G_mapReady;
    G_mapReady = 1;
    struct Case {
        const char* what;
        uint8_t mode;
        bool local;
    };
    const Case cases[] = {{"normal", SYSMODE_NORMAL, true},
                          {"replay of a recording", SYSMODE_PLAYBACK, true},
                          {"block from the link", SYSMODE_NORMAL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G_NVRam.systemMode = c.mode;
        ResetGdl90State();
        ResetTcasState();
        ResetTrafficBlocks();
        MODULE_CFG& m = G_modules[MOD_TRAFFIC];
        m.netMode = NET_RCV;
        m.netState = 2;
        m.tick[4] = 0;
        // ADS-B: a traffic report from the receiver makes it the local source.
        std::vector<uint8_t> frame{0x7E, 20};
        const std::vector<uint8_t> report = traffictest::TrafficReport(0xAB4549, 0.05, 0.05, 5000, 32);
        frame.insert(frame.end(), report.begin(), report.end());
        // The frame goes straight to the traffic decoder, with zeros in the two bytes where GDL 90
        // has its checksum; the count checked below shows that the report was taken.
        frame.insert(frame.end(), {0, 0, 0x7E});
        GDL90_Traffic(frame.data(), static_cast<int32_t>(frame.size()));
        ASSERT_EQ(G_adsbLink.count, 1u);
        // With the own ship at the target's position the distance is zero, so the target cannot be
        // dropped for being far away.
        G_adsbLink.ownLat = G_adsbLink.targets[0].lat;  // the own ship beside it
        G_adsbLink.ownLon = G_adsbLink.targets[0].lon;
        // The report has just made this unit the source, so the link case has to hand the module
        // back to the link afterwards.
        if (!c.local) {
            m.netMode = NET_RCV;
            m.netState = 2;
        }
        TickAdvanceManual(3278);
        RunTaskNamed("TaskTraffic");
        EXPECT_EQ(G_trafficAdsb.count, c.local ? 1 : 0);
        // Emptying the block makes a new build visible. The 0.1 s runs from the build just seen:
        // 3277 ticks later the block is still empty, and one more tick fills it again.
        ResetTrafficBlocks();
        TickAdvanceManual(3277);
        RunTaskNamed("TaskTraffic");
        EXPECT_EQ(G_trafficAdsb.count, 0) << "not yet due";
        TickAdvanceManual(1);
        RunTaskNamed("TaskTraffic");
        EXPECT_EQ(G_trafficAdsb.count, c.local ? 1 : 0);

        // TCAS: an intruder silent for more than 10 s leaves the block.
        m.tick[4] = 2;
        G_tcas.count = 1;
        G_tcas.intruders[0].valid = 1;
        G_tcas.intruders[0].time = GetNowTicks();
        G_trafficTcas.count = 1;
        // 327681 is ten seconds of 32768 ticks plus one, the first tick at which the intruder is
        // too old. In the link case the block must keep its count of 1.
        TickAdvanceManual(327681);
        RunTaskNamed("TaskTraffic");
        EXPECT_EQ(G_trafficTcas.count, c.local ? 0 : 1);
    }
    ResetGdl90State();
    ResetTcasState();
    ResetTrafficBlocks();
    G_mapReady = savedMapReady;
}

}  // namespace

TEST_F(TasksTest, AhrsPowerComesBackHalfASecondAfterItWentOff) {
    // The GPIO's directory is made under the temporary root, so switching the pin does not depend
    // on the machine's own hardware.
    ASSERT_EQ(system(("mkdir -p " + root_.Path("/sys/class/gpio/gpio180")).c_str()), 0);
    G_Serial[kPort].func = 1;  // the 'UU'-packet AHRS
    // The pin starts high so that the drop to 0 is seen to come from DisableAhrsPower.
    SetGpio(180, 1);
    DisableAhrsPower(kPort);
    EXPECT_EQ(G_gpioValues[180], 0);
    TickAdvanceManual(16384);  // not more than 0.5 s yet
    // At exactly 16384 ticks the power must still be off; the system task switches it on in the
    // pass one tick later, with no further call from the test.
    TaskSystem();
    EXPECT_EQ(G_gpioValues[180], 0);
    EXPECT_EQ(G_AhrsStatus.powerOff, 1);
    TickAdvanceManual(1);
    TaskSystem();
    EXPECT_EQ(G_gpioValues[180], 1);
    EXPECT_EQ(G_AhrsStatus.powerOff, 0);
    EXPECT_NE(Log().find("INFO: Disable AHRS Power\n"), std::string::npos);
    EXPECT_NE(Log().find("INFO: Enable AHRS Power\n"), std::string::npos);
    // The power and alignment state lies outside what TearDown restores.
    ResetAhrsState();
}
