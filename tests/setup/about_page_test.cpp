// The about page on page 12 of the CHECK screen: its lines read back from the
// glyph quads it appended, and one frame rendered by Mesa.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "core/version_info.h"
#include "devices/arinc.h"
#include "devices/navdata.h"
#include "devices/nmea.h"
#include "devices/serial.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "map/map_view_writers.h"
#include "platform/paths.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "svn/flightdata_merge.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "ui/screen.h"
#include "vpx/vpx_link.h"
#include "weather/wxstate.h"

namespace {

using grl2test::DrawnText;

class AboutPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::InitGraphicsOnce();
        TickUseManualClock(50000000);
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        std::memcpy(savedSerial_, G_Serial, sizeof savedSerial_);
        std::memcpy(&savedNav_, &G_Nav, sizeof savedNav_);
        savedWxDevice_ = G_mapWeatherDevice;
        savedMapState_ = G_mapFileState;
        ClearSources();
        ResetFlightData();
        for (MODULE_CFG& m : G_modules) m.hwMode = OFFLINE;
        G_mapWeatherDevice = 0;
        G_mapFileState = 3;
        G_pageId = 12;
        InitScreenConfig();  // the CHECK region of page 12
        GRL2_ClearDrawList(&G_drawList2);
    }
    void TearDown() override {
        std::memcpy(G_modules, savedModules_, sizeof savedModules_);
        std::memcpy(G_Serial, savedSerial_, sizeof savedSerial_);
        std::memcpy(&G_Nav, &savedNav_, sizeof savedNav_);
        G_mapWeatherDevice = savedWxDevice_;
        G_mapFileState = savedMapState_;
        ClearSources();
        GRL2_ClearFontList(&G_fontList2);
    }
    // The records of the sources the page reports on, as at start.
    static void ClearSources() {
        ResetWxState();
        ResetVpxState();
        ResetArincState();
        ResetNmeaState();
    }
    void Draw() {
        GRL2_ClearFontList(&G_fontList2);
        GRL2_FONT_LIST* before = G_curFontList;
        AboutPage();
        EXPECT_EQ(G_curFontList, before);
        texts_ = grl2test::ReadTexts(G_fontList2);
    }
    const DrawnText* Find(const std::string& prefix) const {
        for (const DrawnText& t : texts_)
            if (t.text.rfind(prefix, 0) == 0) return &t;
        return nullptr;
    }
    std::string Text(const std::string& prefix) const {
        const DrawnText* t = Find(prefix);
        return t != nullptr ? t->text : "";
    }
    // Top of a text relative to the region's top.
    float Row(const std::string& prefix) const {
        const DrawnText* t = Find(prefix);
        return t != nullptr ? std::round(t->top - static_cast<float>(G_checkRegion.y0)) : -1.0f;
    }

    std::vector<DrawnText> texts_;
    MODULE_CFG savedModules_[MODULE_COUNT];
    SERIAL_PORT savedSerial_[kSerialPortCount];
    NAV_DATA savedNav_;
    int32_t savedWxDevice_ = 0, savedMapState_ = 0;
};

TEST_F(AboutPageTest, VersionLinesAndTheArincLineUnderTheVpx) {
    std::snprintf(G_versionText[kVersionSerial], kVersionTextSize, "40123");
    std::snprintf(G_versionText[kVersionFs], kVersionTextSize, "2.1.3");
    G_NVRam.icVersion[0] = '3';
    G_NVRam.icVersion[1] = '7';
    Draw();
    EXPECT_NE(Find("ABOUT: QX-"), nullptr);
    EXPECT_EQ(Text("SYSTEM INFO:"), "SYSTEM INFO:  (S/N: 40123)");
    EXPECT_EQ(Text("SW: "), "SW: S8.8.35-MV16  (Nov 16 2015)");
    EXPECT_EQ(Text("FS: "), "FS:  2.1.3");
    EXPECT_EQ(Text("IC: "), "IC:  3.7");
    EXPECT_EQ(Find("VP-X"), nullptr);
    EXPECT_EQ(Row("ARINC: NA"), 140.0f) << "VP-X OFFLINE: the ARINC line moves up";
    EXPECT_EQ(Row("NETWORK: 6.3"), 155.0f);
    EXPECT_EQ(Row("WEATHER STATUS:"), 185.0f);
    EXPECT_EQ(Text("Map File"), "Map File Not Found");

    G_modules[MOD_VPX].hwMode = INTERNAL;
    std::snprintf(G_Arinc[1].version, sizeof G_Arinc[1].version, "2.04");
    G_Arinc[1].adapterSeen = 1;
    Draw();
    EXPECT_EQ(Row("VP-X: NA"), 140.0f);
    EXPECT_EQ(Row("ARINC: 2.04"), 155.0f);
    EXPECT_EQ(Row("WEATHER STATUS:"), 200.0f);
    G_Vpx.status.totalCurrent = 123;
    G_Vpx.swMajor = 2;
    G_Vpx.swMinor = 11;
    G_Vpx.hwVersion = 4;
    Draw();
    EXPECT_EQ(Text("VP-X: "), "VP-X: 2.11   (HW Ver: 4)");
}

