// The GNAV source of an ARINC adapter: the NAV part, the GPS part with its
// position settling and miss rule, the CDI flags, the time-outs and MemSet
// lines on the manual clock, and the aviation-format companion with its route.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "mapdata/mapdb.h"
#include "map/map_page.h"
#include "tests/devices/arinc_fixture.h"
#include "tools/mapdb/mapwriter.h"
#include "ui/softkeys.h"

using arinctest::Bnr;
using arinctest::Frame;
using arinctest::Word;

namespace {
constexpr uint32_t kTick50ms = 1638;

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

int32_t Deg20(double degrees) { return static_cast<int32_t>(std::lround(degrees * 1048576.0 / 180.0)); }

// 110.50 MHz (a localizer with flag16), bearing and deviations.
std::string V1(bool loc, int32_t bearing, int32_t locDev, int32_t gsDev) {
    const uint32_t freq = 1u << 29 | 5u << 21 | (loc ? 0x10000u : 0);
    return Frame('V', 1, {Word(034, freq), Bnr(0100, 0, 12), Bnr(0173, locDev, 12), Bnr(0174, gsDev, 12),
                          Bnr(0222, bearing, 12), Word(0371, 0)});
}

struct Gps {
    uint32_t discrete = 0;      // label 0261 bits
    uint32_t part = 1;          // label 0100 bits 14-15: 1 GPS, 2 NAV
    int32_t latScale = 0;       // label 0326 raw
    double lat = 47.5, lon = -122.25;
    bool position = true;
};
std::string G1(const Gps& g) {
    return Frame('G', 1, {Word(0261, g.discrete), Bnr(0100, 0, 12) | g.part << 14 | 1u << 13, Bnr(0114, 1024, 12),
                          Bnr(0115, 2048, 12), Bnr(0116, 256, 15), Bnr(0117, 40, 14), Bnr(0326, g.latScale, 15),
                          Bnr(0327, 1600, 15), Bnr(0121, 1000, 14)});
}
std::string G2(const Gps& g) {
    return Frame('G', 2, {Bnr(0310, Deg20(g.lat), 20), Bnr(0311, Deg20(g.lon), 20), Bnr(0320, 0, 15),
                          Bnr(0312, 960, 15), Bnr(0313, 1024, 12), Bnr(0251, 400, 15), Bnr(0252, 0, 9)});
}

class ArincSourceTest : public ArincTest {
protected:
    // One 50-ms pass: the messages, then the update of the port.
    static void Pass(const std::vector<std::string>& msgs, int port = kPort) {
        for (const std::string& m : msgs) Feed(m, port);
        Update(port);
        Advance(kTick50ms);
    }
    static void GpsPasses(int n, const Gps& g = Gps{}) {
        for (int i = 0; i < n; ++i) Pass({G1(g), G2(g)});
    }
    static uint32_t Flags(int slot = 0) { return Src(slot)->gpsFlags; }
};

TEST_F(ArincSourceTest, NavPartVorAndGlideslope) {
    struct Case {
        int obs, bearing, gs;
        int wantGs;
        bool to;
        int cdiDev;
    } cases[] = {
        {90, 2048, 1536, 120, true, 0},    // 300 % decoded: full deflection
        {90, 2048, -1536, -120, true, 0},
        {90, 2048, 256, 29, true, 0},
        {270, 2048, 0, 0, false, 0},
        {100, 2048, 0, 0, true, -100},
    };
    for (const Case& c : cases) {
        Src()->obs = static_cast<int16_t>(c.obs);
        Pass({V1(false, c.bearing, 0, c.gs)});
        const NAV_SOURCE& s = *Src();
        EXPECT_EQ(+s.gsDev, c.wantGs) << c.gs;
        EXPECT_EQ(+s.navFlags & 0x60, 0x60) << c.gs;
        EXPECT_EQ((s.navFlags & 0x10) != 0, c.to) << c.obs;
        EXPECT_EQ((s.navFlags & 0x08) != 0, !c.to) << c.obs;
        EXPECT_EQ(+s.cdiDev, c.cdiDev) << c.obs;
        EXPECT_EQ(+s.brgToStation, 900);
        EXPECT_EQ(+s.navFlags & 0x1705, 0x1701);  // valid, deviation, present, bearing, id; not a localizer
        EXPECT_EQ(+s.freqMhz, 110);
        EXPECT_EQ(+s.freqKhz, 50);
        EXPECT_STREQ(s.navId, "****");
    }
}

TEST_F(ArincSourceTest, LocalizerCourseSeededOnceFromTheGpsCourse) {
    Gps nav;
    nav.part = 2;
    Src()->obsMode = 1;
    Src()->obsCourse = 123;
    G_softkeyRefresh = 0;
    Pass({G1(nav), G2(nav)});
    Pass({G1(nav), V1(true, 0, 300, 0)});
    NAV_SOURCE& s = *Src();
    EXPECT_EQ(+s.activePart, 2);
    EXPECT_EQ(G_Nav.flags & 2, 2);  // the CDI follows the navigator to its NAV part
    EXPECT_EQ(G_softkeyRefresh, 1);
    EXPECT_EQ(+s.navFlags & 0x104, 0x104);
    EXPECT_EQ(+s.cdiDev, 19);  // 29 x 0.66667
    EXPECT_EQ(+s.obs, 123);
    EXPECT_EQ(+G_Nav.locCourseSeeded[0], 1);
    s.obsCourse = 200;
    Pass({G1(nav), V1(true, 0, 300, 0)});
    EXPECT_EQ(+s.obs, 123);
    // Back on a VOR: the seed is cleared for the next localizer.
    Pass({G1(nav), V1(false, 0, 300, 0)});
    EXPECT_EQ(+G_Nav.locCourseSeeded[0], 0);
    // And to the GPS part: the CDI flag follows.
    Pass({G1(Gps{})});
    EXPECT_EQ(+s.activePart, 1);
    EXPECT_EQ(G_Nav.flags & 2, 0);
}

TEST_F(ArincSourceTest, PositionSettlesAfterTenReports) {
    GpsPasses(10);
    EXPECT_EQ(Flags() & 1, 1u);
    EXPECT_EQ(Flags() & 0x3000, 0u);
    GpsPasses(1);
    EXPECT_EQ(Flags() & 0x3008, 0x3008u);
    EXPECT_NEAR(Src()->lat, 47.5, 0.001);
    EXPECT_NEAR(Src()->lon, -122.25, 0.001);
    const NAV_SOURCE& s = *Src();
    EXPECT_EQ(+s.trackTrue, 450);
    EXPECT_EQ(+s.trackMag, (450 + s.magVar + 3600) % 3600);
    EXPECT_EQ(+s.gndSpeed, 1200);
    EXPECT_EQ(+s.distToWpt, 500);
    EXPECT_EQ(+s.xtk, -100);
    EXPECT_EQ(+s.dtk, (450 + s.magVar + 3600) % 3600);
    EXPECT_EQ(+s.rollSteerValid, 1);
    EXPECT_EQ(+s.vdev, 40);
    EXPECT_EQ(+s.vdevScale, 100);
    EXPECT_EQ(Flags() & 0x844, 0x844u);  // desired track, vertical deviation valid and usable
    // The integrity-failure discrete: bits 12 and 13 clear, one warning.
    Gps fail;
    fail.discrete = 1u << 26;
    GpsPasses(2, fail);
    EXPECT_EQ(Flags() & 0x3000, 0u);
    EXPECT_EQ(Occurrences(Log(), "WARNING: ARINC GPS_INTEG_FAIL @"), 1u);
    // A latitude past 90 is never stored.
    Gps off;
    off.lat = 120.0;
    GpsPasses(1, off);
    EXPECT_NEAR(Src()->lat, 47.5, 0.001);
    EXPECT_EQ(Flags() & 0x2000, 0u);
}

// Each adapter counts its own position reports: one losing its position
// leaves the other's integrity alone.
TEST_F(ArincSourceTest, TwoAdaptersLosePositionOneAfterTheOther) {
    G_Serial[3].func = 5;
    G_Serial[3].fpMsgParse = ParseArincMsg;
    AssignNavSources();
    const int portA = G_Nav.srcPort[0], portB = G_Nav.srcPort[1];
    ASSERT_EQ(G_Serial[portA].func, 5);
    ASSERT_EQ(G_Serial[portB].func, 5);
    const Gps g;
    auto both = [&](bool aPos, bool bPos) {
        Feed(G1(g), portA);
        if (aPos) Feed(G2(g), portA);
        Update(portA);
        Feed(G1(g), portB);
        if (bPos) Feed(G2(g), portB);
        Update(portB);
        Advance(kTick50ms);
    };
    for (int i = 0; i < 12; ++i) both(true, true);
    ASSERT_EQ(Flags(0) & 0x2000, 0x2000u);
    ASSERT_EQ(Flags(1) & 0x2000, 0x2000u);
    // A loses its position (5 s stale, then ten misses); B stays usable throughout.
    for (int i = 0; i < 130; ++i) {
        both(false, true);
        ASSERT_EQ(Flags(1) & 0x2000, 0x2000u) << i;
    }
    EXPECT_EQ(Flags(0) & 0x3000, 0u);
    // Then B, while A's returns: A settles over its own ten reports, B clears.
    for (int i = 0; i < 130; ++i) {
        both(true, false);
        if (i < 10) {
            EXPECT_EQ(Flags(0) & 0x2000, 0u) << i;
        }
    }
    EXPECT_EQ(Flags(0) & 0x2000, 0x2000u);
    EXPECT_EQ(Flags(1) & 0x3000, 0u);
}

TEST_F(ArincSourceTest, CdiScaleByPhaseWhenTheLateralScaleIsZero) {
    struct Case {
        uint32_t phase;
        int32_t latScale;
        int want;
    } cases[] = {{0, 0, 200}, {1, 0, 100}, {2, 0, 30}, {2, 384, 150}, {0, -384, 150}};
    for (const Case& c : cases) {
        Gps g;
        g.discrete = c.phase << 27;
        g.latScale = c.latScale;
        GpsPasses(1, g);
        EXPECT_EQ(+Src()->cdiScale, c.want) << c.phase << " " << c.latScale;
        EXPECT_EQ((Flags() >> 7) & 3, c.phase);
    }
}

TEST_F(ArincSourceTest, ApproachTypeAndDiscretesFromLabel261) {
    struct Case {
        uint32_t d1, d5;
        uint32_t type;
    } cases[] = {{1, 1, 1}, {2, 1, 2}, {4, 1, 4}, {5, 1, 5}, {3, 1, 0}, {5, 0, 0}};
    for (const Case& c : cases) {
        Gps g;
        g.discrete = c.d1 << 19 | c.d5 << 25 | 1u << 22;
        GpsPasses(1, g);
        EXPECT_EQ((Flags() >> 14) & 7, c.type) << c.d1 << c.d5;
        EXPECT_EQ((Flags() >> 17) & 1, c.d5);
        EXPECT_EQ((Flags() >> 18) & 7, c.d1);
        EXPECT_EQ((Flags() >> 22) & 1, 1u);
    }
}

// Both parts lose their data at once: the NAV part is cleared 10 s later and
// spends the shared good-update count, so the GPS part keeps its values.
TEST_F(ArincSourceTest, TimeOutsAndMemSetLines) {
    for (int i = 0; i < 12; ++i) Pass({V1(false, 2048, 0, 0), G1(Gps{}), G2(Gps{})});
    ASSERT_EQ(Src()->navFlags & 1, 1);
    ASSERT_EQ(Flags() & 0x2001, 0x2001u);
    for (int i = 0; i < 30 * 20; ++i) Pass({});
    const std::string log = Log();
    EXPECT_EQ(Occurrences(log, "VOR ARINC: Freq Message Timeout @"), 1u);
    EXPECT_EQ(Occurrences(log, "GPS ARINC: Flags Message Timeout @"), 1u);
    EXPECT_EQ(Occurrences(log, "ARINC_VOR: MemSet @"), 1u);
    EXPECT_EQ(Occurrences(log, "ARINC_GPS: MemSet @"), 0u);
    EXPECT_EQ(+Src()->navFlags, 0);
    EXPECT_EQ(Flags() & 1, 0u);
    EXPECT_NEAR(Src()->lat, 47.5, 0.001);

    // The GPS part alone silent while the NAV part goes on: cleared 10 s on.
    for (int i = 0; i < 12; ++i) Pass({V1(false, 2048, 0, 0), G1(Gps{}), G2(Gps{})});
    for (int i = 0; i < 15 * 20; ++i) Pass({V1(false, 2048, 0, 0)});
    EXPECT_EQ(Occurrences(Log(), "ARINC_GPS: MemSet @"), 1u);
    EXPECT_EQ(+Src()->lat, 0.0f);
    EXPECT_EQ(+Src()->gpsAlt, 32767);
    EXPECT_EQ(+Src()->navFlags & 1, 1);
}

class ArincCompanionTest : public ArincSourceTest {
protected:
    void SetUp() override {
        ArincSourceTest::SetUp();
        AVTN_BLOCK& a = G_AvtnBlk[0];
        a.valid = 1;
        a.altitude = 4500;
        std::strncpy(a.destId, "KXYZ", sizeof a.destId);
    }
    // Entries at the given indexes with their sequence numbers; the entry at
    // `active` is the active one.
    static void Route(const std::vector<int>& seqs, int active) {
        AVTN_BLOCK& a = G_AvtnBlk[0];
        for (size_t i = 0; i < seqs.size(); ++i) {
            AVTN_ROUTE_WPT& w = a.wpt[i];
            w.present = 1;
            w.number = static_cast<uint8_t>(i + 1);
            w.flags = static_cast<uint8_t>(seqs[i] << 3 | (static_cast<int>(i) == active ? 4 : 0) | (i & 1) << 1);
            snprintf(w.ident, sizeof w.ident, "W%02d", seqs[i]);
            w.lat = 47.0f + static_cast<float>(i) * 0.01f;
            w.lon = -122.0f;
        }
        a.numRouteWpts = static_cast<uint8_t>(seqs.size());
        a.activeWpt = static_cast<uint8_t>(active);
    }
    static void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            G_AvtnBlk[0].tick = GetNowTicks();
            Pass({G1(Gps{}), G2(Gps{})});
        }
    }
    static int Seq(int record) { return Src()->route[record].flags >> 3; }
};

