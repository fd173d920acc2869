// The nearest-airport lists over the US database written from the OurAirports
// files, against a brute-force oracle: every airport of the 25 cached squares
// taken by square key from the import, its own great-circle distance, and the
// draw-mark, private, never-listed and runway-length rules.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/geodesy.h"
#include "instruments/instruments.h"
#include "mapdata/mapcache.h"
#include "map/maplayers.h"
#include "map/map_view_writers.h"
#include "svn/flightdata_merge.h"
#include "tests/map/mapdb_fixture.h"
#include "ui/knobs.h"
#include "menus/router.h"
#include "ui/screen.h"

namespace {

std::string Ident(const MAP_AIRPORT& a) { return std::string(a.ident, strnlen(a.ident, 8)); }

struct Expected {
    std::string ident;
    uint32_t dist;
    int runway;  // the nearest list's tie key (longer first); 0 for the synthetic-vision list
};

// The drawn subset for the test: a fixed rule on the identifier, so that some
// airports of every place are not drawn.
bool DrawnForTest(const char* ident) {
    unsigned h = 0;
    for (int i = 0; i < 8 && ident[i] != 0; ++i) h = h * 31u + static_cast<unsigned char>(ident[i]);
    return h % 5u != 0;
}

class MapNearest : public MapDbTest {
protected:
    static void SetUpTestSuite() {
        const std::string data = testsupport::TestDataDir();
        if (data.empty() || file_) return;
        input_ = new mapdb::Input;
        mapdb::Stats stats;
        if (!mapdb::ImportOurAirports(data + "/airports", mapdb::Box{}, input_, &stats)) return;
        input_->name = "MAPUS OurAirports";
        file_ = new std::vector<uint8_t>(mapdb::WriteMap(*input_, &stats));
        // The writer keeps the first of equal identifiers.
        std::set<std::string> seen;
        std::vector<mapdb::Airport> kept;
        for (const mapdb::Airport& a : input_->airports)
            if (seen.insert(std::string(a.rec.ident, strnlen(a.rec.ident, 8))).second) kept.push_back(a);
        input_->airports = std::move(kept);
    }
    void SetUp() override {
        MapDbTest::SetUp();
        if (file_ == nullptr) GTEST_SKIP() << "the shared test data is absent (COCKPIT_TESTDATA_DIR)";
        Install(*file_);
        ASSERT_EQ(MapInit(), 1);
        G_mapPvt = 0;
        G_FlightData.heading = 45.0f;
        G_FlightData.variation = -15.0f;
    }

    static int32_t Fixed(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }

    // The own position moves there; the cache follows; the drawn subset is marked.
    static void MoveTo(double lat, double lon) {
        G_mapHeader.ownLat = G_mapView.centreLat = Fixed(lat);
        G_mapHeader.ownLon = G_mapView.centreLon = Fixed(lon);
        const int32_t position[2] = {G_mapHeader.ownLat, G_mapHeader.ownLon};
        MapPopulateCache(position, &G_mapHeader, G_mapCache, G_mapVector5Deg);
        for (MAP_SQUARE& s : G_mapCache)
            for (uint32_t i = 0; i < s.numAirports && i < static_cast<uint32_t>(kSqAirports); ++i) {
                MAP_AIRPORT& a = s.airports[i];
                a.aptFlags = DrawnForTest(a.ident) ? a.aptFlags | kAptDrawMark : a.aptFlags & ~kAptDrawMark;
            }
    }

    // The keys of the file squares whose records the cache holds: whole degrees
    // of the position truncated toward zero, latitudes 2 either side, longitudes
    // 3 west and 1 east (the squares west of a negative longitude's degree).
    static std::set<std::pair<int32_t, int32_t>> CachedKeys() {
        const int32_t lonDeg = static_cast<int32_t>(static_cast<float>(G_mapHeader.ownLon) * (1.0f / 262144.0f));
        const int32_t latDeg = static_cast<int32_t>(static_cast<float>(G_mapHeader.ownLat) * (1.0f / 262144.0f));
        std::set<std::pair<int32_t, int32_t>> keys;
        for (int32_t i = -3; i <= 1; ++i)
            for (int32_t j = -2; j <= 2; ++j) keys.insert({lonDeg + i, latDeg + j});
        return keys;
    }

