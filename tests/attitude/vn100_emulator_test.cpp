// The VectorNav driver against the AHRS emulator's VN-100 model on the manual
// clock: what the driver writes to port 0 (a pty linked at its board path) goes
// to the model, what the model sends goes into the port's ring and through the
// framer. The model is written apart from the driver, so each checks the other:
// the configuration in order, a rejected register rewritten and read again,
// the polls, a reset every 5 s of silence, the status and aiding watches and
// the first 30 s of the unit's run time.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/vectornav.h"
#include "core/files.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "tests/attitude/attitude_fixture.h"
#include "tests/support/cockpit_run.h"
#include "tools/ahrs_sim/vn100_model.h"
#include "tools/pty_link.h"

namespace {

constexpr int32_t kPort = 0;
constexpr int32_t kBit4 = 0x10, kBit7 = 0x80, kBit10 = 0x400;

class Vn100EmulatorTest : public attitudetest::AttitudeTest {
protected:
    void Start(const std::vector<std::string>& options) {
        ahrssim::Vn100Options o;
        std::string error;
        for (const std::string& a : options) ASSERT_TRUE(ahrssim::ParseVn100Option(a, &o, &error)) << error;
        unit_ = std::make_unique<ahrssim::Vn100>(o);
        ResetSerialState();
        ASSERT_EQ(system(("mkdir -p " + root.Path("/dev")).c_str()), 0);
        pty_ = std::make_unique<PtyLink>(root.Path("/dev/ttyS2"));
        ASSERT_TRUE(pty_->ok()) << pty_->error();
        G_AhrsModel = 5;
        G_AhrsPort = kPort;
        G_Serial[kPort].func = 35;
        G_Serial[kPort].fpFramer = FrameVnMsg;
        G_Serial[kPort].fpMsgParse = ParseVnMsg;
        InitUartInt(kPort, 0);  // 115200
        ASSERT_TRUE(cockpitrun::WaitForPath(root.Path("/dev/ttyS2"), 1000));
        start_ = GetNowTicks();
        unit_->Step(0);
    }
    void TearDown() override {
        FileClose(kSlotSerial0 + kPort);
        pty_.reset();
        attitudetest::AttitudeTest::TearDown();
    }

    // Runs both sides for ms milliseconds in 5-ms steps, the aiding step every
    // 0.1 s as the serial output task calls it.
    void Run(int ms) {
        for (int i = 0; i < ms; i += 5) {
            now_ += 5;
            TickSetManual(start_ + static_cast<uint32_t>(now_ * kTicksPerSecond / 1000));
            unit_->Step(now_);
            const std::string out = unit_->Output();
            if (!out.empty())
                SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(out.data()), static_cast<int32_t>(out.size()));
            FrameVnMsg(kPort);
            if (now_ - lastAid_ >= 100) {
                lastAid_ = now_;
                SendVnAidingStep(kPort);
            }
            char buf[4096];
            for (ssize_t n; (n = read(pty_->master(), buf, sizeof buf)) > 0;)
                unit_->Feed(std::string_view(buf, static_cast<size_t>(n)));
            for (std::string& line : unit_->TakeLog()) log_ += line + "\n";
        }
    }
    // The status word after the run up to `ms` of unit time.
    int32_t StatusAt(int ms) {
        Run(ms - static_cast<int>(now_));
        return G_Ahrs.status;
    }
    int Count(const std::string& what) const { return CountOf(log_, what); }

    std::unique_ptr<ahrssim::Vn100> unit_;
    std::unique_ptr<PtyLink> pty_;
    std::string log_;  // the emulator's log: every command received
    int64_t now_ = 0;
    int64_t lastAid_ = 0;
    uint32_t start_ = 0;
};

}  // namespace

