// The US database written from the OurAirports files and read back: every
// airport kept is found by its identifier with its data, in its key square.
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "tests/map/mapdb_fixture.h"

namespace {

class MapDbUs : public MapDbTest {
protected:
    void SetUp() override {
        MapDbTest::SetUp();
        data_ = testsupport::TestDataDir();
        if (data_.empty()) GTEST_SKIP() << "the shared test data is absent (COCKPIT_TESTDATA_DIR)";
        ASSERT_TRUE(mapdb::ImportOurAirports(data_ + "/airports", mapdb::Box{}, &in_, &stats_));
        in_.name = "MAPUS OurAirports";
        Install(mapdb::WriteMap(in_, &stats_));
        ASSERT_EQ(MapInit(), 1) << "the default airport";
        ASSERT_EQ(G_mapFileState, 0);
    }
    std::string data_;
    mapdb::Input in_;
    mapdb::Stats stats_;
};

TEST_F(MapDbUs, EveryKeptAirportIsFoundWithItsData) {
    ASSERT_GT(stats_.airports, 10000);
    EXPECT_EQ(stats_.squareFull + stats_.runwaysDropped + stats_.freqsDropped + stats_.tableFull, 0);
    auto item = std::make_unique<MAP_ITEM>();
    std::set<std::string> seen;
    std::map<std::pair<int32_t, int32_t>, std::vector<std::string>> bySquare;
    int checked = 0;
    for (const mapdb::Airport& a : in_.airports) {
        const std::string ident(a.rec.ident, strnlen(a.rec.ident, 8));
        if (!seen.insert(ident).second) continue;  // the writer keeps the first
        SCOPED_TRACE(ident);
        ASSERT_EQ(MapLoadAirportByID(ident.c_str(), item.get()), 1);
        const MAP_AIRPORT& r = item->airport;
        EXPECT_EQ(+r.lat, +a.rec.lat);
        EXPECT_EQ(+r.lon, +a.rec.lon);
        EXPECT_EQ(+r.elevation, +a.rec.elevation);
        EXPECT_EQ(+r.longestRunway, +a.rec.longestRunway);
        EXPECT_EQ(+r.numRunways, a.runways.size());
        EXPECT_EQ(+r.numFreqs, a.freqs.size());
        MapLoadRunways(item.get(), &G_mapHeader);
        MapLoadFrequencies(item.get(), &G_mapHeader);
        EXPECT_EQ(item->runwaysLoaded, a.runways.empty() ? 0 : 1);
        EXPECT_EQ(item->freqsLoaded, a.freqs.empty() ? 0 : 1);
        for (size_t i = 0; i < a.runways.size() && i < 19; ++i)
            ASSERT_EQ(std::memcmp(&item->runways[i], &a.runways[i], sizeof(MAP_RUNWAY)), 0) << i;
        for (size_t i = 0; i < a.freqs.size() && i < 99; ++i)
            ASSERT_EQ(+item->freqs[i].freq, +a.freqs[i].freq) << i;
        bySquare[{MapSquareKey(r.lon), MapSquareKey(r.lat)}].push_back(ident);
        ++checked;
    }
    EXPECT_EQ(checked, stats_.airports);
    // Each airport lies in its key square, and each square holds only its own.
    for (const auto& [key, idents] : bySquare) {
        MAP_SQUARE_HDR sh;
        ASSERT_EQ(MapLoadSquareHeader(key.first, key.second, &G_mapHeader, &sh), 1);
        ASSERT_EQ(MapLoadSquare(key.first, key.second, &G_mapHeader, &G_mapCache[0], &sh), 1);
        ASSERT_EQ(G_mapCache[0].numAirports, idents.size()) << key.first << " " << key.second;
        for (size_t i = 0; i < idents.size(); ++i)
            EXPECT_EQ(std::string(G_mapCache[0].airports[i].ident, strnlen(G_mapCache[0].airports[i].ident, 8)),
                      idents[i]);
    }
}

TEST_F(MapDbUs, BostonLogan) {
    auto item = std::make_unique<MAP_ITEM>();
    ASSERT_EQ(MapLoadAirportByID("KBOS", item.get()), 1);
    EXPECT_NEAR(item->airport.lat / 262144.0, 42.36197, 1e-5);
    EXPECT_NEAR(item->airport.lon / 262144.0, -71.0079, 1e-5);
    EXPECT_EQ(+item->airport.elevation, 20);
    EXPECT_EQ(+item->airport.numFreqs, 13);
    EXPECT_NE(item->airport.aptFlags & kAptTowered, 0u);
    EXPECT_EQ(MapSquareKey(item->airport.lon), -72);
    EXPECT_EQ(MapSquareKey(item->airport.lat), 42);
    EXPECT_NE(Log().find("INFO: Map Loaded --> MAPUS OurAirports"), std::string::npos);
    MapLoadStateName(item->airport.stateIndex);
    EXPECT_STREQ(G_mapStateName, "MA");
    MapLoadCityName(item->airport.cityIndex);
    EXPECT_STREQ(G_mapCityName, "Boston");
}

}  // namespace