TEST_F(AboutPageTest, ProductAgesFromEachProductsOwnStamp) {
    G_mapWeatherDevice = 1;
    const int32_t now = 1450000000;
    G_Wx.Time = WX_TIME{now, 0};
    auto stamp = [&](int32_t hours, int32_t minutes) {
        return XM_FILE_STAMP{static_cast<uint32_t>(now - hours * 3600 - minutes * 60), 0};
    };
    G_Wx.nexradValid = 1;
    G_Wx.nexradStamp = stamp(1, 30);
    G_Wx.metar.valid = 1;
    G_Wx.metar.stamp = stamp(25, 0);  // a day old and more: dashes
    G_Wx.tfr.valid = 1;
    G_Wx.tfr.stamp = stamp(30, 5);    // no day limit
    G_Wx.taf.valid = 0;
    G_Wx.lightning.valid = 1;
    G_Wx.lightning.stamp = stamp(0, 2);
    G_Wx.windsLevel = 3;
    const XM_FILE_STAMP w = stamp(2, 59);
    const int32_t one = 1;
    std::memcpy(G_Wx.winds[3], &w, sizeof w);
    std::memcpy(G_Wx.winds[3] + 16, &one, sizeof one);
    Draw();
    EXPECT_EQ(Text("NXRD"), "NXRD: -01:30");
    EXPECT_EQ(Text("MTR"), "MTR: --:--");
    EXPECT_EQ(Text("TFR"), "TFR: -30:05");
    EXPECT_EQ(Text("WND"), "WND: -02:59");
    EXPECT_EQ(Text("TAF"), "TAF: --:--");
    EXPECT_EQ(Text("LTNG"), "LTNG: -00:02");
    EXPECT_EQ(Row("NXRD"), Row("TFR"));
    EXPECT_EQ(Row("WND"), Row("NXRD") + 15);
    EXPECT_NE(Find("Not Parsing ADS-B Weather"), nullptr);
    // FIS-B: one row of three and the TAF below.
    G_mapWeatherDevice = 2;
    Draw();
    EXPECT_NE(Find("Not Parsing XM Weather"), nullptr);
    EXPECT_EQ(Text("TFR"), "TFR: -30:05");
    EXPECT_EQ(Row("TAF"), Row("NXRD") + 15);
    EXPECT_EQ(Find("WND"), nullptr);
}

