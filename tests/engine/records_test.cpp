// The instrument records: sizes and offsets, the fixed tables, the engine
// values of the display link.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "engine/calibration.h"
#include "engine/engine.h"

namespace {
// Pins the byte layout of the engine records, sample entries of the fixed tables with the start
// configuration, and the packed form of the engine values. The tests work directly on global
// state, so the fixture resets it before and after each one and no test depends on another. The
// round trip packs known values, wipes the records and unpacks them again.
class Records : public ::testing::Test {
protected:
    void SetUp() override { ResetEngineState(); }
    void TearDown() override { ResetEngineState(); }
};
}  // namespace

TEST_F(Records, SizesAndOffsets) {
    EXPECT_EQ(sizeof G_instValue, 1392u);
    EXPECT_EQ(offsetof(INST_VALUE, sensorValid), 8u);
    EXPECT_EQ(offsetof(INST_VALUE, alarmColor), 17u);
    EXPECT_EQ(offsetof(INST_VALUE, text), 21u);
    EXPECT_EQ(sizeof(INST_GAUGE), 812u);
    EXPECT_EQ(offsetof(INST_GAUGE, slope), 52u);
    EXPECT_EQ(offsetof(INST_GAUGE, lastShown), 808u);
    EXPECT_EQ(offsetof(INST_CAL, points), 16u);
    // The points fill the gap between the two offsets: 24 of 8 bytes each, so the segments start
    // at 208.
    EXPECT_EQ(offsetof(INST_CAL, segments), 16u + 24 * 8);
    EXPECT_EQ(sizeof(ENGINE_CFG), 40u);
    EXPECT_EQ(kEngLinkSize, 288u);
}

TEST_F(Records, TablesAndStartValues) {
    EXPECT_STREQ(G_instKeys[HP], "HP");
    EXPECT_STREQ(G_instKeys[COOL_TEMP], "COOL_TEMP");
    EXPECT_STREQ(G_instFieldKeys[0], "MAX");
    EXPECT_STREQ(G_instFieldKeys[13], "PART_NUM");
    EXPECT_EQ(LimitWord(G_instLimits[OIL_TEMP], 9), &G_instLimits[OIL_TEMP].UNITS);
    EXPECT_STREQ(G_engineTypes[ENGINE_M14_9CHT].name, "M14_9CHT");
    EXPECT_EQ(G_engineTypes[ENGINE_ROTAX].numEgt, 2);
    // Type 8 searches its nine EGTs over 26..33 and 39; type 9 its CHTs over 34..39, 32, 33, 31.
    const int32_t egt9[] = {26, 27, 28, 29, 30, 31, 32, 33, 39};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(G_cylMap[1][i], egt9[i]);
    const int32_t cht9[] = {34, 35, 36, 37, 38, 39, 32, 33, 31};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(G_cylMap[0][5 + i], cht9[i]);
    const ENGINE_CFG start = {4, 4, 0, 1, 1, 0, 0, 0, 0, 0};
    // The byte compare covers the whole struct, so a start value changed in any field fails here.
    EXPECT_EQ(std::memcmp(&G_engineCfg, &start, sizeof start), 0);
    EXPECT_EQ(G_instPosTable[0][RPM].x, 536);
    EXPECT_EQ(G_instPosTable[1][RPM].y, 30);
    EXPECT_EQ(G_instPosTable[0][CHT_6].x, 4);
    EXPECT_EQ(G_instPosTable[1][HP].y, 202);
    EXPECT_EQ(G_instPosTable[1][EGT_1].x, 5);
    EXPECT_EQ(G_instPosTable[0][HOBBS_TIME].x, 0);
}

TEST_F(Records, LinkEntriesRoundTrip) {
    for (int32_t n = 0; n < INST_COUNT; ++n) {
        // A different value for each instrument makes a swapped or shifted entry show up.
        G_instValue[n].value = -1000000 * n - 7;
        G_instValue[n].auxValue = 0x01020304 + n;
        G_instValue[n].sensorValid = static_cast<int8_t>(n & 1);
        G_instValue[n].percent = 55;
    }
    // The extra byte is a guard: it keeps its 0xEE only if packing stops at 288 bytes, 32 entries
    // of 9.
    uint8_t block[kEngLinkSize + 1];
    std::memset(block, 0xEE, sizeof block);
    PackEngineLinkValues(block);
    EXPECT_EQ(block[kEngLinkSize], 0xEE);  // 288 bytes exactly
    // Entry of RPM (the second): value little-endian, then auxValue, then the flag.
    const uint8_t* e = block + 9;
    EXPECT_EQ(e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24,
              static_cast<uint32_t>(G_instValue[RPM].value));
    // The low byte of auxValue comes first: 0x04 plus the index of RPM, 10, gives 0x0E; the even
    // index also makes the flag 0.
    EXPECT_EQ(e[4], 0x0E);
    EXPECT_EQ(e[8], 0);

    INST_VALUE sent[INST_COUNT];
    std::memcpy(sent, G_instValue, sizeof sent);
    std::memset(G_instValue, 0, sizeof G_instValue);
    // Markers on both sides of the FUEL_COMP to HP range show whether unpacking writes outside it.
    G_instValue[FUEL_COMP - 1].value = 99;
    G_instValue[HP + 1].value = 98;
    UnpackEngineLinkValues(block);
    for (int32_t n = FUEL_COMP; n <= HP; ++n) {
        EXPECT_EQ(+G_instValue[n].value, +sent[n].value) << n;
        EXPECT_EQ(+G_instValue[n].auxValue, +sent[n].auxValue) << n;
        EXPECT_EQ(+G_instValue[n].sensorValid, +sent[n].sensorValid) << n;
        EXPECT_EQ(+G_instValue[n].percent, 0) << n;  // only the three fields travel
    }
    EXPECT_EQ(+G_instValue[FUEL_COMP - 1].value, 99);
    EXPECT_EQ(+G_instValue[HP + 1].value, 98);
    EXPECT_EQ(G_engDataFresh, 40);
}
