// The attitude record's offsets, the status evaluation on the manual clock,
// the AHRS power switch, the heading watch and the annunciation drawing.
#include <climits>
#include <string>

#include "attitude/vectornav.h"
#include "core/gpio.h"
#include "core/numeric.h"
#include "grl2/grl2.h"
#include "records/angles.h"
#include "tests/attitude/attitude_fixture.h"
#include "ui/screen.h"

using attitudetest::AttitudeTest;

namespace {

// A twentieth of a second on the 32768-tick clock: 32768 / 20 = 1638.4, cut to 1638. Two hundred
// passes are therefore 327600 ticks, just short of ten seconds.
constexpr uint32_t kPass = 1638;  // one AHRS task pass

// Message() fills the global record as if a unit had just reported and leaves the status alone.
// The status follows at the next Pass(), which first moves the clock and then evaluates.
class Ahrs : public AttitudeTest {
protected:
    void Pass() {
        TickAdvanceManual(kPass);
        UpdateAhrsStatus();
    }
    void Message(int32_t status, int32_t kind = 5) {
        G_Ahrs.kind = kind;
        G_Ahrs.status = status;
        G_Ahrs.validCount = kAhrsValidCount;
    }
};

}  // namespace

TEST_F(Ahrs, OffsetsWrapRollLimitPitchAndWrapHeading) {
    struct Case {
        int32_t roll, pitch, heading;  // in
        int32_t rollAdj, pitchAdj, headingAdj;
        int32_t expRoll, expPitch, expHeading;
    };
    // Roll and heading are in tenths of a degree. Pitch is in hundredths but its offset in tenths,
    // so 8950 with offset 10 makes 8950 + 100 = 9050, held at 9000. The last two rows need a sum
    // wider than 32 bits: 2 * INT32_MAX leaves 1694 after whole turns of 3600, where a wrapped sum
    // would give -2.
    const Case cases[] = {
        {1790, 0, 0, 20, 0, 0, -1790, 0, 0},          // past 180 degrees: the other side
        {-1790, 0, 0, -20, 0, 0, 1790, 0, 0},
        {1790, 0, 0, 10, 0, 0, -1800, 0, 0},          // exactly 180: -1800
        {100, 8950, 50, 0, 10, -100, 100, 9000, 3550},  // pitch held at 90 degrees; heading below 0 wraps
        {0, -8990, 3590, 0, -5, 20, 0, -9000, 10},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 1694, 9000, 1694},
        {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, -1696, -9000, 1904},
    };
    for (const Case& c : cases) {
        AHRS_DATA rec{};
        rec.roll = c.roll;
        rec.pitch = c.pitch;
        rec.heading = c.heading;
        AHRS_CFG cfg{};
        cfg.ROLL_ADJ = c.rollAdj;
        cfg.PITCH_ADJ = c.pitchAdj;
        cfg.HEADING_ADJ = c.headingAdj;
        ApplyAhrsOffsets(&rec, reinterpret_cast<const uint8_t*>(&cfg));
        EXPECT_EQ(rec.roll, c.expRoll) << c.roll << "+" << c.rollAdj;
        EXPECT_EQ(rec.pitch, c.expPitch) << c.pitch << "+" << c.pitchAdj;
        EXPECT_EQ(rec.heading, c.expHeading) << c.heading << "+" << c.headingAdj;
        EXPECT_GE(rec.roll, -1800);
        EXPECT_LE(rec.roll, 1799);
        EXPECT_GE(rec.heading, 0);
        EXPECT_LE(rec.heading, 3599);
    }
}

TEST_F(Ahrs, SettingsBlockIsTheRecordsBytes720To851) {
    G_NVRam.pitchAdj = 12;
    G_NVRam.headingAdj = -30;
    G_NVRam.rollAdj = 5;
    G_NVRam.gMeterMax = 250;
    G_NVRam.apMinSpd = 77;
    AHRS_CFG cfg = GetAhrsCfg();
    EXPECT_EQ(cfg.PITCH_ADJ, 12);
    EXPECT_EQ(cfg.HEADING_ADJ, -30);
    EXPECT_EQ(cfg.ROLL_ADJ, 5);
    EXPECT_EQ(cfg.GMETER_MAX, 250);
    // The index is a record offset less that of the array: autopilot starts at record byte 772 and
    // apMinSpd is byte 775.
    EXPECT_EQ(cfg.autopilot[775 - 772], 77);
    cfg.GMETER_MIN = -100;
    PutAhrsCfg(cfg);
    EXPECT_EQ(+G_NVRam.gMeterMin, -100);
}

