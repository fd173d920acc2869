// The VectorNav calibration page on port 0: its texts and rows, the commands
// and the acknowledgements that move it, the 15-s time-outs on the manual
// clock, the measurement (200 and 201 samples, 3600 and 3601 tenths, the
// reference frame's signs, the full store, the first heading, bad replies),
// and a whole run against the emulated unit taxiing a circle in an
// iron-distorted field.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "attitude/magcal/dipole.h"
#include "attitude/magcal/ellipsoid_fit.h"
#include "attitude/vectornav.h"
#include "attitude_pages/mag_align.h"
#include "core/files.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "platform/paths.h"
#include "svn/flightdata_merge.h"
#include "tests/attitude/attitude_fixture.h"
#include "tools/ahrs_sim/ahrs_model.h"
#include "tools/ahrs_sim/vn100_model.h"
#include "ui/softkeys.h"

namespace {

using attitudetest::AttitudeTest;

constexpr uint32_t kTicks15s = 491520;

std::string Sentence(const std::string& body) {
    char sum[8];
    snprintf(sum, sizeof sum, "%02X", VnChecksum8(body.data(), body.size()));
    return "$" + body + "*" + sum + "\r\n";
}

// "VNRRG,252," and nine values.
std::string Measurement(const double v[9]) {
    std::string s = "VNRRG,252";
    for (int i = 0; i < 9; ++i) {
        char f[32];
        snprintf(f, sizeof f, ",%+.5f", v[i]);
        s += f;
    }
    return Sentence(s);
}

class VnCalTest : public AttitudeTest {
protected:
    void SetUp() override {
        AttitudeTest::SetUp();
        ResetSerialState();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        ASSERT_TRUE(testsupport::WriteFile(root.Path("/dev/vn"), ""));
        ASSERT_TRUE(FileOpen("/dev/vn", kSlotSerial0, kFileWrite, nullptr));
        SERIAL_PORT& p = G_Serial[0];
        p.func = 35;
        p.fileSlot = kSlotSerial0;
        p.fpFramer = FrameVnMsg;
        p.fpMsgParse = ParseVnMsg;
        G_AhrsPort = 0;
        G_AhrsModel = 5;
        G_MagAlignStep = 0;
        G_FlightData.lat = G_FlightData.lon = 0;
        G_FlightData.heading = 0;
    }
    void TearDown() override {
        FileClose(kSlotSerial0);
        ResetSerialState();
        ResetVnState();
        AttitudeTest::TearDown();
    }
    // The lines the display wrote since the last call.
    std::vector<std::string> Sent() {
        const std::string all = testsupport::ReadFile(root.Path("/dev/vn"));
        std::vector<std::string> out;
        for (size_t lf; sentAt_ < all.size() && (lf = all.find('\n', sentAt_)) != std::string::npos; sentAt_ = lf + 1)
            out.push_back(all.substr(sentAt_, lf + 1 - sentAt_));
        return out;
    }
    static void Parse(const std::string& msg) {
        std::string copy = msg;
        ParseVnMsg(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()), 0);
    }
    // The page at step 9 with the reference frame read as the identity.
    static void Measuring() {
        G_MagAlignStep = 0;
        VnMagCalPage();
        G_MagAlignStep = 8;
        Parse(Sentence("VNRRG,26,1,0,0,0,1,0,0,0,1"));
        ASSERT_EQ(G_MagAlignStep, 9);
        double h = 0, z = 0;
        magcal::CalcDipoleField(0, 0, &h, &z);
        G_VnState.magcal.fieldH = h;
        G_VnState.magcal.fieldV = z;
    }
    // Sample i of a clean circle: the field turns 6 degrees a sample around a
    // hard-iron offset, the unit level; the heading is set by the caller.
    static void Sample(int i, double headingDeg) {
        const double a = 6.0 * i * M_PI / 180.0;
        const double v[9] = {kHard[0] + 0.3 * std::cos(a), kHard[1] + 0.3 * std::sin(a), kHard[2] + 0.15, 0, 0, -9.81,
                             0, 0, 0};
        G_FlightData.heading = static_cast<float>(headingDeg);
        const std::string m = Measurement(v);
        ParseCalMeasure(0, m.data(), static_cast<int32_t>(m.size()));
    }
    static constexpr double kHard[3] = {0.1, -0.05, 0.03};
    size_t sentAt_ = 0;
};

