// The magnetic model against NOAA's WMM2025 test points (at their heights and
// dates), the variation at height 0, the polar cut-off, broken files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/syslog.h"
#include "mapdata/magvar.h"
#include "map/map_page.h"
#include "tests/support/test_support.h"

namespace {

// The model behind MagvarReadCof, MagvarSetYear and MagvarCompute is global: no call takes a
// handle. It is therefore reset before and after each test, or one test's coefficients and year
// would answer the next one's calls.
class MagvarTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        ResetMagvarState();
        std::filesystem::create_directories(root_.Path("/home/root/map"));
    }
    void TearDown() override { ResetMagvarState(); }
    static std::string Data(const char* name) { return testsupport::TestDataDir() + "/wmm/" + name; }
    // An empty source text gives false with nothing written, so the callers' ASSERT_TRUE stops
    // before MagvarInit.
    bool InstallCof() {
        const std::string text = testsupport::ReadFile(Data("WMM.COF"));
        return !text.empty() && testsupport::WriteFile(root_.Path("/home/root/map/WMM.COF"), text);
    }
    // ASSERT_TRUE works only in a function returning void, and on failure it leaves just this
    // helper. The file lands below the temporary root, while the tests pass MagvarReadCof the bare
    // path.
    void WriteCof(const std::string& text) { ASSERT_TRUE(testsupport::WriteFile(root_.Path("/tmp.cof"), text)); }
    testsupport::TempRoot root_;
};

TEST_F(MagvarTest, NoaaTestPointsAtTheirHeights) {
    if (!testsupport::Exists(Data("WMM.COF"))) GTEST_SKIP() << "no WMM.COF in the test data";
    ASSERT_TRUE(InstallCof());
    MagvarInit();
    EXPECT_NE(testsupport::LogText(root_).find("INFO: Init Magvar Model(2025) ... OK"), std::string::npos);
    std::ifstream in(Data("WMM2025_test_values.txt"));
    std::string line;
    int points = 0;
    double worstDeg = 0, worstNt = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        double year, h, lat, lon, x, y, z, hh, f, incl, decl;
        ASSERT_TRUE(s >> year >> h >> lat >> lon >> x >> y >> z >> hh >> f >> incl >> decl) << line;
        // Rows carry their own date, so the year is set anew before each field is computed.
        MagvarSetYear(year);
        const MAG_FIELD m = MagFieldAt(lat, lon, h);
        SCOPED_TRACE(line);
        const double dDeg[] = {m.decl - decl, m.incl - incl};
        const double dNt[] = {m.x - x, m.y - y, m.z - z, m.h - hh, m.f - f};
        for (double d : dDeg) {
            // The table's rounding alone may use up 0.005 of these 0.01 degrees.
            EXPECT_LE(std::fabs(d), 0.01);
            worstDeg = std::max(worstDeg, std::fabs(d));
        }
        for (double d : dNt) {
            EXPECT_LE(std::fabs(d), 0.1);
            worstNt = std::max(worstNt, std::fabs(d));
        }
        ++points;
    }
    // Without the count, an empty or shortened table would pass unnoticed.
    EXPECT_EQ(points, 100);
    std::printf("WMM2025: %d points, worst D/I difference %.4f deg (table rounded to 0.01), worst X/Y/Z/H/F %.4f nT\n",
                points, worstDeg, worstNt);
}

