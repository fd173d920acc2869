// Text standing in the scene, and the runways and airport signs of crafted
// airports on flat terrain: the range by height, drawable runways, the end
// texts, the markings by distance and class, the sign, and the band and sign
// as Mesa draws them.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/nvram.h"
#include "core/syslog.h"
#include "grl2/grl2_text.h"
#include "grl2/palette.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "mapdata/mapqueue.h"
#include "map/map_page.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_runways.h"
#include "svn/svn_state.h"
#include "svn/svn_text3d.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/svn/svn_scene_util.h"
#include "tests/support/test_support.h"
#include "ui/screen.h"

namespace {

constexpr double kFt = 0.0003291576676880407;
constexpr double kLat = 44.2, kLon = -71.3;

int32_t Fix(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }
double NmToDeg(double nm) { return nm / 60.0; }

using svntest::Glyphs;

// Centre of one glyph quad (its six vertices).
void QuadCentre(const float (*v)[5], float* c) {
    c[0] = c[1] = c[2] = 0;
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) c[k] += v[i][k] / 6;
}

class SvnText3D : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    float v[800][5] = {};
    void SetUp() override { InitSysLog(); }
};

TEST_F(SvnText3D, TextsSizesRoomAndTurns) {
    const float at[3] = {10, 2, 20};
    const double h = 100 * 1.5 * kFt;
    // "27" at 100 ft: two quads h high, one advance apart, centred on the point.
    ASSERT_EQ(SVN_DispText3D(v, 800, 100, 1, at, 0, 0, "%d", 27), 12);
    EXPECT_EQ(Glyphs(v, 12), "27");
    EXPECT_NEAR(v[3][1] - v[0][1], h, 1e-6);
    const double a = h * GRL2_TextMaxCharWidth(&G_font, "27", 2) / G_font.height;
    float c0[3], c1[3];
    QuadCentre(v, c0);
    QuadCentre(v + 6, c1);
    EXPECT_NEAR(c1[0] - c0[0], a, 1e-6);
    EXPECT_NEAR((c0[0] + c1[0]) / 2, at[0], 1e-6);
    EXPECT_NEAR(c0[1], at[1], 1e-6);
    EXPECT_FLOAT_EQ(c0[2], at[2]);

    // Lying flat: the top of the text towards -z (north).
    ASSERT_EQ(SVN_DispText3D(v, 800, 100, 1, at, static_cast<float>(-M_PI / 2), 0, "7"), 6);
    EXPECT_NEAR(v[2][2], at[2] - h / 2, 1e-6);  // left top
    EXPECT_NEAR(v[1][2], at[2] + h / 2, 1e-6);  // left bottom
    EXPECT_NEAR(v[2][1], at[1], 1e-6);

    // A character outside 32..126 is logged and left out but still counted.
    ASSERT_EQ(SVN_DispText3D(v, 800, 100, 1, at, 0, 0, "A%cB", 1), 12);
    EXPECT_EQ(Glyphs(v, 12), "AB");
    QuadCentre(v + 6, c1);
    EXPECT_NEAR(c1[0], at[0], 1e-5);  // B one advance right of A, half an advance left of centre
    QuadCentre(v, c0);
    EXPECT_NEAR(c1[0] - c0[0], h * GRL2_TextMaxCharWidth(&G_font, "A\1B", 3) / G_font.height, 1e-5);

    // Too little room, an empty text, a text cut to 127 characters.
    EXPECT_EQ(SVN_DispText3D(v, 11, 100, 1, at, 0, 0, "27"), 0);
    EXPECT_EQ(SVN_DispText3D(v, 800, 100, 1, at, 0, 0, "%s", ""), 0);
    const std::string longText(200, 'W');
    EXPECT_EQ(SVN_DispText3D(v, 800, 100, 1, at, 0, 0, "%s", longText.c_str()), 127 * 6);

    const std::string log = testsupport::LogText(root);
    EXPECT_EQ(testsupport::Count(log, "WARNING: Non Printable Character for SVN_DispText3D:01\n"), 1u);
    EXPECT_EQ(testsupport::Count(log, "WARNING: Out of vertices for 3D Text\n"), 1u);
    EXPECT_EQ(testsupport::Count(log, "WARNING"), 2u);
}

// ---- runways -----------------------------------------------------------------------