TEST_F(ArincCompanionTest, UnknownWaypointLeavesNoPositionAndNoRoute) {
    Passes(12);
    const NAV_SOURCE& s = *Src();
    EXPECT_EQ(+s.gpsAlt, 4500);
    EXPECT_STREQ(s.wptId, "KXYZ");
    EXPECT_EQ(Flags() & 0x32, 0x02u);
    EXPECT_EQ(+s.eteSec, -1);
    EXPECT_EQ(+s.routeCount, 0);
    // Silent for 10 s: one time-out line; the altitude is none again.
    for (int i = 0; i < 11 * 20; ++i) Pass({G1(Gps{}), G2(Gps{})});
    EXPECT_EQ(Occurrences(Log(), "GPS AVIATION: Message Timeout @"), 1u);
    EXPECT_EQ(+Src()->gpsAlt, 32767);
}

// Without route entries the identifier is looked up in the map database: a
// navaid there gives the waypoint, the leg origin 5 NM before it and the
// two-point route.
TEST_F(ArincCompanionTest, WaypointFromTheMapDatabase) {
    mapdb::Input in;
    in.name = "MAPUS arinc";
    in.effective = "01/01/2026";
    in.expiry = "02/01/2026";
    MAP_NAVAID n{};
    std::memcpy(n.ident, "BML", 3);
    n.lat = static_cast<int32_t>(47.75 * 262144.0);
    n.lon = static_cast<int32_t>(-122.0 * 262144.0);
    n.typeBits = 1;
    in.navaids.push_back(n);
    std::filesystem::create_directories(root_.Path("/home/root/map"));
    ASSERT_TRUE(mapdb::SaveUsSet(root_.Path("/home/root/map"), mapdb::WriteMap(in, nullptr)));
#if defined(COCKPIT_LAYER_map)
    ResetMapState();
#endif
    MapInit();
    std::strncpy(G_AvtnBlk[0].destId, "BML", sizeof G_AvtnBlk[0].destId);
    Passes(12);
    const NAV_SOURCE& s = *Src();
    EXPECT_EQ(Flags() & 0x72, 0x72u);  // identifier, waypoint, origin, desired track
    EXPECT_NEAR(s.wptLat, 47.75, 1e-4);
    EXPECT_NEAR(s.wptLon, -122.0, 1e-4);
    EXPECT_GT(+s.eteSec, 0);
    EXPECT_EQ(+s.routeCount, 2);
    EXPECT_STREQ(s.route[1].id, "BML");
#if defined(COCKPIT_LAYER_map)
    ResetMapState();
#endif
}

