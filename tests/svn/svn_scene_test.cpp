// The scene's arithmetic without GL: terrain-awareness codes and states with
// their log lines, the backdrop, the overlay lists, the near and far planes,
// the left-box layout and the AGL text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/nvram.h"
#include "core/syslog.h"
#include "engine/engine.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/support/test_support.h"
#include "ui/screen.h"

namespace {

// Checks the scene's computations by writing inputs into the shared globals (flight data snapshot,
// NVRAM flags, layout variant), calling one SVN function and reading the result back from G_svn
// through the alias s. SetUp returns those globals to a known start before each test. Within a
// test they keep their values from one table row to the next, so a row must set whatever it
// depends on. The log checks read the log under the temporary root.
class SvnScene : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    SVN_STATE& s = G_svn;

    void SetUp() override {
        InitSysLog();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        ResetFlightData();
        SVN_ResetBuild();
        G_efisRegion.variant = 0;
    }
    // The globals outlive the fixture, so a built flag, NVRAM setting or left-box variant set here
    // would otherwise reach the next test in the same process.
    void TearDown() override {
        SVN_ResetBuild();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        G_efisRegion.variant = 0;
    }
    // Eye altitude and AGL through the snapshot's barometric fields.
    static void Heights(float altitude, float agl, float ias) {
        G_FlightData.altMode = 2;
        G_FlightData.baroAlt = altitude;
        G_FlightData.aglBaro = agl;
        // Keeps the snapshot consistent: altitude minus terrain height gives the same AGL as
        // aglBaro, for example 3000 - 2500 = 500.
        G_FlightData.terrainHeight = altitude - agl;
        G_FlightData.ias = ias;
    }
};