TEST_F(AboutPageTest, ServerModeLines) {
    struct Case {
        int32_t xmMode, adsbMode;
        bool status;  // a fresh status, powered up and active
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {OFFLINE, OFFLINE, true, {"XM Mode: OFFLINE", "ADSB Mode: OFFLINE"}},
        {INTERNAL, INTERNAL, true,
         {"XM Mode: MASTER (PID:321)", "ACTIVE", "Receiver ID: RADIO123", "ADS-B Mode: MASTER (PID:654)", "TRFC: 7",
          "FIS-B: 8", "OSHIP: 9"}},
        {EXTERNAL, EXTERNAL, false,
         {"XM Mode: SLAVE (NOT CONNECTED)", "IDLE", "Receiver ID: NA", "ADS-B Mode: SLAVE (NOT CONNECTED)"}},
        {EXTERNAL, EXTERNAL, true, {"XM Mode: SLAVE (CONNECTED)", "ADS-B Mode: SLAVE (CONNECTED)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect.front());
        ResetWxState();
        G_modules[MOD_WX].hwMode = c.xmMode;
        G_modules[MOD_ADSB].hwMode = c.adsbMode;
        G_Wx.xmPid = 321;
        G_Wx.fisbPid = 654;
        G_gdl90Counts = GDL90_COUNTS{8, 7, 9};
        if (c.status) {
            G_Wx.xmStatusCount = G_Wx.fisbStatusCount = 1;
            G_Wx.xmStatusTick = G_Wx.fisbStatusTick = GetNowTicks() - 1000;
            G_Wx.xmStatus.poweredUp = G_Wx.fisbStatus.poweredUp = 1;
            G_Wx.xmStatus.dataActive = 1;
            std::memcpy(G_Wx.xmStatus.radioId, "RADIO123", 8);
        }
        Draw();
        for (const std::string& e : c.expect) EXPECT_NE(Find(e), nullptr) << e;
    }
}

TEST_F(AboutPageTest, RmcTextOfAnNmeaGpsMovesTheLinesBelowIt) {
    struct Case {
        int32_t kind;
        float variationRow;
    };
    for (const Case& c : {Case{0, 125.0f}, Case{2, 140.0f}}) {
        SCOPED_TRACE(c.kind);
        G_FlightData.gpsSrc = 0;
        G_Nav.src[0][4] = 2;  // the source's port
        G_Nav.srcPort[0] = 2;
        G_Serial[2].func = c.kind;
        std::snprintf(G_NmeaBlk[0].rmc.lastText, sizeof G_NmeaBlk[0].rmc.lastText, "%s",
                      "$GPRMC,123519,V,,,,,,,230394,,*6A");
        G_FlightData.gpsMagVar = -14.25f;
        Draw();
        EXPECT_EQ(Row("Magnetic Variation: -14."), c.variationRow);
        EXPECT_EQ(Find("$GPRMC,123519,V,,,,,,,230394,,") != nullptr, c.kind == 2);
        EXPECT_EQ(Find("*6A"), nullptr);
    }
    G_FlightData.lat = static_cast<int32_t>(44.5 * 262144);
    G_FlightData.lon = static_cast<int32_t>(-71.25 * 262144);
    Draw();
    EXPECT_EQ(Text("LAT:"), "LAT:   N 44 30.0000'");
    EXPECT_EQ(Text("(44"), "(44.50000)");
    EXPECT_EQ(Text("LON:"), "LON:   W 71 15.0000'");
    EXPECT_EQ(Text("(71"), "(71.25000)");
}

// The map-file line shares its row with the XM antenna line of the right
// column: a database names itself in up to 60 characters, so the line keeps to
// the left column, the name cut where it would run on, and the two texts stay
// apart on the screen as well.
TEST_F(AboutPageTest, MapFileLineKeepsToTheLeftColumn) {
    const MAP_HEADER savedHeader = G_mapHeader;
    const int32_t savedVector = G_vectorFileState, savedTerrain = G_terrainFileState;
    G_mapFileState = 0;
    G_vectorFileState = G_terrainFileState = 0;
    G_mapHeader.version = 16;
    G_modules[MOD_WX].hwMode = INTERNAL;
    G_Wx.xmPid = 321;
    G_Wx.xmStatusCount = 1;
    G_Wx.xmStatusTick = GetNowTicks() - 1000;
    G_Wx.xmStatus.poweredUp = 1;
    struct Case {
        const char* name;
        std::string mapName;
        std::string shown;  // "" when cut
    };
    const std::string longest(59, 'N');
    const Case cases[] = {
        {"a short name whole", "MAPUS OurAirports", "Map File: Version: 16 (MAPUS OurAirports)"},
        {"a name with its date", "MAPUS OurAirports 2026-08-07", ""},
        {"the longest name", longest, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(G_mapHeader.mapName, 0, sizeof G_mapHeader.mapName);
        std::memcpy(G_mapHeader.mapName, c.mapName.data(), c.mapName.size());
        Draw();
        const DrawnText* line = Find("Map File: Version: 16 (");
        const DrawnText* antenna = Find("Antenna: ");
        ASSERT_NE(line, nullptr);
        ASSERT_NE(antenna, nullptr);
        EXPECT_EQ(Row("Map File:"), Row("Antenna: ")) << "the rows the page lays out";
        EXPECT_LE(line->right, antenna->left - 10.0f) << line->text;
        EXPECT_EQ(line->text.back(), ')');
        if (!c.shown.empty()) EXPECT_EQ(line->text, c.shown);
        else EXPECT_GT(line->text.size(), 30u) << "as much of the name as fits";

        // On the screen: nothing lit in the gap before the antenna text.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_PushFontList(&G_fontList2);
        GRL2_RenderFontList(&G_fontList2);
        grl2test::Frame f;
        ASSERT_TRUE(f.Read());
        int lit = 0;
        for (int x = static_cast<int>(antenna->left) - 8; x < static_cast<int>(antenna->left) - 1; ++x)
            for (int y = static_cast<int>(line->top); y < static_cast<int>(line->top) + 13; ++y)
                lit += f.At(x, y)[0] > 64 ? 1 : 0;
        EXPECT_EQ(lit, 0);
    }
    G_mapHeader = savedHeader;
    G_vectorFileState = savedVector;
    G_terrainFileState = savedTerrain;
}

TEST_F(AboutPageTest, FrameOfThePage) {
    Draw();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_PushFontList(&G_fontList2);
    GRL2_RenderFontList(&G_fontList2);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    // The title's glyphs light pixels across the middle of its line.
    const DrawnText* title = Find("ABOUT: QX-");
    ASSERT_NE(title, nullptr);
    int lit = 0;
    for (int x = static_cast<int>(title->left); x < static_cast<int>(title->right); ++x)
        for (int y = static_cast<int>(title->top); y < static_cast<int>(title->top) + 27; ++y)
            lit += f.At(x, y)[0] > 128 ? 1 : 0;
    EXPECT_GT(lit, 200);
    EXPECT_EQ(f.At(static_cast<int>(title->left) - 5, static_cast<int>(title->top) + 10), grl2test::kBlack);
}

}  // namespace
