// The receiver link of satwxd in one process: the driven server clock, a
// socket pair as the receiver box, the broadcasts seen through the send
// observer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/syslog.h"
#include "satwxd/xmdata.h"
#include "platform/net.h"
#include "satwxd/xmlink.h"
#include "tests/satwxd/xm_fakebox.h"
#include "tests/support/test_support.h"

using xmtest::Command;
using xmtest::FakeBox;
using xmtest::Frame;
using xmtest::MakeFrame;
using xmtest::PowerUpAnswer;

namespace {

constexpr int64_t kStart = 1'800'000'000;

std::vector<std::vector<uint8_t>> g_sent;
void Observe(const uint8_t* d, int n) { g_sent.emplace_back(d, d + n); }

using testsupport::Count;

class XmLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(testsupport::UsePortOffset(), 0) << "no free port offset";
        InitSysLog();
        XM_ResetState();
        XM_DataChannelReset();
        G_xm.displayPid = getpid();
        XM_DriveClock(true, kStart, 250);
        g_sent.clear();
        XM_SetSendObserver(Observe);
    }
    void TearDown() override {
        XM_SetSendObserver(nullptr);
        XM_CloseReceiver();
        XM_ResetState();
        XM_DriveClock(false, 0);
    }
    std::string Log() const { return testsupport::ReadFile(root_.Path(kSysLogPath)); }
    double Elapsed() const { return XM_Seconds() - static_cast<double>(kStart); }
    // Hands bytes to the splitter through the receive buffer, as the loop does.
    int Feed(const Frame& bytes, int answer = 0, int sub = 0, int loop = 1) {
        if (!bytes.empty()) memcpy(G_xmLink.rx + G_xmLink.rxFill, bytes.data(), bytes.size());
        G_xmLink.rxFill += static_cast<int>(bytes.size());
        return XM_ParseFrames(G_xmLink.rx, &G_xmLink.rxFill, answer, sub, loop);
    }

    testsupport::TempRoot root_;
};

