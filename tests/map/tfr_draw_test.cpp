// TFRs on the moving map, loaded from a document, rendered on Mesa and read
// back: red and thick while active, yellow and thin from a day before the
// start, gone five minutes after the end; the type as the label at close
// zooms; a damaged block drawn within its room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/map/maplayers_fixture.h"
#include "tools/tfr_document.h"
#include "weather/wxhandlers.h"

namespace {

constexpr int64_t kNow = 1765803600;  // 15 Dec 2025 13:00 UTC

class TfrDrawTest : public MapLayersTest {
protected:
    void SetUp() override {
        MapLayersTest::SetUp();
        savedDevice_ = G_mapWeatherDevice;
        G_mapWeatherDevice = 1;
        G_Wx.Time.sec = static_cast<int32_t>(kNow);
    }
    void TearDown() override {
        G_mapWeatherDevice = savedDevice_;
        ResetWxState();
        MapLayersTest::TearDown();
    }

    // One TFR over the square north of the map centre, with the given
    // windows (ACTIVE/EXPIRES pairs) and type, through the product handler.
    static void LoadSquare(const std::string& windows, const char* type = "SECURITY") {
        const std::string bound = "L " + tfrdoc::Position(kLat + 0.05, kLon - 0.2) + " L " +
                                  tfrdoc::Position(kLat + 0.05, kLon + 0.2) + " L " +
                                  tfrdoc::Position(kLat + 0.25, kLon + 0.2) + " L " +
                                  tfrdoc::Position(kLat + 0.25, kLon - 0.2);
        const std::string doc = std::string("<TFRSET><TFR><ID>1</ID><TYPE>") + type +
                                "</TYPE><MINALT>0A</MINALT><MAXALT>18000M</MAXALT>" + windows + "<BOUND>" + bound +
                                "</BOUND></TFR></TFRSET>";
        std::vector<uint8_t> p(14, 0);
        p[0] = kWxTypeTfr;
        const uint32_t t = static_cast<uint32_t>(kNow);
        std::memcpy(p.data() + 10, &t, 4);
        p.insert(p.end(), doc.begin(), doc.end());
        WX_TfrHandler(nullptr, p.data(), static_cast<int32_t>(p.size()));
        ASSERT_EQ(G_Wx.tfr.recordCount, 1u);
    }
    static std::string Window(int64_t from, int64_t to) {
        return "<ACTIVE><TEXT>" + tfrdoc::TimeText(from) + "</TEXT></ACTIVE><EXPIRES><TEXT>" + tfrdoc::TimeText(to) +
               "</TEXT></EXPIRES>";
    }
    // The thickest run of the colour across the square's south edge, over
    // its middle third, and how many columns show it at all.
    static void SouthEdge(const Frame& f, int colour, int* thickest, int* columns) {
        int32_t x0, y, x1, y1;
        Project(kLat + 0.05, kLon - 0.066, &x0, &y);
        Project(kLat + 0.05, kLon + 0.066, &x1, &y1);
        *thickest = *columns = 0;
        const auto match = Near(Palette(colour), 30);
        for (int x = x0; x <= x1; ++x) {
            int n = 0;
            for (int yy = y - 6; yy <= y + 6; ++yy) n += match(f.At(x, yy)) ? 1 : 0;
            *thickest = std::max(*thickest, n);
            *columns += n > 0 ? 1 : 0;
        }
    }

