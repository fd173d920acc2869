// FIS-B uplinks as a process: cockpit with an ADS-B receiver of kind 25 on
// port 1 and the FIS-B source on the map starts the FIS-B server stand-in
// (tools/uatwxd_stub as uatwxd.QXE); tools/traffic_gen in gdl90 mode sends
// the uplinks of the shared dump978 capture on port 1's pty, and every frame
// the display hands on through the server's pipe arrives whole; the display
// links its METAR product to the file the stand-in makes of them, loads it,
// and the map page's saved frame flags a sample station near San Jose in the
// colour of its flight category.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/pack.h"
#include "mapdata/mapdb.h"
#include "platform/process.h"
#include "tests/app/map_page_frame.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "weather/fisb_products.h"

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
constexpr int kBoundMs = 180000;
constexpr unsigned long kFrameBytes = 440;  // flag, type, 3 + 432 bytes, CRC, flag

// The map page around San Jose, north-up (0x20) at 412 pixels a degree, and
// the sample's METAR stations on it, some 20 pixels and more apart.
constexpr double kCentreLat = 37.36, kCentreLon = -121.93;
constexpr int kZoom = 6;

// The record of `ident` in the stand-in's METAR product (a count, then
// records of 180 bytes that start with the station), or "".
std::string ProductRecord(const std::string& path, const char* ident) {
    std::vector<uint8_t> buf(kPackHeaderSize + 40 * 131072);
    const int n = FileUnpack(path.c_str(), 0, buf.data(), static_cast<uint32_t>(buf.size()));
    if (n < static_cast<int>(kPackHeaderSize) + 4) return "";
    const uint8_t* data = buf.data() + kPackHeaderSize;
    const size_t length = static_cast<size_t>(n) - kPackHeaderSize;
    uint32_t count;
    std::memcpy(&count, data, 4);
    const size_t want = std::strlen(ident);
    for (size_t at = 4, i = 0; i < count && at + kFisbTextRecord <= length; ++i, at += kFisbTextRecord) {
        const char* rec = reinterpret_cast<const char*>(data + at);
        if (std::strncmp(rec, ident, want) == 0 && rec[want] == ' ') return std::string(rec, strnlen(rec, kFisbTextRecord));
    }
    return "";
}

// The pids of the stand-in's runs that the display took.
std::vector<int> ServerPids(const std::string& log) {
    std::vector<int> pids;
    const std::string marker = "INFO: FISB Server PID:";
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
        pids.push_back(std::atoi(log.c_str() + at + marker.size()));
    return pids;
}

// The stand-in's totals over its runs, each run's from the line it logs at
// its end: frames, good, bad CRC, not uplinks, bytes.
struct Totals {
    unsigned long frames = 0, good = 0, bad = 0, other = 0, bytes = 0;
    int runs = 0;
};
Totals RunTotals(const std::string& log) {
    Totals t;
    const std::string marker = "uatwxd-INFO: uplinks end:";
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
        unsigned long frames = 0, good = 0, bad = 0, other = 0, bytes = 0;
        if (std::sscanf(log.c_str() + at + marker.size(), " %lu frames (%lu good, %lu bad CRC, %lu not uplinks), %lu bytes",
                        &frames, &good, &bad, &other, &bytes) != 5)
            continue;
        t.frames += frames;
        t.good += good;
        t.bad += bad;
        t.other += other;
        t.bytes += bytes;
        ++t.runs;
    }
    return t;
}

// The fills of a METAR flag: VFR, MVFR, IFR, LIFR.
constexpr int kCategoryColours[] = {11, 5, 14, 2};
}  // namespace