// "$VNWRG,23," and twelve "%+07.4f" values (sign, digit, point, four digits)
// with its checksum; the values.
bool IronWrite(const std::string& line, std::vector<double>* values) {
    const std::string head = "$VNWRG,23,";
    const size_t star = line.find('*');
    if (line.rfind(head, 0) != 0 || star == std::string::npos || line != Sentence(line.substr(1, star - 1)))
        return false;
    values->clear();
    for (size_t at = head.size(); at < star; at += 8) {
        const std::string v = line.substr(at, 7);
        const char end = line[at + 7];
        if (v.size() != 7 || (v[0] != '+' && v[0] != '-') || !isdigit(v[1]) || v[2] != '.' ||
            v.find_first_not_of("0123456789", 3) != std::string::npos || (end != ',' && end != '*'))
            return false;
        values->push_back(std::stod(v));
    }
    return values->size() == 12;
}

TEST_F(VnCalTest, TextsOfEveryStepAtTheirRows) {
    struct Case {
        int32_t step;
        std::vector<std::string> texts;
        float secondRow;
    };
    const std::string starting[2] = {"Starting Mag Align Process.", "Prepare to taxi in a complete circle."};
    const std::string saving[2] = {"Mag cal finished. Stop taxiing", "Saving cal values."};
    const std::vector<Case> cases = {
        {0, {"Mag Align Process.", "Press START to start alignment process."}, 389},
        {1, {starting[0], starting[1]}, 389},  {2, {starting[0], starting[1]}, 389},
        {3, {}, 0},                            {4, {starting[0], starting[1]}, 389},
        {5, {}, 0},                            {6, {starting[0], starting[1]}, 389},
        {7, {}, 0},                            {8, {starting[0], starting[1]}, 389},
        {9, {"Taxi in a circle...", "Data Points:37"}, 389},
        {10, {saving[0], saving[1]}, 390},     {11, {saving[0], saving[1]}, 390},
        {12, {saving[0], saving[1]}, 390},     {13, {saving[0], saving[1]}, 390},
        {14, {saving[0], saving[1]}, 390},
        {15, {"Calibration Completed.", "Saving cal values."}, 390},
        {16, {"Calibration Completed.", "Saving cal values."}, 390},
        {17, {"Calibration Completed", "Please press Return."}, 389},
        {18, {"There was a calibration error", "Please Press Return."}, 389},
        {25, {"There was a calibration error", "Please Press Return."}, 389},
    };
    G_VnState.magcal.sampleCount = 37;
    for (const Case& c : cases) {
        VN_CAL_LINE lines[3];
        const int n = VnMagCalLines(c.step, lines);
        ASSERT_EQ(n, static_cast<int>(c.texts.size())) << c.step;
        for (int i = 0; i < n; ++i) EXPECT_EQ(lines[i].text, c.texts[i]) << c.step;
        if (n > 0) {
            EXPECT_EQ(lines[0].y, 372.0f) << c.step;
            EXPECT_EQ(lines[1].y, c.secondRow) << c.step;
        }
    }
    // A fit's warning stands under the error line.
    Measuring();
    for (int i = 0; i < 2000; ++i) Sample(i, 0);
    ASSERT_EQ(G_MagAlignStep, 18);
    VN_CAL_LINE lines[3];
    ASSERT_EQ(VnMagCalLines(18, lines), 3);
    EXPECT_STREQ(lines[0].text, "There was a calibration error");
    EXPECT_EQ(std::string(lines[1].text), std::string(magcal::kWarnInsufficient).substr(0, kVnCalTextSize - 1));
    EXPECT_STREQ(lines[2].text, "Please Press Return.");
    EXPECT_EQ(lines[1].y, 389.0f);
    EXPECT_EQ(lines[2].y, 406.0f);
    // The page draws its title and lines into the frame's text list, runs the
    // timer down and logs each step once.
    testsupport::InitGraphicsOnce();
    GRL2_ClearFontList(&G_fontList3);
    GRL2_SetCurFontList(&G_fontList);
    const int before = G_fontList3.numcmds;
    VnMagCalPage();
    VnMagCalPage();
    EXPECT_GT(G_fontList3.numcmds, before);
    EXPECT_EQ(G_curFontList, &G_fontList);
    EXPECT_EQ(G_timerRunning, 1);
    EXPECT_EQ(G_timerDir, -1);
    EXPECT_EQ(CountOf(Log(), "AHRS: MagAlign Step: 18\n"), 1);
    // Step 0 clears the warning.
    G_MagAlignStep = 0;
    VnMagCalPage();
    EXPECT_STREQ(VnMagCalMessage(), "");
}