struct RunwaySpec {
    const char* name;
    const char* mark1;
    const char* mark2;
    uint16_t width = 100, length = 6000;
    uint16_t disp1 = 0, disp2 = 0;
};

class SvnRunways : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    SVN_STATE& s = G_svn;
    MAP_ITEM item{};

    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        G_NVRam.svnFlags = 1;
        ResetFlightData();
        SVN_ResetBuild();
        ResetMapState();
        G_mapReady = 1;
        G_efisRegion.active = 1;
        glClearColor(0, 0, 0, 1);
        memset(G_terrainGrid, 25, sizeof G_terrainGrid);  // 0 m everywhere
        G_mapQueue = MAP_QUEUE{};
        G_mapQueue.refLat = Fix(kLat);
        G_mapQueue.refLon = Fix(kLon);
        G_mapQueue.terrainValid = 1;
        const char* markings[] = {"PIR", "NPI", "NONE", "BSC", "NSTD"};
        for (int i = 0; i < 5; ++i) snprintf(G_mapMarkingNames[i], kMarkingNameLen, "%s", markings[i]);
        item.itemKind = 1;
        item.airportLoaded = 1;
        item.runwaysLoaded = 1;
        item.airport.lat = Fix(kLat + 0.1);
        item.airport.lon = Fix(kLon);
        memcpy(item.airport.ident, "KXYZ", 4);
    }
    void TearDown() override {
        G_mapQueue = MAP_QUEUE{};
        memset(G_terrainGrid, 0, sizeof G_terrainGrid);
        memset(G_terrainFine, 0, sizeof G_terrainFine);
        G_svnAirports = MAP_APT_LIST{};
        SVN_ResetBuild();
        ResetMapState();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        G_efisRegion.active = 0;
    }
    static int MarkingIndex(const char* m) {
        for (int i = 0; i < 5; ++i)
            if (strcmp(G_mapMarkingNames[i], m) == 0) return i;
        return 3;
    }
    // A north-south runway centred on the airport: end 1 north, end 2 south.
    void AddRunway(const RunwaySpec& r, double dLon = 0.0) {
        const int n = item.airport.numRunways++;
        MAP_RUNWAY& w = item.runways[n];
        const double half = NmToDeg(r.length / 6076.11549 / 2);
        const double lat = item.airport.lat / 262144.0, lon = item.airport.lon / 262144.0 + dLon;
        w.lat1 = Fix(lat + half), w.lon1 = Fix(lon);
        w.lat2 = Fix(lat - half), w.lon2 = Fix(lon);
        w.elev1 = w.elev2 = -10000;
        w.width = r.width, w.length = r.length;
        w.endFeet1 = r.disp1, w.endFeet2 = r.disp2;
        w.marking1 = static_cast<uint8_t>(MarkingIndex(r.mark1));
        w.marking2 = static_cast<uint8_t>(MarkingIndex(r.mark2));
        w.nameIndex = static_cast<uint8_t>(10 + n);
        snprintf(G_mapRunwayNames[10 + n], kRunwayNameLen, "%s", r.name);
    }
    // The aircraft (and the map's own-ship position) nm south of the airport,
    // heading north, feet above the field; the mesh built there.
    void Fly(double nmSouth, float feet) {
        SVN_DATA& fd = G_FlightData;
        fd.lat = Fix(item.airport.lat / 262144.0 - NmToDeg(nmSouth));
        fd.lon = item.airport.lon;
        G_mapHeader.ownLat = fd.lat, G_mapHeader.ownLon = fd.lon;
        fd.heading = 0;
        fd.altMode = 2;
        fd.baroAlt = item.airport.elevation + feet;
        fd.terrainElev = fd.terrainHeight = 0;
        fd.aglBaro = feet;
        fd.ias = 100;
        const float attitude[3] = {0, 0, 0};
        SVN_buildMesh(&s.svn, attitude);
        s.horizonDistance = 40;
    }
    void Build() {
        SVN_ResetOverlays();
        s.numRunwayVerts = s.numRunwayTextVerts = 0;
        SVN_buildSelectedRunways(&item);
    }
    std::string SceneText() const { return Glyphs(s.sceneTextVerts, s.numSceneTextVerts); }
};

