// FIS-B graphics: the "tfr" product's store, the time state of a record, and
// the polygons, prisms and labels on the moving map, rendered on Mesa and read
// back (colours, outlines) or read from the glyph quads (labels).
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "tests/grl2/grl2_test_util.h"
#include "tests/map/maplayers_fixture.h"
#include "weather/fisb_graphics.h"
#include "weather/gdl90.h"
#include "weather/wxhandlers.h"
#include "weather_pages/fisb_graphics_draw.h"

namespace {

// Builds the epoch seconds the tests use as clock values from a UTC calendar date with a 1-based
// month. timegm ignores the machine's time zone, so the expected states do not depend on where the
// tests run.
int64_t Utc(int y, int mo, int d, int h, int mi, int s = 0) {
    struct tm tm {};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
    tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    return static_cast<int64_t>(timegm(&tm));
}

// Latitude comes first here, while FISB_VERTEX takes longitude first; Polygon swaps the two when
// it packs the record.
struct Vertex {
    double lat, lon;
    int32_t alt;
};

// Fixes the clock at 15 June 2026 12:00 UTC and empties the graphics store and the draw lists, so
// each test sees just what it puts there. Records reach the drawing code either through Load,
// which runs the product handler, or through DrawOnly, which writes the store directly.
class FisbGraphicsTest : public MapLayersTest {
protected:
    void SetUp() override {
        MapLayersTest::SetUp();
        // The store is a global, so it is zeroed both here and in TearDown; otherwise the records
        // of one test would be drawn in the next.
        std::memset(&G_fisbGraphics, 0, sizeof G_fisbGraphics);
        savedDevice_ = G_mapWeatherDevice;
        G_mapWeatherDevice = 2;
        G_Wx.Time.sec = static_cast<int32_t>(Utc(2026, 6, 15, 12, 0));
        ClearLists();
    }
    void TearDown() override {
        std::memset(&G_fisbGraphics, 0, sizeof G_fisbGraphics);
        G_mapWeatherDevice = savedDevice_;
        MapLayersTest::TearDown();
    }
    // Also makes G_fontListMap the current font list, which is the list Texts reads the labels
    // from.
    static void ClearLists() {
        for (GRL2_DRAW_LIST* l : {&G_drawListMap, &G_drawListMap2, &G_drawListMap3}) GRL2_ClearDrawList(l);
        for (GRL2_FONT_LIST* l : {&G_fontListMap, &G_fontListMap2, &G_fontListMap3, &G_fontListMapSymbols,
                                  &G_fontListMapTerrain})
            GRL2_ClearFontList(l);
        GRL2_SetCurFontList(&G_fontListMap);
    }

