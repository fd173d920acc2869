// The map's own navigation (INTFP): a direct-to's route and record against
// spherical formulas of the test's own, arming and leg sequencing, the
// demonstration restart, relocation in the simulated-GPS modes, the events it
// sends, the distance, the map source and the item accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "autopilot/ap_control.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapheader.h"
#include "map/map_page.h"
#include "svn/flightdata_merge.h"
#include "tests/map/mapdb_fixture.h"
#include "tests/support/test_support.h"
#include "ui/screen.h"

namespace {

// One minute of arc is one nautical mile on this sphere (180 * 60 / pi), so a degree of latitude
// is 60 NM. The distances worked out in the tests below rest on that.
constexpr double kR = 3437.7468;  // NM per radian
constexpr double kRad = M_PI / 180.0;

// One captured event, reduced to the four fields the tests compare.
struct Sent {
    int32_t code, arg0, arg1, apply;
};
// Filled by NoteSend in sending order. SetUp empties it, and a test that wants to look at one call
// alone must clear it again just before that call.
std::vector<Sent> g_sent;
// Send observer. The buffer serves only to recognise an event item by its fourth byte; the fields
// are read from the global G_netEvent, so the observer relies on that still holding the message
// when it is called.
void NoteSend(const uint8_t* d, int32_t) {
    if (d[3] != kNetItemEvent) return;
    const NET_EVENT_MSG& m = G_netEvent.msg;
    g_sent.push_back({m.code, m.arg[0], m.arg[1], m.apply});
}

// Degrees to the map's fixed point, 2^18 units per degree, truncated toward zero: 44.5 gives
// 11665408. The value goes through float first, so it carries the same rounding as the float
// positions stored in the GPS record.
int32_t Units(double deg) { return static_cast<int32_t>(static_cast<float>(deg) * 262144.0f); }

// The test's own sphere: distance (NM), initial bearing (degrees true) and
// cross-track (NM, positive left of the course).
double DistNm(double lat1, double lon1, double lat2, double lon2) {
    // Haversine form, which keeps its precision for the short distances used here, where an arc
    // cosine of a value near 1 would lose digits.
    const double a = std::pow(std::sin((lat2 - lat1) * kRad / 2), 2) +
                     std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::pow(std::sin((lon2 - lon1) * kRad / 2), 2);
    return 2 * std::asin(std::sqrt(a)) * kR;
}
double BearingDeg(double lat1, double lon1, double lat2, double lon2) {
    const double y = std::sin((lon2 - lon1) * kRad) * std::cos(lat2 * kRad);
    const double x = std::cos(lat1 * kRad) * std::sin(lat2 * kRad) -
                     std::sin(lat1 * kRad) * std::cos(lat2 * kRad) * std::cos((lon2 - lon1) * kRad);
    // atan2 gives -180..180; adding 360 before the fmod brings it to 0..360, so -90 becomes 270.
    return std::fmod(std::atan2(y, x) / kRad + 360.0, 360.0);
}
// Takes the angle at the start point between the course and the line to the aircraft. The minus
// sign makes left positive: an aircraft east of a northbound course has the larger bearing, a
// positive sine and so a negative result.
double CrossTrackNm(double lat1, double lon1, double lat2, double lon2, double lat, double lon) {
    const double d13 = DistNm(lat1, lon1, lat, lon) / kR;
    const double t13 = BearingDeg(lat1, lon1, lat, lon) * kRad, t12 = BearingDeg(lat1, lon1, lat2, lon2) * kRad;
    return -std::asin(std::sin(d13) * std::sin(t13 - t12)) * kR;
}
// The last modulo is needed after the rounding: 359.96 degrees rounds to 3600 tenths, which must
// read as 0.
int Tenths(double deg) { return static_cast<int>(std::lround(std::fmod(deg + 360.0, 360.0) * 10.0)) % 3600; }
// Smallest difference of two directions in tenths of a degree, across north as well: 3599 and 1
// differ by 3598, which becomes 2.
int AngleGap(int a, int b) {
    const int d = std::abs(a - b) % 3600;
    return d > 1800 ? 3600 - d : d;
}

// A packed field by value (the macros bind references).
template <typename T>
T V(T v) {
    return v;
}

// Reads a value at a byte offset inside the INTFP record, so the test checks the packed layout
// itself and not just the field names. The copy is needed because the offsets used are odd and a
// direct load would be misaligned.
template <typename T>
T At(int offset) {
    T v;
    std::memcpy(&v, G_Nav.src[3] + offset, sizeof v);
    return v;
}

// Fixture with a GPS source at index 0 feeding the map's own navigation at index 3. No database is
// loaded; the map is simply declared ready, the target item is filled in by hand and time stands
// still unless a test advances it.
class MapNavTest : public MapDbTest {
protected:
    // About 14 NM south-west of the KBML position below, far enough out to start a leg and too
    // near to trigger a relocation.
    static constexpr double kHereLat = 44.40, kHereLon = -71.40;
    static constexpr double kBmlLat = 44.5754, kBmlLon = -71.1759;
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        MapDbTest::SetUp();
        ResetNetState();
        ResetNavState();
        ResetFlightData();
        ResetScreenState();
        // Must come before MoveTo, which stamps the GPS record with the current tick.
        TickUseManualClock(0x10000000);
        G_pageId = kPageEfisMap;
        G_mapFileState = 0;
        G_mapReady = 1;
        NAV_SOURCE* gps = NavSource(0);
        gps->present = 1;
        gps->nameIdx = 1;  // GPS1
        gps->activePart = 1;
        NAV_SOURCE* intfp = NavSource(3);
        intfp->present = 1;
        intfp->nameIdx = 9;  // INTFP
        intfp->activePart = 1;
        // Map and course start on source 0 so that a switch to 3 shows. The bearing pointer starts
        // on 4, a value the direct-to must leave alone.
        G_Nav.mapSrc = G_Nav.mapGps = 0;
        G_Nav.crsSel = 0;
        G_Nav.brgSel = 4;
        G_Nav.fltPlan.activePlan = 0;
        gps->gpsFlags = 0x3009;  // valid, fix, integrity, usable
        // Positive is west. It has to be set before MoveTo, which derives the true track from it:
        // 450 magnetic less 150 gives 300 true.
        gps->magVar = 150;       // 15 degrees west
        gps->gndSpeed = 1200;    // 120 kt
        MoveTo(kHereLat, kHereLon, 450);
        SetTarget(1, "KBML", kBmlLat, kBmlLon);
        // Emptied and hooked up last, so nothing sent during the set-up is counted.
        g_sent.clear();
        NetSetSendObserver(NoteSend);
    }
    void TearDown() override {
        // Unhooked first, so the resets that follow cannot add to the list.
        NetSetSendObserver(nullptr);
        ResetNavState();
        ResetFlightData();
        MapDbTest::TearDown();
    }
    // The aircraft at a position on a magnetic track: the GPS source, the
    // map's own ship and the flight-data snapshot.
    static void MoveTo(double lat, double lon, int16_t trackMag) {
        NAV_SOURCE* gps = NavSource(0);
        gps->lat = static_cast<float>(lat);
        gps->lon = static_cast<float>(lon);
        gps->trackMag = trackMag;
        // Adding 3600 before the modulo keeps the result from going negative: track 0 with
        // variation 150 gives 3450.
        gps->trackTrue = static_cast<int16_t>((trackMag - gps->magVar + 3600) % 3600);
        gps->gpsTime = GetNowTicks();
        G_mapHeader.posSet = 1;
        G_mapHeader.ownLat = Units(lat);
        G_mapHeader.ownLon = Units(lon);
        G_FlightData.lat = G_FlightData.gpsLat = Units(lat);
        G_FlightData.lon = G_FlightData.gpsLon = Units(lon);
    }
    // Fills the item that MapStartGoto flies to. Only kinds 1 and 3 get an identifier and a
    // position; with another kind the item stays zeroed apart from its kind.
    static void SetTarget(int32_t kind, const char* ident, double lat, double lon) {
        G_mapGotoItem = {};
        G_mapGotoItem.itemKind = kind;
        if (kind == 1) {
            std::snprintf(G_mapGotoItem.airport.ident, sizeof G_mapGotoItem.airport.ident, "%s", ident);
            G_mapGotoItem.airport.lat = Units(lat);
            G_mapGotoItem.airport.lon = Units(lon);
        } else if (kind == 3) {
            std::snprintf(G_mapGotoItem.intersection.ident, sizeof G_mapGotoItem.intersection.ident, "%s", ident);
            G_mapGotoItem.intersection.lat = Units(lat);
            G_mapGotoItem.intersection.lon = Units(lon);
        }
    }
    // No update follows the start, so a test that looks at the INTFP record right after this sees
    // what MapStartGoto itself left there.
    static void Start() {
        const int32_t zero = 0;
        MapNavUpdate();  // the navigation task has copied the GPS part before
        MapStartGoto(&zero, 1);
    }
    // A route of the map's own written into INTFP as the start writes it.
    static void Route(std::initializer_list<std::pair<double, double>> points) {
        NAV_SOURCE* s = NavSource(3);
        // Clears the points of an earlier case, which could be longer than the new route.
        std::memset(s->route, 0, sizeof s->route);
        uint8_t i = 0;  // a route's index, as routeCount holds it
        for (const auto& [lat, lon] : points) {
            // Bit 0 marks the entry used, bit 1 the point being flown to, and the index sits from
            // bit 3 up: index 1 gives 1 | 2 | 8 = 0x0B, index 2 gives 1 | 16 = 0x11.
            s->route[i].flags = static_cast<uint8_t>(1 | (i == 1 ? 2 : 0) | i << 3);
            std::snprintf(s->route[i].id, sizeof s->route[i].id, "WP%d", i);
            s->route[i].lat = static_cast<float>(lat);
            s->route[i].lon = static_cast<float>(lon);
            ++i;
        }
        s->routeCount = i;
        G_mapNav.gotoActive = G_mapNav.routeActive = 1;
        G_mapNav.leg = 1;
        G_mapNav.armed = 0;
    }
    static int Count(int32_t code) {
        int n = 0;
        for (const Sent& s : g_sent) n += s.code == code;
        return n;
    }
};

