// The UAT uplink decoder and the FIS-B products of the stand-in server: the
// 704 uplinks of the shared dump978 capture against its reference summary,
// then crafted and damaged uplinks, text reports and graphics descriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/uat_sample.h"
#include "tools/uat/products.h"
#include "tools/uat/uplink.h"

namespace {

std::string FisbDir() { return uatsample::Dir(); }

#define SKIP_WITHOUT_SAMPLE() \
    if (!uatsample::Present()) GTEST_SKIP() << "the shared FIS-B test data is absent (COCKPIT_TESTDATA_DIR)"

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The capture decoded into one set of products.
struct Sample {
    std::vector<std::vector<uint8_t>> payloads;  // the APDUs point into them
    std::vector<UAT_UPLINK> uplinks;
    UatProducts products;
};
const Sample& DecodedSample() {
    static Sample* s = [] {
        auto* d = new Sample;
        d->payloads = uatsample::Payloads();
        for (const std::vector<uint8_t>& p : d->payloads) {
            UAT_UPLINK u;
            EXPECT_TRUE(UAT_DecodeUplink(p.data(), p.size(), &u));
            d->products.AddUplink(u, 1000);
            d->uplinks.push_back(u);
        }
        return d;
    }();
    return *s;
}

// Records of a text product, each up to its first NUL.
std::vector<std::string> TextRecords(const std::vector<uint8_t>& product) {
    std::vector<std::string> out;
    const uint32_t count = Le32(product.data());
    EXPECT_EQ(product.size(), 4 + count * kUatTextRecord);
    for (uint32_t i = 0; i < count; ++i) {
        const char* r = reinterpret_cast<const char*>(product.data() + 4 + i * kUatTextRecord);
        out.emplace_back(r, strnlen(r, kUatTextRecord));
        EXPECT_LT(out.back().size(), kUatTextRecord);
    }
    return out;
}

// Great-circle distance in NM.
double DistanceNm(double lat1, double lon1, double lat2, double lon2) {
    const double r = M_PI / 180;
    const double a = std::sin((lat2 - lat1) * r / 2), b = std::sin((lon2 - lon1) * r / 2);
    const double h = a * a + std::cos(lat1 * r) * std::cos(lat2 * r) * b * b;
    return 2 * std::asin(std::sqrt(h)) * 180 / M_PI * 60;
}

}  // namespace

TEST(UatSample, ProductIdsAndGroundStationAsTheSummary) {
    SKIP_WITHOUT_SAMPLE();
    const Sample& s = DecodedSample();
    ASSERT_EQ(s.uplinks.size(), 704u);
    const std::map<int, unsigned long> expected = {{8, 64}, {11, 2}, {12, 2}, {13, 71}, {63, 200}, {413, 224}};
    EXPECT_EQ(s.products.ProductCounts(), expected);
    // Per uplink: the frame count and product ids of the summary's line.
    std::istringstream summary(testsupport::ReadFile(FisbDir() + "/dump978-sample-data.uplink-summary.txt"));
    std::string line;
    size_t n = 0;
    while (std::getline(summary, line)) {
        if (line.empty() || line[0] == '#') continue;
        ASSERT_LT(n, s.uplinks.size());
        const UAT_UPLINK& u = s.uplinks[n++];
        std::string ids;
        for (const UAT_APDU& a : u.apdus) ids += (ids.empty() ? "" : ",") + std::to_string(a.productId);
        EXPECT_NE(line.find("products=" + (ids.empty() ? std::string("-") : ids)), std::string::npos) << line;
        EXPECT_NE(line.find("slot=" + std::to_string(u.station.slot) + " "), std::string::npos) << line;
        EXPECT_NEAR(u.station.lat, 37.3227, 5e-5);
        EXPECT_NEAR(u.station.lon, -121.7550, 5e-5);
        EXPECT_EQ(u.station.tisbSite, 11);
        EXPECT_FALSE(u.station.positionValid);
    }
    EXPECT_EQ(n, 704u);
    // One ground station, heard with every uplink.
    const std::vector<uint8_t> g = s.products.GroundStations();
    ASSERT_EQ(g.size(), kUatGroundStationSize);
    EXPECT_EQ(Le32(g.data()), 1u);
    float lat, lon;
    std::memcpy(&lat, g.data() + 4, 4);
    std::memcpy(&lon, g.data() + 8, 4);
    EXPECT_NEAR(lat, 37.3227, 1e-4);
    EXPECT_NEAR(lon, -121.7550, 1e-4);
    EXPECT_EQ(Le32(g.data() + 16), 704u);
    EXPECT_EQ(Le32(g.data() + 20), 1000u);
}

