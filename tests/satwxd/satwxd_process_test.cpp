// satwxd as a process on loopback: the receiver stand-in tools/xm_box, a
// stand-in display process whose pid satwxd watches, the pipe, the status
// broadcasts and the command port.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "platform/net.h"
#include "satwxd/xmlink.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::WaitForText;
using testsupport::TempRoot;

namespace {

using Clock = std::chrono::steady_clock;

struct Datagram {
    std::vector<uint8_t> bytes;
    std::string from;
    double at;  // seconds since the listener opened
};

class SatwxdProcess : public ::testing::Test {
protected:
    void SetUp() override {
        const int offset = testsupport::UsePortOffset();
        ASSERT_GT(offset, 0) << "no free port offset";
        offset_ = std::to_string(offset);
        env_ = {"COCKPIT_PORT_OFFSET=" + offset_, "COCKPIT_UNIT=177", "ASAN_OPTIONS=detect_leaks=0"};
        fifo_ = root_.Path("/home/root/xmfifo");
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
        ASSERT_TRUE(display_.Start({"/bin/sleep", "600"}, {}, ""));
    }
    void TearDown() override {
        if (listener_ >= 0) close(listener_);
        if (fifoFd_ >= 0) close(fifoFd_);
    }
    void Listen() {
        listener_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        int size = 4 << 20;
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(PlatformPort(kXmBroadcastPort));
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        opened_ = Clock::now();
    }
    // Reads the datagrams of satwxd's unit until pred says stop or timeoutMs.
    template <class Pred>
    bool Collect(int timeoutMs, Pred pred) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            uint8_t buf[2048];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(listener_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 14) continue;
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            got_.push_back({std::vector<uint8_t>(buf, buf + n), text,
                            std::chrono::duration<double>(Clock::now() - opened_).count()});
            if (pred()) return true;
        }
        return false;
    }
    size_t CountType(uint8_t type) const {
        size_t n = 0;
        for (const Datagram& d : got_) n += d.bytes[3] == type;
        return n;
    }
    void StartSatwxd(const std::string& mode = "N") {
        // Our end of the pipe opens first, so that satwxd's open goes through.
        fifoFd_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fifoFd_, 0);
        ASSERT_TRUE(satwxd_.Start({SATWXD_BIN, std::to_string(display_.pid()), "0", mode, "--root=" + root_.root()},
                                  env_, ""));
    }
    std::string ReadPidLine() {
        std::string line;
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
            char buf[128];
            const ssize_t n = read(fifoFd_, buf, sizeof buf);
            if (n > 0)
                line.append(buf, static_cast<size_t>(n));
            else
                usleep(20000);
        }
        return line;
    }
    void SendCommand(const char* from, uint8_t type, uint8_t value) {
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, from, &src.sin_addr);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&src), sizeof src), 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(PlatformPort(kXmCommandPort));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const uint8_t d[15] = {6, 3, 1, type, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, value};
        sendto(s, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(s);
    }
    std::string Log() const { return testsupport::LogText(root_); }

    // The cockpit process tests look for processes by name: one at a time.
    cockpitrun::ProcessTestLock lock_;
    TempRoot root_;
    std::string offset_;
    std::vector<std::string> env_;
    std::string fifo_;
    int fifoFd_ = -1;
    int listener_ = -1;
    Clock::time_point opened_;
    std::vector<Datagram> got_;
    Child display_;
    Child satwxd_;
};

TEST_F(SatwxdProcess, TwoArgumentsEndWith255AndWriteNothing) {
    const auto r = testsupport::RunProcess({SATWXD_BIN, "123", "0", "--root=" + root_.root()}, env_, "", 30000);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_FALSE(testsupport::Exists(root_.Path(kSysLogPath)));
}