TEST_F(MapNavTest, DirectToWritesTheRouteAndTheRecord) {
    // The INTFP plan counts as remote until the map starts a route of its own; MapClearNav turns
    // it back.
    EXPECT_EQ(FltPlanIsRemote(3), 1);
    Start();
    EXPECT_EQ(FltPlanIsRemote(3), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("DEBUG: MapStartGoto\n"), std::string::npos);
    EXPECT_NE(log.find("DEBUG: Map Start Route <KBML>\n"), std::string::npos);
    EXPECT_NE(log.find("DEBUG: Matching rec for <KBML> not found adding to end of route\n"), std::string::npos);
    EXPECT_NE(log.find("DEBUG: Adding <PPOS> at rec:0\n"), std::string::npos);
    EXPECT_NE(log.find("DEBUG: Adding <KBML> at rec:1\n"), std::string::npos);
    EXPECT_EQ(log.find("Relocating"), std::string::npos);

    const NAV_SOURCE* s = NavSource(3);
    ASSERT_EQ(V(s->routeCount), 2);
    EXPECT_EQ(V(s->route[0].flags), 0x01);
    EXPECT_STREQ(V(s->route[0].id), "PPOS");
    EXPECT_EQ(V(s->route[0].lat), static_cast<float>(kHereLat));
    EXPECT_EQ(V(s->route[1].flags), 0x0F);
    EXPECT_STREQ(V(s->route[1].id), "KBML");
    EXPECT_FLOAT_EQ(V(s->route[1].lat), static_cast<float>(kBmlLat));
    EXPECT_EQ(G_mapNav.leg, 1);
    EXPECT_EQ(+G_mapNav.gotoActive, 1);
    EXPECT_EQ(+G_mapNav.routeActive, 1);
    EXPECT_EQ(V(G_Nav.mapSrc), 3);
    EXPECT_EQ(V(G_Nav.crsSel), 3);
    EXPECT_EQ(V(G_Nav.brgSel), 4);
    EXPECT_EQ(V(G_Nav.fltPlan.activePlan), 3) << "the plan shown follows the new course source";
    EXPECT_EQ(V(G_Nav.fltPlan.plans[3].changed), 1);
    // Exactly two events, in this order: first the course and bearing selections, 3 and 4 as
    // checked above, then the map source.
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].code, NET_EV_NAV_SOURCES);
    EXPECT_EQ(g_sent[0].arg0, 3);
    EXPECT_EQ(g_sent[0].arg1, 4);
    EXPECT_EQ(g_sent[0].apply, 1);
    EXPECT_EQ(g_sent[1].code, NET_EV_MAP_SOURCE);
    EXPECT_EQ(g_sent[1].arg0, 0);
    EXPECT_EQ(g_sent[1].arg1, 3);
    EXPECT_EQ(g_sent[1].apply, 1);
    EXPECT_EQ(G_mapNav.startTick, GetNowTicks());

    // One step on, a little north-east of the start.
    TickAdvanceManual(3277);
    const double lat = 44.45, lon = -71.35;
    MoveTo(lat, lon, 500);
    MapNavUpdate();
    const double distance = DistNm(lat, lon, kBmlLat, kBmlLon);
    // The 15 degrees turn true into magnetic for a west variation. The desired track is taken from
    // the start of the leg, the bearing from the present position, so the two differ once the
    // aircraft is off the line.
    const int dtk = Tenths(BearingDeg(kHereLat, kHereLon, kBmlLat, kBmlLon) + 15.0);
    const int brg = Tenths(BearingDeg(lat, lon, kBmlLat, kBmlLon) + 15.0);
    // About 10.6 NM remain here, between the limits of 2.1 and 31, so phase 1 is expected and with
    // it 100 at offset 33.
    const uint32_t phase = distance > 31.0 ? 0 : distance < 2.1 ? 2 : 1;
    // 0x7B leaves bit 2 clear; the phase is held in the two bits above this mask.
    EXPECT_EQ(At<uint32_t>(25) & 0x7Fu, 0x7Bu) << "valid, fix, waypoint, from, to, desired track";
    EXPECT_EQ(At<uint32_t>(25) >> 7 & 3u, phase);
    EXPECT_LE(AngleGap(At<int16_t>(29), dtk), 1);
    // Hundredths of a mile, positive left of the course.
    EXPECT_NEAR(At<int16_t>(31), CrossTrackNm(kHereLat, kHereLon, kBmlLat, kBmlLon, lat, lon) * 100.0, 1.0);
    EXPECT_EQ(At<int16_t>(33), phase == 0 ? 200 : 100);
    EXPECT_LE(AngleGap(At<int16_t>(35), brg), 1);
    EXPECT_EQ(At<int16_t>(37), 500);
    EXPECT_EQ(At<int16_t>(41), 150);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(V(G_Nav.src[3]) + 43)), "KBML");
    EXPECT_EQ(At<uint16_t>(51), 1200);
    // The speed toward the waypoint: ground speed times the cosine of the angle between bearing
    // and track. Both are tenths of a degree, hence pi / 1800.
    EXPECT_NEAR(At<int16_t>(53), 1200.0 * std::cos((brg - 500) * M_PI / 1800.0), 2.0);
    EXPECT_NEAR(At<uint16_t>(55), distance * 10.0, 1.0);
    // Seconds at the full ground speed, not at the closing speed above. 1200 is 120 kt in tenths,
    // so 10 NM would give 300 s.
    EXPECT_NEAR(At<int32_t>(57), distance * 36000.0 / 1200.0, 2.0);
    EXPECT_EQ(At<float>(69), static_cast<float>(lat));
    // The only waypoint is also the destination, so both distances must agree.
    EXPECT_EQ(At<uint16_t>(77), At<uint16_t>(55));
    EXPECT_EQ(At<float>(79), static_cast<float>(kHereLat));
    EXPECT_FLOAT_EQ(At<float>(87), static_cast<float>(kBmlLat));
    EXPECT_EQ(V(G_Nav.srcChanged[3]), 1);
}

