// The serial autopilot as processes: cockpit in the NORMAL mode with the
// autopilot on port 2, the test holding the port's pty as the autopilot and
// a fake command runner for the sounds; and the autopilot emulator
// (tools/ap_servo) with the test as the display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "autopilot/trutrak_protocol.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/fake_runner.h"
#include "tests/support/test_support.h"
#include "tools/pty_link.h"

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

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
const std::string kNvramBin = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
const std::string kServoBin = std::string(COCKPIT_BUILD_DIR) + "/tools/ap_servo";
constexpr int kBoundMs = 120000;

// A pid that names no process any more: the runner's "played" sound is over.
pid_t GonePid() {
    const pid_t p = fork();
    if (p == 0) _exit(0);
    waitpid(p, nullptr, 0);
    return p;
}

// Sentences read from a line, '$' to LF, whatever the chunks they come in.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    // Waits (bounded) for a sentence that starts with prefix; the sentence, or "".
    std::string WaitFor(const std::string& prefix, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
                std::string s = pending_.substr(0, nl + 1);
                pending_.erase(0, nl + 1);
                const size_t dollar = s.find('$');
                if (dollar != std::string::npos && s.compare(dollar, prefix.size(), prefix) == 0)
                    return s.substr(dollar);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            if (!testsupport::WaitReadable(fd_, static_cast<int>(left.count()))) return "";
            char buf[512];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0) pending_.append(buf, static_cast<size_t>(n));
        }
    }
    // Everything readable now, without waiting.
    std::string Drain() {
        char buf[512];
        while (testsupport::WaitReadable(fd_, 0)) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            pending_.append(buf, static_cast<size_t>(n));
        }
        std::string all;
        all.swap(pending_);
        return all;
    }

private:
    int fd_;
    std::string pending_;
};

size_t CountLines(const std::vector<std::string>& lines, const std::string& what) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(what) != std::string::npos ? 1 : 0;
    return n;
}

bool WaitForRunnerLine(const testsupport::FakeCommandRunner& runner, const std::string& what, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (CountLines(runner.Lines(), what) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return CountLines(runner.Lines(), what) > 0;
}

// A fake command runner on a port whose offset (COCKPIT_PORT_OFFSET, which
// the runner sets) also leaves the display link's ports free and in range.
std::unique_ptr<testsupport::FakeCommandRunner> RunnerWithFreeLinkPorts() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto r = std::make_unique<testsupport::FakeCommandRunner>();
        const int offset = static_cast<int>(r->port()) - 31020;
        bool free = offset > 0 && 50021 + offset <= 65535;
        for (int p = 50000; p <= 50021 && free; ++p)
            free = testsupport::PortBindable(SOCK_DGRAM, "0.0.0.0", p + offset);
        if (free) return r;
    }
    return nullptr;
}

}  // namespace

