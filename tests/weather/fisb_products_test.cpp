// The FIS-B product handlers (NEXRAD blocks, METAR, TAF, ground stations),
// the block numbering and the single-report parser.
#include <algorithm>
#include <limits>

#include "tests/weather/wxstore_fixture.h"
#include "tests/weather/fisb_fixture.h"

namespace {

using Block = FisbBlockSpec;

// A text product: the count, then each record NUL-padded to 180 bytes.
std::vector<uint8_t> Text(const std::vector<std::string>& records, int32_t count = -1) {
    std::vector<uint8_t> p(4, 0);
    // A negative count stands for the real number of records. Passing another value lets a test
    // make the count disagree with the data.
    const int32_t c = count < 0 ? static_cast<int32_t>(records.size()) : count;
    std::memcpy(p.data(), &c, 4);
    for (const std::string& r : records) {
        std::vector<uint8_t> rec(kFisbTextRecord, 0);
        // Text longer than the record is cut to fit and then has no NUL in it, which the METAR
        // test uses on purpose.
        std::memcpy(rec.data(), r.data(), std::min(r.size(), rec.size()));
        p.insert(p.end(), rec.begin(), rec.end());
    }
    return p;
}

using FisbProducts = WxStoreTest;

TEST_F(FisbProducts, NexradSizeMustMatchExactly) {
    // The size is 12 for the header, 2 * 12 for the blocks and 128 for the one bin array: 164
    // bytes. The second block has 0xFFFF as its index and so needs no array.
    std::vector<uint8_t> p = FisbNexradProduct({{450 * 600 + 10, 0, 0}, {450 * 600 + 11, 0, 0xFFFF}}, {0});
    ASSERT_EQ(p.size(), 164u);
    Feed(FISB_NexradHandler, p);
    EXPECT_EQ(G_Wx.nexradValid, 1);
    EXPECT_EQ(G_Wx.nexradChanged, 1);
    EXPECT_EQ(G_Wx.nexradStamp.sec, 1737900100u);
    EXPECT_EQ(G_Wx.nexradTime.sec, 1737900100u);
    // The product is kept as received, header included.
    EXPECT_EQ(std::memcmp(G_wxNexradCells, p.data(), p.size()), 0);

    G_Wx.nexradChanged = 0;
    p.push_back(0);
    // The later time would show in the stamp if the refused product had touched the state.
    Feed(FISB_NexradHandler, p, 1737900200);
    EXPECT_EQ(Count(Log(), "WARNING: FIS-B NEXRAD dataSz:164 > length:165\n"), 1u);
    EXPECT_EQ(G_Wx.nexradChanged, 0) << "refused: nothing changes";
    EXPECT_EQ(G_Wx.nexradStamp.sec, 1737900100u);
}

TEST_F(FisbProducts, NexradExtremesAreRefused) {
    // The lengths are chosen so that each case meets one particular check. With n = 1 and m = 0,
    // 24 bytes is exactly 12 + 12, so the size formula holds and a minimum length has to refuse
    // it; the 36-byte products of the box test are accepted.
    struct Case {
        const char* what;
        uint32_t n, m;
        size_t length;
    } cases[] = {
        // 12 + 12 + 128 m is 152 in 32 bits for m = 2^25 + 1.
        {"m wrapping 32 bits", 1, 0x02000001u, 152},
        {"m at its top", 0, 0xFFFFFFFFu, 12 + 128},
        {"n above 32768", 32769, 0, 12 + 12 * 32769},
        {"too short", 1, 0, 24},
        {"larger than the cells", 32768, 36000, 12 + 12 * 32768 + 128 * 36000},
    };
    for (const Case& c : cases) {
        // The state is cleared for each case, so a valid flag can come only from the product just
        // fed.
        ResetWxState();
        std::vector<uint8_t> p(c.length, 0);
        const uint32_t magic = kFisbNexradMagic;
        std::memcpy(p.data(), &magic, 4);
        std::memcpy(p.data() + 4, &c.n, 4);
        std::memcpy(p.data() + 8, &c.m, 4);
        Feed(FISB_NexradHandler, p);
        EXPECT_EQ(G_Wx.nexradValid, 0) << c.what;
    }
    // The logged size is 2^32 + 152. A 32-bit sum would have come to 152, matched the length and
    // let the product through with a huge m.
    EXPECT_EQ(Count(Log(), "WARNING: FIS-B NEXRAD dataSz:4294967448 > length:152\n"), 1u) << Log();
    // This product is sound apart from its first byte, so the refusal comes from the magic alone.
    std::vector<uint8_t> p = FisbNexradProduct({{1, 0, 0}}, {0});
    p[0] = 0x23;
    Feed(FISB_NexradHandler, p);
    EXPECT_EQ(G_Wx.nexradValid, 0) << "wrong magic";
}

TEST_F(FisbProducts, NexradBoxLeavesOutCloseRangeBlocks) {
    // Flag 4 marks a close-range block. With no other kind present the box stays all zero, though
    // the product is valid.
    Feed(FISB_NexradHandler, FisbNexradProduct({{450 * 600 + 10, 4, 0}, {450 * 615 + 350, 4, 0}}, {}));
    EXPECT_EQ(G_Wx.nexradValid, 1);
    EXPECT_EQ(G_Wx.nexradBox.latMin, 0);
    EXPECT_EQ(G_Wx.nexradBox.latMax, 0);
    EXPECT_EQ(G_Wx.nexradBox.lonMin, 0);
    EXPECT_EQ(G_Wx.nexradBox.lonMax, 0);

    Feed(FISB_NexradHandler, FisbNexradProduct({{450 * 600 + 10, 0, 0}, {450 * 615 + 350, 1, 0}, {450 * 700, 4, 0}}, {}));
    // The box is in 1/180 degree and spans the block corners, not their full extents: bands 600
    // and 615 give 40 and 41 degrees, columns 10 and 350 give 8 and -80. The close-range block in
    // band 700 would have pushed latMax to 8400.
    EXPECT_EQ(G_Wx.nexradBox.latMin, 40 * 180);
    EXPECT_EQ(G_Wx.nexradBox.latMax, 41 * 180);
    EXPECT_EQ(G_Wx.nexradBox.lonMin, -80 * 180);
    EXPECT_EQ(G_Wx.nexradBox.lonMax, 8 * 180);
}

TEST_F(FisbProducts, BlockCorners) {
    double lat = 0.0, lon = 0.0;
    // A band is 1/15 degree high and a column 0.8 degree wide, counted eastward from 0. Column 350
    // is at 280 degrees, which becomes -80; column 225 falls on 180 and is not turned over. Either
    // output pointer may be null.
    FISB_BlockCorner(450 * 600 + 10, &lat, &lon);
    EXPECT_DOUBLE_EQ(lat, 40.0);
    EXPECT_DOUBLE_EQ(lon, 8.0);
    FISB_BlockCorner(450 * 601 + 10, &lat, nullptr);
    EXPECT_NEAR(lat, 40.0667, 1e-4) << "the block's north edge";
    FISB_BlockCorner(450 * 600 + 350, nullptr, &lon);
    EXPECT_NEAR(lon, -80.0, 1e-9);
    FISB_BlockCorner(450 * 600 + 225, nullptr, &lon);
    EXPECT_NEAR(lon, 180.0, 1e-9) << "180 itself stays east";

    // Converters without a caller in the display.
    EXPECT_EQ(FISB_BlockNumber(37.3, -121.9), 559 * 450 + 297);
    // 62 * 15 is band 930, and -150 is 210 degrees east, where 210 / 0.8 = 262.5 drops to column
    // 262.
    EXPECT_EQ(FISB_BlockNumber(62.0, -150.0), 930 * 450 + 2 * 131);
    EXPECT_EQ(FISB_BlockNumber(-10.0, -100.0), -1);
    EXPECT_EQ(FISB_BlockNumber(10.0, 10.0), -1);
    // NaN compares false with every bound, so a range check that looks for values outside the
    // limits would let it pass.
    EXPECT_EQ(FISB_BlockNumber(std::numeric_limits<double>::quiet_NaN(), -100.0), -1);
    // The place in a group of 5 by 5 comes from the remainders: column 13 leaves 3 and band 602
    // leaves 2.
    EXPECT_EQ(FISB_BlockInGroup(450 * 602 + 13), 3 + 5 * 2);
    uint32_t around[25];
    // The 25 numbers run west to east and south to north, with the block itself at index 12.
    // Columns wrap within the band: 449 + 2 gives column 1, not a block of the next band.
    FISB_BlocksAround(450 * 600 + 449, around);
    EXPECT_EQ(around[0], 450u * 598 + 447);
    EXPECT_EQ(around[12], 450u * 600 + 449);
    EXPECT_EQ(around[14], 450u * 600 + 1) << "wraps east of column 449";
    EXPECT_EQ(around[24], 450u * 602 + 1);
}

TEST_F(FisbProducts, TafRecords) {
    LoadStations({"KSJC", "KSFOABCD", "KOAK"});
    // 183 bytes is one short of the count and a single record, 4 + 180.
    Feed(FISB_TafHandler, std::vector<uint8_t>(183, 0));
    EXPECT_EQ(Count(Log(), "WARNING: Parse TAF too small 183\n"), 1u);
    EXPECT_EQ(G_Wx.taf.valid, 1) << "marked valid all the same";
    EXPECT_EQ(G_Wx.taf.stamp.sec, 1737900100u);
    EXPECT_EQ(G_Wx.taf.productTime.sec, 1737900100u);
    EXPECT_EQ(G_Wx.taf.count, 0);

    // A 9-character field is looked up by its first 8; an unknown station is
    // skipped; a record not starting "FT " ends the walk.
    Feed(FISB_TafHandler, Text({"FT KSJC 151130Z 1512/1612 31012KT P6SM FEW200", "FT KSFOABCDE 151130Z",
                                "FT KXXX 151130Z", "XX KOAK 151130Z", "FT KOAK 151130Z"}));
    // KSJC and the shortened KSFOABCD are stored. KXXX is passed over without ending the walk,
    // while the "XX " record ends it, so the KOAK line after it is not reached.
    EXPECT_EQ(G_Wx.taf.count, 2);
    ASSERT_NE(WX_FindStation(MapFindIdent("KSJC"), &G_Wx.taf), nullptr);
    EXPECT_STREQ(WX_FindStation(MapFindIdent("KSJC"), &G_Wx.taf), "FT KSJC 151130Z 1512/1612 31012KT P6SM FEW200");
    EXPECT_NE(WX_FindStation(MapFindIdent("KSFOABCD"), &G_Wx.taf), nullptr);
    EXPECT_EQ(WX_FindStation(MapFindIdent("KOAK"), &G_Wx.taf), nullptr);

    // Count 1 stops after the first record; a first record without "FT " stores none.
    ResetWxState();
    Feed(FISB_TafHandler, Text({"FT KOAK 1", "FT KSJC 2"}, 1));
    EXPECT_EQ(G_Wx.taf.count, 1);
    ResetWxState();
    Feed(FISB_TafHandler, Text({"KOAK 1", "FT KSJC 2"}));
    EXPECT_EQ(G_Wx.taf.count, 0);
    EXPECT_EQ(G_Wx.taf.valid, 1);
    // Six short products have been fed by now, the 183-byte one included. The log holds four
    // warnings, so the limit carries on across the calls of ResetWxState.
    for (int i = 0; i < 5; ++i) Feed(FISB_TafHandler, {});
    EXPECT_EQ(Count(Log(), "WARNING: Parse TAF too small"), 4u) << "the first 4 times";
}

TEST_F(FisbProducts, MetarRecords) {
    LoadStations({"KSJC", "KOAK"});
    // A leading space gives an empty identifier; a short last record is not read.
    std::vector<uint8_t> p = Text({"KSJC 151153Z 31008KT 10SM CLR 18/06 A3012", " KOAK 151153Z", "KOAK 151153Z"}, 5);
    // The count says 5, but only three whole records precede these 100 bytes. The walk has to stop
    // at the data's end whatever the count says.
    p.insert(p.end(), 100, 'K');
    Feed(FISB_MetarHandler, p);
    EXPECT_EQ(G_Wx.metar.valid, 1);
    // Unlike a bad TAF record, the one with the empty identifier does not end the walk, and the
    // KOAK line behind it is stored.
    EXPECT_EQ(G_Wx.metar.count, 2);
    EXPECT_STREQ(WX_FindStation(MapFindIdent("KSJC"), &G_Wx.metar), "KSJC 151153Z 31008KT 10SM CLR 18/06 A3012");
    // Records accumulate: a station's line is replaced.
    Feed(FISB_MetarHandler, Text({"KSJC 151253Z"}));
    EXPECT_EQ(G_Wx.metar.count, 2);
    EXPECT_STREQ(WX_FindStation(MapFindIdent("KSJC"), &G_Wx.metar), "KSJC 151253Z");
    // A record without a NUL keeps 179 characters.
    Feed(FISB_MetarHandler, Text({"KOAK " + std::string(200, 'x')}));
    // Text() cuts the 205 characters to a full 180-byte record; the store gives up the last one
    // for the NUL.
    EXPECT_EQ(std::strlen(WX_FindStation(MapFindIdent("KOAK"), &G_Wx.metar)), 179u);

    ResetWxState();
    // Four bytes of 1 read as a count of 16843009 with no record behind it, so the length has to
    // bound the loop.
    Feed(FISB_MetarHandler, std::vector<uint8_t>(4, 1));
    EXPECT_EQ(G_Wx.metar.valid, 1) << "even without records";
}

TEST_F(FisbProducts, GroundStations) {
    std::vector<uint8_t> p(kFisbGndStnSize, 0);
    const int32_t count = 2;
    const float lat = 37.3f, lon = -121.9f;
    const uint32_t heard = 1737900000;
    std::memcpy(p.data(), &count, 4);
    // Records are 20 bytes long, so the second starts at 4 + 20; its longitude is at +4 and its
    // time at +16. Filling the second record rather than the first also checks the stride.
    std::memcpy(p.data() + 4 + 20, &lat, 4);
    std::memcpy(p.data() + 4 + 24, &lon, 4);
    std::memcpy(p.data() + 4 + 36, &heard, 4);
    Feed(FISB_GndStnHandler, std::vector<uint8_t>(p.begin(), p.end() - 1));
    EXPECT_EQ(G_adsbLink.groundCount, 0) << "203 bytes: nothing";
    p.push_back(0xEE);  // bytes past the table are not read
    Feed(FISB_GndStnHandler, p);
    EXPECT_EQ(G_adsbLink.groundCount, 2);
    float got = 0.0f;
    uint32_t t = 0;
    std::memcpy(&got, G_adsbLink.groundTable[1] + 4, 4);
    std::memcpy(&t, G_adsbLink.groundTable[1] + 16, 4);
    EXPECT_EQ(got, lon);
    EXPECT_EQ(t, heard);
    // The table is global, so it is emptied here for the tests that follow.
    G_adsbLink.groundCount = 0;
    std::memset(G_adsbLink.groundTable, 0, sizeof G_adsbLink.groundTable);
}

TEST_F(FisbProducts, SingleTextReports) {
    LoadStations({"KSJC"});
    // Room for 8 identifier characters and the NUL.
    char ident[9];
    // The result is 1 for a METAR, 2 for a TAF and 0 for anything else, null included. The leading
    // word is dropped from a stored METAR and replaced by "FT " for a TAF, giving the same form as
    // the records of the product handlers.
    EXPECT_EQ(FISB_ParseTextReport("METAR KSJC 151153Z 31008KT", ident), 1);
    EXPECT_STREQ(ident, "KSJC");
    EXPECT_STREQ(WX_FindStation(MapFindIdent("KSJC"), &G_Wx.metar), "KSJC 151153Z 31008KT");
    EXPECT_EQ(FISB_ParseTextReport("TAF KSJC 151130Z", ident), 2);
    EXPECT_STREQ(WX_FindStation(MapFindIdent("KSJC"), &G_Wx.taf), "FT KSJC 151130Z");
    EXPECT_EQ(FISB_ParseTextReport("PIREP KSJC", ident), 0);
    EXPECT_EQ(FISB_ParseTextReport(nullptr, ident), 0);
}

}  // namespace