Frame Join(std::initializer_list<Frame> parts) {
    Frame all;
    for (const Frame& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(XmLink, FrameBuiltAroundCodeAndPayload) {
    const Frame f = MakeFrame(XM_CMD_SELECT, {1, 240, 1, 0, 2});
    EXPECT_EQ(f, (Frame{0x5A, 0xA5, 0x00, 0x06, 0x10, 1, 240, 1, 0, 2, 0xED, 0xED}));
}

TEST_F(XmLink, FramesSplitAtEveryByteJoinedAndAfterStrayBytes) {
    const Frame two = Join({Frame{0x00, 0x5A, 0x13, 0xA5}, MakeFrame(XM_ANS_SIGNAL, {1, 0, 2, 7}),
                            Frame{0xED, 0x5A}, MakeFrame(XM_ANS_SERVICE, {XM_SUB_FIRMWARE, 'V', '2', 0})});
    for (size_t cut = 0; cut <= two.size(); ++cut) {
        XM_ResetState();
        EXPECT_EQ(Feed(Frame(two.begin(), two.begin() + static_cast<long>(cut))), 0);
        EXPECT_EQ(Feed(Frame(two.begin() + static_cast<long>(cut), two.end())), 0);
        EXPECT_EQ(G_xmStatus.signal, 2) << cut;
        EXPECT_EQ(G_xmStatus.antenna, 7) << cut;
        EXPECT_STREQ(G_xmStatus.firmware, "V2") << cut;
        EXPECT_EQ(G_xmLink.rxFill, 0) << cut;
    }
}

TEST_F(XmLink, PingRecognisedByByteFiveAlone) {
    // Any answer code: the service answers are matched by their sub-code.
    EXPECT_EQ(Feed(MakeFrame(0x33, {XM_SUB_PING, 1}), XM_ANS_SERVICE, XM_SUB_PING, 0), 1);
    EXPECT_EQ(Feed(MakeFrame(XM_ANS_SERVICE, {XM_SUB_FIRMWARE, 0}), XM_ANS_SERVICE, XM_SUB_PING, 0), 0);
    EXPECT_EQ(Feed(MakeFrame(XM_ANS_POWER_UP, {XM_SUB_PING}), XM_ANS_POWER_DOWN, 0, 0), 0);
}

TEST_F(XmLink, BadLengthsAndOverfullBufferStayInside) {
    // L of 0 and 1, a short answer of every handled code, a huge L.
    const Frame bad = Join({Frame{0x5A, 0xA5, 0, 0, 0xED, 0xED, 0}, Frame{0x5A, 0xA5, 0, 1, 0x80, 0xED, 0xED},
                            MakeFrame(XM_ANS_POWER_UP, {1}), MakeFrame(XM_ANS_CHANNEL_INFO, {1}),
                            MakeFrame(XM_ANS_DATA, {0xD0}), MakeFrame(XM_ANS_TIME, {20}),
                            MakeFrame(XM_ANS_SELECT, {1}), MakeFrame(XM_ANS_RELAY, {9, 0})});
    EXPECT_EQ(Feed(bad), 0);
    EXPECT_EQ(G_xmStatus.poweredUp, 0);
    EXPECT_GE(G_xmResp.shortAnswers, 5u);
    EXPECT_EQ(Feed(Frame{0x5A, 0xA5, 0xFF, 0xFF, 0x80, 1}), 0);
    EXPECT_EQ(G_xmLink.rxFill, 6);  // waits for the rest ...
    G_xmLink.rxFill = kXmBufferSize;
    FakeBox box;
    box.Start();
    box.Send(MakeFrame(XM_ANS_SIGNAL, {1, 0, 3, 3}));
    EXPECT_EQ(XM_ReceiveLoop(XM_ANS_SIGNAL, 0, 0), 0);  // ... and a full buffer is emptied
    EXPECT_EQ(G_xmStatus.signal, 3);
}

struct AnswerCase {
    const char* name;
    Frame frame;
    int result;
    const char* log;      // a line the answer logs ("" none)
    int poweredUp;
    int dataActiveAfter;  // from 1
};

TEST_F(XmLink, AnswerTable) {
    const AnswerCase cases[] = {
        {"power-up 1", PowerUpAnswer(1, 0, "ABCDEFGH"), 0, "INFO: Power up confirmed, Radio Id:ABCDEFGH\n", 1, 1},
        {"power-up 3/9", PowerUpAnswer(3, 9, "ABCDEFGH"), 0, "INFO: Activation Required\n", 1, 0},
        {"power-up 3/20", PowerUpAnswer(3, 20), -1,
         "ERROR - Powerup detects hardware err. Power cycle required.\n", 0, 1},
        {"power-up 2/4", PowerUpAnswer(2, 4), 0, "INFO: Powerup sts:2 det:4 \n", 0, 1},
        {"deactivated", MakeFrame(XM_ANS_DEACTIVATED, {}), 0, "INFO: Deactivation indicator received\n", 0, 0},
        {"tuner 0", MakeFrame(XM_ANS_ERROR, {1, 0}), -1, "No antenna connected to receiver", 0, 1},
        {"tuner 9", MakeFrame(XM_ANS_ERROR, {1, 9}), -1, "ERROR - UNKNOWN TUNER ERROR 9\n", 0, 1},
        {"DSP 17", MakeFrame(XM_ANS_ERROR, {2, 17}), -1, "DSP Fast Extract Error", 0, 1},
        {"DSP 99", MakeFrame(XM_ANS_ERROR, {2, 99}), -1, "UNKNOWN DSP ERROR 99. Attempting to recover.", 0, 1},
        {"CDEC 8", MakeFrame(XM_ANS_ERROR, {3, 8}), -1, "CDEC is not responding", 0, 1},
        {"CAP 12", MakeFrame(XM_ANS_ERROR, {4, 12}), -1, "UNKNOWN CAP ERROR 12. Soft-Cycling", 0, 1},
        {"I2C 12", MakeFrame(XM_ANS_ERROR, {5, 12}), -1, "I2C Command Buffer overrun", 0, 1},
        {"MMI", MakeFrame(XM_ANS_ERROR, {7, 3}), -1, "ERROR UNKNOWN MMI ERROR 3\n", 0, 1},
        {"class 9", MakeFrame(XM_ANS_ERROR, {9, 1}), -1, "", 0, 1},
        {"unknown code", MakeFrame(0x77, {1, 2, 3}), 0, "", 0, 1},
    };
    for (const AnswerCase& c : cases) {
        XM_ResetState();
        testsupport::WriteFile(root_.Path(kSysLogPath), "");
        G_xmStatus.dataActive = 1;
        EXPECT_EQ(XM_HandleResponse(c.frame.data(), static_cast<int>(c.frame.size())), c.result) << c.name;
        const std::string log = Log();
        if (c.log[0] != '\0')
            EXPECT_NE(log.find(c.log), std::string::npos) << c.name << ": " << log;
        else
            EXPECT_EQ(log, "") << c.name;
        EXPECT_EQ(G_xmStatus.poweredUp, c.poweredUp) << c.name;
        EXPECT_EQ(G_xmStatus.dataActive, c.dataActiveAfter) << c.name;
    }
}

TEST_F(XmLink, TunerLockAndClassSixLogOnlyTheirLines) {
    const Frame lock = MakeFrame(XM_ANS_ERROR, {1, 3});
    const Frame six = MakeFrame(XM_ANS_ERROR, {6, 4});
    EXPECT_EQ(XM_HandleResponse(lock.data(), static_cast<int>(lock.size())), -1);
    EXPECT_EQ(Log(), "satwxd-WARNING - Tuner cannot lock to a frequency. Retrying.\n");
    EXPECT_EQ(XM_HandleResponse(six.data(), static_cast<int>(six.size())), -1);
    EXPECT_EQ(Log(), "satwxd-WARNING - Tuner cannot lock to a frequency. Retrying.\n");
    // In the receive loop the error report ends the receive: the server reconnects.
    FakeBox box;
    box.Start();
    box.Send(six);
    EXPECT_EQ(XM_ReceiveLoop(0, 0, 1), -1);
    EXPECT_EQ(Count(Log(), "XM reciever indicated an error, attempting reconnect"), 1u);
}

TEST_F(XmLink, ServiceConfirmationsMakeTheMask) {
    for (int id : {230, 231, 232, 238, 250}) {
        const Frame f = MakeFrame(XM_ANS_SERVICE, {XM_SUB_MONITOR, 1, 0, static_cast<uint8_t>(id)});
        XM_HandleResponse(f.data(), static_cast<int>(f.size()));
    }
    EXPECT_EQ(static_cast<int>(G_xmStatus.serviceMask), 263);
    EXPECT_NE(Log().find("INFO: Content Monitor Confirm for appID: 250\n"), std::string::npos);
}

TEST_F(XmLink, DataLengthCheckedAgainstTheFrame) {
    std::vector<uint8_t> p(11 + 20, 0);
    p[0] = 0xD0;
    p[6] = 20;  // frame bytes 10, 11: 20 data bytes, all there
    const Frame fits = MakeFrame(XM_ANS_DATA, p);
    XM_HandleResponse(fits.data(), static_cast<int>(fits.size()));
    EXPECT_EQ(G_xmResp.dataDropped, 0u);
    p[5] = 0x05;  // 1300 bytes claimed
    const Frame beyond = MakeFrame(XM_ANS_DATA, p);
    XM_HandleResponse(beyond.data(), static_cast<int>(beyond.size()));
    EXPECT_EQ(G_xmResp.dataDropped, 1u);
    EXPECT_NE(Log().find("data packet of 1300 bytes in a frame of"), std::string::npos);
}

TEST_F(XmLink, RelayedDataSentWithinTheDatagram) {
    ConnectToBroadCast();
    auto relay = [](size_t n) {
        std::vector<uint8_t> p{9, 0, 0};
        p.resize(3 + n, 0x42);
        return MakeFrame(XM_ANS_RELAY, p);
    };
    for (size_t n : {size_t{0}, size_t{1466}, size_t{1467}}) {
        const Frame f = relay(n);
        XM_HandleResponse(f.data(), static_cast<int>(f.size()));
    }
    // A frame too short for the relayed bytes.
    const Frame shortFrame{0x5A, 0xA5, 0x00, 0x04, 0x4B, 9, 0, 0};
    XM_HandleResponse(shortFrame.data(), static_cast<int>(shortFrame.size()));
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[0].size(), 14u);  // frame length - 10 bytes from byte 8
    EXPECT_EQ(g_sent[1].size(), 14u + 1466u);
    EXPECT_EQ(g_sent[1][3], XM_ITEM_RELAY);
    EXPECT_EQ(G_xmResp.relayDropped, 2u);
}

TEST_F(XmLink, ReceiverTimeIsUtcPlusElapsed) {
    const Frame t = MakeFrame(XM_ANS_TIME, {20, 26, 12, 14, 10, 20, 30});
    XM_HandleResponse(t.data(), static_cast<int>(t.size()));
    XM_AdvanceClock(5500);
    XM_SetStatusTime();
    const double status = G_xmStatus.time + G_xmStatus.usec * 1e-6;
    EXPECT_DOUBLE_EQ(status, 1797243630.0 + 5.5);  // 2026-12-14 10:20:30 UTC
}

TEST_F(XmLink, UnansweredCommandGivesUpAfterTwentySeconds) {
    FakeBox box;
    box.SetAnswer([](const Command&) { return std::vector<Frame>{}; });
    box.Start();
    EXPECT_EQ(PingReq(1), -2);
    EXPECT_GT(Elapsed(), 20.0);
    EXPECT_LE(Elapsed(), 26.0);
    EXPECT_EQ(Count(Log(), "satwxd-WARNING - No response from command in 20 seconds\n"), 1u);
}

TEST_F(XmLink, ClosedConnectionEndsTheWaitAtOnce) {
    FakeBox box;
    box.SetAnswer([&box](const Command&) {
        shutdown(box.fd(), SHUT_RDWR);
        return std::vector<Frame>{};
    });
    box.Start();
    EXPECT_EQ(PingReq(1), -1);
    EXPECT_LT(Elapsed(), 20.0);
    EXPECT_EQ(G_xm.rxSocket, -1);
}

// A bring-up in which one command goes unanswered; every such failure takes
// the reset path (15 housekeeping seconds) and logs its step's error.
struct StepCase {
    uint8_t code;
    int sub;  // payload byte 0 for the service commands, -1 any
    int nth;  // which of these commands stays unanswered (1 = first)
    const char* error;
};

TEST_F(XmLink, EveryBringUpStepFailureResets) {
    const StepCase cases[] = {
        {XM_CMD_SERVICE, XM_SUB_PING, 1, "ERROR: PingReq failed to respond.\n"},
        {XM_CMD_POWER_UP, -1, 1, "ERROR: PowerUpReq\n"},
        {XM_CMD_SERVICE, 68, 1, "ERROR: FWVerReq\n"},
        {XM_CMD_POWER_DOWN, -1, 1, "ERROR: SoftCycle\n"},
        {XM_CMD_POWER_UP, -1, 2, "ERROR: SoftCycle\n"},
        {XM_CMD_CHANNEL_INFO, -1, 1, "Error updating channel status.\n"},
        {XM_CMD_SELECT, -1, 1, "ERROR: Selecting Channel 240\n"},
        {XM_CMD_SERVICE, 16, 3, "ERROR: Communication Error, attempting to reset connection\n"},
        {XM_CMD_TIME_MON, -1, 1, "ERROR: TimeMonReq\n"},
    };
    XM_DriveClock(true, kStart, 100);
    for (const StepCase& c : cases) {
        XM_ResetState();
        G_xm.displayPid = getpid();
        testsupport::WriteFile(root_.Path(kSysLogPath), "");
        FakeBox box;
        int seen = 0;
        box.SetAnswer([&](const Command& cmd) {
            if (cmd.code == c.code && (c.sub < 0 || (!cmd.payload.empty() && cmd.payload[0] == c.sub)) &&
                ++seen == c.nth)
                return std::vector<Frame>{};
            return FakeBox::Standard(cmd);
        });
        box.Start();
        XM_ConnectionPass();
        box.Stop();
        const std::string log = Log();
        EXPECT_NE(log.find(c.error), std::string::npos) << c.error << log;
        EXPECT_EQ(Count(log, "satwxd-INFO: Connection closed. Waiting 15 sec\n"), 1u) << c.error << log;
        EXPECT_EQ(log.find("Entering into 30 minute"), std::string::npos) << c.error;
        EXPECT_EQ(G_xm.rxSocket, -1) << c.error;
        EXPECT_EQ(G_xmStatus.poweredUp, 0) << c.error;
    }
}

TEST_F(XmLink, HardwareErrorAtPowerUpResets) {
    FakeBox box;
    box.SetAnswer([](const Command& cmd) {
        if (cmd.code == XM_CMD_POWER_UP) return std::vector<Frame>{PowerUpAnswer(3, 20)};
        return FakeBox::Standard(cmd);
    });
    box.Start();
    XM_ConnectionPass();
    const std::string log = Log();
    EXPECT_NE(log.find("ERROR: PowerUpReq\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Connection closed. Waiting 15 sec"), std::string::npos);
}

TEST_F(XmLink, RefusedChannelLeadsToActivationOnTheNextPass) {
    FakeBox box;
    std::atomic<bool> audio{false};
    box.SetAnswer([&](const Command& cmd) {
        if (cmd.code == XM_CMD_SELECT && cmd.payload.size() >= 2) {
            if (cmd.payload[0] == 2) audio = true;
            const uint8_t ok = cmd.payload[1] != 240 || audio ? 1 : 0;
            return std::vector<Frame>{MakeFrame(XM_ANS_SELECT, {ok, 0, cmd.payload[1], 0, 0})};
        }
        if (cmd.code == XM_CMD_TIME_MON) return std::vector<Frame>{};  // ends the pass there
        return FakeBox::Standard(cmd);
    });
    box.Start();
    XM_ConnectionPass();
    EXPECT_EQ(G_xm.activationRequired.load(), 1);
    EXPECT_GE(G_xm.rxSocket, 0);  // no reset
    XM_ConnectionPass();
    const std::string log = Log();
    EXPECT_NE(log.find("INFO: Activation Mode detected. Activating.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: Activation Complete\n"), std::string::npos) << log;
    EXPECT_EQ(G_xm.activationRequired.load(), 0);
}

TEST_F(XmLink, ActivationCompletesInTheFirstPassAfterThirtySeconds) {
    FakeBox box(1000);  // each command takes a second
    box.Start();
    ASSERT_EQ(XM_Activate(), 0);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "INFO: Sub-channel 230 selected\n"), 1u);
    EXPECT_EQ(Count(log, "INFO: Channel 240 selected\n"), 1u);
    // A pass: 2 + 25 housekeeping + 2 + 16 commands, 45 s: the first pass
    // ends after 30 s.
    EXPECT_EQ(box.CountCode(XM_CMD_SELECT), 1u + 1u + 8u + 0u);
    EXPECT_EQ(G_xmStatus.dataActive, 1);
    EXPECT_EQ(G_xmResp.subChannelMask, 503u);  // 233 is never selected
    EXPECT_NE(log.find("INFO: Performing soft-cycle\n"), std::string::npos);
}

