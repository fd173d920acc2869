// The data boxes over the moving map and the range indication, read back from
// the glyph quads of their text lists and, for colours, rendered on Mesa.
#include <algorithm>
#include <cstring>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "core/netlink.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/map/maplayers_fixture.h"

namespace {

// Every text of a list in drawing order, joined.
std::string Joined(const GRL2_FONT_LIST& list) {
    // Nothing is put between the texts, so the spaces in an expected string are ones that were
    // drawn.
    std::string all;
    for (const grl2test::DrawnText& t : grl2test::ReadTexts(list)) all += t.text;
    return all;
}

// Leaves G_fontListMap current, so the tests can tell whether a drawing function that switched to
// another text list has switched back.
void ClearMapLists() {
    for (GRL2_DRAW_LIST* l : {&G_drawListMap, &G_drawListMap2, &G_drawListMap3}) GRL2_ClearDrawList(l);
    for (GRL2_FONT_LIST* l : {&G_fontListMap, &G_fontListMap2, &G_fontListMap3}) GRL2_ClearFontList(l);
    GRL2_SetCurFontList(&G_fontListMap);
}

}  // namespace

TEST_F(MapLayersTest, DataBoxTexts) {
    struct Case {
        const char* what;
        uint32_t gpsFlags;
        int32_t units;
        uint16_t distance, speed;
        int32_t ete;
        const char* wpt;  // 8 bytes copied
        std::string want;
    };
    // Distance and speed come in tenths of NM and knots: 1205 is 120.5 and shows as 121, 1204 as
    // 120. Units 1 and 2 convert, so 32 tenths become 3.2 * 1.852 = 5.9 KM. Times below 3600 s
    // read as minutes and seconds, from there on as hours and minutes, held at 99:59; negative
    // ones give dashes. Bit 0x0001 stands for the fix and 0x0002 for the waypoint, and distance
    // and time need both.
    const Case cases[] = {
        {"no fix: dashes", 0x1000, 0, 123, 1205, 3599, "KBML", "WP --- DIST  --- ETE  --- GS ---"},
        {"waypoint without a fix: dashes", 0x1002, 0, 123, 1205, 3599, "KBML", "WP --- DIST  --- ETE  --- GS ---"},
        {"fix without a waypoint: dashes but the speed", 0x1001, 0, 0, 1205, 0, "", "WP --- DIST  --- ETE  --- GS  121 KT"},
        {"59:59", 0x1003, 0, 123, 1205, 3599, "KBML", "WP KBML DIST  12.3 NM ETE 59:59 GS  121 KT"},
        {"01:00", 0x1003, 0, 123, 1204, 3600, "KBML", "WP KBML DIST  12.3 NM ETE 01:00 GS  120 KT"},
        {"unknown time", 0x1003, 0, 5, 0, -1, "KBML", "WP KBML DIST  0.5 NM ETE  --- GS   0 KT"},
        {"negative time", 0x1003, 0, 5, 0, -7200, "KBML", "WP KBML DIST  0.5 NM ETE  --- GS   0 KT"},
        {"beyond 99 hours", 0x1003, 0, 9999, 60, 100 * 3600, "KBML", "WP KBML DIST  999.9 NM ETE 99:59 GS   6 KT"},
        {"99 hours", 0x1003, 0, 9999, 60, 99 * 3600 + 59 * 60, "KBML", "WP KBML DIST  999.9 NM ETE 99:59 GS   6 KT"},
        {"eight characters", 0x1003, 0, 10, 100, 61, "ABCDEFGH", "WP ABCDEFGH DIST  1.0 NM ETE 01:01 GS  10 KT"},
        {"kilometres", 0x1003, 2, 32, 1000, 0, "KBML", "WP KBML DIST  5.9 KM ETE 00:00 GS  185 KH"},
        {"statute", 0x1003, 1, 100, 1000, 0, "KBML", "WP KBML DIST  11.5 SM ETE 00:00 GS  115 MH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NAV_SOURCE* s = NavSource(0);
        s->gpsFlags = c.gpsFlags;
        s->distToWpt = c.distance;
        s->gndSpeed = c.speed;
        s->eteSec = c.ete;
        char ident[8] = {};
        // At most 8 bytes are copied into a zeroed buffer, so a short name also wipes what the
        // previous case left behind.
        std::memcpy(ident, c.wpt, std::min<size_t>(std::strlen(c.wpt), sizeof ident));
        std::memcpy(s->wptId, ident, sizeof ident);  // eight characters end unterminated
        G_navUnits = c.units;
        ClearMapLists();
        MapDrawDataBoxes();
        EXPECT_EQ(Joined(G_fontListMap3), c.want);
        EXPECT_EQ(G_curFontList, &G_fontListMap) << "the caller's text list is current again";
    }
}

TEST_F(MapLayersTest, DataBoxesBesideTheTapesLeaveOutTheSpeedUnit) {
    // G_modules is global, so the mode is put back at the end.
    const int32_t air = G_modules[MOD_AIR].hwMode;
    G_modules[MOD_AIR].hwMode = INTERNAL;
    G_mapAir = 1;
    NavSource(0)->gndSpeed = 1000;
    ClearMapLists();
    MapDrawDataBoxes();
    const std::string all = Joined(G_fontListMap3);
    EXPECT_NE(all.find("GS  100"), std::string::npos) << all;
    // The search covers the text of all the boxes, so the unit must not turn up anywhere.
    EXPECT_EQ(all.find("KT"), std::string::npos) << all;
    G_modules[MOD_AIR].hwMode = air;
}

TEST_F(MapLayersTest, RangeTexts) {
    struct Case {
        int64_t tenths;
        int32_t units;
        bool spaced;
        const char* want;
    };
    // Below 10 the range keeps one decimal; from 10 on it is cut to a whole number, so 537 tenths
    // give 53 and not 54. 107 tenths are 10.7 NM or 12.3 statute miles, shown as 12. The last
    // case, 2^40 tenths, would not fit a 32-bit number.
    const Case cases[] = {
        {32, 2, false, "5.9KM"}, {32, 0, false, "3.2NM"},      {99, 0, false, "9.9NM"},
        {100, 0, false, "10NM"}, {107, 1, false, "12SM"},      {32, 0, true, " 3.2 NM "},
        {537, 0, true, " 53 NM "}, {int64_t{1} << 40, 0, false, "109951162777NM"},
    };
    for (const Case& c : cases) {
        G_navUnits = c.units;
        char text[40];
        MapFormatRange(c.tenths, c.spaced, text, sizeof text);
        EXPECT_STREQ(text, c.want) << c.tenths;
    }
}

TEST_F(MapLayersTest, RangeLabelTrackUpByPage) {
    struct Case {
        int32_t page;
        int32_t zoom;
        int32_t units;
        std::string want;  // the label's characters; empty: no label
    };
    // The label depends on the page as well as the zoom: at zoom 12 page 8 reads 5.3 and page 5
    // reads 5.1. Pages 9 and 33 have none.
    const Case cases[] = {
        {8, 12, 0, "5.3NM"}, {8, 12, 2, "9.8KM"}, {5, 12, 0, "5.1NM"}, {15, 11, 0, "7.7NM"},
        {6, 11, 0, "5.6NM"}, {16, 11, 0, "5.6NM"}, {7, 8, 0, "19NM"},  {9, 12, 0, ""},
        {33, 12, 0, ""},
    };
    G_mapOrient = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        G_pageId = c.page;
        MapZoom = c.zoom;
        G_navUnits = c.units;
        ClearMapLists();
        // The command count is taken after clearing, so the test need not assume that a cleared
        // list counts zero. A page without a label must add no command at all.
        const uint32_t empty = G_drawListMap2.numcmds;
        MapDrawRangeRing();
        EXPECT_EQ(Joined(G_fontListMap2), c.want);
        EXPECT_EQ(G_curFontList, &G_fontListMap);
        if (c.want.empty()) {
            EXPECT_EQ(G_drawListMap2.numcmds, empty);
        }
    }
}