// ENGAGE on the AP/FD menu: the request goes out, the autopilot's engaged
// status plays AP_ENGAGE once, and its silence then gives the disconnect
// warning and AP_DISENGAGE.
TEST(CockpitAutopilotLink, EngageAnsweredThenSilenceDisconnects) {
    if (!Exists(kSimBin) || !Exists(kNvramBin)) GTEST_SKIP() << "tools/iop_sim or tools/nvram_tool is not built";
    ProcessTestLock lock;
    std::unique_ptr<testsupport::FakeCommandRunner> runner = RunnerWithFreeLinkPorts();
    ASSERT_NE(runner, nullptr) << "no free port offset";
    runner->AnswerPid(GonePid());
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"),
                          "SERIAL1_FUNC, 0\nSERIAL2_FUNC, 31\nSERIAL3_FUNC, 0\nSERIAL4_FUNC, 0\n"));
    ASSERT_EQ(mkdir(root.Path("sounds").c_str(), 0755), 0);
    for (const char* f : {"sounds/APENGAGE.QSW", "sounds/APDISENGAGE.QSW"}) ASSERT_TRUE(WriteFile(root.Path(f), "RIFF"));
    const std::string nv = root.Path("qxsnvram1") + " " + root.Path("qxsnvram2");
    ASSERT_EQ(std::system((kNvramBin + " init " + nv + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((kNvramBin + " set " + nv + " systemMode=0 screenConfig=3 >/dev/null").c_str()), 0);
    ASSERT_EQ(mkdir(root.Path("/dev").c_str(), 0755), 0);
    PtyLink autopilot(root.Path("/dev/ttySPI0"));
    ASSERT_TRUE(autopilot.ok()) << autopilot.error();

    // EFIS, AP/FD, ENGAGE once the tape page stands and the test says go.
    const std::string keys = root.Path("keys.txt");
    ASSERT_TRUE(WriteFile(keys, "waitfile /home/root/go\npress 4 0.3\nwait 1\npress 5 0.3\nwait 1\npress 5 0.3\n"));
    Child sim;
    ASSERT_TRUE(sim.Start({kSimBin, "--root=" + root.root(), "--quiet", "--script=" + keys}, {}, root.home()));
    ASSERT_TRUE(WaitForPath(root.Path("/dev/qx4spi1.0"), 60000));
    Child c;
    ASSERT_TRUE(c.Start({COCKPIT_BIN, "--root=" + root.root(), "1"}, HeadlessEnv(), root.home()));
    const std::string log = root.Path("logs/SYSLOG.QLS");
    ASSERT_TRUE(WaitForText(log, "PAGE: InitScreenConfig(3)", kBoundMs)) << LogText(root);
    ASSERT_TRUE(WaitForText(log, "INFO: Serial Port:2, 9600 bps QX-PILOT\n", kBoundMs)) << LogText(root);
    for (int i = 0; i < 600 && !autopilot.SlaveIsRaw(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(autopilot.SlaveIsRaw());
    LineReader line(autopilot.master());

    ASSERT_TRUE(WriteFile(root.Path("/home/root/go"), "go\n"));
    EXPECT_TRUE(WaitForText(log, "INFO: User Req Autopilot ENGAGE\n", kBoundMs)) << LogText(root);
    EXPECT_EQ(line.WaitFor("$PTFSB", kBoundMs), "$PTFSB,1*4E\r\n");

    // Engaged, trim up: one AP_ENGAGE at the runner.
    char status[64];
    const int n = trutrak::Build(status, sizeof status, "PTFSA,1,UP,0,0,0,0");
    ASSERT_EQ(std::string(status, static_cast<size_t>(n)), "$PTFSA,1,UP,0,0,0,0*64\r\n");
    ASSERT_TRUE(WriteAll(autopilot.master(), status, static_cast<size_t>(n), 2000));
    EXPECT_TRUE(WaitForRunnerLine(*runner, "APENGAGE.QSW", kBoundMs)) << LogText(root);
    EXPECT_TRUE(WaitForText(log, "INFO: Playing AP_ENGAGE\n", kBoundMs)) << LogText(root);

    // Then nothing more from the autopilot.
    EXPECT_TRUE(WaitForText(log, "WARNING: Autopilot Serial Disconnect Detected @", kBoundMs)) << LogText(root);
    EXPECT_TRUE(WaitForRunnerLine(*runner, "APDISENGAGE.QSW", kBoundMs)) << LogText(root);
    c.Signal(SIGINT);
    EXPECT_TRUE(c.Wait(60000));
    sim.Signal(SIGTERM);
    sim.Wait(10000);

    const std::vector<std::string> lines = runner->Lines();
    EXPECT_EQ(CountLines(lines, "APENGAGE.QSW"), 1u);
    EXPECT_EQ(CountLines(lines, "APDISENGAGE.QSW"), 1u);
    const std::string text = LogText(root);
    EXPECT_EQ(text.find("TRUTRAK"), std::string::npos) << text;
    EXPECT_EQ(text.find("PTFSA"), std::string::npos) << text;
    EXPECT_EQ(line.Drain().find("$PTFSB"), std::string::npos);  // one request only
}

// The emulator with the test as the display: it answers a request with its
// state and trim, falls silent on a command and speaks again on the next.
TEST(ApServoProcess, AnswersRequestsFallsSilentAndTalksAgain) {
    if (!Exists(kServoBin)) GTEST_SKIP() << "tools/ap_servo is not built";
    TempRoot root;
    Child servo;
    const std::string out = root.Path("servo.out");
    ASSERT_TRUE(servo.Start({kServoBin, "--root=" + root.root(), "--port=2", "--trim=DN", "--period=0"}, {},
                            root.home(), false, out));
    ASSERT_TRUE(WaitForText(out, "waiting for the port to be opened", kBoundMs)) << ReadFile(out);
    const int fd = open(root.Path("/dev/ttySPI0").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    ASSERT_TRUE(WaitForText(out, "running, reporting", kBoundMs)) << ReadFile(out);
    LineReader line(fd);
    auto send = [&](const std::string& s) { ASSERT_TRUE(WriteAll(fd, s.data(), s.size(), 2000)); };
    auto command = [&](const std::string& cmd) {
        EXPECT_EQ(testsupport::RunProcess({kServoBin, "--root=" + root.root(), "--port=2", "--send", cmd}, {},
                                          root.home(), 20000)
                      .exitCode,
                  0);
    };

    send("$PTFSB,1*4E\r\n");
    std::string s = line.WaitFor("$PTFSA", kBoundMs);
    EXPECT_EQ(s, "$PTFSA,1,DN,0,0,0,0*6B\r\n");
    EXPECT_EQ(trutrak::CheckSentence(s.c_str(), s.size()), trutrak::ChecksumState::kGood);
    send("$PTFSB,1*00\r\n");  // a corrupted request changes nothing
    ASSERT_TRUE(WaitForText(out, "bad request $PTFSB,1*00", kBoundMs)) << ReadFile(out);
    send("$GPRMC,120000,A,4412.000,N,07118.000,W,100.0,90.0,150626,15.0,W*00\r\n");
    EXPECT_EQ(line.WaitFor("$PTFSA", kBoundMs), "$PTFSA,1,DN,0,0,0,0*6B\r\n");

    command("silent");
    ASSERT_TRUE(WaitForText(out, "ap_servo: silent", kBoundMs)) << ReadFile(out);
    send("$PTFSB,0*4F\r\n");
    ASSERT_TRUE(WaitForText(out, "request $PTFSB,0*4F", kBoundMs)) << ReadFile(out);
    EXPECT_EQ(line.Drain(), "");

    command("talk");
    EXPECT_EQ(line.WaitFor("$PTFSA", kBoundMs), "$PTFSA,0,DN,0,0,0,0*6A\r\n");
    command("quit");
    EXPECT_TRUE(servo.Wait(20000));
    close(fd);
}