TEST_F(SatwxdProcess, BringsUpTheReceiverBroadcastsAndTakesCommands) {
    Child box;
    const std::string boxOut = root_.Path("box.out");
    ASSERT_TRUE(box.Start({XM_BOX_BIN, "--radio-id=RADIO177", "--firmware=FW 2.5"}, env_, "", true, boxOut));
    ASSERT_TRUE(WaitForText(boxOut, "listening", 30000));
    Listen();
    StartSatwxd();
    EXPECT_EQ(ReadPidLine(), "satwxd PID " + std::to_string(satwxd_.pid()) + " 0\n");

    ASSERT_TRUE(WaitForText(root_.Path(kSysLogPath), "INFO: Entering into 30 minute recieve loop.", 60000)) << Log();
    const char* order[] = {
        "satwxd-INFO: Attempting to connect to XM Box.",
        "satwxd-INFO: Starting communications with XM box",
        "satwxd-INFO: Initial power up request.",
        "satwxd-INFO: Power up confirmed, Radio Id:RADIO177",
        "satwxd-INFO: Sending Firmware Request",
        "satwxd-INFO: Firmware confirm Version: FW 2.5.",
        "satwxd-INFO: Performing soft-cycle",
        "satwxd-INFO: Power down confirmed",
        "satwxd-INFO: Content Monitor Confirm for appID: 238",
        "satwxd-INFO: AVIATOR subscription level detected",
        "satwxd-INFO: Entering into 30 minute recieve loop.",
    };
    const std::string log = Log();
    size_t at = 0;
    for (const char* line : order) {
        const size_t p = log.find(line, at);
        ASSERT_NE(p, std::string::npos) << line << "\n" << log;
        at = p;
    }

    // Status every 2 s or so, with the receiver's state; channel records.
    auto statusAfterLoop = [&] {
        size_t n = 0;
        for (const Datagram& d : got_) n += d.bytes[3] == XM_ITEM_STATUS && d.bytes[14 + 61] == 1;
        return n >= 4 && CountType(XM_ITEM_CHANNEL) >= 30;
    };
    ASSERT_TRUE(Collect(60000, statusAfterLoop));
    std::vector<double> times;
    for (const Datagram& d : got_) {
        EXPECT_EQ(d.from, "127.0.0.177");
        if (d.bytes[3] != XM_ITEM_STATUS) continue;
        times.push_back(d.at);
        ASSERT_EQ(d.bytes.size(), 14u + sizeof(XM_STATUS));
        XM_STATUS st;
        memcpy(&st, d.bytes.data() + 14, sizeof st);
        EXPECT_EQ(st.serverUnit, 177);
        EXPECT_EQ(st.broadcastOpen, 1);
        if (!st.poweredUp) continue;
        EXPECT_EQ(st.dataActive, 1);
        EXPECT_EQ(std::string(st.radioId, 8), "RADIO177");
        EXPECT_STREQ(st.firmware, "FW 2.5");
        EXPECT_EQ(static_cast<int>(st.serviceMask), 263);
    }
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(times[i] - times[i - 1], 1.0);
        EXPECT_LT(times[i] - times[i - 1], 8.0);  // about 2 s, on a loaded machine
    }
    for (size_t i = 1; i < got_.size(); ++i) {
        uint32_t a, b;
        memcpy(&a, got_[i - 1].bytes.data() + 6, 4);
        memcpy(&b, got_[i].bytes.data() + 6, 4);
        EXPECT_EQ(b, a + 1) << i;
    }

    // Volume 200 from a sixth address or as type 44: nothing; from a display: 120.
    SendCommand("127.0.0.180", XM_ITEM_VOLUME, 200);
    SendCommand("127.0.0.175", 44, 200);
    SendCommand("127.0.0.175", XM_ITEM_VOLUME, 200);
    ASSERT_TRUE(WaitForText(boxOut, "command 0x0B 120\n", 30000));
    const std::string boxText = testsupport::ReadFile(boxOut);
    size_t volumes = 0;
    for (size_t p = boxText.find("command 0x0B"); p != std::string::npos; p = boxText.find("command 0x0B", p + 1))
        ++volumes;
    EXPECT_EQ(volumes, 1u);

    // The display gone: satwxd ends at once.
    display_.Kill();
    ASSERT_TRUE(satwxd_.Wait(10000));
    EXPECT_EQ(satwxd_.ExitCode(), 0);
    EXPECT_NE(Log().find("satwxd-INFO: Application Connection Lost, Exiting\n"), std::string::npos);
}

TEST_F(SatwxdProcess, WithoutReceiverStatusGoesOutAndTheWaitEndsWithTheDisplay) {
    Listen();
    StartSatwxd();
    EXPECT_EQ(ReadPidLine().rfind("satwxd PID ", 0), 0u);
    ASSERT_TRUE(Collect(30000, [&] { return CountType(XM_ITEM_STATUS) >= 2; }));
    ASSERT_TRUE(WaitForText(root_.Path(kSysLogPath), "ERROR: Unable to connect receiver socket", 30000));
    // Inside the 15 s wait.
    const auto killed = Clock::now();
    display_.Kill();
    ASSERT_TRUE(satwxd_.Wait(30000));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - killed).count(), 10.0);
    EXPECT_EQ(satwxd_.ExitCode(), 0);
    EXPECT_NE(Log().find("Application Connection Lost, Exiting"), std::string::npos);
}

}  // namespace
