// ADS-B traffic as a process: cockpit in the simulation mode on the map page
// (zoom 9, north-up) with an ADS-B receiver of kind 25 on port 1 and the
// ARINC adapter of port 4 as the GPS the simulation fills, tools/traffic_gen
// in gdl90 mode on port 1's pty. The traffic items 25 and 43 reach a listener
// on the link, the generator reads message 251 with the simulated position,
// and the saved frame shows each target's symbol where it projects. The root
// has a small map database: without a map no target counts as near.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "mapdata/map_geodesy.h"
#include "mapdata/mapdb.h"
#include "map/map_view_writers.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "tools/mapdb/mapwriter.h"
#include "weather/traffic.h"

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
constexpr int kBoundMs = 120000;
constexpr int kTrafficPort = 50008;  // the traffic module's socket: items 19, 25, 26, 43

template <typename Pred>
bool WaitFor(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return pred();
}

constexpr double kOwnLat = 44.4, kOwnLon = -71.4;

// A map database with one airport near the own position: with a map the
// display measures how far each target is, and only near ones are kept.
bool InstallMap(const std::string& folder) {
    mapdb::Input in;
    in.name = "MAPUS test";
    in.effective = "01/01/2026";
    in.expiry = "02/01/2026";
    mapdb::Airport bml;
    std::memcpy(bml.rec.ident, "KBML", 4);
    bml.rec.lat = static_cast<int32_t>(44.5754 * 262144);
    bml.rec.lon = static_cast<int32_t>(-71.1759 * 262144);
    bml.rec.elevation = 1161;
    in.airports.push_back(bml);
    mapdb::Stats stats;
    return mkdir(folder.c_str(), 0755) == 0 && mapdb::SaveUsSet(folder, mapdb::WriteMap(in, &stats));
}

// The map view of the page: full screen (own ship at 320, 230), zoom 9,
// north-up, centred on the own position; the pixel a position projects to.
void ProjectOnPage(int32_t lat, int32_t lon, double xy[2]) {
    G_mapView.centreLat = static_cast<int32_t>(std::lround(kOwnLat * 262144.0));
    G_mapView.centreLon = static_cast<int32_t>(std::lround(kOwnLon * 262144.0));
    G_mapLonScale = static_cast<int32_t>(std::cos(kOwnLat * M_PI / 180.0) * 262144.0);
    MapZoom = 9;
    G_mapOrient = 2;
    G_mapRotation = 0;
    MapSetOwnShipPoints(320, 230, 460, false);
    MapLatLonToScreen(GEO_POS{lat, lon}, xy);
}

// Pixels of a symbol in the window around (x, y): cyan (the other and the
// proximate classes) or amber (an advisory); the box behind a symbol darkens
// the terrain, so nothing else there is as bright.
int SymbolPixels(const std::vector<uint8_t>& rgba, int x, int y, int half) {
    int n = 0;
    for (int py = std::max(0, y - half); py <= std::min(479, y + half); ++py)
        for (int px = std::max(0, x - half); px <= std::min(639, x + half); ++px) {
            const uint8_t* p = &rgba[(static_cast<size_t>(py) * 640 + static_cast<size_t>(px)) * 4];
            const bool cyan = p[2] > 150 && p[0] < 120;
            const bool amber = p[0] > 200 && p[2] < 90;
            n += cyan || amber ? 1 : 0;
        }
    return n;
}

}  // namespace

TEST(CockpitTraffic, AdsbTargetsReachTheLinkTheReceiverAndTheMap) {
    for (const char* tool : {"iop_sim", "nvram_tool", "traffic_gen"})
        if (!Exists(kTools + tool)) GTEST_SKIP() << tool << " is not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(49);
    ASSERT_GT(offset, 0) << "no free port offset";
    cockpitrun::LinkItemWatch watch(kTrafficPort + offset);
    ASSERT_TRUE(watch.ok());
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"),
                          "NET_ENABLE, 1\nNET_IP_ADR_LOCAL, 175\nNET_IP_ADR_OTHER, 176\n"
                          "SERIAL1_FUNC, 25\nSERIAL2_FUNC, 0\nSERIAL3_FUNC, 0\nSERIAL4_FUNC, 5\n"));
    ASSERT_TRUE(InstallMap(root.Path("map")));
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kTools + "nvram_tool init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kTools + "nvram_tool set " + nv +
                           " systemMode=4 screenConfig=8 lastLatitude=44.4 lastLongitude=-71.4 mapView=41 >/dev/null")
                              .c_str()),
              0);
    const std::string out = root.Path("traffic_gen.out");
    Child gen;
    ASSERT_TRUE(gen.Start({kTools + "traffic_gen", "--root=" + root.root(), "--port=1", "--mode=gdl90", "--targets=4",
                           "--speed=0"},
                          {}, root.home(), false, out));
    ASSERT_TRUE(WaitForText(out, "waiting for the port to be opened", kBoundMs)) << ReadFile(out);
    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "iop_sim", "--root=" + root.root(), "--quiet"}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset),
                                          "COCKPIT_SCREENSHOT_SECONDS=1"};
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv(env), root.home()));
    const std::string log = root.Path("logs/SYSLOG.QLS");
    EXPECT_TRUE(WaitForText(log, "INFO: ADS-B TRAFFIC Data Recvd switching source to SERIAL\n", kBoundMs))
        << LogText(root);
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint8_t> b = watch.Last(25);
        return b.size() == sizeof(TRAFFIC_BLOCK) && b[1] == 4 && watch.Last(43).size() == sizeof(ADSB_CALLSIGNS);
    })) << "items 25 and 43\n"
        << LogText(root);
    // The call sign of the first report, in its slot of item 43.
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint8_t> calls = watch.Last(43);
        if (calls.size() != sizeof(ADSB_CALLSIGNS)) return false;
        ADSB_CALLSIGNS c43;
        std::memcpy(&c43, calls.data(), sizeof c43);
        bool found = false;
        for (const auto& r : c43.reports)
            found = found || std::strncmp(reinterpret_cast<const char*>(r + kAdsbCallsignAt), "N825V", 6) == 0;
        return found;
    })) << "N825V in item 43";
    // Message 251 carries the position the simulation flies at.
    EXPECT_TRUE(WaitForText(out, "251 lat 44.4", kBoundMs)) << ReadFile(out);

    // The saved frame: each target's symbol at the pixel its position projects to.
    const std::string shot = root.Path("screenshots/latest.png");
    std::vector<uint8_t> rgba(640 * 480 * 4);
    std::string where;
    const bool drawn = WaitFor([&] {
        const std::vector<uint8_t> item = watch.Last(25);
        if (item.size() != sizeof(TRAFFIC_BLOCK) || !testsupport::ReadScreenshot(shot, rgba.data())) return false;
        TRAFFIC_BLOCK b;
        std::memcpy(&b, item.data(), sizeof b);
        if (b.count != 4) return false;
        where.clear();
        bool all = true;
        for (int i = 0; i < b.count; ++i) {
            double xy[2];
            ProjectOnPage(b.targets[i].lat, b.targets[i].lon, xy);
            const int cx = static_cast<int>(std::lround(xy[0])) + 3, cy = static_cast<int>(std::lround(xy[1])) - 5;
            const int n = SymbolPixels(rgba, cx, cy, 10);
            where += std::to_string(cx) + "," + std::to_string(cy) + ": " + std::to_string(n) + "\n";
            all = all && n > 12;
        }
        return all;
    });
    EXPECT_TRUE(drawn) << where << LogText(root);

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    gen.Signal(SIGTERM);
    EXPECT_TRUE(gen.Wait(20000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