TEST_F(SvnScene, TawsCodesOfAltitudes) {
    // Red is the code 100 ft below the eye, yellow 1000 ft below. The values fit 25 + floor(metres
    // / 20), held within 5 to 256. Eye at 3000: 2900 ft is 883.9 m, 44 steps, code 69. Eye at 0:
    // -100 ft is -30.5 m, which floors to -2 steps, code 23.
    const struct {
        float eye;
        int red, yellow;
    } cases[] = {{3000, 69, 55}, {1000, 38, 25}, {500, 31, 17}, {0, 23, 9}, {16000, 256, 253}, {-5000, 5, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(SVN_TawsCode(c.eye - 100.0f), c.red) << c.eye;
        EXPECT_EQ(SVN_TawsCode(c.eye - 1000.0f), c.yellow) << c.eye;
    }
    // NaN is the one value unequal to itself; it gets 25, the code of 0 ft. Infinity and 3e38 get
    // the top code, so the limit must apply before a conversion to int, which is undefined for
    // values out of range.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f})
        EXPECT_EQ(SVN_TawsCode(bad), bad != bad ? 25 : 256);
    EXPECT_EQ(SVN_TawsCode(-std::numeric_limits<float>::infinity()), 5);
}

TEST_F(SvnScene, TawsArmsEnablesAndDisarmsWithHysteresis) {
    G_NVRam.svnTawsMinSpd = 60;
    // The rows form one flight and depend on their order, because armed and enabled carry over.
    // With the minimum speed at 60, enabling needs more than 65 kt and disabling less than 60, so
    // speed jitter in between switches nothing. Falling below 25 kt disarms. The log shows rounded
    // figures: 65.5 reads 66 and 24.9 reads 25.
    const struct {
        float agl, ias;
        int armed, enabled;
        const char* line;  // log line of the call, or none
    } steps[] = {
        {500, 100, 0, 0, nullptr},  // take-off: not above 1200 ft
        {1300, 62, 1, 0, "INFO: SVN TAWS ARMED @62 KTS and 1300 FT AGL"},
        {1300, 65, 1, 0, nullptr},
        {1300, 65.5f, 1, 1, "INFO: SVN TAWS ENABLED @66 KTS and 1300 FT AGL"},
        {800, 60, 1, 1, nullptr},  // between 60 and 65: stays
        {800, 59.5f, 1, 0, "INFO: SVN TAWS DISABLED @60 KTS and 800 FT AGL"},
        {800, 25, 1, 0, nullptr},  // exactly 25 does not disarm
        {20, 24.9f, 0, 0, "INFO: SVN TAWS DISARMED @25 KTS and 20 FT AGL"},
        {1500, 100, 1, 1, "INFO: SVN TAWS ENABLED @100 KTS and 1500 FT AGL"},  // arm and enable at once
    };
    size_t lines = 0;
    for (const auto& st : steps) {
        Heights(3000, st.agl, st.ias);
        SVN_TawsCheck();
        EXPECT_EQ(static_cast<int>(s.tawsArmed), st.armed) << st.ias;
        EXPECT_EQ(static_cast<int>(s.tawsEnabled), st.enabled) << st.ias;
        const bool on = st.enabled != 0;
        // At 3000 ft the enabled limits are the red and yellow codes 69 and 55 of the altitude
        // table; while disabled both sit at 256, the highest code.
        EXPECT_EQ(s.vSpecColor[0], on ? 69.0f : 256.0f);
        EXPECT_EQ(s.vSpecColor[2], on ? 55.0f : 256.0f);
        EXPECT_EQ(s.vSpecColor[1], 2.0f);
        EXPECT_EQ(s.vSpecColor[3], 1.0f);
        const auto log = testsupport::LogLines(root);
        if (st.line != nullptr) {
            ASSERT_GT(log.size(), lines) << st.line;
            EXPECT_EQ(log.back(), st.line);
        }
        // Remembers how many lines the log holds, less a blank last entry, so that the next
        // expected message has to be a newly written one.
        lines = log.size() - (!log.empty() && log.back().empty() ? 1 : 0);
    }
    // The last step arms and enables in one call and so writes two lines; the loop compares only
    // the final one, and the arming line is looked up here.
    const std::string text = testsupport::LogText(root);
    EXPECT_NE(text.find("ARMED @100 KTS"), std::string::npos);
}

TEST_F(SvnScene, TawsAreaAroundTheEye) {
    s.eyeX = 100.0f;
    s.eyeZ = 1500.0f;
    SVN_TawsCheck();
    // A square reaching 12 scene units each way from the eye, stored as min x, max x, min z, max
    // z.
    EXPECT_EQ(s.vSpecArea[0], 88.0f);
    EXPECT_EQ(s.vSpecArea[1], 112.0f);
    EXPECT_EQ(s.vSpecArea[2], 1488.0f);
    EXPECT_EQ(s.vSpecArea[3], 1512.0f);
}

TEST_F(SvnScene, BackdropGroundColourAndPlaces) {
    s.horizonDistance = 100.0f;
    // The terrain colour needs the feature on, a built scene and a usable elevation; otherwise the
    // brown stays. 1000 ft is 304.8 m, 15 steps above 25, hence code 40; -2000 ft would come to -6
    // and is held at 5.
    const struct {
        int enabled, built;
        float elev;
        int code;  // -1: the fixed brown
    } cases[] = {{0, 1, 1000, -1}, {1, 0, 1000, -1}, {1, 1, -32768, -1}, {1, 1, 5000, -1},
                 {1, 1, 1000, 40},  {1, 1, -2000, 5}, {1, 1, std::numeric_limits<float>::quiet_NaN(), -1}};
    for (const auto& c : cases) {
        G_NVRam.svnFlags = static_cast<uint8_t>(c.enabled);
        s.built = static_cast<uint32_t>(c.built);
        G_FlightData.terrainElev = c.elev;
        SVN_buildSky();
        const float* g = s.skyVertices[1];
        if (c.code < 0) {
            EXPECT_EQ(g[3], 0.375f);
            EXPECT_EQ(g[4], 0.3125f);
            EXPECT_EQ(g[5], 0.1875f);
        } else {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(g[3 + k], G_svnTerrainColors[c.code][k] * 0.5f) << c.elev;
        }
        EXPECT_EQ(g[6], 1.0f);
    }
    // The backdrop lies at 95% of the horizon distance, here 95 of 100: straight ahead along -z
    // for this vertex, and directly overhead for vertices 9 and 10.
    EXPECT_FLOAT_EQ(s.skyVertices[0][2], -95.0f);
    EXPECT_EQ(s.skyVertices[0][0], -70.0f);
    EXPECT_EQ(s.skyVertices[2][0], 70.0f);
    EXPECT_NEAR(s.skyVertices[9][1], 95.0f, 1e-3);
    EXPECT_NEAR(s.skyVertices[10][1], 95.0f, 1e-3);
    EXPECT_NEAR(s.skyVertices[9][2], 0.0f, 1e-3);
    EXPECT_EQ(s.skyVertices[7][3], 0.1f);
    EXPECT_EQ(s.skyVertices[5][3], 0.4f);
}

TEST_F(SvnScene, OverlayListsStopAtTheirLimits) {
    const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // An outline is four separate lines and the list takes 198, so from 197 just the first edge
    // goes in. Bands differ: they are added whole or not at all.
    for (auto [before, after] : {std::pair{0u, 4u}, {197u, 198u}, {198u, 198u}}) {
        s.numOverlayLines = before;
        SVN_AddQuadOutline(quad);
        EXPECT_EQ(s.numOverlayLines, after);
    }
    s.numOverlayLines = 0;
    SVN_AddQuadOutline(quad);
    EXPECT_EQ(s.overlayLines[3][0][2], 1.0f);  // corner 3 to corner 0
    EXPECT_EQ(s.overlayLines[3][1][2], 0.0f);
    // A band goes in whole while the renderer still draws the list (1999 at most).
    for (auto [before, after] : {std::pair{0u, 6u}, {1993u, 1999u}, {1994u, 1994u}}) {
        s.numOverlayVerts = before;
        SVN_AddWideSegment(1, 0, 0, 0, 10, 0, 0.5f, 1.0f, 2, 3, 0.1f, 0.2f, 0.3f);
        EXPECT_EQ(s.numOverlayVerts, after);
    }
    s.numOverlayVerts = 0;
    SVN_AddWideSegment(1, 0, 0, 0, 10, 0, 0.5f, 1.0f, 2, 3, 0.1f, 0.2f, 0.3f);
    // The run from x 0 to 10 is shortened by 1 at each end and spread 0.5 to either side, with
    // height 2 at the start and 3 at the end. The two triangles share the diagonal from (1, -0.5)
    // to (9, 0.5).
    const float want[6][3] = {{1, 2, -0.5f}, {1, 2, 0.5f}, {9, 3, 0.5f}, {9, 3, -0.5f}, {9, 3, 0.5f}, {1, 2, -0.5f}};
    for (int v = 0; v < 6; ++v) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s.overlayVerts[v][k], want[v][k]) << v;
        EXPECT_EQ(s.overlayVerts[v][6], 1.0f);
    }
    s.numSceneTextVerts = 5;
    SVN_ResetOverlays();
    EXPECT_EQ(s.numOverlayVerts + s.numOverlayLines + s.numSceneTextVerts, 0u);
}