TEST_F(SvnRunways, RangeByHeightAboveTheField) {
    AddRunway({"18/36", "NONE", "NONE"});
    struct Case {
        float feet;
        double nm;
        bool drawn;
    };
    const Case cases[] = {{900, 14.9, true},  {900, 15.1, false}, {1500, 20.0, true}, {1500, 20.1, false},
                          {2999, 25.0, true}, {2999, 25.1, false}, {9000, 30.0, true}, {9000, 30.1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.feet << " ft, " << c.nm << " NM");
        Fly(c.nm, c.feet);
        const MAP_LATLON own{G_mapHeader.ownLat, G_mapHeader.ownLon}, field{item.airport.lat, item.airport.lon};
        ASSERT_EQ(MapDistanceTo(&own, &field), std::lround(c.nm * 10));
        Build();
        EXPECT_EQ(s.numOverlayLines != 0, c.drawn);
        // Far off, only the black band: no white band, no markings.
        EXPECT_EQ(s.numOverlayVerts, c.drawn ? 6u : 0u);
    }
}

TEST_F(SvnRunways, DrawableRunwaysAndViewableAirports) {
    MAP_RUNWAY& r = item.runways[0];
    item.airport.numRunways = 1;
    struct Case {
        int32_t lat1, lon1, lat2, lon2;
        int viewable;
    };
    const int32_t a = Fix(44.3), b = Fix(-71.3), c = Fix(44.31), d = Fix(-71.29);
    const Case cases[] = {
        {a, b, c, b, 1},  // north-south
        {a, b, a, d, 1},  // exactly east-west
        {a, b, a, b, 0},  // both ends the same
        {0, b, c, b, 0},  // one coordinate unknown
        {a, b, c, 0, 0},
    };
    for (const Case& k : cases) {
        r.lat1 = k.lat1, r.lon1 = k.lon1, r.lat2 = k.lat2, r.lon2 = k.lon2;
        EXPECT_EQ(SVN_RunwaysViewable(&item), k.viewable) << k.lat1 << " " << k.lon1 << " " << k.lat2 << " " << k.lon2;
        EXPECT_EQ(SVN_RunwayDrawable(&r), k.viewable);
    }
    r.lat1 = a, r.lon1 = b, r.lat2 = c, r.lon2 = b;
    item.airportLoaded = 0;
    EXPECT_EQ(SVN_RunwaysViewable(&item), 0);
    item.airportLoaded = 1;
    item.airport.numRunways = 0;
    EXPECT_EQ(SVN_RunwaysViewable(&item), 0);

    EXPECT_EQ(SVN_RunwaysViewable(nullptr), 0);
    EXPECT_EQ(SVN_buildCheckRunways(nullptr), 0);
    SVN_buildSelectedRunways(nullptr);
    const std::string log = testsupport::LogText(root);
    EXPECT_EQ(testsupport::Count(log, "WARNING: Zero pointer passed to SVN_RunwaysViewable()\n"), 1u);
    EXPECT_EQ(testsupport::Count(log, "WARNING: Zero pointer passed to SVN_buildCheckRunways()\n"), 1u);
    EXPECT_EQ(testsupport::Count(log, "WARNING: Zero pointer passed to SVN_buildSelectedRunways()\n"), 1u);
}

TEST_F(SvnRunways, CheckWantsAUsableAirportAheadAndTheEyeAboveIt) {
    AddRunway({"18/36", "PIR", "PIR"});
    item.airport.elevation = 500;
    Fly(5, 1000);
    EXPECT_EQ(SVN_buildCheckRunways(&item), 1);
    G_FlightData.baroAlt = 499;
    EXPECT_EQ(SVN_buildCheckRunways(&item), 0);
    G_FlightData.baroAlt = 500;
    EXPECT_EQ(SVN_buildCheckRunways(&item), 1);
    // Heading south: the airport lies behind the view wedge.
    G_FlightData.heading = 180;
    const float south[3] = {0, 0, 180}, north[3] = {0, 0, 0};
    SVN_buildMesh(&s.svn, south);
    EXPECT_EQ(SVN_buildCheckRunways(&item), 0);
    G_FlightData.heading = 0;
    SVN_buildMesh(&s.svn, north);
    item.runwaysLoaded = 0;
    EXPECT_EQ(SVN_buildCheckRunways(&item), 0);
}

