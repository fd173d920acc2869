// Map page tests: a north-up map on the full-screen map page at a known centre
// and zoom, crafted records in the centre slot of the square cache, the map
// lists rendered on Mesa in the frame's order and read back.
#pragma once
#include "devices/navdata.h"
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/grl2.h"
#include "grl2/grl2_tex.h"
#include "grl2/grl2_text.h"
#include "grl2/palette.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "mapdata/mapqueue.h"
#include "svn/flightdata_merge.h"
#include "tests/support/test_support.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "weather/wxstate.h"

// Sets up the map page without a map file: fixed clock, known screen region and a north-up view,
// with records written straight into the centre slot of the square cache. A test adds its records,
// calls Redraw to fill the map lists, then Render to draw them and read the pixels back; Project
// tells where on the screen a position should be. Everything works on global state, so SetUp
// resets it first and calls SetView last, once the region is filled in. A test may call SetView
// again for another centre or zoom.
class MapLayersTest : public ::testing::Test {
public:
    using Rgb = std::array<int, 3>;

protected:
    static constexpr double kLat = 44.5, kLon = -71.5;
    static constexpr uint32_t kStart = 0x40000000;

    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        ResetNVRamState();
        ResetMapState();
        ResetScreenState();
        ResetKnobState();
        ResetWxState();
        TickUseManualClock(kStart);
        // Both knobs were last turned long before the start, so nothing takes them as just moved.
        G_knobRight.lastTurnTick = G_knobLeft.lastTurnTick = kStart - 100000;
        G_pageId = kPageMap;
        SCREEN_REGION& r = G_mapRegion;
        r.rect = &G_screenRects[0];
        r.x0 = 0, r.y0 = 0, r.x1 = 640, r.y1 = 460;
        r.cx = 320, r.cy = 230;
        // The corners are inclusive: columns 0 to 640 make 641.
        r.width = 641, r.height = 461;
        r.active = 1;
        G_mapFileState = 0;
        G_mapReady = 1;
        G_FlightData.altMode = 0;
        G_FlightData.baroAlt = 0.0f;
        G_FlightData.terrainHeight = -10000.0f;
        G_pictureTex.content = GRL2_PICTURE_NONE;
        // The map source a GPS with integrity: the source box shows its name only.
        G_Nav.mapSrc = 0;
        NavSource(0)->gpsFlags = 0x1001;
        SetView(kLat, kLon, 8);
    }
    // The map region and own-ship points too, which later suites (the map
    // centre's view box) would otherwise inherit.
    void TearDown() override {
        ResetMapState();
        ResetScreenState();
    }

    // Degrees to units of 1/262144 degree: 44.5 becomes 11665408. 180 degrees are 47185920, well
    // within 32 bits.
    static int32_t Fixed(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }

    // North-up at the centre and zoom; the own-ship points and both boxes.
    static void SetView(double lat, double lon, int zoom) {
        G_mapView.centreLat = Fixed(lat);
        G_mapView.centreLon = Fixed(lon);
        const double c = std::cos(lat * M_PI / 180.0);
        // A degree of longitude is shorter than one of latitude by the cosine: at 44.5 degrees
        // about 0.713, so 186974 of 262144. The inverse divides by it, so the latitude must stay
        // well away from the poles.
        G_mapLonScale = static_cast<int32_t>(c * 262144.0);
        G_mapLonScaleInv = static_cast<int32_t>(262144.0 / c);
        MapZoom = zoom;
        // The zoom shares the byte with bit 0x20 and must stay below 32; zoom 8 is stored as 0x28.
        G_NVRam.mapView = static_cast<uint8_t>(0x20 | zoom);
        G_mapOrient = 2;
        G_mapRotation = 0;
        G_mapRotationRad = 0.0f;
        // These derive from the centre, scale and zoom, so they are rebuilt only after all of
        // those are set.
        MapBuildStatic();
        MapUpdateViewBox();
        MapSetTextureBox();
    }

    static MAP_SQUARE& Slot() { return G_mapCache[12]; }

    // Appends to the slot and returns the record, so a test can set further fields. The caller
    // must not add more than the array holds. An identifier as long as its field is stored without
    // a terminator.
    static MAP_AIRPORT& AddAirport(const char* ident, double lat, double lon, uint32_t flags, uint16_t runway = 5000) {
        MAP_SQUARE& s = Slot();
        MAP_AIRPORT& a = s.airports[s.numAirports++];
        a = {};
        std::strncpy(a.ident, ident, sizeof a.ident);
        std::strncpy(a.name, "TEST FIELD", sizeof a.name);
        a.lat = Fixed(lat);
        a.lon = Fixed(lon);
        const MAP_POINT p{a.lat, a.lon};
        // One point serves as both corners, so the box is just the airport's position.
        MapBoxFromPoints(&a.box, &p, &p);
        a.aptFlags = flags;
        a.longestRunway = runway;
        return a;
    }
    static MAP_NAVAID& AddNavaid(const char* ident, double lat, double lon, uint32_t type) {
        MAP_SQUARE& s = Slot();
        MAP_NAVAID& n = s.navaids[s.numNavaids++];
        n = {};
        std::strncpy(n.ident, ident, sizeof n.ident);
        n.lat = Fixed(lat);
        n.lon = Fixed(lon);
        n.typeBits = type;
        return n;
    }
    static MAP_INTERSECTION& AddIntersection(const char* ident, double lat, double lon, uint32_t bits) {
        MAP_SQUARE& s = Slot();
        MAP_INTERSECTION& x = s.intersections[s.numIntersections++];
        x = {};
        std::strncpy(x.ident, ident, sizeof x.ident);
        x.lat = Fixed(lat);
        x.lon = Fixed(lon);
        x.layerBits = bits;
        return x;
    }
    // An obstacle with its flat distance from the view centre, kept in distance order.
    static void AddObstacle(double lat, double lon, uint16_t height, int16_t top, int32_t dist) {
        MAP_SQUARE& s = Slot();
        const uint32_t i = s.numObstacles++;
        s.obstacles[i] = {};
        s.obstacles[i].lat = Fixed(lat);
        s.obstacles[i].lon = Fixed(lon);
        s.obstacles[i].height = height;
        s.obstacles[i].elevation = top;
        // Nothing is sorted: the order is simply the order of the calls, so obstacles must be
        // added nearest first.
        s.obstacleOrder[i] = static_cast<int32_t>(i);
        s.obstacleDist[i] = dist;
        // The box is built anew over all obstacles so far.
        MapObstacleBox(&s.obstacleBox, s.obstacles, s.numObstacles);
    }
    // An airspace of elements; its box spans them all.
    static MAP_AIRSPACE& AddAirspace(char cls, std::initializer_list<MAP_AIRSPACE_POINT> elements,
                                     uint8_t label1 = 0, uint8_t label2 = 0) {
        MAP_SQUARE& s = Slot();
        MAP_AIRSPACE& a = s.airspaces[s.numAirspaces++];
        // Marks every airspace in the slot for drawing, including the one being added.
        s.numAirspacesDrawn = s.numAirspaces;
        a = {};
        a.cls = cls;
        a.label1 = label1;
        a.label2 = label2;
        a.floor = -10000;
        a.ceiling = 4000;
        // All airspaces share one point array. The start is taken before the elements are
        // appended, so this one owns numPoints entries from there.
        a.firstPoint = static_cast<uint16_t>(s.numAirspacePoints);
        a.numPoints = static_cast<uint16_t>(elements.size());
        bool first = true;
        for (const MAP_AIRSPACE_POINT& e : elements) {
            s.airspacePoints[s.numAirspacePoints++] = e;
            // Only circles (0x02) and arcs (0x04) have a radius; a segment counts as a bare point
            // here.
            const int32_t r = (e.kindBits & 0x06) != 0 ? e.radius : 0;
            // The radius is doubled in longitude because those degrees are shorter: 0.1 degrees at
            // latitude 44.5 spans about 0.14. Doubling covers latitudes up to 60 degrees.
            const MAP_POINT lo{e.lat - r, e.lon - 2 * r}, hi{e.lat + r, e.lon + 2 * r};
            MAP_BBOX b;
            MapBoxFromPoints(&b, &lo, &hi);
            // A segment keeps its other end in a1 and a2, which must be in the box too.
            if ((e.kindBits & 0x01) != 0) {
                const MAP_POINT p2{e.a1, e.a2};
                MapBoxAddPoint(&b, &p2);
            }
            // The first element sets the box; merging into the cleared one would stretch it to
            // position 0, 0.
            if (first) a.box = b;
            else MapBoxMerge(&a.box, &b);
            first = false;
        }
        return a;
    }
    static MAP_AIRSPACE_POINT Segment(double lat1, double lon1, double lat2, double lon2, uint8_t bits = 0x01) {
        MAP_AIRSPACE_POINT e{};
        e.lat = Fixed(lat1), e.lon = Fixed(lon1), e.a1 = Fixed(lat2), e.a2 = Fixed(lon2);
        e.kindBits = bits;
        return e;
    }
    static MAP_AIRSPACE_POINT Circle(double lat, double lon, double radiusDeg, uint8_t bits = 0x02) {
        MAP_AIRSPACE_POINT e{};
        e.lat = Fixed(lat), e.lon = Fixed(lon), e.radius = Fixed(radiusDeg);
        e.kindBits = bits;
        return e;
    }
    // An arc uses a1 and a2 for its start and end angle, where a segment has its second point.
    // They are truncated, not rounded.
    static MAP_AIRSPACE_POINT Arc(double lat, double lon, double radiusDeg, double start, double end) {
        MAP_AIRSPACE_POINT e = Circle(lat, lon, radiusDeg, 0x04);
        e.a1 = static_cast<int32_t>(start * 262144.0);
        e.a2 = static_cast<int32_t>(end * 262144.0);
        return e;
    }

    // Uses the page's own projection, so the result holds only for the view set at the time of the
    // call.
    static void Project(double lat, double lon, int32_t* x, int32_t* y) {
        const int32_t p[2] = {Fixed(lat), Fixed(lon)};
        const MAP_XY xy = MapProjectFixed(p);
        *x = xy.x;
        *y = xy.y;
    }

    // One full map redraw of the page.
    static void Redraw() {
        G_mapRegion.redraw = 1;
        MapPageDraw();
    }

    struct Frame {
        std::vector<uint8_t> rgba = std::vector<uint8_t>(640 * 480 * 4);
        // Four bytes a pixel, row by row: x 1, y 2 starts at byte (2 * 640 + 1) * 4 = 5124. The
        // caller must stay inside the frame.
        Rgb At(int x, int y) const {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
            return {p[0], p[1], p[2]};
        }
        // Pixels of the window (x - r .. x + r, y - r .. y + r) that match.
        int Count(int x, int y, int r, const std::function<bool(const Rgb&)>& match) const {
            int n = 0;
            // The window is clipped to the frame, so objects near an edge can be counted; r = 3
            // looks at up to 49 pixels.
            for (int yy = std::max(0, y - r); yy <= std::min(479, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(639, x + r); ++xx) n += match(At(xx, yy)) ? 1 : 0;
            return n;
        }
    };
    // The map lists in the frame's order on black, read back; the own-ship
    // airplane (G_fontListMap3) only when asked, as the layer tests place their
    // objects around the aircraft.
    static Frame Render(bool ownShip = false) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // What is drawn later covers what came before, so this order decides which layer is seen
        // where they overlap.
        GRL2_RenderFontList(&G_fontListMapTerrain);
        GRL2_RenderDrawList(&G_drawListMap);
        GRL2_RenderFontList(&G_fontListMapSymbols);
        GRL2_RenderFontList(&G_fontListMap);
        GRL2_RenderDrawList(&G_drawListMap2);
        GRL2_RenderFontList(&G_fontListMap2);
        GRL2_RenderDrawList(&G_drawListMap3);
        if (ownShip) GRL2_RenderFontList(&G_fontListMap3);
        Frame f;
        EXPECT_EQ(GRL2_ReadFrame(f.rgba.data(), f.rgba.size()), 1);
        return f;
    }

    static Rgb Palette(int index) {
        // A full channel of 1.0 gives 256, one above what a pixel can hold, so compare through
        // Near and not for equality.
        return {static_cast<int>(G_palette[index][0] * 256), static_cast<int>(G_palette[index][1] * 256),
                static_cast<int>(G_palette[index][2] * 256)};
    }
    static std::function<bool(const Rgb&)> Near(const Rgb& want, int tolerance = 20) {
        // Both values are copied into the function, so it can be kept after this call. Each
        // channel has to be within the tolerance by itself.
        return [want, tolerance](const Rgb& got) {
            for (int c = 0; c < 3; ++c)
                if (std::abs(got[c] - want[c]) > tolerance) return false;
            return true;
        };
    }
    static bool Black(const Rgb& c) { return c[0] < 16 && c[1] < 16 && c[2] < 16; }
    static int Lit(const Frame& f, int x, int y, int r) {
        return f.Count(x, y, r, [](const Rgb& c) { return !Black(c); });
    }

    testsupport::TempRoot root_;
};
