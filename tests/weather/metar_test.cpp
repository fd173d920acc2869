// METAR decoding, the station tables and the airport weather marks.
#include <map>
#include <sstream>

#include "tests/weather/wxstore_fixture.h"

namespace {

// Several category bits can be set at once, one from the visibility and one from the ceiling, so
// the order of the tests matters: the most restrictive category wins. Flags of kMetarIfr |
// kMetarVfr give "IFR".
const char* Category(uint32_t flags) {
    if ((flags & kMetarLifr) != 0) return "LIFR";
    if ((flags & kMetarIfr) != 0) return "IFR";
    if ((flags & kMetarMvfr) != 0) return "MVFR";
    if ((flags & kMetarVfr) != 0) return "VFR";
    return "-";
}

class Metar : public WxStoreTest {
protected:
    // station -> flight category of the expected-values table.
    static std::map<std::string, std::string> ExpectedCategories() {
        // Row 0 holds the column heads and is skipped. A row with fewer than 15 columns is left
        // out of the map, and expected.at() then throws for its station. std::getline yields no
        // last column after a trailing tab, so a row whose 15th column is empty counts as short
        // too.
        std::map<std::string, std::string> out;
        const std::vector<std::string> rows = DataLines("metar/metar_us_expected.tsv");
        for (size_t i = 1; i < rows.size(); ++i) {
            std::vector<std::string> cols;
            std::stringstream ss(rows[i]);
            for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
            if (cols.size() >= 15) out[cols[0]] = cols[14];
        }
        return out;
    }
    // The device has to be set before the call, because the decoder reads the line according to
    // it: the tests pass lines starting at the station with device 2, and lines starting with
    // "METAR" with device 1. The global keeps the value afterwards.
    static METAR_RECORD Decode(const char* line, int32_t device) {
        G_mapWeatherDevice = device;
        METAR_RECORD m;
        EXPECT_EQ(WX_DecodeMetar(line, &m), 1);
        return m;
    }
};

TEST_F(Metar, FortyReportsAsFisbLinesGiveTheExpectedCategories) {
    const std::vector<std::string> reports = DataLines("metar/metar_us.txt");
    if (reports.empty()) GTEST_SKIP() << "COCKPIT_TESTDATA_DIR not set: no METAR reports";
    const auto expected = ExpectedCategories();
    ASSERT_EQ(reports.size(), 40u);
    for (const std::string& r : reports) {
        const METAR_RECORD m = Decode(r.c_str(), 2);
        const std::string station = FirstWord(r);
        EXPECT_STREQ(m.icao, station.c_str());
        EXPECT_EQ(m.type[0], '\0');
        // gtest takes its arguments by reference. The unary plus hands it a temporary copy of the
        // value, which matters for members of a packed struct.
        EXPECT_NE(+m.flags & kMetarValid, 0u) << r;
        EXPECT_EQ(Category(m.flags), expected.at(station)) << r;
    }
}

TEST_F(Metar, FortyReportsAsXmProductAreStoredAndDecoded) {
    const std::vector<std::string> reports = DataLines("metar/metar_us.txt");
    if (reports.empty()) GTEST_SKIP() << "COCKPIT_TESTDATA_DIR not set: no METAR reports";
    const auto expected = ExpectedCategories();
    std::vector<std::string> idents;
    for (const std::string& r : reports) idents.push_back(FirstWord(r));
    // The stations have to be in the map database before the product arrives, since the table is
    // keyed by the index that MapFindIdent gives and not by the identifier text.
    LoadStations(idents);
    Feed(WX_MetarHandler, TextProduct(kWxTypeMetar, reports, "METAR "));
    EXPECT_EQ(G_Wx.metar.valid, 1);
    EXPECT_EQ(G_Wx.metar.count, 40);
    EXPECT_EQ(G_Wx.metar.productTime.sec, 1737900000u);
    EXPECT_EQ(G_Wx.metar.stamp.sec, 1737900100u);
    for (const std::string& station : idents) {
        const char* line = WX_FindStation(MapFindIdent(station.c_str()), &G_Wx.metar);
        ASSERT_NE(line, nullptr) << station;
        // The stored line still begins with its "METAR " prefix, so it is decoded as device 1, and
        // the type comes back as the first two letters of that word.
        const METAR_RECORD m = Decode(line, 1);
        EXPECT_STREQ(m.type, "ME");
        EXPECT_STREQ(m.icao, station.c_str());
        EXPECT_NE(+m.flags & kMetarValid, 0u) << line;
        EXPECT_EQ(Category(m.flags), expected.at(station)) << line;
    }
}

TEST_F(Metar, DecodedFieldsOfWholeReports) {
    const METAR_RECORD m =
        Decode("KSEA 121153Z 18010KT 10SM FEW045 BKN250 12/08 A3012 RMK AO2", 2);
    EXPECT_STREQ(m.icao, "KSEA");
    EXPECT_STREQ(m.time, "121153Z");
    EXPECT_STREQ(m.wind, "18010KT");
    EXPECT_STREQ(m.visi, "10SM");
    // Visibility is held in hundredths of a statute mile, so 10SM is 1000. The ceiling is in feet
    // and comes from the lowest broken, overcast or vertical visibility group: FEW045 does not
    // count, and BKN250 gives 25000.
    EXPECT_EQ(+m.bvis, 1000u);
    EXPECT_STREQ(m.clds, "FEW045 BKN250");
    EXPECT_EQ(+m.clng, 25000);
    EXPECT_STREQ(m.temp, "12/08");
    EXPECT_STREQ(m.baro, "A3012");
    EXPECT_STREQ(m.rmrk, "RMK AO2");
    EXPECT_EQ(+m.flags, kMetarVfr | kMetarValid);

    // Each optional group appears once here. The variable wind 240V300 is joined to the wind
    // group, the runway range has its own field, and the two weather groups share one string. With
    // no cloud layer present, VV008 alone supplies the ceiling of 800 feet.
    const METAR_RECORD w = Decode("METAR KXYZ 121153Z AUTO 27015G25KT 240V300 3SM R28/2000FT -RA BR VV008 M01/M03 "
                                  "Q1013 RMK AO2 XTRA", 1);
    EXPECT_STREQ(w.type, "ME");
    EXPECT_STREQ(w.wind, "27015G25KT 240V300");
    EXPECT_STREQ(w.rvr, "R28/2000FT");
    EXPECT_STREQ(w.wthr, "-RA BR");
    EXPECT_STREQ(w.vvis, "VV008");
    EXPECT_EQ(+w.clng, 800);
    EXPECT_STREQ(w.temp, "M01/M03");
    EXPECT_STREQ(w.baro, "Q1013");
    EXPECT_STREQ(w.rmrk, "RMK AO2 XTRA");
    // The record starts as a filled copy, so that the empty icao below can only come from the call
    // itself.
    METAR_RECORD again = w;
    EXPECT_EQ(WX_DecodeMetar(nullptr, &again), 0);
    EXPECT_EQ(again.icao[0], '\0') << "a missing line clears the record";
}

TEST_F(Metar, VisibilityAndCeilingTable) {
    // The groups are the visibility and cloud part of a report, bvis is in hundredths of a mile
    // and clng in feet. The flags must match exactly, so an extra category bit fails a row as much
    // as a missing one.
    struct Case {
        const char* groups;
        uint32_t bvis;
        int32_t clng;
        uint32_t flags;
    };
    const Case cases[] = {
        {"1 1/2SM OVC030", 100, 3000, kMetarIfr | kMetarVfr | kMetarValid},
        {"3/4SM BKN008", 75, 800, kMetarLifr | kMetarIfr | kMetarValid},
        {"1/2SM VV007", 50, 700, kMetarLifr | kMetarIfr | kMetarValid},
        {"1600 OVC023", 99, 2300, kMetarLifr | kMetarMvfr | kMetarValid},
        {"9999 OVC050", 621, 5000, kMetarVfr | kMetarValid},
        {"M1/4SM OVC050", 25, 5000, kMetarLifr | kMetarVfr | kMetarValid},
        {"P6SM OVC050", 99999, 5000, kMetarVfr},
        {"CAVOK", 100000, 99999, kMetarVfr},
        {"10SM BKN004", 1000, 400, kMetarLifr | kMetarVfr | kMetarValid},
        {"10SM OVC008", 1000, 800, kMetarIfr | kMetarVfr | kMetarValid},
        {"10SM BKN029", 1000, 2900, kMetarMvfr | kMetarVfr | kMetarValid},
        {"10SM BKN030", 1000, 3000, kMetarVfr | kMetarValid},
        {"10SM SCT010", 1000, 100000, kMetarVfr | kMetarValid},
        {"10SM CLR", 1000, 100000, kMetarVfr | kMetarValid},
        {"10SM OVC020 VV005", 1000, 500, kMetarIfr | kMetarVfr | kMetarValid},
        {"3SM CLR", 300, 100000, kMetarMvfr | kMetarVfr | kMetarValid},
        {"5SM CLR", 500, 100000, kMetarVfr | kMetarValid},
        {"2SM CLR", 200, 100000, kMetarIfr | kMetarVfr | kMetarValid},
        {"CLR", 99999, 100000, kMetarVfr},
    };
    for (const Case& c : cases) {
        const std::string line = std::string("KABC 121153Z 18010KT ") + c.groups + " 12/08 A3012";
        const METAR_RECORD m = Decode(line.c_str(), 2);
        EXPECT_EQ(+m.bvis, c.bvis) << c.groups;
        EXPECT_EQ(+m.clng, c.clng) << c.groups;
        EXPECT_EQ(+m.flags, c.flags) << c.groups;
    }
}

TEST_F(Metar, OverlongGroupsAreLoggedAndDropped) {
    // Both lists are too long for their fields. The seven weather groups need 37 characters plus 6
    // spaces, 43 in all, and the seven cloud groups need 42 plus 6, 48 in all, against a limit of
    // 38.
    const METAR_RECORD m = Decode("KABC 121153Z 18010KT 10SM +TSRAGR -SHRASN BCFGBR VCSHRA FZFGXX +FC HZ "
                                  "FEW010 SCT020 BKN030 OVC040 FEW050 SCT060 OVC070 12/08 A3012", 2);
    EXPECT_LE(std::strlen(m.wthr), 38u);
    EXPECT_LE(std::strlen(m.clds), 38u);
    const std::string log = Log();
    EXPECT_NE(log.find("WX: tmmwg ("), std::string::npos) << log;
    EXPECT_NE(log.find("WX: tmmcg (KABC"), std::string::npos) << log;
}

TEST_F(Metar, RecordPrinterLogsEveryField) {
    const METAR_RECORD m = Decode("METAR KSEA 121153Z 18010KT 10SM BKN250 12/08 A3012 RMK AO2", 1);
    WX_LogMetarRecord(&m);
    const std::string log = Log();
    // The leading space and the newline pin the whole field, so " bvis = 1000" cannot match a
    // longer number. The flags value is kMetarVfr and kMetarValid together, as 10SM under BKN250
    // gives.
    for (const char* want : {" type = ME\n", " icao = KSEA\n", " visi = 10SM\n", " bvis = 1000\n",
                             " clng = 25000\n", " baro = A3012\n", " rmrk = RMK AO2\n", " flags = 0x220000\n"})
        EXPECT_NE(log.find(want), std::string::npos) << want;
}

// ---- station tables ----

TEST_F(Metar, StationTableStoresReplacesAndFills) {
    WX_STATION_TABLE& t = G_Wx.metar;
    WX_StoreStation(17, &t, "first");
    WX_StoreStation(17, &t, "second");
    EXPECT_EQ(t.count, 1);
    EXPECT_STREQ(WX_FindStation(17, &t), "second");
    EXPECT_EQ(WX_StationEntry(17, &t), 0);
    EXPECT_EQ(WX_StationEntry(18, &t), -1);
    // A stored line is cut to 179 characters, whatever length is passed in.
    const std::string longLine(250, 'x');
    WX_StoreStation(18, &t, longLine.c_str());
    EXPECT_EQ(std::strlen(WX_FindStation(18, &t)), 179u);
    // Stations 17 and 18 already hold two entries, so only the first kWxStations - 2 fillers fit.
    // The last two are dropped and the count stops at the limit.
    for (int i = 0; i < kWxStations; ++i) WX_StoreStation(1000 + i, &t, "filler");
    EXPECT_EQ(t.count, kWxStations);
    EXPECT_EQ(WX_FindStation(1000 + kWxStations - 1, &t), nullptr) << "no room for a new station";
    WX_StoreStation(17, &t, "third");
    EXPECT_STREQ(WX_FindStation(17, &t), "third") << "an existing station is still replaced";
    // Clearing ends the lookups but leaves the text alone. Station 17 was stored first and has
    // entry 0, which is why its last line is still found in lines[0].
    WX_ClearStations(&t);
    EXPECT_EQ(WX_FindStation(17, &t), nullptr);
    EXPECT_STREQ(t.lines[0], "third") << "the lines stay in memory";
}

TEST_F(Metar, XmRecordsSplitAtNulAnd179Characters) {
    LoadStations({"KABC", "KXYZ"});
    // The prefix is 11 characters long, so the first record takes 168 of the 180 letters to reach
    // 179. The next letter is dropped, and the 11 that remain start the second record, in which
    // KXYZ is still found as the station.
    const std::string over = "METAR KABC " + std::string(180, 'a') + "METAR KXYZ 121153Z";
    std::vector<uint8_t> p = TextProduct(kWxTypeMetar, {}, "");
    p.insert(p.end(), {0, 0});  // NULs before a record are skipped
    // A record without an identifier adds no station, so the count below stays at 2.
    const std::string rest = "METAR";  // the type word alone
    for (const std::string& r : {over, rest}) {
        p.insert(p.end(), r.begin(), r.end());
        p.push_back(0);
    }
    Feed(WX_MetarHandler, p);
    EXPECT_EQ(G_Wx.metar.count, 2);
    const char* abc = WX_FindStation(MapFindIdent("KABC"), &G_Wx.metar);
    ASSERT_NE(abc, nullptr);
    EXPECT_EQ(std::strlen(abc), 179u);
    // Character 180 is dropped; 181 on form a record of their own.
    const char* xyz = WX_FindStation(MapFindIdent("KXYZ"), &G_Wx.metar);
    ASSERT_NE(xyz, nullptr);
    EXPECT_STREQ(xyz, (std::string(11, 'a') + "METAR KXYZ 121153Z").c_str());
}

TEST_F(Metar, StationHelpersWithoutCallers) {
    struct Case {
        int32_t code, current, source;
    };
    // Codes 1 and 2 name their source whatever device is current. Code 3 switches to the other
    // one: from 1 to 2, and from 2 or 0 to 1. Codes outside 1 to 3 give 0.
    for (const Case& c : {Case{1, 2, 1}, Case{2, 1, 2}, Case{3, 1, 2}, Case{3, 2, 1}, Case{3, 0, 1}, Case{0, 1, 0},
                          Case{4, 1, 0}}) {
        G_mapWeatherDevice = c.current;
        EXPECT_EQ(WX_SourceForKey(c.code), c.source) << c.code << " " << c.current;
    }
    G_modules[MOD_WX].hwMode = INTERNAL;
    G_modules[MOD_ADSB].hwMode = INTERNAL;
    EXPECT_EQ(WX_FreshStatusSources(), 0) << "no status yet";
    G_Wx.xmStatusCount = 1;
    // The result is a bit mask, 1 for XM and 2 for FIS-B. An age of exactly 10 * 32768 ticks still
    // counts as fresh and one tick more does not, so this check relies on GetNowTicks standing
    // still between the calls.
    G_Wx.xmStatusTick = GetNowTicks() - 10 * 32768;
    G_Wx.fisbStatusCount = 1;
    G_Wx.fisbStatusTick = GetNowTicks() - 10 * 32768 - 1;
    EXPECT_EQ(WX_FreshStatusSources(), 1);
    G_Wx.fisbStatusTick = GetNowTicks();
    EXPECT_EQ(WX_FreshStatusSources(), 3);
    // A module that is offline drops out of the mask even though its last status is still recent.
    G_modules[MOD_WX].hwMode = OFFLINE;
    EXPECT_EQ(WX_FreshStatusSources(), 2);
    ResetNetState();
}

// ---- airport weather marks ----

class MetarMarks : public Metar {
protected:
    void SetUp() override {
        Metar::SetUp();
        // KUNK is left out on purpose: it is placed in the map square below but has no entry in
        // the database.
        LoadStations({"CYVR", "KGSO", "KHRJ", "KHVS", "KJFK", "KNOM"});
        for (MAP_SQUARE& sq : G_mapCache) sq.numAirports = 0;
        MAP_SQUARE& sq = G_mapCache[7];
        const char* idents[] = {"KGSO", "KHRJ", "KHVS", "CYVR", "KJFK", "KNOM", "KUNK"};
        sq.numAirports = 7;
        for (uint32_t i = 0; i < sq.numAirports; ++i) {
            MAP_AIRPORT& a = sq.airports[i];
            // The airport is zeroed first because memcpy brings no terminator with the identifier.
            // Starting with kAptTowered shows that marking leaves unrelated bits alone.
            a = MAP_AIRPORT{};
            std::memcpy(a.ident, idents[i], std::strlen(idents[i]));
            a.aptFlags = kAptTowered;
        }
    }
    void TearDown() override {
        for (MAP_SQUARE& sq : G_mapCache) sq.numAirports = 0;
        Metar::TearDown();
    }
    // The index follows the idents list in SetUp, so 0 is KGSO, 3 is CYVR and 4 is KJFK.
    static uint32_t Flags(int i) { return G_mapCache[7].airports[i].aptFlags; }
};

TEST_F(MetarMarks, CategoriesTafAndChanges) {
    G_mapWeatherDevice = 1;
    const std::vector<std::string> metars = {
        "KGSO 272154Z 23004KT 10SM BKN060 BKN075 BKN250 09/02 A2993 RMK AO2",
        "KHRJ 272210Z AUTO 00000KT 1 1/2SM BR OVC003 08/ A3000 RMK AO2",
        "KHVS 272215Z AUTO VRB05KT 10SM OVC005 10/10 A3000 RMK AO2",
        "CYVR 272200Z 09005KT 15SM FEW020 05/03 A3001",
        "KNOM 272200Z 09005KT P6SM FEW020 05/03 A3001",
    };
    Feed(WX_MetarHandler, TextProduct(kWxTypeMetar, metars, "METAR "));
    Feed(WX_TafHandler, TextProduct(kWxTypeTaf, {"KJFK 090315Z 0903/1006 27007KT P6SM SCT250"}, "TAF "));
    WX_MarkAirports();
    EXPECT_EQ(Flags(0), kAptTowered | kMetarVfr | kMetarValid);
    // An airport carries one category only, the most restrictive. KHRJ has IFR visibility at 1
    // 1/2SM and an LIFR ceiling at 300 feet, and only LIFR is marked.
    EXPECT_EQ(Flags(1), kAptTowered | kMetarLifr | kMetarValid);
    EXPECT_EQ(Flags(2), kAptTowered | kMetarIfr | kMetarValid);
    EXPECT_EQ(Flags(3), kAptTowered) << "CYVR is never marked";
    EXPECT_EQ(Flags(4), kAptTowered | kTafPresent);
    EXPECT_EQ(Flags(5), kAptTowered | kMetarVfr) << "P6SM: category, not valid";
    EXPECT_EQ(Flags(6), kAptTowered) << "unknown to the map database";

    // Storing a report does not touch the map. The next WX_MarkAirports pass applies it, and has
    // to take away the old VFR bit as well as set the new one.
    WX_StoreStation(MapFindIdent("KGSO"), &G_Wx.metar, "METAR KGSO 272254Z 23004KT 2SM BR OVC008 09/02 A2993");
    WX_MarkAirports();
    EXPECT_EQ(Flags(0), kAptTowered | kMetarIfr | kMetarValid) << "VFR to IFR after the next pass";

    WX_ClearAirportMarks();
    EXPECT_EQ(Flags(0), kAptTowered | kMetarIfr) << "the category stays until the next pass";
    WX_ClearStations(&G_Wx.metar);
    WX_MarkAirports();
    EXPECT_EQ(Flags(1) & kMetarValid, 0u);
}

TEST_F(MetarMarks, TafFromTheTestDataSetsTheTafMark) {
    const std::vector<std::string> tafs = DataLines("metar/taf.txt");
    if (tafs.empty()) GTEST_SKIP() << "COCKPIT_TESTDATA_DIR not set: no TAF reports";
    Feed(WX_TafHandler, TextProduct(kWxTypeTaf, tafs, "TAF "));
    EXPECT_EQ(G_Wx.taf.valid, 1);
    WX_MarkAirports();
    // These two checks depend on the data file, which must hold a TAF for KJFK and none for KGSO.
    EXPECT_EQ(Flags(4), kAptTowered | kTafPresent);
    EXPECT_EQ(Flags(0), kAptTowered);
}

}  // namespace
