// Runways from the public airport data over the public terrain near Berlin,
// New Hampshire: the map lists KBML ahead, the scene takes it and numbers its
// runway ends; Franconia (no runway ends in the data) is not viewable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/syslog.h"
#include "grl2/grl2_text.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "mapdata/mapqueue.h"
#include "map/map_view_writers.h"
#include "map/map_page.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_hgt.h"
#include "svn/svn_state.h"
#include "tests/map/mapdb_fixture.h"
#include "tests/svn/svn_scene_util.h"
#include "tests/support/test_support.h"

namespace {

int32_t Fix(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }

using svntest::Glyphs;

class SvnRunwaysKbml : public MapDbTest {
protected:
    static void SetUpTestSuite() {
        const std::string data = testsupport::TestDataDir();
        if (data.empty() || file_ != nullptr) return;
        mapdb::Input in;
        mapdb::Stats stats;
        if (!mapdb::ImportOurAirports(data + "/airports", mapdb::Box{42, 47, -75, -68}, &in, &stats)) return;
        in.name = "MAPUS OurAirports";
        file_ = new std::vector<uint8_t>(mapdb::WriteMap(in, &stats));
    }
    void SetUp() override {
        MapDbTest::SetUp();
        tile_ = testsupport::TestDataDir() + "/terrain/N44W072.hgt";
        if (file_ == nullptr || !testsupport::Exists(tile_))
            GTEST_SKIP() << "the shared airports or N44W072.hgt are absent (COCKPIT_TESTDATA_DIR)";
        Install(*file_);
        ASSERT_EQ(MapInit(), 1);
        ResetFlightData();
        SVN_ResetBuild();
        ASSERT_EQ(SVN_LoadHgtGrid(tile_.c_str(), Fix(44.5), Fix(-71.5)), 1);
    }
    void TearDown() override {
        memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        memset(G_terrainFine, 0, sizeof G_terrainFine);
        G_svnAirports = MAP_APT_LIST{};
        SVN_ResetBuild();
        MapDbTest::TearDown();
    }
    // The aircraft and the map there, heading north, at an altitude; the
    // map's lists and the mesh follow.
    static void At(double lat, double lon, float altitude) {
        SVN_DATA& fd = G_FlightData;
        fd.lat = G_mapHeader.ownLat = G_mapView.centreLat = Fix(lat);
        fd.lon = G_mapHeader.ownLon = G_mapView.centreLon = Fix(lon);
        fd.heading = 0;
        fd.altMode = 2;
        fd.baroAlt = altitude;
        const int32_t pos[2] = {fd.lat, fd.lon};
        fd.terrainElev = fd.terrainHeight = TerrainElevation(pos);
        fd.aglBaro = altitude - fd.terrainHeight;
        MapPopulateCache(pos, &G_mapHeader, G_mapCache, G_mapVector5Deg);
        MapUpdateNearest();
        const float attitude[3] = {0, 0, 0};
        SVN_buildMesh(&G_svn.svn, attitude);
        G_svn.horizonDistance = 40;
    }
    static MAP_ITEM* Listed(const char* ident) {
        for (int i = 0; i < G_svnAirports.count; ++i)
            if (strncmp(G_svnAirports.items[i].airport.ident, ident, 8) == 0) return &G_svnAirports.items[i];
        return nullptr;
    }
    static std::string EndTexts(MAP_ITEM* item) {
        SVN_ResetOverlays();
        G_svn.numRunwayVerts = G_svn.numRunwayTextVerts = 0;
        SVN_buildSelectedRunways(item);
        return Glyphs(G_svn.sceneTextVerts, G_svn.numSceneTextVerts);
    }

    std::string tile_;
    static std::vector<uint8_t>* file_;
};
std::vector<uint8_t>* SvnRunwaysKbml::file_ = nullptr;

TEST_F(SvnRunwaysKbml, SouthOfBerlinTheRunwayIsAheadAndNumbered) {
    constexpr double kBmlLat = 44.57540131, kBmlLon = -71.17590332;
    At(kBmlLat - 1.8 / 60, kBmlLon, 1161 + 1000);
    MAP_ITEM* bml = Listed("KBML");
    ASSERT_NE(bml, nullptr);
    const int elevation = bml->airport.elevation;
    EXPECT_EQ(elevation, 1161);
    EXPECT_EQ(SVN_buildCheckRunways(bml), 1);
    // 1.8 NM out, only the south end (36) lies within 1.4 NM.
    EXPECT_EQ(EndTexts(bml), "36");
    EXPECT_GT(G_svn.numOverlayVerts, 18u);
    EXPECT_EQ(G_svn.numRunwayVerts, 36u);
    EXPECT_EQ(Glyphs(G_svn.runwayTextVerts, G_svn.numRunwayTextVerts), "KBML");
    // Over the field both ends are numbered.
    At(kBmlLat - 0.2 / 60, kBmlLon, 1161 + 1000);
    bml = Listed("KBML");
    ASSERT_NE(bml, nullptr);
    EXPECT_EQ(EndTexts(bml), "1836");
}

TEST_F(SvnRunwaysKbml, FranconiaHasNoRunwayEndsAndIsNotViewable) {
    At(44.195611 - 1.0 / 60, -71.751023, 970 + 1000);
    EXPECT_EQ(Listed("1B5"), nullptr);
    bool found = false;
    for (const MAP_SQUARE& square : G_mapCache)
        for (uint32_t i = 0; i < square.numAirports && i < static_cast<uint32_t>(kSqAirports); ++i) {
            if (strncmp(square.airports[i].ident, "1B5", 8) != 0) continue;
            MAP_ITEM item{};
            ASSERT_EQ(MapLoadAirportFromSquare(&item, &square, static_cast<int32_t>(i)), 1);
            const int runways = item.airport.numRunways;
            EXPECT_GT(runways, 0);
            EXPECT_EQ(SVN_RunwaysViewable(&item), 0);
            found = true;
        }
    EXPECT_TRUE(found);
}

}  // namespace