// A null argument, a count of zero and an item without a kind each stop the start before it
// touches the route, the sources or the network.
TEST_F(MapNavTest, StartWithoutArgumentsOrItemOnlyLogs) {
    MapStartGoto(nullptr, 1);
    const int32_t zero = 0;
    MapStartGoto(&zero, 0);
    G_mapGotoItem.itemKind = 0;
    MapStartGoto(&zero, 1);
    EXPECT_EQ(G_mapNav.gotoActive, 0);
    EXPECT_EQ(V(G_Nav.crsSel), 0);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(Log().find("Map Start Route"), std::string::npos);
}

// The route and the record hold five characters of an identifier; the log line still shows it
// whole.
TEST_F(MapNavTest, LongIdentifierIsCutToFive) {
    SetTarget(3, "ABCDEFGH", 44.6, -71.3);
    Start();
    EXPECT_STREQ(V(NavSource(3)->route[1].id), "ABCDE");
    EXPECT_STREQ(V(NavSource(3)->wptId), "ABCDE");
    EXPECT_NE(Log().find("DEBUG: Map Start Route <ABCDEFGH>\n"), std::string::npos);
}

// Leg sequencing on a route north along 71 W through 44.5 N to 45 N.
TEST_F(MapNavTest, ArmsNearTheCourseAndSequencesButNotPastTheLast) {
    // Leg and armed state go in before one update and come out after it; the log line tells which
    // transition took place.
    struct Case {
        const char* what;
        int32_t leg, armed;
        double lat, offsetNm;  // position on the course, and east of it
        int32_t legAfter, armedAfter;
        const char* logLine;  // expected, or nullptr: no new line
    };
    const Case cases[] = {
        {"ahead, on the course: armed", 1, 0, 44.45, 0.0, 1, 1, "DEBUG: Map Nav Transition armed xtrk:0\n"},
        {"ahead, 0.4 NM off: armed", 1, 0, 44.45, 0.4, 1, 1, "DEBUG: Map Nav Transition armed xtrk:-40\n"},
        {"ahead, 0.6 NM off: not armed", 1, 0, 44.45, 0.6, 1, 0, nullptr},
        {"passed, not armed: stays", 1, 0, 44.55, 0.0, 1, 0, nullptr},
        {"armed, still ahead: waits", 1, 1, 44.49, 0.0, 1, 1, nullptr},
        {"armed, passed: next leg", 1, 1, 44.51, 0.0, 2, 0, "DEBUG: Map Nav Transitioning\n"},
        {"armed, last passed: no sequencing", 2, 1, 45.01, 0.0, 2, 1, nullptr},
    };
    // Without variation, magnetic and true directions are the same, so track 0 flies straight
    // along the meridian.
    NavSource(0)->magVar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Route({{44.0, -71.0}, {44.5, -71.0}, {45.0, -71.0}});
        G_mapNav.leg = c.leg;
        G_mapNav.armed = c.armed;
        // Route marks point 1 as the one flown to; for a start on leg 2 the mark must move to
        // point 2, or the flags would contradict the leg.
        if (c.leg == 2) NavSource(3)->route[1].flags = 1 | 1 << 3, NavSource(3)->route[2].flags = 1 | 2 | 2 << 3;
        // Miles east to degrees of longitude, which shrink with the cosine of the latitude: 0.4 NM
        // at 44.45 N is about 0.0093 degrees.
        MoveTo(c.lat, -71.0 + c.offsetNm / (60.0 * std::cos(c.lat * kRad)), 0);
        // The log keeps growing through all cases, so only what is added after this length is
        // compared.
        const size_t before = Log().size();
        MapNavUpdate();
        EXPECT_EQ(G_mapNav.leg, c.legAfter);
        EXPECT_EQ(G_mapNav.armed, c.armedAfter);
        const std::string added = Log().substr(before);
        if (c.logLine != nullptr)
            EXPECT_EQ(added, c.logLine);
        else
            EXPECT_EQ(added, "");
        if (c.legAfter == 2 && c.leg == 1) {
            EXPECT_EQ(V(NavSource(3)->route[1].flags) & 2, 0);
            EXPECT_EQ(V(NavSource(3)->route[2].flags) & 2, 2);
            EXPECT_STREQ(V(NavSource(3)->wptId), "WP1") << "the step that sequenced still flew to WP1";
            // The record is written for the old leg before the sequencing, so it takes a second
            // update to show WP2.
            MapNavUpdate();
            EXPECT_STREQ(V(NavSource(3)->wptId), "WP2");
        }
    }
}

