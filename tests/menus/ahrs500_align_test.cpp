// The AHRS500 alignment page on the manual clock with scripted status words:
// the texts of every step at their rows, the count-downs and time-outs, the
// alignment discrete read back from its file through the pulses (each edge a
// second apart, the main loop never held), the softkey and RETURN during a
// pulse, step 8's repeat and a whole run to success; and against the AHRS
// emulator's unit model, a leveling that the unit lets time out, then a whole
// run through the softkey.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "attitude/ahrs500.h"
#include "attitude_pages/ahrs500_align.h"
#include "attitude_pages/mag_align.h"
#include "core/files.h"
#include "core/gpio.h"
#include "devices/serial.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "panel/buttons.h"
#include "tests/attitude/ahrs_process_support.h"
#include "tests/attitude/attitude_fixture.h"
#include "tests/support/cockpit_run.h"
#include "tools/ahrs_sim/ahrs500_model.h"
#include "tools/pty_link.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

using attitudetest::AttitudeTest;
using testsupport::GpioText;

constexpr uint32_t kTicks1s = 32768, kQuarter = 8192;
constexpr int32_t kBit9 = 1 << 9, kBit10 = 1 << 10, kBit11 = 1 << 11, kBit12 = 1 << 12, kBit13 = 1 << 13,
                  kBit14 = 1 << 14, kBit15 = 1 << 15;
constexpr int kKeyReturn = 1, kKeySoftkey = 3;

class Ahrs500AlignTest : public AttitudeTest {
protected:
    void SetUp() override {
        AttitudeTest::SetUp();
        testsupport::InitGraphicsOnce();
        testsupport::MakeGpioPins(root);
        ResetAhrs500State();
        ResetAhrs500AlignPage();
        G_AhrsModel = 0;
        G_Ahrs.kind = 0;
        G_savedPageId = 3;
        G_pageId = kPageMagAlign;
        G_menuPath = 42224;
        G_MagAlignStep = 0;
        G_timerSecs = 0;
        SetGpio(92, 0);
    }
    void TearDown() override {
        ResetAhrs500State();
        ResetAhrs500AlignPage();
        G_timerRunning = 0;
        G_pageId = 0;
        G_menuPath = 0;
        AttitudeTest::TearDown();
    }
    std::string Pin() { return GpioText(root, 92); }
    static void Frame() {
        GRL2_ClearFontList(&G_fontList3);
        AhrsMagAlignPage();
    }
    static void Key(int32_t event) {
        G_keyEvent = event;
        HandleScreenEvent();
    }
    // Quarter-second frames for a number of seconds, the timer stepped on
    // each whole second.
    static void Run(int seconds) {
        for (int i = 0; i < seconds * 4; ++i) {
            TickAdvanceManual(kQuarter);
            if (i % 4 == 3) TimerTick();
            Frame();
        }
    }
    // The step as the softkey leaves it, at a status word.
    static void At(int32_t step, int32_t status) {
        G_Ahrs.status = status;
        G_MagAlignStep = step;
        Frame();
    }
    // Runs until the timer reads 1, then one more second.
    static void RunOut() {
        while (G_timerSecs > 1) Run(1);
        TickAdvanceManual(kTicks1s);
        TimerTick();
    }
};