TEST(UatSample, AMetarRecordForEachMetarStationAndATafRecordForEachTaf) {
    SKIP_WITHOUT_SAMPLE();
    const Sample& s = DecodedSample();
    std::set<std::string> metars, tafs;
    std::istringstream summary(testsupport::ReadFile(FisbDir() + "/dump978-sample-data.uplink-summary.txt"));
    std::string word;
    while (summary >> word) {
        if (word.rfind("text_reports=", 0) != 0) continue;
        std::istringstream reports(word.substr(13));
        std::string r;
        while (std::getline(reports, r, ',')) {
            const size_t at = r.find('@');
            if (r.substr(0, at) == "METAR") metars.insert(r.substr(at + 1));
            if (r.substr(0, 3) == "TAF") tafs.insert(r.substr(at + 1));
        }
    }
    ASSERT_GT(metars.size(), 100u);
    ASSERT_GT(tafs.size(), 10u);
    std::map<std::string, std::string> metarRecords, tafRecords;
    for (const std::string& r : TextRecords(s.products.Metar())) metarRecords[r.substr(0, r.find(' '))] = r;
    for (const std::string& r : TextRecords(s.products.Taf())) {
        ASSERT_EQ(r.substr(0, 3), "FT ");
        tafRecords[r.substr(3, r.find(' ', 3) - 3)] = r;
    }
    for (const std::string& station : metars) {
        ASSERT_TRUE(metarRecords.count(station)) << station;
        // The station, then the report itself: its time, no type word.
        const std::string& r = metarRecords[station];
        EXPECT_EQ(r.find("METAR"), std::string::npos) << r;
        EXPECT_EQ(r[station.size() + 7], 'Z') << r;
    }
    for (const std::string& station : tafs) EXPECT_TRUE(tafRecords.count(station)) << station;
}

TEST(UatSample, FirstUplinksWindsTextAsTheReference) {
    SKIP_WITHOUT_SAMPLE();
    // The reference text: the lines after " Text:" up to the blank line.
    std::istringstream ref(testsupport::ReadFile(FisbDir() + "/dump978-sample-data.first5-decoded.txt"));
    std::string line, expected;
    bool in = false;
    while (std::getline(ref, line)) {
        if (!in) {
            in = line == " Text:";
            continue;
        }
        if (line.empty()) break;
        expected += line + "\n";
    }
    ASSERT_FALSE(expected.empty());
    const UAT_UPLINK& first = DecodedSample().uplinks.at(0);
    ASSERT_EQ(first.apdus.size(), 5u);
    const UAT_APDU& a = first.apdus[4];
    EXPECT_EQ(a.productId, 413);
    EXPECT_EQ(a.hour, 2);
    EXPECT_EQ(a.minute, 6);
    const std::vector<UAT_TEXT_REPORT> reports = UAT_TextReports(UAT_DecodeDlac(a.data, a.size));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, "WINDS");
    EXPECT_EQ(reports[0].location, "BCE");
    EXPECT_EQ(reports[0].time, "250000Z");
    EXPECT_EQ(reports[0].text, expected);
}