// The demonstration (mode 3) flies the direct-to again 120 s after passing
// the last waypoint; no other mode does.
TEST_F(MapNavTest, DemonstrationRestartsAfterTheLastWaypoint) {
    struct Case {
        uint8_t mode;
        double beyondNm;  // north of the target, at 120 kt
        bool restart;
    };
    // The time since passing comes from distance and ground speed, as the clock is not advanced
    // here: 5 NM at 120 kt is 150 s, beyond the 120 s limit, and 3 NM is 90 s, short of it.
    const Case cases[] = {{SYSMODE_GPS_INSTRUMENTS, 5.0, true},
                          {SYSMODE_GPS_INSTRUMENTS, 3.0, false},
                          {SYSMODE_NORMAL, 5.0, false},
                          {SYSMODE_SIMULATION, 5.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << +c.mode << ", " << c.beyondNm << " NM");
        G_NVRam.systemMode = c.mode;
        // Starting modes that differ from the 2 and 4 a restart asks for, so a change can be told
        // from a leftover.
        G_NVRam.apLatMode = 1;
        G_NVRam.apVertMode = 6;
        G_Nav.flags = static_cast<uint16_t>(G_Nav.flags | 0x30);  // heading and altitude bugs on
        // Drops a request left by the previous case, which ApTakeModeRequest would otherwise carry
        // out in this one.
        G_apRequests = {};
        NavSource(0)->magVar = 0;
        MoveTo(44.0, -71.0, 0);
        SetTarget(1, "KTGT", 44.5, -71.0);
        Start();
        // 3 NM short of the target and on the course, so this update arms the leg. The restart is
        // tested from the armed state.
        MoveTo(44.45, -71.0, 0);
        MapNavUpdate();
        ASSERT_EQ(G_mapNav.armed, 1);
        const size_t before = Log().size();
        MoveTo(44.5 + c.beyondNm / 60.0, -71.0, 0);
        MapNavUpdate();
        const std::string added = Log().substr(before);
        EXPECT_EQ(added.find("DEBUG: Map Nav Restarting flight plan\n") != std::string::npos, c.restart);
        // The new route is flown in HNAV and ALTBUG, set by the autopilot's
        // step that follows the map navigation's in the navigation task.
        ApTakeModeRequest();
        EXPECT_EQ(+G_NVRam.apLatMode, c.restart ? 2 : 1);
        EXPECT_EQ(+G_NVRam.apVertMode, c.restart ? 4 : 6);
        if (c.restart) {
            EXPECT_EQ(G_mapNav.armed, 0);
            EXPECT_EQ(G_mapNav.leg, 1);
            // The restarted route begins where the aircraft is now, beyond the target, and not at
            // the old start at 44.0.
            EXPECT_FLOAT_EQ(V(NavSource(3)->route[0].lat), static_cast<float>(44.5 + c.beyondNm / 60.0));
            EXPECT_NE(added.find("DEBUG: Map Start Route <KTGT>\n"), std::string::npos);
        } else {
            EXPECT_EQ(G_mapNav.armed, 1);
            EXPECT_FLOAT_EQ(V(NavSource(3)->route[0].lat), 44.0f);
        }
    }
}