TEST_F(MapLayersTest, ScaleBarAndNorthArrowNorthUp) {
    // Orientation 2 is north-up, where the ring's label gives way to a scale bar with spaced text
    // and an arrow.
    G_mapOrient = 2;
    MapZoom = 9;
    G_navUnits = 2;
    ClearMapLists();
    MapDrawRangeRing();
    const std::vector<grl2test::DrawnText> texts = grl2test::ReadTexts(G_fontListMap2);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, " 5.9 KM ");
    EXPECT_EQ(texts[1].text, "N");
    G_navUnits = 0;
    ClearMapLists();
    MapDrawRangeRing();
    EXPECT_EQ(Joined(G_fontListMap2), " 3.2 NM N");
    // The bar in white at the right end, the arrow at (150, 60) on page 8;
    // the texts above their black boxes: the scale's text (its top at 22)
    // and the N inside the arrowhead.
    const Frame f = Render();
    EXPECT_GT(f.Count(640 - 38, 38, 2, Near(Palette(31))), 0);
    EXPECT_GT(f.Count(150, 45, 6, Near(Palette(31))), 0);
    int scaleText = 0;
    // Seven windows 9 pixels apart, each reaching 4 to either side, cover the text's width without
    // overlapping. The sum must pass 20 so that a few stray white pixels are not taken for text.
    for (int x = 575; x <= 629; x += 9) scaleText += f.Count(x, 30, 4, Near(Palette(31)));
    EXPECT_GT(scaleText, 20) << "scale text";
    EXPECT_GT(f.Count(150, 53, 4, Near(Palette(31))), 8) << "the N";
}

