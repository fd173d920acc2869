// The receiver routines kept for bench work, which the server's own loops never
// call: the console letters, the 0x74 test exchange, the relay request with
// argument 3, the broadcast of one channel record. The receiver is the
// stand-in tools/xm_box on loopback TCP; the server clock is driven.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "platform/net.h"
#include "satwxd/xmlink.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/fake_runner.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::WaitForText;

namespace {

constexpr int64_t kStart = 1'800'000'000;

std::vector<std::vector<uint8_t>> g_sent;
void Observe(const uint8_t* d, int n) { g_sent.emplace_back(d, d + n); }

// What the box does with a command, and what the waiting call then says.
enum class Peer { Answers, Silent, None, Queued };
struct ExchangeCase {
    const char* name;
    Peer peer;
    int result;
};
const std::vector<ExchangeCase> kExchangeCases = {
    {"answered", Peer::Answers, 0},
    {"never answered: 20 s", Peer::Silent, -2},
    {"no receiver", Peer::None, -1},
    {"queued for the receive loop", Peer::Queued, 0},
};

class XmBench : public ::testing::Test {
protected:
    void SetUp() override {
        const int offset = testsupport::UsePortOffset();
        ASSERT_GT(offset, 0) << "no free port offset";
        offset_ = std::to_string(offset);
        InitSysLog();
        XM_ResetState();
        G_xm.displayPid = getpid();
        // An answer may take a loaded machine a while: 4 s of real time before
        // the 20 s on the driven clock are out.
        XM_DriveClock(true, kStart, 1000);
        g_sent.clear();
        XM_SetSendObserver(Observe);
    }
    void TearDown() override {
        XM_SetSendObserver(nullptr);
        XM_ResetState();
        XM_DriveClock(false, 0);
    }
    std::string Log() const { return testsupport::LogText(root_); }
    // Starts xm_box with the options and connects the server's receiver socket.
    void ConnectBox(Child* box, const std::vector<std::string>& options) {
        ++boxes_;
        std::vector<std::string> args{XM_BOX_BIN};
        args.insert(args.end(), options.begin(), options.end());
        ASSERT_TRUE(
            box->Start(args, {"COCKPIT_PORT_OFFSET=" + offset_, "ASAN_OPTIONS=detect_leaks=0"}, "", true, BoxOut()));
        ASSERT_TRUE(WaitForText(BoxOut(), "listening", 30000)) << testsupport::ReadFile(BoxOut());
        ASSERT_EQ(XM_ConnectReceiver(), 0);
    }
    // The output of the box started last.
    std::string BoxOut() const { return root_.Path("box" + std::to_string(boxes_) + ".out"); }
    // The queued slot's frame (the last one put).
    std::vector<uint8_t> QueuedFrame() const {
        const XM_QUEUE_SLOT& slot = G_xmLink.queue[G_xmLink.put.load()];
        return std::vector<uint8_t>(slot.frame, slot.frame + slot.length);
    }

    // Runs one exchange case with the command call; the box must have seen
    // boxLine when it was connected and answering.
    void RunExchange(const ExchangeCase& c, int (*call)(int), const std::vector<uint8_t>& frame,
                     const std::string& boxLine) {
        Child box;
        if (c.peer == Peer::Answers || c.peer == Peer::Silent) {
            ConnectBox(&box,
                       c.peer == Peer::Silent ? std::vector<std::string>{"--silent"} : std::vector<std::string>{});
        }
        const double before = XM_Seconds();
        EXPECT_EQ(call(c.peer == Peer::Queued ? 0 : 1), c.result);
        const double took = XM_Seconds() - before;
        switch (c.peer) {
            case Peer::Answers:
                EXPECT_LT(took, 20.0);
                EXPECT_TRUE(WaitForText(BoxOut(), "xm_box: command " + boxLine + "\n", 10000))
                    << testsupport::ReadFile(BoxOut());
                break;
            case Peer::Silent: EXPECT_GT(took, 20.0); break;
            case Peer::None: EXPECT_EQ(G_xm.rxSocket, -1); break;
            case Peer::Queued:
                EXPECT_NE(G_xmLink.put.load(), G_xmLink.get.load());
                EXPECT_EQ(QueuedFrame(), frame);
                break;
        }
    }

    testsupport::TempRoot root_;
    std::string offset_;
    int boxes_ = 0;
};

TEST_F(XmBench, TestExchangeSendsItsFrameAndAwaitsE4) {
    const std::vector<uint8_t> frame{0x5A, 0xA5, 0x00, 0x04, 0x74, 2, 1, 1, 0xED, 0xED};
    for (const ExchangeCase& c : kExchangeCases) {
        SCOPED_TRACE(c.name);
        XM_ResetState();
        G_xm.displayPid = getpid();
        testing::internal::CaptureStdout();
        RunExchange(c, XM_TestExchange, frame, "0x74 2 1 1");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "0x5A 0xA5 0x00 0x04 0x74 0x02 0x01 0x01 0xED 0xED \n");
        if (c.peer == Peer::Silent) {
            EXPECT_NE(Log().find("No response from command in 20 seconds"), std::string::npos);
        }
    }
}