TEST_F(XmLink, ActivationWaitsForThirtySecondsOfAvailability) {
    FakeBox box(100);  // passes of 4.5 s
    box.Start();
    ASSERT_EQ(XM_Activate(), 0);
    // Complete in the first pass that ends more than 30 s after the start.
    EXPECT_GT(Elapsed(), 30.0);
    EXPECT_LT(Elapsed(), 30.0 + 5.0);
}

TEST_F(XmLink, ActivationTimesOutAfterThreeHundredSeconds) {
    FakeBox box(1000);
    box.SetAnswer([](const Command& cmd) {
        if (cmd.code == XM_CMD_SELECT && cmd.payload.size() >= 2 && cmd.payload[1] == 240)
            return std::vector<Frame>{MakeFrame(XM_ANS_SELECT, {0, 0, 240, 0, 0})};
        return FakeBox::Standard(cmd);
    });
    box.Start();
    EXPECT_EQ(XM_Activate(), -1);
    EXPECT_NE(Log().find("ERROR: Timeout, 2 min sec\n"), std::string::npos);
    EXPECT_GT(Elapsed(), 300.0);
    EXPECT_LT(Elapsed(), 300.0 + 40.0);
    EXPECT_EQ(G_xmStatus.dataActive, 0);
}

// The receive loop with each command 20 s long; with NEXRAD flowing the box
// notes a product with every answer.
class SoftCycleTest : public XmLink {
protected:
    void Run(bool nexrad, double endAfter, int expected) {
        XM_DriveClock(true, kStart, 250, 1);  // a quiet receiver costs no real time
        box_ = std::make_unique<FakeBox>(20000);
        box_->SetOnCommand([nexrad](const Command&) {
            if (nexrad) XM_NoteNexradArrival();
        });
        box_->SetAnswer([endAfter, this](const Command& cmd) {
            if (XM_Seconds() - static_cast<double>(kStart) > endAfter) {
                hungUp_ = true;
                return std::vector<Frame>{MakeFrame(XM_ANS_ERROR, {6, 0})};
            }
            return FakeBox::Standard(cmd);
        });
        box_->Start();
        EXPECT_EQ(XM_ReceiveLoop(0, 0, 1), expected);
        box_->Stop();
    }
    std::unique_ptr<FakeBox> box_;
    std::atomic<bool> hungUp_{false};
};

