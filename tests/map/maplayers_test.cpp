// The symbol layers of the moving map rendered on Mesa: airports with their
// declutter, runways, labels and weather flags, navaids, intersections,
// obstacles, airspaces, and the order of the layers.
#include "core/netlink.h"
#include "tests/map/maplayers_fixture.h"

namespace {

constexpr uint32_t kPublic = 1u | (1u << 8);  // byte 1 bit 0 and byte 2 bit 0
// Bits 0 to 7 are flag byte 1 and bits 8 to 15 byte 2, so kJetA, bit 10, is byte 2 bit 2.
constexpr uint32_t kTower = 1u << 2, kPrivate = 1u << 3, k100LL = 1u << 4, kJetA = 1u << 10;
constexpr uint32_t kMarked = 1u << 9;

const MapLayersTest::Rgb kMagenta{238, 68, 238}, kBlueSym{68, 136, 255}, kTeal{17, 204, 204}, kCyan{0, 255, 255};
const MapLayersTest::Rgb kRedSym{255, 17, 17}, kYellowSym{255, 255, 0}, kGreySym{204, 204, 204};

}  // namespace

// ---- declutter ----

TEST_F(MapLayersTest, DeclutterRules) {
    struct Case {
        const char* what;
        uint32_t flags;
        uint16_t runway;
        int firstZoom;  // the lowest zoom that marks it, 13 never
    };
    const Case cases[] = {
        {"towered, 10000 ft, fuel", kPublic | kTower | k100LL, 10000, 0},
        {"towered, 9999 ft, fuel", kPublic | kTower | k100LL, 9999, 1},
        {"towered, 7499 ft, fuel", kPublic | kTower | k100LL, 7499, 2},
        {"towered, 4999 ft, fuel", kPublic | kTower | k100LL, 4999, 4},
        {"no tower, fuel, 5000 ft", kPublic | k100LL, 5000, 5},
        {"no tower, no fuel", kPublic, 5000, 6},
        {"byte 2 bit 0 clear", 1u | k100LL | kTower, 8000, 7},
        {"byte 1 bit 0 clear", (1u << 8) | k100LL | kTower, 8000, 10},
        {"private, 1999 ft", kPublic | kPrivate | k100LL, 1999, 8},
        {"private, 1999 ft, byte 2 bit 1", kPublic | kPrivate | k100LL | kMarked, 1999, 7},
        {"byte 1 bit 6", kPublic | kTower | k100LL | (1u << 6), 12000, 13},
        {"byte 1 bit 7", kPublic | kTower | k100LL | (1u << 7), 12000, 13},
    };
    for (const Case& c : cases) {
        // The draw mark is set at the start, so a case that is not due at zoom 0 passes only if
        // MapDeclutterAirports also clears a stale mark.
        MAP_AIRPORT& a = AddAirport("KTST", kLat, kLon, c.flags | kAptDrawMark, c.runway);
        for (int z = 0; z <= 12; ++z) {
            MapZoom = z;
            MapDeclutterAirports();
            EXPECT_EQ((a.aptFlags & kAptDrawMark) != 0, z >= c.firstZoom) << c.what << " at zoom " << z;
            EXPECT_NE(a.aptFlags & kAptInView, 0u) << c.what;
        }
        Slot().numAirports = 0;
    }
    // Out of view: the in-view mark goes, the draw mark does not depend on it.
    MAP_AIRPORT& far = AddAirport("KFAR", kLat + 5, kLon, kPublic | kTower | k100LL, 12000);
    MapZoom = 8;
    MapDeclutterAirports();
    EXPECT_EQ(far.aptFlags & kAptInView, 0u);
    EXPECT_NE(far.aptFlags & kAptDrawMark, 0u);
}

