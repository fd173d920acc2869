// The I/O processor link: frames built here with the same layout the display
// parses, fed to ButIO on the manual tick clock.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "platform/counter.h"
#include "tests/support/test_support.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "ui/knobs.h"

using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class IopLink : public ::testing::Test {
protected:
    TempRoot root;
    std::array<uint8_t, kIopFrameLongSize> frame{};

    void SetUp() override {
        TickUseManualClock(1000000);
        InitSysLog();
        ResetIopState();
        InitAnalogChannels();
        ResetButtonState();
        ResetKnobState();
#if defined(COCKPIT_LAYER_engine)
        ResetEngineState();
#endif
        G_NVRam.systemType = 0;
        G_NVRam.galsUsed = 0;
        G_NVRam.galsRem = 50;
        G_fuelFlow = {};  // no reference record left by an earlier test
        G_instLimits[FUEL_FLOW].SHIFT_ADJ = 0;  // K 0 unless a test sets it
        G_upTime = 100;  // past the start-up preload
        G_modules[MOD_ENG].netMode = NET_OFF;
        frame.fill(0);
    }
    void TearDown() override { PlatformUseManualCounter(false); }

    void Packets(int block, std::vector<IOP_PACKET> packets) {
        IopPutPackets(frame.data(), block, packets.data(), static_cast<int>(packets.size()));
    }
    void Send(size_t length = kIopFrameSize) {
        TickAdvanceManual(819);
        ButIO(frame.data(), static_cast<int32_t>(length));
    }
    std::string Log() { return ReadFile(root.Path("logs/SYSLOG.QLS")); }
};

// The record is packed: its doubles are copied out, never bound.
double Used() { return G_NVRam.galsUsed; }
double Rem() { return G_NVRam.galsRem; }

IOP_PACKET Detents(int up0, int down0, bool twoKnobs = false, int up1 = 0, int down1 = 0) {
    return IopEncodeKeyPacket(0, up0, down0, up1, down1, twoKnobs);
}

}  // namespace

TEST_F(IopLink, BadCheckBytePacketIsDroppedAndCountedWhileTheOthersApply) {
    IOP_PACKET bad = Detents(1, 0);
    bad.b[3] ^= 0x01;
    Packets(0, {Detents(1, 0), bad, IopVersionPacket('3', '4'), Detents(1, 0)});
    Send();
    EXPECT_EQ(G_iopStats.badPackets, 1);
    EXPECT_EQ(memcmp(G_iopStats.lastBad, bad.b, 4), 0);
    EXPECT_EQ(G_iopStats.lastBadCalc, static_cast<uint8_t>(bad.b[3] ^ 0x01));
    EXPECT_EQ(G_knobRight.detents, 6);  // both good packets, one detent each: two in the frame, tripled
    EXPECT_EQ(G_NVRam.icVersion[0], '3');
    EXPECT_EQ(G_NVRam.icVersion[1], '4');
    EXPECT_NE(Log().find("INFO: IC Version: 3.4, 1\n"), std::string::npos);
}

