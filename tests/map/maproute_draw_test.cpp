// The flight plan on the moving map rendered on Mesa: a four-leg route over the
// White Mountains with its active leg, a top-of-descent mark and a runway fan;
// the line to the FIND page's item once the knob has rested 2 s; VOR and
// single-course lines; legs that end at no position.
#include <cstring>
#include <string>

#include "core/geodesy.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/mapheader.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/map/maplayers_fixture.h"

namespace {

struct Wpt {
    const char* id;
    double lat, lon;
};
// A route from the west over the mountains to the north-east; the third leg
// (to W3) is active.
constexpr Wpt kRoute[] = {{"W0", 44.30, -72.10}, {"W1", 44.40, -71.80}, {"W2", 44.55, -71.50},
                          {"W3", 44.65, -71.20}, {"W4", 44.70, -70.95}};
constexpr int kActive = 3;

std::string Joined(const GRL2_FONT_LIST& list) {
    std::string all;
    for (const grl2test::DrawnText& t : grl2test::ReadTexts(list)) all += t.text + "|";
    return all;
}

class MapRouteTest : public MapLayersTest {
protected:
    struct XyPoint {
        int x, y;
    };
    void SetUp() override {
        MapLayersTest::SetUp();
        ResetNavState();
        G_Nav.mapSrc = 0;
        G_Nav.crsSel = G_Nav.brgSel = 4;
        NavSource(0)->gpsFlags = 0x1001;
        NavSource(0)->activePart = 1;
        SetView(kLat, kLon, 7);
    }
    void TearDown() override {
        MapLayersTest::TearDown();
        ResetNavState();
    }
    // The layer alone into emptied lists, its texts into G_fontListMap.
    static void DrawPlanOnly() {
        GRL2_ClearDrawList(&G_drawListMap);
        GRL2_ClearFontList(&G_fontListMap);
        GRL2_SetCurFontList(&G_fontListMap);
        MapDrawFltPlan();
    }

    static void SetRoute(std::initializer_list<Wpt> points, int active) {
        NAV_SOURCE* s = NavSource(0);
        int i = 0;
        for (const Wpt& w : points) {
            ROUTE_POINT r{};
            r.flags = static_cast<uint8_t>(0x01 | (i == active ? 0x02 : 0));
            std::strncpy(r.id, w.id, sizeof r.id - 1);
            r.lat = static_cast<float>(w.lat);
            r.lon = static_cast<float>(w.lon);
            s->route[i++] = r;
        }
        s->routeCount = static_cast<uint8_t>(i);
    }
    static void SetMountainRoute() {
        SetRoute({kRoute[0], kRoute[1], kRoute[2], kRoute[3], kRoute[4]}, kActive);
    }
    static XyPoint At(double lat, double lon) {
        double xy[2];
        MapLatLonToScreen(GEO_POS{Fixed(lat), Fixed(lon)}, xy);
        return {static_cast<int>(std::lround(xy[0])), static_cast<int>(std::lround(xy[1]))};
    }
    static XyPoint Between(const Wpt& a, const Wpt& b, double f) {
        return At(a.lat + (b.lat - a.lat) * f, a.lon + (b.lon - a.lon) * f);
    }
};

}  // namespace