    int32_t savedDevice_ = 0;
};

TEST_F(TfrDrawTest, ColourAndPenByTheWindows) {
    const int64_t tomorrowNoon = (kNow / 86400 + 1) * 86400 + 12 * 3600;
    struct Case {
        const char* what;
        std::string windows;
        int colour;  // -1 not drawn
        int64_t end = 0;  // the first window's end to the second (the text has whole minutes)
    };
    const Case cases[] = {
        {"active now", Window(kNow - 3600, kNow + 3600), 2},
        {"no windows: always", "", 2},
        {"from tomorrow noon: pending", Window(tomorrowNoon, tomorrowNoon + 3600), 14},
        {"starting in 200 s: active", Window(kNow + 200, kNow + 3600), 2},
        {"more than a day ahead", Window(kNow + 86460, kNow + 90000), -1},
        {"ended 299 s ago", Window(kNow - 3600, kNow), 2, kNow - 299},
        {"ended 301 s ago", Window(kNow - 3600, kNow), -1, kNow - 301},
        {"ended, then pending in a second window", Window(kNow - 7200, kNow - 3600) + Window(tomorrowNoon, tomorrowNoon + 60),
         14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWxState();
        G_Wx.Time.sec = static_cast<int32_t>(kNow);
        LoadSquare(c.windows);
        if (c.end != 0) G_Wx.tfr.records[0].windowEnd[0] = static_cast<uint32_t>(c.end);
        Redraw();
        const Frame f = Render();
        int redThick, redColumns, yellowThick, yellowColumns;
        SouthEdge(f, 2, &redThick, &redColumns);
        SouthEdge(f, 14, &yellowThick, &yellowColumns);
        int32_t x, y;
        Project(kLat + 0.05, kLon, &x, &y);
        if (c.colour < 0) {
            EXPECT_EQ(Lit(f, x, y, 8), 0);
        } else if (c.colour == 2) {
            EXPECT_GE(redThick, 4) << "pen 4";
            EXPECT_GT(redColumns, 30) << "a solid line";
            EXPECT_EQ(yellowColumns, 0);
            EXPECT_EQ(G_Wx.tfr.records[0].airspace.label2 & kTfrNotActive, 0);
        } else {
            EXPECT_GE(yellowThick, 1);
            EXPECT_LE(yellowThick, 3) << "pen 2";
            EXPECT_GT(yellowColumns, 8);
            EXPECT_EQ(redColumns, 0);
            EXPECT_NE(G_Wx.tfr.records[0].airspace.label2 & kTfrNotActive, 0);
        }
    }
}

TEST_F(TfrDrawTest, TypeIsTheLabelAboveZoomSix) {
    int32_t x, y;
    auto nameArea = [&](const char* type, int zoom) {
        SetView(kLat, kLon, zoom);
        ResetWxState();
        G_Wx.Time.sec = static_cast<int32_t>(kNow);
        LoadSquare("", type);
        Redraw();
        const Frame f = Render();
        Project(kLat + 0.15, kLon, &x, &y);  // the box centre
        return Lit(f, x, y - 6, 4);  // the type's row, over the ceiling's
    };
    const int without = nameArea("", 8);
    EXPECT_GT(nameArea("SECURITY", 8), without + 10) << "the type over the floor and ceiling";
    EXPECT_EQ(nameArea("SECURITY", 6), 0);
}

TEST_F(TfrDrawTest, DamagedCountsAreHeldToTheBlock) {
    LoadSquare("");
    G_Wx.tfr.recordCount = 100000;
    G_Wx.tfr.pointCount = 100000;
    G_Wx.tfr.records[0].airspace.numPoints = 60000;
    G_Wx.tfr.records[0].windowCount = 1000;
    G_Wx.tfr.records[0].windowStart[0] = static_cast<uint32_t>(kNow - 60);
    G_Wx.tfr.records[0].windowEnd[0] = static_cast<uint32_t>(kNow + 60);
    for (uint32_t i = 1; i < kWxTfrRecords; ++i) {
        G_Wx.tfr.records[i].airspace = G_Wx.tfr.records[0].airspace;
        G_Wx.tfr.records[i].airspace.numPoints = 300;
    }
    Redraw();
    const Frame f = Render();
    int thick, columns;
    SouthEdge(f, 2, &thick, &columns);
    EXPECT_GT(columns, 30) << "the first record still drawn from the block's points";
}

}  // namespace
