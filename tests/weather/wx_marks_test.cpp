// The airport weather marks: made by the weather store's step when the map
// load queue's weather-marks operation has run since the step before.
#include <cstring>

#include "mapdata/mapqueue.h"
#include "mapdata/maprecords.h"
#include "records/wx_station.h"
#include "tests/weather/wxstore_fixture.h"
#include "weather/wxstation.h"

namespace {

using WxMarks = WxStoreTest;

uint32_t Category(const MAP_AIRPORT& a) { return a.aptFlags & kMetarCategories; }

TEST_F(WxMarks, EachQueuedOperationMarksTheCachedAirportsOnce) {
    LoadStations({"KAAA"});
    ResetMapQueueState();
    WX_MarksStep();  // what earlier loads asked for is done
    MAP_SQUARE& square = G_mapCache[0];
    square.numAirports = 1;
    MAP_AIRPORT& a = square.airports[0];
    a = MAP_AIRPORT{};
    std::memcpy(a.ident, "KAAA", 4);
    const int32_t station = MapFindIdent("KAAA");
    ASSERT_GE(station, 0);
    G_Wx.metar.valid = 1;
    WX_StoreStation(station, &G_Wx.metar, "KAAA 151153Z 31008KT 10SM CLR 18/06 A3012");

    WX_MarksStep();  // nothing asked
    EXPECT_EQ(a.aptFlags & kMetarValid, 0u);
    ASSERT_NE(MapQueueWxMarks(), nullptr);
    MapQueueRun();
    WX_MarksStep();
    EXPECT_NE(a.aptFlags & kMetarValid, 0u);
    EXPECT_EQ(Category(a), kMetarVfr);

    // A new report is marked by the next operation, not before.
    WX_StoreStation(station, &G_Wx.metar, "KAAA 151253Z 31008KT 10SM OVC008 18/06 A3012");
    WX_MarksStep();
    EXPECT_EQ(Category(a), kMetarVfr);
    ASSERT_NE(MapQueueWxMarks(), nullptr);
    MapQueueRun();
    WX_MarksStep();
    EXPECT_EQ(Category(a), kMetarIfr);
}

}  // namespace