TEST(UatSample, EveryNexradBlockWithin300NmOfTheGroundStation) {
    SKIP_WITHOUT_SAMPLE();
    const std::vector<uint8_t> p = DecodedSample().products.Nexrad();
    ASSERT_GE(p.size(), 12u);
    EXPECT_EQ(Le32(p.data()), kUatNexradMagic);
    const uint32_t n = Le32(p.data() + 4), m = Le32(p.data() + 8);
    ASSERT_EQ(p.size(), 12 + 12ull * n + 128ull * m);
    // The capture's NEXRAD APDUs are lists of empty blocks only: no echoes
    // over California that night.
    ASSERT_GT(n, 100u);
    uint32_t withBins = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = p.data() + 12 + 12 * i;
        double lat, lon;
        UAT_BlockCorner(Le32(r), &lat, &lon);
        // The block's centre: 4 arc minutes by 0.8 degree.
        EXPECT_LT(DistanceNm(37.3227, -121.7550, lat + 1.0 / 30, lon + 0.4), 300.0) << Le32(r);
        EXPECT_EQ(r[4] & kUatConusFlag, 0);  // the sample has regional NEXRAD only
        EXPECT_EQ(r[5], 63);
        const uint16_t index = static_cast<uint16_t>(r[6] | r[7] << 8);
        if (index == 0xFFFF) continue;
        ASSERT_LT(index, m);
        ++withBins;
    }
    EXPECT_EQ(withBins, m);
}

// ---- crafted uplinks

namespace {

// An uplink payload with the given information frames (type 0 unless given).
std::vector<uint8_t> Uplink(const std::vector<std::vector<uint8_t>>& frames, int type = 0) {
    std::vector<uint8_t> p(kUatUplinkPayload, 0);
    const uint8_t header[8] = {0x35, 0x14, 0xc9, 0x52, 0xd6, 0x5c, 0xa7, 0xb0};
    std::memcpy(p.data(), header, 8);
    size_t at = 8;
    for (const std::vector<uint8_t>& f : frames) {
        p[at] = static_cast<uint8_t>(f.size() >> 1);
        p[at + 1] = static_cast<uint8_t>((f.size() & 1) << 7 | type);
        std::memcpy(p.data() + at + 2, f.data(), f.size());
        at += 2 + f.size();
    }
    return p;
}

// An APDU of product id with time option 0 at 12:34, then data.
std::vector<uint8_t> Apdu(int id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> a = {static_cast<uint8_t>(id >> 6), static_cast<uint8_t>((id & 0x3F) << 2),
                              static_cast<uint8_t>(12 << 2 | 34 >> 4), static_cast<uint8_t>((34 & 15) << 4)};
    a.insert(a.end(), data.begin(), data.end());
    return a;
}

// DLAC bytes of a text (characters of the table only; '\t' then a count).
std::vector<uint8_t> Dlac(const std::string& text) {
    std::vector<int> codes;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z') codes.push_back(c - 'A' + 1);
        else if (c == '\t') codes.push_back(28), codes.push_back(text[++i] - 'A' + 1);
        else if (c == '\x1e') codes.push_back(29);
        else if (c == '\n') codes.push_back(30);
        else codes.push_back(c);  // ' ' .. '?' are their own codes
    }
    codes.push_back(0);
    std::vector<uint8_t> out((codes.size() * 6 + 7) / 8, 0);
    for (size_t i = 0; i < codes.size(); ++i)
        for (int b = 0; b < 6; ++b)
            if (codes[i] >> (5 - b) & 1) out[(i * 6 + b) / 8] |= static_cast<uint8_t>(0x80 >> ((i * 6 + b) % 8));
    return out;
}

std::vector<UAT_NEXRAD_BLOCK> Nexrad(const std::vector<uint8_t>& data, int id = 63) {
    const std::vector<uint8_t> p = Uplink({Apdu(id, data)});
    UAT_UPLINK u;
    EXPECT_TRUE(UAT_DecodeUplink(p.data(), p.size(), &u));
    std::vector<UAT_NEXRAD_BLOCK> blocks;
    if (u.apdus.size() == 1) UAT_DecodeNexrad(u.apdus[0], &blocks);
    return blocks;
}

}  // namespace

