// The database writer: what it leaves out and counts, and the bounds it keeps.
#include <memory>

#include "tests/map/mapdb_fixture.h"

namespace {

TEST_F(MapDbTest, WriterLeavesOutBadAndDuplicateIdentifiersAndCountsThem) {
    mapdb::Input in = SmallInput();
    in.airports.push_back(Airport("KBML", 44.3, -71.3));   // duplicate
    in.airports.push_back(Airport("kbml", 44.3, -71.3));   // lower case
    in.airports.push_back(Airport("US-0001", 44.3, -71.3));
    in.navaids.push_back(Navaid("BML", 44.2, -71.2));      // duplicate navaid
    mapdb::Stats st;
    Install(mapdb::WriteMap(in, &st));
    EXPECT_EQ(st.badIdent, 2);
    EXPECT_EQ(st.duplicateIdent, 2);
    EXPECT_EQ(st.airports, 2);
    EXPECT_EQ(st.navaids, 1);
    MapInit();
    EXPECT_EQ(+G_mapHeader.identCount, 3u);
    auto item = std::make_unique<MAP_ITEM>();
    ASSERT_EQ(MapLoadAirportByID("KBML", item.get()), 1);
    EXPECT_NEAR(item->airport.lat / 262144.0, 44.5754, 1e-5) << "the first one is kept";
}

TEST_F(MapDbTest, WriterKeepsEveryBoundOfTheReader) {
    mapdb::Input in = SmallInput();
    in.airports.resize(1);
    mapdb::Airport big = Airport("BIG", 44.2, -71.2);
    big.runways.resize(25);
    big.freqs.resize(120);
    in.airports.push_back(big);
    for (int i = 0; i < 300; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "Q%03d", i);
        in.airports.push_back(Airport(id, 44.01 + i * 0.001, -71.01));
    }
    for (int i = 0; i < 25; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "N%02d", i);
        in.navaids.push_back(Navaid(id, 44.1, -71.1 - i * 0.01));
    }
    mapdb::Stats st;
    const std::vector<uint8_t> map = mapdb::WriteMap(in, &st);
    EXPECT_EQ(st.squareFull, 302 - 299 + 26 - 19);
    EXPECT_EQ(st.runwaysDropped, 25 - 19);
    EXPECT_EQ(st.freqsDropped, 120 - 99);
    Install(map);
    MapInit();
    MAP_SQUARE_HDR sh;
    ASSERT_EQ(MapLoadSquareHeader(-72, 44, &G_mapHeader, &sh), 1);
    EXPECT_EQ(+sh.numAirports, 299);
    EXPECT_EQ(+sh.numNavaids, 19);
    ASSERT_EQ(MapLoadSquare(-72, 44, &G_mapHeader, &G_mapCache[0], &sh), 1);
    EXPECT_EQ(G_mapCache[0].numAirports, 299u);
    EXPECT_EQ(+G_mapCache[0].airports[1].numRunways, 19);
    EXPECT_EQ(+G_mapCache[0].airports[1].numFreqs, 99);
    // (The squares around the start position outside the data log vsoob lines.)
    EXPECT_EQ(Count(Log(), "MAP IO:"), Count(Log(), "MAP IO: vsoob")) << "no count of the writer is refused";
    // The column east of the data is empty: its index entry is the next row's first.
    EXPECT_EQ(+G_mapHeader.lonMax, -71);
}

TEST_F(MapDbTest, WriterTablesAndTheEmptyEntry) {
    if (testsupport::TestDataDir().empty()) GTEST_SKIP() << "the shared test data is absent (COCKPIT_TESTDATA_DIR)";
    mapdb::Input in;
    mapdb::Stats st;
    ASSERT_TRUE(mapdb::ImportOurAirports(testsupport::TestDataDir() + "/airports", mapdb::Box{42, 43, -72, -70}, &in,
                                         &st));
    EXPECT_GT(st.outsideBox, 10000);
    EXPECT_EQ(st.tableFull, 0);
    ASSERT_FALSE(in.runwayNames.empty());
    EXPECT_EQ(in.runwayNames[0], "") << "entry 0 is the empty one";
    EXPECT_LE(in.runwayNames.size(), 200u);
    for (const mapdb::Airport& a : in.airports) {
        EXPECT_GE(+a.rec.lat, 42 * 262144);
        EXPECT_LE(+a.rec.lat, 43 * 262144);
    }
}

}  // namespace
