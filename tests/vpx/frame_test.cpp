// VP-X frames: the bytes of every sender (through the other display, item 24),
// the framer over chunkings, garbage and the ring's end, and the parser's
// rejections with their log limits and counters.
#include <functional>

#include "tests/vpx/vpx_fixture.h"

using namespace vpxtest;

namespace {

struct SenderCase {
    const char* name;
    std::function<void()> send;
    Bytes frame;  // whole frame, check byte included
};

TEST_F(VpxTest, SendersBuildTheirFramesAndItem24CarriesThemIn75Bytes) {
    const std::vector<SenderCase> cases = {
        {"start-up query", [] { VPX_SendStartupQuery(); },
         {0xE7, 0x7E, 0x10, 0x01, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x75}},
        {"device clear pin 5", [] { VPX_SendDeviceClear(5); },
         {0xE7, 0x7E, 0x14, 0x00, 0x00, 0x01, 0x00, 0x01, 0x05, 0x77}},
        {"pin spec", [] { VPX_SendDevSpec(5, 3, 2, 1); }, Frame(0x11, 0, 5, {5, 3, 2, 1})},
        {"spec query system", [] { VPX_SendSpecQuery(253); }, Frame(0x11, 5, 0, {253})},
        {"pin query", [] { VPX_SendPinQuery(7); }, Frame(0x11, 8, 0, {7})},
        {"enable query", [] { VPX_SendEnableQuery(7); }, Frame(0x11, 9, 0, {7, 2})},
        {"power on output 7",
         [] {
             G_vpxSelDevice = 7;
             VPX_SendDevicePower(1);
         },
         Frame(0x13, 0, 0, {7, 1})},
        {"roll trim jog",
         [] {
             G_Vpx.rollJog.active = 1;
             G_Vpx.rollJog.direction = 1;
             VPX_SendTrimJog(29);
         },
         Frame(0x13, 1, 29, {1, 1, 1})},
        {"pitch trim jog",
         [] {
             G_Vpx.pitchJog.axis = 1;
             G_Vpx.pitchJog.active = 1;
             VPX_SendTrimJog(30);
         },
         Frame(0x13, 1, 30, {0, 1, 0})},
        {"flap jog",
         [] {
             G_Vpx.flapJog.active = 1;
             G_Vpx.flapJog.direction = 1;
             VPX_SendFlapJog();
         },
         Frame(0x13, 2, 0, {1, 1})},
        {"wig-wag steady",
         [] {
             G_Vpx.status.steady = 1;
             VPX_SendWigwagOnOff();
         },
         Frame(0x13, 3, 0, {1})},
        {"flap configuration, big-endian words",
         [] {
             G_Vpx.flapCfg = {0xC0, 10, 200, 50, 100, 8, 150, 0x0123, 0x001E};
             VPX_SendFlapCfg();
         },
         Frame(0x11, 3, 0, {0xC0, 10, 200, 50, 100, 8, 150, 0x01, 0x23, 0x00, 0x1E})},
        {"pitch trim configuration, axis bit cleared",
         [] {
             G_Vpx.pitchCfg = {0xC0, 20, 220, 120, 60, 0x0102};
             VPX_SendTrimCfg(30);
         },
         Frame(0x11, 2, 30, {0x40, 20, 220, 120, 60, 0x01, 0x02})},
        {"roll trim configuration, axis bit set",
         [] {
             G_Vpx.rollCfg = {0x40, 1, 2, 3, 40, 300};
             VPX_SendTrimCfg(29);
         },
         Frame(0x11, 2, 29, {0xC0, 1, 2, 3, 40, 0x01, 0x2C})},
        {"wig-wag configuration",
         [] {
             G_Vpx.wigwagCfg = {4, 5, 10, 80};
             VPX_SendWigwagCfg();
         },
         Frame(0x11, 4, 254, {4, 5, 10, 80})},
        {"system configuration",
         [] {
             G_Vpx.systemCfg = {1, 27};
             VPX_SendSystemCfg();
         },
         Frame(0x11, 1, 253, {1, 27})},
    };
    for (const SenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sent().clear();
        c.send();
        ASSERT_EQ(Sent().size(), 1u);
        const Bytes& item = Sent()[0];
        ASSERT_EQ(item.size(), 75u);
        EXPECT_EQ(Bytes(item.begin(), item.begin() + static_cast<std::ptrdiff_t>(c.frame.size())), c.frame);
        for (size_t i = c.frame.size(); i < item.size(); ++i) EXPECT_EQ(item[i], 0) << i;
    }
}

TEST_F(VpxTest, SendersStampTheirTicks) {
    const uint32_t now = GetNowTicks();
    VPX_SendFlapCfg();
    VPX_SendTrimCfg(29);
    VPX_SendTrimCfg(30);
    VPX_SendWigwagCfg();
    VPX_SendSystemCfg();
    VPX_SendFlapJog();
    VPX_SendTrimJog(29);
    for (uint32_t t : {G_Vpx.flapTick, G_Vpx.rollTick, G_Vpx.pitchTick, G_Vpx.wigwagTick, G_Vpx.systemTick,
                       G_Vpx.flapJog.sendTick, G_Vpx.rollJog.sendTick})
        EXPECT_EQ(t, now);
}

TEST_F(VpxTest, PowerCommandsAreLoggedWithTheLabelEvenForAnUnknownDevice) {
    std::strcpy(G_Vpx.dev[7].name, "LANDING");
    G_vpxSelDevice = 7;
    VPX_SendDevicePower(1);
    VPX_SendDevicePower(0);
    G_vpxSelDevice = 5000;  // never a slot: no name, no read past the table
    VPX_SendDevicePower(1);
    const std::string log = Log();
    EXPECT_NE(log.find("INFO: VPX Sending Power ON to Dev LANDING\n"), std::string::npos);
    EXPECT_NE(log.find("INFO: VPX Sending Power OFF to Dev LANDING\n"), std::string::npos);
    EXPECT_NE(log.find("INFO: VPX Sending Power ON to Dev \n"), std::string::npos);
}

// ---- Framer ----------------------------------------------------------

std::vector<Bytes> g_delivered;
void Deliver(uint8_t* msg, int32_t length, int32_t port) {
    g_delivered.emplace_back(msg, msg + length);
    VPX_ParseMsg(msg, length, port);
}

struct FramerCase {
    const char* name;
    Bytes stream;
    std::vector<size_t> pieces;  // sizes of the reads; empty: one read
    std::vector<Bytes> expected;
    int32_t startIndex;  // ring index of the first byte (wrap cases), -1: 0
};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(VpxTest, FramerCutsTheSameFramesWhateverTheChunking) {
    constexpr int kPort = 3;
    const Bytes status = Frame(0x12, 0, 0, {0, 100, 0, 140, 0, 139, 0, 0, 0, 0, 0, 0});
    const Bytes motor = Frame(0x12, 2, 0, Bytes(18, 7));
    Bytes bad = status;
    bad[10] ^= 0x55;
    Bytes big = Frame(0x12, 1, 0, Bytes(100, 1));  // 109 bytes: more than the display holds
    const Bytes falseHeader = {0xE7, 0x7E, 0x12, 0x00};
    const std::vector<FramerCase> cases = {
        {"back to back", Cat({status, motor}), {}, {status, motor}, -1},
        {"one byte at a time", Cat({status, motor}), std::vector<size_t>(status.size() + motor.size(), 1),
         {status, motor}, -1},
        {"split inside the header and payload", Cat({status, motor}), {3, 5, 9, 30}, {status, motor}, -1},
        {"bad then good", Cat({bad, motor}), {}, {motor}, -1},
        {"false header just before a real one", Cat({falseHeader, status}), {}, {status}, -1},
        {"noise between frames", Cat({Bytes{1, 2, 0xE7, 3}, status, Bytes{0x7E, 0xE7}, motor}), {4, 11}, {status, motor},
         -1},
        {"oversize handed over, then a good frame", Cat({big, motor}), {}, {big, motor}, -1},
        {"across the ring's end", Cat({status, motor}), {7, 7, 7, 7, 100}, {status, motor}, kSerialRingSize - 10},
    };
    for (const FramerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSerialState();
        G_Serial[kPort].func = 23;
        G_Serial[kPort].fpMsgParse = Deliver;
        G_SerialFramerState[kPort] = 1;
        if (c.startIndex >= 0) G_SerialRx[kPort].wP = G_SerialRx[kPort].rP = c.startIndex;
        g_delivered.clear();
        std::vector<size_t> pieces = c.pieces.empty() ? std::vector<size_t>{c.stream.size()} : c.pieces;
        size_t at = 0;
        for (size_t n : pieces) {
            n = std::min(n, c.stream.size() - at);
            SerialRxPut(kPort, c.stream.data() + at, static_cast<int32_t>(n));
            VPX_FrameRx(kPort);
            at += n;
        }
        if (at < c.stream.size()) {
            SerialRxPut(kPort, c.stream.data() + at, static_cast<int32_t>(c.stream.size() - at));
            VPX_FrameRx(kPort);
        }
        EXPECT_EQ(g_delivered, c.expected);
    }
}

TEST_F(VpxTest, ReopeningThePortStartsTheFramerAgain) {
    constexpr int kPort = 3;
    G_Serial[kPort].func = 23;
    G_Serial[kPort].fpMsgParse = Deliver;
    g_delivered.clear();
    const Bytes status = Frame(0x12, 0, 0, Bytes(12, 1));
    SerialRxPut(kPort, status.data(), 9);  // a header and one byte, then the port is reopened
    VPX_FrameRx(kPort);
    EXPECT_EQ(G_SerialFramerState[kPort], 0);
    InitUartInt(kPort, 1);  // no device there: the slot and the framer state start again
    EXPECT_EQ(G_SerialFramerState[kPort], 1);
    SerialRxPut(kPort, status.data(), static_cast<int32_t>(status.size()));
    VPX_FrameRx(kPort);
    EXPECT_EQ(g_delivered, std::vector<Bytes>{status});
}

// ---- Parser ------------------------------------------------------------

TEST_F(VpxTest, ParserRejectsWithoutReadingPastTheFrameAndCountsEachKind) {
    G_modules[MOD_VPX].netState = 0;
    Receive(Frame(0x12, 2, 0, Bytes(18, 3)));
    EXPECT_EQ(G_vpxCounters.good, 1u);
    EXPECT_EQ(G_Vpx.lastRxTick, GetNowTicks());

    // A frame claiming 255 payload bytes, only 75 of them held.
    Bytes longFrame = Frame(0x12, 1, 0, Bytes(66, 0));
    longFrame[7] = 255;
    Receive(longFrame);
    EXPECT_EQ(G_vpxCounters.oversize, 1u);
    // Item 24 hands the parser its own 75-byte buffer: the length byte is
    // checked against it, never read past it.
    std::memset(G_Vpx.msg, 0xAB, sizeof G_Vpx.msg);
    G_Vpx.msg[0] = 0xE7;
    G_Vpx.msg[1] = 0x7E;
    G_Vpx.msg[7] = 0xFF;
    VPX_ParseMsg(G_Vpx.msg, 75, 0);
    EXPECT_EQ(G_vpxCounters.oversize, 2u);

    Bytes bad = Frame(0x12, 2, 0, Bytes(18, 3));
    bad.back() ^= 1;
    Receive(bad);
    EXPECT_EQ(G_vpxCounters.badCheck, 1u);
    // Too short or without the header: dropped silently.
    Receive(Bytes{0xE7, 0x7E, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
    Receive(Bytes{0x00, 0x7E, 0x10, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
    // Unknown classes still count as good frames.
    Receive(Frame(0x16, 0, 0, {1}));
    Receive(Frame(0x10, 4, 0, {1}));
    Receive(Frame(0x0F, 0, 0, {1}));
    EXPECT_EQ(G_vpxCounters.unknown, 3u);
    EXPECT_EQ(G_vpxCounters.good, 4u);
    EXPECT_EQ(G_vpxCounters.badCheck, 1u);
    const std::string log = Log();
    EXPECT_NE(log.find("INFO: VPX CRC Not Valid 75 264\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING: VPX_CheckCrc len(75) < msgSize(264)\n"), std::string::npos);
    EXPECT_NE(log.find("WARNING: VPX_CheckCrc crc Fail\n"), std::string::npos);
    EXPECT_NE(log.find("INFO: VPX_ParseMsg: Unknown packet type. Major: 0x16 Minor: 0x00\n"), std::string::npos);

    // At most nine lines of each counter in a run.
    for (int i = 0; i < 30; ++i) Receive(bad);
    const std::string more = Log();
    EXPECT_EQ(Count(more, "INFO: VPX CRC Not Valid") + Count(more, "INFO: VPX_ParseMsg: Unknown"), 9u);
    EXPECT_EQ(Count(more, "WARNING: VPX_CheckCrc"), 9u);
    EXPECT_EQ(G_vpxCounters.badCheck, 31u);
}

TEST_F(VpxTest, CheckOfShortAndEmptyInput) {
    EXPECT_EQ(VPX_CalcCheck(nullptr, 0), 0xFF);
    const Bytes f = Frame(0x10, 1, 0, {2, 1, 5});
    EXPECT_EQ(VPX_CheckCrc(f.data(), static_cast<int32_t>(f.size())), 1);
    EXPECT_EQ(VPX_CheckCrc(f.data(), 7), 0);
    EXPECT_EQ(VPX_CheckCrc(f.data(), static_cast<int32_t>(f.size()) - 1), 0);
    EXPECT_EQ(VPX_CheckCrc(f.data(), -1), 0);
}

TEST_F(VpxTest, GoodFramesOfEveryClassAreForwardedByTheDisplayThatOwnsThePort) {
    G_modules[MOD_VPX].netMode = 1;
    G_modules[MOD_VPX].netState = 1;
    for (const Bytes& f : {Frame(0x12, 0, 0, Bytes(12, 0)), Frame(0x13, 1, 0, {1, 1, 0}), Frame(0x16, 0, 0, {9})}) {
        Sent().clear();
        Receive(f);
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(Bytes(Sent()[0].begin(), Sent()[0].begin() + static_cast<std::ptrdiff_t>(f.size())), f);
    }
    Sent().clear();
    Bytes bad = Frame(0x12, 0, 0, Bytes(12, 0));
    bad.back() ^= 1;
    Receive(bad);
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
