// A crafted square written by the database writer and read by the square
// loader: airspaces of every class, intersections, obstacles, an airport and a
// navaid, drawn by the layers at their projected points.
#include <filesystem>

#include "mapdata/map_geodesy.h"
#include "tests/map/maplayers_fixture.h"
#include "tools/mapdb/mapwriter.h"

namespace {

MAP_AIRSPACE_POINT Seg(double lat1, double lon1, double lat2, double lon2) {
    MAP_AIRSPACE_POINT e{};
    e.lat = static_cast<int32_t>(lat1 * 262144), e.lon = static_cast<int32_t>(lon1 * 262144);
    e.a1 = static_cast<int32_t>(lat2 * 262144), e.a2 = static_cast<int32_t>(lon2 * 262144);
    e.kindBits = 0x01;
    return e;
}

}  // namespace

class MapCraftedTest : public MapLayersTest {
protected:
    // Classes and the rows (latitude offsets) of their east-west segments.
    static constexpr char kClasses[] = {'A', 'B', 'C', 'D', 'E', 'M', 'R', 'P', 'T', 'W', '1'};
    static double RowLat(int i) { return kLat + 0.2 - 0.04 * i; }

    void LoadCrafted() {
        mapdb::Input in;
        in.name = "MAPUS crafted";
        in.effective = "01/01/2026";
        in.expiry = "02/01/2026";
        mapdb::Airport apt;
        std::memcpy(apt.rec.ident, "KCRF", 4);
        apt.rec.lat = Fixed(kLat - 0.25);
        apt.rec.lon = Fixed(kLon - 0.3);
        const MAP_POINT p{apt.rec.lat, apt.rec.lon};
        MapBoxFromPoints(&apt.rec.box, &p, &p);
        apt.rec.aptFlags = 1u | (1u << 8);
        apt.rec.longestRunway = 5000;
        in.airports.push_back(apt);
        MAP_NAVAID nav{};
        std::memcpy(nav.ident, "CRF", 3);
        nav.lat = Fixed(kLat - 0.25), nav.lon = Fixed(kLon + 0.3), nav.typeBits = 1;
        in.navaids.push_back(nav);
        MAP_INTERSECTION ix{};
        std::memcpy(ix.ident, "CRAFT", 5);
        ix.lat = Fixed(kLat - 0.3), ix.lon = Fixed(kLon), ix.layerBits = 0x80;
        in.intersections.push_back(ix);
        MAP_OBSTACLE ob{};
        ob.lat = Fixed(kLat - 0.2), ob.lon = Fixed(kLon + 0.1), ob.height = 1200, ob.elevation = 2500;
        in.obstacles.push_back(ob);
        for (int i = 0; i < static_cast<int>(sizeof kClasses); ++i) {
            mapdb::Airspace a;
            a.rec.cls = kClasses[i];
            a.rec.floor = -10000;
            a.rec.ceiling = 3000;
            a.points.push_back(Seg(RowLat(i), kLon - 0.35, RowLat(i), kLon + 0.35));
            const MAP_POINT lo{a.points[0].lat, a.points[0].lon}, hi{a.points[0].a1, a.points[0].a2};
            MapBoxFromPoints(&a.rec.box, &lo, &hi);
            in.airspaces.push_back(a);
        }
        mapdb::Stats st;
        const std::vector<uint8_t> map = mapdb::WriteMap(in, &st);
        ASSERT_EQ(st.airspaces, static_cast<int>(sizeof kClasses));
        const MAP_HEADER h = mapdb::ReadHeader(map);
        const std::string dir = root_.Path("/home/root/map");
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(mapdb::SaveFile(dir + "/QX2MAPUS.QXM", map));
        ASSERT_TRUE(mapdb::SaveFile(dir + "/QX2VECUS.QXM", mapdb::WriteVector(h.latMin, h.latMax, h.lonMin, h.lonMax, {})));
        ASSERT_TRUE(mapdb::SaveFile(dir + "/QX2TERUS.QXM", mapdb::WriteTerrain()));
        MapInit();
        ASSERT_EQ(G_mapFileState, 0);
        MAP_SQUARE_HDR sh;
        const int32_t lon = MapSquareKey(Fixed(kLon)), lat = MapSquareKey(Fixed(kLat));
        ASSERT_EQ(MapLoadSquareHeader(lon, lat, &G_mapHeader, &sh), 1);
        for (MAP_SQUARE& s : G_mapCache) s.numAirports = s.numNavaids = s.numIntersections = s.numObstacles = 0;
        for (MAP_SQUARE& s : G_mapCache) s.numAirspaces = s.numAirspacesDrawn = s.numAirspacePoints = 0;
        ASSERT_EQ(MapLoadSquare(lon, lat, &G_mapHeader, &Slot(), &sh), 1);
        for (uint32_t i = 0; i < Slot().numObstacles; ++i) Slot().obstacleDist[i] = 1000;
        SetView(kLat, kLon, 7);
    }
};