TEST(UatUplink, DamagedUplinksEndTheWalkInsideThePayload) {
    UAT_UPLINK u;
    std::vector<uint8_t> p = Uplink({});
    EXPECT_FALSE(UAT_DecodeUplink(p.data(), 431, &u));
    EXPECT_FALSE(UAT_DecodeUplink(nullptr, 432, &u));
    // A frame whose length runs past the payload ends the walk.
    const std::vector<uint8_t> metar = Apdu(413, Dlac("METAR KSJC 250053Z 1\x1e"));
    p = Uplink({metar});
    const size_t at = 8 + 2 + metar.size();
    p[at] = 0xFF;
    p[at + 1] = 0x80;
    ASSERT_TRUE(UAT_DecodeUplink(p.data(), p.size(), &u));
    EXPECT_EQ(u.apdus.size(), 1u);
    // A FIS-B frame of 2 bytes is no APDU; other frame types are counted apart.
    p = Uplink({{0x06, 0x74}});
    ASSERT_TRUE(UAT_DecodeUplink(p.data(), p.size(), &u));
    EXPECT_EQ(u.badApdus, 1);
    p = Uplink({{1, 2, 3}}, 15);
    ASSERT_TRUE(UAT_DecodeUplink(p.data(), p.size(), &u));
    EXPECT_EQ(u.otherFrames, 1);
    EXPECT_TRUE(u.apdus.empty());
    // Frames filling the payload to its last byte.
    p = Uplink({std::vector<uint8_t>(422, 0)}, 15);
    ASSERT_TRUE(UAT_DecodeUplink(p.data(), p.size(), &u));
    EXPECT_EQ(u.frames, 1);
}

TEST(UatUplink, TextReportsBecomeStationRecords) {
    UatProducts products;
    const std::string longTaf = "TAF.AMD KSJC 242320Z 2500/2524 " + std::string(200, '9');
    const std::vector<uint8_t> p =
        Uplink({Apdu(413, Dlac("METAR KSJC 250053Z 31008KT\n\x1eSPECI KSFO 250055Z 1/2SM\x1e")),
                Apdu(413, Dlac("METAR KSJC 250153Z 32010KT\x1e")), Apdu(413, Dlac(longTaf + "\x1e")),
                Apdu(413, Dlac("PIREP SJC 250100Z UA\x1e\x1eWINDS\x1e")),
                Apdu(413, Dlac("WINDS BCE 250000Z  FT\tCA"))});
    UAT_UPLINK u;
    ASSERT_TRUE(UAT_DecodeUplink(p.data(), p.size(), &u));
    ASSERT_EQ(u.apdus.size(), 5u);
    products.AddUplink(u, 5);
    EXPECT_TRUE(products.TakeChanged(kUatMetar));
    EXPECT_FALSE(products.TakeChanged(kUatMetar));
    EXPECT_TRUE(products.TakeChanged(kUatTaf));
    EXPECT_EQ(products.TextReports(), 6u);  // the WINDS without a location is none
    const std::vector<std::string> metar = TextRecords(products.Metar());
    ASSERT_EQ(metar.size(), 2u);
    EXPECT_EQ(metar[0], "KSJC 250153Z 32010KT");  // replaced by the newer report
    EXPECT_EQ(metar[1], "KSFO 250055Z 1/2SM");
    const std::vector<std::string> taf = TextRecords(products.Taf());
    ASSERT_EQ(taf.size(), 1u);
    EXPECT_EQ(taf[0], ("FT KSJC 242320Z 2500/2524 " + std::string(200, '9')).substr(0, 179));
    // The tab and its count of spaces.
    const std::vector<uint8_t> w = Dlac("WINDS BCE 250000Z  FT\tCA");
    EXPECT_EQ(UAT_DecodeDlac(w.data(), w.size()), "WINDS BCE 250000Z  FT   A");
}

