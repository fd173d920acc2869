// Satellite weather end to end on one display: cockpit with its weather module
// internal (NET_WX_MODE 1) and the XM source on the map starts satwxd from its
// home folder, satwxd brings up tools/xm_box, the box sends the METARs that
// tools/wx_products generated, and the map page's saved frame shows KGSO's
// flag in the VFR colour and KHRJ's in the LIFR colour.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "grl2/palette.h"
#include "map/map_geodesy.h"
#include "map/mapdb.h"
#include "map/mapview.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "tools/mapdb/mapwriter.h"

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

template <typename Pred>
bool WaitFor(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return pred();
}

// The map is centred between the two airports, at a zoom (412 pixels a
// degree) that keeps both, some 0.36 degree north and south of the centre, on
// the page; the settings record's map view is north-up (0x20) and this zoom.
constexpr double kCentreLat = 35.74, kCentreLon = -79.34;
constexpr int kZoom = 6;

// The pixel where an airport projects on the full-screen map page (own ship at
// 320, 230), north-up at the zoom of the settings record.
void ProjectOnPage(int32_t lat, int32_t lon, int zoom, double xy[2]) {
    G_mapView.centreLat = static_cast<int32_t>(std::lround(kCentreLat * 262144.0));
    G_mapView.centreLon = static_cast<int32_t>(std::lround(kCentreLon * 262144.0));
    G_mapLonScale = static_cast<int32_t>(std::cos(kCentreLat * M_PI / 180.0) * 262144.0);
    MapZoom = zoom;
    G_mapOrient = 2;
    G_mapRotation = 0;
    MapSetOwnShipPoints(320, 230, 460, false);
    MapLatLonToScreen(GEO_POS{lat, lon}, xy);
}

// Pixels within 40 of a palette colour in the window around (x, y).
int ColourPixels(const std::vector<uint8_t>& rgba, int x, int y, int half, int index) {
    int want[3];
    for (int c = 0; c < 3; ++c) want[c] = static_cast<int>(std::lround(G_palette[index][c] * 256.0f));
    int n = 0;
    for (int py = std::max(0, y - half); py <= std::min(479, y + half); ++py)
        for (int px = std::max(0, x - half); px <= std::min(639, x + half); ++px) {
            const uint8_t* p = &rgba[(static_cast<size_t>(py) * 640 + static_cast<size_t>(px)) * 4];
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::abs(p[c] - want[c]) <= 40;
            n += near ? 1 : 0;
        }
    return n;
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

TEST(CockpitXmWeather, SatwxdIsStartedAndTheGeneratedMetarsMarkTheAirports) {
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

    // The two airports only, so that no other flag comes near theirs.
    mapdb::Input all, in;
    mapdb::Stats st;
    ASSERT_TRUE(mapdb::ImportOurAirports(data + "/airports", mapdb::Box{35, 36.5, -80.5, -78.5}, &all, &st));
    in.name = "MAPUS test";
    in.effective = "01/01/2026";
    in.expiry = "02/01/2026";
    for (const mapdb::Airport& a : all.airports)
        if (std::memcmp(a.rec.ident, "KGSO", 4) == 0 || std::memcmp(a.rec.ident, "KHRJ", 4) == 0)
            in.airports.push_back(a);
    ASSERT_EQ(in.airports.size(), 2u);
    ASSERT_TRUE(mapdb::SaveUsSet(root.Path("map"), mapdb::WriteMap(in, &st)));

    // The simulation on the map page (north-up, kZoom) with the XM source.
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kTools + "nvram_tool init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kTools + "nvram_tool set " + nv + " systemMode=4 screenConfig=8 lastLatitude=" +
                           std::to_string(kCentreLat) + " lastLongitude=" + std::to_string(kCentreLon) +
                           " mapView=" + std::to_string(0x20 | kZoom) + " wxOpts=0x40 >/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("cp '" + kSatwxd + "' '" + root.home() + "/satwxd.QXE'").c_str()), 0);

    // The generated METAR product, sent by the box 2 s into its receive loop
    // and again later.
    const std::string product = root.Path("xm_products.bin");
    ASSERT_EQ(std::system((kTools + "wx_products --out=" + product + " --metar=" + data +
                           "/metar/metar_us.txt >" + root.Path("wx_products.out") + " 2>&1")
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
    // its airport's point.
    InitPalette();
    const int vfr = 11, lifr = 2;
    int32_t pos[2][2] = {};
    for (const mapdb::Airport& a : in.airports) {
        const int k = std::memcmp(a.rec.ident, "KGSO", 4) == 0 ? 0 : 1;
        pos[k][0] = a.rec.lat;
        pos[k][1] = a.rec.lon;
    }
    const std::string shot = root.Path("screenshots/latest.png");
    std::vector<uint8_t> rgba(640 * 480 * 4);
    std::string seen;
    const bool marked = WaitFor([&] {
        if (!testsupport::ReadScreenshot(shot, rgba.data())) return false;
        int n[2][2];
        for (int k = 0; k < 2; ++k) {
            double xy[2];
            ProjectOnPage(pos[k][0], pos[k][1], kZoom, xy);
            const int x = static_cast<int>(std::lround(xy[0])) - 18, y = static_cast<int>(std::lround(xy[1])) + 2;
            n[k][0] = ColourPixels(rgba, x, y, 12, vfr);
            n[k][1] = ColourPixels(rgba, x, y, 12, lifr);
            seen = "KGSO vfr " + std::to_string(n[0][0]) + " lifr " + std::to_string(n[0][1]);
            if (k == 1) seen += ", KHRJ vfr " + std::to_string(n[1][0]) + " lifr " + std::to_string(n[1][1]);
        }
        return n[0][0] >= 10 && n[0][1] == 0 && n[1][1] >= 10 && n[1][0] == 0;
    });
    EXPECT_TRUE(marked) << seen << "\n" << LogText(root);
    if (!marked) {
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
