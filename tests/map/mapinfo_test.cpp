// The information pages: the page set of an airport, the remark lines, the
// position and frequency texts, what each page writes, and opening, stepping
// and closing the pages.
#include <string>
#include <vector>

#include "map/mappan.h"
#include "tests/map/mapinfo_fixture.h"
#include "menus/router.h"

namespace {

using MapInfoPages = MapInfoTest;

// 7 frequencies, 2 runways, no remarks, a METAR station: 1 + 2 + 1 + 1 + 2 pages.
TEST_F(MapInfoPages, AirportPageSetAndTheKeysThatMoveInIt) {
    Stations({"KTST"});
    // The reference is to G_mapSelItem itself, so later changes through it are what the pages
    // draw.
    MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
    a.airport.numFreqs = 7;
    a.airport.numRunways = 2;
    // Wrapping comes before counting, because it sets the number of remark pages that goes into
    // the total.
    MapWrapRemarks(&a);
    Map_InfoSetPageCounts(&a);
    const MAP_INFO_STATE& s = G_mapInfo;
    EXPECT_EQ(s.pageCount, 7);
    // Eight entries are read, one more than the page count, to see the 0 after the last page.
    const std::vector<int32_t> kinds(s.pageKind, s.pageKind + 8);
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 2, 2, 3, 4, 5, 5, 0}));
    // General page, two frequency pages (six frequencies to a page), METAR and TAF take pages 0 to
    // 4, so the runways start at 5.
    EXPECT_EQ(s.firstPage[5], 5);
    EXPECT_EQ(s.firstPage[6], 7);  // an empty group starts after the last page

    G_menuPath = 622;
    MapInfoShowMetar();
    EXPECT_EQ(s.page, 3);
    MapInfoShowTaf();
    EXPECT_EQ(s.page, 4);
    EXPECT_EQ(G_menuPath, 632);
    // Page 6 is the last of seven: a step forward wraps to 0 and a step back from there returns to
    // 6.
    G_mapInfo.page = 6;
    MapInfoPageStep(1);
    EXPECT_EQ(s.page, 0);
    MapInfoPageStep(-1);
    EXPECT_EQ(s.page, 6);
    // An unknown identifier keeps the weather pages counted before.
    Airport("KZZZ", 44.5, -71.5);
    Map_InfoSetPageCounts(&G_mapSelItem);
    // The new item has no frequencies or runways, so the total is the general page plus the two
    // weather pages kept.
    EXPECT_EQ(s.metarPages + s.tafPages, 2);
    EXPECT_EQ(s.pageCount, 3);
}

// More pages than the tables hold: the last remark pages are dropped.
TEST_F(MapInfoPages, PagesAndRemarkLinesAreCapped) {
    Stations({"KTST"});
    MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
    a.airport.numFreqs = 100;    // 17 pages
    a.airport.numRunways = 20;   // 20 pages
    a.airport.numRemarks = 70;   // 70 remarks of 310 characters without a break: 11 lines each
    // A text of the full slot length gets no terminator from SetRemark, so the wrapping has to
    // stop at the slot's end by itself. 70 remarks of 11 lines would be 770 lines.
    for (int j = 0; j < 70; ++j) SetRemark(j, std::string(kRemarkTextLen, static_cast<char>('A' + j % 26)));
    MapWrapRemarks(&a);
    EXPECT_EQ(G_mapRemarkLineCount, kMapRemarkLines);
    Map_InfoSetPageCounts(&a);
    EXPECT_EQ(G_mapInfo.pageCount, kMapInfoPages);
    // The other groups take 1 + 17 + 1 + 1 + 20 = 40 pages and are kept whole; only the remarks
    // give way.
    EXPECT_EQ(G_mapInfo.remarkPages, kMapInfoPages - 40);
    EXPECT_EQ(G_mapInfo.pageKind[kMapInfoPages - 1], 6);
    // Every page can be drawn, the last remark page too.
    DrawPage(kMapInfoPages - 1);
    EXPECT_TRUE(HasText("50/50")) << AllTexts();
}

// The remark slots to fill and the lines expected from them, in order.
struct WrapCase {
    const char* name;
    std::vector<std::string> remarks;
    std::vector<std::string> lines;
};

