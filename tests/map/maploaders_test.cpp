// Square and record loaders: count bounds, running sums, kinds, string tables
// and the checks of what comes from the card.
#include <memory>

#include "tests/map/mapdb_fixture.h"

namespace {

// The square is named by its south-west corner in whole degrees: 44.1, -71.9 falls into latitude
// 44 and longitude -72, rounded down and not towards zero.
constexpr int32_t kLon = -72, kLat = 44;  // the square of KBML

class MapLoaders : public MapDbTest {
protected:
    void Load(const std::vector<uint8_t>& map) {
        Install(map);
        MapInit();
        ASSERT_EQ(G_mapFileState, 0);
    }
    // Loads the square of KBML into cache slot 0.
    MAP_SQUARE& LoadSquare(int32_t lon = kLon, int32_t lat = kLat) {
        MAP_SQUARE_HDR sh;
        EXPECT_EQ(MapLoadSquareHeader(lon, lat, &G_mapHeader, &sh), 1);
        EXPECT_EQ(MapLoadSquare(lon, lat, &G_mapHeader, &G_mapCache[0], &sh), 1);
        return G_mapCache[0];
    }
    // Byte offset of airport i of the square's records.
    static size_t AirportAt(const std::vector<uint8_t>& map, int i) {
        const MAP_SQUARE_HDR sh = Peek<MAP_SQUARE_HDR>(map, SquareHeaderAt(map, kLon, kLat));
        return sh.dataOffset + sh.numNavaids * 60u + sh.numIntersections * 26u + 105u * static_cast<size_t>(i);
    }
};

TEST_F(MapLoaders, SquareHeaderCountsAboveTheirBoundsReadAsZero) {
    mapdb::Input in = SmallInput();
    for (int i = 0; i < 349; ++i) {
        MAP_INTERSECTION x{};
        char id[16];
        std::snprintf(id, sizeof id, "X%04d", i);
        std::memcpy(x.ident, id, 5);
        x.lat = Pos(44.1 + i * 0.001, -71.9).lat;
        x.lon = Pos(44.1, -71.9).lon;
        in.intersections.push_back(x);
    }
    std::vector<uint8_t> map = mapdb::WriteMap(in, nullptr);
    const size_t at = SquareHeaderAt(map, kLon, kLat);
    ASSERT_EQ(+Peek<MAP_SQUARE_HDR>(map, at).numIntersections, 349);
    Load(map);
    EXPECT_EQ(LoadSquare().numIntersections, 349u);
    EXPECT_EQ(G_mapCache[0].numAirports, 1u);
    EXPECT_STREQ(G_mapCache[0].airports[0].ident, "KBML");

    struct Case {
        size_t field;
        uint16_t value;
    };
    // A byte offset in the square header and a count that is refused there. Such a count becomes
    // 0, it is not cut down to the bound. Offset 32, for one, is the number of airspaces: 100
    // reads as none.
    const Case cases[] = {{20, 350}, {22, 20}, {24, 3500}, {26, 300}, {28, 2500},
                          {30, 100}, {32, 100}, {34, 500}, {36, 200}, {40, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::vector<uint8_t> bad = map;
        Patch(&bad, at + c.field, c.value);
        ResetMapState();
        Load(bad);
        MAP_SQUARE_HDR sh;
        ASSERT_EQ(MapLoadSquareHeader(kLon, kLat, &G_mapHeader, &sh), 1);
        uint16_t got;
        std::memcpy(&got, reinterpret_cast<const uint8_t*>(&sh) + c.field, 2);
        EXPECT_EQ(got, 0);
    }
    // Offsets at or past the end of the file.
    std::vector<uint8_t> bad = map;
    // An offset equal to the file size is the first one outside. The second patch tries the top of
    // the 32-bit range, where adding a length could wrap round.
    Patch(&bad, at, static_cast<uint32_t>(bad.size()));
    Patch(&bad, at + 4, 0xFFFFFFF0u);
    ResetMapState();
    Load(bad);
    MAP_SQUARE_HDR sh;
    ASSERT_EQ(MapLoadSquareHeader(kLon, kLat, &G_mapHeader, &sh), 1);
    EXPECT_EQ(+sh.dataOffset, 0u);
    EXPECT_EQ(+sh.dataOffset2, 0u);
    // Offsets of 0 do not make the load fail: it still returns 1 and leaves an empty square.
    EXPECT_EQ(MapLoadSquare(kLon, kLat, &G_mapHeader, &G_mapCache[0], &sh), 1);
    EXPECT_EQ(G_mapCache[0].numAirports, 0u);
    EXPECT_EQ(G_mapCache[0].numIntersections, 0u);
}

TEST_F(MapLoaders, RunningSumsZeroTheLaterAirportsWithFiveLinesPerRun) {
    mapdb::Input in = SmallInput();
    in.airports.resize(1);
    for (int i = 0; i < 30; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "A%02d", i);
        in.airports.push_back(Airport(id, 44.2 + i * 0.01, -71.8));
    }
    std::vector<uint8_t> map = mapdb::WriteMap(in, nullptr);
    // Every airport claims 20 runways: the sum passes 500 at the 26th.
    for (int i = 0; i < 31; ++i) Patch(&map, AirportAt(map, i) + 81, uint8_t{20});
    Patch(&map, AirportAt(map, 3) + 80, uint8_t{101});  // one frequency count above 100
    Load(map);
    MAP_SQUARE& s = LoadSquare();
    ASSERT_EQ(s.numAirports, 31u);
    for (int i = 0; i < 31; ++i) EXPECT_EQ(+s.airports[i].numRunways, i < 25 ? 20 : 0) << i;
    EXPECT_EQ(+s.airports[3].numFreqs, 0);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "MAP IO: afoob"), 1u);
    // One line went to the frequency count of airport 3, so four are left for the runways: six
    // airports are zeroed, two of them without a line.
    EXPECT_EQ(Count(log, "MAP IO: taroob"), 4u) << "five lines in all";
    LoadSquare();
    // The second load meets the same counts and adds no line. The vsoob lines are taken out, as
    // they do not belong to the five.
    EXPECT_EQ(Count(Log(), "MAP IO: ") - Count(Log(), "MAP IO: vsoob"), 5u) << "the counter is never reset";
}