TEST_F(XmBench, RelayRequestWithArgumentThree) {
    const std::vector<uint8_t> frame{0x5A, 0xA5, 0x00, 0x04, 0x4B, 9, 0, 3, 0xED, 0xED};
    for (const ExchangeCase& c : kExchangeCases) {
        SCOPED_TRACE(c.name);
        XM_ResetState();
        G_xm.displayPid = getpid();
        ConnectToBroadCast();
        g_sent.clear();
        RunExchange(c, XM_RelayDataReq3, frame, "0x4B 9 0 3");
        // The answer (9, 0, 3) is no relayed data: no item 41.
        for (const auto& d : g_sent) EXPECT_NE(d[3], XM_ITEM_RELAY);
    }
}

// The console letters, each input read to its end (or to the "X").
TEST_F(XmBench, ConsoleLetters) {
    struct Case {
        const char* input;
        int activation, restart;
        bool exits;
    };
    const Case cases[] = {
        {"A\n", 1, 0, false}, {"R\n", 0, 1, false}, {"ar ?\nRA", 1, 1, false},
        {"", 0, 0, false},    {"X", 0, 0, true},    {"QX\nA", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        XM_ResetState();
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        ASSERT_EQ(write(p[1], c.input, strlen(c.input)), static_cast<ssize_t>(strlen(c.input)));
        close(p[1]);
        if (c.exits) {
            const size_t before = Log().size();
            EXPECT_EXIT(XM_ReadStdinCommands(p[0]), testing::ExitedWithCode(0), "");
            EXPECT_NE(Log().find("satwxd-INFO: Application Connection Lost, Exiting\n", before), std::string::npos);
        } else {
            XM_ReadStdinCommands(p[0]);
            EXPECT_EQ(G_xm.activationRequired.load(), c.activation);
            EXPECT_EQ(G_xm.restart.load(), c.restart);
        }
        close(p[0]);
    }
}

// One channel record out as item 36, as a display's listener receives it.
TEST_F(XmBench, OneChannelRecordBroadcast) {
    const int listener = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(PlatformPort(kXmBroadcastPort));
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    enum class Socket { Open, Closed, Broken };
    struct Case {
        const char* name;
        Socket socket;
        int channel;
        int result;  // bytes sent, -1 none
    };
    const Case cases[] = {
        {"channel 7", Socket::Open, 7, 14 + 80},  {"channel 255", Socket::Open, 255, 14 + 80},
        {"channel 256", Socket::Open, 256, -1},   {"channel -1", Socket::Open, -1, -1},
        {"socket closed", Socket::Closed, 7, -1}, {"send fails", Socket::Broken, 7, -1},
    };
    int pipeEnds[2] = {-1, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.socket != Socket::Closed) ConnectToBroadCast();
        if (c.socket == Socket::Broken) {
            // A descriptor that is no socket: the send fails.
            ASSERT_EQ(pipe(pipeEnds), 0);
            close(G_xm.bcSocket);
            G_xm.bcSocket = pipeEnds[1];
        }
        if (c.channel >= 0 && c.channel < kXmChannels) {
            G_xmChannels[c.channel] = XM_CHANNEL_INFO{};
            G_xmChannels[c.channel].channel = c.channel;
            snprintf(G_xmChannels[c.channel].name, sizeof G_xmChannels[c.channel].name, "WX%d", c.channel);
        }
        g_sent.clear();
        const uint32_t seq = G_xmHk.sequence;
        EXPECT_EQ(XM_BroadcastChannel(c.channel), c.result);
        if (c.result > 0) {
            ASSERT_TRUE(testsupport::WaitReadable(listener, 10000));
            uint8_t buf[2048];
            const ssize_t n = recv(listener, buf, sizeof buf, 0);
            ASSERT_EQ(n, c.result);
            EXPECT_EQ(buf[3], XM_ITEM_CHANNEL);
            uint32_t got;
            memcpy(&got, buf + 6, 4);
            EXPECT_EQ(got, seq);
            EXPECT_EQ(memcmp(buf + 14, &G_xmChannels[c.channel], sizeof(XM_CHANNEL_INFO)), 0);
            EXPECT_GE(G_xm.bcSocket, 0);
        } else if (c.socket == Socket::Broken) {
            EXPECT_EQ(G_xm.bcSocket, -1);  // closed after the failed send
            close(pipeEnds[0]);
        } else {
            EXPECT_TRUE(g_sent.empty());
            EXPECT_FALSE(testsupport::WaitReadable(listener, 0));
        }
        if (G_xm.bcSocket >= 0) close(G_xm.bcSocket);
        G_xm.bcSocket = -1;
    }
    close(listener);
}

}  // namespace
