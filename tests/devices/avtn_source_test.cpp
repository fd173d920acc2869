// The aviation-format source and output: one block converted into the source
// record, the time-out and clearing on the manual clock, the route windows,
// the output block with its fall-backs and altitude item, and the output
// parsed back through the framer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/devices/avtn_fixture.h"

namespace {
// The clock runs 32768 ticks a second, so 50 ms is 1638.4 ticks, cut to 1638.
constexpr uint32_t kTick50ms = 1638;
// Angles are degrees, then hundredths of a minute: 33 1234 becomes 33 + 1234 * 0.0001666 =
// 33.2055844. The T item gives a healthy status, which is why the status V test builds its block
// without this string.
const std::string kFix = "AN 33 1234\rBW 118 0600\rC271\rD145\rT---------\rz04500\r";

// Most tests go through two stages: a fed message fills the port's parsed block, and an update
// converts that block into the source record. The block outlives the message, so items left out of
// a later block keep their earlier values. The output tests run the other way, from the records to
// the text sent on the port.
class AvtnSourceTest : public AvtnTest {
protected:
    static uint32_t Flags() { return Src()->gpsFlags; }
    // A block, then one update.
    static void Second(const std::string& items) {
        // The clock moves only after the update, so the update sees items of age zero, and
        // consecutive calls are one second apart.
        Feed(Block(items));
        Update();
        Advance(32768);
    }
    static std::string Ident(int n) {
        char id[8];
        snprintf(id, sizeof id, "W%02d", n);
        return id;
    }
};

TEST_F(AvtnSourceTest, OneBlockIntoTheRecord) {
    Second(kFix + "E00123\rGR0150\rI0905\rKOSI\rL1234\rl001234\r" + RouteItem(1, "KSQL", 33.5, -118.5) +
           RouteItem(2, "OSI", 33.4, -118.2, true));
    const NAV_SOURCE* s = Src();
    EXPECT_NEAR(s->lat, 33.2055844, 1e-5);
    EXPECT_NEAR(s->lon, -118.09996, 1e-5);
    EXPECT_EQ(+s->trackMag, 2710);
    // West variation counts as positive here, so true track is magnetic minus variation; the added
    // 3600 keeps the remainder from going negative.
    EXPECT_EQ(+s->trackTrue, (2710 + 3600 - s->magVar) % 3600);
    EXPECT_EQ(+s->gndSpeed, 1450);
    // Cross-track is in hundredths and negative to the right of course: R0150 is 1.50 right, hence
    // -150.
    EXPECT_EQ(+s->xtk, -150);
    EXPECT_EQ(+s->dtk, 905);
    // The course set for display is whole degrees, so 90.5 is expected to round up to 91.
    EXPECT_EQ(+s->obsCourse, 91);
    EXPECT_EQ(+s->brgToWpt, 1234);
    EXPECT_EQ(+s->distToWpt, 123);
    EXPECT_EQ(+s->distToDest, 1234);
    EXPECT_EQ(+s->gpsAlt, 4500);
    EXPECT_STREQ(s->wptId, "OSI");
    // valid, identifier, fix, origin, waypoint, desired track, terminal, integrity, usable
    EXPECT_EQ(Flags(), 0x1u | 0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x1000 | 0x2000);
    EXPECT_EQ(+s->cdiScale, 100);
    EXPECT_GT(+s->eteSec, 0);
    EXPECT_NEAR(s->fromLat, 33.5, 1e-4);
    EXPECT_NEAR(s->wptLon, -118.2, 1e-3);
    EXPECT_EQ(+s->vdevWord, 79u);
    EXPECT_EQ(+s->rollSteerWord, 81u);
    EXPECT_EQ(G_Serial[kPort].msgParsed, 0);

    // Left of course; a course set on the display; no identifier.
    NavSource(0)->obsMode = 1;
    NavSource(0)->obsCourse = 45;
    Second("GL0150\rK---\r" + kFix);
    EXPECT_EQ(+Src()->xtk, 150);
    EXPECT_EQ(+Src()->dtk, 450);
    EXPECT_EQ(Src()->wptId[0], '\0');
    // Bit 0x2 goes with the blanked identifier, while 0x40 stays because a desired track still
    // exists.
    EXPECT_EQ(Flags() & 0x42, 0x40u);
}

TEST_F(AvtnSourceTest, StatusVKeepsTheDataButNotItsIntegrity) {
    Second("AN 33 1234\rBW 118 0600\rS----f\rz04500\r");
    EXPECT_EQ(Flags() & 0x3001, 0x1u);
    // The block did carry z04500, but under status V the record shows 32767, the value for no
    // altitude.
    EXPECT_EQ(+Src()->gpsAlt, 32767);
    Second("T---------\r");
    EXPECT_EQ(Flags() & 0x3001, 0x3001u);
    // This block has no altitude item; 4500 comes from the one parsed before, so status V must not
    // erase it from the block.
    EXPECT_EQ(+Src()->gpsAlt, 4500);
}

TEST_F(AvtnSourceTest, SilenceLogsOnceAndClearsOnTheSixthInvalidCall) {
    Second(kFix);
    Advance(0x50000);
    Update();  // 10 s and more since the last item: the first invalid call
    EXPECT_EQ(Count(Log(), "GPS AVIATION: Message Timeout @"), 1u);
    EXPECT_EQ(Count(Log(), "GPS AVIATION: Data Invalid @"), 1u);
    // Calls two to five must leave the old values in place; only the sixth invalid call in a row
    // clears them.
    for (int call = 2; call <= 5; ++call) {
        Advance(kTick50ms);
        Update();
    }
    EXPECT_EQ(Log().find("MemSet"), std::string::npos);
    EXPECT_EQ(+Src()->gndSpeed, 1450);  // still there, marked invalid
    Advance(kTick50ms);
    Update();
    EXPECT_EQ(Count(Log(), "GPS AVAIATION: MemSet @"), 1u);
    EXPECT_EQ(+Src()->gndSpeed, 0);
    EXPECT_EQ(+Src()->gpsAlt, 32767);
    EXPECT_EQ(+Src()->cdiScale, 200);
    // Thirty more seconds of silence must add no line, since each message belongs to the
    // transition and not to the state.
    for (int i = 0; i < 600; ++i) {
        Advance(kTick50ms);
        Update();
    }
    EXPECT_EQ(Count(Log(), "GPS AVIATION: Message Timeout @"), 1u);
    EXPECT_EQ(Count(Log(), "GPS AVIATION: Data Invalid @"), 1u);
    EXPECT_EQ(Count(Log(), "MemSet"), 1u);

    // Silent from start: nothing is ever cleared or logged.
    TearDown();
    SetUp();
    // The count is taken after the second set-up, so the check holds whether or not the log still
    // has the earlier lines.
    const size_t lines = Count(Log(), "GPS AVIA");
    for (int i = 0; i < 100; ++i) {
        Advance(kTick50ms);
        Update();
    }
    EXPECT_EQ(Count(Log(), "GPS AVIA"), lines);
}

TEST_F(AvtnSourceTest, RouteWindowFollowsTheActiveWaypoint) {
    struct Case {
        // The active index counts from 0, so 18 means the item numbered 19; first is the index at
        // which the expected window starts.
        int entries, active, first;
    } cases[] = {{20, 18, 8}, {26, 25, 16}, {20, 16, 0}, {12, 11, 0}, {31, 30, 16}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        std::string items = kFix;
        for (int n = 1; n <= c.entries; ++n)
            items += RouteItem(n, Ident(n).c_str(), 30 + n * 0.1, -100 - n * 0.1, n == c.active + 1);
        Second(items);
        const NAV_SOURCE* s = Src();
        // The record holds at most 15 points: 20 entries from index 8 show 12, while 20 from index
        // 0 are cut to 15.
        const int shown = c.entries - c.first < 15 ? c.entries - c.first : 15;
        EXPECT_EQ(+s->routeCount, shown) << c.entries << "/" << c.active;
        EXPECT_STREQ(s->route[0].id, Ident(c.first + 1).c_str()) << c.entries << "/" << c.active;
        EXPECT_EQ(s->route[0].flags >> 3, c.first) << c.entries << "/" << c.active;
        // With 20 entries and index 16 active, the window 0 to 14 doesn't reach the active point,
        // so there is no flag to check. The position checks below still apply, because the
        // waypoint comes from the whole route and not from the window.
        if (c.active - c.first < 15) {
            EXPECT_EQ(s->route[c.active - c.first].flags & 3, 3) << c.entries << "/" << c.active;
        }
        EXPECT_NEAR(s->wptLat, 30 + (c.active + 1) * 0.1, 1e-3);
        EXPECT_NEAR(s->fromLon, -100 - c.active * 0.1, 1e-3);
    }
}

TEST_F(AvtnSourceTest, OutputFallBacksWithNothingValid) {
    G_modules[MOD_AIR].hwMode = OFFLINE;
    SendAviationData(kPort);
    const std::string none =
        "\x02z\r\nAN 00 0000\r\nBE 000 0000\r\nC000\r\nD000\r\nE00000\r\nGL0000\r\nI0000\r\nK     \r\n"
        "L0000\r\nQE000\r\nS----f\r\nT---------\r\nl00000\r\nw01\r\n\x03";
    EXPECT_EQ(Sent(), none);
    G_Nav.flags = 0x10;  // the heading bug on
    G_Nav.hdgBug = 270;
    SendAviationData(kPort);
    // The file keeps growing, so the search starts after the first block. The bug's 270 degrees go
    // out in tenths, as both desired track and bearing.
    EXPECT_NE(Sent().find("I2700\r\nK     \r\nL2700\r\n", none.size()), std::string::npos);
}

TEST_F(AvtnSourceTest, AltitudeItem) {
    struct Case {
        int32_t hwMode, netMode, validCount, sensorValid, altitude;
        const char* item;
    } cases[] = {
        {INTERNAL, NET_OFF, 40, 1, 4567, "\x02z04570\r\n"},
        {INTERNAL, NET_TXD, 40, 1, 4564, "\x02z04560\r\n"},
        {INTERNAL, NET_OFF, 40, 1, -50, "\x02z00000\r\n"},
        {INTERNAL, NET_OFF, 40, 1, 123456, "\x02z99999\r\n"},
        {OFFLINE, NET_OFF, 40, 1, 4567, "\x02z\r\n"},
        {INTERNAL, NET_OFF, 0, 1, 4567, "\x02z\r\n"},   // stale air data
        {INTERNAL, NET_OFF, 40, 0, 4567, "\x02z\r\n"},  // the altitude sensor out of range
        {INTERNAL, NET_RCV, 40, 0, 4567, "\x02z04570\r\n"},  // received: the other display's sensor
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        G_modules[MOD_AIR].hwMode = c.hwMode;
        G_modules[MOD_AIR].netMode = c.netMode;
        G_AirData.validCount = c.validCount;
        G_AirData.altitude = c.altitude;
        G_instValue[ALTITUDE].sensorValid = static_cast<int8_t>(c.sensorValid);
        SendAviationData(kPort);
        // A match at position 0 is required, as the altitude item leads the block; the message
        // skips the STX.
        EXPECT_EQ(Sent().rfind(c.item, 0), 0u) << c.item + 1;
    }
}

TEST_F(AvtnSourceTest, OutputParsedBackGivesTheSnapshotAndRoute) {
    NAV_SOURCE* r = Src();
    // Bit 0x10, the origin, is left out on purpose; it has to reappear after parsing, because the
    // route has a point before the active one.
    r->gpsFlags = 0x3063;
    r->dtk = 1234;
    r->xtk = -150;
    r->brgToWpt = 1250;
    r->distToWpt = 123;
    r->distToDest = 456;
    r->magVar = -150;
    std::memcpy(r->wptId, "OSI\0\0\0\0", 8);
    const ROUTE_POINT route[3] = {{1, "KSQL", 37.5f, -122.25f}, {1 | 2 | 4 | 1 << 3, "OSI", 37.3925f, -122.2813f},
                                  {1 | 2 << 3, "KMRY", 36.587f, -121.843f}};
    r->routeCount = 3;
    std::memcpy(r->route, route, sizeof route);
    SVN_DATA& fd = G_FlightData;
    fd.gpsValid = 1;
    fd.gpsFlags = 0x3009;
    // Positions in the flight data are degrees times 2^18; 37.45 degrees is 37 degrees 27.00
    // minutes, sent as 37 2700.
    fd.gpsLat = static_cast<int32_t>(37.45 * 262144);
    fd.gpsLon = static_cast<int32_t>(-122.3 * 262144);
    fd.gpsTrack = 123.4f;
    fd.gpsSpeed = 145.6f;
    fd.gpsMagVar = -15.0f;
    AirData(4567);
    SendAviationData(kPort);

    const std::string out = Sent();
    ASSERT_GT(out.size(), 118u);
    EXPECT_EQ(out.front(), '\x02');
    EXPECT_EQ(out.back(), '\x03');
    for (const char* item : {"z04570\r\n", "AN 37 2700\r\n", "BW 122 1800\r\n", "C123\r\n", "D146\r\n", "E00123\r\n",
                             "GR0150\r\n", "I1234\r\n", "KOSI\r\n", "L1250\r\n", "QE150\r\n", "S-----\r\n", "l00456\r\n"})
        EXPECT_NE(out.find(item), std::string::npos) << item;
    // Three route items, the second the active one of odd parity; the
    // variation x 1.6 in two bytes, high first.
    const size_t w2 = out.find("w02");
    ASSERT_NE(w2, std::string::npos);
    EXPECT_EQ(out.substr(w2 + 4, 5), "OSI  ");
    // Number 2 plus the active bit 0x20 is 0x22 with two bits set, so 0x40 is added to make three.
    EXPECT_EQ(static_cast<uint8_t>(out[w2 + 3]), 0x62);
    EXPECT_EQ(static_cast<uint8_t>(out[w2 + 16]), 0xFF);
    // -150 tenths * 1.6 is -240, which is 0xFF10 in two bytes.
    EXPECT_EQ(static_cast<uint8_t>(out[w2 + 17]), 0x10);
    EXPECT_EQ(out.substr(out.size() - 3), "\r\n\x03");
    // STX, the fourteen text items in order, three route items of 20 bytes and ETX; a changed item
    // width shows up here even if its text is still found.
    EXPECT_EQ(out.size(), 1 + 8 + 12 + 13 + 6 + 6 + 8 + 8 + 7 + 6 + 7 + 7 + 8 + 12 + 8 + 3 * 20 + 1u);

    // Back in through the framer of a port that reads the format.
    ClearNavData();
    AssignNavSources();
    ResetAvtnState();
    ResetNavUpdateState();
    for (int i = 0; i < 3; ++i) {
        SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(out.data()), static_cast<int32_t>(out.size()));
        PollSerialFramers();
    }
    EXPECT_EQ(G_Serial[kPort].msgParsed, 1);
    Update();
    const NAV_SOURCE* s = Src();
    EXPECT_NEAR(s->lat, 37.45, 0.001);
    EXPECT_NEAR(s->lon, -122.3, 0.001);
    // Whole degrees and knots are all the format carries: 123.4 comes back as 123.0 and 145.6 as
    // 146.0.
    EXPECT_EQ(+s->trackMag, 1230);
    EXPECT_EQ(+s->gndSpeed, 1460);
    EXPECT_EQ(+s->gpsAlt, 4570);
    EXPECT_STREQ(s->wptId, "OSI");
    EXPECT_EQ(+s->dtk, 1234);
    EXPECT_EQ(+s->xtk, -150);
    EXPECT_EQ(s->gpsFlags & 0x3073, 0x3073u);
    ASSERT_EQ(+s->routeCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(+s->route[i].flags, +route[i].flags) << i;
        EXPECT_STREQ(s->route[i].id, route[i].id) << i;
        EXPECT_NEAR(s->route[i].lat, route[i].lat, 0.001) << i;
        EXPECT_NEAR(s->route[i].lon, route[i].lon, 0.001) << i;
    }
}

}  // namespace