TEST_F(VnCalTest, CommandsAndTheAcknowledgementsThatMoveThePage) {
    struct Case {
        int32_t at;
        const char* sent;  // by the page's frame at this step
        const char* ack;   // the unit's answer
        int32_t after;     // the step after the frame
        int32_t next;      // the step after the answer
    };
    const Case cases[] = {
        {1, "VNWRG,07,5", "VNWRG,07,5", 2, 3},
        {3, "VNWRG,44,1,0,5", "VNWRG,44,1,0,5", 4, 5},
        {5, "VNWRG,23,1,0,0,0,1,0,0,0,1,0,0,0", "VNWRG,23,1,0,0,0,1,0,0,0,1,0,0,0", 6, 7},
        {7, "VNRRG,26", "VNRRG,26,1,0,0,0,1,0,0,0,1", 8, 9},
        {9, "VNRRG,252", nullptr, 9, 9},
        {10, nullptr, "VNWRG,23,+1.0000,+0.0000,+0.0000,+0.0000,+1.0000,+0.0000,+0.0000,+0.0000,+1.0000,+0.1000,"
                      "-0.0500,+0.0300",
         10, 11},
        {11, "VNWRG,44,1,3,1", "VNWRG,44,1,3,1", 12, 13},
        {13, "VNWRG,07,25", "VNWRG,07,25", 14, 15},
        {15, "VNWNV", "VNWNV", 16, 17},
    };
    VnMagCalPage();  // step 0
    EXPECT_EQ(G_VnState.magCalActive, 1);
    EXPECT_TRUE(Sent().empty());
    for (const Case& c : cases) {
        G_MagAlignStep = c.at;
        TickAdvanceManual(2000);
        Sent();
        VnMagCalPage();
        const std::vector<std::string> want =
            c.sent ? std::vector<std::string>{Sentence(c.sent)} : std::vector<std::string>{};
        EXPECT_EQ(Sent(), want) << c.at;
        EXPECT_EQ(G_MagAlignStep, c.after) << c.at;
        if (c.ack) Parse(Sentence(c.ack));
        EXPECT_EQ(G_MagAlignStep, c.next) << c.at;
    }
    VnMagCalPage();
    EXPECT_EQ(G_softkeyRefresh, 1);
    // While the page runs the unit's status is not taken and nothing is aided.
    EXPECT_EQ(G_VnState.magCalActive, 1);
    const std::string log = Log();
    for (int step : {0, 1, 3, 5, 7, 9, 10, 11, 13, 15, 17})
        EXPECT_EQ(CountOf(log, "AHRS: MagAlign Step: " + std::to_string(step) + "\n"), 1) << step;
    // The exit key's reset ends it.
    SendVnReset(0);
    EXPECT_EQ(G_VnState.magCalActive, 0);
}