TEST_F(SvnRunways, EndTextsOfTheDesignators) {
    struct Case {
        const char* name;
        const char* text;  // end 1, then end 2
    };
    const Case cases[] = {{"09/27", "927"}, {"27/09", "279"}, {"36L/18R", "L36R18"}, {"18/36", "1836"},
                          {"04C/22C", "4CC22"}, {"8\x7f/26", "826"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item.airport.numRunways = 0;
        AddRunway({c.name, "BSC", "BSC", 100, 3000});
        Fly(0.0, 1000);
        Build();
        EXPECT_EQ(SceneText(), c.text);
    }
    // 36L: L at its point, the number one text size further along the runway.
    item.airport.numRunways = 0;
    AddRunway({"36L/18R", "BSC", "NONE", 100, 3000});
    Fly(0.0, 1000);
    Build();
    ASSERT_EQ(s.numSceneTextVerts, 18u);
    float l[3], n1[3], n2[3];
    QuadCentre(s.sceneTextVerts, l);
    QuadCentre(s.sceneTextVerts + 6, n1);
    QuadCentre(s.sceneTextVerts + 12, n2);
    // End 1 lies north: the runway runs south (+z) from it, L 125 ft from the end.
    EXPECT_NEAR(l[2] - SVN_GridRow(&s.svn, &item.runways[0].lat1), 125 * kFt, 2e-4);
    EXPECT_NEAR((n1[2] + n2[2]) / 2 - l[2], 150 * kFt, 2e-4);
}

TEST_F(SvnRunways, MarkingsByClassAndDistance) {
    struct Case {
        RunwaySpec r;
        double nmSouth;
        uint32_t verts;
        const char* text;
    };
    // Bands 18 vertices; centreline 30; per end within 1.4 NM: aiming point 12,
    // threshold bars 48; a displaced threshold 6 + 4 x 3 + arrows 9 each.
    const Case cases[] = {
        {{"18/36", "NONE", "NONE"}, 0.0, 18 + 30, ""},
        {{"18/36", "PIR", "PIR"}, 0.0, 18 + 30 + 2 * (12 + 48), "1836"},
        {{"18/36", "NPI", "BSC"}, 0.0, 18 + 30 + 48, "1836"},
        {{"18/36", "PIR", "PIR"}, 2.5, 18, ""},
        // 1.5 NM from the field: the south end (36) is 1.0 NM off, the north end 2.0.
        {{"18/36", "PIR", "PIR"}, 1.5, 18 + 30 + 12 + 48, "36"},
        {{"18/36", "NONE", "BSC", 100, 6000, 0, 400}, 0.0, 18 + 30 + 6 + 12 + 2 * 9, "36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.mark1 << "/" << c.r.mark2 << " at " << c.nmSouth);
        item.airport.numRunways = 0;
        AddRunway(c.r);
        Fly(c.nmSouth, 1000);
        Build();
        EXPECT_EQ(s.numOverlayLines, 4u);
        EXPECT_EQ(s.numOverlayVerts, c.verts);
        EXPECT_EQ(SceneText(), c.text);
    }
    // NONE/NONE: the first dash starts 50 ft beyond end 1.
    item.airport.numRunways = 0;
    AddRunway({"18/36", "NONE", "NONE"});
    Fly(0.0, 1000);
    Build();
    const float z1 = SVN_GridRow(&s.svn, &item.runways[0].lat1);
    const float x1 = SVN_SceneX(&s.svn, &item.runways[0].lat1);
    // The black band reaches 15 ft beyond the end and 65 ft to the side, the
    // white one 50 ft to the side, the dark one stops 4 ft short and 46 ft out.
    const struct {
        uint32_t vertex;
        double along, side;
        float grey;
    } bands[] = {{0, -15, 65, 0.0f}, {6, 0, 50, 1.0f}, {12, 4, 46, 0.1f}};
    for (const auto& b : bands) {
        EXPECT_NEAR(s.overlayVerts[b.vertex][2] - z1, b.along * kFt, 2e-4) << b.vertex;
        EXPECT_NEAR(std::fabs(s.overlayVerts[b.vertex][0] - x1), b.side * kFt, 2e-4) << b.vertex;
        EXPECT_FLOAT_EQ(s.overlayVerts[b.vertex][3], b.grey);
    }
    EXPECT_NEAR(s.overlayVerts[18][2] - z1, 50 * kFt, 2e-4);
    EXPECT_FLOAT_EQ(s.overlayVerts[18][3], 1.0f);
}

TEST_F(SvnRunways, DesignatorSizeFollowsTheWidth) {
    for (const auto& [width, size] : {std::pair{150, 225.0}, std::pair{30, 60.0}, std::pair{100, 150.0}}) {
        item.airport.numRunways = 0;
        AddRunway({"18/36", "BSC", "NONE", static_cast<uint16_t>(width), 3000});
        Fly(0.0, 1000);
        Build();
        ASSERT_EQ(s.numSceneTextVerts, 12u) << width;
        // Right bottom to right top of the first glyph: the glyph height.
        const float* a = s.sceneTextVerts[0];
        const float* b = s.sceneTextVerts[3];
        EXPECT_NEAR(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), size * 1.5 * kFt, 2e-4) << width;
    }
}

TEST_F(SvnRunways, SignOverTheAirport) {
    AddRunway({"18/36", "PIR", "PIR"});
    Fly(5.0, 1000);
    Build();
    ASSERT_EQ(s.numRunwayVerts, 36u);
    EXPECT_EQ(Glyphs(s.runwayTextVerts, s.numRunwayTextVerts), "KXYZ");
    for (uint32_t i = 0; i < 36; ++i) EXPECT_FLOAT_EQ(s.runwayVerts[i][3], G_palette[52][0]);
    // Size 25 + 50 x 5 ft: the panel centre (A + 1000) x 1.5 ft up.
    float top = -1e9f;
    for (uint32_t i = 0; i < 36; ++i) top = std::max(top, s.runwayVerts[i][1]);
    EXPECT_GT(top, (275 + 1000) * 1.5 * kFt);
    // Close and low: no sign; a full list: no sign.
    Fly(0.9, 400);
    Build();
    EXPECT_EQ(s.numRunwayVerts, 0u);
    Fly(5.0, 1000);
    SVN_ResetOverlays();
    s.numRunwayVerts = 700;
    s.numRunwayTextVerts = 0;
    SVN_buildSelectedRunways(&item);
    EXPECT_EQ(s.numRunwayVerts, 700u);
    // No drawable runway: nothing at all.
    item.runways[0].lat2 = item.runways[0].lat1;
    Build();
    EXPECT_EQ(s.numRunwayVerts + s.numOverlayVerts + s.numOverlayLines, 0u);
}

TEST_F(SvnRunways, FullOverlayListsDropTheRest) {
    for (int i = 0; i < 10; ++i) AddRunway({"18/36", "PIR", "PIR", 200, 9000, 300, 300}, i * 0.002);
    AddRunway({"18/36", "PIR", "PIR"}, 0.05);  // the eleventh is not drawn
    item.airport.numRunways = 19;
    Fly(0.0, 1000);
    Build();
    // Filled only as far as the renderer draws, with whole triangles.
    EXPECT_LE(s.numOverlayVerts, kSvnOverlayVertsDrawn);
    EXPECT_GT(s.numOverlayVerts, kSvnOverlayVertsDrawn - 6);
    EXPECT_EQ(s.numOverlayVerts % 3, 0u);
    EXPECT_LE(s.numSceneTextVerts, kSvnSceneTextVertsDrawn);
    EXPECT_EQ(s.numSceneTextVerts % 6, 0u);
    EXPECT_EQ(s.numOverlayLines, 40u);
    EXPECT_EQ(s.numRunwayVerts, 36u);  // over the field, but above 500 ft: the sign
}

// ---- on Mesa -------------------------------------------------------------------------

TEST_F(SvnRunways, BandsAndSignOnTheScreen) {
    // A wide runway seen from 30 ft over the approach, 120 ft short of its south
    // end: white edge lines around the dark band.
    AddRunway({"18/36", "NONE", "NONE", 300, 9000});
    G_svnAirports.count = 1;
    G_svnAirports.items[0] = item;
    const double halfNm = 4500 / 6076.11549;
    const auto settle = [&] {
        SVN_ResetBuild();
        SVN_buildScene();
        svntest::DrawScene();  // the view of the frame: far plane, matrices
        for (int i = 0; i < 8; ++i) SVN_buildScene();
        return svntest::DrawScene();
    };
    Fly(halfNm + 120 / 6076.11549, 30);
    grl2test::Frame f = settle();
    ASSERT_GT(s.numOverlayVerts, 18u);
    const auto project = [&](double feetAlong, double feetRight, int* x, int* y) {
        const int32_t end[2] = {item.runways[0].lat2, item.runways[0].lon2};
        const float p[3] = {SVN_SceneX(&s.svn, end) + static_cast<float>(feetRight * kFt), 0.0f,
                            SVN_GridRow(&s.svn, end) - static_cast<float>(feetAlong * kFt)};
        svntest::ProjectScenePoint(s, p, x, y);
    };
    int x, y;
    project(300, 40, &x, &y);  // beside the centreline dashes
    ASSERT_TRUE(x > 3 && x < 636 && y > 0 && y < 480) << x << "," << y;
    EXPECT_TRUE(grl2test::Near(f.At(x, y), {25, 25, 25}, 14)) << "dark band at " << x << "," << y;
    project(300, 148, &x, &y);
    ASSERT_TRUE(x > 3 && x < 636 && y > 0 && y < 480) << x << "," << y;
    bool white = false;
    for (int dx = -3; dx <= 3; ++dx) white = white || grl2test::Near(f.At(x + dx, y), {255, 255, 255}, 30);
    EXPECT_TRUE(white) << "white edge near " << x << "," << y;

    // The sign 1.5 NM out at 1500 ft: pixels of its panel in palette colour 52
    // that are not there without it.
    Fly(1.5, 1500);
    const grl2test::Frame with = settle();
    ASSERT_EQ(s.numRunwayVerts, 36u);
    int x0 = 640, x1 = 0, y0 = 480, y1 = 0;
    for (int i = 0; i < 6; ++i) {
        svntest::ProjectScenePoint(s, s.runwayVerts[i], &x, &y);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    ASSERT_TRUE(x0 >= 0 && x1 < 640 && y0 >= 0 && y1 < 480 && x1 > x0) << x0 << "," << y0 << " " << x1 << "," << y1;
    s.numRunwayVerts = 0;
    const grl2test::Frame without = svntest::DrawScene();
    const grl2test::Rgb want{static_cast<int>(G_palette[52][0] * 255), static_cast<int>(G_palette[52][1] * 255),
                             static_cast<int>(G_palette[52][2] * 255)};
    int panel = 0;
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px)
            if (grl2test::Near(with.At(px, py), want, 20) && !grl2test::Near(without.At(px, py), want, 20)) ++panel;
    EXPECT_GE(panel, 3) << x0 << "," << y0 << " " << x1 << "," << y1;
}

// Nine or ten parallel runways with full markings fill the overlay lists: the
// bands of the first still show on the frame (a list filled past what the
// renderer draws would blank every band, line and number of the scene).
TEST_F(SvnRunways, ManyRunwaysKeepTheirBandsOnTheScreen) {
    for (const int runways : {9, 10}) {
        SCOPED_TRACE(runways);
        item.airport.numRunways = 0;
        AddRunway({"18/36", "NONE", "NONE", 300, 9000});
        for (int i = 1; i < runways; ++i) AddRunway({"18R/36L", "PIR", "PIR", 300, 4000, 600, 600}, i * 0.003);
        G_svnAirports.count = 1;
        G_svnAirports.items[0] = item;
        Fly(4500 / 6076.11549 + 120 / 6076.11549, 30);
        SVN_ResetBuild();
        SVN_buildScene();
        svntest::DrawScene();
        for (int i = 0; i < 8; ++i) SVN_buildScene();
        ASSERT_GT(s.numOverlayVerts, kSvnOverlayVertsDrawn - 6);  // the list is full
        const grl2test::Frame f = svntest::DrawScene();
        ASSERT_GT(s.numOverlayVerts, 0u);
        const int32_t end[2] = {item.runways[0].lat2, item.runways[0].lon2};
        const float p[3] = {SVN_SceneX(&s.svn, end) + static_cast<float>(40 * kFt), 0.0f,
                            SVN_GridRow(&s.svn, end) - static_cast<float>(300 * kFt)};
        int x, y;
        svntest::ProjectScenePoint(s, p, &x, &y);
        ASSERT_TRUE(x > 3 && x < 636 && y > 0 && y < 480) << x << "," << y;
        EXPECT_TRUE(grl2test::Near(f.At(x, y), {25, 25, 25}, 14)) << "dark band at " << x << "," << y;
    }
}

// Runway designators and the sign's letters take palette colour 31 (here made
// green): the glyphs turn pixels green and brighten none in red or blue, as
// white letters would.
TEST_F(SvnRunways, DesignatorAndSignLettersInColour31) {
    struct Colour31 {
        float saved[4];
        Colour31() {
            memcpy(saved, G_palette[31], sizeof saved);
            G_palette[31][0] = 0, G_palette[31][1] = 1, G_palette[31][2] = 0, G_palette[31][3] = 1;
        }
        ~Colour31() { memcpy(G_palette[31], saved, sizeof saved); }
    } green31;
    AddRunway({"18/36", "PIR", "PIR", 300, 6000});
    G_svnAirports.count = 1;
    G_svnAirports.items[0] = item;
    // 1.2 NM south of the airport at 600 ft: the south end's number and the sign.
    Fly(1.2, 600);
    SVN_ResetBuild();
    SVN_buildScene();
    svntest::DrawScene();
    for (int i = 0; i < 8; ++i) SVN_buildScene();
    const grl2test::Frame both = svntest::DrawScene();
    ASSERT_EQ(SceneText(), "36");
    ASSERT_EQ(Glyphs(s.runwayTextVerts, s.numRunwayTextVerts), "KXYZ");
    s.numSceneTextVerts = 0;
    const grl2test::Frame signOnly = svntest::DrawScene();
    s.numRunwayTextVerts = 0;
    const grl2test::Frame none = svntest::DrawScene();
    struct Case {
        const char* what;
        const grl2test::Frame& with;
        const grl2test::Frame& without;
    } cases[] = {{"designator", both, signOnly}, {"sign", signOnly, none}};
    for (const Case& c : cases) {
        int green = 0, whiter = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const grl2test::Rgb p = c.with.At(x, y), q = c.without.At(x, y);
                if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
                green += p[1] - std::max(p[0], p[2]) > 60;
                whiter += p[0] > q[0] + 8 || p[2] > q[2] + 8;
            }
        EXPECT_GE(green, 3) << c.what;
        EXPECT_EQ(whiter, 0) << c.what;
    }
}