TEST_F(Ahrs, SilenceGoesOfflineAfterFortyPassesAndLogsOncePerLoss) {
    Message(0);
    Pass();  // valid: no annunciation
    EXPECT_EQ(+G_AhrsStatus.annunciation, AHRS_ANN_NONE);
    EXPECT_EQ(G_AhrsStatus.hdgColor, 31);
    // With the pass above this makes forty. The fortieth still finds a count of 1 and judges the
    // record valid before taking it to 0, so the annunciation has to wait for one pass more.
    for (int i = 1; i < 40; ++i) Pass();
    EXPECT_EQ(+G_Ahrs.validCount, 0);  // the 40th pass took the last step
    EXPECT_EQ(+G_AhrsStatus.annunciation, AHRS_ANN_NONE);
    Pass();  // found at 0
    EXPECT_EQ(+G_AhrsStatus.annunciation, AHRS_ANN_OFFLINE);
    EXPECT_EQ(G_AhrsStatus.annColor, 2);
    EXPECT_EQ(G_AhrsStatus.hdgColor, 2);
    for (int i = 0; i < 10; ++i) Pass();
    EXPECT_EQ(CountOf(Log(), "ERROR: AHRS Offline Data Timeout @"), 1);
    Message(0);  // the next message clears it
    Pass();
    EXPECT_EQ(+G_AhrsStatus.annunciation, AHRS_ANN_NONE);
    G_Ahrs.validCount = 0;  // lost again: a second line
    Pass();
    EXPECT_EQ(CountOf(Log(), "ERROR: AHRS Offline Data Timeout @"), 2);
}

TEST_F(Ahrs, StatusBitsChooseTheAnnunciation) {
    struct Case {
        int32_t kind, status;
        uint8_t ann;
        int32_t color;
        uint8_t magAnn;
        int32_t hdgColor;
    };
    // A hard failure outranks the algorithm bit when both are set. The magnetometer error is the
    // one row that also turns the heading colour to 2; an alignment request sets magAnn to 1 and
    // leaves the annunciation empty.
    const Case cases[] = {
        {0, AHRS_BIT_HARD_FAILURE, AHRS_ANN_NONE, 31, 0, 31},  // the AHRS500 sets bit 0 for other reasons
        {2, AHRS_BIT_HARD_FAILURE, AHRS_ANN_HARD_FAILURE, 2, 0, 31},
        {5, AHRS_BIT_HARD_FAILURE | AHRS_BIT_ALGORITHM, AHRS_ANN_HARD_FAILURE, 2, 0, 31},
        {5, AHRS_BIT_ALGORITHM, AHRS_ANN_INDETERMINATE, 2, 0, 31},
        {5, AHRS_BIT_MAG_ERROR, AHRS_ANN_MAG_FAILURE, 2, 2, 2},
        {5, AHRS_BIT_COMM_ERROR, AHRS_ANN_COMM_ERROR, 2, 0, 31},
        {5, 1 << 13, AHRS_ANN_NONE, 31, 1, 31},
    };
    for (const Case& c : cases) {
        // The reset also renews the report limits and clears what the row before left. The two
        // hard-failure rows of kinds 2 and 5 thus log one line each, which the total further down
        // includes.
        ResetAhrsState();
        Message(c.status, c.kind);
        Pass();
        EXPECT_EQ(+G_AhrsStatus.annunciation, c.ann) << "kind " << c.kind << " status " << c.status;
        EXPECT_EQ(G_AhrsStatus.annColor, c.color) << "kind " << c.kind << " status " << c.status;
        EXPECT_EQ(G_AhrsStatus.magAnn, c.magAnn) << "kind " << c.kind << " status " << c.status;
        EXPECT_EQ(G_AhrsStatus.hdgColor, c.hdgColor) << "kind " << c.kind << " status " << c.status;
    }
    // Reports limited per run: hard failure 5, mag alignment 1.
    ResetAhrsState();
    for (int i = 0; i < 8; ++i) {
        Message(AHRS_BIT_HARD_FAILURE | AHRS_BIT_MAG_ALIGN, 2);
        Pass();
    }
    EXPECT_EQ(CountOf(Log(), "Hard Failure Reported @"), 5 + 2);  // 2 from the table above
    // The text carries the status 0x7001, so the table's 1 << 13 row is not counted here. Eight
    // messages with the alignment bits give a single line.
    EXPECT_EQ(CountOf(Log(), "WARNING: AHRS Stat:0x7001, External Mag Align Required\n"), 1);
}