TEST_F(Vn100EmulatorTest, ConfiguresInOrderRewritesWhatIsRejectedThenPolls) {
    Start({"--uptime=100", "--firmware=1.1.144.2"});
    Run(3000);
    size_t failed = 0;
    EXPECT_TRUE(cockpitrun::InOrder(
        log_,
        {"cmd $VNWRG,30,3,1,0,0,1,0,1*", "cmd $VNWRG,07,5*", "cmd $VNRRG,1*", "cmd $VNRRG,3*", "cmd $VNRRG,23*",
         "cmd $VNRRG,4*", "cmd $VNRRG,6*", "reply $VNRRG,06,14", "cmd $VNWRG,06,246*", "cmd $VNRRG,35*",
         "reply $VNRRG,35,1,1,1,1", "cmd $VNWRG,35,1,0,1,1*", "cmd $VNRRG,35*", "reply $VNRRG,35,1,0,1,1",
         "cmd $VNRRG,44*", "reply $VNRRG,44,1,3,5", "cmd $VNWRG,44,0,1,1*", "cmd $VNRRG,44*", "cmd $VNRRG,7*",
         "reply $VNRRG,07,5", "cmd $VNWRG,07,25*", "cmd $VNRRG,7*", "reply $VNRRG,07,25", "cmd $VNWNV*"},
        &failed))
        << "item " << failed << "\n" << log_;
    EXPECT_EQ(Count("refused"), 0) << log_;
    EXPECT_EQ(Count("bad checksum"), 0) << log_;
    EXPECT_EQ(G_VnInfo.asyncType, 246);
    EXPECT_STREQ(G_VnInfo.firmwareText, "1.1.144.2");
    EXPECT_EQ(unit_->saved().at(7), std::vector<double>{25});
    EXPECT_EQ(unit_->saved().at(6), std::vector<double>{246});
    // Then only the polls: register 51 each second, 44 each 10 s, aiding.
    log_.clear();
    Run(30000);
    EXPECT_NEAR(Count("cmd $VNRRG,51*"), 30, 1);
    EXPECT_NEAR(Count("cmd $VNRRG,44*"), 3, 1);
    EXPECT_NEAR(Count("cmd $VNWRG,50,"), 300, 2);
    EXPECT_EQ(Count(" cmd $VN"), Count("cmd $VNRRG,51*") + Count("cmd $VNRRG,44*") + Count("cmd $VNWRG,50,")) << log_;
    EXPECT_EQ(G_Ahrs.status & (kBit4 | kBit7 | kBit10), 0);
    EXPECT_EQ(G_Ahrs.roll, 0);
}

TEST_F(Vn100EmulatorTest, ResetsASilentUnitEveryFiveSeconds) {
    Start({"--uptime=100", "--silent-after=3"});
    Run(23500);
    std::vector<double> at;
    for (size_t p = log_.find(" cmd $VNRST*"); p != std::string::npos; p = log_.find(" cmd $VNRST*", p + 1))
        at.push_back(atof(log_.c_str() + log_.rfind('\n', p) + 1));
    ASSERT_EQ(at.size(), 4u) << log_;
    EXPECT_NEAR(at[0], 8.0, 0.2);  // 5 s after the last sentence
    for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 5.0, 0.2);
    EXPECT_EQ(unit_->resets(), 4);
}

TEST_F(Vn100EmulatorTest, StatusWatchRaisesBit4AfterSixSeconds) {
    Start({"--uptime=100", "--no-status"});
    EXPECT_EQ(StatusAt(5800) & kBit4, 0);
    EXPECT_NE(StatusAt(6300) & kBit4, 0);
    EXPECT_NE(Log().find("AHRS: Status Failure due to Rx Time"), std::string::npos);
}

TEST_F(Vn100EmulatorTest, AidingWatchRaisesBit7AfterTenFailuresAndClearsItTenSecondsOn) {
    // No acknowledgement from 5 s to 12 s of the unit's time.
    Start({"--uptime=100", "--no-aiding-ack=5:12"});
    EXPECT_EQ(StatusAt(5000) & kBit7, 0);
    // The last acknowledgement at 5.0 s: 6 s later every step fails; the
    // eleventh failing step sets the bit.
    EXPECT_EQ(StatusAt(11900) & kBit7, 0);
    EXPECT_NE(StatusAt(12300) & kBit7, 0);
    EXPECT_NE(Log().find("AHRS: Aiding Failure due to Rx Time"), std::string::npos);
    // Acknowledged again from 12 s; cleared 10 s after it was set.
    EXPECT_NE(StatusAt(21900) & kBit7, 0);
    EXPECT_EQ(StatusAt(22500) & kBit7, 0);
}

TEST_F(Vn100EmulatorTest, AttitudeIndeterminateForTheUnitsFirstThirtySeconds) {
    Start({"--uptime=20", "--roll=10"});
    EXPECT_NE(StatusAt(9500) & kBit10, 0);
    EXPECT_EQ(StatusAt(10500) & kBit10, 0);  // "T" past 6000
    EXPECT_EQ(G_Ahrs.roll, 100);
    // A reset starts the unit's run time again.
    SendVnReset(kPort);
    Run(500);
    EXPECT_EQ(unit_->resets(), 1);
    EXPECT_NE(StatusAt(10500 + 29000) & kBit10, 0);
    EXPECT_EQ(StatusAt(10500 + 31000) & kBit10, 0);
}