// The sign's letters stand whole on their panel, from near and far, from below
// the sign and from above it: every pixel that the letters light when drawn
// alone is lit over the panel too (letters lost to the panel leave a black box
// with a few specks).
TEST_F(SvnRunways, SignLettersStandWholeOnTheirPanel) {
    AddRunway({"18/36", "PIR", "PIR", 100, 4000});
    G_svnAirports.count = 1;
    G_svnAirports.items[0] = item;
    struct Case {
        double nm;
        float feet;
    };
    for (const Case c : {Case{1.2, 600}, Case{1.5, 1500}, Case{2.2, 1000}, Case{3.0, 2500}, Case{4.5, 2000},
                         Case{6.0, 3000}}) {
        SCOPED_TRACE(testing::Message() << c.nm << " NM, " << c.feet << " ft");
        Fly(c.nm, c.feet);
        SVN_ResetBuild();
        SVN_buildScene();
        svntest::DrawScene();
        for (int i = 0; i < 8; ++i) SVN_buildScene();
        ASSERT_EQ(s.numRunwayVerts, 36u);
        ASSERT_EQ(Glyphs(s.runwayTextVerts, s.numRunwayTextVerts), "KXYZ");
        s.numSceneTextVerts = 0;  // the runway's own numbers are not the sign's
        const uint32_t letters = s.numRunwayTextVerts;
        const grl2test::Frame full = svntest::DrawScene();
        s.numRunwayTextVerts = 0;
        const grl2test::Frame panel = svntest::DrawScene();
        // The panel, border and post folded into one point: the letters alone.
        for (uint32_t i = 1; i < 36; ++i) memcpy(s.runwayVerts[i], s.runwayVerts[0], 3 * sizeof(float));
        const grl2test::Frame none = svntest::DrawScene();
        s.numRunwayTextVerts = letters;
        const grl2test::Frame alone = svntest::DrawScene();
        int lit = 0, shown = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const grl2test::Rgb a = alone.At(x, y), n = none.At(x, y);
                if (a[0] < n[0] + 60) continue;  // no letter here
                ++lit;
                const grl2test::Rgb f = full.At(x, y), p = panel.At(x, y);
                shown += f[0] >= p[0] + 60 ? 1 : 0;
            }
        EXPECT_GT(lit, 20);
        EXPECT_GE(shown, lit * 9 / 10) << shown << " of " << lit << " letter pixels over the panel";
    }
}

}  // namespace