TEST_F(Ahrs, AlignmentPageSilencesTheEvaluation) {
    G_menuPath = 42224;
    // If the page made no difference, this pass would find the count at 0 and set AHRS_ANN_OFFLINE
    // in colour 2, as in the silence test above.
    Pass();  // offline, but the page shows its own state
    EXPECT_EQ(+G_AhrsStatus.annunciation, AHRS_ANN_NONE);
    EXPECT_EQ(G_AhrsStatus.annColor, 31);
}

TEST_F(Ahrs, AidingReportNeedsRunTimeKindPowerAndSwitch) {
    Message(AHRS_BIT_AIDING_DISABLED, 2);
    G_AhrsStatus.aidingOn = 1;
    SetGpio(180, 1);
    Pass();
    // All the conditions hold here. Below, one at a time is taken away and put back before the
    // next, so each 0 has a single cause.
    EXPECT_EQ(CheckAhrsAidingReport(), 1);
    G_upTime = 30;
    EXPECT_EQ(CheckAhrsAidingReport(), 0);
    G_upTime = 100;
    SetGpio(180, 0);
    EXPECT_EQ(CheckAhrsAidingReport(), 0);
    SetGpio(180, 1);
    G_Ahrs.kind = 5;
    EXPECT_EQ(CheckAhrsAidingReport(), 0);
    // Reported at most every 30 s.
    G_Ahrs.kind = 2;
    // Setting the count again in each pass keeps the record from going offline, which would
    // otherwise happen after forty passes, or two seconds. The first 20 s lie inside the 30 s
    // limit; the 12 s that follow bring the run to 32 s and a second line.
    for (int i = 0; i < 20 * 20; ++i) {  // 20 s
        G_Ahrs.validCount = kAhrsValidCount;
        Pass();
    }
    EXPECT_EQ(CountOf(Log(), "INFO: AHRS Stat:0x0080, Aiding Disabled Reported @"), 1);
    for (int i = 0; i < 12 * 20; ++i) {
        G_Ahrs.validCount = kAhrsValidCount;
        Pass();
    }
    EXPECT_EQ(CountOf(Log(), "Aiding Disabled Reported"), 2);
}

TEST_F(Ahrs, PowerOffInvalidatesAtOnceAndShowsStandbyForTenSeconds) {
    Message(0, 2);
    Pass();
    SetGpio(180, 1);
    G_Ahrs.alignProgress = 33;
    DisableAhrsPower(2);
    EXPECT_EQ(+G_Ahrs.validCount, 0);  // readers testing only the count stop at once
    EXPECT_EQ(GetGpioValue(180), 0);
    EXPECT_EQ(G_AhrsStatus.powerOff, 1);
    EXPECT_EQ(G_AhrsStatus.powerOffTime, GetNowTicks());
    EXPECT_EQ(+G_Ahrs.alignProgress, 0);
    EXPECT_NE(G_Ahrs.status & AHRS_BIT_ALGORITHM, 0);
    EXPECT_NE(Log().find("INFO: Disable AHRS Power\n"), std::string::npos);
    // 10 s of passes (200) without a message: "PLEASE STANDBY", never offline.
    for (int i = 0; i < 199; ++i) {
        Pass();
        ASSERT_EQ(G_AhrsStatus.annunciation, AHRS_ANN_INDETERMINATE) << "pass " << i;
        ASSERT_EQ(G_AhrsStatus.hdgColor, 2);
    }
    // Pass 200 ends at 327600 ticks, 80 short of ten seconds, and may still show standby. Pass 201
    // crosses the limit and finds the unit silent, so two passes are needed before the check.
    for (int i = 0; i < 2; ++i) Pass();
    EXPECT_EQ(+G_AhrsStatus.annunciation, AHRS_ANN_OFFLINE);
    EXPECT_EQ(CountOf(Log(), "AHRS Offline Data Timeout"), 1);
}

TEST_F(Ahrs, PowerCycleEndsWithTheFirstMessage) {
    Message(0, 2);
    DisableAhrsPower(2);
    Pass();
    Message(AHRS_BIT_ALGORITHM, 2);  // the unit starts again, initialising
    Pass();
    Message(0, 2);
    Pass();
    EXPECT_EQ(+G_AhrsStatus.annunciation, AHRS_ANN_NONE);
    // The power went off just a few passes ago, well inside the ten seconds of standby. Going
    // offline here shows that the messages ended the power-off state; if it still held, the
    // annunciation would be AHRS_ANN_INDETERMINATE.
    G_Ahrs.validCount = 0;  // silent again: offline at once, not standby
    Pass();
    EXPECT_EQ(+G_AhrsStatus.annunciation, AHRS_ANN_OFFLINE);
}