TEST_F(MapLoaders, AirspacePointSumsAndTheirLines) {
    // Airspaces come only from crafted squares: written by hand into the slot's
    // block after the airports' lists (none here).
    mapdb::Input in = SmallInput();
    in.airports.resize(1);
    in.airports[0].runways.clear();
    in.airports[0].freqs.clear();
    in.navaids.clear();
    std::vector<uint8_t> map = mapdb::WriteMap(in, nullptr);
    const size_t at = SquareHeaderAt(map, kLon, kLat);
    const size_t block = map.size();
    std::vector<uint8_t> bad = map;
    // Room behind the written file for one airport record of 105 bytes and eight airspace records
    // of 19, 257 bytes in all. The airport has to move along because dataOffset applies to the
    // whole block.
    bad.resize(bad.size() + 105 + 8 * 19);
    std::memcpy(bad.data() + block, map.data() + AirportAt(map, 0), 105);
    const uint16_t points[] = {401, 400, 400, 400, 400, 400, 400, 400};
    for (int i = 0; i < 8; ++i) Patch(&bad, block + 105 + 19u * i + 17, points[i]);
    Patch(&bad, at, static_cast<uint32_t>(block));
    Patch(&bad, at + 32, uint16_t{8});
    Load(bad);
    MAP_SQUARE& s = LoadSquare();
    ASSERT_EQ(s.numAirspaces, 8u);
    // 401 is refused by itself and not added to the sum. Six times 400 gives 2400, which fits, and
    // the last one makes 2800 and is dropped. Had the 401 been counted, entry 6 would already
    // stand at 2801.
    const uint16_t want[] = {0, 400, 400, 400, 400, 400, 400, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(+s.airspaces[i].numPoints, want[i]) << i;
    const std::string log = Log();
    EXPECT_NE(log.find("MAP IO: asoob(401)"), std::string::npos);
    EXPECT_NE(log.find("MAP IO: tasoob(2800)"), std::string::npos) << "the running sum is shown";
}

TEST_F(MapLoaders, LoadByIdAndTheKindsOfTheList) {
    Load(mapdb::WriteMap(SmallInput(), nullptr));
    auto item = std::make_unique<MAP_ITEM>();
    EXPECT_EQ(MapLoadById("KBML", item.get()), 1);
    EXPECT_EQ(item->itemKind, 1);
    // The return value is the kind byte of the list entry and not itemKind, which is 2 here. The
    // entry patched to 0x22 below shows the difference.
    EXPECT_EQ(MapLoadById("BML", item.get()), 0x20);
    EXPECT_EQ(item->itemKind, 2);
    EXPECT_STREQ(item->navaid.ident, "BML");
    EXPECT_EQ(MapLoadById("ZZZ", item.get()), -1);
    // The refused call also clears itemKind, so the navaid loaded before no longer counts as the
    // item's content.
    EXPECT_EQ(MapLoadNavaid(MapFindIdent("KBML"), item.get()), 0) << "an airport entry";
    EXPECT_EQ(item->itemKind, 0);
    EXPECT_EQ(MapLoadAirport(80000, item.get()), 0);
    EXPECT_NE(Log().find("WARNING: Bad Index passed to MapLoadAirport()"), std::string::npos);

    // A navaid whose kind byte carries another bit in a version-16 file.
    const int32_t e = MapFindIdent("BML");
    G_mapIdentList[e].kindByte = 0x22;
    EXPECT_EQ(MapLoadById("BML", item.get()), 0x22);
    // Version 15: the byte is the kind; 4 is an airport only for the airport loaders.
    G_mapHeader.version = 15;
    G_mapIdentList[MapFindIdent("KLEB")].kindByte = 4;
    EXPECT_EQ(MapLoadById("KLEB", item.get()), -1);
    EXPECT_EQ(MapLoadAirportByID("KLEB", item.get()), 1);
    EXPECT_STREQ(item->airport.ident, "KLEB");
}

TEST_F(MapLoaders, AnAirportWhoseRecordCannotBeReadIsNotFound) {
    std::vector<uint8_t> map = mapdb::WriteMap(SmallInput(), nullptr);
    Load(map);
    auto item = std::make_unique<MAP_ITEM>();
    const int32_t e = MapFindIdent("KLEB");
    // Ten bytes before the end, a record of 105 bytes cannot be read whole. The log line names the
    // list index and not the identifier.
    G_mapIdentList[e].recordOffset = static_cast<uint32_t>(map.size() - 10);
    EXPECT_EQ(MapLoadAirportByID("KLEB", item.get()), 0);
    EXPECT_EQ(item->airportLoaded, 0);
    EXPECT_NE(Log().find("MAP IO: bal id = " + std::to_string(e)), std::string::npos);
}

TEST_F(MapLoaders, RunwaysFrequenciesAndRemarksFromFileAndSquareAgree) {
    mapdb::Input in = SmallInput();
    in.remarks = {"FIRST REMARK", "SECOND"};
    // These are indexes into in.remarks in the airport's own order: 1 comes first, so "SECOND"
    // must land in the first text and "FIRST REMARK" in the second.
    in.airports[0].remarks = {1, 0};
    Load(mapdb::WriteMap(in, nullptr));
    auto file = std::make_unique<MAP_ITEM>();
    ASSERT_EQ(MapLoadAirportByID("KBML", file.get()), 1);
    MapLoadRunways(file.get(), &G_mapHeader);
    MapLoadFrequencies(file.get(), &G_mapHeader);
    MapLoadRemarks(file.get(), &G_mapHeader);
    EXPECT_EQ(file->runwaysLoaded, 1);
    EXPECT_EQ(file->freqsLoaded, 1);
    EXPECT_EQ(file->remarksLoaded, 1);
    EXPECT_EQ(+file->runways[0].length, 5200);
    EXPECT_EQ(+file->freqs[0].freq, 122800u);

    auto cached = std::make_unique<MAP_ITEM>();
    const MAP_SQUARE& s = LoadSquare();
    ASSERT_EQ(MapLoadAirportFromSquare(cached.get(), &s, 0), 1);
    // The whole arrays are compared, so the entries past the counts have to match too.
    EXPECT_EQ(std::memcmp(cached->runways, file->runways, sizeof file->runways), 0);
    EXPECT_EQ(std::memcmp(cached->freqs, file->freqs, sizeof file->freqs), 0);
    EXPECT_EQ(std::memcmp(cached->remarks, file->remarks, sizeof file->remarks), 0);
    EXPECT_EQ(MapLoadAirportFromSquare(cached.get(), &s, 300), 0);

    std::vector<char> texts(kRemarkBufSize, 'x');
    MapLoadRemarkStrings(file.get(), texts.data());
    EXPECT_STREQ(&texts[0], "SECOND");
    EXPECT_STREQ(&texts[kRemarkTextLen], "FIRST REMARK");

    // First index plus count beyond the square's list: nothing loaded.
    file->airport.firstRunway = 1;
    // runwaysLoaded is still 1 from the load above. The refused call has to reset it and clear the
    // count, or the old runways would pass as loaded.
    MapLoadRunways(file.get(), &G_mapHeader);
    EXPECT_EQ(file->runwaysLoaded, 0);
    EXPECT_EQ(+file->airport.numRunways, 0);
    // The same from the cache: only what the slot holds is copied.
    G_mapCache[0].airports[0].firstFreq = 0;
    // The airport claims 5 frequencies and the slot's list yields 1, so the copy's count becomes
    // 1. The file loader above drops the whole range instead.
    G_mapCache[0].airports[0].numFreqs = 5;
    MapLoadAirportFromSquare(cached.get(), &G_mapCache[0], 0);
    EXPECT_EQ(+cached->airport.numFreqs, 1);
}

TEST_F(MapLoaders, ASeventiethRemarkOf310BytesStaysInTheBuffer) {
    mapdb::Input in = SmallInput();
    for (int i = 0; i < 70; ++i) in.remarks.push_back(std::string(310, static_cast<char>('A' + i % 26)));
    Load(mapdb::WriteMap(in, nullptr));
    auto item = std::make_unique<MAP_ITEM>();
    item->airportLoaded = item->remarksLoaded = 1;
    item->airport.numRemarks = 70;
    for (uint32_t i = 0; i < 70; ++i) item->remarks[i].stringIndex = i;
    // Exactly the buffer's size on the heap: a byte past it is caught.
    auto texts = std::make_unique<char[]>(kRemarkBufSize);
    MapLoadRemarkStrings(item.get(), texts.get());
    EXPECT_EQ(std::strlen(texts.get() + 69 * kRemarkTextLen), 310u);
    EXPECT_EQ(texts[kRemarkBufSize - 1], '\0');

    // More remarks than the item holds: refused.
    item->airport.numRemarks = 71;
    // Both flags are 1 in the logged line, so the count of 71 is the reason for the refusal.
    MapLoadRemarkStrings(item.get(), texts.get());
    EXPECT_NE(Log().find("MAP IO: norfab --> 71, airport:1, remarks:1"), std::string::npos);
}

TEST_F(MapLoaders, StringTablesCacheAndCheckTheirIndexes) {
    Load(mapdb::WriteMap(SmallInput(), nullptr));
    MapLoadRunwayName(1);
    EXPECT_STREQ(G_mapRunwayNames[1], "18/36");
    MapLoadRunwayName(0);
    // A blank differs from the empty string of a cleared cache, so a name that was looked up and
    // is empty can be told from one not yet loaded.
    EXPECT_STREQ(G_mapRunwayNames[0], " ") << "an empty designator is cached as a blank";
    MapLoadRunwayName(150);
    EXPECT_STREQ(G_mapRunwayNames[150], " ") << "past the written table";
    MapLoadRunwayName(200);
    MapLoadFreqName(-1);
    // One line comes from runway index 200 and one from frequency index -1. Index 150 gave a blank
    // without a warning.
    EXPECT_EQ(Count(Log(), "WARNING: Bad Index passed to MapLoadString"), 2u);
    MapLoadStateName(500);
    EXPECT_NE(Log().find("WARNING: Bad Index passed to MapLoadOneString"), std::string::npos);
    MapLoadFreqType(1);
    EXPECT_STREQ(G_mapFreqTypes[1], "CTAF");
    // The designator caches are cleared by a new start-up.
    MapInit();
    EXPECT_EQ(G_mapRunwayNames[1][0], '\0');
}

// 0x2 decides over 0x10: 0x12 gives 12, as 0x3 does, and not the 17 of 0x10 alone. Adding 0x4 to
// 0x3 changes 12 to 11. A bare 0x8 gives -1, no symbol.
TEST_F(MapLoaders, NavaidSymbols) {
    const struct {
        uint32_t bits;
        int symbol;
    } cases[] = {{0x7, 11}, {0x3, 12}, {0x1, 10}, {0x10, 17}, {0x8, -1}, {0x12, 12}};
    for (const auto& c : cases) {
        MAP_NAVAID n{};
        n.typeBits = c.bits;
        EXPECT_EQ(MapNavaidSymbol(&n), c.symbol) << c.bits;
    }
}

}  // namespace
