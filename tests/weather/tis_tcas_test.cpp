// TIS and ARINC TCAS traffic: both framers under any chunking, the TIS
// checksum, stuffing, classes and the mends (no GPS, targets announced but not
// sent); the TCAS word order, fields, intruder cycle and ageing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devices/navdata.h"
#include "tests/weather/traffic_fixture.h"

namespace {
using traffictest::Bytes;
std::vector<std::string> g_msgs;
void Record(uint8_t* msg, int32_t length, int32_t) { g_msgs.emplace_back(reinterpret_cast<char*>(msg), length); }

class TisTcasTest : public TrafficTest {
protected:
    void SetUp() override {
        TrafficTest::SetUp();
        G_Nav.mapSrc = 0;
        NavSource(0)->gpsFlags = 1;
        G_FlightData.lat = 44 * 262144;
        G_FlightData.lon = -71 * 262144;
    }
    void TearDown() override {
        NavSource(0)->gpsFlags = 0;
        TrafficTest::TearDown();
    }
    static std::vector<std::string> Messages(SerialFramerFn framer, const std::string& stream, size_t chunk) {
        ResetSerialState();
        ResetTisState();
        std::memset(G_tcas.synced, 0, sizeof G_tcas.synced);
        G_Serial[2].fpMsgParse = Record;
        g_msgs.clear();
        for (size_t at = 0; at < stream.size(); at += chunk) {
            const std::string part = stream.substr(at, chunk);
            SerialRxPut(2, reinterpret_cast<const uint8_t*>(part.data()), static_cast<int32_t>(part.size()));
            framer(2);
        }
        return g_msgs;
    }
};

// ---- TIS ----

struct TisTarget {
    uint8_t threat, trend, track, range;
    uint16_t bearing;
    int16_t relAlt;  // hundreds of feet
};
std::vector<uint8_t> TisData(uint8_t announced, const std::vector<TisTarget>& targets, uint16_t reference = 0) {
    std::vector<uint8_t> d = {2, 1, announced, 0, static_cast<uint8_t>(reference), static_cast<uint8_t>(reference >> 8), 0, 0};
    for (const TisTarget& t : targets) {
        d.insert(d.end(), {t.threat, t.trend, t.track, t.range, static_cast<uint8_t>(t.bearing),
                           static_cast<uint8_t>(t.bearing >> 8), static_cast<uint8_t>(t.relAlt),
                           static_cast<uint8_t>(static_cast<uint16_t>(t.relAlt) >> 8)});
    }
    return d;
}
std::string TisFrame(uint8_t id, const std::vector<uint8_t>& data) {
    uint8_t out[600];
    const int32_t n = TIS_BuildFrame(id, data.data(), static_cast<int32_t>(data.size()), out, sizeof out);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}
void ParseTis(const std::string& frame) {
    std::string copy = frame + '\0';
    TIS_Parse(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(frame.size()), 2);
}

TEST_F(TisTcasTest, TisFramerGivesTheSameFramesWhateverTheChunking) {
    const std::string a = TisFrame(0x8C, TisData(1, {{0, 1, 2, 16, 0x10, -10}}));  // a stuffed DLE
    const std::string b = TisFrame(0x22, {0x10, 0x10, 0x03});
    const std::string c = TisFrame(0x8C, TisData(0, {}));
    const std::string next = "\x10\x8C";  // a frame is delivered when the next one begins
    const std::string clean = a + b + c + next;
    const std::vector<std::string> want = {a, b, c};
    EXPECT_EQ(Messages(TIS_FindFrame, clean, clean.size()), want);
    EXPECT_EQ(Messages(TIS_FindFrame, clean, 1), want);
    EXPECT_EQ(Messages(TIS_FindFrame, clean, 5), want);
    // Noise before a frame, and between frames after a DLE: a frame ends when
    // a DLE follows its DLE ETX.
    const std::string noisy = "\x01\x02\x03" + a + "\x10\x55\x66" + b + c + next;
    EXPECT_EQ(Messages(TIS_FindFrame, noisy, 1), want);
    EXPECT_EQ(Messages(TIS_FindFrame, noisy, noisy.size()), want);
    EXPECT_EQ(G_tisResyncCount, 2u);
    EXPECT_EQ(Messages(TIS_FindFrame, a, a.size()), std::vector<std::string>{}) << "waits for the next frame";
}

TEST_F(TisTcasTest, TisResyncLineIsLoggedNineTimes) {
    std::string s;
    for (int i = 0; i < 12; ++i) s += "\x10\x55\x66" + TisFrame(0x35, {1});
    Messages(TIS_FindFrame, s + "\x10\x8C", s.size());
    EXPECT_EQ(G_tisResyncCount, 12u);
    EXPECT_EQ(Count(Log(), "tossed for resync"), 9u);
}

TEST_F(TisTcasTest, TisTargetsAreDecodedWithTheirClasses) {
    G_modules[MOD_TRAFFIC].netMode = NET_RCV;
    G_modules[MOD_TRAFFIC].netState = 2;
    ParseTis(TisFrame(0x8C, TisData(4, {{0, 1, 2, 47, 90, -10}, {0, 2, 0, 48, 90, -10}, {1, 0, 7, 200, 0, 50},
                                          {0, 3, 1, 8, 355, 11}}, 10)));
    const TRAFFIC_BLOCK& b = G_trafficTis;
    ASSERT_EQ(b.count, 4);
    EXPECT_EQ(b.status1, 2);
    EXPECT_EQ(b.status2, 1);
    EXPECT_EQ(b.time, GetNowTicks());
    EXPECT_EQ(b.targets[0].range, 587);
    EXPECT_EQ(b.targets[0].flags, kTrafficProximate | 1u) << "5.9 NM, 1000 ft below";
    EXPECT_EQ(b.targets[1].flags, kTrafficOther | 2u) << "6.00 NM";
    EXPECT_EQ(b.targets[2].flags, kTrafficAdvisory) << "a threat whatever the range";
    EXPECT_EQ(b.targets[3].flags, kTrafficProximate) << "trend 3 is none";
    EXPECT_EQ(b.targets[0].bearing, 1000);
    EXPECT_EQ(b.targets[3].bearing, 3650) << "not reduced";
    EXPECT_EQ(b.targets[0].track, 900);
    EXPECT_EQ(b.targets[2].relAlt, 5000);
    EXPECT_EQ(b.targets[0].altitude, -10000);
    EXPECT_GT(b.targets[0].lon, G_FlightData.lon) << "east of the own ship";
    EXPECT_EQ(G_modules[MOD_TRAFFIC].netState, 1);
    EXPECT_EQ(G_modules[MOD_TRAFFIC].tick[4], 0u);
    EXPECT_NE(Log().find("INFO: Serial Data Recvd on Port:2 switch to SERIAL\n"), std::string::npos);
}

TEST_F(TisTcasTest, TisLimitsCountAndDecodesOnlyTargetsThatArrived) {
    std::vector<TisTarget> many(25, TisTarget{0, 0, 0, 16, 0, 5});
    ParseTis(TisFrame(0x8C, TisData(25, many)));
    EXPECT_EQ(G_trafficTis.count, 20);
    ParseTis(TisFrame(0x8C, TisData(6, {{0, 0, 0, 16, 0, 5}, {0, 0, 0, 16, 0, 5}})));
    EXPECT_EQ(G_trafficTis.count, 2) << "announced but not sent";
    EXPECT_EQ(G_trafficTis.targets[2].range, 0);
    // No valid GPS on the map source: no targets, and none counted.
    NavSource(0)->gpsFlags = 0;
    ParseTis(TisFrame(0x8C, TisData(2, {{0, 0, 0, 16, 0, 5}, {0, 0, 0, 16, 0, 5}})));
    EXPECT_EQ(G_trafficTis.count, 0);
    EXPECT_EQ(G_trafficTis.time, GetNowTicks());
}

TEST_F(TisTcasTest, TisBadChecksumAndOversizeFramesAreDropped) {
    std::string bad = TisFrame(0x8C, TisData(1, {{0, 0, 0, 16, 0, 5}}));
    bad[bad.size() - 3] ^= 0x01;
    for (int i = 0; i < 11; ++i) ParseTis(bad);
    EXPECT_EQ(Count(Log(), "TRAFFIC: bgc "), 5u) << "a line noise could repeat without end: five times a run";
    EXPECT_EQ(G_trafficTis.count, 0);
    ParseTis(TisFrame(0x8C, std::vector<uint8_t>(255, 0x10)));
    EXPECT_EQ(G_trafficTis.time, 0u) << "260 bytes or more";
    ParseTis(TisFrame(0x35, TisData(1, {{0, 0, 0, 16, 0, 5}})));
    EXPECT_EQ(G_trafficTis.time, 0u) << "another identifier";
}

TEST_F(TisTcasTest, TisRequestFrameIsStuffedAndSummed) {
    uint8_t out[32];
    const uint8_t data[] = {0x10, 0x01};
    const int32_t n = TIS_BuildFrame(0x06, data, 2, out, sizeof out);
    EXPECT_EQ(Bytes(out, static_cast<size_t>(n)), Bytes({0x10, 0x06, 0x02, 0x10, 0x10, 0x01, 0xE7, 0x10, 0x03}));
    TIS_TestTargets(5);
    EXPECT_EQ(G_trafficTis.count, 3);
    EXPECT_EQ(G_trafficTis.targets[0].bearing, 100);
    EXPECT_EQ(G_trafficTis.targets[1].flags & 0xF0u, kTrafficProximate);
}

// ---- TCAS ----

uint32_t Word(uint8_t label, uint32_t slot, uint32_t ssm) { return label | slot << 10 | ssm << 29; }
uint32_t RangeWord(uint32_t slot, uint32_t range, uint32_t ssm = 3) { return Word(26, slot, ssm) | (range & 0x7FF) << 18; }
uint32_t AltWord(uint32_t slot, int32_t hundreds, uint32_t trend, uint32_t ssm = 3) {
    return Word(154, slot, ssm) | trend << 19 | (static_cast<uint32_t>(hundreds) & 0xFF) << 21;
}
// raw: the signed 10-bit bearing field, 1023 = 180 degrees.
uint32_t BrgWord(uint32_t slot, int32_t raw, uint32_t threat, uint32_t ssm = 3) {
    return Word(90, slot, ssm) | threat << 15 | (static_cast<uint32_t>(raw) & 0x7FF) << 18;
}
std::string Line(uint32_t w) {
    char text[16];
    snprintf(text, sizeof text, "%08X\r\n", TCAS_HexFromWord(w));
    return text;
}
void ParseLine(const std::string& line) {
    std::string copy = line + '\0';
    TCAS_Parse(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(line.size()), 2);
}

TEST_F(TisTcasTest, TcasWordOrderLabelsAndFields) {
    for (uint32_t h : {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0x80000001u, 0x0001C000u})
        EXPECT_EQ(TCAS_HexFromWord(TCAS_WordFromHex(h)), h);
    EXPECT_EQ(TCAS_WordFromHex(0x80000000u), 1u) << "h bit 31 is the label's bit 0";
    EXPECT_EQ(TCAS_WordFromHex(0x00010000u), 0x80000000u);
    EXPECT_EQ(TCAS_WordFromHex(0x00020000u), 0x20000000u);
    const std::pair<int32_t, uint8_t> labels[] = {{32, 26}, {232, 154}, {132, 90}, {301, 193}, {13, 11}, {367, 247}, {377, 255}};
    for (const auto& [octal, byte] : labels) EXPECT_EQ(TCAS_LabelByte(octal), byte) << octal;
    EXPECT_EQ(TCAS_ReverseByte(0x01), 0x80);
    EXPECT_EQ(TCAS_ReverseByte(0xB4), 0x2D);
    struct FieldCase {
        uint32_t w;
        bool isSigned;
        int n;
        double full;
        int32_t want;
    };
    const FieldCase fields[] = {
        {AltWord(0, -1, 0), true, 7, 12700.0, -100},  {AltWord(0, 127, 0), true, 7, 12700.0, 12700},
        {RangeWord(0, 2047), false, 11, 12793.75, 12794}, {RangeWord(0, 16), false, 11, 12793.75, 100},
        {BrgWord(0, -341, 0), true, 10, 1800.0, -600},
        {BrgWord(0, 1023, 0), true, 10, 1800.0, 1800},
    };
    for (const FieldCase& c : fields)
        EXPECT_EQ(c.isSigned ? TCAS_SignedField(c.w, c.n, c.full) : TCAS_UnsignedField(c.w, c.n, c.full), c.want);
}

TEST_F(TisTcasTest, TcasFramerSynchronisesOnTheFirstLineEndAndIgnoresChunking) {
    const std::string a = Line(RangeWord(1, 16)), b = Line(AltWord(1, 5, 1)), c = Line(0);
    const std::string stream = "000000\r\n" + a + b + c;
    const std::vector<std::string> want = {a, b, c};
    EXPECT_EQ(Messages(TCAS_FindFrame, stream, stream.size()), want);
    EXPECT_EQ(Messages(TCAS_FindFrame, stream, 1), want);
    EXPECT_EQ(Messages(TCAS_FindFrame, stream, 3), want);
    EXPECT_EQ(Messages(TCAS_FindFrame, a + b, 4), std::vector<std::string>{b}) << "the first line only synchronises";
}

TEST_F(TisTcasTest, TcasBadLinesAreCountedAndLoggedNineTimes) {
    for (int i = 0; i < 6; ++i) ParseLine("0000\r\n");
    for (int i = 0; i < 6; ++i) ParseLine("0000abcd\r\n");
    EXPECT_EQ(G_tcas.badLines, 12u);
    EXPECT_EQ(Count(Log(), "DEBUG: ARINC_TCAS Invalid Message Size 6\n"), 6u);
    EXPECT_EQ(Count(Log(), "DEBUG: ARINC_TCAS Invalid Message Content <a>\n"), 3u);
    ParseLine(Line(0));
    EXPECT_EQ(G_tcas.dataFlag, 0) << "label 0 is ignored";
}

TEST_F(TisTcasTest, TcasIntruderCycleBuildsTheBlockAndAgesIt) {
    ParseLine(Line(RangeWord(3, 16)));
    ParseLine(Line(AltWord(3, -10, 2)));
    ParseLine(Line(BrgWord(3, 341, 3)));
    ParseLine(Line(RangeWord(5, 32)));
    ParseLine(Line(AltWord(5, 10, 1)));
    ParseLine(Line(BrgWord(5, 0, 5, 1)));  // SSM 1: left out
    ParseLine(Line(RangeWord(7, 64)));
    ParseLine(Line(AltWord(7, 0, 0)));
    ParseLine(Line(BrgWord(7, -341, 5)));  // threat 5: no class bit
    EXPECT_EQ(G_modules[MOD_TRAFFIC].tick[4], 2u);
    EXPECT_EQ(Count(Log(), "INFO: Serial Data Recvd on TCAS port switch to SERIAL\n"), 1u);
    ParseLine(Line(Word(247, 0, 0) | 3u << 24));
    ASSERT_EQ(G_tcas.count, 2);
    const TRAFFIC_BLOCK& b = G_trafficTcas;
    ASSERT_EQ(b.count, 2);
    EXPECT_EQ(b.status1, 4);
    EXPECT_EQ(b.status2, 0);
    EXPECT_EQ(b.targets[0].range, 100);
    EXPECT_EQ(b.targets[0].relAlt, -1000);
    EXPECT_EQ(b.targets[0].bearing, 600);
    EXPECT_EQ(b.targets[0].track, -1);
    EXPECT_EQ(b.targets[0].flags, kTrafficProximate | 2u);
    EXPECT_EQ(b.targets[1].flags, 0u);
    EXPECT_EQ(b.targets[1].bearing, -600);
    // Cycles stop: degraded from 5 s, gone after 10 s; own words do not bring them back.
    TickAdvanceManual(163841);
    TCAS_AgeTargets();
    EXPECT_EQ(b.count, 2);
    EXPECT_NE(b.targets[0].flags & kTrafficDegraded, 0u);
    TickAdvanceManual(163840);
    TCAS_AgeTargets();
    EXPECT_EQ(b.count, 0);
    ParseLine(Line(Word(193, 0, 3)));
    EXPECT_EQ(G_trafficTcas.count, 0);
    EXPECT_EQ(G_trafficTcas.status1, 4);
}
}  // namespace
