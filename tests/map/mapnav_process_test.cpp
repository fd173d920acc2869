// End to end: cockpit in the simulation mode on the tapes-and-map page at the
// stored position in the White Mountains; the simulated I/O processor presses
// MAP, -D->, GOTO and YES. The program flies direct to KBML (the map's start
// airport): the log says so, the internal navigation source it broadcasts as
// link item 17 holds the route PPOS -> KBML with the great-circle desired
// track, and the saved frame shows the magenta course pointer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/netlink.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/saved_frame.h"
#include "tests/support/test_support.h"
#include "tools/mapdb/mapwriter.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
constexpr int kBoundMs = 120000;
constexpr int kMapPort = 50007;  // the map module's socket: items 17 and 32

std::string TestData() {
    const char* env = std::getenv("COCKPIT_TESTDATA_DIR");
    return env != nullptr && env[0] != '\0' ? env : COCKPIT_TESTDATA_DIR;
}

// Listens on the map module's port as a third party would: item 17 (the
// internal navigation source) and item 32 (its flight plan).
class MapLinkWatch : public cockpitrun::LinkItemWatch {
public:
    explicit MapLinkWatch(int offset) : LinkItemWatch(kMapPort + offset) {}
    template <typename Pred>
    bool WaitFor(Pred pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return pred();
    }
};

template <typename T>
T Get(const std::vector<uint8_t>& d, size_t offset) {
    T v{};
    if (offset + sizeof v <= d.size()) std::memcpy(&v, d.data() + offset, sizeof v);
    return v;
}
std::string Ident(const std::vector<uint8_t>& d, size_t offset, size_t size) {
    if (offset + size > d.size()) return {};
    return std::string(reinterpret_cast<const char*>(d.data() + offset), strnlen(reinterpret_cast<const char*>(d.data() + offset), size));
}

// Initial great-circle bearing, degrees true.
double Bearing(double lat1, double lon1, double lat2, double lon2) {
    const double k = M_PI / 180.0;
    const double y = std::sin((lon2 - lon1) * k) * std::cos(lat2 * k);
    const double x = std::cos(lat1 * k) * std::sin(lat2 * k) - std::sin(lat1 * k) * std::cos(lat2 * k) * std::cos((lon2 - lon1) * k);
    return std::fmod(std::atan2(y, x) / k + 360.0, 360.0);
}

// Magenta pixels (the GPS course pointer) in a box of the saved frame.
int Magenta(const std::string& path, int x0, int y0, int x1, int y1) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return -1;
    image.format = PNG_FORMAT_RGB;
    if (image.width != 640 || image.height != 480) {
        png_image_free(&image);
        return -1;
    }
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return -1;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3];
            n += p[0] > 180 && p[1] < 90 && p[2] > 180 ? 1 : 0;
        }
    return n;
}

// The plan of the internal source as broadcast (item 32): two waypoints.
void CheckPlanBroadcast(MapLinkWatch& watch) {
    EXPECT_TRUE(watch.WaitFor([&] { return Get<int32_t>(watch.Last(32), 8) == 2; }))
        << "item 32 count " << Get<int32_t>(watch.Last(32), 8);
    const std::vector<uint8_t> plan = watch.Last(32);
    EXPECT_EQ(Ident(plan, 12, 8), "PPOS");
    EXPECT_EQ(Ident(plan, 12 + 32, 8), "KBML");
}

// The waypoint history keeps both waypoints of the direct-to.
void CheckHistoryFile(const TempRoot& root) {
    const std::string hist = root.Path("map/fphist");
    // (Waited for by its content: the file may be seen while being written.)
    EXPECT_TRUE(WaitForText(hist, "PPOS", kBoundMs)) << hist;
    EXPECT_TRUE(WaitForText(hist, "KBML", kBoundMs)) << ReadFile(hist);
}

}  // namespace