TEST_F(SoftCycleTest, ThirtyMinutesThenFortyEightHours) {
    Run(true, 1e9, 1);
    EXPECT_GT(Elapsed(), 1800.0);
    EXPECT_LT(Elapsed(), 1800.0 + 600.0);
    EXPECT_EQ(box_->Commands().back().code, XM_CMD_POWER_DOWN);
    EXPECT_NE(Log().find("INFO: Run time greater then 30 Minutes, performing soft cycle\n"), std::string::npos);
    G_xmLink.lastNexrad = 0;
    Run(true, 1e9, 1);
    EXPECT_GT(Elapsed(), 172800.0);
    EXPECT_LT(Elapsed(), 172800.0 + 600.0);
    EXPECT_NE(Log().find("INFO: Run time greater then 48 hours, performing soft cycle\n"), std::string::npos);
}

TEST_F(SoftCycleTest, NoSoftCycleWithoutNexrad) {
    Run(false, 4000.0, -2);  // the error ends a channel-info request: reset, housekeeping failed
    EXPECT_TRUE(hungUp_.load());
    EXPECT_EQ(box_->CountCode(XM_CMD_POWER_DOWN), 0u);
    EXPECT_EQ(Log().find("performing soft cycle"), std::string::npos);
}

TEST_F(XmLink, CommandGateAndVolumeLimit) {
    auto sender = [](const char* a) {
        in_addr x{};
        inet_pton(AF_INET, a, &x);
        return x.s_addr;
    };
    char unit[32];
    const std::vector<uint8_t> volume200{6, 3, 1, XM_ITEM_VOLUME, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200};
    std::vector<uint8_t> type44 = volume200;
    type44[3] = 44;
    for (int u = 175; u <= 179; ++u)
        EXPECT_TRUE(XM_AcceptCommand(volume200.data(), 15, sender(PlatformLinkAddress(u, unit, sizeof unit))));
    EXPECT_FALSE(XM_AcceptCommand(volume200.data(), 15, sender(PlatformLinkAddress(180, unit, sizeof unit))));
    EXPECT_FALSE(XM_AcceptCommand(volume200.data(), 15, sender(PlatformLinkAddress(17, unit, sizeof unit))));
    EXPECT_FALSE(XM_AcceptCommand(volume200.data(), 15, sender("127.0.0.1")));
    EXPECT_FALSE(XM_AcceptCommand(type44.data(), 15, sender(PlatformLinkAddress(175, unit, sizeof unit))));
    EXPECT_FALSE(XM_AcceptCommand(volume200.data(), 13, sender(PlatformLinkAddress(175, unit, sizeof unit))));
    XM_HandleCommand(volume200.data(), 15);
    XM_HandleCommand(volume200.data(), 14);  // no payload: nothing
    FakeBox box;
    box.Start();
    EXPECT_EQ(XM_SendQueued(), 1);
    EXPECT_EQ(XM_SendQueued(), 0);
    ASSERT_EQ(box.CountCode(XM_CMD_VOLUME), 1u);
    EXPECT_EQ(box.Commands()[0].payload, (std::vector<uint8_t>{120}));
}