TEST_F(SvnScene, NearAndFarPlanes) {
    const struct {
        int built;
        float agl;
        // Once built, both planes move out with AGL between fixed ends: 5 ft already gives the
        // nearest pair and 5000 ft the farthest. NaN must land on the low end and infinity on the
        // high one. Unbuilt, AGL is not used and the eye stays at height 0.
        float nearPlane, farPlane;
    } cases[] = {{0, 500, 0.0036f, 100.0f}, {1, 5, 0.0036f, 10.0f}, {1, 5000, 0.1f, 97.36f},
                 {1, 100, 0.026f, 22.95f},   {1, std::numeric_limits<float>::quiet_NaN(), 0.0036f, 10.0f},
                 {1, std::numeric_limits<float>::infinity(), 0.1f, 97.36f}};
    G_NVRam.svnFlags = 1;
    for (const auto& c : cases) {
        s.built = static_cast<uint32_t>(c.built);
        Heights(6000, c.agl, 100);
        SVN_SetupView();
        EXPECT_NEAR(s.nearPlane, c.nearPlane, 1e-4) << c.agl;
        EXPECT_NEAR(s.horizonDistance, c.farPlane, 0.01) << c.agl;
        EXPECT_EQ(s.eyeY, c.built ? static_cast<float>(6000 * 1.5f * 0.0003291576676880407) : 0.0f);
    }
}