TEST_F(MapNavTest, FarTargetRelocatesOnlyTheSimulatedAircraft) {
    struct Case {
        uint8_t mode;
        double lat;  // target north of the aircraft at 71.4 W
        bool relocate;
    };
    // From 44.4 N, 46.5 is 126 NM away and 45.9 is 90 NM, so the relocation distance lies between
    // them. The first case shows that distance alone does not move the aircraft in normal mode.
    const Case cases[] = {{SYSMODE_NORMAL, 46.5, false},
                          {SYSMODE_GPS_INSTRUMENTS, 46.5, true},
                          {SYSMODE_SIMULATION, 46.5, true},
                          {SYSMODE_SIMULATION, 45.9, false}};  // 90 NM
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << +c.mode << " to " << c.lat);
        G_NVRam.systemMode = c.mode;
        MoveTo(kHereLat, kHereLon, 0);
        // Put back for each case, since a relocation in the one before has overwritten it.
        G_NVRam.lastLatitude = static_cast<float>(kHereLat);
        SetTarget(1, "KFAR", c.lat, kHereLon);
        const size_t before = Log().size();
        Start();
        const bool logged = Log().substr(before).find("INFO: Relocating to destination\n") != std::string::npos;
        EXPECT_EQ(logged, c.relocate);
        EXPECT_EQ(G_FlightData.gpsLat, c.relocate ? Units(c.lat) : Units(kHereLat));
        EXPECT_EQ(G_FlightData.lat, G_FlightData.gpsLat);
        EXPECT_FLOAT_EQ(V(G_NVRam.lastLatitude), static_cast<float>(c.relocate ? c.lat : kHereLat));
    }
}