TEST_F(VnCalTest, AcknowledgementsAreAwaited15SecondsExceptTheCompensationWrite) {
    for (int32_t waiting : {2, 4, 6, 8, 12, 14, 16}) {
        G_MagAlignStep = waiting - 1;  // the frame that sends
        VnMagCalPage();
        ASSERT_EQ(G_MagAlignStep, waiting);
        TickAdvanceManual(kTicks15s);
        VnMagCalPage();
        EXPECT_EQ(G_MagAlignStep, waiting) << waiting;
        TickAdvanceManual(1);
        VnMagCalPage();
        EXPECT_EQ(G_MagAlignStep, 18) << waiting;
    }
    // Step 10 waits without limit.
    G_MagAlignStep = 10;
    for (int i = 0; i < 3600; ++i) {
        TickAdvanceManual(32768);
        VnMagCalPage();
    }
    EXPECT_EQ(G_MagAlignStep, 10);
    // Step 9 asks for a measurement when more than 50 ms have passed.
    G_MagAlignStep = 9;
    TickAdvanceManual(2000);
    Sent();
    VnMagCalPage();
    EXPECT_EQ(Sent().size(), 1u);
    TickAdvanceManual(1638);
    VnMagCalPage();
    EXPECT_TRUE(Sent().empty());
    TickAdvanceManual(1);
    VnMagCalPage();
    EXPECT_EQ(Sent(), std::vector<std::string>{Sentence("VNRRG,252")});
}

