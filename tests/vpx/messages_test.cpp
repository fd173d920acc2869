// What the VP-X's messages leave in the mirror: currents and states, status
// codes and the circuit alert, the starter message, the trim and flap curves,
// labels and enables, acknowledgements and the version answer.
#include "engine/engine.h"
#include "tests/vpx/vpx_fixture.h"
#include "ui/alerts.h"

using namespace vpxtest;

namespace {

// Extends the plain status with a voltage in tenths, 0x008C being 140, and with the flag byte at
// offset 9.
Bytes Status(uint16_t totalCurrent, uint8_t flags) {
    Bytes p(12, 0);
    p[0] = static_cast<uint8_t>(totalCurrent >> 8);
    p[1] = static_cast<uint8_t>(totalCurrent);
    p[2] = 0x00;
    p[3] = 0x8C;  // 14.0 V
    p[9] = flags;
    return Frame(0x12, 0, 0, p);
}

// Compares the whole text, blanks included, and skips ring entries that are not in use.
bool MessageShown(const char* text) {
    for (const MSG_ENTRY& m : G_msgRing)
        if (m.inUse && std::strcmp(m.text, text) == 0) return true;
    return false;
}

// The payload is a 4-byte on/off mask, lowest bit first, then one 16-bit current in tenths for
// each of the slots 0 to 30: 4 + 62 = 66 bytes. The two low flag bits become 1 for on and 2 for
// off.
TEST_F(VpxTest, CurrentsSetOnOffFlagsAndAmperes) {
    Bytes p(66, 0);
    p[0] = 0x05;
    p[3] = 0xFF;  // slots 24..31: bit of 31 ignored
    // Slot 2 has its word at offset 8: 0x0123 is 291 tenths, so 29.1 A.
    p[4 + 2 * 2] = 0x01;
    p[5 + 2 * 2] = 0x23;
    p[4 + 2 * 30] = 0xFF;
    p[5 + 2 * 30] = 0xFF;
    Receive(Frame(0x12, 1, 0, p));
    EXPECT_EQ(G_Vpx.dev[0].flags & 3u, 1u);
    EXPECT_EQ(G_Vpx.dev[1].flags & 3u, 2u);
    EXPECT_EQ(G_Vpx.dev[2].flags & 3u, 1u);
    for (int k = 3; k <= 7; ++k) EXPECT_EQ(G_Vpx.dev[k].flags & 3u, 2u) << k;
    EXPECT_EQ(G_Vpx.dev[30].flags & 3u, 1u);
    // Slot 31 has a mask bit but no current word, since its word would start at byte 66, just past
    // the payload; its flags stay untouched.
    EXPECT_EQ(G_Vpx.dev[31].flags, 0u);
    EXPECT_NEAR(G_Vpx.dev[2].current, 29.1f, 1e-4);
    EXPECT_NEAR(G_Vpx.dev[30].current, 6553.5f, 1e-2);
}

TEST_F(VpxTest, StatusCodeRaisesTheCircuitAlertWithItsLabelWhileOnline) {
    std::strcpy(G_Vpx.dev[9].name, "STROBES");
    ResetAlertState();
    // Again a 4-byte mask, followed by one code byte per slot: 4 + 31 = 35. Slot 9 is bit 1 of
    // mask byte 1.
    Bytes p(35, 0);
    p[1] = 0x02;  // slot 9
    p[4 + 9] = 8;  // OVER_CURR
    Receive(Frame(0x12, 3, 0, p));
    EXPECT_EQ(G_Vpx.dev[9].statusCode, 8);
    EXPECT_EQ(G_Vpx.dev[9].flags & 4u, 4u);
    // The neighbour in the same mask byte shows that the bit order is right.
    EXPECT_EQ(G_Vpx.dev[8].flags & 4u, 0u);
    const char* label = nullptr;
    EXPECT_EQ(VPX_CircuitStatus(9, &label), 8);
    EXPECT_STREQ(label, "STROBES");

    // Offline (total current 0): only the VP-X alert.
    CheckAlerts();
    // The check runs twice, 40000 ticks or about 1.2 s apart, before the raised flags are read.
    TickAdvanceManual(40000);
    CheckAlerts();
    EXPECT_EQ(G_alerts[78].raised, 0);
    EXPECT_EQ(G_alerts[100].raised, 1);
    // Online: the circuit's alert, and the VP-X alert ends.
    Receive(Status(125, 0));
    CheckAlerts();
    TickAdvanceManual(40000);
    CheckAlerts();
    EXPECT_EQ(G_alerts[78].raised, 1);
    EXPECT_EQ(G_alerts[100].raised, 0);
}

TEST_F(VpxTest, StatusSwapsItsWordsShowsTheStarterAndKeepsTheSteadyBit) {
    // Flag byte 0xC0 brings both the steady mark and the starter message, and 0x10 below brings
    // neither.
    Receive(Status(0x0123, 0xC0));
    EXPECT_EQ(int{G_Vpx.status.totalCurrent}, 0x0123);
    EXPECT_EQ(int{G_Vpx.status.mainVolts}, 140);
    EXPECT_EQ(G_Vpx.status.flags, 0xC0);
    EXPECT_EQ(G_Vpx.status.steady, 1);
    EXPECT_TRUE(MessageShown(" STARTER "));
    // Without this the first starter message would still be in the ring and fail the last check.
    ResetMessageState();
    Receive(Status(0x0123, 0x10));
    EXPECT_EQ(G_Vpx.status.steady, 0);
    EXPECT_FALSE(MessageShown(" STARTER "));
}

TEST_F(VpxTest, TrimAndFlapConfigurationsRebuildTheCurvesOnlyWhenEnabled) {
    // A two-point curve serves as the marker: a rebuild would leave three points, so a count of 2
    // proves that the old curve was kept.
    G_instCal[AIL_TRIM] = INST_CAL{};
    G_instCal[AIL_TRIM].NUM_CAL_PTS = 2;
    G_instCal[AIL_TRIM].points[1] = {1000, 4000};
    // The payload gives flags, low end, high end, centre, reduced power and a 16-bit reduced-power
    // speed. Bit 0x40 switches the instrument on; here it is clear, so neither the curve nor the
    // slot's enable changes.
    Receive(Frame(0x11, 2, 29, {0x80, 20, 220, 120, 40, 0, 0}));  // roll, instrument off
    EXPECT_EQ(G_instCal[AIL_TRIM].NUM_CAL_PTS, 2);
    EXPECT_EQ(G_Vpx.dev[29].enable, 0);

    // Now 0x40 is set, and the curve puts the centre at half scale: 0 at 20, 500 at 120 and 1000
    // at 220. The speed 01 2C is 300.
    Receive(Frame(0x11, 2, 29, {0xC0, 20, 220, 120, 40, 0x01, 0x2C}));
    const INST_CAL& roll = G_instCal[AIL_TRIM];
    ASSERT_EQ(roll.NUM_CAL_PTS, 3);
    EXPECT_EQ(roll.points[0].DISPLAY_VALUE, 0);
    EXPECT_EQ(roll.points[0].AD_VALUE, 20);
    EXPECT_EQ(roll.points[1].DISPLAY_VALUE, 500);
    EXPECT_EQ(roll.points[1].AD_VALUE, 120);
    EXPECT_EQ(roll.points[2].DISPLAY_VALUE, 1000);
    EXPECT_EQ(roll.points[2].AD_VALUE, 220);
    EXPECT_EQ(int{G_Vpx.rollCfg.lowPowerSpeed}, 300);
    EXPECT_EQ(G_Vpx.dev[29].enable, 1);
    // A roll configuration leaves its tick at 0, while the pitch configuration below stamps the
    // current time.
    EXPECT_EQ(G_Vpx.rollTick, 0u);

    Receive(Frame(0x11, 2, 30, {0x40, 30, 230, 130, 40, 0, 0}));
    EXPECT_EQ(G_instCal[ELEV_TRIM].NUM_CAL_PTS, 3);
    EXPECT_EQ(G_Vpx.pitchTick, GetNowTicks());
    EXPECT_EQ(G_Vpx.dev[30].enable, 1);

    // The flaps have no centre, so their curve has two points. Their breaker value, 7, is stored
    // in slot 0, and the last two words are 300 and 20.
    Receive(Frame(0x11, 3, 0, {0x40, 10, 200, 0, 0, 7, 0, 0x01, 0x2C, 0x00, 0x14}));
    EXPECT_EQ(G_instCal[FLAP_ANG].NUM_CAL_PTS, 2);
    EXPECT_EQ(G_instCal[FLAP_ANG].points[1].AD_VALUE, 200);
    EXPECT_EQ(int{G_Vpx.flapCfg.maxSpeed}, 300);
    EXPECT_EQ(int{G_Vpx.flapCfg.endpointDuration}, 20);
    EXPECT_EQ(G_Vpx.dev[0].breakerAmps, 7);

    // The positions the instruments take while the instrument is on.
    Receive(Frame(0x12, 2, 0, {0xA0, 0x80, 55, 66, 77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    int32_t pos = -1;
    EXPECT_EQ(VPX_TrimFlapPosition(FLAP_ANG, &pos), 1);
    EXPECT_EQ(pos, 55);
    EXPECT_EQ(VPX_TrimFlapPosition(ELEV_TRIM, &pos), 1);
    EXPECT_EQ(pos, 66);
    EXPECT_EQ(VPX_TrimFlapPosition(AIL_TRIM, &pos), 1);
    EXPECT_EQ(pos, 77);
    // An instrument that is neither a trim nor the flaps gets 0, as do the flaps below once their
    // configuration flags are cleared.
    EXPECT_EQ(VPX_TrimFlapPosition(RPM, &pos), 0);
    G_Vpx.flapCfg.flags = 0;
    EXPECT_EQ(VPX_TrimFlapPosition(FLAP_ANG, &pos), 0);
}

TEST_F(VpxTest, LabelsEnablesAndSpecsStayWithinTheirPins) {
    std::strcpy(G_Vpx.dev[5].name, "NAV");
    // Pin 40 has no slot in the mirror, so its label is marked as seen and no device takes the
    // name.
    Bytes label = {40};
    for (char c : std::string("SIXTEEN CHARS!!!")) label.push_back(static_cast<uint8_t>(c));
    Receive(Frame(0x11, 7, 0, label));
    EXPECT_EQ(G_Vpx.labelSeen[40], 1);
    // A label of sixteen zero bytes leaves the existing name as it is.
    Bytes empty(17, 0);
    empty[0] = 5;
    Receive(Frame(0x11, 7, 0, empty));
    EXPECT_STREQ(G_Vpx.dev[5].name, "NAV");
    label[0] = 6;
    Receive(Frame(0x11, 7, 0, label));
    EXPECT_EQ(std::string(VPX_DeviceName(6)), "SIXTEEN CHARS!!!");  // 16 characters, ended by the byte after

    // As with the label, a pin beyond the slots is marked as seen.
    Receive(Frame(0x11, 9, 0, {200, 1}));
    EXPECT_EQ(G_Vpx.enableSeen[200], 1);
    Receive(Frame(0x11, 9, 0, {6, 1}));
    EXPECT_EQ(G_Vpx.dev[6].enable, 1);

    // Pin 31 is one past the last usable slot. The loop looks at the whole table, so a write to a
    // wrong slot would show too.
    Receive(Frame(0x11, 0, 0, {31, 5, 5, 5}));
    for (const VPX_DEVICE& d : G_Vpx.dev) EXPECT_EQ(d.breakerAmps, 0);
    // After the pin come breaker, switch and fault, and the time of arrival is stamped.
    Receive(Frame(0x11, 0, 0, {6, 5, 3, 1}));
    EXPECT_EQ(G_Vpx.dev[6].breakerAmps, 5);
    EXPECT_EQ(G_Vpx.dev[6].switchId, 3);
    EXPECT_EQ(G_Vpx.specTick[6], GetNowTicks());
}

TEST_F(VpxTest, AcknowledgementsAreKeptAndOnlyEarlyErrorsLogged) {
    Receive(Frame(0x11, 6, 0, {5, 3}));
    EXPECT_EQ(G_Vpx.pinAck[5][1], 3);
    EXPECT_EQ(G_Vpx.pinAckTick[5], GetNowTicks());
    // 253 and 254 are not pins: their acknowledgements go to the system and wig-wag records.
    Receive(Frame(0x11, 6, 0, {253, 2}));
    EXPECT_EQ(G_Vpx.systemAck.error, 2);
    Receive(Frame(0x11, 6, 0, {254, 0}));
    EXPECT_EQ(G_Vpx.wigwagAck.device, 254);
    Receive(Frame(0x11, 6, 0, {100, 1}));  // counted only
    // Four acknowledgements came before these ten, so the limit of nine is reached at the fifth of
    // them. Of the first four, three carried an error: 3 + 5 = 8 log lines.
    for (int i = 0; i < 10; ++i) Receive(Frame(0x11, 6, 0, {7, 4}));
    const std::string log = Log();
    EXPECT_NE(log.find("INFO_VPX: Spec Ack Returned Pin ID: 0x05, Err: 0x03\n"), std::string::npos);
    EXPECT_EQ(Count(log, "INFO_VPX: Spec Ack Returned"), 8u);  // 9 counted, one of them without an error
}

TEST_F(VpxTest, VersionAnswerSwitchesTheTypeAndRestartsButHardwareZeroIsIgnored) {
    // The fixture installs type 1, so this answer agrees with the setting and no restart follows.
    Receive(Frame(0x10, 1, 0, {1, 2, 3}));
    EXPECT_EQ(G_Vpx.hwVersion, 1);
    EXPECT_EQ(G_Vpx.swMinor, 3);
    Receive(Frame(0x10, 1, 0, {2, 2, 3}));
    EXPECT_EQ(G_modules[MOD_VPX].hwMode, 2);
    EXPECT_EQ(G_Vpx.hwVersion, 0);  // restarted: the next query confirms it
    // A hardware number of 0 would mean no controller type; the type set before must survive it.
    Receive(Frame(0x10, 1, 0, {0, 9, 9}));
    EXPECT_EQ(G_modules[MOD_VPX].hwMode, 2);
    EXPECT_NE(Log().find("WARNING: VPX version answer with hardware 0 ignored"), std::string::npos);
}

TEST_F(VpxTest, IgnoredClassesKeepTheLinkAndChangeNothing) {
    // A marker that must outlast the frames below.
    G_Vpx.dev[3].enable = 1;
    for (const Bytes& f : {Frame(0x10, 0, 0, {1}), Frame(0x11, 5, 0, {1}), Frame(0x11, 8, 0, {1}),
                           Frame(0x13, 0, 0, {1, 1}), Frame(0x14, 0, 0, {1}), Frame(0x15, 0, 0x40, Bytes(13, 1))})
        Receive(f);
    // The frames count as good rather than unknown, although nothing is taken from them.
    EXPECT_EQ(G_vpxCounters.good, 6u);
    EXPECT_EQ(G_vpxCounters.unknown, 0u);
    EXPECT_EQ(G_Vpx.dev[3].enable, 1);
    EXPECT_EQ(G_Vpx.hwVersion, 0);
}

}  // namespace