TEST_F(XmLink, FullQueueRefusesAndKeepsQueuedCommands) {
    for (int i = 0; i < 30; ++i) {
        const std::vector<uint8_t> mute{6, 3, 1, XM_ITEM_SELECT, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        static_cast<uint8_t>(i)};
        XM_HandleCommand(mute.data(), static_cast<int>(mute.size()));
    }
    EXPECT_EQ(G_xmLink.queueRefused, 30u - (kXmQueueSlots - 1));
    EXPECT_EQ(Count(Log(), "command queue full"), 5u);
    FakeBox box;
    box.Start();
    // Each queued command goes out with its answer awaited, in order.
    int sent = 0;
    while (XM_SendQueued() == 1) ++sent;
    EXPECT_EQ(sent, kXmQueueSlots - 1);
    EXPECT_LT(Elapsed(), 20.0);  // every one answered
    const std::vector<Command> commands = box.Commands();
    ASSERT_EQ(commands.size(), static_cast<size_t>(kXmQueueSlots - 1));
    for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(commands[i].payload[1], i) << i;
}

TEST_F(XmLink, StatusGoesOutWithoutReceiverWithOneSequence) {
    G_xmChannelPending[7] = 1;
    for (int s = 0; s < 6; ++s) {
        XM_Housekeeping();
        XM_Sleep(1000);
    }
    ASSERT_GE(g_sent.size(), 3u);
    int status = 0;
    for (size_t i = 0; i < g_sent.size(); ++i) {
        uint32_t seq;
        memcpy(&seq, g_sent[i].data() + 6, 4);
        EXPECT_EQ(seq, i);
        EXPECT_EQ(g_sent[i][0], 6);
        if (g_sent[i][3] == XM_ITEM_STATUS) {
            ++status;
            ASSERT_EQ(g_sent[i].size(), 14u + sizeof(XM_STATUS));
            XM_STATUS st;
            memcpy(&st, g_sent[i].data() + 14, sizeof st);
            EXPECT_EQ(st.serverUnit, 175);
            EXPECT_EQ(st.broadcastOpen, 1);
            EXPECT_EQ(st.poweredUp, 0);
        }
    }
    EXPECT_EQ(g_sent[0][3], XM_ITEM_CHANNEL);  // the pending record, once the socket is open
    EXPECT_EQ(status, 3);                      // seconds 1, 3, 5 (the first pass opens the socket)
}

TEST_F(XmLink, DemonstrationModeAfterTheThirdFailedAttempt) {
    G_xm.demo = 1;
    for (int i = 0; i < 3; ++i) XM_ConnectionPass();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "satwxd-INFO: Attempting to connect to XM Box.\n"), 3u);
    EXPECT_EQ(Count(log, "satwxd-ERROR: Unable to connect receiver socket\n"), 3u);
    EXPECT_EQ(Count(log, "INFO: XM Server running in demo mode!\n"), 1u);
    // Each failed attempt waited 15 s with the status going out.
    EXPECT_GE(Elapsed(), 45.0);
    size_t status = 0;
    for (const auto& d : g_sent) status += d[3] == XM_ITEM_STATUS;
    EXPECT_GE(status, 20u);
    const double before = Elapsed();
    XM_ConnectionPass();
    EXPECT_DOUBLE_EQ(Elapsed() - before, 1.0);
    EXPECT_EQ(Count(Log(), "Attempting to connect"), 3u);
}

}  // namespace
