// End to end: cockpit with the simulated I/O processor in a temporary root
// with the US database written from the shared test data, started on page 8
// near Boston at zoom 6, north-up. The saved frame shows KBOS's symbol at the
// pixel the projection gives it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "map/map_view_writers.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/saved_frame.h"
#include "tests/support/test_support.h"
#include "tools/mapdb/mapwriter.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";

std::string TestData() {
    const char* env = std::getenv("COCKPIT_TESTDATA_DIR");
    return env != nullptr && env[0] != '\0' ? env : COCKPIT_TESTDATA_DIR;
}

struct Png : savedframe::Frame {
    // Pixels near the blue of the towered-airport symbol within r of (x, y).
    int Blue(int x, int y, int r) const {
        int n = 0;
        for (int yy = y - r; yy <= y + r; ++yy)
            for (int xx = x - r; xx <= x + r; ++xx) {
                if (xx < 0 || yy < 0 || xx >= 640 || yy >= 480) continue;
                const uint8_t* p = At(xx, yy);
                n += std::abs(p[0] - 68) < 30 && std::abs(p[1] - 136) < 30 && p[2] > 220 ? 1 : 0;
            }
        return n;
    }
};

}  // namespace

TEST(CockpitMap, BostonAtZoomSixShowsKbosAtItsProjectedPixel) {
    const std::string airports = TestData() + "/airports";
    if (!testsupport::Exists(airports)) GTEST_SKIP() << "shared test data absent: " << airports;
    if (!testsupport::Exists(kSimBin) || !testsupport::Exists(kNvramBin)) GTEST_SKIP() << "tools not built";
    ProcessTestLock lock;
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    std::filesystem::create_directories(root.Path("map"));

    // The US database around Boston.
    mapdb::Input in;
    mapdb::Stats st;
    in.name = "MAPUS test";
    ASSERT_TRUE(mapdb::ImportOurAirports(airports, mapdb::Box{40, 45, -75, -68}, &in, &st));
    double kbosLat = 0, kbosLon = 0;
    for (const mapdb::Airport& a : in.airports)
        if (std::string(a.rec.ident, strnlen(a.rec.ident, 8)) == "KBOS")
            kbosLat = a.rec.lat / 262144.0, kbosLon = a.rec.lon / 262144.0;
    ASSERT_NE(kbosLat, 0.0) << "KBOS in the data";
    ASSERT_TRUE(mapdb::SaveUsSet(root.Path("map"), mapdb::WriteMap(in, &st)));

    // Page 8, the map a little south-west of the field, zoom 6 north-up.
    const double lat = 42.30, lon = -71.10;
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kNvramBin + " set " + nv + " screenConfig=8 lastLatitude=42.3 lastLongitude=-71.1 mapView=38" +
                           " >/dev/null").c_str()),
              0);

    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root()}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv({"COCKPIT_SCREENSHOT_SECONDS=1"}),
                        root.home()));
    const std::string log = root.Path(kSysLogPath);
    ASSERT_TRUE(WaitForText(log, "PAGE: InitScreenConfig(8)", 120000)) << ReadFile(log);

    // Where the projection puts KBOS: north-up about the region's centre (320, 230).
    const double ppd = G_mapZoomScale[6] / 262144.0;
    const int x = static_cast<int>(320 + ppd * (kbosLon - lon) * std::cos(lat * M_PI / 180.0));
    const int y = static_cast<int>(230 - ppd * (kbosLat - lat));
    const std::string shot = root.Path("/home/root/screenshots/latest.png");
    Png png;
    bool seen = false;
    for (int i = 0; i < 600 && !seen; ++i) {
        usleep(100000);
        seen = png.Read(shot) && png.Blue(x, y, 3) > 10;
    }
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
    EXPECT_TRUE(seen) << "KBOS's blue symbol at " << x << "," << y;
    ASSERT_TRUE(png.Read(shot));
    EXPECT_GT(png.Blue(x, y, 3), 10) << "the last frame too";
}
