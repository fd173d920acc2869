// FIS-B uplinks as a process: cockpit with an ADS-B receiver of kind 25 on
// port 1 and the FIS-B source on the map starts the FIS-B server stand-in
// (tools/uatwxd_stub as uatwxd.QXE); tools/traffic_gen in gdl90 mode sends
// the uplinks of the shared dump978 capture on port 1's pty, and every frame
// the display hands on through the server's pipe arrives whole; the display
// links its METAR product to the file the stand-in makes of them.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
constexpr int kBoundMs = 180000;
constexpr unsigned long kFrameBytes = 440;  // flag, type, 3 + 432 bytes, CRC, flag
}  // namespace

TEST(CockpitFisbUplinks, GeneratedUplinksReachTheServerWhole) {
    const std::string capture = testsupport::TestDataDir() + "/fisb/dump978-sample-data.txt.gz";
    if (testsupport::TestDataDir().empty() || !Exists(capture))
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
    ASSERT_EQ(std::system((kTools + "nvram_tool set " + nv + " wxOpts=0x80 >/dev/null").c_str()), 0);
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
                        HeadlessEnv({"COCKPIT_PORT_OFFSET=" + std::to_string(offset)}), root.home()));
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

    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    // The display's end of the pipe closed, or the server stopped with it:
    // the stand-in's totals.
    const auto ended = [&] {
        const std::string t = ReadFile(log);
        return t.find("uatwxd-INFO: uplinks writer closed:") != std::string::npos ||
               t.find("uatwxd-INFO: uplinks end:") != std::string::npos;
    };
    for (int i = 0; i < 3000 && !ended(); ++i) usleep(20000);
    ASSERT_TRUE(ended()) << LogText(root);
    const std::string text = LogText(root);
    // The first totals line: frames, good, bad CRC, not uplinks, bytes.
    size_t at = text.find("uatwxd-INFO: uplinks writer closed:");
    if (at == std::string::npos) at = text.find("uatwxd-INFO: uplinks end:");
    unsigned long frames = 0, good = 0, bad = 0, other = 0, bytes = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find(':', at + 20) + 1,
                          " %lu frames (%lu good, %lu bad CRC, %lu not uplinks), %lu bytes", &frames, &good, &bad,
                          &other, &bytes),
              5)
        << text.substr(at, 120);
    EXPECT_GE(frames, 20u) << text;
    EXPECT_EQ(good, frames);
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(bytes, frames * kFrameBytes);
    EXPECT_NE(text.find("INFO: Starting FIS-B Server @"), std::string::npos);

    gen.Signal(SIGTERM);
    EXPECT_TRUE(gen.Wait(20000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);
}