TEST_F(Ahrs, HeadingWatchActsAtMostEveryFifteenSeconds) {
    struct Model {
        int32_t model;
        const char* call;
    };
    for (const Model& m : {Model{5, "SendVnReset 3"}, Model{2, nullptr}}) {
        ResetAhrsState();
        ResetVnState();
        G_AhrsModel = m.model;
        G_AhrsPort = 3;
        int powerCycles = 0, resets = 0;
        uint32_t resetTime = G_VnState.resetTime;
        int32_t heading = 0;
        // 40 s of passes on the ground, the heading moving 1 degree a pass.
        for (int i = 0; i < 40 * 20; ++i) {
            // The first pass has the heading at 1.0 degrees, so the eleventh, at 11.0, is the
            // first to be ten degrees away. Those are the two values in the log line checked at
            // the end.
            heading = (heading + 10) % 3600;
            Message(AHRS_BIT_ALGORITHM, m.model);
            G_Ahrs.heading = heading;
            // Cleared before the pass, so that a 1 afterwards means this very pass cut the power.
            // Left set, it would be added again in each later pass.
            G_AhrsStatus.powerOff = 0;
            Pass();
            powerCycles += G_AhrsStatus.powerOff;
            // A VectorNav reset restarts the driver's clocks.
            resets += G_VnState.resetTime != resetTime ? 1 : 0;
            resetTime = G_VnState.resetTime;
        }
        // An event every 10 degrees (0.5 s); actions at the first one and then
        // at the first after each 15 s: 0.5 s, 16 s, 31.5 s.
        EXPECT_EQ(m.model == 5 ? resets : powerCycles, 3) << "model " << m.model;
        EXPECT_EQ(m.model == 5 ? powerCycles : resets, 0) << "model " << m.model;
    }
    EXPECT_EQ(CountOf(Log(), "during initialization\n"), 9 + 9);
    EXPECT_NE(Log().find("AHRS: Heading moved from 1.0 to 11.0 during initialization\n"), std::string::npos);
}

TEST_F(Ahrs, HeadingWatchWaitsForTheAircraftToStandStill) {
    G_AhrsModel = 5;
    G_AirData.ias = 250;  // 25 kt: moving
    G_AirData.validCount = 40;
    for (int i = 0; i < 100; ++i) {
        Message(AHRS_BIT_ALGORITHM);
        // The heading jumps 20 degrees a pass, twice the move that counts as an event on the
        // ground, so it is the airspeed that keeps the log empty.
        G_Ahrs.heading = (i * 200) % 3600;
        Pass();
    }
    EXPECT_EQ(CountOf(Log(), "during initialization"), 0);
}

TEST_F(Ahrs, AidingAndAlignmentPageGoToTheModelsDriver) {
    // Clears the started flag, so that the check at the end cannot pass on a value left from
    // before the loop.
    ResetVnState();
    for (int32_t model : {0, 1, 2, 3, 4, 5}) {
        G_AhrsModel = model;
        SendAhrsAiding(4);
    }
    // Models 0 and 2 write their messages to the port (their own tests read them).
    EXPECT_EQ(G_VnState.started, 1);  // the VectorNav's aiding step ran
}

TEST(AngleDiffTenths, FoldsIntoHalfCircle) {
    struct Case {
        int32_t a, b, d;
    };
    // Results run from -1800 to 1799, so exactly half a circle is -1800 from either side. 10 -
    // 3590 = -3580 becomes 20 after adding 3600. The extreme pairs need a wide difference:
    // 4294967295 leaves 1695 after whole turns, where a wrapped 32-bit one would be -1.
    const Case cases[] = {{10, 3590, 20},      {3590, 10, -20},       {1800, 0, -1800},     {0, 1800, -1800},
                          {0, 1799, -1799},    {1799, 0, 1799},       {0, 0, 0},            {7200, 0, 0},
                          {INT32_MAX, INT32_MIN, 1695}, {INT32_MIN, INT32_MAX, -1695}};
    for (const Case& c : cases) EXPECT_EQ(AngleDiffTenths(c.a, c.b), c.d) << c.a << " - " << c.b;
}