    // No time limits at all: drawn red.
    static FISB_GRAPHIC Always(uint8_t geometry) {
        // The time option stays 0 and the time bytes become 0xFF. Leaving those bytes at zero
        // would give state 3, drawn orange, instead of state 2, drawn red.
        FISB_GRAPHIC r{};
        r.geometry = geometry;
        std::memset(r.start, 0xFF, 4);
        std::memset(r.stop, 0xFF, 4);
        return r;
    }
    // Packs the corners one after another into the record's item bytes and sets the count to
    // match. Nothing here limits the number of corners, so the caller must keep them within the
    // record.
    static FISB_GRAPHIC Polygon(uint8_t geometry, const std::vector<Vertex>& vertices) {
        FISB_GRAPHIC r = Always(geometry);
        r.itemCount = static_cast<uint8_t>(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            const FISB_VERTEX v{static_cast<float>(vertices[i].lon), static_cast<float>(vertices[i].lat),
                                vertices[i].alt};
            std::memcpy(r.items + i * sizeof v, &v, sizeof v);
        }
        return r;
    }
    // A square of half-size d degrees of latitude (and as many pixels across)
    // around (lat, lon), every corner at alt.
    static FISB_GRAPHIC Square(double lat, double lon, double d, int32_t alt = 1800, uint8_t geometry = 3) {
        // A degree of longitude shrinks with the cosine of the latitude, so the half-width is
        // widened by the same factor; at 60 degrees north it would be 2d. The corners run round
        // the outline in order, so the edges do not cross.
        const double e = d / std::cos(lat * M_PI / 180.0);
        return Polygon(geometry, {{lat - d, lon - e, alt}, {lat - d, lon + e, alt}, {lat + d, lon + e, alt},
                                  {lat + d, lon - e, alt}});
    }
    // The struct stores the second centre before the first and longitude before latitude, so the
    // arguments are reordered here. Altitudes are whole numbers that the labels show in hundreds;
    // the radii are in nautical miles.
    static FISB_PRISM Prism(double lat1, double lon1, double lat2, double lon2, float ra, float rb,
                            int32_t bottom = 0, int32_t top = 4500) {
        return FISB_PRISM{static_cast<float>(lon2), static_cast<float>(lat2), static_cast<float>(lon1),
                          static_cast<float>(lat1), bottom, top, ra, rb, 0};
    }
    // A count of zero or more replaces the true number of prisms in the count byte, which lets a
    // test claim more items than it supplied.
    static FISB_GRAPHIC Prisms(uint8_t geometry, const std::vector<FISB_PRISM>& prisms, int count = -1) {
        FISB_GRAPHIC r = Always(geometry);
        r.itemCount = static_cast<uint8_t>(count < 0 ? static_cast<int>(prisms.size()) : count);
        for (size_t i = 0; i < prisms.size(); ++i) std::memcpy(r.items + i * sizeof prisms[i], &prisms[i], sizeof prisms[i]);
        return r;
    }
    // The product through its handler: the count, then the records.
    static void Load(const std::vector<FISB_GRAPHIC>& records, int32_t count = -1, uint32_t stampSec = 1781524800) {
        std::vector<uint8_t> p(4 + records.size() * sizeof(FISB_GRAPHIC));
        const int32_t n = count < 0 ? static_cast<int32_t>(records.size()) : count;
        std::memcpy(p.data(), &n, 4);
        if (!records.empty()) std::memcpy(p.data() + 4, records.data(), records.size() * sizeof(FISB_GRAPHIC));
        // The stamp is eight bytes: the seconds first, then a second field whose low byte is set
        // to 7, so the test can tell that both parts are carried over.
        uint8_t stamp[8] = {};
        std::memcpy(stamp, &stampSec, 4);
        stamp[4] = 7;
        FISB_GraphicsHandler(stamp, p.data(), static_cast<int32_t>(p.size()));
    }
    // One record drawn on cleared lists.
    static void DrawOnly(const FISB_GRAPHIC& r) {
        std::memset(&G_fisbGraphics, 0, sizeof G_fisbGraphics);
        G_fisbGraphics.count = 1;
        G_fisbGraphics.records[0] = r;
        ClearLists();
        FISB_DrawGraphics();
    }
    // Counts line commands, not vertices: a prism with equal centres adds exactly one, which makes
    // this a count of the ellipses drawn.
    static int LineCommands() {
        int n = 0;
        for (uint32_t i = 0; i < G_drawListMap2.numcmds; ++i) n += G_drawListMap2.cmds[i].type == GRL2_LINES ? 1 : 0;
        return n;
    }
    static std::vector<grl2test::DrawnText> Texts() { return grl2test::ReadTexts(G_fontListMap); }

