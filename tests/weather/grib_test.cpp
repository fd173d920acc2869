// The GRIB winds decoder: the six public messages against their published
// values, the grid header, the end offsets, and damaged or hand-made messages.
#include "weather/grib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "weather/wxproduct.h"

namespace {

// A file that cannot be opened gives an empty vector rather than an error, and the fixture below
// treats that as missing data.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The grid is a plain byte buffer, so values are copied out with memcpy, which avoids alignment
// and aliasing trouble. Nothing checks the offset: it must leave four bytes inside the buffer.
float GridFloat(const std::vector<uint8_t>& grid, int offset) {
    float f;
    memcpy(&f, grid.data() + offset, 4);
    return f;
}
int32_t GridInt(const std::vector<uint8_t>& grid, int offset) {
    int32_t v;
    memcpy(&v, grid.data() + offset, 4);
    return v;
}
// Fields 0 to 3 of a point are the floats u, v, speed and direction. The fifth, at byte 16, is an
// integer that marks a missing wind and must be read with GridInt.
float PointField(const std::vector<uint8_t>& grid, int point, int field) {
    return GridFloat(grid, kGribGridHeaderSize + point * kGribGridPointSize + 4 * field);
}

// Values per message of the published listing: "i j lat lon value" lines
// after each "# message" header.
std::vector<std::vector<double>> ReadValues(const std::string& path) {
    std::vector<std::vector<double>> messages;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# message", 0) == 0) {
            messages.emplace_back();
            continue;
        }
        // Values before the first header are passed over, since there is no message to add them to
        // and back() on an empty vector is undefined.
        if (line.empty() || line[0] == '#' || messages.empty()) continue;
        std::istringstream fields(line);
        int i, j;
        double lat, lon, value;
        // A line counts just when all five fields can be read. The indices and the position are
        // dropped, so the order of the lines must be the order of the points in the grid.
        if (fields >> i >> j >> lat >> lon >> value) messages.back().push_back(value);
    }
    return messages;
}

class GribFile : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = testsupport::TestDataDir();
        if (dir.empty()) GTEST_SKIP() << "no test data folder (COCKPIT_TESTDATA_DIR)";
        bytes_ = ReadBytes(dir + "/grib/winds_lc_a.grb");
        values_ = ReadValues(dir + "/grib/winds_lc_a.grb.values.txt");
        // Demanding six messages also protects the test below, which indexes values_ up to 5
        // without a check of its own.
        if (bytes_.empty() || values_.size() != 6) GTEST_SKIP() << "grib test data missing in " << dir;
    }
    std::vector<uint8_t> bytes_;
    std::vector<std::vector<double>> values_;
};

