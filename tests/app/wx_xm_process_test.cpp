// Satellite weather end to end on one display: cockpit with its weather module
// internal (NET_WX_MODE 1) and the XM source on the map starts satwxd from its
// home folder, satwxd brings up tools/xm_box, the box sends the METARs that
// tools/wx_products generated with a NEXRAD picture of storm cells, and the
// map page's saved frame shows KGSO's flag in the VFR colour, KHRJ's in the
// LIFR colour, and the core of a storm cell in its NEXRAD colour.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mapdata/mapdb.h"
#include "tests/app/map_page_frame.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::Exists;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {
const std::string kTools = std::string(COCKPIT_BUILD_DIR) + "/tools/";
const std::string kSatwxd = std::string(COCKPIT_BUILD_DIR) + "/satwxd/satwxd";
constexpr int kBoundMs = 240000;

// The map is centred between the two airports, at a zoom (412 pixels a
// degree) that keeps both, some 0.36 degree north and south of the centre, on
// the page; the settings record's map view is north-up (0x20), NEXRAD on
// (0x40) and this zoom.
constexpr double kCentreLat = 35.74, kCentreLon = -79.34;
constexpr int kZoom = 6;

// The generated NEXRAD picture's position: its storm cells lie 0.35 N 0.55 W,
// 0.05 N 0.60 E and 0.45 S 0.05 E of it, each within 64 km of its core, so
// that the first two reach into the page's top only and the third, a core of
// level 5, sits right of the centre, all clear of the two flags.
constexpr double kStormsLat = 36.263, kStormsLon = -78.612;
constexpr int kCoreLevel = 5;

// The middle of the cell (2 km square) that holds the third storm's core: the
// grid's centre cell starts at the picture's position and rows run south.
void CoreCell(double* lat, double* lon) {
    const double h = 2000 * 8.983060104577193e-6, w = h / std::cos(kStormsLat * M_PI / 180.0);
    *lat = kStormsLat + (std::floor(-0.45 / h) - 0.5) * h;
    *lon = kStormsLon + (std::floor(0.05 / w) + 0.5) * w;
}

// The NUL-separated words of a process's command line.
std::vector<std::string> CommandLine(int pid) {
    const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\0', at);
        words.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return words;
}

}  // namespace