TEST_F(MapInfoPages, RemarksWrapIntoLines) {
    // The limit lies between 39 and 40 characters: cut to 39 this text stays whole, at 40 it is
    // broken after the space in front of "DARK.", and that space stays on the first line.
    const std::string forty = "RWY 18 CLOSED TO JET TRAFFIC AFTER DARK.";  // 40 characters
    // Without a space the first line takes characters 0 to 39 and the next starts at 30, so ten
    // characters appear twice and 45 - 30 = 15 remain.
    const std::string solid(45, 'X');
    // The lines start at 0, 30 and so on up to 300. At 270 exactly 40 characters are left, which
    // is still broken, so the last ten letters appear again on an eleventh line.
    const std::string full = std::string(300, 'Y') + "ABCDEFGHIJ";  // 310 characters, no terminator in its slot
    const std::vector<WrapCase> cases = {
        {"39 characters make one line", {forty.substr(0, 39)}, {forty.substr(0, 39)}},
        {"40 characters are broken at the last space", {forty}, {"RWY 18 CLOSED TO JET TRAFFIC AFTER ", "DARK."}},
        {"no break: 40 characters, the next line 30 on", {solid}, {std::string(40, 'X'), std::string(15, 'X')}},
        {"a line starts after spaces", {"   " + std::string(20, 'Z')}, {"   " + std::string(20, 'Z')}},
        {"a full slot ends at its 310th character",
         {full, "NEXT"},
         {std::string(40, 'Y'), std::string(40, 'Y'), std::string(40, 'Y'), std::string(40, 'Y'),
          std::string(40, 'Y'), std::string(40, 'Y'), std::string(40, 'Y'), std::string(40, 'Y'),
          std::string(40, 'Y'), std::string(30, 'Y') + "ABCDEFGHIJ",
          "ABCDEFGHIJ", "NEXT"}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty slots, so no text of the case before can show in its lines.
        std::memset(G_mapRemarkText, 0, sizeof G_mapRemarkText);
        MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
        a.airport.numRemarks = static_cast<uint8_t>(c.remarks.size());
        // The slot number is the remark number: numRemarks says how many slots from 0 on are read.
        for (size_t j = 0; j < c.remarks.size(); ++j) SetRemark(static_cast<int>(j), c.remarks[j]);
        MapWrapRemarks(&a);
        std::vector<std::string> got;
        for (int i = 0; i < G_mapRemarkLineCount; ++i) got.emplace_back(G_mapRemarkLines[i]);
        EXPECT_EQ(got, c.lines);
    }
    // Five lines give two pages.
    MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
    a.airport.numRemarks = 5;
    for (int j = 0; j < 5; ++j) SetRemark(j, "SHORT");
    MapWrapRemarks(&a);
    // The page count is already there after wrapping; Map_InfoSetPageCounts has not been called
    // for this airport.
    EXPECT_EQ(G_mapInfo.remarkPages, 2);
}

TEST_F(MapInfoPages, PositionAndFrequencyTexts) {
    struct Case {
        double lat, lon;
        const char *wantLat, *wantLon;
    };
    // The degrees are padded to three places after the hemisphere letter in both texts, hence the
    // blank in "N 44" and two in "N  0". Zero counts as north.
    const Case cases[] = {
        {-33.5, 151.25, "S 33.50000", "E151.25000"},
        {44.5754, -71.1759, "N 44.57540", "W 71.17590"},
        // 33.999996 degrees rounds to 34, not to 33.00000.
        {8912895 / 262144.0, -8912895 / 262144.0, "N 34.00000", "W 34.00000"},
        {0.0, -179.999999, "N  0.00000", "W180.00000"},
    };
    for (const Case& c : cases) {
        // Positions are in units of 1/262144 degree. 34 degrees are 8912896 units, so the third
        // case is one unit short; -179.999999 rounds to the same unit as -180 and keeps its W.
        const int32_t pos[2] = {static_cast<int32_t>(std::lround(c.lat * 262144)),
                                static_cast<int32_t>(std::lround(c.lon * 262144))};
        char lat[32], lon[32];
        // One size is passed for both buffers, so they must be equally large.
        Map_InfoLatLonString(lat, lon, sizeof lat, pos);
        EXPECT_STREQ(lat, c.wantLat);
        EXPECT_STREQ(lon, c.wantLon);
    }
    // The number of digits decides the scale: six digits have three decimals, four have one, and a
    // bare 118 is given the decimal ".0".
    const std::pair<uint32_t, const char*> freqs[] = {{122800, "122.800"}, {1228, "122.8"}, {118, "118.0"}};
    for (const auto& [value, want] : freqs) {
        char text[16];
        MapFormatFreq(value, text, sizeof text);
        EXPECT_STREQ(text, want);
    }
}

// What the header and the general page write.
TEST_F(MapInfoPages, PatternAltitudeInFeetAndMetres) {
    struct Case {
        int units;
        int16_t tpa;
        const char *value, *unit;
    };
    // The pattern altitude is a height above the field: 500 + 800 = 1300. With -10000, no value,
    // 1000 ft are taken instead, giving 1500 ft or 457 m.
    const Case cases[] = {{0, -10000, " 1500", "FT"}, {2, -10000, "  457", "M"}, {0, 800, " 1300", "FT"}};
    for (const Case& c : cases) {
        MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
        a.airport.elevation = 500;
        a.airport.patternAlt = c.tpa;
        G_navUnits = c.units;
        MapWrapRemarks(&a);
        Map_InfoSetPageCounts(&a);
        DrawPage(0);
        EXPECT_TRUE(HasText("TPA: ")) << AllTexts();
        // Label, value and unit are compared as separate texts, as each is placed apart from its
        // neighbour.
        EXPECT_TRUE(HasText(c.value)) << AllTexts();
        EXPECT_TRUE(HasText(c.unit)) << AllTexts();
        // No station list is loaded, so there are no weather pages and the general page is the
        // only one.
        EXPECT_TRUE(HasText(" 1/ 1")) << AllTexts();
    }
}

// The header line: the type name of the header frequency and the frequency
// stand a blank apart, and the frequency with "MHz" ends a blank of the
// pattern altitude's size before "TPA: ", whose value (five digits above
// 9999 ft) reaches further left; all of it inside the panel.
TEST_F(MapInfoPages, HeaderFrequencyStandsApartFromItsTypeAndThePatternAltitude) {
    struct Case {
        const char* type;
        uint32_t freq;
        int16_t elevation;
        const char *shownType, *shownFreq;
    };
    // The type is cut to five letters in the header, hence "UNICO". The last field lies high
    // enough for a five-digit pattern altitude: 9934 + 1000 = 10934.
    const Case cases[] = {
        {"ASOS", 135175, 1161, "ASOS", "135.175"},
        {"AWOS", 111400, 621, "AWOS", "111.400"},
        {"UNICOM", 122950, 9934, "UNICO", "122.950"},
    };
    const float tpaBlank = GRL2_TextWidth(&G_font, " ", 1, 14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
        a.airport.elevation = c.elevation;
        a.airport.numFreqs = 1;
        std::strcpy(G_mapFreqTypes[2], c.type);
        // The fields are frequency, name index, type index and class. Type 2 is the name set
        // above, and class 5 is among those the header shows.
        a.freqs[0] = MAP_FREQ{c.freq, 0, 2, 5};
        MapWrapRemarks(&a);
        Map_InfoSetPageCounts(&a);
        DrawPage(G_mapInfo.firstPage[2]);  // the frequency page: its rows lie below the header
        // The header's texts only (the panel's top line, left of the runway diagram).
        const auto inHeader = [](const PlacedText& t) {
            // The same type and frequency appear again in the rows of the page, so only texts in
            // the top 20 rows of the panel count.
            return t.top < kMapInfoPanel.y0 + 20 && t.left < kMapInfoPanel.x1;
        };
        const auto header = [&](const std::string& want) {
            for (const PlacedText& t : Placed())
                if (inHeader(t) && t.text.find(want) != std::string::npos) return t;
            // Column -1 marks a text that was not found; the checks below stop on it before any
            // distance is measured.
            return PlacedText{"", -1, -1, -1};
        };
        const PlacedText type = header(c.shownType), freq = header(c.shownFreq), mhz = header("MHz"),
                         tpa = header("TPA: ");
        // Searching backwards from position 0 finds the text only at the start, so this is a test
        // for a prefix; more may follow in the same run of glyphs.
        ASSERT_EQ(type.text.rfind(c.shownType, 0), 0u) << AllTexts();
        ASSERT_EQ(freq.text.rfind(c.shownFreq, 0), 0u) << AllTexts();
        ASSERT_GE(mhz.left, 0) << AllTexts();
        ASSERT_EQ(tpa.text, "TPA: ") << AllTexts();
        EXPECT_GE(freq.left - type.right, 4.5f) << type.right << " " << freq.left;
        // The small allowance is for the conversion from device coordinates back to screen
        // columns.
        EXPECT_GE(tpa.left - mhz.right, tpaBlank - 0.01f) << mhz.right << " " << tpa.left;
        for (const PlacedText& t : Placed()) {
            if (!inHeader(t)) continue;
            EXPECT_LE(t.right, kMapInfoPanel.x1 - 2) << t.text;
        }
    }
}

// A frequency's description is drawn whole between its column and the panel's
// right edge: at its size when it fits, smaller when not, and cut only past
// what the smallest size can hold.
TEST_F(MapInfoPages, FrequencyDescriptionFitsItsColumnWhole) {
    // Whether the name must be drawn below its normal size, and whether all of it must be there.
    struct Case {
        const char* name;
        bool smaller, whole;
    };
    const Case cases[] = {
        {"CTAF/UNICOM", false, true},
        {"BANGOR RDO/CLNC DEL", true, true},
        {"JACKSONVILLE APP/DEP", true, true},
        {"WWWWWWWWWWWWWWWWWWWW", true, false},
    };
    // The text may reach up to three columns from the panel's edge; 0.01 allows for rounding.
    const float right = kMapInfoPanel.x1 - 3 + 0.01f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
        a.airport.numFreqs = 1;
        std::strcpy(G_mapFreqTypes[2], "RDO");
        std::strcpy(G_mapFreqNames[4], c.name);
        // Name index 4 and type index 2 are the two table entries written above.
        a.freqs[0] = MAP_FREQ{122350, 4, 2, 6};
        MapWrapRemarks(&a);
        Map_InfoSetPageCounts(&a);
        for (int page : {0, G_mapInfo.firstPage[2]}) {  // the general page's rows and the frequency page
            SCOPED_TRACE(page);
            DrawPage(page);
            // Only the first four letters are searched for, as the end of the name may be cut.
            const PlacedText d = Find(std::string(c.name, 4));
            ASSERT_GE(d.left, 0) << AllTexts();
            EXPECT_NEAR(d.left, kMapInfoPanel.x0 + 135, 0.01f);
            EXPECT_LE(d.right, right);
            // The width the drawn text would have at the normal size of 11.5, measured on what was
            // really drawn, so it also holds for a cut name.
            const float width = GRL2_TextWidth(&G_font, d.text.c_str(), 30, 11.5f);
            if (c.smaller)
                EXPECT_LT(d.right - d.left, width - 1);
            else
                EXPECT_NEAR(d.right - d.left, width, 0.01f);
            if (c.whole) {
                EXPECT_EQ(d.text, c.name);
            } else {  // cut, but no shorter than the smallest size needs
                ASSERT_LT(d.text.size(), std::strlen(c.name));
                EXPECT_EQ(std::string(c.name).rfind(d.text, 0), 0u);
                // All the letters of the cut name are W, so the average width is that of each one.
                const float glyph = (d.right - d.left) / static_cast<float>(d.text.size());
                // One more letter would have passed the edge, so the cut came no earlier than
                // needed.
                EXPECT_GT(d.right + glyph, right);
            }
        }
    }
}