    int32_t savedDevice_ = 0;
};

TEST_F(FisbGraphicsTest, ThreeRecordsAreStoredAndDrawn151AreNot) {
    FISB_GraphicsHandler(nullptr, nullptr, 0);
    const std::vector<uint8_t> shortProduct(8, 1);
    FISB_GraphicsHandler(nullptr, shortProduct.data(), 8);
    EXPECT_EQ(G_Wx.tfr.valid, 0) << "a product of 8 bytes changes nothing";

    const std::vector<FISB_GRAPHIC> three = {Square(kLat, kLon - 0.2, 0.05), Square(kLat, kLon, 0.05),
                                             Square(kLat, kLon + 0.2, 0.05)};
    Load(three);
    ASSERT_EQ(G_fisbGraphics.count, 3);
    EXPECT_EQ(std::memcmp(G_fisbGraphics.records, three.data(), 3 * sizeof(FISB_GRAPHIC)), 0);
    EXPECT_EQ(G_Wx.tfr.valid, 1);
    EXPECT_EQ(G_Wx.tfr.stamp.sec, 1781524800u);
    EXPECT_EQ(G_Wx.tfr.stamp.usec, 7);
    EXPECT_EQ(G_Wx.tfr.productTime.sec, 1781524800u);
    Redraw();
    Frame f = Render();
    for (double lon : {kLon - 0.2, kLon, kLon + 0.2}) {
        int32_t x, y;
        Project(kLat + 0.05, lon, &x, &y);  // the top edge's middle
        EXPECT_GT(f.Count(x, y, 2, Near(Palette(kColorRed))), 0) << lon;
    }

    // The count is stored as received even though the records are refused. Record 0 held a square
    // from the load before, so finding it zeroed shows that the old records are dropped too and
    // nothing stale is drawn.
    Load(std::vector<FISB_GRAPHIC>(151, Square(kLat, kLon, 0.05)));
    EXPECT_EQ(G_fisbGraphics.count, 151);
    FISB_GRAPHIC empty{};
    EXPECT_EQ(std::memcmp(&G_fisbGraphics.records[0], &empty, sizeof empty), 0) << "more than 150 are not copied";
    Redraw();
    f = Render();
    int32_t x, y;
    Project(kLat + 0.05, kLon, &x, &y);
    EXPECT_EQ(f.Count(x, y, 3, Near(Palette(kColorRed))), 0);
}

// Expected states: 0 is not drawn, 1 is pending, 2 is active and 3 has no time given. Option 1
// uses the start, 2 the stop and 3 both. The cases pin the limits to the second: active from 300
// seconds before the start until just under 300 seconds after the stop, and pending from exactly
// one day before the start.
TEST_F(FisbGraphicsTest, TimeStates) {
    struct Case {
        const char* what;
        uint8_t option, format, yearDigit;
        std::array<uint8_t, 4> start, stop;
        int64_t now;
        int state;
    };
    // Fills the date bytes a format does not carry: format 3 has hour and minute in the last two
    // bytes, format 2 adds the day before them, and format 1 uses all four, with the month first.
    const uint8_t N = 255;
    const Case cases[] = {
        {"23:00-01:00 at 23:30: the stop moves to the next day", 3, 3, 0, {N, N, 23, 0}, {N, N, 1, 0},
         Utc(2026, 6, 15, 23, 30), 2},
        {"23:00-01:00 at 22:00: pending", 3, 3, 0, {N, N, 23, 0}, {N, N, 1, 0}, Utc(2026, 6, 15, 22, 0), 1},
        {"23:00-01:00 at 22:54:59: pending", 3, 3, 0, {N, N, 23, 0}, {N, N, 1, 0}, Utc(2026, 6, 15, 22, 54, 59), 1},
        {"23:00-01:00 at 22:55:00: active", 3, 3, 0, {N, N, 23, 0}, {N, N, 1, 0}, Utc(2026, 6, 15, 22, 55), 2},
        {"23:00-01:00 at 00:30: the start moves to the day before", 3, 3, 0, {N, N, 23, 0}, {N, N, 1, 0},
         Utc(2026, 6, 15, 0, 30), 2},
        {"ends 12:00, at 12:04:59", 2, 3, 0, {0, 0, 0, 0}, {N, N, 12, 0}, Utc(2026, 6, 15, 12, 4, 59), 2},
        {"ends 12:00, at 12:05:00", 2, 3, 0, {0, 0, 0, 0}, {N, N, 12, 0}, Utc(2026, 6, 15, 12, 5), 0},
        {"starts 16 June 18:00, a day and a second before", 1, 1, 6, {6, 16, 18, 0}, {}, Utc(2026, 6, 15, 17, 59, 59),
         0},
        {"starts 16 June 18:00, a day before", 1, 1, 6, {6, 16, 18, 0}, {}, Utc(2026, 6, 15, 18, 0), 1},
        {"starts 16 June 18:00, at 17:54:59", 1, 1, 6, {6, 16, 18, 0}, {}, Utc(2026, 6, 16, 17, 54, 59), 1},
        {"starts 16 June 18:00, at 17:55:00", 1, 1, 6, {6, 16, 18, 0}, {}, Utc(2026, 6, 16, 17, 55), 2},
        {"format 2: day 16 14:00, from the 15th", 1, 2, 0, {N, 16, 14, 0}, {}, Utc(2026, 6, 15, 14, 0), 1},
        {"format 1 with the year digit of the next year", 1, 1, 7, {6, 16, 18, 0}, {}, Utc(2026, 6, 16, 18, 0), 0},
        {"month 0 is December of the year before", 1, 1, 7, {0, 31, 18, 0}, {}, Utc(2026, 12, 31, 12, 0), 1},
        {"month 13 is January of the next year", 1, 1, 6, {13, 1, 12, 0}, {}, Utc(2027, 1, 1, 10, 0), 1},
        {"an unknown format gives no start", 1, 9, 0, {N, N, 23, 0}, {}, Utc(2026, 6, 15, 12, 0), 2},
        {"an unknown option gives no limits", 0, 3, 0, {N, N, 23, 0}, {N, N, 1, 0}, Utc(2026, 6, 15, 12, 0), 2},
        {"all eight bytes 0xFF", 3, 3, 0, {N, N, N, N}, {N, N, N, N}, Utc(2026, 6, 15, 12, 0), 2},
        {"all eight bytes 0", 3, 3, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, Utc(2026, 6, 15, 12, 0), 3},
    };
    for (const Case& c : cases) {
        FISB_GRAPHIC r{};
        r.timeOption = c.option;
        r.timeFormat = c.format;
        r.yearDigit = c.yearDigit;
        std::memcpy(r.start, c.start.data(), 4);
        std::memcpy(r.stop, c.stop.data(), 4);
        // The state is worked out against this global clock, so it must be set before each call.
        G_Wx.Time.sec = static_cast<int32_t>(c.now);
        EXPECT_EQ(FISB_GraphicTimeState(&r), c.state) << c.what;
    }
    EXPECT_EQ(FISB_GraphicTimeState(nullptr), 3);
}

// The clock stands at 12:00, so a start at 13:00 is an hour ahead and pending, while a stop at
// 11:00 lies well beyond the five minutes of grace and is not drawn.
TEST_F(FisbGraphicsTest, StatesDrawnInTheirColours) {
    FISB_GRAPHIC pending = Square(kLat + 0.15, kLon, 0.04);
    pending.timeOption = 1, pending.timeFormat = 3;
    const uint8_t at1300[4] = {255, 255, 13, 0};
    std::memcpy(pending.start, at1300, 4);
    FISB_GRAPHIC expired = Square(kLat - 0.15, kLon, 0.04);
    expired.timeOption = 2, expired.timeFormat = 3;
    const uint8_t at1100[4] = {255, 255, 11, 0};
    std::memcpy(expired.stop, at1100, 4);
    FISB_GRAPHIC noTime = Square(kLat, kLon - 0.2, 0.04);
    std::memset(noTime.start, 0, 4);
    std::memset(noTime.stop, 0, 4);
    Load({pending, expired, noTime, Square(kLat, kLon + 0.2, 0.04)});
    Redraw();
    const Frame f = Render();
    struct Want {
        double lat, lon;
        int colour;  // -1 nothing
    };
    for (const Want& w : {Want{kLat + 0.15, kLon, kColorYellow}, Want{kLat - 0.15, kLon, -1},
                          Want{kLat, kLon - 0.2, kColorOrange}, Want{kLat, kLon + 0.2, kColorRed}}) {
        int32_t x, y;
        // Samples the middle of the top edge, since the squares are outlines and their centres are
        // not lit.
        Project(w.lat + 0.04, w.lon, &x, &y);
        if (w.colour < 0) EXPECT_EQ(Lit(f, x, y, 3), 0) << w.lat;
        else EXPECT_GT(f.Count(x, y, 2, Near(Palette(w.colour))), 0) << w.lat << " " << w.lon;
    }
}

// The top label takes the highest corner and the bottom label the lowest, cut down to whole
// hundreds: 17999 gives 179 and 1250 gives 12. When all corners share one altitude, the bottom
// reads SFC. Geometry 4 adds an A to both numbers.
TEST_F(FisbGraphicsTest, PolygonLabelsFromZoom6) {
    struct Case {
        int zoom;
        uint8_t geometry;
        std::vector<Vertex> vertices;
        std::vector<std::string> texts;  // top, bottom
    };
    const double d = 0.01;
    const std::vector<Vertex> flat = {{kLat - d, kLon - d, 1800}, {kLat - d, kLon + d, 1800}, {kLat + d, kLon, 1800}};
    const std::vector<Vertex> layered = {{kLat - d, kLon - d, 1250}, {kLat - d, kLon + d, 17999}, {kLat + d, kLon, 3000}};
    const Case cases[] = {
        {5, 3, flat, {}},
        {6, 3, flat, {"18", "SFC"}},
        {12, 3, layered, {"179", "12"}},
        {8, 4, layered, {"179A", "12A"}},
    };
    for (const Case& c : cases) {
        SetView(kLat, kLon, c.zoom);
        DrawOnly(Polygon(c.geometry, c.vertices));
        const std::vector<grl2test::DrawnText> t = Texts();
        ASSERT_EQ(t.size(), c.texts.size()) << "zoom " << c.zoom;
        // Without labels there is nothing to index; the size check above has already covered this
        // case.
        if (t.empty()) continue;
        EXPECT_EQ(t[0].text, c.texts[0]);
        EXPECT_EQ(t[1].text, c.texts[1]);
        EXPECT_NEAR(t[1].top - t[0].top, 10.0f, 0.6f) << "the top 10 pixels above the bottom";
    }
}

// The larger of the two radii decides both results. In pixels it decides whether there is a label:
// 1.4 x 13.75 = 19.25 gives none, 1.5 x 13.75 = 20.6 gives one. In nautical miles it decides the
// spacing: 1.5 gives 10, 12 gives 12 and 25 gives 14, whatever the zoom.
TEST_F(FisbGraphicsTest, PrismLabelsByPixelRadiusAndSizesByNauticalMiles) {
    struct Case {
        int zoom;
        float ra, rb;
        bool labelled;
        float spacing;  // twice the offset of the size
    };
    // Zoom 8: 13.75 pixels a nautical mile; zoom 4: 3.4375.
    const Case cases[] = {
        {8, 1.4f, 1.0f, false, 0}, {8, 1.0f, 1.5f, true, 10}, {4, 5.0f, 5.0f, false, 0},
        {4, 12.0f, 4.0f, true, 12}, {4, 4.0f, 25.0f, true, 14},
    };
    for (const Case& c : cases) {
        SetView(kLat, kLon, c.zoom);
        DrawOnly(Prisms(8, {Prism(kLat, kLon, kLat, kLon, c.ra, c.rb, 0, 4500)}));
        const std::vector<grl2test::DrawnText> t = Texts();
        ASSERT_EQ(t.size(), c.labelled ? 2u : 0u) << c.zoom << " " << c.ra << " " << c.rb;
        if (!c.labelled) continue;
        EXPECT_EQ(t[0].text, "45A");
        EXPECT_EQ(t[1].text, "SFC");
        EXPECT_NEAR(t[1].top - t[0].top, c.spacing, 0.6f) << c.ra << " " << c.rb;
    }
    SetView(kLat, kLon, 8);
    // Geometry 7 leaves off the A that geometry 8 adds, and a bottom other than zero is shown as a
    // number instead of SFC.
    DrawOnly(Prisms(7, {Prism(kLat, kLon, kLat, kLon, 2.0f, 2.0f, 1200, 4500)}));
    const std::vector<grl2test::DrawnText> t = Texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "45");
    EXPECT_EQ(t[1].text, "12");
}

