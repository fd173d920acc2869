// The map's data files: discovery, states, start position and square ordinals,
// and the start again from a card that has become ready.
#include <cmath>
#include <cstdint>

#include "card/card.h"
#include "core/sdcard.h"
#include "mapdata/mapqueue.h"
#include "platform/paths.h"
#include "ui/screen.h"

#include "tests/map/mapdb_fixture.h"

namespace {

TEST_F(MapDbTest, StatesFollowTheVersionsOfTheThreeFiles) {
    struct Case {
        int32_t mapVersion, vectorVersion, terrainVersion;
        int32_t mapState, vectorState, terrainState;
        const char* line;
    };
    const Case cases[] = {
        {16, 3, 4, 0, 0, 0, "INFO: Map Loaded --> MAPUS test"},
        {15, 3, 4, 0, 0, 0, "INFO: Map Loaded --> MAPUS test"},
        {17, 3, 4, 2, 3, 3, "Map File Mismatch -- file = 17, system = 16"},
        {14, 3, 4, 1, 3, 3, "Map File Mismatch -- file = 14, system = 16"},
        {16, 3, 3, 0, 0, 1, "ERROR: Map Terrain File Version Mismatch 4/3"},
        {16, 4, 5, 0, 2, 2, "ERROR: Map Vector File Version Mismatch 3/4"},
        {16, 2, -1, 0, 1, 2, "ERROR: Map Terrain File Version Mismatch 4/-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ResetMapState();
        mapdb::Input in = SmallInput();
        in.version = c.mapVersion;
        Install(mapdb::WriteMap(in, nullptr), c.vectorVersion, c.terrainVersion);
        MapInit();
        EXPECT_EQ(G_mapFileState, c.mapState);
        EXPECT_EQ(G_vectorFileState, c.vectorState);
        EXPECT_EQ(G_terrainFileState, c.terrainState);
        EXPECT_NE(Log().find(c.line), std::string::npos);
        EXPECT_EQ(G_mapReady, c.mapState == 0 ? 1 : 0);
    }
}

TEST_F(MapDbTest, AUsableDatabaseLoadsTheDefaultAirportAndIsUs) {
    Install(mapdb::WriteMap(SmallInput(), nullptr));
    EXPECT_EQ(MapInit(), 1);
    EXPECT_EQ(G_mapSelItem.itemKind, 1);
    EXPECT_STREQ(G_mapSelItem.airport.ident, "KBML");
    EXPECT_EQ(G_mapNonUs, 0);
    EXPECT_EQ(GetMapVersion(), 16u);
    EXPECT_NE(Log().find("MAP: Found /home/root/map/QX2TERUS.QXM & /home/root/map/QX2VECUS.QXM"), std::string::npos);
    EXPECT_NE(Log().find("MAP: Found /home/root/map/QX2MAPUS.QXM"), std::string::npos);

    mapdb::Input eu = SmallInput();
    eu.name = "EUROPE";
    ResetMapState();
    Install(mapdb::WriteMap(eu, nullptr));
    MapInit();
    EXPECT_EQ(G_mapNonUs, 1);
}

TEST_F(MapDbTest, DiscoveryGoesOnWhenACardHasNoMapFile) {
    // The card holds terrain and vector files only; the unit has all three.
    Install(mapdb::WriteMap(SmallInput(), nullptr), 3, 4, "/media/card");
    std::filesystem::remove(root_.Path("/media/card/QX2MAPUS.QXM"));
    Install(mapdb::WriteMap(SmallInput(), nullptr));
    MapInit();
    EXPECT_EQ(G_mapFileState, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("MAP: Found /media/card/QX2TERUS.QXM & /media/card/QX2VECUS.QXM"), std::string::npos);
    EXPECT_NE(log.find("MAP: Found /home/root/map/QX2MAPUS.QXM"), std::string::npos);
}

TEST_F(MapDbTest, ACardThatBecomesReadyStartsTheMapAgainOnTheMapsNextStep) {
    // The database is on the card only; the card comes, goes and comes again.
    Install(mapdb::WriteMap(SmallInput(), nullptr), 3, 4, "/media/card");
    const auto insert = [&] { PlatformMakeDirs("/sys/block/mmcblk0"); };
    const auto remove = [&] { std::filesystem::remove_all(root_.Path("/sys/block/mmcblk0")); };
    const int32_t savedPage = G_pageId;
    G_pageId = kPageStartup;
    ResetCardState();  // no news an earlier test left
    InitSDCard();
    ASSERT_EQ(G_sdCard.state, 0);

    struct Step {
        const char* what;
        bool card;       // present at the poll
        int32_t page;    // shown at the poll
        bool news;       // the poll tells the map of a ready card
        size_t loads;    // "Map Loaded" lines after the map's steps
        int32_t state;   // G_mapFileState after them
    } steps[] = {
        {"inserted", true, kPageStartup, true, 1, 0},
        {"still there", true, kPageStartup, false, 1, 0},
        {"removed", false, kPageStartup, false, 1, 4},
        {"inserted on the set-up menu page", true, kPageSetupSelect, false, 1, 4},
        {"removed again", false, kPageSetupSelect, false, 1, 4},
        {"inserted on a flight page", true, kPageEms, true, 2, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.card)
            insert();
        else
            remove();
        G_pageId = s.page;
        PollSDCard();
        // The poll only tells; the map starts again on its own step, once,
        // and clears the news.
        EXPECT_EQ(G_sdCardNews.ready, s.news ? 1 : 0);
        EXPECT_EQ(Count(Log(), "INFO: Map Loaded"), s.loads - (s.news ? 1 : 0));
        MapQueueRun();
        EXPECT_EQ(G_sdCardNews.ready, 0);
        MapQueueRun();
        EXPECT_EQ(Count(Log(), "INFO: Map Loaded"), s.loads);
        EXPECT_EQ(G_mapFileState, s.state);
    }
    remove();
    PollSDCard();
    ResetSdCardState();
    G_pageId = savedPage;
}

TEST_F(MapDbTest, NoFilesLeaveEveryStateAtThree) {
    EXPECT_EQ(MapInit(), 0);
    EXPECT_EQ(G_mapFileState, 3);
    EXPECT_EQ(G_vectorFileState, 3);
    EXPECT_EQ(G_terrainFileState, 3);
    EXPECT_EQ(G_mapReady, 0);
}

TEST_F(MapDbTest, StartPositionFromTheSettingsOrTheDefault) {
    struct Case {
        float lat, lon;
        int32_t wantLat, wantLon;
    };
    const Case cases[] = {
        {0.0f, 0.0f, kMapDefaultLat, kMapDefaultLon},
        {0.0004f, -0.0004f, kMapDefaultLat, kMapDefaultLon},
        {91.2f, -71.0f, kMapDefaultLat, kMapDefaultLon},
        {44.0f, -181.0f, kMapDefaultLat, kMapDefaultLon},
        {42.5f, -71.25f, static_cast<int32_t>(42.5f * 262144.0f), static_cast<int32_t>(-71.25f * 262144.0f)},
        {0.0006f, 0.0f, static_cast<int32_t>(0.0006f * 262144.0f), 0},
    };
    const std::vector<uint8_t> map = mapdb::WriteMap(SmallInput(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat);
        ResetMapState();
        Install(map);
        G_NVRam.lastLatitude = c.lat;
        G_NVRam.lastLongitude = c.lon;
        MapInit();
        EXPECT_EQ(+G_mapHeader.ownLat, c.wantLat);
        EXPECT_EQ(+G_mapHeader.ownLon, c.wantLon);
        EXPECT_EQ(+G_mapHeader.posSet, 1u);
        const double cosine = std::cos(c.wantLat / 262144.0 * 0.017453292519943295);
        EXPECT_NEAR(G_mapLonScale, cosine * 262144.0, 2.0);
        EXPECT_NEAR(G_mapLonScaleInv, 262144.0 / cosine, 4.0);
    }
    ResetMapState();
    Install(map);
    G_NVRam.lastLatitude = 90.0f;
    G_NVRam.lastLongitude = 10.0f;
    MapInit();
    EXPECT_EQ(G_mapLonScale, 262144) << "the cosine of 90 degrees rounds to 0";
    EXPECT_EQ(G_mapLonScaleInv, 262144);
    EXPECT_NE(Log().find("INFO: Map Initial location: Lat:90.00000, Lon:10.00000"), std::string::npos);

    // A few thousandths of a degree from the pole the cosine does not round to
    // 0, and 2^18 over it is beyond the int32 range: the inverse is held there.
    ResetMapState();
    Install(map);
    G_NVRam.lastLatitude = 89.9999f;
    MapInit();
    EXPECT_EQ(G_mapLonScale, 0);
    EXPECT_EQ(G_mapLonScaleInv, INT32_MAX);
}

TEST_F(MapDbTest, AnotherStartEmptiesTheLoadQueue) {
    Install(mapdb::WriteMap(SmallInput(), nullptr));
    MapInit();
    // Operations still pending when the card goes (code 99 would log as unknown).
    G_mapQueue.readIndex = 40;
    G_mapQueue.writeIndex = 45;
    for (int i = 40; i < 45; ++i) G_mapQueue.ops[i].op = 99;
    MapInit();
    EXPECT_EQ(G_mapQueue.readIndex, 0);
    EXPECT_EQ(G_mapQueue.writeIndex, 0);
    EXPECT_EQ(MapQueueCount(), 0);
    MapQueueRun();
    EXPECT_EQ(Log().find("Unknown Map Operation"), std::string::npos);
}

TEST_F(MapDbTest, SquareOrdinalsUseTheNarrowRowStride) {
    Install(mapdb::WriteMap(SmallInput(), nullptr));
    MapInit();
    const MAP_HEADER& h = G_mapHeader;
    ASSERT_EQ(h.lonMax - h.lonMin, 2) << "two squares of data and the empty column east";
    EXPECT_EQ(MapSquareOffset(h.lonMin, h.latMin, &h), 0);
    EXPECT_EQ(MapSquareOffset(h.lonMin + 1, h.latMin, &h), 44);
    EXPECT_EQ(MapSquareOffset(h.lonMax, h.latMin, &h), MapSquareOffset(h.lonMin, h.latMin + 1, &h));
    EXPECT_EQ(MapSquareOffset(h.lonMin - 1, h.latMin, &h), -1);
    EXPECT_EQ(MapSquareOffset(h.lonMin, h.latMax + 1, &h), -1);
    EXPECT_EQ(VectorSquareOffset(h.lonMax, h.latMin, &h), 20 * 2);
    G_vectorFileState = 1;
    EXPECT_EQ(VectorSquareOffset(h.lonMin, h.latMin, &h), -1);
    G_mapFileState = 4;
    EXPECT_EQ(MapSquareOffset(h.lonMin, h.latMin, &h), -1);
}

TEST_F(MapDbTest, ShortReadsAreZeroFilledAndLoggedFourTimes) {
    Install(mapdb::WriteMap(SmallInput(), nullptr));
    MapInit();
    const auto size = static_cast<uint32_t>(MapFileSize());
    for (int i = 0; i < 6; ++i) {
        uint8_t buf[16];
        std::memset(buf, 0xAA, sizeof buf);
        EXPECT_EQ(MapSeekRead(kSlotMap, size - 4, sizeof buf, buf), 0u);
        for (uint8_t b : buf) ASSERT_EQ(b, 0);
    }
    EXPECT_EQ(Count(Log(), "WARNING: MapReadFile ret(4)!=length(16)"), 4u);
}

// A map file that cannot be read whole is no map: a copy cut short, an empty
// one and garbage (with and without a good version word) leave the map in the
// state of a missing or mismatched file, say so in the log and load nothing.
TEST_F(MapDbTest, DamagedMapFilesAreNoMap) {
    const std::vector<uint8_t> whole = mapdb::WriteMap(SmallInput(), nullptr);
    std::vector<uint8_t> garbage(whole.size(), 0xA5);
    std::vector<uint8_t> garbageV16 = garbage;
    const int32_t v16 = 16;
    std::memcpy(garbageV16.data(), &v16, sizeof v16);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int32_t state;
        const char* line;  // the log line that says why
    };
    const std::string cut = "ERROR: Map File /home/root/map/QX2MAPUS.QXM cut short: ";
    const Case cases[] = {
        {"cut in half", {whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)}, 3, cut.c_str()},
        {"last byte missing", {whole.begin(), whole.end() - 1}, 3, cut.c_str()},
        {"header only", {whole.begin(), whole.begin() + sizeof(MAP_HEADER)}, 3, cut.c_str()},
        {"empty", {}, 3, "WARNING: MapReadFile ret(0)!=length(263)"},
        {"garbage", garbage, 1, "Map File Mismatch -- file = -1515870811"},
        {"garbage after a good version", garbageV16, 3, cut.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMapState();
        Install(c.file);
        const size_t from = Log().size();
        EXPECT_EQ(MapInit(), 0);
        EXPECT_EQ(G_mapFileState, c.state);
        EXPECT_EQ(G_mapReady, 0);
        const std::string log = Log().substr(from);
        EXPECT_EQ(log.find("INFO: Map Loaded"), std::string::npos) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        MAP_ITEM item{};
        EXPECT_EQ(MapLoadAirportByID("KBML", &item), 0);
    }
    // The whole file is a map.
    ResetMapState();
    Install(whole);
    EXPECT_EQ(MapInit(), 1);
    EXPECT_EQ(G_mapFileState, 0);
}

}  // namespace