TEST(UatUplink, NexradRunsAndEmptyBlockLists) {
    // Block 450 x 600 + 10, scale 1: bins 0..9 of 3, the rest 0.
    std::vector<UAT_NEXRAD_BLOCK> b = Nexrad({0x80 | 0x10 | 0x04, 0x1E, 0xBA, (9 << 3) | 3, 14 << 3});
    // 10 + 15 bins: the rest stays 0.
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].block, 450u * 600 + 10);
    EXPECT_EQ(b[0].scale, 1);
    EXPECT_FALSE(b[0].empty);
    EXPECT_EQ(b[0].bins[9], 3);
    EXPECT_EQ(b[0].bins[10], 0);
    // Runs past 128 bins, a short APDU and a southern block are refused.
    EXPECT_TRUE(Nexrad({0x80, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).empty());
    EXPECT_TRUE(Nexrad({0x80, 0, 1}).empty());
    EXPECT_TRUE(Nexrad({0xC0, 0, 1, 0x07}).empty());
    // Empty blocks: the reference block 449 of its band and bits naming +1
    // (high nibble bit 4) and +5 (second byte bit 0), wrapping in the band.
    const uint32_t ref = 450 * 100 + 448;
    b = Nexrad({static_cast<uint8_t>(ref >> 16), static_cast<uint8_t>(ref >> 8), static_cast<uint8_t>(ref), 0x12, 0x01});
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].block, ref);
    EXPECT_EQ(b[1].block, ref + 1);
    EXPECT_EQ(b[2].block, 450u * 100 + 3);
    EXPECT_TRUE(b[2].empty);
    // A bitmap longer than the APDU is refused.
    EXPECT_TRUE(Nexrad({0, 0, 1, 0x0F}).empty());

    // Into the product: CONUS blocks get 0x04, empty blocks no bin array.
    UatProducts products;
    UAT_UPLINK u;
    const std::vector<uint8_t> p = Uplink({Apdu(64, {0x80 | 0x20 | 0x04, 0x1E, 0xBA, 0xFA}), Apdu(63, {0, 0, 1, 0x00})});
    ASSERT_TRUE(UAT_DecodeUplink(p.data(), p.size(), &u));
    products.AddUplink(u, 0);
    const std::vector<uint8_t> n = products.Nexrad();
    ASSERT_EQ(n.size(), 12u + 24 + 128);
    EXPECT_EQ(Le32(n.data() + 4), 2u);
    EXPECT_EQ(Le32(n.data() + 8), 1u);
    EXPECT_EQ(Le32(n.data() + 12), 1u);  // block 1, regional, empty
    EXPECT_EQ(n[16], 0);
    EXPECT_EQ(n[18] | n[19] << 8, 0xFFFF);
    EXPECT_EQ(Le32(n.data() + 24), 450u * 600 + 10);
    EXPECT_EQ(n[28], 2 | kUatConusFlag);
    EXPECT_EQ(n[29], 64);
    EXPECT_EQ(n[30] | n[31] << 8, 0);
    EXPECT_EQ(Le32(n.data() + 32), 12u * 60 + 34);
    EXPECT_EQ(n[36 + 31], 2);  // one run of 32 bins
    EXPECT_EQ(n[36 + 32], 0);
}