    // A sphere of 10800 / pi NM per radian (haversine), in tenths, rounded.
    static uint32_t OracleTenths(int32_t lat1, int32_t lon1, int32_t lat2, int32_t lon2) {
        const double d2r = M_PI / 180.0, k = 1.0 / 262144.0;
        const double p1 = lat1 * k * d2r, p2 = lat2 * k * d2r, dl = (lon2 - lon1) * k * d2r;
        const double a = std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
        const double nm = 2 * std::asin(std::sqrt(a)) * 10800.0 / M_PI;
        return static_cast<uint32_t>(std::lround(nm * 10.0));
    }
    static int32_t OracleBearing(int32_t lat1, int32_t lon1, int32_t lat2, int32_t lon2) {
        const double d2r = M_PI / 180.0, k = 1.0 / 262144.0;
        const double p1 = lat1 * k * d2r, p2 = lat2 * k * d2r, dl = (lon2 - lon1) * k * d2r;
        const double b = std::atan2(std::sin(dl) * std::cos(p2),
                                    std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl));
        return static_cast<int32_t>(std::lround(std::fmod(b / d2r + 360.0, 360.0) * 10.0)) % 3600;
    }

    // The oracle's lists: nearest (drawn, listed, public unless the private
    // layer is on, within 200 NM) and ahead (drawable runway within 50 NM, within
    // 30 degrees of the heading or at most 1.9 NM away), nearest first.
    void Oracle(std::vector<Expected>* nearest, std::vector<Expected>* ahead) const {
        const auto keys = CachedKeys();
        const int32_t ownLat = G_mapHeader.ownLat, ownLon = G_mapHeader.ownLon;
        const int32_t heading = static_cast<int32_t>(std::lround(G_FlightData.heading * 10.0)) % 3600;
        for (const mapdb::Airport& a : input_->airports) {
            const MAP_AIRPORT& r = a.rec;
            if (!keys.count({MapSquareKey(r.lon), MapSquareKey(r.lat)})) continue;
            if ((r.aptFlags & 0xC0) != 0) continue;
            const uint32_t d = OracleTenths(ownLat, ownLon, r.lat, r.lon);
            if (d > 2000) continue;
            const std::string ident(r.ident, strnlen(r.ident, 8));
            bool drawable = false;
            for (size_t i = 0; i < a.runways.size() && i < kItemRunways; ++i)
                drawable = drawable || a.runways[i].lat1 != a.runways[i].lat2 || a.runways[i].lon1 != a.runways[i].lon2;
            if (drawable && d < 500) {
                int32_t off = OracleBearing(ownLat, ownLon, r.lat, r.lon) - heading;
                if (off > 1799) off -= 3600;
                if (off < -1799) off += 3600;
                if (std::abs(off) < 300 || d <= 19) ahead->push_back({ident, d, 0});
            }
            if (!DrawnForTest(r.ident)) continue;
            if ((r.aptFlags & kAptPrivate) != 0 && G_mapPvt == 0) continue;
            nearest->push_back({ident, d, r.longestRunway});
        }
        auto order = [](const Expected& x, const Expected& y) {
            return x.dist != y.dist ? x.dist < y.dist : x.runway > y.runway;
        };
        std::stable_sort(nearest->begin(), nearest->end(), order);
        std::stable_sort(ahead->begin(), ahead->end(), order);
    }