// Beyond the int16 fields: the distance stops at 3276.7 NM, the cross-track at 99.99 NM.
TEST_F(MapNavTest, FarDistancesAndCrossTracksAreHeld) {
    NavSource(0)->magVar = 0;
    MoveTo(10.0, -71.0, 0);
    // 60 degrees of latitude make 36000 tenths of a mile, more than an int16 can hold.
    SetTarget(1, "KFAR", 70.0, -71.0);  // 3600 NM north
    Start();
    EXPECT_EQ(V(NavSource(3)->distToWpt), 32767);
    EXPECT_EQ(V(NavSource(3)->distToDest), 32767);
    struct Case {
        double offsetDeg;
        int16_t xtk;
    };
    // At 20 N, 8 degrees of longitude is about 450 NM, far over the limit on either side, east
    // being negative. An xtk of 0 is no expected value but a mark that the result, about 56 NM at
    // 1 degree, is compared with the formula.
    for (const Case& c : {Case{8.0, -9999}, Case{-8.0, 9999}, Case{1.0, 0}}) {
        MoveTo(20.0, -71.0 + c.offsetDeg, 0);
        MapNavUpdate();
        if (c.xtk != 0)
            EXPECT_EQ(V(NavSource(3)->xtk), c.xtk) << c.offsetDeg;
        else
            EXPECT_NEAR(V(NavSource(3)->xtk), CrossTrackNm(10.0, -71.0, 70.0, -71.0, 20.0, -70.0) * 100.0, 1.0);
    }
}