TEST_F(ArincCompanionTest, RouteWindowAroundTheActiveEntry) {
    std::vector<int> seqs;
    for (int i = 1; i <= 20; ++i) seqs.push_back(i);
    // Stored out of order: the sequence numbers decide the order.
    std::swap(seqs[2], seqs[17]);
    const int active = 14;  // sequence 15
    Route(seqs, active);
    Passes(12);
    const NAV_SOURCE& s = *Src();
    EXPECT_EQ(Flags() & 0x30, 0x30u);  // waypoint and leg origin from the route
    EXPECT_NEAR(s.wptLat, 47.14, 1e-4);
    EXPECT_NEAR(s.fromLat, 47.13, 1e-4);
    EXPECT_GT(+s.eteSec, 0);
    ASSERT_EQ(s.routeCount, 15);
    EXPECT_EQ(Seq(0), 5);
    EXPECT_EQ(Seq(10), 15);
    EXPECT_EQ(+s.route[10].flags & 3, 3);
    EXPECT_EQ(Seq(14), 19);
    EXPECT_STREQ(s.route[0].id, "W05");
}

// Sequence numbers with gaps and repeats: the present entries in the order
// of their numbers, gaps closed, repeats in entry order.
TEST_F(ArincCompanionTest, RouteWithGapsAndRepeats) {
    Route({7, 1, 3, 3, 0, 31}, 2);
    Passes(12);
    const NAV_SOURCE& s = *Src();
    ASSERT_EQ(s.routeCount, 6);
    const int want[] = {1, 0, 3, 3, 7, 31};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(Seq(k), want[k]) << k;
    EXPECT_EQ(+s.route[2].flags & 2, 2);
    // An active index past the 32 entries: no route entry is read for it.
    G_AvtnBlk[0].activeWpt = 200;
    Passes(2);
    EXPECT_EQ(Flags() & 0x20, 0u);
    EXPECT_EQ(+Src()->routeCount, 0);
}
}  // namespace