    // The list holds the oracle's first entries key by key (distance and tie
    // key in order); identifiers of equal keys may come in either order, and at
    // the cut any of the tied airports may be the one kept.
    static void ExpectList(const MAP_APT_LIST& list, const std::vector<Expected>& oracle, bool runwayKey) {
        const size_t n = std::min<size_t>(oracle.size(), 8);
        std::string got, want;
        for (int i = 0; i < list.count && i < 8; ++i)
            got += std::string(list.items[i].airport.ident, strnlen(list.items[i].airport.ident, 8)) + "/" +
                   std::to_string(list.dist[i]) + " ";
        for (size_t i = 0; i < oracle.size() && i < 12; ++i) want += oracle[i].ident + "/" + std::to_string(oracle[i].dist) + " ";
        SCOPED_TRACE("list " + got + "oracle " + want);
        ASSERT_EQ(list.count, static_cast<int32_t>(n));
        for (size_t i = 0; i < n; ++i) {
            const MAP_AIRPORT& a = list.items[i].airport;
            const std::string got(a.ident, strnlen(a.ident, 8));
            SCOPED_TRACE(got + " at " + std::to_string(i));
            EXPECT_EQ(list.items[i].airportLoaded, 1);
            EXPECT_EQ(list.dist[i], oracle[i].dist);
            if (runwayKey) {
                EXPECT_EQ(+a.longestRunway, oracle[i].runway);
            }
            std::set<std::string> tied;
            for (const Expected& e : oracle)
                if (e.dist == oracle[i].dist && (!runwayKey || e.runway == oracle[i].runway)) tied.insert(e.ident);
            EXPECT_TRUE(tied.count(got)) << "expected " << oracle[i].ident;
        }
        std::set<std::string> idents;
        for (size_t i = 0; i < n; ++i) idents.insert(std::string(list.items[i].airport.ident, 8).c_str());
        EXPECT_EQ(idents.size(), n) << "each airport once";
    }

    static mapdb::Input* input_;
    static std::vector<uint8_t>* file_;
};
mapdb::Input* MapNearest::input_ = nullptr;
std::vector<uint8_t>* MapNearest::file_ = nullptr;

struct Place {
    const char* name;
    double lat, lon;
    float heading;
    int32_t privateLayer;
};

TEST_F(MapNearest, ListsMatchTheOracle) {
    const Place places[] = {
            {"KBOS", 42.36197, -71.0079, 45.0f, 0},
            {"KBOS with private fields", 42.36197, -71.0079, 270.0f, 1},
            {"White Mountains", 44.27, -71.30, 0.0f, 0},
            {"central Nevada", 38.70, -116.80, 180.0f, 0},
            {"Nevada, Great Basin", 39.90, -114.70, 90.0f, 1},
            {"Alaska, Brooks Range", 67.50, -152.00, 300.0f, 0},
            {"square corner", 43.0, -72.0, 135.0f, 0},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        G_mapPvt = p.privateLayer;
        G_FlightData.heading = p.heading;
        MoveTo(p.lat, p.lon);
        MapUpdateNearest();
        std::vector<Expected> nearest, ahead;
        Oracle(&nearest, &ahead);
        ASSERT_FALSE(nearest.empty());
        ExpectList(G_mapNearest, nearest, true);
        ExpectList(G_svnAirports, ahead, false);
        for (int i = 0; i < G_svnAirports.count; ++i) {
            const MAP_AIRPORT& a = G_svnAirports.items[i].airport;
            const int32_t want = OracleBearing(G_mapHeader.ownLat, G_mapHeader.ownLon, a.lat, a.lon);
            EXPECT_LE(std::abs(AngleDiffTenths(G_svnAirports.brg[i], want)), 1) << "true bearing";
        }
    }
}

TEST_F(MapNearest, BearingsAreMagneticWhileTheListIsShown) {
    MoveTo(42.36197, -71.0079);
    MapUpdateNearest();
    EXPECT_EQ(G_mapNearest.brg[0], 0) << "panel closed: no bearings";
    G_mapNearest.shown = 1;
    MapUpdateNearest();
    ASSERT_GT(G_mapNearest.count, 0);
    for (int i = 0; i < G_mapNearest.count; ++i) {
        const MAP_AIRPORT& a = G_mapNearest.items[i].airport;
        const int32_t trueBrg = OracleBearing(G_mapHeader.ownLat, G_mapHeader.ownLon, a.lat, a.lon);
        EXPECT_LE(std::abs(AngleDiffTenths(G_mapNearest.brg[i], (trueBrg - 150 + 3600) % 3600)), 1) << i;
    }
}