TEST(UatGraphics, DescriptionLinesBecomeRecords) {
    const time_t now = 1700000000;  // 2023-11-14 22:13:20 UTC
    std::vector<uint8_t> g;
    std::string error;
    ASSERT_TRUE(UAT_ParseGraphics("# TFRs near San Jose\n"
                                  "polygon msl -30 +90 37.3,-121.9,0 37.5,-121.9,0 37.5,-121.6,18000\n"
                                  "\n"
                                  "prism agl always - 37.4,-121.9 37.4,-121.9 0 3000 5 3 45  # a circle\n"
                                  "polygon agl - - 1,2,3 4,5,6 7,8,9\n",
                                  now, &g, &error))
        << error;
    ASSERT_EQ(g.size(), 4u + 3 * kUatGraphicRecord);
    EXPECT_EQ(Le32(g.data()), 3u);
    const uint8_t* r = g.data() + 4;
    EXPECT_EQ(r[46], 3);
    EXPECT_EQ(r[48], 3);
    EXPECT_EQ(r[36], 3);
    EXPECT_EQ(r[37], 1);
    EXPECT_EQ(r[9], 3);
    const uint8_t start[4] = {11, 14, 21, 43}, stop[4] = {11, 14, 23, 43};
    EXPECT_EQ(std::memcmp(r + 38, start, 4), 0);
    EXPECT_EQ(std::memcmp(r + 42, stop, 4), 0);
    float lon, lat;
    std::memcpy(&lon, r + 57 + 24, 4);
    std::memcpy(&lat, r + 57 + 28, 4);
    EXPECT_FLOAT_EQ(lon, -121.6f);
    EXPECT_FLOAT_EQ(lat, 37.5f);
    EXPECT_EQ(Le32(r + 57 + 32), 18000u);
    r += kUatGraphicRecord;
    EXPECT_EQ(r[46], 8);
    EXPECT_EQ(r[48], 1);
    for (int i = 38; i < 46; ++i) EXPECT_EQ(r[i], 0xFF);
    EXPECT_EQ(Le32(r + 57 + 20), 3000u);
    float radius;
    std::memcpy(&radius, r + 57 + 24, 4);
    EXPECT_FLOAT_EQ(radius, 5.0f);
    r += kUatGraphicRecord;
    EXPECT_EQ(r[36], 0);
    for (int i = 38; i < 46; ++i) EXPECT_EQ(r[i], 0);

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"polygon msl - - 91,0,0 1,1,0 2,2,0\n", "line 1"},
        {"\npolygon msl - - nan,0,0 1,1,0 2,2,0\n", "line 2"},
        {"polygon msl - - 1,1,0 2,2,0\n", "line 1"},
        {"polygon msl - - 1,1 2,2,0 3,3,0\n", "line 1"},
        {"polygon up - - 1,1,0 2,2,0 3,3,0\n", "line 1"},
        {"prism msl - - 1,1 1,1 0 100 -5 3 0\n", "line 1"},
        {"prism msl x - 1,1 1,1 0 100 5 3 0\n", "line 1"},
        {"circle msl - - 1,1 5\n", "line 1"},
    };
    for (const auto& c : bad) {
        error.clear();
        EXPECT_FALSE(UAT_ParseGraphics(c.text, now, &g, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::string many;
    for (int i = 0; i < 151; ++i) many += "prism msl - - 1,1 1,1 0 100 5 3 0\n";
    EXPECT_FALSE(UAT_ParseGraphics(many, now, &g, &error));
    EXPECT_EQ(error, "line 151: more than 150 objects");
    many.resize(many.size() / 151 * 150);
    ASSERT_TRUE(UAT_ParseGraphics(many, now, &g, &error));
    EXPECT_EQ(g.size(), 4u + 150 * kUatGraphicRecord);
}

TEST(UatGraphics, TheShippedDescriptionReads) {
    const std::string text = testsupport::ReadFile(COCKPIT_SOURCE_DIR "/tools/uat/uatwxd_graphics.txt");
    ASSERT_FALSE(text.empty());
    std::vector<uint8_t> g;
    std::string error;
    ASSERT_TRUE(UAT_ParseGraphics(text, 1700000000, &g, &error)) << error;
    EXPECT_EQ(Le32(g.data()), 3u);
}

namespace {

// The block records of a NEXRAD product by block number and scale: their
// bins (empty for a record without bin array).
using BlockKey = std::pair<uint32_t, int>;
std::map<BlockKey, std::vector<uint8_t>> FileBlocks(const std::vector<uint8_t>& p) {
    std::map<BlockKey, std::vector<uint8_t>> out;
    const uint32_t n = Le32(p.data() + 4), m = Le32(p.data() + 8);
    EXPECT_EQ(p.size(), 12 + 12ull * n + 128ull * m);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = p.data() + 12 + 12 * i;
        const uint16_t index = static_cast<uint16_t>(r[6] | r[7] << 8);
        std::vector<uint8_t>& bins = out[{Le32(r), r[4] & 3}];
        if (index != 0xFFFF) bins.assign(p.begin() + 12 + 12 * n + 128 * index, p.begin() + 12 + 12 * n + 128 * (index + 1));
    }
    return out;
}

}  // namespace

// From 60 degrees north the uplink numbers its blocks from 405000, 225 a band
// of 1.6 degree columns; the product file's blocks are 0.8 degree wide at
// every latitude, so each such block lands as its two halves.
TEST(UatUplink, AlaskaNexradBlocksLandWhereTheUplinkPlacesThem) {
    // Band 10 above 60 N (60.667 N), column 131: 209.6 E, that is 150.4 W,
    // to 148.8 W.
    const uint32_t air = 405000 + 225 * 10 + 131;
    auto head = [](uint32_t block, uint8_t flags) {
        return std::vector<uint8_t>{static_cast<uint8_t>(flags | (block >> 16 & 0x0F)), static_cast<uint8_t>(block >> 8),
                                    static_cast<uint8_t>(block)};
    };
    // Row 0: 16 bins of 2, 16 of 5; row 1: column 3 of 7 and column 20 of 4;
    // rows 2 and 3 empty.
    std::vector<uint8_t> runs = head(air, 0x80);
    runs.insert(runs.end(), {15 << 3 | 2, 15 << 3 | 5, 2 << 3, 7, 15 << 3, 4, 10 << 3, 31 << 3, 31 << 3});
    // The same block at scale 1 (5 x 5 blocks, 8 degrees wide).
    std::vector<uint8_t> scaled = head(air, 0x80 | 0x10);
    scaled.insert(scaled.end(), {31 << 3 | 3, 31 << 3, 31 << 3, 31 << 3});
    // Empty blocks: the last column of the band and the one the bitmap names
    // after it, which wraps to column 0 of the same band.
    const uint32_t last = 405000 + 225 * 10 + 224;
    std::vector<uint8_t> empty = head(last, 0);
    empty.push_back(0x11);
    // And a block below 60 N keeps its number.
    std::vector<uint8_t> south = head(450 * 600 + 10, 0x80);
    south.insert(south.end(), {31 << 3 | 6, 31 << 3, 31 << 3, 31 << 3});

    const std::vector<uint8_t> p = Uplink({Apdu(63, runs), Apdu(63, scaled), Apdu(63, empty), Apdu(63, south)});
    UAT_UPLINK u;
    ASSERT_TRUE(UAT_DecodeUplink(p.data(), p.size(), &u));
    ASSERT_EQ(u.apdus.size(), 4u);
    UatProducts products;
    products.AddUplink(u, 0);
    const std::map<BlockKey, std::vector<uint8_t>> blocks = FileBlocks(products.Nexrad());

    const uint32_t band = 405000 + 450 * 10;
    const uint32_t west = band + 262, east = band + 263;
    // Scale 1 halves are 5 columns wide: at 262 and 267.
    const std::vector<BlockKey> expected = {{450 * 600 + 10, 0}, {band + 0, 0},   {band + 1, 0},
                                            {west, 0},           {west, 1},       {east, 0},
                                            {band + 267, 1},     {band + 448, 0}, {band + 449, 0}};
    std::vector<BlockKey> got;
    for (const auto& [key, bins] : blocks) got.push_back(key);
    EXPECT_EQ(got, expected);
    // Where the display places them: the west half from 150.4 W, the east
    // half from 149.6 W, both from 60.667 N.
    const struct {
        uint32_t block;
        double lat, lon;
    } corners[] = {{west, 60 + 10 / 15.0, -150.4}, {east, 60 + 10 / 15.0, -149.6}, {band + 0, 60 + 10 / 15.0, 0.0}};
    for (const auto& c : corners) {
        double lat, lon;
        UAT_BlockCorner(c.block, &lat, &lon);
        EXPECT_NEAR(lat, c.lat, 1e-9) << c.block;
        EXPECT_NEAR(lon, c.lon, 1e-9) << c.block;
    }
    // Each bin of a half fills two bins of its block.
    const std::vector<uint8_t>& w = blocks.at({west, 0});
    const std::vector<uint8_t>& e = blocks.at({east, 0});
    ASSERT_EQ(w.size(), 128u);
    ASSERT_EQ(e.size(), 128u);
    for (int col = 0; col < 32; ++col) {
        EXPECT_EQ(w[col], 2) << col;
        EXPECT_EQ(e[col], 5) << col;
        EXPECT_EQ(w[32 + col], col / 2 == 3 ? 7 : 0) << col;
        EXPECT_EQ(e[32 + col], col / 2 == 4 ? 4 : 0) << col;
    }
    EXPECT_EQ(blocks.at({band + 267, 1}).at(0), 3);
    // Empty halves have no bins; the southern block keeps its bins.
    EXPECT_TRUE(blocks.at({band + 449, 0}).empty());
    EXPECT_TRUE(blocks.at({band + 1, 0}).empty());
    EXPECT_EQ(blocks.at({450 * 600 + 10, 0}).at(31), 6);
}