TEST_F(FisbGraphicsTest, EqualCentresDrawOneEllipseOthersAreJoinedByTangents) {
    const float r = 1.2f;  // 16.5 pixels at zoom 8: no label
    DrawOnly(Prisms(7, {Prism(kLat, kLon, kLat, kLon, r, r)}));
    EXPECT_EQ(LineCommands(), 1) << "one ellipse, no joining segments";

    const double dLon = 0.05;  // about 29 pixels either side
    // Each centre lies about 29 pixels from the middle and the radius is 16.5, so the middle point
    // is some 12 pixels clear of both ellipses. Any red straight above or below it must come from
    // the joining lines.
    Load({Prisms(7, {Prism(kLat, kLon - dLon, kLat, kLon + dLon, r, r)})});
    Redraw();
    const Frame f = Render();
    int32_t x, y;
    Project(kLat, kLon, &x, &y);
    const int rp = static_cast<int>(std::lround(r * 13.75));
    EXPECT_GT(f.Count(x, y - rp, 2, Near(Palette(kColorRed))), 0) << "the upper tangent";
    EXPECT_GT(f.Count(x, y + rp, 2, Near(Palette(kColorRed))), 0) << "the lower tangent";
    EXPECT_EQ(Lit(f, x, y, 4), 0) << "nothing between the ellipses";
}

