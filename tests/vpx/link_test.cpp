// The VP-X link on the manual clock: start-up queries before the version, the
// query cycle of each controller type, the link watch going offline and
// online, held jogs and the EFIS data.
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "panel/buttons.h"
#include "svn/flightdata_merge.h"
#include "tests/vpx/vpx_fixture.h"

using namespace vpxtest;

namespace {

// The clock runs at 32768 ticks a second, so 50 ms is 1638.4 ticks, cut to a whole number.
constexpr uint32_t kSlot = 1638;  // one 50-ms step of the system task

// The total current goes high byte first, so 120 is sent as 00 78; the other ten payload bytes
// stay 0.
Bytes Status(uint16_t totalCurrent) {
    Bytes p(12, 0);
    p[0] = static_cast<uint8_t>(totalCurrent >> 8);
    p[1] = static_cast<uint8_t>(totalCurrent);
    return Frame(0x12, 0, 0, p);
}

TEST_F(VpxTest, BeforeTheVersionOnlyStartUpQueriesGoOutEveryHalfSecond) {
    VPX_Init();
    EXPECT_EQ(Sent().size(), 1u);  // the first query, at once
    // Forty steps are 65520 ticks, 16 short of 2 s. Depending on how the half seconds fall on the
    // steps, three or four queries follow the first one, hence the bounds of 4 and 5.
    for (int i = 0; i < 40; ++i) {  // 2 s of steps
        TickAdvanceManual(kSlot);
        VPX_StartupStep();
    }
    // Equal counts mean that no other kind of frame went out.
    EXPECT_EQ(CountSent(0x10, 1), Sent().size());
    EXPECT_GE(Sent().size(), 4u);
    EXPECT_LE(Sent().size(), 5u);
}

struct CycleCase {
    int32_t installed;
    int32_t steps;
    size_t specQueries, pinQueries, enableQueries;
};

TEST_F(VpxTest, OneQueryCyclePerControllerType) {
    // One step sends one frame. Type 1 sends 31 slot queries, then 253, 254 and the version query:
    // 34 steps. Type 2 asks three things per slot, 93 steps, and ends with the same three frames:
    // 96.
    for (const CycleCase& c : {CycleCase{1, 34, 33, 0, 0}, CycleCase{2, 31 * 3 + 3, 33, 31, 31}}) {
        SCOPED_TRACE(c.installed);
        G_modules[MOD_VPX].hwMode = c.installed;
        VPX_Init();
        // Stands in for the version answer; while it is 0 the steps would repeat the version query
        // instead of starting the cycle.
        G_Vpx.hwVersion = static_cast<uint8_t>(c.installed);
        G_Vpx.startupDone = 0;
        // Drops the query VPX_Init sent, which would otherwise make the 10/01 count 2.
        Sent().clear();
        for (int i = 0; i < c.steps; ++i) VPX_StartupStep();
        EXPECT_EQ(G_Vpx.startupDone, 1);
        EXPECT_EQ(G_Vpx.startupStep, 0);
        EXPECT_EQ(CountSent(0x11, 5), c.specQueries);
        EXPECT_EQ(CountSent(0x11, 8), c.pinQueries);
        EXPECT_EQ(CountSent(0x11, 9), c.enableQueries);
        ASSERT_EQ(CountSent(0x10, 1), 1u);
        const std::vector<Bytes> frames = SentFrames();
        EXPECT_EQ(frames.back(), Frame(0x10, 1, 0, {0, 0, 0}));
        EXPECT_EQ(frames[frames.size() - 2], Frame(0x11, 5, 0, {254}));
        EXPECT_EQ(frames[frames.size() - 3], Frame(0x11, 5, 0, {253}));
        EXPECT_EQ(frames[0], Frame(0x11, 5, 0, {0}));
        if (c.installed == 2) {
            EXPECT_EQ(frames[1], Frame(0x11, 8, 0, {0}));
            EXPECT_EQ(frames[2], Frame(0x11, 9, 0, {0, 2}));
        }
    }
}

TEST_F(VpxTest, LinkGoesOfflineFiveToFiveAndAHalfSecondsAfterTheLastFrame) {
    VPX_Init();
    Receive(Status(0));
    VPX_MonitorLink();
    EXPECT_EQ(G_Vpx.online, 0);  // frames, but no current: still offline
    Receive(Status(120));
    VPX_MonitorLink();
    EXPECT_EQ(G_Vpx.online, 1);
    const uint32_t last = G_Vpx.lastRxTick;  // the restart on going online moved the clock on
    // 0 means not offline yet; the 14 half-second turns end the loop after 7 s if the link never
    // drops.
    uint32_t offlineAt = 0;
    for (int i = 0; i < 14 && offlineAt == 0; ++i) {
        TickAdvanceManual(16384);
        VPX_MonitorLink();
        if (G_Vpx.online == 0) offlineAt = GetNowTicks() - last;
    }
    // 163840 ticks are 5 s. The watch is called each half second here, so it can notice the limit
    // up to 16384 ticks late.
    EXPECT_GT(offlineAt, 163840u);
    EXPECT_LE(offlineAt, 163840u + 16384u);
    EXPECT_EQ(int{G_Vpx.status.totalCurrent}, 0);
    EXPECT_EQ(Count(Log(), "WARNING: VPX OFFLINE @"), 1u);
}

TEST_F(VpxTest, AStatusEverySecondKeepsTheLinkOnlineWithoutFlapping) {
    VPX_Init();
    for (int half = 0; half < 60; ++half) {  // 30 s
        if (half % 2 == 0) Receive(Status(120));
        VPX_MonitorLink();
        TickAdvanceManual(16384);
    }
    EXPECT_EQ(G_Vpx.online, 1);
    // The final state alone would miss a short outage in between; the log would still hold its
    // warning.
    EXPECT_EQ(Count(Log(), "VPX OFFLINE"), 0u);
}

TEST_F(VpxTest, AHeldJogRepeatsAboutEveryFifthOfASecondAndStopsSilently) {
    G_buttonState[11].pressed = 1;
    G_Vpx.flapJog.direction = 0;
    G_Vpx.flapJog.active = 1;
    VPX_SendFlapJog();
    // A fifth of a second is 6553.6 ticks, reached on the 20th pass (6560). The first frame plus
    // four or five repeats give 5 to 6.
    for (int pass = 0; pass < 100; ++pass) {  // 1 s of 10-ms passes
        TickAdvanceManual(328);
        VPX_RepeatJogs();
    }
    const size_t sent = CountSent(0x13, 2);
    EXPECT_GE(sent, 5u);
    EXPECT_LE(sent, 6u);
    G_buttonState[11].pressed = 0;
    // Half a second is more than one repeat interval, so a jog still running would send here.
    TickAdvanceManual(16384);
    VPX_RepeatJogs();
    EXPECT_EQ(G_Vpx.flapJog.active, 0);
    EXPECT_EQ(CountSent(0x13, 2), sent);  // no stop frame
    for (const Bytes& f : SentFrames()) EXPECT_EQ(f, Frame(0x13, 2, 0, {1, 0}));

    // A trim held in the other direction's key is not repeated.
    Sent().clear();
    G_buttonState[8].pressed = 1;
    G_Vpx.rollJog.direction = 1;  // left: key 9
    G_Vpx.rollJog.active = 1;
    TickAdvanceManual(16384);
    VPX_RepeatJogs();
    EXPECT_EQ(G_Vpx.rollJog.active, 0);
    EXPECT_TRUE(Sent().empty());
    // The button table is global, so the key is let go by hand.
    G_buttonState[8].pressed = 0;
}

struct EfisCase {
    const char* name;
    float ias, groundSpeed, baroAlt;
    int32_t fuelPsi, rpm;
    Bytes payload;
};

TEST_F(VpxTest, EfisDataRoundsAwayFromZeroAndSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The payload holds speed, ground speed, altitude (four bytes), fuel pressure, rpm and a flag
    // byte. 99.5 becomes 100 (00 64), -10.5 becomes -11 (FF F5), and the instrument values lose
    // their tenths: 355 becomes 36, 24004 becomes 2400 (09 60). Huge values stop at the limit of
    // their field, unsigned for the first and signed for the next two.
    const std::vector<EfisCase> cases = {
        {"rounding", 99.5f, 120.4f, -10.5f, 355, 24004,
         {0x00, 0x64, 0x00, 0x78, 0xFF, 0xFF, 0xFF, 0xF5, 0x00, 0x24, 0x09, 0x60, 0x00}},
        {"not a number", nan, nan, nan, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"huge", 1e30f, -1e30f, 1e30f, 0, 0, {0xFF, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}},
    };
    for (const EfisCase& c : cases) {
        SCOPED_TRACE(c.name);
        G_FlightData.ias = c.ias;
        G_FlightData.groundSpeed = c.groundSpeed;
        G_FlightData.baroAlt = c.baroAlt;
        G_FlightData.validMask = 0;
        G_instValue[FUEL_PSI] = INST_VALUE{};
        G_instValue[RPM] = INST_VALUE{};
        G_instValue[FUEL_PSI].value = c.fuelPsi;
        G_instValue[RPM].value = c.rpm;
        Sent().clear();
        VPX_SendEfisData();
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(SentFrames()[0], Frame(0x15, 0, 0x40, c.payload));
    }
    G_FlightData.validMask = 0x010100;  // air data and GPS
    G_instValue[RPM].sensorValid = 1;
    Sent().clear();
    VPX_SendEfisData();
    // Eight header bytes come first, so this is payload byte 12, the flag byte, which was 0 in the
    // cases above with nothing marked valid.
    EXPECT_EQ(Sent()[0][8 + 12], 0xE8);
    G_FlightData = SVN_DATA{};
}

}  // namespace
