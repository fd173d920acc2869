// The XM product handlers, the station-line split, the weather store's
// start-up, clearing and status texts.
#include <cmath>

#include "core/nvram.h"
#include "tests/weather/wxstore_fixture.h"

namespace {

class WxHandlers : public WxStoreTest {
protected:
    // A NEXRAD product: 29-byte header with the grid, then `cells` data bytes.
    static std::vector<uint8_t> Nexrad(uint16_t cols, uint16_t rows, uint32_t cells, uint8_t value = 7) {
        std::vector<uint8_t> p(29, 0);
        p[0] = kWxTypeNexrad;
        p[1] = 1;
        const int32_t lat = 35000000, lon = -80000000, scaleLat = 35000000;
        const uint32_t time = 1737900000;
        const uint16_t cell = 1000;
        std::memcpy(p.data() + 7, &lat, 4);
        std::memcpy(p.data() + 11, &lon, 4);
        std::memcpy(p.data() + 15, &time, 4);
        std::memcpy(p.data() + 19, &scaleLat, 4);
        std::memcpy(p.data() + 23, &cols, 2);
        std::memcpy(p.data() + 25, &rows, 2);
        std::memcpy(p.data() + 27, &cell, 2);
        p.resize(29 + cells, value);
        return p;
    }
};

TEST_F(WxHandlers, NexradGridSizesAcceptedAndRefused) {
    Feed(WX_NexradHandler, Nexrad(1000, 1000, 999000));
    EXPECT_EQ(G_Wx.nexradValid, 1) << "shorter data is allowed";
    EXPECT_EQ(G_Wx.nexradChanged, 1);
    EXPECT_EQ(G_Wx.nexradCols, 1000);
    EXPECT_EQ(G_Wx.nexradRows, 1000);
    EXPECT_EQ(G_Wx.nexradTime.sec, 1737900000u);
    EXPECT_EQ(G_Wx.nexradStamp.sec, 1737900100u);
    G_Wx.nexradChanged = 0;
    Feed(WX_NexradHandler, Nexrad(1000, 1000, 1000001));
    EXPECT_EQ(G_Wx.nexradValid, 0);
    EXPECT_EQ(G_Wx.nexradChanged, 1) << "set by every load";
    Feed(WX_NexradHandler, Nexrad(65535, 65535, 10));
    EXPECT_EQ(G_Wx.nexradValid, 0) << "more cells than the image holds";
    EXPECT_EQ(Count(Log(), "ERROR: WX NEXRAD Unpack\n"), 2u);
    for (int i = 0; i < 6; ++i) Feed(WX_NexradHandler, Nexrad(1, 1, 2));
    EXPECT_EQ(Count(Log(), "ERROR: WX NEXRAD Unpack\n"), 5u) << "the first 5 times";
}

TEST_F(WxHandlers, ShortNexradDataClearsTheRestOfTheGrid) {
    Feed(WX_NexradHandler, Nexrad(100, 100, 10000, 9));
    ASSERT_EQ(G_wxNexradCells[9999], 9);
    Feed(WX_NexradHandler, Nexrad(100, 100, 5000, 3));
    EXPECT_EQ(G_Wx.nexradValid, 1);
    EXPECT_EQ(G_wxNexradCells[4999], 3);
    EXPECT_EQ(G_wxNexradCells[5000], 0) << "no cell of the previous image is left";
    EXPECT_EQ(G_wxNexradCells[9999], 0);
}

TEST_F(WxHandlers, NexradGeometry) {
    Feed(WX_NexradHandler, Nexrad(10, 10, 100));
    const float hd = 1000.0f * 8.983060104577193e-6f;
    const float wd = static_cast<float>(hd / std::cos(static_cast<float>(35000000 * 1.7453292519943295e-8)));
    EXPECT_EQ(G_Wx.nexradCellLat, static_cast<int32_t>(hd * 262144.0f));
    EXPECT_EQ(G_Wx.nexradCellLon, static_cast<int32_t>(wd * 262144.0f));
    EXPECT_EQ(G_Wx.nexradLatInv, static_cast<int32_t>(262144.0 / hd));
    EXPECT_EQ(G_Wx.nexradLonInv, static_cast<int32_t>(262144.0 / wd));
    EXPECT_EQ(G_Wx.nexradLat, 9175040);
    EXPECT_EQ(G_Wx.nexradLon, -20971520);
    EXPECT_GT(G_Wx.nexradCellLon, G_Wx.nexradCellLat);
}

TEST_F(WxHandlers, LightningRecordAndItsLimit) {
    std::vector<uint8_t> p(29, 0);
    p[0] = kWxTypeLightning;
    p[1] = 1;
    const uint32_t time = 1737900000;
    std::memcpy(p.data() + 15, &time, 4);
    std::vector<uint8_t> rec(24 + 16, 0);
    const int32_t strikes[3] = {2, 9175040, -20971520};  // count, then a strike
    std::memcpy(rec.data() + 20, strikes, sizeof strikes);
    std::vector<uint8_t> good = p;
    good.insert(good.end(), rec.begin(), rec.end());
    Feed(WX_LightningHandler, good);
    EXPECT_EQ(G_Wx.lightning.valid, 1);
    EXPECT_EQ(G_Wx.lightning.productTime.sec, time);
    EXPECT_EQ(G_Wx.lightning.stamp.sec, 1737900100u);
    EXPECT_EQ(G_Wx.lightning.strikeCount, 2u);
    EXPECT_EQ(G_Wx.lightning.strikes[0].lat, 9175040);

    std::vector<uint8_t> big = p;
    big.resize(29 + 8025);
    Feed(WX_LightningHandler, big);
    EXPECT_EQ(G_Wx.lightning.valid, 0);
    EXPECT_NE(Log().find("ERROR: WX Lightning decompress srcLen:8025 destLen:8024\n"), std::string::npos);
    std::vector<uint8_t> coded0 = p;
    coded0[1] = 0;  // 37-byte header
    coded0.resize(37 + 8024);
    Feed(WX_LightningHandler, coded0);
    EXPECT_EQ(G_Wx.lightning.valid, 1);
}

// Winds levels: byte 15 names the level (0..42 thousand feet), the grid after
// the header is copied with the file's stamp and the valid flag; an oversized
// grid clears the flag, a level above 42 is ignored.
TEST_F(WxHandlers, WindsLevelsTakeTheirGrid) {
    std::vector<uint8_t> p(16, 0);  // the winds header
    p[0] = kWxTypeWinds;
    p[15] = 9;  // 9000 ft: level 3
    std::vector<uint8_t> grid(kWxWindsGridSize, 0);
    const uint32_t nx = 9;
    std::memcpy(grid.data() + 44, &nx, 4);
    grid[52] = 0x5A;
    std::vector<uint8_t> good = p;
    good.insert(good.end(), grid.begin(), grid.end());
    Feed(WX_WindsHandler, good, 1737900200);
    const uint8_t* level = G_Wx.winds[3];
    uint32_t v = 0;
    std::memcpy(&v, level + 16, 4);
    EXPECT_EQ(v, 1u);
    std::memcpy(&v, level, 4);
    EXPECT_EQ(v, 1737900200u);
    std::memcpy(&v, level + 44, 4);
    EXPECT_EQ(v, nx);
    EXPECT_EQ(level[52], 0x5A);

    std::vector<uint8_t> big = good;
    big.push_back(0);
    Feed(WX_WindsHandler, big);
    std::memcpy(&v, level + 16, 4);
    EXPECT_EQ(v, 0u);
    EXPECT_NE(Log().find("ERROR: WX Winds(9) decompress srcLen:80053 destLen:80052\n"), std::string::npos);

    std::vector<uint8_t> none = good;
    none[15] = 45;
    Feed(WX_WindsHandler, none);
    for (int k = 0; k < kWxWindsLevels; ++k) {
        std::memcpy(&v, G_Wx.winds[k] + 16, 4);
        EXPECT_EQ(v, 0u) << k;
    }
}

// Empty products, header only, shorter than the header, text without NUL:
// each is refused or read within its length.
TEST_F(WxHandlers, BadProductsAreReadWithinTheirLength) {
    LoadStations({"KABC"});
    const WX_HANDLER handlers[] = {WX_NexradHandler, WX_LightningHandler, WX_WindsHandler, WX_MetarHandler, WX_TafHandler};
    const std::vector<uint8_t> headers[] = {Nexrad(1, 1, 0), std::vector<uint8_t>{kWxTypeLightning, 1},
                                            TextProduct(kWxTypeMetar, {}, ""), TextProduct(kWxTypeTaf, {}, "")};
    for (const WX_HANDLER h : handlers) {
        for (const auto& header : headers) {
            for (size_t n : {size_t{0}, size_t{1}, header.size() / 2, header.size()}) {
                // Exactly n bytes on the heap, so that a read past them is caught.
                std::vector<uint8_t> p(header.begin(), header.begin() + static_cast<long>(std::min(n, header.size())));
                auto* exact = new uint8_t[p.size() + 1];
                if (!p.empty()) std::memcpy(exact, p.data(), p.size());
                uint8_t stamp[8] = {};
                h(stamp, p.empty() ? nullptr : exact, static_cast<int32_t>(p.size()));
                delete[] exact;
            }
        }
    }
    EXPECT_EQ(G_Wx.metar.count, 0);
    // A record without its NUL ends with the product.
    std::vector<uint8_t> text = TextProduct(kWxTypeMetar, {}, "");
    const std::string r = "METAR KABC 121153Z 18010KT";
    text.insert(text.end(), r.begin(), r.end());
    Feed(WX_MetarHandler, text);
    ASSERT_EQ(G_Wx.metar.count, 1);
    EXPECT_STREQ(G_Wx.metar.lines[0], r.c_str());
}

TEST_F(WxHandlers, TafLinesByStation) {
    LoadStations({"KABC", "KDEF"});
    Feed(WX_TafHandler, TextProduct(kWxTypeTaf,
                                    {"TAF KABC 090315Z 0903/1006 27007KT P6SM", "TAF KDEF", "TAF KXYZ 090315Z 27007KT",
                                     "TAF KLONGID1 0903"},
                                    ""));
    EXPECT_EQ(G_Wx.taf.valid, 1);
    EXPECT_EQ(G_Wx.taf.productTime.sec, 1737900000u);
    EXPECT_EQ(G_Wx.taf.count, 1);
    EXPECT_STREQ(WX_FindStation(MapFindIdent("KABC"), &G_Wx.taf), "TAF KABC 090315Z 0903/1006 27007KT P6SM");
    EXPECT_EQ(WX_FindStation(MapFindIdent("KDEF"), &G_Wx.taf), nullptr) << "one blank only";
}

TEST_F(WxHandlers, SplitStationLineTable) {
    struct Case {
        const char* line;
        int result;
        const char* station;
        const char* text;
    };
    const Case cases[] = {
        {"TAF KJFK 090315Z 0903/1006", 1, "KJFK", " 090315Z 0903/1006"},
        {"TAF KLONGER 0903", 1, "KLON", "GER 0903"},
        {"TAF\nKBOS x", 1, "KBOS", " x"},
        {"TAF", 0, "", ""},
        {"ONEWORDONLYHERE ANOTHER", 0, "", ""},
        {"A B", 1, "B", ""},
    };
    for (const Case& c : cases) {
        WX_STATION_REC r;
        std::memset(&r, 0x55, sizeof r);
        EXPECT_EQ(WX_SplitStationLine(c.line, &r), c.result) << c.line;
        EXPECT_STREQ(r.station, c.station) << c.line;
        EXPECT_STREQ(r.text, c.text) << c.line;
    }
    WX_STATION_REC r;
    EXPECT_EQ(WX_SplitStationLine(nullptr, &r), 0);
}

TEST_F(WxHandlers, StatusTexts) {
    EXPECT_STREQ(WX_SignalText(), "UNKNOWN") << "no status";
    G_Wx.statusValid = 1;
    struct Case {
        uint8_t signal, antenna;
        uint16_t services;
        const char *signalText, *antennaText, *serviceText;
    };
    const Case cases[] = {
        {0, 0, 0, "NONE", "DISCONNECTED", "BASIC"},
        {1, 3, 2, "WEAK", "CONNECTED", "AVIATOR LITE"},
        {2, 7, 263, "MODERATE", "SHORTED", "AVIATOR"},
        {3, 1, 311, "STRONG", "UNKNOWN", "AVIATOR PRO"},
        {4, 2, 503, "UNKNOWN", "UNKNOWN", "RESPONDER"},
        {9, 9, 6, "UNKNOWN", "UNKNOWN", "AVIATOR LITE"},
        {9, 9, 4, "UNKNOWN", "UNKNOWN", "UNKNOWN"},
    };
    for (const Case& c : cases) {
        G_Wx.xmStatus.signal = c.signal;
        G_Wx.xmStatus.antenna = c.antenna;
        G_Wx.xmStatus.serviceMask = c.services;
        EXPECT_STREQ(WX_SignalText(), c.signalText);
        EXPECT_STREQ(WX_AntennaText(), c.antennaText);
        EXPECT_STREQ(WX_ServiceText(), c.serviceText);
    }
}

TEST_F(WxHandlers, ProductTables) {
    const WX_PRODUCT* xm = WX_ProductTable(1);
    const WX_PRODUCT* fisb = WX_ProductTable(2);
    ASSERT_NE(xm, nullptr);
    EXPECT_EQ(WX_ProductTable(0), nullptr);
    EXPECT_STREQ(xm[0].path, "/home/root/wx/xm/nexrad");
    EXPECT_STREQ(xm[19].path, "/home/root/wx/xm/winds42");
    EXPECT_STREQ(xm[29].path, "/home/root/wx/xm/spare2");
    EXPECT_STREQ(fisb[28].path, "/home/root/wx/fisb/gndstn");
    EXPECT_STREQ(fisb[29].path, "/home/root/wx/fisb/txttfr");
    for (int i = 0; i < kWxProductCount; ++i) {
        const std::string name = std::string("/home/root/wx/xm/") + kWxXmProductNames[i];
        EXPECT_EQ(xm[i].path, name) << i;
        EXPECT_EQ(xm[i].handler != nullptr, i < 20) << i;
        EXPECT_EQ(fisb[i].handler != nullptr, i <= 3 || i == 28) << i;
    }
    EXPECT_EQ(xm[1].handler, &WX_MetarHandler);
    EXPECT_EQ(xm[5].handler, &WX_WindsHandler);
}

TEST_F(WxHandlers, InitAndSourceChangeClearing) {
    std::filesystem::remove_all(root_.Path("/home/root/wx"));
    G_NVRam.wxOpts = 0xC7;
    G_Wx.metar.count = 3;
    WX_Init();
    EXPECT_EQ(G_Wx.metar.count, 0);
    EXPECT_EQ(G_Wx.windsLevel, 7);
    EXPECT_EQ(G_Wx.timeTick, GetNowTicks());
    EXPECT_NEAR(G_Wx.Time.sec, static_cast<double>(time(nullptr)), 5.0);
    EXPECT_NE(Log().find("INFO: Building WX directory structure\n"), std::string::npos);
    EXPECT_NE(Log().find("INFO: WX Initializing G_Wx.Time with "), std::string::npos);
    const auto perms = std::filesystem::status(root_.Path("/home/root/wx/xm/srv")).permissions();
    EXPECT_EQ(perms, std::filesystem::perms::all);

    G_wxNexradCells[kWxNexradCells - 1] = 4;
    G_Wx.nexradBox.lonMin = 11;
    G_Wx.nexradValid = 1;
    G_Wx.nexradRows = 5;
    G_Wx.tfr.valid = 1;
    G_Wx.metar.valid = 1;
    G_Wx.taf.count = 2;
    G_Wx.lightning.valid = 1;
    G_Wx.winds[14][80051] = 1;
    G_Wx.xmPid = 1234;
    WX_ClearDecodedWeather();
    EXPECT_EQ(G_wxNexradCells[kWxNexradCells - 1], 0);
    EXPECT_EQ(G_Wx.nexradBox.lonMin, 11) << "the FIS-B box is not among the cleared fields";
    EXPECT_EQ(G_Wx.nexradValid + G_Wx.nexradRows + G_Wx.tfr.valid + G_Wx.metar.valid + G_Wx.taf.count +
                  G_Wx.lightning.valid + G_Wx.windsLevel + G_Wx.winds[14][80051],
              0);
    EXPECT_EQ(G_Wx.xmPid, 1234);
    G_NVRam.wxOpts = 0;
}

}  // namespace