TEST_F(MapRouteTest, MountainRouteFromTheActiveLegWithTodAndRunwayFan) {
    SetMountainRoute();
    // The plan of the map source: a descent from 8000 to 3000 ft on the
    // active leg, and W4 a runway approach whose fan points south-west.
    FLT_PLAN* plan = FltPlanGet(0);
    FltPlanInit(plan);
    plan->valid = 1;
    plan->count = 5;
    plan->curLeg = kActive;
    for (int i = 0; i < 5; ++i) plan->wp[i].prev = i == 0 ? 0 : i - 1;
    plan->wp[kActive - 1].alt = 8000;
    plan->wp[kActive].alt = 3000;
    plan->wp[kActive].vnavFlags = kVnavTodInLeg;
    const GEO_POS tod{Fixed(44.575), Fixed(-71.425)};
    plan->wp[kActive].todPos = tod;
    FLT_PLAN_WP& rwy = plan->wp[4];
    rwy.vnavFlags = kVnavApproach;
    rwy.rwyFlags = kRwyAirport;
    const GEO_POS aim{Fixed(kRoute[4].lat), Fixed(kRoute[4].lon)};
    const GEO_POS glide = *CalcDestination(1000, 2250, aim);  // 10 NM on 225 degrees
    rwy.aimPos = aim;
    rwy.glidePos = glide;
    std::strncpy(rwy.rwyName, "RW05", sizeof rwy.rwyName - 1);

    Redraw();
    const Frame f = Render();
    const Rgb white = Palette(31), magenta = Palette(17);
    // Old legs absent.
    for (int leg : {1, 2}) {
        const XyPoint p = Between(kRoute[leg - 1], kRoute[leg], 0.5);
        EXPECT_EQ(f.Count(p.x, p.y, 4, Near(white)), 0) << "leg " << leg;
        EXPECT_EQ(f.Count(p.x, p.y, 4, Near(magenta)), 0) << "leg " << leg;
    }
    // The active leg in colour 17, the next one in white.
    const XyPoint active = Between(kRoute[2], kRoute[3], 0.7);
    EXPECT_GT(f.Count(active.x, active.y, 2, Near(magenta)), 0);
    EXPECT_EQ(f.Count(active.x, active.y, 2, Near(white)), 0);
    const XyPoint next = Between(kRoute[3], kRoute[4], 0.4);
    EXPECT_GT(f.Count(next.x, next.y, 2, Near(white)), 0);
    const XyPoint w3 = At(kRoute[3].lat, kRoute[3].lon);
    EXPECT_GT(f.Count(w3.x, w3.y, 1, Near(magenta)), 0);
    // The top-of-descent mark: a green disc with its text.
    const XyPoint t = At(44.575, -71.425);
    EXPECT_GT(f.Count(t.x, t.y, 1, Near(Palette(4))), 0);
    // The runway fan: translucent magenta beside the centre line, and its name.
    const GEO_POS inside = *CalcDestination(800, 2250, aim);
    const XyPoint fan = At(inside.lat / 262144.0, inside.lon / 262144.0);
    const Rgb fanColour{128, 32, 128};
    EXPECT_GT(f.Count(fan.x, fan.y, 5, Near(fanColour, 30)), 0);
    const XyPoint beyond = At(glide.lat / 262144.0 - 0.1, glide.lon / 262144.0 - 0.1);
    EXPECT_EQ(f.Count(beyond.x, beyond.y, 5, Near(fanColour, 30)), 0);
    const std::string texts = Joined(G_fontListMap);
    EXPECT_NE(texts.find("TOD|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("RW05|"), std::string::npos) << texts;
}

// A route that turns back along its active leg: the active leg lies on top.
TEST_F(MapRouteTest, ActiveLegDrawnLastOnTop) {
    SetRoute({kRoute[2], kRoute[3], kRoute[2]}, 1);
    Redraw();
    const Frame f = Render();
    for (double along : {0.3, 0.5, 0.7}) {
        const XyPoint p = Between(kRoute[2], kRoute[3], along);
        EXPECT_GT(f.Count(p.x, p.y, 1, Near(Palette(17))), 0) << along;
        EXPECT_EQ(f.Count(p.x, p.y, 1, Near(Palette(31))), 0) << along;
    }
}

TEST_F(MapRouteTest, VnavMarkTextsByAltitudes) {
    SetMountainRoute();
    FLT_PLAN* plan = FltPlanGet(0);
    FltPlanInit(plan);
    plan->count = 5;
    plan->curLeg = kActive;
    plan->wp[kActive].prev = kActive - 1;
    plan->wp[kActive].vnavFlags = kVnavTodInLeg;
    plan->wp[kActive].rwyFlags = kRwyCrossBefore;
    plan->wp[kActive].todPos = GEO_POS{Fixed(44.575), Fixed(-71.425)};
    plan->wp[kActive].crossPos = GEO_POS{Fixed(44.62), Fixed(-71.29)};
    struct Case {
        int32_t prev, alt;
        const char* want;
    };
    const Case cases[] = {{8000, 3000, "TOD|BOD|"}, {3000, 8000, "BOC|TOC|"}, {5000, 5000, ""},
                          {kFltAltNone, 3000, ""},   {8000, kFltAltNone, ""}};
    for (const Case& c : cases) {
        plan->wp[kActive - 1].alt = c.prev;
        plan->wp[kActive].alt = c.alt;
        DrawPlanOnly();
        EXPECT_EQ(Joined(G_fontListMap), c.want) << c.prev << " to " << c.alt;
    }
}

TEST_F(MapRouteTest, FindLineOnlyAfterTheKnobRestedTwoSeconds) {
    G_mapHeader.ownLat = Fixed(kLat);
    G_mapHeader.ownLon = Fixed(kLon);
    G_mapSelItem.itemKind = 2;
    G_mapSelItem.navaidLoaded = 1;
    G_mapSelItem.navaid.lat = Fixed(44.25);
    G_mapSelItem.navaid.lon = Fixed(-71.30);
    G_mapPageFlags = static_cast<decltype(G_mapPageFlags)>(G_mapPageFlags | 0x02);
    const XyPoint mid = At(44.375, -71.40);
    const Rgb yellow = Palette(14);
    G_knobRight.lastTurnTick = GetNowTicks() - 65536;
    Redraw();
    EXPECT_EQ(Render().Count(mid.x, mid.y, 3, Near(yellow)), 0) << "2 s after the detent";
    TickAdvanceManual(1);
    Redraw();
    EXPECT_GT(Render().Count(mid.x, mid.y, 3, Near(yellow)), 0) << "just over 2 s";
    // The nearest list shows the line whatever the knob did.
    G_mapPageFlags = 0;
    G_knobRight.lastTurnTick = GetNowTicks();
    G_mapNearest.shown = 1;
    DrawPlanOnly();
    EXPECT_GT(Render().Count(mid.x, mid.y, 3, Near(yellow)), 0) << "nearest list";
    // Beyond 60 degrees of the view centre: no line.
    G_mapSelItem.navaid.lon = Fixed(-71.5 + 60.6);
    DrawPlanOnly();
    EXPECT_EQ(Render().Count(mid.x, mid.y, 3, Near(yellow)), 0) << "far item";
}

TEST_F(MapRouteTest, LegEndingAtNoPositionIsLeftOut) {
    const Wpt bad[] = {{"ZERO", 0.0, -71.5}, {"POLE", 90.0, -71.5}, {"DATE", 44.5, 180.0}, {"NAN", NAN, -71.5}};
    const Wpt badFixed[] = {bad[0], bad[1], bad[2]};
    SetRoute({kRoute[2], kRoute[3]}, 1);
    Redraw();
    const uint32_t good = G_drawListMap.numverts;
    for (const Wpt& b : bad) {
        SetRoute({kRoute[2], kRoute[3], b}, 1);
        Redraw();
        EXPECT_EQ(G_drawListMap.numverts, good) << b.id;
        // The active leg ends there: the plan draws nothing at all (counted in
        // the list, not the picture, which holds whatever layers came before).
        SetRoute({kRoute[1], kRoute[2], b, kRoute[3]}, 2);
        DrawPlanOnly();
        EXPECT_EQ(G_drawListMap.numverts, 0u) << b.id;
    }
    for (const Wpt& b : badFixed)
        EXPECT_EQ(MapDrawGreatCircle(GEO_POS{Fixed(kLat), Fixed(kLon)}, GEO_POS{Fixed(b.lat), Fixed(b.lon)}), 0) << b.id;
}

TEST_F(MapRouteTest, ShortLegInTwoPieces) {
    GRL2_ClearDrawList(&G_drawListMap);
    const GEO_POS a{Fixed(kLat), Fixed(kLon)};
    const GEO_POS b{Fixed(kLat + 0.004), Fixed(kLon)};  // 0.24 arc minutes
    EXPECT_EQ(MapDrawGreatCircle(a, b), 1);
    EXPECT_EQ(G_drawListMap.numverts, 4u);
    GRL2_ClearDrawList(&G_drawListMap);
    const GEO_POS c{Fixed(kLat + 0.5), Fixed(kLon)};  // 30 arc minutes: one piece each
    EXPECT_EQ(MapDrawGreatCircle(a, c), 1);
    EXPECT_EQ(G_drawListMap.numverts, 60u);
}

TEST_F(MapRouteTest, SingleCourseAndTunedVorLines) {
    NAV_SOURCE* s = NavSource(0);
    s->gpsFlags = 0x1001 | 0x20;
    s->wptLat = static_cast<float>(kLat);
    s->wptLon = static_cast<float>(kLon);
    s->obsCourse = 0;
    s->magVar = 0;
    SetMountainRoute();
    struct Case {
        uint8_t obsMode;
        uint32_t statusBit;
        bool single;
    };
    for (const Case& c : {Case{1, 0, true}, Case{0, 1u << 25, true}, Case{0, 0, false}, Case{2, 1u << 24, false}}) {
        s->obsMode = c.obsMode;
        s->gpsFlags = (0x1021 | c.statusBit);
        DrawPlanOnly();
        const std::string texts = Joined(G_fontListMap);
        EXPECT_EQ(texts, c.single ? "180|360|" : "") << int{c.obsMode} << " " << c.statusBit;
        // A single course hides the route.
        const XyPoint next = Between(kRoute[3], kRoute[4], 0.4);
        EXPECT_EQ(Render().Count(next.x, next.y, 2, Near(Palette(31))) > 0, !c.single);
    }
    // Sources 3 and 4 have no looked-up item: without the to-waypoint bit nothing is drawn.
    for (int32_t src : {3, 4}) {
        G_Nav.mapSrc = src;
        NAV_SOURCE* m = NavSource(src);
        m->gpsFlags = 0x1001;
        m->activePart = 1;
        m->obsMode = 1;
        DrawPlanOnly();
        EXPECT_EQ(Joined(G_fontListMap), "") << src;
    }
    // A VOR tuned on source 1, the bearing source, and on source 3: only the
    // first has a looked-up station.
    G_Nav.mapSrc = 0;
    s->gpsFlags = 0;
    for (int32_t src : {1, 3}) {
        NAV_SOURCE* n = NavSource(src);
        n->activePart = 2;
        n->obs = 90;
    }
    G_Nav.brgSel = 1;
    G_Nav.crsSel = 3;
    MAP_ITEM& vor = G_navWptItems[1];
    vor.itemKind = 2;
    vor.navaidLoaded = 1;
    vor.navaid.lat = Fixed(44.45);
    vor.navaid.lon = Fixed(-71.6);
    DrawPlanOnly();
    EXPECT_EQ(Joined(G_fontListMap), "270|090|");
    const XyPoint v = At(44.45, -71.6);
    const Frame f = Render();
    EXPECT_GT(f.Count(v.x + 120, v.y, 2, Near(Palette(6))), 0) << "the course east";
    EXPECT_GT(f.Count(v.x - 120, v.y, 2, Near(Palette(4))), 0) << "its reciprocal west";
}
