#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/numeric.h"
#include "core/settings.h"

TEST(Filters, LowPassVectors) {
    LOW_PASS lp;
    LowPassInit(&lp, 8, 3, 100);
    EXPECT_EQ(LowPassUpdate(&lp, 200), 112);
    EXPECT_EQ(LowPassUpdate(&lp, 200), 123);
    EXPECT_EQ(LowPassUpdate(&lp, 200), 133);
    EXPECT_EQ(LowPassUpdate(&lp, -50), 110);
}

TEST(Filters, SignedLowPassVectors) {
    SIGNED_LOW_PASS slp;
    SignedLowPassInit(&slp, 8, 2, -40);
    const int32_t in[] = {100, 100, -100, -100, 0};
    const int32_t out[] = {55, 66, -75, -82, 60};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SignedLowPassUpdate(&slp, in[i]), out[i]) << i;
}

TEST(Filters, FirUnwrapsOldSamplesAcrossThePeriod) {
    FIR_FILTER fir;
    EXPECT_EQ(FirFilterInit(&fir, 2, 360, 350.0), 1);
    EXPECT_DOUBLE_EQ(FirFilterUpdate(&fir, 10.0), 0.0);
    FirFilterInit(&fir, 32, 0, 0.0);
    EXPECT_EQ(fir.n, 8);
}

TEST(Filters, MeanFilterRoundsHalfAwayAndClampsItsWindow) {
    MEAN_FILTER mf;
    MeanFilterInit(&mf, 10, 4);
    EXPECT_EQ(MeanFilterAdd(&mf, 20), 13);
    MeanFilterInit(&mf, 7, 500);  // more than the ring holds
    EXPECT_EQ(mf.n, kFilterSamples - 1);
    for (int i = 0; i < 2000; ++i) MeanFilterAdd(&mf, 7);
    EXPECT_EQ(mf.mean, 7);
    MeanFilterInit(&mf, 5, 0);
    EXPECT_EQ(MeanFilterAdd(&mf, 9), 9);
}

TEST(Filters, SampleRingRateAcrossTheTickWrap) {
    SAMPLE_RING ring;
    SampleRingInit(&ring, 2, 0, 0xFFFFFF00u);
    SampleRingAdd(&ring, 100, 0xFFFFFF80u);
    SampleRingAdd(&ring, 300, 0x00000080u);  // 256 ticks after the first sample
    EXPECT_DOUBLE_EQ(SampleRingRate(&ring), 300.0 / 384.0);
}

TEST(Angles, FoldingAndComponents) {
    EXPECT_EQ(AngleWithin90(0, 2700), 1);
    EXPECT_EQ(AngleWithin90(0, 2699), 0);
    EXPECT_EQ(AngleDiff90(100, 150), 50);
    EXPECT_EQ(AngleDiff90(150, 100), -50);
    EXPECT_EQ(AngleDiff90(3590, 10), 20);
    EXPECT_NEAR(AngleDiff90Deg(10.0f, 15.0f), 5.0f, 1e-5);
    EXPECT_EQ(CosComponent(0, 0, 50), -1);
    EXPECT_NEAR(CosComponent(0, 600, 100), 50, 1);
    // A quarter turn moves (100, 0) to (0, -100) in the packed pair.
    int32_t r = RotateXY(100, 900);
    EXPECT_NEAR(static_cast<int16_t>(r & 0xFFFF), 0, 1);
    EXPECT_NEAR(static_cast<int16_t>(static_cast<uint32_t>(r) >> 16), -100, 1);
}

TEST(Angles, TablesWithinTolerance) {
    EXPECT_NEAR(G_cosTable[0], 262144, 2);
    EXPECT_NEAR(G_sinTable[900], 262143, 2);
    EXPECT_NEAR(G_cosTable[600], 131072, 2);
    EXPECT_NEAR(G_sinTable[300], 131071, 2);
    EXPECT_NEAR(G_sinTable[1800], 0, 2);
}

TEST(SmallHelpers, Table) {
    EXPECT_EQ(WrapIndex(0, 10, -1), 9);
    EXPECT_EQ(WrapIndex(9, 10, 1), 0);
    EXPECT_EQ(WrapIndex(5, 0, 1), 0);
    EXPECT_EQ(RoundToStep(12.5f, 5), 15);
    EXPECT_EQ(RoundToStep(-12.5f, 5), -15);
    EXPECT_EQ(Clamp(11, 10, 0), 10);
    EXPECT_EQ(Clamp(5, 10, 0), 5);
    EXPECT_EQ(Clamp(-1, 10, 0), 0);
    EXPECT_FLOAT_EQ(CalcSlope(0, 0, 2, 4), 2.0f);
    EXPECT_FLOAT_EQ(CalcSlope(1, 0, 1, 4), 0.0f);
    EXPECT_FLOAT_EQ(CalcIntercept(2, 5, 2), 1.0f);
    EXPECT_EQ(FindChar("KABC", 'B', 4), 2);
    EXPECT_EQ(FindChar("KABC", 'B', 2), -1);
    EXPECT_EQ(FindChar("KA\0B", 'B', 4), -1);
    EXPECT_EQ(TestFlag(0x35, 0x11), 0x11);
    EXPECT_EQ(SetFlag(0x30, 0x01), 0x31);
    EXPECT_EQ(ClearFlag(0x31, 0x01), 0x30);
    EXPECT_EQ(ToggleFlag(0x31, 0x03), 0x32);
    EXPECT_EQ(FrameMarkHook(1), 0);
}

TEST(SmallHelpers, SortRecordsIsStableOnSignedKeys) {
#pragma pack(push, 1)
    struct Rec {
        char tag;
        int16_t key;
    };
#pragma pack(pop)
    Rec r[] = {{'a', 5}, {'b', -3}, {'c', 5}, {'d', 0}, {'e', -3}};
    EXPECT_EQ(SortRecords(r, 1, 2, sizeof(Rec), 5), 5);
    const char order[] = "bedac";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i].tag, order[i]) << i;
    Rec s[] = {{'x', 2}, {'y', 1}};
    SortRecords(s, 1, 3, sizeof(Rec), 2);  // unsupported key size: unchanged
    EXPECT_EQ(s[0].tag, 'x');
}