// The file holds three levels, each as a u message followed by its v message. Both are decoded
// into the same grid before GribWinds derives speed and direction from them.
TEST_F(GribFile, EachPairDecodesToThePublishedValues) {
    static GRIB_RECORD u, v;
    const int lengths[6] = {156, 150, 156, 150, 156, 150};
    int at = 0;
    for (int level = 0; level < 3; ++level) {
        std::vector<uint8_t> grid(kWxWindsGridSize, 0);
        // The returned end is relative to the pointer passed in, so it is added to the running
        // offset to reach the next message.
        const int uEnd = GribDecode(&u, grid.data(), bytes_.data() + at, static_cast<int>(bytes_.size()) - at);
        ASSERT_EQ(uEnd, lengths[2 * level]) << "level " << level;
        EXPECT_EQ(u.parameter, 33);
        at += uEnd;
        const int vEnd = GribDecode(&v, grid.data(), bytes_.data() + at, static_cast<int>(bytes_.size()) - at);
        ASSERT_EQ(vEnd, lengths[2 * level + 1]);
        EXPECT_EQ(v.parameter, 34);
        at += vEnd;
        GribWinds(&u, &v, grid.data());
        const auto& uWant = values_[2 * level];
        const auto& vWant = values_[2 * level + 1];
        // 63 is the 9 by 7 points of the grid, whose two sizes are checked from the header further
        // down.
        ASSERT_EQ(uWant.size(), 63u);
        for (int k = 0; k < 63; ++k) {
            EXPECT_NEAR(PointField(grid, k, 0), uWant[k], 1e-5) << "u point " << k << " level " << level;
            EXPECT_NEAR(PointField(grid, k, 1), vWant[k], 1e-5) << "v point " << k << " level " << level;
            EXPECT_EQ(GridInt(grid, kGribGridHeaderSize + k * kGribGridPointSize + 16), 0);
        }
        EXPECT_EQ(GridInt(grid, 16), 1);           // valid
        EXPECT_EQ(GridInt(grid, 8), 1749988800);   // 2025-06-15 12:00 UTC
        EXPECT_EQ(GridInt(grid, 12), 0);
        // Header angles are in 1/262144 degree: 25 * 262144 = 6553600, and 250 - 360 = -110 gives
        // -28835840. The orientation longitude is not brought into that range and stays 265 *
        // 262144 = 69468160.
        EXPECT_EQ(GridInt(grid, 20), 6553600);     // 25 N
        EXPECT_EQ(GridInt(grid, 24), -28835840);   // 250 E brought to 110 W
        EXPECT_EQ(GridInt(grid, 28), 6553600);     // Latin 1
        EXPECT_EQ(GridInt(grid, 32), 69468160);    // LoV 265 as stored
        EXPECT_FLOAT_EQ(GridFloat(grid, 36), 80000.0f);
        EXPECT_FLOAT_EQ(GridFloat(grid, 40), 80000.0f);
        EXPECT_EQ(GridInt(grid, 44), 9);
        EXPECT_EQ(GridInt(grid, 48), 7);
    }
    // The six lengths add up to the size of the file, so nothing is left over after the last
    // message.
    EXPECT_EQ(at, static_cast<int>(bytes_.size()));
}

TEST_F(GribFile, StrayBytesBeforeAMessageAreSkipped) {
    std::vector<uint8_t> shifted(10, 0x55);
    shifted.insert(shifted.end(), bytes_.begin(), bytes_.begin() + 156);
    static GRIB_RECORD u;
    std::vector<uint8_t> grid(kWxWindsGridSize, 0);
    // The end is counted from the start of the buffer and includes what was skipped: 10 stray
    // bytes plus the 156 of the message.
    EXPECT_EQ(GribDecode(&u, grid.data(), shifted.data(), static_cast<int>(shifted.size())), 166);
    EXPECT_EQ(memcmp(u.end, "7777", 4), 0);
    EXPECT_NEAR(PointField(grid, 0, 0), 5.3, 1e-5);
}

TEST_F(GribFile, AMessageCutAtAnyByteDecodesToNothing) {
    static GRIB_RECORD u;
    std::vector<uint8_t> grid(kWxWindsGridSize, 0);
    // 156 is the length of the whole first message, so the loop covers every shorter piece, the
    // empty one included.
    for (int n = 0; n < 156; ++n) {
        // A copy of exactly n bytes, so that a read past them is caught.
        std::vector<uint8_t> cut(bytes_.begin(), bytes_.begin() + n);
        EXPECT_EQ(GribDecode(&u, grid.data(), cut.data(), n), -1) << n << " bytes";
    }
}

// A hand-made message: one 8-bit value per point of a small Lambert grid.
struct Message {
    uint8_t edition = 1;
    int decimal = 1;          // D
    int binary = 1;           // E
    // In IBM format 0x42 stands for 16 to the power 2 and the fraction is 0x640000 / 2^24 =
    // 0.390625, so the value is 0.390625 * 256 = 100.
    uint8_t referenceIbm[4] = {0x42, 0x64, 0x00, 0x00};  // 100.0
    uint8_t bits = 8;
    uint16_t nx = 2, ny = 2;
    uint8_t parameter = 33;
    // One byte per point at 8 bits, in grid order. A test that changes the bits, the grid size or
    // the bitmap has to consider this list too, as nothing adjusts it.
    std::vector<uint8_t> packed = {0, 1, 2, 200};
    std::vector<uint8_t> bitmap;  // with a bit map section when not empty

