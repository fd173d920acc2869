// The AHRS emulator as a program: on port 0's pty it streams once the port is
// opened raw, answers a command and logs it; unbuilt models and the image
// writer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "tools/ahrs_sim/vn100_model.h"

using cockpitrun::Child;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::TempRoot;

namespace {
const std::string kSimBin = AHRS_SIM_BIN;

// Reads from fd until the text holds `want` (at most timeoutMs).
bool ReadUntil(int fd, const std::string& want, std::string* text, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    // The whole text gathered so far is searched, so a match split over two reads is found, and
    // one that came in during an earlier call returns at once.
    while (text->find(want) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd p{fd, POLLIN, 0};
        // The short wait lets the deadline be checked again even when nothing arrives. A failed or
        // empty read is ignored and tried again until then.
        if (poll(&p, 1, 50) > 0) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) text->append(buf, static_cast<size_t>(n));
        }
    }
    return true;
}
}  // namespace

TEST(AhrsSimProgram, StreamsAnswersAndLogsOnPortZero) {
    TempRoot root;
    const std::string log = root.Path("ahrs_sim.log");
    Child sim;
    ASSERT_TRUE(sim.Start(
        {kSimBin, "--root=" + root.root(), "--model=vn100", "--roll=20", "--uptime=50", "--log=" + log}, {},
        root.home()));
    const std::string port = root.root() + "/dev/ttyS2";
    ASSERT_TRUE(WaitForPath(port, 10000));
    // O_NONBLOCK keeps open and read from hanging on a silent port, and O_NOCTTY keeps the pty
    // from becoming the test's controlling terminal.
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    // Without raw mode the terminal would echo the stream back to the emulator as input and turn
    // CR into LF, so the reply with its CR LF would never match.
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);

    std::string rx;
    // The three angles are yaw, pitch and roll; the 20 from --roll shows that the option reached
    // the model.
    EXPECT_TRUE(ReadUntil(fd, "$VNYMR,+000.000,+000.000,+020.000,", &rx, 10000)) << rx.substr(0, 300);
    char cmd[32];
    // The checksum covers the text between $ and *. The register is asked for as 4 and answered as
    // 04, so the reply cannot be mistaken for an echo of the command.
    snprintf(cmd, sizeof cmd, "$VNRRG,4*%02X\r\n", ahrssim::VnXor("VNRRG,4"));
    ASSERT_EQ(write(fd, cmd, strlen(cmd)), static_cast<ssize_t>(strlen(cmd)));
    char reply[48];
    snprintf(reply, sizeof reply, "$VNRRG,04,1.1.144.2*%02X\r\n", ahrssim::VnXor("VNRRG,04,1.1.144.2"));
    EXPECT_TRUE(ReadUntil(fd, reply, &rx, 10000));
    EXPECT_TRUE(WaitForText(log, "cmd $VNRRG,4*", 10000)) << testsupport::ReadFile(log);
    EXPECT_TRUE(WaitForText(log, "the display opened the port", 10000));
    close(fd);
    // SIGTERM has to end the program in order: exit code 0 and a last line in the log, not death
    // by the signal.
    sim.Signal(SIGTERM);
    ASSERT_TRUE(sim.Wait(10000));
    EXPECT_EQ(sim.ExitCode(), 0);
    EXPECT_TRUE(WaitForText(log, "ahrs_sim: stopped", 1000));
}

TEST(AhrsSimProgram, UnknownModelAndTheImageWriter) {
    TempRoot root;
    {
        const std::string out = root.Path("out.txt");
        const auto r = testsupport::RunProcess({kSimBin, "--root=" + root.root(), "--model=xyz"}, {}, root.home(), 10000, out);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(testsupport::ReadFile(out).find("unknown model: xyz"), std::string::npos);
    }
    const auto r = testsupport::RunProcess(
        {kSimBin, "--root=" + root.root(), "--model=vn100", "--write-image=1.1.150.0:10"}, {}, root.home(), 10000);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(testsupport::ReadFile(root.Path("ahrsInfo.txt")),
              "Version:1.1.150.0\r\nFileName:VN100_1.1.150.0.vnx\r\n");
    const std::string image = testsupport::ReadFile(root.Path("VN100_1.1.150.0.vnx"));
    // The 10 asked for after the version are data records; the end record makes the eleventh line.
    EXPECT_EQ(std::count(image.begin(), image.end(), '\n'), 11);
    // The end record is 11 characters and its CR LF makes 13, so nothing may follow it.
    EXPECT_EQ(image.substr(image.size() - 13), ":00000001FF\r\n");
}