TEST_F(FisbGraphicsTest, Options5And9AndUnknownOnesDrawNothing) {
    for (uint8_t option : {0, 1, 5, 6, 9, 255}) {
        ClearLists();
        // Taken as a baseline after clearing, so the check does not assume that a cleared list
        // holds zero commands.
        const uint32_t empty = G_drawListMap2.numcmds;
        DrawOnly(Square(kLat, kLon, 0.05, 1800, option));
        EXPECT_EQ(G_drawListMap2.numcmds, empty) << int{option};
        EXPECT_EQ(G_fontListMap.numverts, 0u) << int{option};
    }
    // The same two geometries again, this time through the handler and a full redraw, to show that
    // no pixels appear either.
    Load({Square(kLat, kLon, 0.05, 1800, 5), Square(kLat, kLon, 0.05, 1800, 9)});
    Redraw();
    const Frame f = Render();
    int32_t x, y;
    Project(kLat + 0.05, kLon, &x, &y);
    EXPECT_EQ(Lit(f, x, y, 3), 0);
}

TEST_F(FisbGraphicsTest, BadPositionsAndRadiiAreSkipped) {
    SetView(kLat, kLon, 5);  // no labels
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    FISB_GRAPHIC poly = Square(kLat, kLon, 0.05);
    // Pairs are latitude, then longitude: not a number, infinite, and finite but far out of range
    // in either direction.
    const std::vector<std::pair<float, float>> bad = {{nan, 0.0f}, {0.0f, inf}, {1e30f, 0.0f}, {0.0f, -1e30f}};
    poly.itemCount = static_cast<uint8_t>(4 + bad.size());
    for (size_t i = 0; i < bad.size(); ++i) {
        const FISB_VERTEX v{bad[i].second, bad[i].first, 100};
        std::memcpy(poly.items + (4 + i) * sizeof v, &v, sizeof v);
    }
    DrawOnly(poly);
    // Four edges of two vertices each make 8. The bad corners come last, so the closing edge must
    // run from the last good corner back to the first.
    EXPECT_EQ(G_drawListMap2.numverts, 8u) << "the four good corners as one loop";

    // A float whose bits are all ones is NaN, so this spoils the four good corners and leaves the
    // bad ones behind them.
    std::memset(poly.items, 0xFF, 4 * sizeof(FISB_VERTEX));  // NaN corners: nothing left
    DrawOnly(poly);
    EXPECT_EQ(G_drawListMap2.numverts, 0u);

    // Each prism has a single bad value among otherwise drawable ones: first latitude, second
    // longitude, first radius, second radius, first longitude. One is enough to drop the whole
    // prism.
    for (const FISB_PRISM& p : {Prism(nan, kLon, kLat, kLon, 1, 1), Prism(kLat, kLon, kLat, inf, 1, 1),
                                Prism(kLat, kLon, kLat, kLon, nan, 1), Prism(kLat, kLon, kLat, kLon, 1, 1e30f),
                                Prism(kLat, 1e30, kLat, kLon, 1, 1)}) {
        DrawOnly(Prisms(7, {p}));
        EXPECT_EQ(LineCommands(), 0);
    }
}

