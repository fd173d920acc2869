// cockpit in the GPS-instruments mode with a GPS on port 1 flying a generated
// leg half a mile right of its course, GPS1 as course and bearing source: the
// frames saved by the running program show the magenta deviation bar left of
// the course line (the course lies to the left), and the position the program
// keeps in its settings lies on the generated leg.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

const std::string kTools = std::string(COCKPIT_BUILD_DIR) + "/tools/";

struct Shot {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(640 * 480 * 4);
    bool Read(const std::string& path) { return testsupport::ReadScreenshot(path, rgba.data()); }
    // Magenta pixels (the GPS course pointer) in the box.
    int Magenta(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
                if (p[0] > 180 && p[1] < 90 && p[2] > 180) ++n;
            }
        return n;
    }
};

double Field(const std::string& nv, const std::string& name, const TempRoot& root) {
    const std::string out = root.Path("field.txt");
    RunProcess({kTools + "nvram_tool", "get", nv, name}, {}, root.home(), 30000, out);
    return std::atof(ReadFile(out).c_str());
}

}  // namespace

TEST(CockpitNavLeg, GpsLegMovesTheCoursePointerAndTheRecordFollowsIt) {
    for (const char* tool : {"nmea_leg", "serial_feed", "nvram_tool"})
        if (access((kTools + tool).c_str(), X_OK) != 0) GTEST_SKIP() << "tools/" << tool << " is not built";
    ProcessTestLock lock;
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"),
                          "SERIAL1_FUNC, 14\nSERIAL1_BAUD, 5\nSERIAL2_FUNC, 0\nSERIAL3_FUNC, 0\nSERIAL4_FUNC, 0\n"));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(RunProcess({kTools + "nvram_tool", "init", nv1, nv2}, {}, root.home(), 30000).exitCode, 0);
    // GPS INSTRUMENTS, GPS1 (record 0) on the course and the bearing pointer.
    ASSERT_EQ(RunProcess({kTools + "nvram_tool", "set", nv1, nv2, "systemMode=3", "navSel=0"}, {}, root.home(), 30000)
                  .exitCode,
              0);
    const std::string leg = root.Path("leg.txt");
    ASSERT_EQ(RunProcess({kTools + "nmea_leg", "--from=47.45,-122.31", "--to=46.97,-122.90", "--speed=120",
                          "--offset=0.5", "--seconds=1200", "--from-id=KSEA", "--to-id=KOLM", "--out=" + leg},
                         {}, root.home(), 30000)
                  .exitCode,
              0);
    const std::string text = ReadFile(leg);
    ASSERT_NE(text.find("$GPRMB,A,0.50,L,KSEA,KOLM,"), std::string::npos) << text.substr(0, 400);

    Child feeder;
    const std::string feedOut = root.Path("feed.out");
    ASSERT_TRUE(feeder.Start({kTools + "serial_feed", "--root=" + root.root(), "--port=1", leg, "--lines=8"}, {},
                             root.home(), false, feedOut));
    ASSERT_TRUE(WaitForText(feedOut, "waiting for the port", 30000)) << ReadFile(feedOut);
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    EXPECT_TRUE(WaitForText(root.Path("logs/SYSLOG.QLS"), "INFO: Serial Data Recvd on Port:1 switch to SERIAL", 90000))
        << LogText(root);
    // The tape screen on page 3 (region 0, 0, 640, 340, centre 320, 170): with
    // the heading on the track the course line is upright and the deviation
    // bar, 25 % of the 2-NM scale, stands about 19 px left of it.
    const std::string shot = root.Path("screenshots/latest.png");
    bool seen = false;
    int left = 0, right = 0;
    for (int i = 0; i < 180 && !seen; ++i) {
        usleep(500000);
        Shot s;
        if (!s.Read(shot)) continue;
        left = s.Magenta(292, 135, 312, 160);
        right = s.Magenta(328, 135, 348, 160);
        seen = left > 20 && right == 0;
    }
    EXPECT_TRUE(seen) << "magenta left " << left << ", right " << right;
    // The settings keep the position every 37 s once it moved: the periodic
    // save puts it into one of the two files (waited for, within two periods).
    EXPECT_TRUE(WaitForText(root.Path("logs/SYSLOG.QLS"), "INFO: Valid NMEA GPS Time Detected", 30000));
    auto onLeg = [&](const std::string& nv) {
        const double lat = Field(nv, "lastLatitude", root), lon = Field(nv, "lastLongitude", root);
        return lat > 46.96 && lat < 47.46 && lon > -122.91 && lon < -122.29;
    };
    bool saved = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(80);
    while (!saved && std::chrono::steady_clock::now() < end) {
        saved = onLeg(nv1) || onLeg(nv2);
        if (!saved) usleep(500000);
    }
    EXPECT_TRUE(saved) << "lastLatitude " << Field(nv1, "lastLatitude", root) << " / "
                       << Field(nv2, "lastLatitude", root);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    feeder.Signal(SIGTERM);
    EXPECT_TRUE(feeder.Wait(30000));
    // The copy the next start loads (the higher write count) holds it.
    const std::string& newest =
        Field(nv1, "writeCount", root) > Field(nv2, "writeCount", root) ? nv1 : nv2;
    EXPECT_TRUE(onLeg(newest)) << newest;
    EXPECT_EQ(LogText(root).find("NMEA: CRC ERROR"), std::string::npos);
}
