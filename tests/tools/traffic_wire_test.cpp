// The traffic emulator's TIS frames and TCAS adapter lines against
// hand-worked bytes: DLE stuffing and the checksum of a TIS frame, and the
// bit order of an ARINC 429 word in the adapter's hexadecimal line.
#include <gtest/gtest.h>

#include <vector>

#include "tools/tcas_wire.h"
#include "tools/tis_wire.h"

namespace {
using Bytes = std::vector<uint8_t>;
}

TEST(TisWire, FramesAreStuffedAndSumToZero) {
    // id 0x8C, size 3, data 1 2 3: sum 0x95, checksum 0x6B.
    EXPECT_EQ(tiswire::Frame(0x8C, {1, 2, 3}), (Bytes{0x10, 0x8C, 0x03, 1, 2, 3, 0x6B, 0x10, 0x03}));
    // A data byte 0x10 goes out twice (checksum of 0x8C + 1 + 0x10: 0x63);
    // so does a checksum of 0x10 (0x8C + 1 + 0x63 = 0xF0) and a size of 16.
    EXPECT_EQ(tiswire::Frame(0x8C, {0x10}), (Bytes{0x10, 0x8C, 0x01, 0x10, 0x10, 0x63, 0x10, 0x03}));
    EXPECT_EQ(tiswire::Frame(0x8C, {0x63}), (Bytes{0x10, 0x8C, 0x01, 0x63, 0x10, 0x10, 0x10, 0x03}));
    const Bytes sixteen(16, 0);
    const Bytes f = tiswire::Frame(0x8C, sixteen);
    EXPECT_EQ((Bytes{f[2], f[3]}), (Bytes{0x10, 0x10}));
    // A spoiled checksum no longer sums to zero.
    const Bytes bad = tiswire::Frame(0x8C, {1, 2, 3}, true);
    EXPECT_EQ(bad[6], 0x6C);
}

TEST(TcasWire, WordsBecomeTheAdaptersLines) {
    const struct {
        uint32_t word;
        uint32_t hex;
    } cases[] = {
        {0x00000000u | 26u | 3u << 29, 0x58060000u},  // label 032, SSM 3
        {247u, 0xEF000000u},                          // label 367
        {1u << 8, 1u << 19},
        {1u << 10, 1u << 21},                         // lowest data bit
        {1u << 13, 1u << 8},
        {1u << 20, 1u << 15},
        {1u << 21, 1u << 0},
        {1u << 28, 1u << 7},                          // data sign
        {1u << 31, 1u << 16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tcaswire::HexFromWord(c.word), c.hex) << std::hex << c.word;
        EXPECT_EQ(tcaswire::WordFromHex(c.hex), c.word) << std::hex << c.hex;
    }
    EXPECT_EQ(tcaswire::Line(26u | 3u << 29), "58060000\r\n");
    EXPECT_EQ(tcaswire::Line(247u), "EF000000\r\n");
    EXPECT_EQ(tcaswire::Line(247u, true), "gf000000\r\n");
}
