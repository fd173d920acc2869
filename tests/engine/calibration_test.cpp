// Calibration curves: building the pieces, choosing one, the piece search.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "tests/support/test_support.h"

namespace {
class Calibration : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineState();
        InitSysLog();
    }
    void TearDown() override { ResetEngineState(); }
    static void Points(int32_t inst, std::vector<std::pair<int32_t, int32_t>> rawDisplay) {
        INST_CAL& c = G_instCal[inst];
        c.NUM_CAL_PTS = static_cast<int32_t>(rawDisplay.size());
        for (size_t i = 0; i < rawDisplay.size(); ++i)
            c.points[i] = {rawDisplay[i].second, rawDisplay[i].first};
        BuildCalCurve(inst);
    }
    testsupport::TempRoot root_;
};
}  // namespace

TEST_F(Calibration, SegmentChoiceTable) {
    struct Case {
        const char* curve;
        int32_t value;
        int32_t mode;
        float slope, offset;
    };
    // Ascending: (100, 0), (200, 100), (300, 300); descending: (300, 0), (100, 100).
    const Case cases[] = {
        {"up", 150, 1, 1.0f, -100.0f},  {"up", 200, 1, 1.0f, -100.0f}, {"up", 250, 1, 2.0f, -300.0f},
        {"up", 350, 1, 2.0f, -300.0f},  {"up", 50, 1, 1.0f, -100.0f},  {"up", 100, 1, 1.0f, -100.0f},
        {"up", 200, 0, 2.0f, -300.0f},  // by display value: 200 lies in the second piece
        {"up", 50, 0, 1.0f, -100.0f},   {"down", 200, 1, -0.5f, 150.0f}, {"down", 400, 1, -0.5f, 150.0f},
        {"down", 50, 1, -0.5f, 150.0f}, {"none", 1234, 1, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ResetEngineState();
        if (std::string(c.curve) == "up") Points(OIL_PSI, {{100, 0}, {200, 100}, {300, 300}});
        if (std::string(c.curve) == "down") Points(OIL_PSI, {{300, 0}, {100, 100}});
        if (std::string(c.curve) == "none") Points(OIL_PSI, {});
        SelectCalSegment(OIL_PSI, c.value, c.mode);
        EXPECT_FLOAT_EQ(G_instGauge[OIL_PSI].slope, c.slope) << c.curve << " " << c.value << " mode " << c.mode;
        EXPECT_FLOAT_EQ(G_instGauge[OIL_PSI].offset, c.offset) << c.curve << " " << c.value << " mode " << c.mode;
    }
}

TEST_F(Calibration, BuildCorrectsCountsAndEqualRaws) {
    struct Case {
        int32_t count;
        int32_t stored;
    };
    for (const Case& c : {Case{30, 24}, Case{-3, 2}, Case{1, 2}, Case{0, 2}, Case{INT32_MIN, 2}}) {
        ResetEngineState();
        G_instLimits[OIL_PSI].MIN = -5;
        G_instLimits[OIL_PSI].MAX = 1000;
        G_instCal[OIL_PSI].NUM_CAL_PTS = c.count;
        BuildCalCurve(OIL_PSI);
        EXPECT_EQ(G_instCal[OIL_PSI].NUM_CAL_PTS, c.stored) << c.count;
        if (c.stored == 2) {
            EXPECT_EQ(G_instCal[OIL_PSI].segments[0].start, -5);
            EXPECT_EQ(G_instCal[OIL_PSI].segments[1].start, 1000);
            EXPECT_FLOAT_EQ(G_instCal[OIL_PSI].segments[1].slope, 1.0f);
        }
    }
    // Two points on the same raw value: slope 1.0, no division by zero; the
    // piece after the last copies the last real one. Extreme points do not overflow.
    Points(OIL_PSI, {{100, 0}, {100, 50}, {INT32_MAX, INT32_MIN}});
    EXPECT_FLOAT_EQ(G_instCal[OIL_PSI].segments[0].slope, 1.0f);
    EXPECT_LT(G_instCal[OIL_PSI].segments[1].slope, 0.0f);
    EXPECT_EQ(G_instCal[OIL_PSI].segments[2].start, G_instCal[OIL_PSI].segments[1].start);
}

TEST_F(Calibration, CountOutsideTheTableNeverIndexesIt) {
    Points(OIL_PSI, {{0, 0}, {100, 1000}});
    for (int32_t bad : {25, 1000, INT32_MAX, -1, INT32_MIN, 1}) {
        G_instCal[OIL_PSI].NUM_CAL_PTS = bad;
        SelectCalSegment(OIL_PSI, 50, 1);  // ASan stops any read beyond the record
        if (bad < 2) {
            EXPECT_FLOAT_EQ(G_instGauge[OIL_PSI].slope, 1.0f) << bad;
            EXPECT_FLOAT_EQ(G_instGauge[OIL_PSI].offset, 0.0f) << bad;
        }
    }
}

TEST_F(Calibration, ZeroSlopeIsCorrectedAndLoggedOnce) {
    struct Case {
        float slope;
        float stored;
    };
    for (const Case& c : {Case{0.000004f, 1.0f}, Case{0.00002f, 0.00002f}, Case{-0.000004f, 1.0f}, Case{0.0f, 1.0f}}) {
        ResetEngineState();
        G_instCal[OIL_PSI].NUM_CAL_PTS = 2;
        G_instCal[OIL_PSI].points[1].AD_VALUE = 10;
        G_instCal[OIL_PSI].segments[0] = {c.slope, 7.0f, 0};
        SelectCalSegment(OIL_PSI, 5, 1);
        EXPECT_FLOAT_EQ(G_instGauge[OIL_PSI].slope, c.stored) << c.slope;
        EXPECT_FLOAT_EQ(G_instGauge[OIL_PSI].offset, 7.0f);
    }
    ResetEngineState();
    Points(FUEL_PSI, {{0, 50}, {100, 50}});
    for (int i = 0; i < 3; ++i) SelectCalSegment(FUEL_PSI, 50, 1);
    const std::string log = testsupport::LogText(root_);
    size_t count = 0;
    for (size_t at = log.find("InstNum:12 ZERO Slope Corrected"); at != std::string::npos;
         at = log.find("InstNum:12 ZERO Slope Corrected", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << log;
}

TEST_F(Calibration, FindSegmentTable) {
    const CAL_SEGMENT up[3] = {{1, 0, 1000}, {1, 0, 2000}, {1, 0, 3000}};
    const CAL_SEGMENT down[3] = {{1, 0, 3000}, {1, 0, 2000}, {1, 0, 1000}};
    struct Case {
        const CAL_SEGMENT* table;
        int32_t count, value, index;
    };
    const Case cases[] = {
        {up, 3, 2000, 1}, {up, 3, 500, 0},     {up, 3, 3500, 2},   {up, 3, 1000, 0},  {up, 3, 1500, 0},
        {up, 1, 1500, -1}, {up, 0, 1500, -1},  {up, 2, 1500, 0},   {down, 3, 3500, 0}, {down, 3, 500, 2},
        {down, 3, 2000, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCalSegment(c.table, c.count, c.value), c.index) << c.count << " " << c.value;
}

// ENGINE.QXC is staged and applied by the engine module itself: the curves
// written go back into the calibration table and its pieces when read.
TEST_F(Calibration, EngineCalFileWritesAndLoadsItsCurves) {
    Points(OIL_PSI, {{100, 0}, {200, 100}, {300, 300}});
    G_instCal[OIL_TEMP].TEMP_CAL_AD_VALUE = 512;
    G_instCal[OIL_TEMP].HI_TEMP_SLOPE = 7;
    G_instCal[OIL_TEMP].LOW_TEMP_SLOPE = -3;
    ASSERT_EQ(mkdir(root_.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteEngineCalFile());
    const std::string text = testsupport::ReadFile(root_.Path("cfg/ENGINE.QXC"));
    EXPECT_NE(text.find("OIL_PSI.NUM_CAL_PTS"), std::string::npos) << text;
    EXPECT_NE(text.find("OIL_TEMP.HI_TEMP_SLOPE"), std::string::npos) << text;

    ResetEngineState();
    LoadEngineCalFile();
    const INST_CAL& c = G_instCal[OIL_PSI];
    ASSERT_EQ(c.NUM_CAL_PTS, 3);
    EXPECT_EQ(c.points[2].AD_VALUE, 300);
    EXPECT_EQ(c.points[2].DISPLAY_VALUE, 300);
    EXPECT_EQ(G_instCal[OIL_TEMP].TEMP_CAL_AD_VALUE, 512);
    EXPECT_EQ(G_instCal[OIL_TEMP].HI_TEMP_SLOPE, 7);
    EXPECT_EQ(G_instCal[OIL_TEMP].LOW_TEMP_SLOPE, -3);
    SelectCalSegment(OIL_PSI, 250, 1);
    EXPECT_FLOAT_EQ(G_instGauge[OIL_PSI].slope, 2.0f);
    EXPECT_FLOAT_EQ(G_instGauge[OIL_PSI].offset, -300.0f);
}
