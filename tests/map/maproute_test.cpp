// Airports of a route: by identifier, through a runway waypoint near a cached
// airport, and the destination of a navigation source.
#include <array>
#include <memory>

#include "devices/navdata.h"
#include "tests/map/mapdb_fixture.h"

namespace {

class MapRoute : public MapDbTest {
protected:
    void SetUp() override {
        MapDbTest::SetUp();
        mapdb::Input in = SmallInput();
        in.runwayNames = {"", "18/36", "09/27", "02/20"};
        in.airports[0].runways[0].nameIndex = 3;  // KBML: 02/20, then 09/27 in the second runway
        in.airports[0].runways[1].nameIndex = 2;
        in.airports[1].runways.push_back(in.airports[0].runways[1]);  // KLEB: 09/27
        Install(mapdb::WriteMap(in, nullptr));
        MapInit();
        ASSERT_EQ(G_mapFileState, 0);
        // The cache: KLEB's square in slot 0, KBML's in slot 1.
        const int32_t keys[2][2] = {{-73, 43}, {-72, 44}};
        for (int s = 0; s < 2; ++s) {
            MAP_SQUARE_HDR sh;
            ASSERT_EQ(MapLoadSquareHeader(keys[s][0], keys[s][1], &G_mapHeader, &sh), 1);
            ASSERT_EQ(MapLoadSquare(keys[s][0], keys[s][1], &G_mapHeader, &G_mapCache[s], &sh), 1);
        }
        item_ = std::make_unique<MAP_ITEM>();
    }
    static std::array<int32_t, 2> At(double lat, double lon) {
        return {static_cast<int32_t>(lat * 262144), static_cast<int32_t>(lon * 262144)};
    }
    std::unique_ptr<MAP_ITEM> item_;
};

TEST_F(MapRoute, RunwayWaypoints) {
    const struct {
        const char* name;
        double lat, lon;
        int result;
        const char* airport;
    } cases[] = {
        {"KBML", 0, 0, 1, "KBML"},             // a plain airport identifier
        {"BML", 44.6, -71.2, -1, ""},          // a navaid: not an airport
        {"RW27", 44.5754, -71.1759, 1, "KBML"},  // 09/27 at KBML
        {"RW27", 43.6261, -72.3042, 1, "KLEB"},
        {"RW2", 44.5754, -71.1759, 1, "KBML"},   // substring: 02/20 comes first
        {"RW36", 44.5754, -71.1759, -1, ""},
        {"RW27", 40.0, -75.0, -1, ""},           // no airport near
        {"RWY", 44.5754, -71.1759, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pos = At(c.lat, c.lon);
        EXPECT_EQ(MapLoadRunwayWaypoint(c.name, pos.data(), item_.get()), c.result);
        if (c.result == 1) {
            EXPECT_STREQ(item_->airport.ident, c.airport);
        }
    }
    EXPECT_EQ(item_->itemKind, 0);
    EXPECT_NE(Log().find("DEBUG: Map Load RW27 found KLEB"), std::string::npos);
}

TEST_F(MapRoute, DestinationOfANavigationSource) {
    NAV_SOURCE& src = *NavSource(0);
    src = NAV_SOURCE{};
    src.routeCount = 2;
    src.route[0] = ROUTE_POINT{1, "BML", 44.6f, -71.2f};
    src.route[1] = ROUTE_POINT{1 | 4, "KLEB", 43.6261f, -72.3042f};
    EXPECT_EQ(MapLoadAirportFromFltPlan(item_.get(), 0), 1);
    EXPECT_STREQ(item_->airport.ident, "KLEB");
    // A destination that is no airport: the first airport or runway of the route.
    src.route[1] = ROUTE_POINT{1 | 4, "RW27", 44.5754f, -71.1759f};
    EXPECT_EQ(MapLoadAirportFromFltPlan(item_.get(), 0), 1);
    EXPECT_STREQ(item_->airport.ident, "KBML");
    EXPECT_NE(Log().find("INFO: Direct To: Found RW27 in flight Plan loading Airport:KBML"), std::string::npos);
    src.routeCount = 1;
    EXPECT_EQ(MapLoadAirportFromFltPlan(item_.get(), 0), 0);
    EXPECT_NE(Log().find("INFO: Direct To: Unable to find Airport or RW in flight plan"), std::string::npos);
    EXPECT_EQ(MapLoadRoutedAirport(99, item_.get()), 0);
    src = NAV_SOURCE{};
}

}  // namespace