TEST_F(IopLink, BadPacketRateIsLoggedOncePerMinuteWindow) {
    const IOP_PACKET bad{{0x01, 0x02, 0x03, 0x00}};  // the check byte would be f9
    Packets(0, {bad});
    Send();  // counted; the first window is not over yet
    EXPECT_EQ(CountOf(Log(), "ButIO CRC Rate"), 0);
    TickAdvanceManual(1966080);
    Send();
    EXPECT_NE(Log().find("ERROR: ButIO CRC Rate of 1.3 per Min\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("ButIO: 01 02 03 00 calc: f9\n"), std::string::npos);
    EXPECT_EQ(G_iopStats.badPackets, 0);
    Send();
    EXPECT_EQ(CountOf(Log(), "ButIO CRC Rate"), 1);  // the next evaluation after 60 s
    TickAdvanceManual(1966080);
    Send();
    EXPECT_EQ(CountOf(Log(), "ButIO CRC Rate"), 2);
}

TEST_F(IopLink, FrameShorterThan516BytesIsIgnored) {
    Packets(0, {Detents(1, 0)});
    IopPutAnalogSlot(frame.data() + kIopGroup1Offset + 8, 1234);  // TANK_1
    G_upTime = 0;
    Send(515);
    EXPECT_EQ(G_knobRight.detents, 0);
    EXPECT_EQ(GetAnalogValue(TANK_1), 0);
    EXPECT_EQ(G_iopStats.shortFrames, 1);
    Send(516);
    EXPECT_EQ(G_knobRight.detents, 1);
    EXPECT_EQ(GetAnalogValue(TANK_1), 1234);
}

TEST_F(IopLink, EachAnalogGroupLandsInItsChannels) {
    G_upTime = 0;  // preload: the value is the latest reading
    struct Case {
        size_t offset;
        int slot;
        int channel;
    };
    const Case cases[] = {
        {kIopGroup2Offset, 0, 18}, {kIopGroup2Offset, 1, 17}, {kIopGroup2Offset, 2, 16},
        {kIopGroup2Offset, 3, 11}, {kIopGroup2Offset, 4, 12}, {kIopGroup2Offset, 5, 23},
        {kIopGroup2Offset, 6, 25}, {kIopGroup2Offset, 7, 24}, {kIopGroup1Offset, 0, 44},
        {kIopGroup1Offset, 1, 19}, {kIopGroup1Offset, 2, 20}, {kIopGroup1Offset, 3, 15},
        {kIopGroup1Offset, 4, 47}, {kIopGroup1Offset, 5, 21}, {kIopGroup1Offset, 6, 22},
        {kIopGroup1Offset, 7, 14}, {kIopGroup3Offset, 0, 26}, {kIopGroup3Offset, 7, 33},
        {kIopGroup4Offset, 0, 34}, {kIopGroup4Offset, 5, 39},
    };
    int v = 100;
    for (const Case& c : cases) IopPutAnalogSlot(frame.data() + c.offset + 8 * c.slot, v += 37);
    for (int j = 1; j < 7; ++j) IopPutAnalogSlot(frame.data() + kIopGroup3Offset + 8 * j, 2000 + j);
    // Channel 45 is fed twice in a row: the last slot decides.
    IopPutAnalogSlot(frame.data() + kIopGroup4Offset + 48, 111);
    IopPutAnalogSlot(frame.data() + kIopGroup4Offset + 56, 4095);
    Send();
    v = 100;
    for (const Case& c : cases) EXPECT_EQ(GetAnalogValue(c.channel), v += 37) << "channel " << c.channel;
    for (int j = 1; j < 7; ++j) EXPECT_EQ(GetAnalogValue(26 + j), 2000 + j);
    EXPECT_EQ(GetAnalogValue(45), 4095);
    EXPECT_EQ(G_analogChannels[45].lastTick, GetNowTicks());
}

TEST_F(IopLink, EighteenBitInputAndItsOverRange) {
    G_upTime = 0;
    struct Case {
        uint8_t b0, b1, b2;
        int expected;
    };
    const Case cases[] = {
        {0x00, 0x7D, 0x00, 0x7D * 32},           // 4000
        {0x01, 0x02, 0x18, 8192 + 64 + 3},       // every byte contributes
        {0x1F, 0xFF, 0xF8, 0x3FFFF},             // the largest reading
        {0x30, 0x00, 0x00, 0x7FFF},              // over-range
        {0x3F, 0x12, 0x34, 0x7FFF},              // over-range whatever the rest
        {0x20, 0x00, 0x08, 1},                   // bit 5 alone: only the low 18 bits count
    };
    for (const Case& c : cases) {
        uint8_t* p = frame.data() + kIopAltitude18Offset;
        p[0] = c.b0;
        p[1] = c.b1;
        p[2] = c.b2;
        Send();
        EXPECT_EQ(GetAnalogValue(ALTITUDE), c.expected) << int(c.b0) << " " << int(c.b1) << " " << int(c.b2);
    }
}

TEST_F(IopLink, SelectedInputsFeedTheirChannelsWithSixAndSevenCrossed) {
    G_upTime = 0;
    uint8_t* s = frame.data() + kIopSelectedOffset;
    IopPutSelectedSlot(s + 0, 6, 1234);   // input 6: BACKVOLTS
    IopPutSelectedSlot(s + 8, 7, 20000);  // input 7: OAT (shift 1)
    IopPutSelectedSlot(s + 16, 1, 16000); // SENSORTEMP (shift 3)
    IopPutSelectedSlot(s + 24, 5, 2800);  // VOLTS
    IopPutSelectedSlot(s + 32, 4, 32767); // BATVOLTS, the 15-bit maximum
    IopPutSelectedSlot(s + 40, 3, 900);   // AIRSPEED
    IopPutSelectedSlot(s + 48, 2, 700);   // WINGPRES
    s[49] |= 0x80;                        // bit 7 of byte 1 is not part of the reading
    Send();
    EXPECT_EQ(GetAnalogValue(BACKVOLTS), 1234);
    EXPECT_EQ(GetAnalogValue(OAT), 10000);
    EXPECT_EQ(GetAnalogValue(SENSORTEMP), 2000);
    EXPECT_EQ(GetAnalogValue(VOLTS), 2800);
    EXPECT_EQ(GetAnalogValue(BATVOLTS), 32767);
    EXPECT_EQ(GetAnalogValue(AIRSPEED), 900);
    EXPECT_EQ(GetAnalogValue(WINGPRES), 700);
}

TEST_F(IopLink, AfterTenSecondsAStepReachesTheOutputAsAFirstOrderLag) {
    G_upTime = 9;
    EXPECT_EQ(FilterAnalogChannel(VOLTS, 1000), 1000);  // preloaded
    G_upTime = 10;
    // filterShift 4: each reading moves the output 1/16 of the way.
    EXPECT_EQ(FilterAnalogChannel(VOLTS, 2600), 1100);
    EXPECT_EQ(FilterAnalogChannel(VOLTS, 2600), 1193);
    int v = 0;
    for (int i = 0; i < 200; ++i) v = FilterAnalogChannel(VOLTS, 2600);
    EXPECT_GE(v, 2584);  // settles within the accumulator's resolution
    EXPECT_LE(v, 2600);
    G_analogChannels[VOLTS].offset = 7;
    EXPECT_EQ(FilterAnalogChannel(VOLTS, 2600) - v, 7);
}

TEST_F(IopLink, TrimAndFlapChannelsAreNotFiltered) {
    G_upTime = 100;
    EXPECT_EQ(FilterAnalogChannel(FLAP_ANG, 3000), 3000);
    EXPECT_EQ(FilterAnalogChannel(ELEV_TRIM, 10), 10);
}

TEST_F(IopLink, OatSpikesAreHeldThenTheHoldCountRunsDown) {
    G_upTime = 0;
    EXPECT_EQ(FilterAnalogChannel(OAT, 2 * 9000), 9000);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(FilterAnalogChannel(OAT, 2 * 12000), 9000) << i;
    EXPECT_EQ(FilterAnalogChannel(OAT, 2 * 12000), 12000);  // the 51st is taken
    EXPECT_EQ(G_analogChannels[OAT].holdCount, 50);
    // Back in range: the count first runs down, holding the last value.
    EXPECT_EQ(FilterAnalogChannel(OAT, 2 * 9500), 12000);
    EXPECT_EQ(G_analogChannels[OAT].holdCount, 49);
}

TEST_F(IopLink, RotaxCylinderHeadChannelsFollowTheAuxTanks) {
    G_upTime = 0;
    G_engineCfg.engineType = ENGINE_ROTAX;
    FilterAnalogChannel(TANK_3, 1500);
    FilterAnalogChannel(TANK_4, 1600);
    EXPECT_EQ(FilterAnalogChannel(CHT_1, 900), 1500);
    EXPECT_EQ(FilterAnalogChannel(CHT_2, 900), 1600);
    EXPECT_EQ(FilterAnalogChannel(CHT_3, 900), 900);
}

TEST_F(IopLink, PulseRates) {
    struct Case {
        PULSE_RECORD r;
        int32_t expected;  // RPM value after one step from 1000 (filterShift 2)
    };
    const Case cases[] = {
        {{0, 40000, 0, 32768, 100, 32768}, 1000 + (10000 - 1000) / 4},  // period 327.68: 100.00 per base
        {{0, 65536, 0, 32768, 100, 32768}, 1000 - 1000 / 4},            // last pulse one base old: 0
        {{0, 40000, 5000, 5000, 3, 32768}, 1000 - 1000 / 4},            // period 0: 0
        {{0, 40000, 0, 32768, 0, 32768}, 1000},                         // no intervals: unchanged
        {{0, 40000, 0, 32768, 100, 0}, 1000},                           // no time base: unchanged
    };
    for (const Case& c : cases) {
        G_analogChannels[RPM].acc = 1000 << 8;
        G_analogChannels[RPM].value = 1000;
        UpdatePulseChannels(RPM, c.r);
        EXPECT_EQ(GetAnalogValue(RPM), c.expected) << c.r.nowStamp << " " << c.r.intervals;
    }
    // The frame's pulse records reach channels 10 and 13.
    InitAnalogChannels();
    IopPutPulseRecord(frame.data() + kIopRpmPulseOffset, {10, 40000, 0, 32768, 100, 32768});
    IopPutPulseRecord(frame.data() + kIopFuelPulseOffset, {10, 40000, 0, 32768, 50, 32768});
    Send();
    EXPECT_EQ(GetAnalogValue(RPM), 10000 / 4);
    EXPECT_EQ(GetAnalogValue(FUEL_FLOW), 5000 / 16);
}

TEST_F(IopLink, ExtremePulseRecordsSaturateInsteadOfOverflowing) {
    UpdatePulseChannels(RPM, {0, 10, 9, 10, 4000000000u, 4000000000u});
    EXPECT_GT(GetAnalogValue(RPM), 0);
}

TEST_F(IopLink, FuelPulsesAreIntegratedIntoTheTotals) {
    G_instLimits[FUEL_FLOW].SHIFT_ADJ = 0;  // K 0: pulses / 10
    UpdatePulseChannels(FUEL_FLOW, {1000, 100, 0, 90, 5, 32768});
    EXPECT_EQ(Used(), 0.0);  // the first record is the reference
    UpdatePulseChannels(FUEL_FLOW, {1100, 33000, 0, 32000, 5, 32768});
    EXPECT_DOUBLE_EQ(Used(), 10.0);
    EXPECT_DOUBLE_EQ(Rem(), 40.0);
    EXPECT_EQ(int32_t{G_instValue[FUEL_COMP].value}, 10);
    EXPECT_EQ(int32_t{G_instValue[FUEL_COMP].auxValue}, 40);
    EXPECT_DOUBLE_EQ(G_fuelFlow.volumeAcc, 10.0);
    EXPECT_EQ(G_fuelFlow.ticksAcc, 32900u);
    G_instLimits[FUEL_FLOW].SHIFT_ADJ = 5;  // K 5: pulses / 50
    UpdatePulseChannels(FUEL_FLOW, {1125, 34000, 0, 33000, 5, 32768});
    EXPECT_DOUBLE_EQ(Used(), 10.5);
    EXPECT_EQ(int32_t{G_instValue[FUEL_COMP].value}, 11);  // rounded half away from zero
}

TEST_F(IopLink, APulseCountGoingBackIsAProcessorRestartNotFuel) {
    UpdatePulseChannels(FUEL_FLOW, {5000000, 100, 0, 90, 5, 32768});
    UpdatePulseChannels(FUEL_FLOW, {5000100, 900, 0, 800, 5, 32768});
    EXPECT_DOUBLE_EQ(Used(), 10.0);
    UpdatePulseChannels(FUEL_FLOW, {3, 50, 0, 40, 1, 32768});  // restarted
    EXPECT_DOUBLE_EQ(Used(), 10.0);
    EXPECT_DOUBLE_EQ(Rem(), 40.0);
    UpdatePulseChannels(FUEL_FLOW, {23, 850, 0, 800, 1, 32768});
    EXPECT_DOUBLE_EQ(Used(), 12.0);
    EXPECT_EQ(G_fuelFlow.ticksAcc, 800u + 800u);
    EXPECT_NE(Log().find("Fuel flow pulse count went back"), std::string::npos);
}

TEST_F(IopLink, ClearedFuelFlowStateTakesANewReference) {
    UpdatePulseChannels(FUEL_FLOW, {100, 100, 0, 90, 5, 32768});
    UpdatePulseChannels(FUEL_FLOW, {200, 200, 0, 190, 5, 32768});
    G_fuelFlow = {};  // the fuel-flow set-up page restarts the computation
    UpdatePulseChannels(FUEL_FLOW, {100000, 300, 0, 290, 5, 32768});
    EXPECT_DOUBLE_EQ(Used(), 10.0);
}

TEST_F(IopLink, FuelTotalsStayWhenTheEngineDataComeFromTheLink) {
    G_modules[MOD_ENG].netMode = NET_RCV;
    UpdatePulseChannels(FUEL_FLOW, {100, 100, 0, 90, 5, 32768});
    UpdatePulseChannels(FUEL_FLOW, {200, 200, 0, 190, 5, 32768});
    EXPECT_EQ(Used(), 0.0);
    EXPECT_EQ(Rem(), 50.0);
    EXPECT_DOUBLE_EQ(G_fuelFlow.volumeAcc, 10.0);  // the flow still sees them
}

// More than one detent in a frame counts three times, whether one packet or
// several brought them; a count the router has not taken is never tripled again.
TEST_F(IopLink, KnobDetentsOfAFastFrameAreTripled) {
    struct Step {
        std::vector<IOP_PACKET> packets;
        size_t length;
        int expected;  // G_knobRight.detents after the frame
    };
    const IOP_PACKET one = Detents(1, 0), back = Detents(0, 1);
    const Step steps[] = {
        {{one}, kIopFrameSize, 1},                        // a single detent stays 1
        {{Detents(2, 0)}, kIopFrameSize, 7},              // two in one packet: 6
        {{}, kIopFrameSize, 7},                           // nothing new: the 7 waits as it is
        {{Detents(0, 0)}, kIopFrameSize, 7},
        {{}, 100, 7},                                     // a short frame changes nothing
        {{one, one, one}, kIopFrameSize, 16},             // three one-detent packets: 9
        {{one, back}, kIopFrameSize, 16},                 // there and back: 0
        {{back, back}, kIopFrameSize, 10},                // -2: -6
        {{Detents(0, 3), one}, kIopFrameSize, 4},         // -2: -6
        {{Detents(7, 0)}, kIopFrameSize, 25},             // the fastest packet: 21
    };
    for (const Step& s : steps) {
        Packets(0, s.packets);
        Send(s.length);
        EXPECT_EQ(G_knobRight.detents, s.expected) << "after the frame to " << s.expected;
    }
    EXPECT_EQ(G_knobLeft.detents, 0);
    // In a long frame the four sub-blocks are one frame: one detent in each is 12.
    G_knobRight.detents = 0;
    for (int b = 0; b < 4; ++b) Packets(b, {one});
    Send(kIopFrameLongSize);
    EXPECT_EQ(G_knobRight.detents, 12);
    EXPECT_EQ(G_knobRight.lastTurnTick, GetNowTicks());
}

TEST_F(IopLink, TwoKnobPanelsMapEncoderTwoToTheMainKnob) {
    G_NVRam.systemType = 3;
    Packets(0, {Detents(1, 0, true, 0, 1)});
    Send();
    EXPECT_EQ(G_knobRight.detents, 1);
    EXPECT_EQ(G_knobLeft.detents, -1);
    // The same bits on a single-knob panel: encoder 1 is the main knob.
    G_NVRam.systemType = 1;
    Packets(0, {Detents(1, 0, true, 0, 1)});
    Send();
    EXPECT_EQ(G_knobRight.detents, 0);
    EXPECT_EQ(G_knobLeft.detents, -1);
}

TEST_F(IopLink, KnobPushBitsDependOnThePanel) {
    const IOP_PACKET bit6 = IOP_PACKET{{0x40, 0, 0, IopCheckByte(0x40, 0, 0)}};
    const IOP_PACKET bit5 = IOP_PACKET{{0x20, 0, 0, IopCheckByte(0x20, 0, 0)}};
    G_NVRam.systemType = 0;
    Packets(0, {bit6});
    Send();
    EXPECT_EQ(G_buttonBits, 0);
    Packets(0, {bit5});
    Send();
    EXPECT_EQ(G_buttonBits, 1 << 6);
    G_NVRam.systemType = 2;
    Packets(0, {bit6});
    Send();
    EXPECT_EQ(G_buttonBits, 1 << 6);
    Packets(0, {bit5});
    Send();
    EXPECT_EQ(G_buttonBits, 1 << 7);
    const IOP_PACKET arrows = IopEncodeKeyPacket(0xF00, 0, 0, 0, 0, true);
    Packets(0, {arrows});
    Send();
    EXPECT_EQ(G_buttonBits, 0xF00);
}

TEST_F(IopLink, DetentsWithAKeyOrAPendingEventAreDropped) {
    Packets(0, {IopEncodeKeyPacket(1 << 2, 1, 0, 0, 0, false)});
    Send();
    EXPECT_EQ(G_knobRight.detents, 0);
    EXPECT_EQ(G_buttonBits, 1 << 2);  // the key bits stay stored
    EXPECT_NE(Log().find("INFO: Knobs and Buttons in same packet"), std::string::npos);
    G_buttonBits = 0;
    G_keyEvent = 3;
    Packets(0, {Detents(1, 0)});
    Send();
    EXPECT_EQ(G_knobRight.detents, 0);
    EXPECT_EQ(G_keyEvent, 3);
    G_keyEvent = 0;
    Send();
    EXPECT_EQ(G_knobRight.detents, 1);
}

TEST_F(IopLink, ElevenEmptyPacketsInARowForceAnUpdateTenDoNot) {
    const IOP_PACKET empty{{0, 0, 0, 0}};
    Packets(0, std::vector<IOP_PACKET>(8, empty));
    Send();
    Packets(0, {empty, empty});
    Send();
    EXPECT_EQ(CountOf(Log(), "Forcing PSOC update"), 0);
    EXPECT_EQ(G_iopStats.emptyPackets, 10);
    // An accepted key packet resets the count.
    Packets(0, {Detents(0, 0), empty});
    Send();
    EXPECT_EQ(G_iopStats.emptyPackets, 1);
    Packets(0, std::vector<IOP_PACKET>(8, empty));
    Send();
    Packets(0, {empty, empty});
    Send();
    EXPECT_EQ(CountOf(Log(), "Forcing PSOC update \n"), 1);
    EXPECT_EQ(G_iopStats.emptyPackets, 0);
}

TEST_F(IopLink, LongFramesCarryFourSubBlocksInOrder) {
    Packets(0, {Detents(1, 0)});
    Packets(1, {IopVersionPacket('1', '1')});
    Packets(2, {IopVersionPacket('2', '2'), Detents(1, 0)});
    Packets(3, {Detents(1, 0)});
    G_upTime = 0;
    IopPutAnalogSlot(frame.data() + kIopGroup1Offset + 8, 777);
    Send(kIopFrameLongSize);
    EXPECT_EQ(G_knobRight.detents, 9);  // three detents in one frame, tripled
    EXPECT_EQ(G_NVRam.icVersion[0], '2');
    EXPECT_EQ(GetAnalogValue(TANK_1), 777);
    // Any other length of at least 516 bytes: sub-block 0 only.
    G_knobRight.detents = 0;
    Send(600);
    EXPECT_EQ(G_knobRight.detents, 1);
}

TEST_F(IopLink, PacketCountsOutsideTheSlotsAreLimited) {
    IopPutLe32(frame.data(), 1000);
    for (int i = 0; i < 8; ++i) memcpy(frame.data() + 4 + 8 * i, Detents(1, 0).b, 4);
    memcpy(frame.data() + 4 + 64, Detents(7, 0).b, 4);  // past the slots: never read
    Send();
    EXPECT_EQ(G_knobRight.detents, 24);  // eight detents, tripled
    IopPutLe32(frame.data(), 0xFFFFFFFFu);  // -1
    Send();
    EXPECT_EQ(G_knobRight.detents, 24);
}

TEST_F(IopLink, AVersionPacketIsTakenWhateverItsOtherBytes) {
    Packets(0, {IOP_PACKET{{0x56, '2', 'x', '7'}}});
    Send();
    EXPECT_EQ(G_NVRam.icVersion[0], '2');
    EXPECT_EQ(G_NVRam.icVersion[1], '7');
    EXPECT_EQ(G_iopStats.versionPackets, 1);
    EXPECT_EQ(G_iopStats.badPackets, 0);
}

TEST_F(IopLink, ReferenceCorrection) {
    G_instCal[AIRSPEED] = {0, 1000, 50, 20};
    G_analogChannels[SENSORTEMP].value = 0;
    G_analogChannels[AIRSPEED].offset = 5;
    UpdateAnalogRef(AIRSPEED);
    EXPECT_EQ(G_analogChannels[AIRSPEED].offset, 5);  // no reference reading: unchanged
    G_analogChannels[SENSORTEMP].value = 1100;        // above the cal point: high slope
    UpdateAnalogRef(AIRSPEED);
    EXPECT_EQ(G_analogChannels[AIRSPEED].offset, 50);  // 100 x 50 x 0.01
    G_analogChannels[SENSORTEMP].value = 970;          // below: low slope
    UpdateAnalogRef(AIRSPEED);
    EXPECT_EQ(G_analogChannels[AIRSPEED].offset, 6);   // 30 x 20 x 0.01 = 6
    G_instCal[EGT_1] = {0, 2000, 10, 10};
    G_analogChannels[THRMCPL_TEMP].value = 2015;
    UpdateAnalogRef(EGT_1);
    EXPECT_EQ(G_analogChannels[EGT_1].offset, 2);      // 1.5 rounds away from zero
    G_analogChannels[RPM].offset = 9;
    UpdateAnalogRef(RPM);
    EXPECT_EQ(G_analogChannels[RPM].offset, 0);
}

TEST_F(IopLink, DefaultsOfTheChannelTable) {
    struct Case {
        int ch, inputShift, filterShift, low, high, hold, hwCode, paired;
    };
    const Case cases[] = {
        {0, 0, 4, 500, 32700, 30, 0x87, 44},    {1, 3, 4, 20, 4050, 50, 0xC7, 44},
        {6, 1, 4, 8000, 11500, 50, 0xF7, 44},   {7, 0, 4, 20, 32700, 50, 0xB7, 44},
        {10, 0, 2, 20, 4050, 50, 0xCC00, 44},   {16, 0, 4, 1, 4050, 50, 0x3C00, 44},
        {21, 0, 5, 0, 4095, 50, 0x0C00, 21},    {25, 0, 4, 0, 4095, 50, 0x7C00, 44},
        {29, 0, 5, 5, 4095, 50, 0x9C00, 15},    {39, 0, 5, 5, 4095, 50, 0xAC00, 21},
        {44, 0, 5, 20, 4050, 50, 0x0C00, 44},   {47, 0, 4, 20, 4050, 50, 0x0C00, 47},
    };
    for (const Case& c : cases) {
        const ANALOG_CHANNEL& a = G_analogChannels[c.ch];
        EXPECT_EQ(a.inputShift, c.inputShift) << c.ch;
        EXPECT_EQ(a.filterShift, c.filterShift) << c.ch;
        EXPECT_EQ(a.lowLimit, c.low) << c.ch;
        EXPECT_EQ(a.highLimit, c.high) << c.ch;
        EXPECT_EQ(a.holdLimit, c.hold) << c.ch;
        EXPECT_EQ(a.hwCode, c.hwCode) << c.ch;
        EXPECT_EQ(a.pairedChannel, c.paired) << c.ch;
        EXPECT_EQ(a.accShift, 8);
        EXPECT_EQ(a.converter, c.ch <= 8 ? 2 : 1);
    }
    EXPECT_EQ(GetAnalogValue(-1), 0);
    EXPECT_EQ(GetAnalogValue(48), 0);
}

TEST_F(IopLink, WithoutTheDeviceNodeTheLinkLogsAndStaysClosed) {
    InitPsocLink();
    EXPECT_NE(Log().find("ERROR: Unable to open SPI driver - /dev/qx4spi1.0\n"), std::string::npos);
}