TEST_F(MapLayersTest, RangeLabelRedWithoutAhrsOrGpsTrack) {
    G_mapOrient = 0;
    G_pageId = 8;
    MapZoom = 12;
    MapBuildStatic();
    // The label's end at direction 337.0 degrees (centre 335.0 plus one step), radius 373..387.
    const int32_t ox = G_mapOwnShipXY[0][0], oy = G_mapOwnShipXY[0][1];
    // The angle is in tenths of a degree, and 380 is the middle of the band from 373 to 387. The
    // sine of 337 degrees is negative, so the point lies about 148 pixels right of the own ship
    // and 350 above it.
    const double a = 3370 * M_PI / 1800.0;
    const int x = static_cast<int>(ox - 380 * std::sin(a)), y = static_cast<int>(oy - 380 * std::cos(a));
    struct Case {
        const char* what;
        int32_t ahrsMode;
        uint32_t gpsFlags;
        int colour;
    };
    const int32_t ahrs = G_modules[MOD_AHRS].hwMode;
    // Either source keeps the label white. The GPS track needs both bits, 0x0001 and 0x1000: each
    // one alone leaves it red.
    const Case cases[] = {
        {"AHRS heading", INTERNAL, 0x0001, 31},
        {"GPS track", OFFLINE, 0x1001, 31},
        {"neither", OFFLINE, 0x0001, 2},
        {"no fix", OFFLINE, 0x1000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G_modules[MOD_AHRS].hwMode = c.ahrsMode;
        G_AhrsStatus.hdgColor = 31;
        NavSource(0)->gpsFlags = c.gpsFlags;
        ClearMapLists();
        MapDrawRangeRing();
        const Frame f = Render();
        EXPECT_GT(f.Count(x, y, 6, Near(Palette(c.colour))), 0);
        // The other colour must be missing too, or a label drawn in both would pass.
        EXPECT_EQ(f.Count(x, y, 6, Near(Palette(c.colour == 2 ? 31 : 2))), 0);
    }
    G_modules[MOD_AHRS].hwMode = ahrs;
}

TEST_F(MapLayersTest, ZoomKnobBlacksOutTheLabelBand) {
    G_mapOrient = 0;
    G_pageId = 8;
    MapZoom = 12;
    ClearMapLists();
    MapDrawRangeRing();
    // Both drawings share page, zoom and orientation, so the two extra commands can only come from
    // the knob.
    const uint32_t plain = G_drawListMap2.numcmds;
    G_knobRight.function = KNOB_ZOOM;
    ClearMapLists();
    MapDrawRangeRing();
    EXPECT_EQ(G_drawListMap2.numcmds, plain + 2) << "a colour and the filled band";
}

TEST_F(MapLayersTest, PointAndSegmentInView) {
    // Points get a margin of 50 pixels around the 640 by 460 region, limits included: x from -50
    // to 690, y from -50 to 510.
    EXPECT_EQ(MapPointInView(-50, -50), 1);
    EXPECT_EQ(MapPointInView(-51, 0), 0);
    EXPECT_EQ(MapPointInView(690, 510), 1);
    EXPECT_EQ(MapPointInView(690, 511), 0);
    struct Case {
        float x0, y0, x1, y1;
        int want;
    };
    // Segments get no such margin: an end at 640.9 still counts, one at 641 does not, and touching
    // the corner (0, 0) is enough. Both ends may lie outside while the line crosses, in either
    // direction. The 1e30 values are far beyond the integer range and must still be judged
    // correctly; NaN is never in view.
    const Case cases[] = {
        {-10, -10, -1, -1, 0},  {-10, -10, 0, 0, 1},   {640, 460, 700, 500, 1}, {640.9f, 100, 700, 120, 1},
        {641, 100, 700, 120, 0}, {-100, 200, 800, 210, 1}, {700, 10, -5, 20, 1},  {1e30f, 1e30f, 2e30f, 2e30f, 0},
        {-1e30f, -1e30f, 1e30f, 1e30f, 1}, {NAN, 0, 10, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapSegmentInView(c.x0, c.y0, c.x1, c.y1), c.want) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    // With the region inactive even its middle is out of view, for points and segments alike.
    G_mapRegion.active = 0;
    EXPECT_EQ(MapPointInView(320, 240), 0);
    EXPECT_EQ(MapSegmentInView(0, 0, 640, 460), 0);
}