TEST_F(SvnScene, LeftBoxLayoutMovesTheCentre150PixelsLeft) {
    SVN_SetupView();
    // The centre is taken as origin plus half the width, so the comparison holds even if the
    // variant also resizes the viewport: 320 becomes 170.
    const float full = s.viewX + s.viewWidth / 2;
    G_efisRegion.variant = 1;
    SVN_SetupView();
    EXPECT_EQ(full, 320.0f);
    EXPECT_EQ(full - (s.viewX + s.viewWidth / 2), 150.0f);
    EXPECT_EQ(s.viewY + s.viewHeight / 2, 310.0f);  // 170 below the top of 480
}

TEST_F(SvnScene, BadAnglesDrawLevelAndNorth) {
    // Sine and cosine of NaN or infinity are NaN, and a matrix product would spread that through
    // the whole view, so each angle gets a different bad value.
    G_FlightData.roll = std::numeric_limits<float>::quiet_NaN();
    G_FlightData.pitch = std::numeric_limits<float>::infinity();
    G_FlightData.heading = -std::numeric_limits<float>::infinity();
    SVN_SetupView();
    for (float v : s.sceneMatrix) EXPECT_TRUE(std::isfinite(v));
    for (float v : s.skyMatrix) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(SvnScene, AglText) {
    char text[40] = "";
    EXPECT_EQ(SVN_FormatAglText(text, sizeof text), 0);  // off
    G_NVRam.svnFlags = 1;
    memcpy(G_FlightData.altLabel, "B1", 3);
    ASSERT_EQ(SVN_FormatAglText(text, sizeof text), 1);
    EXPECT_STREQ(text, "AGL: --- B1");
    s.built = 1;
    // Unit 1 shows metres, 100 ft being 30.48 and so 30; units 0 and 2 show feet, rounded to the
    // nearest. NaN reads 0, and a huge height stops at the largest int.
    const struct {
        int units;
        float agl;
        const char* want;
    } cases[] = {{0, 99.5f, "AGL: 100 B1"}, {2, 99.4f, "AGL: 99 B1"}, {1, 100.0f, "AGL: 30 B1"},
                 {0, std::numeric_limits<float>::quiet_NaN(), "AGL: 0 B1"}, {0, 1e30f, "AGL: 2147483647 B1"}};
    G_FlightData.airValid = 1;
    for (const auto& c : cases) {
        G_instLimits[ALTITUDE].UNITS = c.units;
        Heights(5000, c.agl, 0);
        SVN_FormatAglText(text, sizeof text);
        EXPECT_STREQ(text, c.want);
    }
    // Put back by hand so that the unit does not carry over into later checks.
    G_instLimits[ALTITUDE].UNITS = 0;
    // A barometric height needs valid air data; a GPS height does not.
    G_FlightData.airValid = 0;
    SVN_FormatAglText(text, sizeof text);
    EXPECT_STREQ(text, "AGL: --- B1");
    G_FlightData.altMode = 1;
    G_FlightData.gpsAlt = 5100.0f;
    // airValid is still 0 here, so the 120 can only come from the GPS height.
    G_FlightData.aglAlt = 120.0f;
    memcpy(G_FlightData.altLabel, "G1", 3);
    SVN_FormatAglText(text, sizeof text);
    EXPECT_STREQ(text, "AGL: 120 G1");
    G_FlightData.gpsAlt = kNoGpsAltitude;  // the GPS source without an altitude: the barometric one
    memcpy(G_FlightData.altLabel, "B1", 3);
    SVN_FormatAglText(text, sizeof text);
    EXPECT_STREQ(text, "AGL: --- B1");
}

}  // namespace