TEST(CockpitMapNav, DirectToKbmlFromTheMapMenu) {
    const std::string airports = TestData() + "/airports";
    if (!testsupport::Exists(airports)) GTEST_SKIP() << "shared test data absent: " << airports;
    if (!testsupport::Exists(kSimBin) || !testsupport::Exists(kNvramBin)) GTEST_SKIP() << "tools not built";
    ProcessTestLock lock;
    const int offset = cockpitrun::FreeLinkOffset(11);
    ASSERT_GT(offset, 0) << "no free port offset";
    MapLinkWatch watch(offset);
    ASSERT_TRUE(watch.ok());
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    std::filesystem::create_directories(root.Path("map"));

    // The US database of the White Mountains and around.
    mapdb::Input in;
    mapdb::Stats st;
    in.name = "MAPUS test";
    ASSERT_TRUE(mapdb::ImportOurAirports(airports, mapdb::Box{42, 47, -74, -69}, &in, &st));
    ASSERT_TRUE(mapdb::SaveUsSet(root.Path("map"), mapdb::WriteMap(in, &st)));

    // The moving map's recipe on the tapes-and-map page, simulation mode.
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kNvramBin + " set " + nv +
                           " screenConfig=5 lastLatitude=44.4 lastLongitude=-71.4 mapView=40 systemMode=4 >/dev/null")
                              .c_str()),
              0);
    Child sim;
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--quiet"}, env, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    std::vector<std::string> cenv = env;
    cenv.push_back("COCKPIT_SCREENSHOT_SECONDS=1");
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv(cenv), root.home()));
    const std::string log = root.Path(kSysLogPath);
    const std::string shot = root.Path("/home/root/screenshots/latest.png");
    ASSERT_TRUE(WaitForText(log, "PAGE: InitScreenConfig(5)", kBoundMs)) << LogText(root);

    // MAP (softkey 2), -D-> (3), GOTO (5), YES (1), each after the frame
    // shows the last one's effect, YES once GOTO's prompt is up.
    const auto send = [&](const std::string& command) {
        return testsupport::RunProcess({kSimBin, "--root=" + root.root(), "--send", command}, env, root.home(), 20000)
                   .exitCode == 0;
    };
    ASSERT_EQ(savedframe::DirectToSelected(shot, log, send), "") << LogText(root);
    ASSERT_TRUE(WaitForText(log, "DEBUG: Map Start Route <KBML>", kBoundMs)) << LogText(root);

    // Item 17: to KBML on the route PPOS -> KBML, the desired track the great
    // circle's initial bearing made magnetic.
    EXPECT_TRUE(watch.WaitFor([&] {
        const std::vector<uint8_t> d = watch.Last(17);
        return Ident(d, 43, 8) == "KBML" && (Get<uint32_t>(d, 25) & 0x40) != 0;
    })) << "item 17 to " << Ident(watch.Last(17), 43, 8);
    const std::vector<uint8_t> s = watch.Last(17);
    ASSERT_EQ(s.size(), static_cast<size_t>(kNavSourceSize));
    EXPECT_EQ(s[106], 2) << "route count";
    EXPECT_EQ(Ident(s, 107 + 1, 6), "PPOS");
    EXPECT_EQ(Ident(s, 107 + 15 + 1, 6), "KBML");
    const double fromLat = Get<float>(s, 107 + 7), fromLon = Get<float>(s, 107 + 11);
    const double toLat = Get<float>(s, 107 + 15 + 7), toLon = Get<float>(s, 107 + 15 + 11);
    EXPECT_NEAR(toLat, 44.575, 0.01);
    const double expected = std::fmod(Bearing(fromLat, fromLon, toLat, toLon) + Get<int16_t>(s, 41) * 0.1 + 360.0, 360.0);
    double gap = std::fabs(Get<int16_t>(s, 29) * 0.1 - expected);
    if (gap > 180.0) gap = 360.0 - gap;
    EXPECT_LE(gap, 0.1 + 1e-9) << "dtk " << Get<int16_t>(s, 29) << " expected " << expected;

    // The frame: the magenta course pointer across the compass of the tapes.
    int magenta = 0;
    for (int i = 0; i < 600 && magenta < 300; ++i) {
        usleep(100000);
        magenta = Magenta(shot, 80, 40, 310, 300);
    }
    EXPECT_GE(magenta, 300) << "magenta pixels of the course pointer";

    CheckPlanBroadcast(watch);
    CheckHistoryFile(root);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