TEST_F(Ahrs500AlignTest, TextsOfEveryStepAtTheirRows) {
    struct Case {
        int32_t step, status;
        bool repeat;
        std::vector<std::string> texts;
    };
    const std::string wait = "Please wait 30 seconds...";
    const std::vector<Case> cases = {
        {-1, 0, false, {"Mag Align Process Error, Starting Over.", "Press CONTINUE to restart alignment process."}},
        {0, kBit15 | kBit10, false, {"Remote Mag not connected.  Check your connections."}},
        {0, kBit10 | kBit12, false, {"Waiting for Magnetometer to become ready..."}},
        {0, kBit13, false,
         {"Magnetometer requires calibration.", "Press RETURN to exit. Or press START to begin calibration."}},
        {0, 0, false, {"Magnetometer is correctly calibrated.", "Press RETURN to exit. Or press START to redo calibration."}},
        {1, 0, false, {"Park aircraft on level surface for leveling alignment.", "Press CONTINUE when aircraft is not moving."}},
        {2, 0, false, {"Leveling in progress.", wait}},
        {3, 0, false,
         {"Leveling calibration sucessful. Prepare to turn aircraft in a circle.",
          "Press CONTINUE when aircraft is ready (do not move until instructed)."}},
        {4, 0, false, {"Iron calibration initializing - wait..."}},
        {5, 0, false, {"Iron calibration in progress. Do not move aircraft.", wait}},
        {6, 0, false,
         {"Please turn airplane in a circle until instructed to stop.", "Please turn at 45-75 seconds per revolution."}},
        {6, 0, true,
         {"Iron calibration requires repeat of last step.", "Please turn airplane in a circle until instructed to stop.",
          "Please turn at 45-75 seconds per revolution."}},
        {7, 0, false, {"Stop turning.", wait}},
        {8, 0, false, {}},
        {9, 0, false, {"Iron calibration finished. Now point airplane to magnetic north.", "Press CONTINUE when ready."}},
        {10, 0, false, {"Heading calibration in progress.", wait}},
        {11, 0, false, {"AHRS re-initializing.", wait}},
        {12, 0, false,
         {"Magnetometer calibration encountered an error and timed out.", "You will need to re-try the calibration.",
          "Press CONTINUE to go again, Or RETURN to quit calibration."}},
        {13, 0, false,
         {"Magnetometer calibration cannot continue.", "EFIS unit requires a power cycle.",
          "Power cycle unit, or press RETURN to quit calibration."}},
        {14, 0, false, {}},
        {15, 0, false, {"Magnetometer calibration successful!", "Press RETURN to resume normal operation."}},
        {16, 0, false, {}},
        {-2, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        AHRS500_LINE lines[3];
        const int n = Ahrs500MagAlignLines(c.step, c.status, c.repeat, 230, lines);
        ASSERT_EQ(n, static_cast<int>(c.texts.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(lines[i].text, c.texts[i]);
            EXPECT_EQ(lines[i].y, 372.0f + 18.0f * static_cast<float>(i));
        }
    }
    // Past 200 the count goes negative.
    AHRS500_LINE lines[3];
    ASSERT_EQ(Ahrs500MagAlignLines(2, 0, false, 150, lines), 2);
    EXPECT_STREQ(lines[1].text, "Please wait -50 seconds...");
    ASSERT_EQ(Ahrs500MagAlignLines(7, 0, false, -3, lines), 2);
    EXPECT_STREQ(lines[1].text, "Please wait -203 seconds...");
    // The page draws into the frame's text list, runs the timer down and logs
    // each step once.
    GRL2_SetCurFontList(&G_fontList);
    const int before = G_fontList3.numcmds;
    AhrsMagAlignPage();
    AhrsMagAlignPage();
    EXPECT_GT(G_fontList3.numcmds, before);
    EXPECT_EQ(G_curFontList, &G_fontList);
    EXPECT_EQ(G_timerRunning, 1);
    EXPECT_EQ(G_timerDir, -1);
    EXPECT_EQ(CountOf(Log(), "AHRS: MagAlign Step: 0\n"), 1);
}

TEST_F(Ahrs500AlignTest, LevelingTimeOutPulsesTwiceOnTheClock) {
    At(1, kBit12);
    EXPECT_EQ(G_timerSecs, 280);
    Key(kKeySoftkey);
    EXPECT_EQ(G_MagAlignStep, 2);
    EXPECT_EQ(Pin(), "1");
    G_Ahrs.status = kBit9 | kBit12;  // leveling, not done
    RunOut();
    Frame();
    EXPECT_EQ(G_MagAlignStep, 12);
    EXPECT_EQ(G_softkeyRefresh, 1);
    EXPECT_TRUE(Ahrs500PulseRunning());
    // 0 now, then 1, 0, 1, 0 a second apart; frames keep coming in between.
    const std::vector<std::string> edges = {"0", "1", "0", "1", "0"};
    for (size_t i = 0; i < edges.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Pin(), edges[i]);
        if (i + 1 == edges.size()) break;
        for (int q = 0; q < 3; ++q) {
            TickAdvanceManual(kQuarter);
            Frame();
            EXPECT_EQ(Pin(), edges[i]);
            // The softkey is not taken while the pulse runs.
            Key(kKeySoftkey);
            EXPECT_EQ(G_MagAlignStep, 12);
        }
        TickAdvanceManual(kQuarter);
        Frame();
    }
    EXPECT_FALSE(Ahrs500PulseRunning());
    Key(kKeySoftkey);
    EXPECT_EQ(G_MagAlignStep, 1);
}

TEST_F(Ahrs500AlignTest, LevelingTimeOutWithBit12ClearGoesOnTo13) {
    At(1, 0);
    Key(kKeySoftkey);
    G_Ahrs.status = kBit9 | kBit12;
    while (G_timerSecs > 1) Run(1);
    G_Ahrs.status = kBit9;  // leveling valid in the very frame of the time-out
    TickAdvanceManual(kTicks1s);
    TimerTick();
    Frame();
    EXPECT_EQ(G_MagAlignStep, 13);
    EXPECT_EQ(Pin(), "0");
    // The page's own write of 0 waits for the pulse; the pulse runs whole.
    Run(1);
    EXPECT_EQ(Pin(), "1");
    Run(3);
    EXPECT_EQ(Pin(), "0");
    EXPECT_FALSE(Ahrs500PulseRunning());
}

TEST_F(Ahrs500AlignTest, TimeOutsOfEveryPhase) {
    struct Case {
        const char* name;
        int32_t from, status;  // the step the softkey or unit left, the status throughout
        int32_t timer;         // the count-down it runs under
        bool pulse;
    };
    const std::vector<Case> cases = {
        {"iron initialising", 3, kBit11, 240, true},
        {"iron in progress", 5, kBit11 | kBit10, 260, true},
        {"turning", 6, kBit11, 260, true},
        {"heading", 9, kBit11 | kBit9, 280, false},
        {"re-initialising", 11, kBit10 | kBit14, 270, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAhrs500State();
        ResetAhrs500AlignPage();
        SetGpio(92, 1);
        G_Ahrs.status = c.status;
        G_MagAlignStep = c.from;
        G_timerSecs = c.timer;
        if (c.from == 3 || c.from == 9) {
            Frame();
            Key(kKeySoftkey);
        }
        EXPECT_EQ(G_timerSecs, c.timer);
        const int32_t step = G_MagAlignStep;
        RunOut();
        EXPECT_EQ(G_MagAlignStep, step);
        EXPECT_EQ(Pin(), "1");
        Frame();
        EXPECT_EQ(G_MagAlignStep, 12);
        EXPECT_EQ(Pin(), "0");
        EXPECT_EQ(Ahrs500PulseRunning(), c.pulse);
        Run(1);
        EXPECT_EQ(Pin(), c.pulse ? "1" : "0");
        Run(1);
        EXPECT_EQ(Pin(), "0");
        EXPECT_FALSE(Ahrs500PulseRunning());
    }
}

TEST_F(Ahrs500AlignTest, WrongCalibrationModeNeedsAPowerCycle) {
    struct Case {
        const char* name;
        int32_t from, status;
        int wait;  // whole seconds the step waits before it looks
    };
    const std::vector<Case> cases = {
        {"leveling in iron mode", 1, kBit11 | kBit9 | kBit12, 3},
        {"leveling not started", 1, kBit12, 3},
        {"iron in leveling mode", 3, kBit9 | kBit13, 3},
        {"iron with both bits", 3, kBit9 | kBit11 | kBit13, 3},
        {"heading in iron mode", 9, kBit11, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAhrs500State();
        ResetAhrs500AlignPage();
        At(c.from, c.status);
        Key(kKeySoftkey);
        const int32_t step = c.from + 1;
        for (int q = 0; q < c.wait * 4 - 1; ++q) {
            TickAdvanceManual(kQuarter);
            Frame();
        }
        EXPECT_EQ(G_MagAlignStep, step);  // not before its wait
        TickAdvanceManual(kQuarter);
        Frame();
        EXPECT_EQ(G_MagAlignStep, 13);
    }
}

TEST_F(Ahrs500AlignTest, IronRepeatsWhileTheUnitReportsItInvalid) {
    At(7, kBit11 | kBit13 | kBit10);
    Run(1);
    EXPECT_EQ(G_MagAlignStep, 7);
    G_Ahrs.status = kBit11 | kBit13;
    Frame();
    EXPECT_EQ(G_MagAlignStep, 8);
    Frame();
    EXPECT_EQ(G_MagAlignStep, 6);
    EXPECT_EQ(G_timerSecs, 240);
    EXPECT_TRUE(Ahrs500AlignRepeat());
    Frame();
    AHRS500_LINE lines[3];
    EXPECT_EQ(Ahrs500MagAlignLines(6, G_Ahrs.status, Ahrs500AlignRepeat(), G_timerSecs, lines), 3);
    // Turned again: busy, then done with the iron calibration valid.
    G_Ahrs.status = kBit11 | kBit10;
    Frame();
    EXPECT_EQ(G_MagAlignStep, 7);
    EXPECT_EQ(G_timerSecs, 270);
    G_Ahrs.status = kBit11;
    Frame();
    Frame();
    EXPECT_EQ(G_MagAlignStep, 9);
    EXPECT_FALSE(Ahrs500AlignRepeat());
    EXPECT_EQ(Pin(), "0");
}

TEST_F(Ahrs500AlignTest, LeavingThePageEndsThePulseAtZero) {
    // RETURN in the middle of a pulse.
    At(5, kBit11 | kBit10);
    G_timerSecs = 0;
    Frame();
    ASSERT_TRUE(Ahrs500PulseRunning());
    Run(1);
    EXPECT_EQ(Pin(), "1");
    Key(kKeyReturn);
    EXPECT_NE(G_pageId, kPageMagAlign);
    EXPECT_FALSE(Ahrs500PulseRunning());
    EXPECT_EQ(Pin(), "0");
    // Any other way off the page: the main loop's step ends it.
    G_pageId = kPageMagAlign;
    G_menuPath = 42224;
    At(6, kBit11);
    G_timerSecs = 0;
    Frame();
    Run(1);
    ASSERT_EQ(Pin(), "1");
    G_pageId = 3;
    StepAhrs500Pulse();
    EXPECT_FALSE(Ahrs500PulseRunning());
    EXPECT_EQ(Pin(), "0");
}

TEST_F(Ahrs500AlignTest, WholeRunToSuccess) {
    AHRS_CFG cfg = GetAhrsCfg();
    cfg.HEADING_ADJ = 25;
    PutAhrsCfg(cfg);
    At(0, kBit12 | kBit13 | kBit14);
    EXPECT_EQ(Pin(), "0");
    Key(kKeySoftkey);  // START
    Frame();
    Key(kKeySoftkey);  // CONTINUE: leveling
    EXPECT_EQ(Pin(), "1");
    G_Ahrs.status = kBit9 | kBit12 | kBit13 | kBit14;
    Run(5);
    EXPECT_EQ(G_MagAlignStep, 2);
    G_Ahrs.status = kBit9 | kBit13 | kBit14;  // leveled
    Run(1);
    EXPECT_EQ(G_MagAlignStep, 3);
    EXPECT_EQ(Pin(), "0");
    G_Ahrs.status = kBit13 | kBit14;
    Run(1);
    Key(kKeySoftkey);  // iron
    EXPECT_EQ(Pin(), "1");
    G_Ahrs.status = kBit11 | kBit10 | kBit13 | kBit14;
    Run(4);
    EXPECT_EQ(G_MagAlignStep, 5);
    EXPECT_NEAR(G_timerSecs, 260, 1);
    G_Ahrs.status = kBit11 | kBit13 | kBit14;
    Run(1);
    EXPECT_EQ(G_MagAlignStep, 6);
    G_Ahrs.status = kBit11 | kBit10 | kBit13 | kBit14;
    Run(1);
    EXPECT_EQ(G_MagAlignStep, 7);
    G_Ahrs.status = kBit11 | kBit14;
    Run(1);
    EXPECT_EQ(G_MagAlignStep, 9);
    EXPECT_EQ(Pin(), "0");
    G_Ahrs.status = kBit14;
    Run(1);
    Key(kKeySoftkey);  // heading
    G_Ahrs.status = kBit11 | kBit9 | kBit14;
    Run(6);
    EXPECT_EQ(G_MagAlignStep, 10);
    G_Ahrs.status = kBit11 | kBit9 | kBit10;
    Run(1);
    EXPECT_EQ(G_MagAlignStep, 11);
    G_Ahrs.status = 0;
    Run(1);
    EXPECT_EQ(G_MagAlignStep, 15);
    EXPECT_EQ(GetAhrsCfg().HEADING_ADJ, 0);
    // A heading offset still invalid goes back to the start instead.
    At(11, kBit14);
    EXPECT_EQ(G_MagAlignStep, 0);
}

// The page against the emulator's AHRS500 model (tools/ahrs_sim), on the
// manual clock: the model reads the pin file the page writes and its attitude
// messages go through port 0's framer and parser into the status word; the
// aiding message goes out once a second through the port's pty, as the serial
// output task sends it, and every pass steps the pulse as the main loop does.
class Ahrs500AlignUnitTest : public Ahrs500AlignTest {
protected:
    void SetUp() override {
        Ahrs500AlignTest::SetUp();
        ahrssim::Ahrs500Options o;
        std::string error;
        for (const std::string& a : {std::string("--stall-first"), "--gpio92=" + root.Path("/sys/class/gpio/gpio92/value")})
            ASSERT_TRUE(ahrssim::ParseAhrs500Option(a, &o, &error)) << error;
        unit_ = std::make_unique<ahrssim::Ahrs500>(o);
        ResetSerialState();
        pty_ = PtyLink::AtPort(root.root(), kPort, "test");
        ASSERT_TRUE(pty_ != nullptr);
        G_Serial[kPort].func = 36;
        G_Serial[kPort].fpFramer = FrameAhrs500Msg;
        G_Serial[kPort].fpMsgParse = ParseAhrs500Msg;
        InitUartInt(kPort, 5);  // 9600
        start_ = GetNowTicks();
    }
    void TearDown() override {
        FileClose(kSlotSerial0 + kPort);
        pty_.reset();
        ResetSerialState();
        Ahrs500AlignTest::TearDown();
    }
    // Both sides for ms milliseconds in 10-ms passes: a frame every 50 ms, the
    // timer and the aiding on each whole second.
    void Run(int ms) {
        for (int i = 0; i < ms; i += 10) {
            now_ += 10;
            TickSetManual(start_ + static_cast<uint32_t>(now_ * kTicks1s / 1000));
            StepAhrs500Pulse();
            unit_->Step(now_);
            const std::string out = unit_->Output();
            if (!out.empty())
                SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(out.data()), static_cast<int32_t>(out.size()));
            FrameAhrs500Msg(kPort);
            if (now_ % 1000 == 0) {
                TimerTick();
                SendAhrs500Aiding(kPort);
            }
            if (now_ % 50 == 0) Frame();
            char buf[512];
            for (ssize_t n; (n = read(pty_->master(), buf, sizeof buf)) > 0;)
                unit_->Feed(std::string_view(buf, static_cast<size_t>(n)));
            for (const std::string& line : unit_->TakeLog()) log_ += "ahrs_sim: " + line + "\n";
        }
    }
    // Runs until the page is at step, at most seconds; true when it got there.
    bool RunTo(int32_t step, int seconds) {
        for (int i = 0; i < seconds * 10 && G_MagAlignStep != step; ++i) Run(100);
        return G_MagAlignStep == step;
    }

    static constexpr int32_t kPort = 0;
    std::unique_ptr<ahrssim::Ahrs500> unit_;
    std::unique_ptr<PtyLink> pty_;
    uint32_t start_ = 0;
    int64_t now_ = 0;
    std::string log_;
};

// The first leveling stalls in the unit: after the page's 280-s count-down it
// pulses the discrete twice, its edges a second apart on the unit's clock with
// the aiding coming in between, and the unit takes that as the abort; CONTINUE
// goes again, and the unit's leveling, iron and heading calibrations run to
// "Magnetometer calibration successful!".
TEST_F(Ahrs500AlignUnitTest, LevelingTimedOutInTheUnitThenAWholeRun) {
    Run(2000);
    ASSERT_NE(G_Ahrs500Run.messages, 0u) << log_;
    Key(kKeySoftkey);  // START
    ASSERT_TRUE(RunTo(1, 2));
    Run(1000);
    Key(kKeySoftkey);  // CONTINUE: leveling
    ASSERT_TRUE(RunTo(12, 300)) << "step " << G_MagAlignStep << "\n" << log_;
    Run(6000);  // the pulse's 4 s
    Key(kKeySoftkey);  // CONTINUE: again
    ASSERT_TRUE(RunTo(1, 2));
    Run(1000);
    Key(kKeySoftkey);  // CONTINUE: leveling
    ASSERT_TRUE(RunTo(3, 60)) << log_;
    Run(1000);
    Key(kKeySoftkey);  // CONTINUE: iron
    ASSERT_TRUE(RunTo(9, 60)) << log_;
    Run(1000);
    Key(kKeySoftkey);  // CONTINUE: heading
    ASSERT_TRUE(RunTo(15, 60)) << log_;

    size_t failed = 0;
    EXPECT_TRUE(cockpitrun::InOrder(Log(),
                                    {"AHRS: MagAlign Step: 0\n", "AHRS: MagAlign Step: 1\n", "AHRS: MagAlign Step: 2\n",
                                     "AHRS: MagAlign Step: 12\n", "AHRS: MagAlign Step: 1\n", "AHRS: MagAlign Step: 3\n",
                                     "AHRS: MagAlign Step: 5\n", "AHRS: MagAlign Step: 7\n", "AHRS: MagAlign Step: 9\n",
                                     "AHRS: MagAlign Step: 11\n", "AHRS: MagAlign Step: 15\n"},
                                    &failed))
        << "item " << failed << "\n" << Log();
    // The unit saw the phases in order, the first leveling aborted by the pulse.
    EXPECT_TRUE(cockpitrun::InOrder(log_,
                                    {"leveling calibration started (it will not finish)",
                                     "leveling calibration aborted", "leveling done", "iron done",
                                     "heading calibration ended (re-initialised)"},
                                    &failed))
        << "item " << failed << "\n" << log_;
    // The double pulse 280 s after the discrete rose for the leveling: its
    // edges a second apart, and the aiding messages kept coming between them.
    const std::vector<ahrsprocess::SimLine> lines = ahrsprocess::SimLines(log_);
    double raised = -1;
    size_t abort = 0;
    for (; abort < lines.size() && lines[abort].text.find("leveling calibration aborted") == std::string::npos; ++abort)
        if (lines[abort].text.find("discrete 92 -> 1") != std::string::npos) raised = lines[abort].t;
    ASSERT_LT(abort, lines.size());
    std::vector<double> edges;
    for (size_t i = abort - 1; i < lines.size() && edges.size() < 5; ++i)
        if (lines[i].text.find("discrete 92 ->") != std::string::npos) edges.push_back(lines[i].t);
    ASSERT_EQ(edges.size(), 5u) << log_;
    EXPECT_NEAR(edges.front() - raised, 280, 1.5) << log_;
    for (size_t i = 1; i < edges.size(); ++i) EXPECT_NEAR(edges[i] - edges[i - 1], 1.0, 0.05) << i;
    int aidingDuringPulse = 0;
    for (const ahrsprocess::SimLine& l : lines)
        aidingDuringPulse += l.t > edges.front() && l.t < edges.back() && l.text.find("aiding: tas") != std::string::npos;
    EXPECT_GE(aidingDuringPulse, 3) << log_;
    EXPECT_EQ(unit_->badAiding(), 0);
    EXPECT_EQ(log_.find("stray bytes"), std::string::npos);
    EXPECT_EQ(G_Ahrs500Run.badChecksum, 0u);
}

}  // namespace