TEST_F(MapInfoPages, MetarPage) {
    struct Case {
        const char* time;
        const char* baro;
        const char* when;
        const char* altimeter;
    };
    // The time is two digits of day, then hour and minute. Q1013 is shown as whole millibars,
    // A2992 as inches with two decimals; an empty altimeter field leaves nothing to check.
    const Case cases[] = {
        {"211853Z", "Q1013", "21st at 18:53Z", "1013MB"},
        {"121853Z", "A2992", "12nd at 18:53Z", "29.92\""},
        {"301853Z", "A3001", "30th at 18:53Z", "30.01\""},
        {"031853Z", "", "03rd at 18:53Z", nullptr},
    };
    Stations({"KTST"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
        MapWrapRemarks(&a);
        Map_InfoSetPageCounts(&a);  // no line stored: the record is empty
        DrawPage(G_mapInfo.firstPage[3]);
        EXPECT_TRUE(HasText("METAR NOT AVAILABLE")) << AllTexts();
        // The record belongs to the selected item, so filling it is enough for the next drawing;
        // the pages need not be counted again, because the station already has its METAR page.
        METAR_RECORD& m = a.metar;
        std::strcpy(m.icao, "KTST");
        std::strcpy(m.time, c.time);
        std::strcpy(m.wind, "27015G25KT");
        std::strcpy(m.visi, "10SM");
        std::strcpy(m.clds, "FEW050 BKN250");
        std::strcpy(m.temp, "22/12");
        std::strcpy(m.baro, c.baro);
        DrawPage(G_mapInfo.firstPage[3]);
        EXPECT_TRUE(HasText(c.when)) << AllTexts();
        EXPECT_TRUE(HasText("27015G25KT")) << AllTexts();
        EXPECT_TRUE(HasText("FEW050 BKN250")) << AllTexts();
        if (c.altimeter != nullptr) {
            EXPECT_TRUE(HasText(c.altimeter)) << AllTexts();
        }
        // Pages are shown counted from 1: index 1 of general, METAR and TAF.
        EXPECT_TRUE(HasText(" 2/ 3")) << AllTexts();
    }
}

TEST_F(MapInfoPages, TafPageFlowsAtMost179Characters) {
    Stations({"KTST"});
    MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
    MapWrapRemarks(&a);
    Map_InfoSetPageCounts(&a);
    DrawPage(G_mapInfo.firstPage[4]);
    EXPECT_TRUE(HasText("TAF NOT AVAILABLE")) << AllTexts();
    // 180 characters of words of five letters and a space: the 180th is cut.
    std::string text;
    while (text.size() < kWxStationTextLen) text += "ABCD" + std::string(1, static_cast<char>('0' + text.size() / 5 % 10)) + " ";
    text.resize(kWxStationTextLen);
    // Q is the last character that may be drawn and R the first that may not. Neither occurs in
    // the words, so the end of the text tells which was reached.
    text[kWxStationTextLen - 2] = 'Q';
    text[kWxStationTextLen - 1] = 'R';
    std::strcpy(a.taf.station, "KTST");
    // The text fills its field without a terminator, so drawing has to stop by its length.
    std::memcpy(a.taf.text, text.data(), kWxStationTextLen);
    DrawPage(G_mapInfo.firstPage[4]);
    std::string drawn;
    // Leaves out the header, the page number and the runway diagram's texts, so that only the
    // report's own lines are joined.
    for (const std::string& t : Texts())
        if (t != "TAF" && t.find('/') == std::string::npos && t.find("TST") == std::string::npos &&
            t.find("TPA") == std::string::npos && t.find("FT") == std::string::npos && t[0] != ' ' &&
            t != "RUNWAYS" && t != "RUNWAYS NOT AVAILABLE")
            drawn += t;
    // Blanks are dropped on both sides, which makes the comparison independent of where the lines
    // break.
    std::string want;
    for (char ch : text.substr(0, 179))
        if (ch != ' ') want += ch;
    std::string got;
    for (char ch : drawn)
        if (ch != ' ') got += ch;
    EXPECT_EQ(got, want) << AllTexts();
    EXPECT_EQ(got.back(), 'Q');
}

TEST_F(MapInfoPages, RunwayAndFrequencyPagesWithNamesFromTheFile) {
    MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
    a.airport.numRunways = 2;
    a.airport.numFreqs = 2;
    // The records below hold only indices into these tables, so each name is put at the index its
    // record uses.
    std::strcpy(G_mapRunwayNames[3], "09/27");
    std::strcpy(G_mapSurfaceNames[1], "ASPH");
    std::strcpy(G_mapMarkingNames[2], "PIR");
    std::strcpy(G_mapIlsNames[1], "ILS/DME");
    std::strcpy(G_mapFreqTypes[2], "CTAF");
    std::strcpy(G_mapFreqNames[4], "BERLIN UNICOM");
    a.runways[0].nameIndex = 3;
    a.runways[0].surface = 1;
    a.runways[0].width = 100;
    a.runways[0].length = 5200;
    a.runways[0].marking1 = 2;
    a.runways[0].ils1 = 1;
    a.runways[1].nameIndex = 250;  // beyond the table: no name
    // Neither the surface index nor the marking index of this runway has a name set here; the page
    // has to cope with both.
    a.runways[1].surface = 255;
    a.runways[1].marking2 = 200;
    a.freqs[0] = MAP_FREQ{122800, 4, 2, 6};
    a.freqs[1] = MAP_FREQ{1228, 60000, 60000, 1};
    MapWrapRemarks(&a);
    Map_InfoSetPageCounts(&a);
    DrawPage(G_mapInfo.firstPage[5]);
    // The two ends are taken from the name: "09/27" is split at the slash into the headings
    // "--09--" and "--27--".
    for (const char* want : {"Runway: ", "09/27", "ASPH", "100 FT", " 5200 FT", "--09--", "--27--", "PIR", "ILS/DME"})
        EXPECT_TRUE(Contains(want)) << want << " " << AllTexts();
    // Each runway has its own page, so the second runway is on the next one.
    DrawPage(G_mapInfo.firstPage[5] + 1);
    EXPECT_TRUE(Contains("unknown")) << AllTexts();
    // Without a name there are no ends to head, so neither heading may be drawn.
    EXPECT_FALSE(Contains("--")) << AllTexts();
    DrawPage(G_mapInfo.firstPage[2]);
    EXPECT_TRUE(Contains("122.800")) << AllTexts();
    EXPECT_TRUE(Contains("BERLIN UNICOM")) << AllTexts();
    // The second frequency is still drawn as a text of its own, although its name and type index
    // are both 60000.
    EXPECT_TRUE(HasText("122.8")) << AllTexts();
    // The header shows the first frequency of class 4 to 6.
    EXPECT_TRUE(Contains("MHz")) << AllTexts();
}

// Counts from the file never index past the item's room.
TEST_F(MapInfoPages, CountsBeyondTheItemsRoom) {
    Stations({"KTST"});
    MAP_ITEM& a = Airport("KTST", 44.5, -71.5);
    a.airport.numFreqs = 150;
    a.airport.numRunways = 200;
    a.airport.numRemarks = 255;
    MapWrapRemarks(&a);
    Map_InfoSetPageCounts(&a);
    EXPECT_LE(G_mapInfo.pageCount, kMapInfoPages);
    // 200 runways are counted as no more than the item has room for.
    EXPECT_EQ(G_mapInfo.runwayPages, kItemRunways);
    // Nothing is compared here: the check is that each counted page can be drawn with these
    // counts.
    for (int p = 0; p < G_mapInfo.pageCount; ++p) DrawPage(p);
    // Above 200 frequencies the page treats the airport as having none.
    a.airport.numFreqs = 201;
    DrawPage(0);
    // Drawing writes the 0 back into the selected item, so the count is gone for later calls too.
    EXPECT_EQ(a.airport.numFreqs, 0);
}

TEST_F(MapInfoPages, NavaidAndIntersectionPages) {
    MAP_ITEM& item = G_mapSelItem;
    item = {};
    item.itemKind = 2;
    std::strcpy(item.navaid.ident, "BML");
    std::strcpy(item.navaid.name, "BERLIN");
    // These bits together are shown as "VOR-DME".
    item.navaid.typeBits = 0x03;
    item.navaid.freq = 110400;
    item.navaid.elevation = 1150;
    item.navaid.lat = Fixed(-33.5);
    item.navaid.lon = Fixed(151.25);
    DrawPage(0);
    for (const char* want : {"BML", "110.400Mhz", "Name: BERLIN", "Type : VOR-DME", "AMSL : 1150", "S 33.50000",
                             "E151.25000"})
        EXPECT_TRUE(HasText(want)) << want << " " << AllTexts();
    // An elevation below zero is drawn as "-" and not as a number.
    item.navaid.elevation = -3;
    DrawPage(0);
    EXPECT_TRUE(HasText("AMSL : -")) << AllTexts();

    item = {};
    item.itemKind = 3;
    std::strcpy(item.intersection.ident, "WHITE");
    // More than one bit may be set, and each use gets its own line on the page. The position was
    // left at zero, hence "N  0.00000".
    item.intersection.typeBits = 0x81;
    DrawPage(0);
    for (const char* want : {"WHITE", " INITIAL APPROACH FIX", " ENROUTE LOW", "N  0.00000"})
        EXPECT_TRUE(HasText(want)) << want << " " << AllTexts();
    // Closed: nothing.
    G_mapPageFlags = 0;
    // DrawPage would open the page again, so the list is emptied by hand before the closed page is
    // drawn.
    GRL2_ClearFontList(&G_fontList4);
    MapInfoDraw();
    EXPECT_TRUE(Texts().empty());
}

// The frame empties the panel lists each time: an open panel (information
// page, nearest list, FIND page) is drawn on every panel call, not only on the
// panels' turn.
TEST_F(MapInfoPages, OpenPanelsAreDrawnOnEveryPanelCall) {
    Airport("KTST", 44.5, -71.5);
    // The two switches that decide which panel is open.
    struct Case {
        const char* name;
        int32_t nearestShown;
        uint32_t flags;
    };
    for (const Case& c : {Case{"information page", 1, kMapInfoOpen}, Case{"nearest list", 1, 0u},
                          Case{"FIND page", 0, kMapFindOpen}}) {
        SCOPED_TRACE(c.name);
        G_mapNearest.shown = c.nearestShown;
        G_mapPageFlags = c.flags;
        for (int call = 0; call < 3; ++call) {
            // No redraw is asked for, so a panel that appears was drawn because it is open.
            // Emptying the lists stands for the start of a frame.
            G_mapRegion.redraw = 0;
            GRL2_ClearDrawList(&G_drawList4);
            GRL2_ClearFontList(&G_fontList4);
            MapRefreshPanels(0);
            EXPECT_GT(G_drawList4.numverts, 0u) << call;
            if (c.flags == kMapInfoOpen) {
                EXPECT_TRUE(HasText("KTST")) << call << AllTexts();
            }
        }
    }
    G_mapNearest.shown = 0;
    G_mapPageFlags = 0;
}

TEST_F(MapInfoPages, OpenAndClose) {
    Stations({"KTST"});
    Airport("KTST", 44.5, -71.5);
    G_menuPath = 63;
    // With a file state other than 0 the page does not open, and the flag stays clear.
    G_mapFileState = 3;
    MapInfoOpen();
    EXPECT_EQ(G_mapPageFlags & kMapInfoOpen, 0u);
    G_mapFileState = 0;
    MapInfoOpen();
    EXPECT_EQ(G_mapPageFlags & kMapInfoOpen, kMapInfoOpen);
    EXPECT_EQ(G_menuPath, 632);
    EXPECT_EQ(G_knobRight.function, KNOB_INFO);
    EXPECT_EQ(G_mapRegion.redraw, 2);
    EXPECT_EQ(G_mapInfo.pageCount, 3);  // general, METAR, TAF
    // Every panel flag is set, so that closing shows which one survives: only the pending FIND,
    // while the others and the nearest list go.
    G_mapPageFlags |= kMapFindPending | kMapFindOpen | kMapChartShown;
    G_mapNearest.shown = 1;
    MapInfoClose();
    EXPECT_EQ(G_mapPageFlags, kMapFindPending);
    EXPECT_EQ(G_menuPath, 6);
    EXPECT_EQ(G_mapNearest.shown, 0);
    EXPECT_EQ(G_mapRegion.redraw, 1);

    // The DIRECT knob's detents wait for the FIND page's search.
    G_mapInfo.page = 2;
    // No detents change nothing; the page reached before stays.
    MapInfoScroll(0);
    EXPECT_EQ(G_mapInfo.page, 2);
    MapInfoScroll(-3);
    // The detents are only stored here, sign included, and the page goes back to the first.
    EXPECT_EQ(G_mapInfo.findDelta, -3);
    EXPECT_EQ(G_mapInfo.page, 0);

    // FIND opens only on a usable map; the pan cursor goes off in every case.
    G_mapPan.active = 1;
    G_mapReady = 0;
    MapFindDestination();
    EXPECT_EQ(G_mapPan.active, 0);
    EXPECT_EQ(G_mapPageFlags & kMapFindOpen, 0u);
    G_mapReady = 1;
    // A cursor other than 0 lets the reset on opening be seen.
    G_mapInfo.findCursor = 3;
    Airport("KTST", 44.5, -71.5);
    MapFindDestination();
    // No route: the selected airport stays.
    EXPECT_EQ(G_mapSelItem.itemKind, 1);
    EXPECT_STREQ(G_mapSelItem.airport.ident, "KTST");
    EXPECT_EQ(G_menuPath, 63);
    EXPECT_EQ(G_mapPageFlags & kMapFindOpen, kMapFindOpen);
    EXPECT_EQ(G_knobRight.function, KNOB_DIRECT);
    EXPECT_EQ(G_mapInfo.findCursor, 0);
}

}  // namespace
