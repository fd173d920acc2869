// The runway diagram rendered on Mesa: a plan view of crafted runways and of
// real airports from the US database, and the schematic of a runway without
// (or with coinciding) threshold positions.
#include <filesystem>
#include <memory>

#include "tests/map/mapinfo_fixture.h"
#include "tools/mapdb/mapwriter.h"
#include "menus/router.h"

namespace {

class RunwayDiagram : public MapInfoTest {
protected:
    // The diagram's drawing area of the full-size map without the engine strip.
    static constexpr float kX0 = 458, kX1 = 638, kY0 = 333, kY1 = 458;
    static constexpr float kCx = kX0 + (kX1 - kX0) * 0.5f, kCy = kY0 + (kY1 - kY0) * 0.5f;

    static void Draw(const MAP_ITEM& item, int32_t runway) {
        GRL2_ClearDrawList(&G_drawList4);
        GRL2_ClearFontList(&G_fontList4);
        GRL2_SetCurFontList(&G_fontList4);
        MapDrawRunwayDiagram(&item, runway);
    }
    static MAP_RUNWAY Runway(double lat1, double lon1, double lat2, double lon2, uint8_t name, uint16_t width) {
        MAP_RUNWAY r{};
        r.lat1 = Fixed(lat1), r.lon1 = Fixed(lon1), r.lat2 = Fixed(lat2), r.lon2 = Fixed(lon2);
        r.nameIndex = name;
        r.width = width;
        return r;
    }
    static bool White(const Rgb& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
};

// A runway lying east-west with its first threshold at the west end is at 180
// degrees: the first designator below the first threshold, the second above the second.
TEST_F(RunwayDiagram, EastWestRunwayIsDrawnAt180Degrees) {
    std::strcpy(G_mapRunwayNames[1], "09/27");
    MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
    a.airport.numRunways = 1;
    a.runways[0] = Runway(44.5, -71.51, 44.5, -71.49, 1, 150);
    Draw(a, 0);
    EXPECT_TRUE(HasText("09")) << AllTexts();
    EXPECT_TRUE(HasText("27")) << AllTexts();
    EXPECT_TRUE(HasText("RUNWAYS")) << AllTexts();
    const Frame f = RenderPanels();
    // The extent (the whole runway) fitted into half the width less 7 pixels,
    // the airport's position at the centre.
    const float half = (kX1 - kX0) * 0.5f - 7;
    const int west = static_cast<int>(kCx - half / 2), east = static_cast<int>(kCx + half / 2);
    const Rgb green = Palette(5);
    EXPECT_GT(f.Count(static_cast<int>(kCx), static_cast<int>(kCy), 1, Near(green)), 4);
    EXPECT_GT(f.Count(west + 15, static_cast<int>(kCy), 1, Near(green)), 4);
    EXPECT_EQ(f.Count(west - 6, static_cast<int>(kCy), 1, Near(green)), 0);
    EXPECT_EQ(f.Count(east + 6, static_cast<int>(kCy), 1, Near(green)), 0);
    // The white outline along the long sides, the designators 20 pixels off.
    EXPECT_GT(f.Count(static_cast<int>(kCx), static_cast<int>(kCy) - 6, 3, White), 0);
    EXPECT_GT(Lit(f, west, static_cast<int>(kCy) + 20, 4), 6);
    EXPECT_EQ(Lit(f, west, static_cast<int>(kCy) - 20, 4), 0);
    EXPECT_GT(Lit(f, east, static_cast<int>(kCy) - 20, 4), 6);
    EXPECT_EQ(Lit(f, east, static_cast<int>(kCy) + 20, 4), 0);
}

struct SchematicCase {
    const char* name;
    MAP_RUNWAY runway;
    uint16_t trafficSide;
};

// Without a first threshold, and with thresholds that coincide (no extent to
// scale by), the runway is a schematic: both designators and their arrows.
TEST_F(RunwayDiagram, SchematicWithoutAnExtent) {
    std::strcpy(G_mapRunwayNames[2], "18/36");
    const SchematicCase cases[] = {
        {"no threshold positions", MAP_RUNWAY{}, 0},
        {"coinciding thresholds", Runway(44.5, -71.5, 44.5, -71.5, 2, 100), 0},
        {"right-hand traffic on the first end", MAP_RUNWAY{}, 1},
    };
    for (const SchematicCase& c : cases) {
        SCOPED_TRACE(c.name);
        MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
        a.airport.numRunways = 1;
        a.runways[0] = c.runway;
        a.runways[0].nameIndex = 2;
        a.runways[0].trafficSide = c.trafficSide;
        Draw(a, 7);  // clamped to the last runway
        EXPECT_TRUE(HasText("No Coordinates")) << AllTexts();
        EXPECT_TRUE(HasText("18")) << AllTexts();
        EXPECT_TRUE(HasText("36")) << AllTexts();
        const Frame f = RenderPanels();
        // The dividing line, and each end's arrow pointing at it or away.
        EXPECT_GT(f.Count(static_cast<int>(kCx), 400, 1, White), 0);
        const int q = static_cast<int>(kX1 - kX0) / 4;
        const int left = static_cast<int>(kX0) + q, arrowY = static_cast<int>(kY0) + 60;
        // Shape 1 points left from x - 16; shape 2 points right to x + 16.
        const int tip = c.trafficSide & 1 ? left + 16 - 4 : left - 16 + 4;
        const int tail = c.trafficSide & 1 ? left + 16 - 28 : left - 16 + 28;
        EXPECT_TRUE(White(f.At(tip, arrowY))) << tip;
        EXPECT_TRUE(White(f.At(tail, arrowY + 30))) << tail;
        EXPECT_TRUE(White(f.At(static_cast<int>(kCx) + q - 16 + 4, arrowY)));
    }
    // A runway whose first threshold has a latitude but no longitude: the plan
    // view of the others and its designator with the note.
    MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
    a.airport.numRunways = 2;
    a.runways[0] = Runway(44.49, -71.5, 44.51, -71.5, 2, 100);
    a.runways[1] = Runway(44.5, 0, 44.5, -71.49, 2, 100);
    Draw(a, 1);
    EXPECT_TRUE(HasText("18/36 -- No Coordinates")) << AllTexts();
    const Frame f = RenderPanels();
    EXPECT_GT(f.Count(static_cast<int>(kCx), static_cast<int>(kCy), 1, Near(Palette(5))), 4);
}

// Real airports of the US database: each runway of the diagram lies where its
// thresholds put it, the page's runway outlined in white with its designators.
class RunwayDiagramUs : public RunwayDiagram {};

TEST_F(RunwayDiagramUs, BerlinAndBostonFromTheDatabase) {
    const std::string data = testsupport::TestDataDir();
    if (data.empty()) GTEST_SKIP() << "the shared test data is absent (COCKPIT_TESTDATA_DIR)";
    mapdb::Input in;
    mapdb::Stats stats;
    ASSERT_TRUE(mapdb::ImportOurAirports(data + "/airports", mapdb::Box{}, &in, &stats));
    in.name = "MAPUS OurAirports";
    const std::vector<uint8_t> map = mapdb::WriteMap(in, &stats);
    const std::string dir = root_.Path("/home/root/map");
    std::filesystem::create_directories(dir);
    const MAP_HEADER h = mapdb::ReadHeader(map);
    ASSERT_TRUE(mapdb::SaveFile(dir + "/QX2MAPUS.QXM", map));
    ASSERT_TRUE(mapdb::SaveFile(dir + "/QX2VECUS.QXM", mapdb::WriteVector(h.latMin, h.latMax, h.lonMin, h.lonMax, {})));
    ASSERT_TRUE(mapdb::SaveFile(dir + "/QX2TERUS.QXM", mapdb::WriteTerrain()));
    ASSERT_EQ(MapInit(), 1);
    G_mapRegion.variant = kRegionFull;
    G_mapEngine = 0;

    for (const char* ident : {"KBML", "KBOS"}) {
        SCOPED_TRACE(ident);
        ASSERT_EQ(MapLoadAirportByID(ident, &G_mapSelItem), 1);
        G_menuPath = 62;
        MapInfoOpen();
        ASSERT_EQ(G_mapPageFlags & kMapInfoOpen, kMapInfoOpen);
        const MAP_ITEM& item = G_mapSelItem;
        const int count = item.airport.numRunways;
        ASSERT_GT(count, 0);
        ASSERT_EQ(G_mapInfo.runwayPages, count);
        // The runways as the diagram must place them.
        const double c = std::cos(item.airport.lat / 262144.0 * M_PI / 180.0);
        double latMin = 1e9, latMax = -1e9, lonMin = 1e9, lonMax = -1e9;
        for (int i = 0; i < count; ++i) {
            const MAP_RUNWAY& w = item.runways[i];
            ASSERT_NE(+w.lon1, 0) << i;
            latMin = std::min({latMin, w.lat1 / 262144.0, w.lat2 / 262144.0});
            latMax = std::max({latMax, w.lat1 / 262144.0, w.lat2 / 262144.0});
            lonMin = std::min({lonMin, w.lon1 / 262144.0, w.lon2 / 262144.0});
            lonMax = std::max({lonMax, w.lon1 / 262144.0, w.lon2 / 262144.0});
        }
        const double dLat = latMax - latMin, dLon = (lonMax - lonMin) * c;
        const double s = dLat > dLon ? ((kY1 - kY0) * 0.5 - 7) / dLat : ((kX1 - kX0) * 0.5 - 7) / dLon;
        const auto screen = [&](int32_t lat, int32_t lon) {
            return std::pair<double, double>{kCx + (lon - item.airport.lon) / 262144.0 * c * s,
                                             kCy - (lat - item.airport.lat) / 262144.0 * s};
        };
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            const int32_t page = G_mapInfo.firstPage[5] + k;
            DrawPage(page);
            char first[11], second[11];
            MapSplitRunwayName(item.runways[k].nameIndex, first, second);
            EXPECT_TRUE(HasText(first)) << AllTexts();
            EXPECT_TRUE(HasText(second)) << AllTexts();
            EXPECT_TRUE(HasText("RUNWAYS")) << AllTexts();
            const Frame f = RenderPanels();
            for (int i = 0; i < count; ++i) {
                const MAP_RUNWAY& w = item.runways[i];
                const auto [x1, y1] = screen(w.lat1, w.lon1);
                const auto [x2, y2] = screen(w.lat2, w.lon2);
                // A quarter of the way along: the runway's fill (green) or the
                // current runway's outline (white) within a pixel or two.
                const int x = static_cast<int>(std::lround(x1 + (x2 - x1) * 0.25));
                const int y = static_cast<int>(std::lround(y1 + (y2 - y1) * 0.25));
                EXPECT_GT(f.Count(x, y, 1, Near(Palette(5))) + f.Count(x, y, 1, White), 2) << i << " at " << x << "," << y;
                EXPECT_GE(x, kX0);
                EXPECT_LE(x, kX1);
                EXPECT_GE(y, kY0);
                EXPECT_LE(y, kY1);
            }
            // The page's runway: its designators beside its thresholds.
            const MAP_RUNWAY& w = item.runways[k];
            const auto [fx, fy] = screen(w.lat1, w.lon1);
            const auto [sx, sy] = screen(w.lat2, w.lon2);
            EXPECT_GT(Lit(f, static_cast<int>(fx), static_cast<int>(fy), 24), 20);
            EXPECT_GT(Lit(f, static_cast<int>(sx), static_cast<int>(sy), 24), 20);
        }
        MapInfoClose();
    }
}

}  // namespace
