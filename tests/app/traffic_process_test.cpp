// ADS-B traffic as a process: cockpit in the simulation mode on the map page
// (zoom 9) with an ADS-B receiver of kind 25 on port 1, tools/traffic_gen in
// gdl90 mode on the port's pty. The traffic items 25 and 43 reach a listener
// on the link from the ADS-B block fed by the own-ship reports, and the
// generator reads the display's message 251.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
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

}  // namespace

TEST(CockpitTraffic, AdsbBlockReachesTheLinkAndTheReceiverHearsMessage251) {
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
                          "SERIAL1_FUNC, 25\nSERIAL2_FUNC, 0\nSERIAL3_FUNC, 0\nSERIAL4_FUNC, 0\n"));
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
    // The receiver gets message 251 five times a second once it was heard.
    EXPECT_TRUE(WaitForText(out, "251 lat ", kBoundMs)) << ReadFile(out);

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    gen.Signal(SIGTERM);
    EXPECT_TRUE(gen.Wait(20000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