// The rows fix the precedence: kMarked beats kPrivate and kTower, kPrivate beats kTower, and fuel
// adds 6 to the plain and to the towered symbol. kTower with kJetA is thus 1 + 6 = 7.
TEST_F(MapLayersTest, AirportSymbolByFlags) {
    const struct {
        uint32_t flags;
        int symbol;
    } cases[] = {{0, 0},      {kTower, 1},          {k100LL, 6},          {kJetA, 6},         {kTower | kJetA, 7},
                 {kPrivate, 2}, {kPrivate | kTower, 2}, {kMarked | kPrivate, 3}, {kMarked | kTower, 3}};
    for (const auto& c : cases) {
        MAP_AIRPORT a{};
        a.aptFlags = c.flags;
        EXPECT_EQ(MapAirportSymbol(&a), c.symbol) << c.flags;
    }
}

// ---- airports drawn ----

TEST_F(MapLayersTest, AirportSymbolColoursAndLabelBox) {
    AddAirport("KMAG", kLat, kLon - 0.1, kPublic);
    AddAirport("KBLU", kLat - 0.1, kLon + 0.1, kPublic | kTower);
    Redraw();
    ASSERT_EQ(G_mapDrawnAptCount, 2);
    const Frame f = Render();
    int32_t x, y;
    Project(kLat, kLon - 0.1, &x, &y);
    EXPECT_GT(f.Count(x, y, 2, Near(kMagenta, 24)), 15) << "magenta disc at " << x << "," << y;
    // The label box of colour 52 above it: its left end, clear of the letters.
    const float w = GRL2_TextWidth(&G_font, "KMAG", 4, 19.0f) + 4.0f;
    // The box is centred on x and as wide as the text plus 4 pixels, so the probe lies 2 pixels
    // inside its left end. For w = 50 that is x - 23.
    EXPECT_TRUE(Near(Palette(52))(f.At(x - static_cast<int>(w / 2) + 2, y - 20))) << "label box";
    Project(kLat - 0.1, kLon + 0.1, &x, &y);
    EXPECT_GT(f.Count(x, y, 2, Near(kBlueSym, 24)), 15) << "blue disc";
}

TEST_F(MapLayersTest, RunwayBandFromZoomNine) {
    MAP_AIRPORT& a = AddAirport("KRWY", kLat, kLon, kPublic | kTower | k100LL, 8000);
    // One runway east of the symbol and its label, running east-west.
    MAP_SQUARE& s = Slot();
    // Starting at index 3 instead of 0 shows that the runways are found through firstRunway. Index
    // 3 plus one runway just fits the list of 4.
    a.firstRunway = 3;
    a.numRunways = 1;
    s.numRunways = 4;
    s.runways[3] = {};
    s.runways[3].lat1 = s.runways[3].lat2 = Fixed(kLat);
    s.runways[3].lon1 = Fixed(kLon + 0.04);
    s.runways[3].lon2 = Fixed(kLon + 0.07);
    for (int zoom : {8, 9}) {
        SetView(kLat, kLon, zoom);
        Redraw();
        const Frame f = Render();
        int32_t x, y;
        Project(kLat, kLon + 0.055, &x, &y);
        const int white = f.Count(x, y, 2, Near({255, 255, 255}, 40));
        if (zoom == 9) {
            EXPECT_GT(white, 2) << "band at zoom 9";
        } else {
            EXPECT_EQ(white, 0) << "no band at zoom 8";
        }
    }
    // A runway range beyond the slot's list draws nothing and reads nothing past it.
    a.firstRunway = 3;
    // Index 3 plus 20 runways would reach entry 22 while the slot holds 4. No expectation follows
    // the redraw: it has to return, and a stray read would show as a crash or under a memory
    // checker.
    a.numRunways = 20;
    s.numRunways = 4;
    SetView(kLat, kLon, 10);
    Redraw();
}

TEST_F(MapLayersTest, HighlightedAirportDrawnDespiteDeclutter) {
    // A private airport without the draw mark, with private airports off.
    const MAP_AIRPORT& a = AddAirport("KPRV", kLat, kLon, kPrivate);
    G_mapPvt = 0;
    Redraw();
    EXPECT_EQ(G_mapDrawnAptCount, 0);
    // The waypoint entry is the one thing that differs between the two redraws, so it alone
    // accounts for the count going from 0 to 1.
    MapItemFromAirport(&G_navWptItems[1], &a);
    Redraw();
    ASSERT_EQ(G_mapDrawnAptCount, 1);
    // The remembered list points at the cached record, not at the waypoint item, so its entries
    // hold good only while the slot keeps its contents.
    EXPECT_EQ(G_mapDrawnApt[0], &a);
}