TEST_F(MapCraftedTest, EveryLayerOfAWrittenSquare) {
    LoadCrafted();
    ASSERT_EQ(Slot().numAirspaces, sizeof kClasses);
    G_mapInts = 1;
    Redraw();
    const Frame f = Render();
    const int colours[] = {17, 8, 17, 8, -1, 14, 2, 2, 2, 6, 14};
    for (int i = 0; i < static_cast<int>(sizeof kClasses); ++i) {
        int32_t x, y;
        Project(RowLat(i), kLon + 0.25, &x, &y);
        if (colours[i] < 0) {
            EXPECT_EQ(Lit(f, x, y, 3), 0) << kClasses[i];
        } else {
            // Dashed class D: somewhere along a few pixels of its row.
            int found = 0;
            for (int dx = -8; dx <= 8; ++dx) found += f.Count(x + dx, y, 2, Near(Palette(colours[i]), 24));
            EXPECT_GT(found, 0) << kClasses[i];
        }
    }
    int32_t x, y;
    Project(kLat - 0.25, kLon - 0.3, &x, &y);
    EXPECT_GT(f.Count(x, y, 2, Near({238, 68, 238}, 24)), 10) << "airport";
    Project(kLat - 0.25, kLon + 0.3, &x, &y);
    EXPECT_GT(f.Count(x, y, 6, Near({17, 204, 204}, 40)), 5) << "navaid";
    Project(kLat - 0.3, kLon, &x, &y);
    EXPECT_GT(f.Count(x, y, 3, Near({0, 255, 255}, 40)), 0) << "intersection";
    Project(kLat - 0.2, kLon + 0.1, &x, &y);
    EXPECT_GT(f.Count(x, y - 13, 9, Near({255, 17, 17}, 40)), 3) << "obstacle";
}

// Obstacles read from a written square get their distances only from the
// snapshot merge, which re-sorts one cache square every 0.2 s: after a round of
// all 25 the layer skips the low mast beyond 87381 and stops at the tower
// beyond 131072.
TEST_F(MapCraftedTest, ObstacleDistancesFromTheSquaresResort) {
    struct Obstacle {
        const char* what;
        double dLat, dLon;
        uint16_t height;
        bool drawn;
    };
    // In file order, farthest first, so that only the sort brings them in order.
    const Obstacle obstacles[] = {
        {"tower beyond 131072", 0.45, 0.45, 1200, false},
        {"mast at 104858", 0.4, 0.0, 900, false},
        {"tower at 104858", -0.4, 0.0, 1200, true},
        {"mast at 26214", -0.1, 0.0, 900, true},
    };
    mapdb::Input in;
    in.name = "MAPUS obstacles";
    in.effective = "01/01/2026";
    in.expiry = "02/01/2026";
    for (const Obstacle& o : obstacles) {
        MAP_OBSTACLE ob{};
        ob.lat = Fixed(kLat + o.dLat), ob.lon = Fixed(kLon + o.dLon);
        ob.height = o.height;
        ob.elevation = 2500;
        in.obstacles.push_back(ob);
    }
    const std::vector<uint8_t> map = mapdb::WriteMap(in, nullptr);
    const MAP_HEADER h = mapdb::ReadHeader(map);
    const std::string dir = root_.Path("/home/root/map");
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(mapdb::SaveFile(dir + "/QX2MAPUS.QXM", map));
    ASSERT_TRUE(mapdb::SaveFile(dir + "/QX2VECUS.QXM", mapdb::WriteVector(h.latMin, h.latMax, h.lonMin, h.lonMax, {})));
    ASSERT_TRUE(mapdb::SaveFile(dir + "/QX2TERUS.QXM", mapdb::WriteTerrain()));
    MapInit();  // the built-in start position is the square's middle
    ASSERT_EQ(G_mapFileState, 0);
    MAP_SQUARE* slot = nullptr;
    for (MAP_SQUARE& s : G_mapCache)
        if (s.numObstacles == 4) slot = &s;
    ASSERT_NE(slot, nullptr);
    SetView(kLat, kLon, 5);
    ResetFlightData();

    // Drawn as loaded: the distances are still 0, so every one is near. The
    // symbols share one draw command; their vertices count them.
    auto vertices = [] {
        Redraw();
        return G_fontListMapSymbols.numverts;
    };
    const uint32_t all = vertices();
    ASSERT_GT(all, 0u);
    ASSERT_EQ(all % 4, 0u);

    // Every square of the cache re-sorted once, as the task table does them in
    // turn, one every 0.2 s.
    for (int32_t square = 0; square < kMapCacheSlots; ++square) MapSortObstacles(square);
    // Flat-earth distances from the view centre, 2^-18 degree: 0.1, 0.4, 0.4 and
    // beyond half a degree.
    const int32_t want[] = {26214, 104858, 104858};
    for (uint32_t k = 0; k < 3; ++k) EXPECT_NEAR(slot->obstacleDist[k], want[k], 2) << k;
    EXPECT_GT(slot->obstacleDist[3], 131072);
    EXPECT_EQ(slot->obstacleOrder[0], 3);
    EXPECT_EQ(slot->obstacleOrder[3], 0);

    EXPECT_EQ(vertices(), all / 2) << "two of the four";
    const Frame f = Render();
    for (const Obstacle& o : obstacles) {
        int32_t x, y;
        Project(kLat + o.dLat, kLon + o.dLon, &x, &y);
        const int raise = o.height >= 1000 ? 13 : 10;
        const int red = f.Count(x, y - raise, 9, Near({255, 17, 17}, 40));
        if (o.drawn) EXPECT_GT(red, 3) << o.what;
        else EXPECT_EQ(red, 0) << o.what;
    }
}
