// cockpit with a GPS on port 1: the feeder replays a recorded NMEA log into the
// port, and the log shows the source chosen, the data taken from the serial
// port and, after the feeder has stopped, the sentence time-outs and the
// source cleared.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {
const std::string kFeedBin = std::string(COCKPIT_BUILD_DIR) + "/tools/serial_feed";

bool WaitForLog(const TempRoot& root, const std::string& text, int timeoutMs) {
    return WaitForText(root.Path("logs/SYSLOG.QLS"), text, timeoutMs);
}
}  // namespace

TEST(CockpitGps, RecordedGpsFeedsSourceOneThenTimesOut) {
    const std::string data = testsupport::TestDataDir();
    const std::string gpsLog = data + "/nmea/garmin48.log";
    if (data.empty() || !testsupport::Exists(gpsLog)) GTEST_SKIP() << "the shared test data (nmea/garmin48.log) is absent";
    if (access(kFeedBin.c_str(), X_OK) != 0) GTEST_SKIP() << "tools/serial_feed is not built";
    ProcessTestLock lock;
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    // Port 1 the only navigation port: no SL30 on port 3, no ARINC adapter on 4.
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"),
                          "SERIAL1_FUNC, 14\nSERIAL1_BAUD, 5\nSERIAL2_FUNC, 0\nSERIAL3_FUNC, 0\nSERIAL4_FUNC, 0\n"));

    Child feeder;
    const std::string feedOut = root.Path("feed.out");
    ASSERT_TRUE(feeder.Start({kFeedBin, "--root=" + root.root(), "--port=1", gpsLog, "--lines=40", "--exit"}, {},
                             root.home(), false, feedOut));
    ASSERT_TRUE(WaitForText(feedOut, "waiting for the port", 30000)) << ReadFile(feedOut);

    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(), root.home()));
    EXPECT_TRUE(WaitForLog(root, "NAV: Src1: GPS1, Port: 1\n", 60000)) << LogText(root);
    EXPECT_TRUE(WaitForText(feedOut, "bytes sent", 120000)) << ReadFile(feedOut);
    // Ten seconds after the last sentence the records time out, and ten more
    // seconds without data clear the source.
    EXPECT_TRUE(WaitForLog(root, "INFO: GPS NMEA(0): RMC Message Timeout @", 120000)) << LogText(root);
    EXPECT_TRUE(WaitForLog(root, "GPS NMEA: MemSet @", 120000)) << LogText(root);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    EXPECT_TRUE(feeder.Wait(30000));

    const std::string log = LogText(root);
    EXPECT_NE(log.find("INFO: Serial Port:1, 9600 bps  NMEA/AVTN \n"), std::string::npos) << log;
    EXPECT_NE(log.find("NAV: Src2: NONE, Port: 5\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: Serial Data Recvd on Port:1 switch to SERIAL\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: GPS NMEA(0): GGA Message Timeout @"), std::string::npos) << log;
    // The sentences time out one 0.25-s check apart: GGA may still be valid.
    EXPECT_NE(log.find("GPS NMEA: dataValid:0, GGA:"), std::string::npos) << log;
    EXPECT_EQ(log.find("NMEA: CRC ERROR"), std::string::npos) << log;
}