TEST_F(MapLayersTest, AtMost299AirportsRemembered) {
    // A grid 20 wide in steps of 0.01 degree: i = 298 is row 14, column 18, at kLat + 0.14 and
    // kLon + 0.08.
    for (int i = 0; i < 299; ++i) AddAirport("KA", kLat + (i / 20) * 0.01, kLon + (i % 20) * 0.01 - 0.1, kPublic);
    for (int i = 0; i < 5; ++i) {
        // The surplus goes straight into cache slot 13, which makes 299 + 5 = 304 airports loaded
        // while the list of drawn ones has to stop at 299.
        MAP_SQUARE& s = G_mapCache[13];
        MAP_AIRPORT& a = s.airports[s.numAirports++];
        a = Slot().airports[i];
    }
    Redraw();
    EXPECT_EQ(G_mapDrawnAptCount, 299);
}

// Calls MapDrawAirportWxFlag directly and reads the draw list instead of pixels: the order of the
// colour commands tells fill, outline and mark apart. Flag byte 3 is bits 16 to 23, so 1u << 22 is
// its bit 6.
TEST_F(MapLayersTest, WeatherFlags) {
    struct Case {
        const char* what;
        uint32_t bits;  // flag byte 3
        int metar, taf;  // received flags
        int fill;        // -1 no flag
        int mark;        // -1 no mark lines
    };
    const Case cases[] = {
        {"TAF only, METAR data received", 1u << 22, 1, 1, 52, 31},
        {"IFR with TAF", (1u << 21) | (1u << 19) | (1u << 22), 1, 1, 14, 0},
        {"VFR, no TAF", (1u << 21) | (1u << 17), 1, 0, 11, -1},
        {"METAR known but none received", 1u << 21, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        GRL2_ClearDrawList(&G_drawListMap2);
        G_Wx.metar.valid = c.metar;
        G_Wx.taf.valid = c.taf;
        MAP_AIRPORT a{};
        a.aptFlags = c.bits;
        MapDrawAirportWxFlag(&a, 100, 100);
        // The colour commands in order, as palette indexes.
        int colours[4] = {-1, -1, -1, -1};
        int n = 0, shapes = 0;
        for (uint32_t i = 0; i < G_drawListMap2.numcmds; ++i) {
            const GRL2_DRAW_CMD& cmd = G_drawListMap2.cmds[i];
            shapes += (cmd.flags & GRL2_VERTS) != 0 ? 1 : 0;
            if (cmd.type != GRL2_CMD_COLOR || n >= 4) continue;
            // Turns the command's four floats back into a palette index. The search stops at the
            // first match, so of two equal entries the lower index is reported. A colour that is
            // not in the palette stays -1 but still uses up its place, since n advances.
            for (int k = 0; k < 256 && colours[n] < 0; ++k)
                if (std::memcmp(G_palette[k], &cmd.p[0], sizeof(float) * 4) == 0) colours[n] = k;
            ++n;
        }
        if (c.fill < 0) {
            EXPECT_EQ(shapes, 0) << c.what;
            continue;
        }
        EXPECT_EQ(colours[0], c.fill) << c.what;
        EXPECT_EQ(colours[1], 0) << c.what << ": outline";
        EXPECT_EQ(colours[2], c.mark) << c.what << ": mark";
    }
}

// ---- navaids, intersections, obstacles ----

TEST_F(MapLayersTest, NavaidsFromZoomThree) {
    AddNavaid("VOR", kLat + 0.3, kLon - 0.3, 1);
    AddNavaid("NON", kLat - 0.3, kLon + 0.3, 0);  // no symbol, still its identifier
    for (int zoom : {2, 3}) {
        SetView(kLat, kLon, zoom);
        Redraw();
        const Frame f = Render();
        int32_t x, y;
        Project(kLat + 0.3, kLon - 0.3, &x, &y);
        const int teal = f.Count(x, y, 6, Near(kTeal, 40));
        Project(kLat - 0.3, kLon + 0.3, &x, &y);
        const int label = Lit(f, x, y + 10, 8);
        if (zoom == 2) {
            EXPECT_EQ(teal, 0);
            EXPECT_EQ(label, 0);
        } else {
            EXPECT_GT(teal, 5);
            EXPECT_GT(label, 5) << "identifier of the navaid without symbol";
        }
    }
}

TEST_F(MapLayersTest, NavaidOnTheRegionEdgeIsDrawn) {
    SetView(kLat, kLon, 5);
    AddNavaid("EDG", kLat, kLon, 1);
    int32_t x, y;
    Project(kLat, kLon, &x, &y);
    // Move the region so that the navaid lies on its right edge, then one pixel beyond.
    for (int dx : {0, 1}) {
        // The right edge belongs to the region: with x1 = x the navaid is drawn, with x1 = x - 1
        // it lies one pixel outside and adds no command.
        G_mapRegion.x1 = x - dx;
        GRL2_ClearFontList(&G_fontListMapSymbols);
        MapDrawNavaids();
        EXPECT_EQ(G_fontListMapSymbols.numcmds, dx == 0 ? 1u : 0u) << dx;
    }
}

// On the map pages with the engine strip the map region reaches under the
// strip; the symbols and labels of the layers stop at its top edge.
TEST_F(MapLayersTest, LayersStopAtTheEngineStrip) {
    G_modules[MOD_ENG].hwMode = INTERNAL;
    G_mapEngine = 1;
    for (int32_t page : {kPageEfisMapEms, kPageMapEngine}) {
        SCOPED_TRACE(page);
        G_pageId = page;
        InitScreenConfig();
        ASSERT_EQ(G_engRegion.active, 1);
        const int top = G_engRegion.y0;
        // A precondition: if the map ended at the strip, nothing could be drawn there anyway and
        // the checks for dark rows would prove nothing.
        ASSERT_GT(G_mapRegion.y1, top + 40) << "the region reaches under the strip";
        SetView(kLat, kLon, 5);
        MAP_SQUARE& s = Slot();
        s.numNavaids = s.numAirports = 0;
        // A navaid and an airport whose symbols straddle the strip's top edge.
        const int xNav = G_mapRegion.x0 + (G_mapRegion.x1 - G_mapRegion.x0) / 3;
        const int xApt = G_mapRegion.x0 + 2 * (G_mapRegion.x1 - G_mapRegion.x0) / 3;
        MAP_LATLON nav{}, apt{};
        // The way back from pixels to a position depends on the view, so it comes after SetView.
        // The centre lies 2 rows above the edge, so that the symbol crosses it.
        MapScreenToLatLon(xNav, top - 2, &nav);
        MapScreenToLatLon(xApt, top - 2, &apt);
        // Positions are integers with 262144 = 2^18 units to a degree, while AddNavaid and
        // AddAirport take degrees. 44.5 degrees is 11665408 units.
        AddNavaid("EDG", nav.lat / 262144.0, nav.lon / 262144.0, 1);
        AddAirport("KEDG", apt.lat / 262144.0, apt.lon / 262144.0, kPublic | kTower | k100LL, 8000);
        Redraw();
        const Frame f = Render();
        EXPECT_GT(f.Count(xNav, top - 5, 4, Near(kTeal, 40)), 3) << "the navaid above the edge";
        EXPECT_GT(f.Count(xApt, top - 5, 4, Near(kBlueSym, 40)), 3) << "the airport above the edge";
        // Rows top + 1 .. top + 11: the symbols' lower halves and the navaid's identifier.
        EXPECT_EQ(Lit(f, xNav, top + 6, 5), 0) << "navaid in the strip";
        EXPECT_EQ(Lit(f, xApt, top + 6, 5), 0) << "airport in the strip";
    }
    G_modules[MOD_ENG].hwMode = OFFLINE;
    G_mapEngine = 0;
}

TEST_F(MapLayersTest, IntersectionsByLayerBits) {
    G_mapInts = 1;
    struct Case {
        uint32_t bits;
        int firstZoom;  // 13 never
    };
    // When several bits are set, the lowest first zoom wins: 0x90 is 0x80 (zoom 6) plus 0x10 (zoom
    // 7) and shows from 6. The bits of 0x0E show nothing at the zooms tried.
    const Case cases[] = {{0x80, 6}, {0x10, 7}, {0x01, 9}, {0x40, 9}, {0x20, 10}, {0x0E, 13}, {0x90, 6}};
    for (const Case& c : cases) {
        Slot().numIntersections = 0;
        AddIntersection("FIXXX", kLat + 0.01, kLon + 0.01, c.bits);
        for (int z = 4; z <= 11; ++z) {
            SetView(kLat, kLon, z);
            Redraw();
            const Frame f = Render();
            int32_t x, y;
            Project(kLat + 0.01, kLon + 0.01, &x, &y);
            EXPECT_EQ(f.Count(x, y, 3, Near(kCyan, 40)) > 0, z >= c.firstZoom) << "bits " << c.bits << " zoom " << z;
        }
    }
    // Switch off: none.
    G_mapInts = 0;
    // The view is still that of zoom 11 with the 0x90 intersection loaded, which was drawn a
    // moment ago, so its absence here is due to the switch alone.
    Redraw();
    int32_t x, y;
    Project(kLat + 0.01, kLon + 0.01, &x, &y);
    EXPECT_EQ(Render().Count(x, y, 3, Near(kCyan, 40)), 0);
}

// The height picks the shape, tower or mast, and the eye height minus the top picks the colour:
// red below the top, yellow 300 ft above it, grey 700 ft above it. The grey row has 2700 - 2000 =
// 700 and wants symbol 20, the yellow rows 1300 - 1000 = 300.
TEST_F(MapLayersTest, ObstaclesByHeightAndClearance) {
    struct Case {
        const char* what;
        uint16_t height;
        int16_t top;
        float eye;
        int32_t dist;
        int zoom;
        int symbol;  // 0 not drawn
    };
    const Case cases[] = {
        {"zoom 2", 1500, 2000, 0, 1000, 2, 0},
        {"low, 249 ft", 249, 1000, 0, 1000, 8, 0},
        {"900 ft mast at 100000", 900, 1500, 0, 100000, 8, 0},
        {"1200 ft tower at 100000", 1200, 1500, 0, 100000, 8, 13},
        {"tower beyond 131072", 1200, 1500, 0, 131073, 8, 0},
        {"700 ft above a 1500 ft tower, zoom 5", 1500, 2000, 2700, 1000, 5, 0},
        {"700 ft above a 1500 ft tower, zoom 6", 1500, 2000, 2700, 1000, 6, 20},
        {"below a 300 ft mast, zoom 4", 300, 1000, 500, 1000, 4, 0},
        {"below a 300 ft mast, zoom 5", 300, 1000, 500, 1000, 5, 15},
        {"300 ft above a mast, zoom 6", 300, 1000, 1300, 1000, 6, 16},
        {"300 ft above a tower, zoom 6", 1100, 1000, 1300, 1000, 6, 14},
    };
    for (const Case& c : cases) {
        Slot().numObstacles = 0;
        SetView(kLat, kLon, c.zoom);
        AddObstacle(kLat - 0.05, kLon + 0.05, c.height, c.top, c.dist);
        G_FlightData.altMode = 0;
        G_FlightData.baroAlt = c.eye;
        G_FlightData.terrainHeight = -10000.0f;
        Redraw();
        const Frame f = Render();
        int32_t x, y;
        Project(kLat - 0.05, kLon + 0.05, &x, &y);
        // The symbol stands above its position, so the search window is centred 13 pixels higher
        // for a tower and 10 for a mast.
        const int raise = c.height >= 1000 ? 13 : 10;
        const int red = f.Count(x, y - raise, 9, Near(kRedSym, 40));
        const int yellow = f.Count(x, y - raise, 9, Near(kYellowSym, 40));
        const int grey = f.Count(x, y - raise, 9, Near(kGreySym, 30));
        switch (c.symbol) {
        case 0: EXPECT_EQ(red + yellow + grey, 0) << c.what; break;
        case 13:
        case 15: EXPECT_GT(red, 3) << c.what; break;
        case 14:
        case 16: EXPECT_GT(yellow, 3) << c.what; break;
        case 20: EXPECT_GT(grey, 3) << c.what; break;
        }
        // Colour alone would not reveal a symbol drawn twice, so the triangle commands are counted
        // too: one for a drawn obstacle, none otherwise.
        int quads = 0;
        for (uint32_t i = 0; i < G_fontListMapSymbols.numcmds; ++i)
            quads += G_fontListMapSymbols.cmds[i].type == GRL2_FONT_TRIANGLES ? 1 : 0;
        EXPECT_EQ(quads, c.symbol != 0 ? 1 : 0) << c.what;
    }
}

// ---- airspaces ----

TEST_F(MapLayersTest, AirspaceOutlineColoursByClass) {
    struct Case {
        char cls;
        uint8_t label2;
        int colour;  // -1 nothing
    };
    const Case cases[] = {{'A', 0, 17}, {'C', 0, 17}, {'B', 0, 8}, {'M', 0, 14}, {'1', 0, 14}, {'R', 0, 2},
                          {'P', 0, 2},  {'T', 0, 2},  {'W', 0, 6}, {'Q', 0, 2},  {'E', 0, -1}};
    for (const Case& c : cases) {
        Slot().numAirspaces = Slot().numAirspacePoints = 0;
        AddAirspace(c.cls, {Segment(kLat + 0.05, kLon - 0.2, kLat + 0.05, kLon + 0.2)}, 0, c.label2);
        Redraw();
        const Frame f = Render();
        int32_t x, y;
        Project(kLat + 0.05, kLon, &x, &y);
        if (c.colour < 0) {
            EXPECT_EQ(Lit(f, x, y, 6), 0) << c.cls;
        } else {
            EXPECT_GT(f.Count(x, y, 2, Near(Palette(c.colour), 24)), 2) << c.cls;
        }
    }
}

TEST_F(MapLayersTest, DashedClassDLeavesGaps) {
    AddAirspace('D', {Segment(kLat + 0.05, kLon - 0.2, kLat + 0.05, kLon + 0.2)});
    Redraw();
    const Frame f = Render();
    int32_t x0, y, x1, y1;
    // The walk starts and ends 0.1 degree inside the line's ends, so dark columns are gaps and not
    // the space beyond the line.
    Project(kLat + 0.05, kLon - 0.1, &x0, &y);
    Project(kLat + 0.05, kLon + 0.1, &x1, &y1);
    int lit = 0, dark = 0;
    // The conditional picks the counter itself and += 1 acts on it. Looking one pixel around the
    // row allows for rounding of y.
    for (int x = x0; x < x1; ++x) (f.Count(x, y, 1, Near(Palette(8), 24)) > 0 ? lit : dark) += 1;
    EXPECT_GT(lit, 20);
    EXPECT_GT(dark, 20);
}

TEST_F(MapLayersTest, CircleAtItsRadiusAndArcOverItsAngles) {
    SetView(kLat, kLon, 6);
    const double radius = 0.2;  // degree of latitude
    AddAirspace('R', {Circle(kLat + 0.3, kLon - 0.6, radius)});
    AddAirspace('R', {Arc(kLat - 0.3, kLon + 0.6, radius, 0.0, M_PI / 2)});
    Redraw();
    const Frame f = Render();
    // G_mapZoomScale over 262144 is pixels per degree of latitude, so this is the radius on the
    // screen. The same r serves for the eastern probe, as the circle is round in pixels.
    const int r = static_cast<int>(radius * G_mapZoomScale[6] / 262144.0);
    int32_t cx, cy;
    Project(kLat + 0.3, kLon - 0.6, &cx, &cy);
    const auto red = Near(Palette(2), 24);
    EXPECT_GT(f.Count(cx + r, cy, 2, red), 0) << "east of the circle";
    EXPECT_GT(f.Count(cx, cy - r, 2, red), 0) << "north of the circle";
    EXPECT_EQ(f.Count(cx, cy, 5, red), 0) << "its centre";
    Project(kLat - 0.3, kLon + 0.6, &cx, &cy);
    // Angle 0 straight below, pi/2 to the east: the bottom-right quarter.
    const int d = static_cast<int>(r * std::sqrt(0.5));
    EXPECT_GT(f.Count(cx + d, cy + d, 2, red), 0) << "inside the arc's angles";
    EXPECT_EQ(f.Count(cx - d, cy - d, 2, red), 0) << "opposite";
    EXPECT_EQ(f.Count(cx - r, cy, 2, red), 0) << "west";
}

TEST_F(MapLayersTest, AirspaceLabels) {
    SetView(kLat, kLon, 7);
    // A circle-only class R at zoom 7 without element labels: one end label,
    // at the centre of the record's box; with the label bit on the element, at
    // the circle's southern edge 0.015 degree inside.
    for (uint8_t bits : {0x02, 0x22}) {
        Slot().numAirspaces = Slot().numAirspacePoints = 0;
        MAP_AIRSPACE& r = AddAirspace('R', {Circle(kLat, kLon, 0.1, bits)});
        r.ceiling = -20000;
        Redraw();
        int32_t x, y;
        if (bits == 0x02) Project(kLat, kLon, &x, &y);
        else Project(kLat - 0.1 + 0.015, kLon, &x, &y);
        const Frame f = Render();
        // Box corners are whole 1/180 degrees: the anchor lies within a few pixels.
        EXPECT_GT(Lit(f, x, y - 6, 12), 20) << "ceiling text (UTD) above the anchor, bits " << int{bits};
        EXPECT_GT(Lit(f, x, y + 8, 12), 20) << "floor text (SFC) below it";
    }

    // Class D: a broken box 20 pixels wide up to ceiling 99, 26 above.
    for (int16_t ceiling : {99, 100}) {
        GRL2_ClearDrawList(&G_drawListMap);
        MAP_AIRSPACE d{};
        d.cls = 'D';
        d.ceiling = ceiling;
        MAP_AIRSPACE_POINT e = Segment(kLat, kLon - 0.1, kLat, kLon + 0.1, 0x21);
        MapDrawAirspaceLabel(&e, &d, nullptr);
        float minX = 1e9f, maxX = -1e9f;
        for (uint32_t i = 0; i < G_drawListMap.numverts; ++i) {
            // Vertices run from -1 to 1 across 640 pixels, so one pixel is 2 / 640 = 0.003125 and
            // x = 0 is pixel 319.5. The offset cancels out in maxX - minX.
            const float px = G_drawListMap.vertaddr[i].x / 0.003125f + 319.5f;
            minX = std::min(minX, px), maxX = std::max(maxX, px);
        }
        EXPECT_NEAR(maxX - minX, ceiling <= 99 ? 20.0f : 26.0f, 0.01f) << ceiling;
    }
}

TEST_F(MapLayersTest, FlagBytes0x0483TurnTheRecordIntoClassB) {
    SetView(kLat, kLon, 8);
    MAP_AIRSPACE& a = AddAirspace('C', {Segment(kLat, kLon - 0.1, kLat, kLon + 0.1, 0x21)}, 0x83, 0x04);
    Redraw();
    // The class is overwritten in the cached record itself, which the reference shows, so the
    // change outlasts the frame.
    EXPECT_EQ(a.cls, 'B');
    // From now on drawn as class B.
    Redraw();
    const Frame f = Render();
    int32_t x, y;
    Project(kLat, kLon - 0.05, &x, &y);
    EXPECT_GT(f.Count(x, y, 2, Near(Palette(8), 24)), 2);
}

TEST_F(MapLayersTest, SegmentOutsideTheViewSkipsItsColourSwitch) {
    // First element off screen with its own colour 5; the second in the class colour.
    MAP_AIRSPACE_POINT off = Segment(kLat + 3, kLon, kLat + 3.1, kLon);
    // Were the switch to colour 5 issued for the element that is not drawn, the visible segment
    // after it would inherit it and fail the check for colour 6.
    off.colourBits = 0x20;
    AddAirspace('W', {off, Segment(kLat + 0.05, kLon - 0.2, kLat + 0.05, kLon + 0.2)});
    Redraw();
    const Frame f = Render();
    int32_t x, y;
    Project(kLat + 0.05, kLon, &x, &y);
    EXPECT_GT(f.Count(x, y, 2, Near(Palette(6), 24)), 2);
}

TEST_F(MapLayersTest, AirspaceCountsAndRangesStayInTheSlot) {
    AddAirspace('B', {Segment(kLat + 0.05, kLon - 0.2, kLat + 0.05, kLon + 0.2)});
    MAP_SQUARE& s = Slot();
    s.numAirspacesDrawn = 50;  // more than loaded
    MAP_AIRSPACE& a = s.airspaces[0];
    a.numPoints = 400;  // beyond the slot's point list
    // Fills the ten records behind the loaded one with garbage, so that a loop running to 50 would
    // meet wild counts and indexes, 0x7F7F = 32639 in a 16-bit field.
    std::memset(&s.airspaces[1], 0x7F, sizeof(MAP_AIRSPACE) * 10);
    Redraw();
    a.firstPoint = 3000;
    Redraw();
    SUCCEED();
}

// ---- layer order ----

TEST_F(MapLayersTest, LabelBoxCoversAirspaceLineAndSymbolsCoverBackground) {
    AddAirport("KORD", kLat, kLon, kPublic);
    // An airspace line right through the label box, 20 pixels above the symbol.
    const double dLat = 20.0 / (G_mapZoomScale[8] / 262144.0);
    AddAirspace('B', {Segment(kLat + dLat, kLon - 0.2, kLat + dLat, kLon + 0.2)});
    // A background of flat terrain.
    G_mapQueue.terrainValid = 1;
    G_mapQueue.refLat = Fixed(kLat);
    G_mapQueue.refLon = Fixed(kLon);
    G_terrainFileState = 0;
    G_mapTerr = 1;
    std::memset(G_terrainGrid, 100, sizeof G_terrainGrid);
    // The picture may take several calls to build; the assertion behind the loop stops the test if
    // eight did not finish it.
    for (int i = 0; i < 8; ++i) MapBuildTexture();
    ASSERT_EQ(G_pictureTex.content, static_cast<uint32_t>(GRL2_PICTURE_MAP));
    Redraw();
    const Frame f = Render();
    int32_t x, y;
    Project(kLat, kLon, &x, &y);
    const float w = GRL2_TextWidth(&G_font, "KORD", 4, 19.0f) + 4.0f;
    // Colour 52 is translucent black: on top it darkens the line; under it, the
    // line would keep its full colour.
    const Rgb box = f.At(x - static_cast<int>(w / 2) + 2, y - 20);
    const Rgb line = f.At(x - static_cast<int>(w / 2) - 12, y - 20);
    EXPECT_TRUE(Near(Palette(8), 24)(line)) << "the line beside the box";
    // Blue has two bounds here. Above 40 the line still shines through, and below 0.8 of the bare
    // line the box must lie on top. With 255 beside the box, 41 to 203 pass.
    EXPECT_GT(box[2], 40) << "the line under the box";
    EXPECT_LT(box[2], line[2] * 0.8) << "box over the line";
    EXPECT_GT(f.Count(x, y, 2, Near(kMagenta, 24)), 15) << "symbol over the relief";
    const Rgb relief{G_terrainColors[100][0], G_terrainColors[100][1], G_terrainColors[100][2]};
    EXPECT_TRUE(Near(relief, 6)(f.At(x + 60, y + 60))) << "relief around it";
}