TEST_F(MapNearest, FirstRebuildSelectsOnceAndTheSelectionFollowsItsAirport) {
    // MapInit's own rebuild found nothing drawn: it used the one auto-select.
    EXPECT_EQ(G_mapNearestAutoSelect, 0);
    EXPECT_STREQ(G_mapSelItem.airport.ident, "KBML");
    MoveTo(42.36197, -71.0079);
    MapUpdateNearest();
    EXPECT_STREQ(G_mapSelItem.airport.ident, "KBML") << "no later rebuild selects";

    // As at start: the first rebuild that lists something selects entry 0.
    G_mapNearestAutoSelect = 1;
    MapUpdateNearest();
    ASSERT_GT(G_mapNearest.count, 3);
    EXPECT_EQ(Ident(G_mapSelItem.airport), Ident(G_mapNearest.items[0].airport));
    EXPECT_EQ(G_mapNearestAutoSelect, 0);

    // The highlight follows its airport to its new place in the list.
    G_mapNearest.shown = 1;
    G_mapNearest.selected = 3;
    const std::string third(G_mapNearest.items[3].airport.ident, strnlen(G_mapNearest.items[3].airport.ident, 8));
    const MAP_AIRPORT target = G_mapNearest.items[3].airport;
    MoveTo(GeoUnitsToDeg(target.lat) + 0.01, GeoUnitsToDeg(target.lon));
    MapUpdateNearest();
    ASSERT_GT(G_mapNearest.selected, -1);
    EXPECT_EQ(Ident(G_mapNearest.items[G_mapNearest.selected].airport), third);
    EXPECT_LT(G_mapNearest.selected, 3) << "it moved up";
    // Far away it drops out: entry 0 is highlighted.
    MoveTo(38.80, -116.60);
    MapUpdateNearest();
    EXPECT_EQ(G_mapNearest.selected, 0);
    // With the information page open the selection returns to 0 as well.
    G_mapNearest.selected = 2;
    G_mapPageFlags = 0x01;
    MapUpdateNearest();
    EXPECT_EQ(G_mapNearest.selected, 0);
}

TEST_F(MapNearest, NothingWithoutAUsableMap) {
    MoveTo(42.36197, -71.0079);
    MapUpdateNearest();
    const MAP_APT_LIST before = G_mapNearest;
    ASSERT_GT(before.count, 0);
    for (auto [state, ready] : {std::pair{3, 1}, std::pair{0, 0}}) {
        G_mapFileState = state;
        G_mapReady = ready;
        MoveTo(38.80, -116.60);
        MapUpdateNearest();
        EXPECT_EQ(G_mapNearest.count, before.count);
        EXPECT_EQ(std::memcmp(G_mapNearest.dist, before.dist, sizeof before.dist), 0);
    }
}

TEST_F(MapNearest, EmptyListLeavesTheSelectionAlone) {
    // Nothing drawn around the aircraft: the list stays empty.
    MoveTo(42.36197, -71.0079);
    for (MAP_SQUARE& s : G_mapCache)
        for (uint32_t i = 0; i < s.numAirports && i < static_cast<uint32_t>(kSqAirports); ++i)
            s.airports[i].aptFlags &= ~kAptDrawMark;
    MapUpdateNearest();
    ASSERT_EQ(G_mapNearest.count, 0);
    ASSERT_STREQ(G_mapSelItem.airport.ident, "KBML");
    G_mapNearest.shown = 1;
    G_mapRegion.active = 1;
    MapRefreshPanels(1);
    EXPECT_EQ(G_mapSelItem.airportLoaded, 1) << "the selection is kept";
    EXPECT_STREQ(G_mapSelItem.airport.ident, "KBML");
    // With entries the highlighted one is loaded.
    MoveTo(42.36197, -71.0079);
    MapUpdateNearest();
    ASSERT_GT(G_mapNearest.count, 1);
    G_mapNearest.selected = 1;
    MapRefreshPanels(1);
    EXPECT_EQ(Ident(G_mapSelItem.airport), Ident(G_mapNearest.items[1].airport));
}

}  // namespace