TEST_F(VnCalTest, TheFitWaitsForMoreThan200SamplesAndMoreThanAFullCircle) {
    struct Case {
        const char* what;
        std::vector<double> headings;  // of the samples after the first 200 (heading 20 degrees a sample)
        bool headingFixed;             // the first 200 at heading 0 instead
        int samplesBeforeFit;          // the fit runs at the sample after these
    };
    const std::vector<Case> cases = {
        {"200 samples after a full circle: the 201st fits", {4000}, false, 200},
        {"3600 tenths are not a full circle, 3601 are", {0, 180.0, 0, 359.9}, true, 203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetVnState();
        Sent();
        Measuring();
        int i = 0;
        for (; i < 200; ++i) Sample(i, c.headingFixed ? 0 : std::fmod(20.0 * i, 360.0));
        EXPECT_EQ(G_VnState.magcal.sampleCount, 200);
        for (size_t k = 0; k + 1 < c.headings.size(); ++k, ++i) {
            Sample(i, c.headings[k]);
            EXPECT_EQ(G_MagAlignStep, 9) << i;
        }
        EXPECT_EQ(i, c.samplesBeforeFit);
        if (c.headingFixed) {
            EXPECT_EQ(G_VnState.magcal.headingSum, -3600);
        }
        EXPECT_TRUE(Sent().empty());
        Sample(i, c.headings.back());
        EXPECT_EQ(G_MagAlignStep, 10);
        const std::vector<std::string> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        std::vector<double> v;
        ASSERT_TRUE(IronWrite(sent[0], &v)) << sent[0];
        for (int k = 0; k < 2; ++k) EXPECT_NEAR(v[9 + k], kHard[k], 0.002) << k;
        // The log gives the same values, three matrix rows and the offset.
        char logged[200];
        snprintf(logged, sizeof logged,
                 "AHRS: Iron Comp Matrix\n{%+07.4f,%+07.4f,%+07.4f}\n{%+07.4f,%+07.4f,%+07.4f}\n"
                 "{%+07.4f,%+07.4f,%+07.4f}\n{%+07.4f,%+07.4f,%+07.4f}\n",
                 v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
        EXPECT_NE(Log().find(logged), std::string::npos);
    }
}

TEST_F(VnCalTest, TheReferenceFrameOnlyTurnsSigns) {
    struct Case {
        const char* reg26;
        double sx, sy, sz;
    };
    const Case cases[] = {
        {"1,0,0,0,1,0,0,0,1", 1, 1, 1},
        {"0,1,0,1,0,0,0,0,1", 1, 1, 1},     // x and y swapped: each keeps its own column sum
        {"0,-1,0,1,0,0,0,0,1", 1, -1, 1},   // swapped, y reversed
        {"0,0,1,1,0,0,0,1,0", 1, 1, 1},     // turned through all three
        {"-1,0,0,0,1,0,0,0,-1", -1, 1, -1}, // upside down
    };
    for (const Case& c : cases) {
        ResetVnState();
        G_MagAlignStep = 0;
        VnMagCalPage();
        G_MagAlignStep = 8;
        Parse(Sentence(std::string("VNRRG,26,") + c.reg26));
        ASSERT_EQ(G_MagAlignStep, 9) << c.reg26;
        const double az = -9.5 * c.sz;  // level as the sensor sees it after the signs
        const double v[9] = {0.2, 0.3, 0.4, 1.0, 2.0, az, 0, 0, 0};
        const std::string m = Measurement(v);
        ParseCalMeasure(0, m.data(), static_cast<int32_t>(m.size()));
        const VN_MAGCAL& cal = G_VnState.magcal;
        ASSERT_EQ(cal.sampleCount, 1) << c.reg26;
        EXPECT_DOUBLE_EQ(cal.lastMag[0], 0.2 * c.sx) << c.reg26;
        EXPECT_DOUBLE_EQ(cal.lastMag[1], 0.3 * c.sy) << c.reg26;
        EXPECT_DOUBLE_EQ(cal.lastMag[2], 0.4 * c.sz) << c.reg26;
        EXPECT_DOUBLE_EQ(cal.accMean[0], 1.0 * c.sx) << c.reg26;
        EXPECT_DOUBLE_EQ(cal.accMean[1], 2.0 * c.sy) << c.reg26;
        EXPECT_DOUBLE_EQ(cal.accMean[2], -9.5) << c.reg26;
    }
}

TEST_F(VnCalTest, AFullStoreBeforeAFullCircleIsFittedAndWarnsOfAPartialCircle) {
    Measuring();
    for (int i = 0; i < 1999; ++i) Sample(i, 0);  // turning on the spot as the field sees it, not as the heading does
    EXPECT_EQ(G_MagAlignStep, 9);
    Sample(1999, 0);
    EXPECT_EQ(G_VnState.magcal.sampleCount, 2000);
    EXPECT_EQ(G_MagAlignStep, 18);
    EXPECT_EQ(VnMagCalMessage(), magcal::kWarnInsufficient.substr(0, kVnCalTextSize - 1));
    EXPECT_EQ(CountOf(Log(), "AHRS: Warning: Insufficient dataset."), 1);
    EXPECT_TRUE(Sent().empty());  // nothing written to the unit
    // Nothing is stored past the 2000th sample, whatever the step.
    G_MagAlignStep = 9;
    Sample(2000, 180);
    Sample(2001, 0);
    EXPECT_EQ(G_VnState.magcal.sampleCount, 2000);
    EXPECT_EQ(G_MagAlignStep, 9);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(VnCalTest, ARunsFirstSampleIsItsOwnHeadingReference) {
    G_VnState.magcal.lastHeading = 900;  // what an earlier run left
    G_VnState.magcal.headingSum = 1234;
    Measuring();
    EXPECT_EQ(G_VnState.magcal.headingSum, 0);
    Sample(0, 100.0);
    EXPECT_EQ(G_VnState.magcal.headingSum, 0);
    EXPECT_EQ(G_VnState.magcal.lastHeading, 1000);
    Sample(1, 110.04f);
    EXPECT_EQ(G_VnState.magcal.headingSum, 100);
    Sample(2, 95.05f);  // rounded half away from zero: 951
    EXPECT_EQ(G_VnState.magcal.headingSum, -49);
}

TEST_F(VnCalTest, MalformedMeasurementsAreLoggedAndSkipped) {
    Measuring();
    const char* bad[] = {"VNRRG,252,0.1,0.2,0.3,0,0,-9.8,0,0", "VNRRG,252,0.1,0.2,x,0,0,-9.8,0,0,0",
                         "VNRRG,252,0.1,0.2,nan,0,0,-9.8,0,0,0", "VNRRG,252,0.1,0.2,inf,0,0,-9.8,0,0,0",
                         "VNRRG,252,0.1,,0.3,0,0,-9.8,0,0,0", "VNRRG,252", "VNRRG,252,1e999,0,0,0,0,-9.8,0,0,0"};
    for (const char* b : bad) Parse(Sentence(b));
    EXPECT_EQ(G_VnState.magcal.sampleCount, 0);
    EXPECT_EQ(CountOf(Log(), "ERROR: ParseCalMeasure\n"), 5);  // at most five in a run
    Parse(Sentence("VNRRG,252,0.1,0.2,0.3,0,0,-9.8,0,0,0"));
    EXPECT_EQ(G_VnState.magcal.sampleCount, 1);
    // Outside step 9 a measurement is not taken.
    G_MagAlignStep = 10;
    Parse(Sentence("VNRRG,252,0.5,0.2,0.3,0,0,-9.8,0,0,0"));
    EXPECT_EQ(G_VnState.magcal.sampleCount, 1);
}

TEST_F(VnCalTest, ARememberedCompensationIsWrittenBackAfterTheExit) {
    snprintf(G_VnState.calCmd, sizeof G_VnState.calCmd, "$VNWRG,23,1,0,0,0,1,0,0,0,1,0.1,0.2,0.3*");
    VnMagCalPage();
    G_MagAlignStep = 5;  // the compensation is cleared for the measurement ...
    VnMagCalPage();
    Parse(Sentence("VNWRG,23,1,0,0,0,1,0,0,0,1,0,0,0"));
    TickAdvanceManual(kTicks15s + 1);  // ... and the unit goes quiet
    G_MagAlignStep = 8;
    VnMagCalPage();
    EXPECT_EQ(G_MagAlignStep, 18);
    SendVnReset(0);  // Return
    Sent();
    Parse(Sentence("VNRRG,23,1,0,0,0,1,0,0,0,1,0,0,0"));
    EXPECT_EQ(Sent(), std::vector<std::string>{Sentence("VNWRG,23,1,0,0,0,1,0,0,0,1,0.1,0.2,0.3")});
}

// The whole page against the emulated VN-100 taxiing a circle every 30 s in a
// field distorted by hard and soft iron: configured, the page started, the
// circle measured, fitted, written and saved; the offset the unit holds is the
// emulator's hard iron within 0.005 gauss (it comes within 0.0005). After
// Return the unit, restarted from its saved settings, reports the new
// compensation and the display remembers it.
// The circle takes longer than the driver's 10-s magnetometer-mode poll: from
// step 4 to step 16 the display neither reads nor writes register 44 except
// for the page's own write of step 11, the unit measures in the page's mode
// 1,0,5 throughout, and saves 1,3,1. The unit reports a bad solution with gyro
// saturation from the moment the page is open; the driver ignores it.
TEST_F(VnCalTest, ATaxiCircleAgainstTheEmulatedUnit) {
    std::string error;
    const std::unique_ptr<ahrssim::AhrsModel> model = ahrssim::MakeAhrsModel(
        "vn100",
        {"--taxi=30", "--hard-iron=0.08,-0.05,0.03", "--soft-iron=1.05,0.95,1", "--field-at=0,0", "--uptime=40",
         "--status=0006:8.5"},
        &error);
    ASSERT_NE(model, nullptr) << error;
    auto& unit = static_cast<ahrssim::Vn100&>(*model);
    int64_t ms = 0;
    uint64_t ticks = 0;
    std::vector<std::string> calLines;  // sent in the frames that began at steps 4 to 16
    int measuringFrames = 0, measuringInPageMode = 0;
    // 20-ms frames: the unit, the framer, the page, the aiding step every 0.1 s.
    auto run = [&](double seconds, bool page, auto done) {
        for (int i = 0; i < static_cast<int>(seconds * 50) && !done(); ++i) {
            const int32_t stepBefore = G_MagAlignStep;
            ms += 20;
            const uint64_t t = static_cast<uint64_t>(ms) * 32768 / 1000;
            TickAdvanceManual(static_cast<uint32_t>(t - ticks));
            ticks = t;
            unit.Step(ms);
            const std::string out = unit.Output();
            SerialRxPut(0, reinterpret_cast<const uint8_t*>(out.data()), static_cast<int32_t>(out.size()));
            FrameVnMsg(0);
            G_FlightData.heading = static_cast<float>(G_Ahrs.heading) / 10.0f;  // as the snapshot carries it
            if (page) VnMagCalPage();
            if (ms % 100 == 0) SendVnAidingStep(0);
            for (const std::string& line : Sent()) {
                unit.Feed(line);
                if (page && stepBefore >= 4 && stepBefore <= 16) calLines.push_back(line);
            }
            if (page && (G_MagAlignStep == 9 || G_MagAlignStep == 10)) {
                ++measuringFrames;
                measuringInPageMode += unit.current().at(44) == std::vector<double>{1, 0, 5};
            }
        }
    };
    auto never = [] { return false; };
    run(8.0, false, never);
    ASSERT_EQ(G_VnState.rate25Ok, 1);
    ASSERT_EQ(G_VnState.ironCalRequired, 1);
    G_MagAlignStep = 0;  // the page opens
    run(1.0, true, never);
    G_MagAlignStep = 1;  // START
    run(600.0, true, [] { return G_MagAlignStep >= 17; });
    ASSERT_EQ(G_MagAlignStep, 17) << VnMagCalMessage();
    EXPECT_GT(G_VnState.magcal.sampleCount, 200);
    EXPECT_GT(std::abs(G_VnState.magcal.headingSum), 3600);
    const std::vector<double> iron = unit.saved().at(23);
    ASSERT_EQ(iron.size(), 12u);
    const double hard[3] = {0.08, -0.05, 0.03};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(iron[9 + k], hard[k], 0.005) << k;
    EXPECT_EQ(unit.saved().at(7), std::vector<double>{25});
    EXPECT_EQ(unit.saved().at(44), (std::vector<double>{1, 3, 1}));
    EXPECT_NE(Log().find("INFO: AHRS Calibration Written to NVRAM\n"), std::string::npos);
    // From step 4 to 16: register 44 only as the page writes it, then the save.
    std::vector<std::string> reg44;
    int saves = 0;
    for (const std::string& line : calLines) {
        if (line.rfind("$VNRRG,44", 0) == 0 || line.rfind("$VNWRG,44", 0) == 0) reg44.push_back(line);
        if (line.rfind("$VNWNV*", 0) == 0) {
            ++saves;
            EXPECT_EQ(reg44.size(), 1u) << "saved before step 11's write";
        }
    }
    EXPECT_EQ(reg44, std::vector<std::string>{Sentence("VNWRG,44,1,3,1")});
    EXPECT_EQ(saves, 1);
    EXPECT_GT(measuringFrames, 30 * 50);  // the circle took more than 30 s
    EXPECT_EQ(measuringInPageMode, measuringFrames);
    EXPECT_EQ(unit.Status() & 0x6u, 0x6u);  // what the unit reported all along
    EXPECT_EQ(Log().find("Poor Attitude Solution"), std::string::npos);
    EXPECT_EQ(Log().find("Gyro Saturation"), std::string::npos);
    EXPECT_EQ(Log().find("INFO: AHRS Status:"), std::string::npos);
    EXPECT_EQ(Log().find("Changing Magnetometer"), Log().rfind("Changing Magnetometer")) << "only at configuration";

    SendVnReset(0);  // Return
    G_MagAlignStep = 0;
    run(10.0, false, [] { return G_VnState.ironCalRead != 0; });
    EXPECT_EQ(G_VnState.ironCalRequired, 0);
    EXPECT_EQ(std::string(G_VnState.calCmd).rfind("$VNWRG,23,", 0), 0u) << G_VnState.calCmd;
    EXPECT_NE(Log().find("INFO: AHRS Iron Cal Matrix: "), std::string::npos);
}

}  // namespace