TEST(CockpitFisbUplinks, GeneratedUplinksReachTheServerWholeAndMarkAStation) {
    const std::string data = testsupport::TestDataDir();
    const std::string capture = data + "/fisb/dump978-sample-data.txt.gz";
    if (data.empty() || !Exists(capture) || !Exists(data + "/airports"))
        GTEST_SKIP() << "the shared test data is absent (COCKPIT_TESTDATA_DIR)";
    for (const char* tool : {"iop_sim", "nvram_tool", "traffic_gen", "uatwxd_stub"})
        if (!Exists(kTools + tool)) GTEST_SKIP() << tool << " is not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(59);
    ASSERT_GT(offset, 0) << "no free port offset";
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "SERIAL1_FUNC, 25\nSERIAL2_FUNC, 0\nSERIAL3_FUNC, 0\n"
                                                       "SERIAL4_FUNC, 0\n"));
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kTools + "nvram_tool init " + nv + " >/dev/null").c_str()), 0);
    // The simulation on the map page with the FIS-B source.
    ASSERT_EQ(std::system((kTools + "nvram_tool set " + nv + " systemMode=4 screenConfig=8 lastLatitude=" +
                           std::to_string(kCentreLat) + " lastLongitude=" + std::to_string(kCentreLon) +
                           " mapView=" + std::to_string(0x20 | kZoom) + " wxOpts=0x80 >/dev/null")
                              .c_str()),
              0);

    // The sample's stations only.
    std::filesystem::create_directories(root.Path("map"));
    const std::vector<mapdb::Airport> airports = mappageframe::WriteAirportMap(
        data + "/airports", mapdb::Box{37, 37.8, -122.4, -121.5}, {"KPAO", "KNUQ", "KRHV", "KSJC"}, root.Path("map"));
    ASSERT_EQ(airports.size(), 4u);
    ASSERT_EQ(std::system(("cp '" + kTools + "uatwxd_stub' '" + root.home() + "/uatwxd.QXE'").c_str()), 0);

    const std::string out = root.Path("traffic_gen.out");
    Child gen;
    ASSERT_TRUE(gen.Start({kTools + "traffic_gen", "--root=" + root.root(), "--port=1", "--mode=gdl90", "--targets=1",
                           "--speed=0", "--uplinks=" + capture},
                          {}, root.home(), false, out));
    ASSERT_TRUE(WaitForText(out, "waiting for the port to be opened", kBoundMs)) << ReadFile(out);
    Child sim;
    ASSERT_TRUE(sim.Start({kTools + "iop_sim", "--root=" + root.root(), "--quiet"}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"},
                        HeadlessEnv({"COCKPIT_PORT_OFFSET=" + std::to_string(offset), "COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    const std::string log = root.Path("logs/SYSLOG.QLS");
    ASSERT_TRUE(WaitForText(log, "INFO: FISB Server PID:", kBoundMs)) << LogText(root);
    // The stand-in logs its counts every 10 s while they grow.
    ASSERT_TRUE(WaitForText(log, "uatwxd-INFO: uplinks so far:", kBoundMs)) << LogText(root);
    // It writes its METAR product and names it in its status record; the
    // display links its METAR product to that file.
    ASSERT_TRUE(WaitForPath(root.home() + "/wx/fisb/metar", kBoundMs)) << LogText(root);
    char target[256] = "";
    const ssize_t n = readlink((root.home() + "/wx/fisb/metar").c_str(), target, sizeof target - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(target, static_cast<size_t>(n)).rfind(root.root() + "/home/root/wx/fisb/srv/metar0", 0), 0u)
        << target;

    // The display loads the product and flags the stations of the page it
    // holds in the colour of their flight category: a flag lies left of and
    // below its airport's point. One flagged station will do.
    InitPalette();
    const std::string shot = root.Path("screenshots/latest.png");
    std::vector<uint8_t> rgba(640 * 480 * 4);
    std::string seen;
    const bool flagged = mappageframe::WaitFor(
        [&] {
            if (!testsupport::ReadScreenshot(shot, rgba.data())) return false;
            seen.clear();
            for (const mapdb::Airport& a : airports) {
                const std::string ident(a.rec.ident, strnlen(a.rec.ident, sizeof a.rec.ident));
                const std::string record = ProductRecord("/home/root/wx/fisb/metar", ident.c_str());  // within the root
                if (record.empty()) continue;
                double xy[2];
                mappageframe::Project(kCentreLat, kCentreLon, kZoom, a.rec.lat, a.rec.lon, xy);
                const int x = static_cast<int>(std::lround(xy[0])) - 20, y = static_cast<int>(std::lround(xy[1])) + 2;
                seen += record + "\n  at " + std::to_string(x) + "," + std::to_string(y) + ":";
                for (int colour : kCategoryColours) {
                    const int n = mappageframe::ColourPixels(rgba, x, y, 4, mappageframe::PaletteRgb(colour));
                    seen += " " + std::to_string(n);
                    if (n >= 10) return true;
                }
                seen += "\n";
            }
            return false;
        },
        kBoundMs);
    EXPECT_TRUE(flagged) << seen << LogText(root);
    if (!flagged) {
        EXPECT_EQ(std::system(("cp '" + shot + "' /tmp/fisb_uplink_failed.png").c_str()), 0);
    }

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    // Every run of the stand-in ends with the display (stopped by it, or on
    // finding it gone) and logs its totals; the display restarts a server that
    // has gone, so the runs together hold what reached the server.
    const std::vector<int> runs = ServerPids(ReadFile(log));
    ASSERT_FALSE(runs.empty());
    for (int i = 0; i < 3000 && std::any_of(runs.begin(), runs.end(), ProcessAlive); ++i) usleep(20000);
    ASSERT_FALSE(std::any_of(runs.begin(), runs.end(), ProcessAlive)) << LogText(root);
    const std::string text = LogText(root);
    const Totals t = RunTotals(text);
    ASSERT_GT(t.runs, 0) << text;
    EXPECT_GE(t.frames, 20u) << text;
    EXPECT_EQ(t.good, t.frames);
    EXPECT_EQ(t.bad, 0u);
    EXPECT_EQ(t.other, 0u);
    EXPECT_EQ(t.bytes, t.frames * kFrameBytes);
    EXPECT_NE(text.find("INFO: Starting FIS-B Server @"), std::string::npos);

    gen.Signal(SIGTERM);
    EXPECT_TRUE(gen.Wait(20000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