TEST_F(FisbGraphicsTest, PrismCountHeldToTheRecord) {
    // The last record of the store, its count byte at 255: only the 64
    // prisms that fit are read (the sanitizer sees any read beyond).
    const std::vector<FISB_PRISM> prisms(kFisbMaxPrisms, Prism(kLat, kLon, kLat, kLon, 0.5f, 0.5f));
    // The store counts as full, but the records before the last are zeroed, and geometry 0 draws
    // nothing. Every line command therefore comes from the last record, one for each prism with
    // equal centres.
    G_fisbGraphics.count = kFisbGraphicRecords;
    G_fisbGraphics.records[kFisbGraphicRecords - 1] = Prisms(7, prisms, 255);
    ClearLists();
    FISB_DrawGraphics();
    EXPECT_EQ(LineCommands(), kFisbMaxPrisms);
}

TEST_F(FisbGraphicsTest, GroundStationsHeardWithin20Minutes) {
    // The whole link state is copied and put back at the end, because the fixture does not reset
    // it. The checks in between are non-fatal, so a failing one still reaches the restore.
    const ADSB_LINK saved = G_adsbLink;
    // Writes one 20-byte table row: latitude at byte 0, longitude at 4 and the time last heard, in
    // seconds, at 16.
    const auto station = [](int i, double lat, double lon, int64_t heard) {
        const float la = static_cast<float>(lat), lo = static_cast<float>(lon);
        const uint32_t h = static_cast<uint32_t>(heard);
        std::memset(G_adsbLink.groundTable[i], 0, 20);
        std::memcpy(G_adsbLink.groundTable[i], &la, 4);
        std::memcpy(G_adsbLink.groundTable[i] + 4, &lo, 4);
        std::memcpy(G_adsbLink.groundTable[i] + 16, &h, 4);
    };
    const int64_t now = G_Wx.Time.sec;
    G_adsbLink.groundCount = 2;
    // Heard exactly 1200 seconds ago still counts; one second more, as for the next station, does
    // not.
    station(0, kLat + 0.05, kLon, now - 1200);
    station(1, kLat - 0.05, kLon, now - 1201);
    FISB_DrawGroundStations();
    const Frame f = Render();
    int32_t x, y;
    Project(kLat + 0.05, kLon, &x, &y);
    EXPECT_GT(f.Count(x, y, 4, Near(Palette(11))), 30) << "a filled disc";
    Project(kLat - 0.05, kLon, &x, &y);
    EXPECT_EQ(Lit(f, x, y, 6), 0);
    G_adsbLink = saved;
}

}  // namespace