TEST(CockpitXmWeather, SatwxdIsStartedAndTheGeneratedMetarsAndNexradAreDrawn) {
    const std::string data = testsupport::TestDataDir();
    if (data.empty() || !Exists(data + "/airports") || !Exists(data + "/metar/metar_us.txt"))
        GTEST_SKIP() << "the shared test data is absent (COCKPIT_TESTDATA_DIR)";
    for (const std::string& tool : {kTools + "iop_sim", kTools + "nvram_tool", kTools + "xm_box",
                                    kTools + "wx_products", kSatwxd})
        if (!Exists(tool)) GTEST_SKIP() << tool << " is not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(53);
    ASSERT_GT(offset, 0) << "no free port offset";
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    std::filesystem::create_directories(root.Path("map"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "NET_WX_MODE, 1\n"));

    // The two airports only.
    const std::vector<mapdb::Airport> airports = mappageframe::WriteAirportMap(
        data + "/airports", mapdb::Box{35, 36.5, -80.5, -78.5}, {"KGSO", "KHRJ"}, root.Path("map"));
    ASSERT_EQ(airports.size(), 2u);

    // The simulation on the map page (north-up, kZoom) with the XM source.
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kTools + "nvram_tool init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kTools + "nvram_tool set " + nv + " systemMode=4 screenConfig=8 lastLatitude=" +
                           std::to_string(kCentreLat) + " lastLongitude=" + std::to_string(kCentreLon) +
                           " mapView=" + std::to_string(0x60 | kZoom) + " wxOpts=0x40 >/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("cp '" + kSatwxd + "' '" + root.home() + "/satwxd.QXE'").c_str()), 0);

    // The generated METAR and NEXRAD products, sent by the box 2 s into its
    // receive loop and again later.
    const std::string product = root.Path("xm_products.bin");
    ASSERT_EQ(std::system((kTools + "wx_products --out=" + product + " --metar=" + data +
                           "/metar/metar_us.txt --nexrad=" + std::to_string(kStormsLat) + "," +
                           std::to_string(kStormsLon) + " >" + root.Path("wx_products.out") + " 2>&1")
                              .c_str()),
              0)
        << ReadFile(root.Path("wx_products.out"));
    ASSERT_TRUE(WriteFile(root.Path("xm_box.script"), "2 data " + product + "\n40 data " + product + "\n"));
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    const std::string boxOut = root.Path("xm_box.out");
    Child box;
    ASSERT_TRUE(box.Start({kTools + "xm_box", "--script=" + root.Path("xm_box.script")}, env, root.home(), false,
                          boxOut));
    ASSERT_TRUE(WaitForText(boxOut, "listening", 30000)) << ReadFile(boxOut);

    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "iop_sim", "--root=" + root.root(), "--quiet"}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    std::vector<std::string> cenv = env;
    cenv.push_back("COCKPIT_SCREENSHOT_SECONDS=1");
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv(cenv), root.home()));
    const std::string log = root.Path("logs/SYSLOG.QLS");

    // satwxd from the home folder, with the display's pid, "0" and "D" (the
    // simulation).
    ASSERT_TRUE(WaitForText(log, "INFO: XM Server PID:", kBoundMs)) << LogText(root);
    EXPECT_NE(LogText(root).find("INFO: Starting satwxd process\n"), std::string::npos);
    const std::string text = LogText(root);
    const int serverPid = std::atoi(text.c_str() + text.find("INFO: XM Server PID:") + 20);
    ASSERT_GT(serverPid, 0);
    const std::vector<std::string> want = {"./satwxd.QXE", std::to_string(c.pid()), "0", "D"};
    EXPECT_EQ(CommandLine(serverPid), want);
    EXPECT_TRUE(WaitForText(log, "satwxd-INFO: Entering into 30 minute", kBoundMs)) << LogText(root);

    // The flags: VFR at KGSO, LIFR at KHRJ. A flag is drawn left of and below
    // its airport's point. The storm's core: level 5 in its NEXRAD colour.
    InitPalette();
    const mappageframe::Rgb vfr = mappageframe::PaletteRgb(11), lifr = mappageframe::PaletteRgb(2);
    const mappageframe::Rgb core{240, 160, 0};
    int32_t pos[2][2] = {};
    for (const mapdb::Airport& a : airports) {
        const int k = std::memcmp(a.rec.ident, "KGSO", 4) == 0 ? 0 : 1;
        pos[k][0] = a.rec.lat;
        pos[k][1] = a.rec.lon;
    }
    double coreLat = 0, coreLon = 0;
    CoreCell(&coreLat, &coreLon);
    double coreXy[2];
    mappageframe::Project(kCentreLat, kCentreLon, kZoom, mappageframe::Fixed(coreLat), mappageframe::Fixed(coreLon),
                          coreXy);
    const int coreX = static_cast<int>(std::lround(coreXy[0])), coreY = static_cast<int>(std::lround(coreXy[1]));
    ASSERT_TRUE(coreX > 20 && coreX < 620 && coreY > 20 && coreY < 460) << coreX << "," << coreY;
    const std::string shot = root.Path("screenshots/latest.png");
    std::vector<uint8_t> rgba(640 * 480 * 4);
    std::string seen;
    const bool drawn = mappageframe::WaitFor(
        [&] {
            if (!testsupport::ReadScreenshot(shot, rgba.data())) return false;
            int n[2][2];
            for (int k = 0; k < 2; ++k) {
                double xy[2];
                mappageframe::Project(kCentreLat, kCentreLon, kZoom, pos[k][0], pos[k][1], xy);
                const int x = static_cast<int>(std::lround(xy[0])) - 18, y = static_cast<int>(std::lround(xy[1])) + 2;
                n[k][0] = mappageframe::ColourPixels(rgba, x, y, 12, vfr);
                n[k][1] = mappageframe::ColourPixels(rgba, x, y, 12, lifr);
            }
            const int cells = mappageframe::ColourPixels(rgba, coreX, coreY, 5, core);
            seen = "KGSO vfr " + std::to_string(n[0][0]) + " lifr " + std::to_string(n[0][1]) + ", KHRJ vfr " +
                   std::to_string(n[1][0]) + " lifr " + std::to_string(n[1][1]) + ", level " +
                   std::to_string(kCoreLevel) + " at " + std::to_string(coreX) + "," + std::to_string(coreY) + ": " +
                   std::to_string(cells);
            return n[0][0] >= 10 && n[0][1] == 0 && n[1][1] >= 10 && n[1][0] == 0 && cells >= 40;
        },
        kBoundMs);
    EXPECT_TRUE(drawn) << seen << "\n" << LogText(root);
    if (!drawn) {
        EXPECT_EQ(std::system(("cp '" + shot + "' /tmp/wx_xm_failed.png").c_str()), 0);
    }

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    // The server ends once the display has gone; one still there is stopped.
    for (int i = 0; i < 500 && kill(serverPid, 0) == 0; ++i) usleep(20000);
    if (kill(serverPid, 0) == 0) kill(serverPid, SIGKILL);
    box.Signal(SIGTERM);
    box.Wait(20000);
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