namespace {

class AhrsDrawing : public Ahrs {
protected:
    static void SetUpTestSuite() {
        // The test framework calls this function again when the tests are repeated in one process;
        // the flag keeps the drawing library and the palette from being set up twice.
        static bool up = false;
        if (up) return;
        GRL2_Init();
        InitPalette();
        up = true;
    }
    void SetUp() override {
        Ahrs::SetUp();
        G_efisRegion.cx = 320;
        G_efisRegion.cy = 240;
        GRL2_ClearDrawList(&G_drawList3);
    }
    // The posted messages as "y:text" in ring order, with their colour.
    static std::string Posted(int32_t* colour = nullptr) {
        std::string out;
        for (const MSG_ENTRY& e : G_msgRing) {
            if (!e.inUse) continue;
            EXPECT_EQ(e.centreX, 320);
            if (colour != nullptr) *colour = e.boxColour;
            out += std::to_string(e.textY) + ":" + e.text + "|";
        }
        return out;
    }
    uint32_t base = 0;  // commands of a cleared list
    void Draw(int32_t page, uint8_t ann, int32_t color) {
        ResetMessageState();
        GRL2_ClearDrawList(&G_drawList3);
        // Read after the clearing, because a cleared list need not count from zero. Anything the
        // annunciation draws, such as the cross, then shows as a count above base. The text does
        // not: it goes to the message ring, emptied above so that the last case's lines are gone.
        base = G_drawList3.numcmds;
        G_pageId = page;
        G_AhrsStatus.annunciation = ann;
        G_AhrsStatus.annColor = color;
        DrawAhrsAnnunciation();
    }
};

}  // namespace

TEST_F(AhrsDrawing, TextsAndCrossByAnnunciationAndPage) {
    struct Case {
        int32_t page;
        uint8_t ann;
        int32_t color;
        const char* posted;
        bool cross;
    };
    const Case cases[] = {
        {2, AHRS_ANN_OFFLINE, 2, "140: AHRS OFFLINE |", true},
        {2, AHRS_ANN_HARD_FAILURE, 2, "140: !!AHRS HARD FAILURE!! |165: REBOOT REQUIRED |", true},
        {2, AHRS_ANN_INDETERMINATE, 2,
         "140: ATTITUDE INDETERMINATE |165: PLEASE STANDBY: 12 |297: DO NOT MOVE AIRCRAFT |", true},
        {2, AHRS_ANN_MISMATCH, 22, "297: AHRS MISMATCH |", false},
        {2, AHRS_ANN_HEADING_MISMATCH, 22, "297: HEADING MISMATCH |", false},
        {2, AHRS_ANN_REMOTE_FAILURE, 22, "297: REMOTE AHRS FAILURE |", false},
        {2, AHRS_ANN_REMOTE_FAILURE_LONG, 22, "", false},
        {2, AHRS_ANN_MAG_FAILURE, 2, "140: MAGNETOMETER FAILURE |", true},
        {4, AHRS_ANN_MAG_FAILURE, 2, "300: MAGNETOMETER FAILURE |", false},  // below the centre, no cross
        {4, AHRS_ANN_OFFLINE, 2, "180: AHRS OFFLINE |", false},
        {4, AHRS_ANN_INDETERMINATE, 2,
         "180: ATTITUDE INDETERMINATE |205: PLEASE STANDBY: 12 |257: DO NOT MOVE AIRCRAFT |", false},
        {14, AHRS_ANN_OFFLINE, 2, "", false},
    };
    G_Ahrs.alignProgress = 12;
    for (const Case& c : cases) {
        Draw(c.page, c.ann, c.color);
        int32_t colour = -1;
        EXPECT_EQ(Posted(&colour), c.posted) << "page " << c.page << " annunciation " << int(c.ann);
        // A row that posts nothing leaves colour at -1, so there is no colour to compare.
        if (c.posted[0] != '\0') {
            EXPECT_EQ(colour, c.color);
        }
        EXPECT_EQ(G_drawList3.numcmds > base, c.cross) << "page " << c.page << " annunciation " << int(c.ann);
    }
    G_AirData.ias = 251;  // moving: the other third line
    G_AirData.validCount = 40;
    Draw(2, AHRS_ANN_INDETERMINATE, 2);
    EXPECT_NE(Posted().find("297: MAINTAIN STRAIGHT AND LEVEL FLIGHT |"), std::string::npos);
}