TEST_F(MapNavTest, WithoutAFixOnlyTheGpsPartIsCopied) {
    Start();
    // Kept from the valid start, to show that losing the fix leaves the last desired track
    // standing.
    const int16_t dtk = NavSource(3)->dtk;
    NavSource(0)->gpsFlags = 0;
    MoveTo(44.0, -72.0, 900);
    // Cleared because the start may have set it; a 1 afterwards could only come from the update
    // under test.
    G_Nav.srcChanged[3] = 0;
    MapNavUpdate();
    EXPECT_EQ(V(NavSource(3)->lat), 44.0f);
    EXPECT_EQ(V(NavSource(3)->trackMag), 900);
    EXPECT_EQ(V(NavSource(3)->gpsFlags) & 1u, 0u);
    EXPECT_EQ(V(NavSource(3)->dtk), dtk);
    EXPECT_EQ(V(G_Nav.srcChanged[3]), 0);

    // A null first pointer must end in a warning, not in a copy.
    MapUpdateGpsData(nullptr, NavSource(0));
    EXPECT_NE(Log().find("WARNING: Bad Ptr passed to MapUpdateGpsData()\n"), std::string::npos);
}

TEST_F(MapNavTest, ClearTellsTheOtherDisplayOnlyFromThePrompt) {
    // The count doubles as the number of clear events expected: one when an argument is passed, as
    // from the prompt, none without.
    for (int32_t count : {1, 0}) {
        SCOPED_TRACE(count);
        Start();
        // Bits 0x01 and 0x02 must be cleared along with the route, while 0x10, which is not the
        // route's, has to survive.
        G_mapPageFlags = 0x13;
        // Start has sent events of its own, which would mix with those of the clearing.
        g_sent.clear();
        const int32_t one = 1;
        MapClearNav(count ? &one : nullptr, count);
        EXPECT_EQ(Count(NET_EV_CLEAR_ROUTE), count);
        EXPECT_EQ(+G_mapNav.gotoActive, 0);
        EXPECT_EQ(+G_mapNav.routeActive, 0);
        EXPECT_EQ(G_mapNav.leg, 0);
        const NAV_SOURCE* s = NavSource(3);
        EXPECT_EQ(V(s->gpsFlags) & 0x72u, 0u);
        EXPECT_EQ(V(s->routeCount), 0);
        EXPECT_EQ(V(s->distToWpt), 0);
        EXPECT_EQ(V(s->eteSec), 0);
        EXPECT_EQ(V(s->wptId)[0], '\0');
        EXPECT_EQ(G_mapPageFlags, 0x10);
        EXPECT_EQ(FltPlanIsRemote(3), 1);
    }
}

