// cockpit with a device on a serial port: the feeder replays a file into port
// 1 (a GPS on a pseudo-terminal), a raw capture of the port is requested, and
// after an orderly end the capture holds exactly the bytes fed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "tools/pty_link.h"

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
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";

bool WaitDrained(const std::string& slavePath, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int quiet = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        quiet = PtyUnreadBytes(slavePath) == 0 ? quiet + 1 : 0;
        if (quiet >= 5) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
}  // namespace

TEST(CockpitSerial, FedBytesReachTheRawCaptureWhole) {
    if (access(kFeedBin.c_str(), X_OK) != 0 || access(kNvramBin.c_str(), X_OK) != 0)
        GTEST_SKIP() << "tools/serial_feed or tools/nvram_tool is not built";
    ProcessTestLock lock;
    TempRoot root;
    std::filesystem::create_directories(root.Path("cfg"));
    std::filesystem::create_directories(root.Path("/media/card"));
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "SERIAL1_FUNC, 14\nSERIAL1_BAUD, 5\n"));
    const std::string nv1 = root.Path("qxsnvram1"), nv2 = root.Path("qxsnvram2");
    ASSERT_EQ(system((kNvramBin + " init " + nv1 + " " + nv2 + " >/dev/null").c_str()), 0);
    ASSERT_EQ(system((kNvramBin + " set " + nv1 + " " + nv2 + " serialCapture=2 >/dev/null").c_str()), 0);

    // A traffic file: comments, LF-only lines, a long run of sentences.
    std::string file = "# a GPS at 9600\n";
    std::string fed;
    for (int i = 0; i < 400; ++i) {
        const std::string line = "$GPRMC,1235" + std::to_string(10 + i % 50) +
                                 ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
        file += line + (i % 2 ? "\r\n" : "\n");
        fed += line + "\r\n";
        if (i % 97 == 0) file += "#checkpoint\n";
    }
    ASSERT_TRUE(WriteFile(root.Path("gps.txt"), file));

    Child feeder;
    const std::string feedOut = root.Path("feed.out");
    ASSERT_TRUE(feeder.Start({kFeedBin, "--root=" + root.root(), "--port=1", root.Path("gps.txt"), "--baud=115200"},
                             {}, root.home(), false, feedOut));
    ASSERT_TRUE(WaitForText(feedOut, "waiting for the port", 30000)) << ReadFile(feedOut);

    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "0"}, HeadlessEnv(), root.home()));
    ASSERT_TRUE(WaitForText(feedOut, "bytes sent", 120000)) << ReadFile(feedOut) << LogText(root);
    EXPECT_NE(ReadFile(feedOut).find(std::to_string(fed.size()) + " bytes sent"), std::string::npos)
        << ReadFile(feedOut);
    ASSERT_TRUE(WaitDrained(root.Path("/dev/ttyS1"), 60000));
    c.Signal(SIGINT);
    ASSERT_TRUE(c.Wait(60000));
    feeder.Signal(SIGTERM);
    EXPECT_TRUE(feeder.Wait(30000));

    const std::string log = LogText(root);
    EXPECT_NE(log.find("INFO: Serial Port:1, 9600 bps  NMEA/AVTN \n"), std::string::npos) << log;
    EXPECT_NE(log.find("NAV: Src2: GPS2, Port: 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: Serial Port 1 Logging Raw Rx Data to /media/card/SERIAL_1RX.QSR\n"),
              std::string::npos)
        << log;
    const std::string capture = ReadFile(root.Path("/media/card/SERIAL_1RX.QSR"));
    size_t body = 0;
    for (int line = 0; line < 3 && body != std::string::npos; ++line) body = capture.find('\n', body) + 1;
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(capture.substr(0, 71), std::string(71, '*'));
    EXPECT_EQ(capture.size() - body, fed.size());
    EXPECT_TRUE(capture.substr(body) == fed) << "the capture differs from the bytes fed";
}

// A program slow to read the port still gets the whole file from a feeder
// told to end after it: the feeder's hang-up would throw away unread bytes.
TEST(SerialFeed, EndingWaitsUntilTheProgramHasReadTheFile) {
    if (access(kFeedBin.c_str(), X_OK) != 0) GTEST_SKIP() << "tools/serial_feed is not built";
    TempRoot root;
    std::string file, fed;
    for (int i = 0; i < 40; ++i) {
        const std::string line = "$GPGGA,1235" + std::to_string(10 + i) + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
        file += line + "\n";
        fed += line + "\r\n";
    }
    ASSERT_TRUE(WriteFile(root.Path("gps.txt"), file));
    Child feeder;
    const std::string feedOut = root.Path("feed.out");
    ASSERT_TRUE(feeder.Start({kFeedBin, "--root=" + root.root(), "--port=1", root.Path("gps.txt"), "--lines=200", "--exit"},
                             {}, root.home(), false, feedOut));
    ASSERT_TRUE(WaitForText(feedOut, "waiting for the port", 30000)) << ReadFile(feedOut);

    // Open the port as the program does, then read nothing until it is all sent.
    const int fd = open(root.Path("/dev/ttyS1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    ASSERT_TRUE(WaitForText(feedOut, "bytes sent", 60000)) << ReadFile(feedOut);

    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.size() < fed.size() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char chunk[512];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;  // hung up
        got.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    EXPECT_EQ(got.size(), fed.size());
    EXPECT_TRUE(got == fed) << "what was read differs from the file fed";
    EXPECT_TRUE(feeder.Wait(30000));
    EXPECT_EQ(ReadFile(feedOut).find("did not read"), std::string::npos) << ReadFile(feedOut);
}