    // Appends the low n bytes of v, highest byte first, as GRIB stores its numbers: 500 in two
    // bytes becomes 01 F4.
    static void Put(std::vector<uint8_t>& b, uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // GRIB keeps negative numbers as a sign bit and a magnitude, not as two's complement: -90000
    // in three bytes is 0x800000 | 0x015F90 = 0x815F90.
    static uint32_t Signed(int v, int n) {
        const uint32_t sign = 1u << (8 * n - 1);
        return v < 0 ? sign | static_cast<uint32_t>(-v) : static_cast<uint32_t>(v);
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> pds;
        Put(pds, 28, 3);
        // In the flag byte 0x80 announces the grid section and 0xC0 the bit map section as well.
        // It has to agree with whether the bit map is written below.
        pds.insert(pds.end(), {2, 7, 96, 255, static_cast<uint8_t>(bitmap.empty() ? 0x80 : 0xC0), parameter, 100});
        Put(pds, 500, 2);
        // The reference time is year 25, month 6, day 15, 12:00. The century, 21, follows in a
        // later byte.
        pds.insert(pds.end(), {25, 6, 15, 12, 0, 1, 6, 0, 0});
        Put(pds, 0, 2);
        pds.insert(pds.end(), {0, 21, 0});
        Put(pds, Signed(decimal, 2), 2);
        std::vector<uint8_t> gds;
        Put(gds, 42, 3);
        gds.insert(gds.end(), {0, 255, 3});
        Put(gds, nx, 2);
        Put(gds, ny, 2);
        // Angles in this section are in thousandths of a degree, so 25000 is 25 degrees and 250000
        // is 250.
        Put(gds, 25000, 3);
        Put(gds, 250000, 3);
        gds.push_back(0x80);
        Put(gds, 265000, 3);
        Put(gds, 80000, 3);
        Put(gds, 80000, 3);
        gds.insert(gds.end(), {0, 0x40});
        Put(gds, 25000, 3);
        Put(gds, 25000, 3);
        Put(gds, Signed(-90000, 3), 3);
        Put(gds, 0, 3);
        gds.insert(gds.end(), {0, 0});
        std::vector<uint8_t> bms;
        if (!bitmap.empty()) {
            Put(bms, static_cast<uint32_t>(6 + bitmap.size()), 3);
            // This byte tells how many bits at the end of the map belong to no point: one map byte
            // for a 2 by 2 grid leaves 8 - 4 = 4.
            bms.push_back(static_cast<uint8_t>(bitmap.size() * 8 - static_cast<size_t>(nx) * ny));
            Put(bms, 0, 2);
            bms.insert(bms.end(), bitmap.begin(), bitmap.end());
        }
        std::vector<uint8_t> bds;
        Put(bds, static_cast<uint32_t>(11 + packed.size()), 3);
        bds.push_back(0);
        Put(bds, Signed(binary, 2), 2);
        bds.insert(bds.end(), referenceIbm, referenceIbm + 4);
        bds.push_back(bits);
        bds.insert(bds.end(), packed.begin(), packed.end());
        std::vector<uint8_t> m = {'G', 'R', 'I', 'B'};
        // The total covers the 8-byte start and the 4-byte end mark too. It comes before the
        // sections in the message, so they are all built first. The default message has 8 + 28 +
        // 42 + 15 + 4 = 97 bytes.
        const size_t total = 8 + pds.size() + gds.size() + bms.size() + bds.size() + 4;
        Put(m, static_cast<uint32_t>(total), 3);
        m.push_back(edition);
        m.insert(m.end(), pds.begin(), pds.end());
        m.insert(m.end(), gds.begin(), gds.end());
        m.insert(m.end(), bms.begin(), bms.end());
        m.insert(m.end(), bds.begin(), bds.end());
        m.insert(m.end(), {'7', '7', '7', '7'});
        return m;
    }
};

struct Decoded {
    int end;
    std::vector<uint8_t> grid;
};
// Every call starts from a zeroed grid, so a field the decoder does not write reads as 0. The
// record is shared between calls and is not handed back, so tests that need it decode with one of
// their own.
Decoded Decode(const std::vector<uint8_t>& bytes) {
    static GRIB_RECORD record;
    Decoded d{0, std::vector<uint8_t>(kWxWindsGridSize, 0)};
    d.end = GribDecode(&record, d.grid.data(), bytes.data(), static_cast<int>(bytes.size()));
    return d;
}

TEST(Grib, PackedValuesAreScaledByTheBinaryAndDecimalFactors) {
    // R = 100, E = 1, D = 1: (100 + 2 X) / 10.
    const Message m;
    const Decoded d = Decode(m.Bytes());
    ASSERT_EQ(d.end, static_cast<int>(m.Bytes().size()));
    // The last point shows the scaling best: (100 + 200 * 2) / 10 = 50.
    const float want[4] = {10.0f, 10.2f, 10.4f, 50.0f};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(PointField(d.grid, k, 0), want[k], 1e-5) << k;
}

TEST(Grib, EditionZeroValuesAreNotScaledAway) {
    // Edition 0 has no decimal factor: R + X 2^E, not 0.
    Message m;
    m.edition = 0;
    const Decoded d = Decode(m.Bytes());
    ASSERT_GT(d.end, 0);
    // The message still carries D = 1, but it must not be applied: the last point is 100 + 200 * 2
    // = 500.
    const float want[4] = {100.0f, 102.0f, 104.0f, 500.0f};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(PointField(d.grid, k, 0), want[k], 1e-4) << k;
}

TEST(Grib, PointsWithoutABitMapBitAreMissing) {
    Message m;
    m.parameter = 34;
    // 0xA0 is 1010 in its upper four bits. The packed list holds values for the marked points
    // alone, so 5 goes to point 0 and 7 to point 2, not to point 1.
    m.bitmap = {0xA0};          // points 0 and 2 carry values
    m.packed = {5, 7};
    // With both factors at 0 the values are simply R + X, which gives 105 and 107.
    m.binary = 0;
    m.decimal = 0;
    const Decoded d = Decode(m.Bytes());
    ASSERT_GT(d.end, 0);
    EXPECT_FLOAT_EQ(PointField(d.grid, 0, 1), 105.0f);
    EXPECT_FLOAT_EQ(PointField(d.grid, 1, 1), kGribMissing);
    EXPECT_FLOAT_EQ(PointField(d.grid, 2, 1), 107.0f);
    EXPECT_FLOAT_EQ(PointField(d.grid, 3, 1), kGribMissing);
    EXPECT_FLOAT_EQ(PointField(d.grid, 0, 0), 0.0f);  // parameter 34 leaves u alone

    static GRIB_RECORD u, v;
    std::vector<uint8_t> grid = d.grid;
    GribDecode(&v, grid.data(), m.Bytes().data(), static_cast<int>(m.Bytes().size()));
    // The default message carries u for all four points, so at point 1 just the v component is
    // missing.
    Message um;
    const auto ub = um.Bytes();
    GribDecode(&u, grid.data(), ub.data(), static_cast<int>(ub.size()));
    GribWinds(&u, &v, grid.data());
    // One missing component is enough to mark the point, and its speed is then 0 instead of a
    // number worked out from the missing-value code.
    EXPECT_EQ(GridInt(grid, kGribGridHeaderSize + 1 * kGribGridPointSize + 16), 1);
    EXPECT_FLOAT_EQ(PointField(grid, 1, 2), 0.0f);
    EXPECT_EQ(GridInt(grid, kGribGridHeaderSize + 0 * kGribGridPointSize + 16), 0);
}

TEST(Grib, BadMessagesDecodeToNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        Message m;
        m.bits = 0;
        // No values without a width: not refused, the grid gets R / 10^D.
        const Decoded d = Decode(m.Bytes());
        EXPECT_GT(d.end, 0);
    }
    {
        Message m;
        // A packed value is read into a 32-bit result, so 33 bits cannot be held.
        m.bits = 33;
        cases.push_back({"33 bits per value", m.Bytes()});
    }
    {
        Message m;
        m.nx = 100;
        m.ny = 41;
        cases.push_back({"4100 points", m.Bytes()});
    }
    {
        auto b = Message().Bytes();
        // The product section starts at byte 8, and its third byte is the low byte of its length.
        // A length of 200 reaches beyond the 97 bytes of the message.
        b[8 + 2] = 200;  // product definition longer than the message
        cases.push_back({"product definition past the message", b});
    }
    {
        auto b = Message().Bytes();
        // The grid section starts at 8 + 28 = 36, and again the low byte of the length is changed.
        b[8 + 28 + 2] = 250;  // grid description past the message
        cases.push_back({"grid description past the message", b});
    }
    {
        auto b = Message().Bytes();
        // The data section follows at 8 + 28 + 42 = 78, as the default message has no bit map in
        // between.
        b[8 + 28 + 42 + 2] = 250;  // data past the message
        cases.push_back({"data past the message", b});
    }
    {
        auto b = Message().Bytes();
        // Byte 6 is the low byte of the total length, so the message claims 98 bytes where 97 are
        // given.
        b[6] = static_cast<uint8_t>(b[6] + 1);  // total longer than the bytes
        cases.push_back({"total length past the bytes", b});
    }
    cases.push_back({"no GRIB", {'G', 'R', 'I', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    // The start mark is at byte 3 of 19, so 16 bytes remain while the length field asks for 20.
    cases.push_back({"start too near the end", {0, 0, 0, 'G', 'R', 'I', 'B', 0, 0, 20, 1, 0, 0, 0, 0, 0, 0, 0, 0}});
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes).end, -1) << c.what;
}

TEST(Grib, GetBitsReadsMostSignificantFirst) {
    const uint8_t bytes[5] = {0xA5, 0x3C, 0xFF, 0x01, 0x80};
    struct Case {
        uint32_t offset;
        int count;
        uint32_t want;
    } cases[] = {
        {0, 1, 1}, {1, 1, 0}, {0, 8, 0xA5}, {4, 8, 0x53}, {0, 16, 0xA53C}, {0, 32, 0xA53CFF01},
        {7, 32, 0x9E7F80C0}, {12, 4, 0xC}, {33, 7, 0}, {0, 0, 0xDEAD}, {0, 33, 0xDEAD},
    };
    for (const Case& c : cases) {
        // The starting value shows whether anything was written: counts of 0 and 33 must leave the
        // result as it was.
        uint32_t result = 0xDEAD;
        GribGetBits(bytes, &result, c.offset, c.count);
        EXPECT_EQ(result, c.want) << c.offset << "/" << c.count;
    }
}

// The top bit of the first byte is the sign and the rest a power of 16 offset by 64. For C2 76 A0
// 00 that is minus 0x76.A0, or -(118 + 160 / 256) = -118.625.
TEST(Grib, IbmFloatValues) {
    const struct {
        uint8_t bytes[4];
        double want;
    } cases[] = {
        {{0x42, 0x64, 0x00, 0x00}, 100.0},
        {{0xC2, 0x76, 0xA0, 0x00}, -118.625},
        {{0x41, 0x10, 0x00, 0x00}, 1.0},
        {{0x00, 0x00, 0x00, 0x00}, 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(IbmFloat(c.bytes, 0), c.want);
}

TEST(Grib, SpeedInKnotsAndDirectionTowardWhichTheAirMoves) {
    static GRIB_RECORD u, v;
    // The records are filled by hand here instead of by a decode. v keeps its zero size and the
    // two points still get their winds, so the grid size is taken from u.
    u.nx = 2;
    u.ny = 1;
    std::vector<uint8_t> grid(kWxWindsGridSize, 0);
    // The first point moves east at 10 m/s, which is 19.438 knots and the direction pi / 2. The
    // second moves south at 5 m/s, direction pi. Angles are in radians clockwise from north, and
    // name where the air goes, not where it comes from.
    const float components[2][2] = {{10.0f, 0.0f}, {0.0f, -5.0f}};
    for (int k = 0; k < 2; ++k) {
        memcpy(grid.data() + kGribGridHeaderSize + k * kGribGridPointSize, &components[k][0], 4);
        memcpy(grid.data() + kGribGridHeaderSize + k * kGribGridPointSize + 4, &components[k][1], 4);
    }
    GribWinds(&u, &v, grid.data());
    EXPECT_NEAR(PointField(grid, 0, 2), 19.4384449, 1e-5);
    EXPECT_NEAR(PointField(grid, 0, 3), M_PI / 2, 1e-6);
    EXPECT_NEAR(PointField(grid, 1, 2), 9.71922245, 1e-5);
    EXPECT_NEAR(PointField(grid, 1, 3), M_PI, 1e-6);
}

}  // namespace