TEST_F(MapNavTest, MapSourceNeedsAUsableRecord) {
    struct Case {
        int32_t source;
        uint8_t activePart, byte5;
        int result;
    };
    // Indices outside 0..4 are refused. Within the range a source passes with active part 1, or
    // with a nonzero byte 5: source 2 on part 2 fails with 0 there and passes with 1.
    const Case cases[] = {{-1, 1, 1, 0}, {5, 1, 1, 0}, {2, 0, 0, 0}, {2, 2, 0, 0}, {1, 1, 0, 1}, {2, 2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        G_Nav.mapSrc = 0;
        G_NVRam.mapSrc = 0;
        // The cases -1 and 5 have no record, so nothing may be written for them.
        if (c.source >= 0 && c.source <= 4) {
            NavSource(c.source)->activePart = c.activePart;
            NavSource(c.source)->reserved5 = c.byte5;
        }
        EXPECT_EQ(MapSetSource(c.source), c.result);
        // The live selection and the stored one change together, and a refused source leaves both
        // as they were.
        EXPECT_EQ(V(G_Nav.mapSrc), c.result ? c.source : 0);
        EXPECT_EQ(V(G_NVRam.mapSrc), c.result ? c.source : 0);
    }
    EXPECT_NE(Log().find("INFO: MapSrc:1, MapGps:0\n"), std::string::npos);
}

TEST_F(MapNavTest, DistanceIsGreatCircleOnceTheMapIsReady) {
    // Results are tenths of a mile: one degree of latitude gives 600.
    const MAP_LATLON a{Units(44.0), Units(-71.0)}, b{Units(45.0), Units(-71.0)}, c{Units(44.0), Units(-73.0)};
    // A latitude of 0 counts as no position. That, a null pointer and a map that is not ready all
    // give 9999.
    const MAP_LATLON noPos{0, Units(-71.0)};
    EXPECT_EQ(MapDistanceTo(&a, &b), 600);
    EXPECT_EQ(MapDistanceTo(&a, &c), std::lround(DistNm(44.0, -71.0, 44.0, -73.0) * 10.0));
    EXPECT_EQ(MapDistanceTo(&a, &noPos), 9999);
    EXPECT_EQ(MapDistanceTo(nullptr, &b), 9999);
    G_mapReady = 0;
    EXPECT_EQ(MapDistanceTo(&a, &b), 9999);
}

// The item holds its airport, navaid and intersection side by side. Each gets its own latitude and
// name here, so reading the wrong one for a kind shows up at once.
TEST_F(MapNavTest, ItemPositionAndNameByKind) {
    MAP_ITEM item{};
    item.airport = {};
    item.airport.lat = 1;
    std::snprintf(item.airport.ident, sizeof item.airport.ident, "KAPT");
    item.navaid.lat = 2;
    std::snprintf(item.navaid.ident, sizeof item.navaid.ident, "VOR");
    item.intersection.lat = 3;
    std::snprintf(item.intersection.ident, sizeof item.intersection.ident, "FIXXX");
    struct Case {
        int32_t kind;
        int32_t lat;
        const char* name;
    };
    for (const Case& c : {Case{1, 1, "KAPT"}, Case{2, 2, "VOR"}, Case{3, 3, "FIXXX"}, Case{0, 0, nullptr},
                          Case{4, 0, nullptr}}) {
        item.itemKind = c.kind;
        const int32_t* pos = MapItemPos(&item);
        const char* name = MapItemName(&item);
        // Kinds 0 and 4 lie just outside the valid 1..3 and must give null for both, which callers
        // have to check before reading a position.
        if (c.name == nullptr) {
            EXPECT_EQ(pos, nullptr);
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(pos, nullptr);
            EXPECT_EQ(pos[0], c.lat);
            EXPECT_STREQ(name, c.name);
        }
    }
    EXPECT_EQ(MapItemPos(nullptr), nullptr);
}

}  // namespace