namespace {

// The pan cursor over three drawn airports near Boston, on a north-up map at
// zoom 8 centred on the aircraft.
class MapSelectAtCursorTest : public MapNearest {
protected:
    void SetUp() override {
        MapNearest::SetUp();
        if (IsSkipped()) return;
        MoveTo(42.36197, -71.0079);
        SCREEN_REGION& r = G_mapRegion;
        r.x0 = 0, r.y0 = 0, r.x1 = 640, r.y1 = 460;
        r.cx = 320, r.cy = 230;
        r.active = 1;
        MapZoom = 8;
        G_mapOrient = 2;
        G_mapRotation = 0;
        MapSetOwnShipPoints(r.cx, r.cy, r.y1, false);
        G_mapDrawnAptCount = 0;
        for (const char* ident : {"KBOS", "KOWD", "KBED"}) {
            for (MAP_SQUARE& s : G_mapCache)
                for (uint32_t i = 0; i < s.numAirports && i < static_cast<uint32_t>(kSqAirports); ++i)
                    if (Ident(s.airports[i]) == ident) G_mapDrawnApt[G_mapDrawnAptCount++] = &s.airports[i];
        }
        ASSERT_EQ(G_mapDrawnAptCount, 3);
        G_menuPath = 62;
    }
    // The cursor on an airport's pixel.
    static void CursorOn(int index) {
        const int32_t p[2] = {G_mapDrawnApt[index]->lat, G_mapDrawnApt[index]->lon};
        const MAP_XY xy = MapProjectFixed(p);
        G_mapPan.active = 1;
        G_mapPan.x = static_cast<int16_t>(xy.x + 3);
        G_mapPan.y = static_cast<int16_t>(xy.y - 2);
    }
};

TEST_F(MapSelectAtCursorTest, TheDrawnAirportNearestTheCursorOpensItsPage) {
    for (int index : {2, 0, 1}) {
        SCOPED_TRACE(index);
        CursorOn(index);
        G_mapNearest.selected = 5;
        G_mapNearest.shown = 0;
        G_menuPath = 62;
        MapSelectAtCursor();
        EXPECT_EQ(Ident(G_mapSelItem.airport), Ident(*G_mapDrawnApt[index]));
        EXPECT_EQ(G_mapSelItem.itemKind, 1);
        EXPECT_EQ(G_mapNearest.selected, 0);
        EXPECT_EQ(G_mapNearest.shown, 1);
        EXPECT_EQ(G_knobRight.function, KNOB_INFO) << "the page opened takes the knob";
        EXPECT_NE(G_mapPageFlags & 0x01, 0);
        EXPECT_EQ(G_menuPath, 622) << "the information page";
    }
    // The map menus' selection takes the same airport without opening the page.
    CursorOn(1);
    G_mapSelItem = MAP_ITEM{};
    EXPECT_EQ(MapLoadNearestDrawnAirport(), 1);
    EXPECT_EQ(Ident(G_mapSelItem.airport), Ident(*G_mapDrawnApt[1]));
}

TEST_F(MapSelectAtCursorTest, EqualDistancesKeepTheFirstAndNoneDrawnOnlyLogs) {
    G_mapDrawnApt[2] = G_mapDrawnApt[1];  // the same airport twice: the first wins
    CursorOn(1);
    EXPECT_EQ(MapNearestDrawnAirport(), 1);
    G_mapDrawnAptCount = 0;
    EXPECT_EQ(MapNearestDrawnAirport(), -1);
    G_menuPath = 6;
    MapSelectAtCursor();
    EXPECT_EQ(G_menuPath, 6) << "nothing else";
    EXPECT_NE(Log().find("WARNING: Map Unable to select Airport 0, of 0"), std::string::npos);
}

}  // namespace