TEST_F(MagvarTest, VariationAtHeightZeroAndThePoles) {
    if (!testsupport::Exists(Data("WMM.COF"))) GTEST_SKIP() << "no WMM.COF in the test data";
    ASSERT_TRUE(InstallCof());
    MagvarInit();
    MagvarSetYear(2027.5);
    EXPECT_NE(testsupport::LogText(root_).find("INFO: Magvar Model year set to 2028"), std::string::npos);
    float out[3] = {};
    EXPECT_NEAR(MagvarCompute(-13.0f, -59.0f, out), 17.49, 0.01);
    // out[0] repeats the return value; a caller who needs no more passes null.
    EXPECT_FLOAT_EQ(out[0], MagvarCompute(-13.0f, -59.0f, nullptr));
    EXPECT_NEAR(out[1], 23220.406233, 0.5);
    EXPECT_NEAR(out[2], -15.26, 0.01);
    // 89.999 and 89.998 bracket the cut-off from both sides. NaN fails every ordered comparison,
    // so it is checked separately.
    EXPECT_EQ(MagvarCompute(89.999f, 10.0f, nullptr), 0.0f);
    EXPECT_EQ(MagvarCompute(-89.999f, 10.0f, nullptr), 0.0f);
    EXPECT_NE(MagvarCompute(89.998f, 10.0f, nullptr), 0.0f);
    EXPECT_EQ(MagvarCompute(std::nanf(""), 10.0f, nullptr), 0.0f);
    // At the geographic pole itself the east component has its own recursion.
    const MAG_FIELD pole = MagFieldAt(90.0, 0.0, 0.0);
    // MagFieldAt has no polar cut-off: where MagvarCompute answers 0, it must still give a finite
    // field, although the cosine of the latitude vanishes there.
    EXPECT_TRUE(std::isfinite(pole.y));
    EXPECT_GT(pole.f, 50000.0);
}

TEST_F(MagvarTest, BrokenFilesAndSecularChange) {
    // A model file is a header that starts with the epoch, rows of degree, order, g, h and their
    // yearly changes, and a closing row of nines.
    const std::string head = "    2010.0            TEST     01/01/2010\n";
    const std::string nines = "9999999999999999999999999999999999999999999999\n";
    double epoch = 0;
    // Without its end line: no model, 0 everywhere.
    WriteCof(head + "  1  0  -30000.0       0.0      100.0        0.0\n");
    EXPECT_EQ(MagvarReadCof("/tmp.cof", &epoch), 0);
    EXPECT_EQ(MagvarCompute(45.0f, -71.0f, nullptr), 0.0f);
    // An empty first line is no header, even with one on the next line.
    WriteCof("\n" + head + "  1  0  -30000.0       0.0      100.0        0.0\n" + nines);
    EXPECT_EQ(MagvarReadCof("/tmp.cof", &epoch), 0);
    // Five years of secular change equal the changed coefficient.
    WriteCof(head + "  1  0  -30000.0       0.0      100.0        0.0\n  1  1   -1500.0    4500.0        0.0      -20.0\n" +
             nines);
    ASSERT_EQ(MagvarReadCof("/tmp.cof", &epoch), 1);
    EXPECT_EQ(epoch, 2010.0);
    // Five years on, g(1,0) is -30000 + 5 * 100 = -29500 and h(1,1) is 4500 - 5 * 20 = 4400, the
    // values the next file states outright with no yearly change.
    MagvarSetYear(2015.0);
    const float moved = MagvarCompute(45.0f, -71.0f, nullptr);
    // Lines outside 0..12 or with values that are no numbers never reach the tables.
    WriteCof(head + "  1  0  -29500.0       0.0        0.0        0.0\n  1  1   -1500.0    4400.0        0.0        0.0\n" +
             " 13  0  99999.0       0.0        0.0        0.0\n  2 -1  99999.0       0.0        0.0        0.0\n" +
             "  2  0      nan       0.0        0.0        0.0\n  2  1      inf       0.0        0.0        0.0\n" + nines);
    // Bad rows are skipped one by one and the file still loads. Had a 99999 got in, the variation
    // would no longer match.
    ASSERT_EQ(MagvarReadCof("/tmp.cof", &epoch), 1);
    MagvarSetYear(2010.0);
    EXPECT_NEAR(MagvarCompute(45.0f, -71.0f, nullptr), moved, 1e-4);
    // A model that failed to load gives 0 both times, which would also satisfy the comparison
    // above.
    EXPECT_NE(moved, 0.0f);
    // Missing file: the failure line.
    ResetMagvarState();
    MagvarInit();
    EXPECT_NE(testsupport::LogText(root_).find("ERROR: Init Magvar Model ... Failed"), std::string::npos);
}

}  // namespace
