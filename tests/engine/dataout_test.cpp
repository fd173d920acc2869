// The engine data lines of device kind 13: the fixed lines byte for byte, each
// data field from its instruments (values at and past the field widths), and
// the order of the lines on the port over the first 17 headers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/files.h"
#include "devices/serial.h"
#include "engine/dataout.h"
#include "engine/engine.h"
#include "tests/core/files_fixture.h"

namespace {

const std::string kHeader =
    "HDR,AMP1,C1,C2,C3,C4,C5,C6,E1,E2,E3,E4,E5,E6,FF,FQRL,FQRR,FP,MAP,MBUS,OILP,OILT,RPM,TIT,IAT,OAT,";

// The line closed by its byte sum, as a receiver computes it.
std::string Checked(const std::string& head) {
    unsigned sum = 0;
    for (unsigned char c : head) sum += c;
    char tail[8];
    snprintf(tail, sizeof tail, "%04X\r\n", sum & 0xFFFF);
    return head + tail;
}

class EngineDataOut : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ResetEngineState();
        ResetSerialState();
    }
    void TearDown() override {
        ResetEngineState();
        ResetSerialState();
        FilesTest::TearDown();
    }
    static std::string DataLine() {
        BuildEngineDataLine();
        return std::string(G_engOut.dataLine, static_cast<size_t>(G_engOut.dataLength));
    }
};

TEST_F(EngineDataOut, FixedLinesByteForByte) {
    TickAdvanceManual(1234);
    InitEngineDataOutput();
    EXPECT_EQ(G_engOut.active, 1);
    EXPECT_EQ(G_engOut.startTick, GetNowTicks());
    EXPECT_EQ(std::string(G_engOut.cfgLine, static_cast<size_t>(G_engOut.cfgLength)), "CFG,8,8,35,8,8,0320\r\n");
    EXPECT_EQ(std::string(G_engOut.hdrLine, static_cast<size_t>(G_engOut.hdrLength)), kHeader + "17B4\r\n");
    std::string zeros = "DATA,";
    for (int f = 0; f < 25; ++f) zeros += "0000,";
    EXPECT_EQ(DataLine(), Checked(zeros));
}

TEST_F(EngineDataOut, AppendLineCheckKeepsToTheBuffer) {
    char buf[16] = "ABC";  // 0x41 + 0x42 + 0x43 = 0xC6
    EXPECT_EQ(AppendLineCheck(buf, 3), 9);
    EXPECT_EQ(std::string(buf, 9), "ABC00C6\r\n");
    // High bytes count unsigned; the sum wraps at 65536.
    std::string big(300, '\xFF');  // 300 x 255 = 76500 = 0x12AD4
    big.resize(310);
    EXPECT_EQ(AppendLineCheck(std::span<char>(big.data(), big.size()), 300), 306);
    EXPECT_EQ(big.substr(300, 6), "2AD4\r\n");
    // No room for the check and its terminator: nothing is appended.
    char tight[9] = "ABC";
    EXPECT_EQ(AppendLineCheck(tight, 3), 0);
    EXPECT_STREQ(tight, "ABC");
    EXPECT_EQ(AppendLineCheck(buf, -1), 0);
}

// Each field from its instruments: the field index (0 AMP1 .. 24 OAT) and its
// four digits.
TEST_F(EngineDataOut, FieldsFromTheirInstruments) {
    struct Case {
        const char* name;
        std::function<void()> set;
        int field;
        const char* digits;
    };
    auto val = [](int32_t n, int32_t v) { G_instValue[n].value = v; };
    auto tank = [](int32_t n, int32_t enable, int32_t size, int32_t v) {
        G_instLimits[n].ENABLE = enable;
        G_instLimits[n].MAX = size;
        G_instValue[n].value = v;
    };
    const std::vector<Case> cases = {
        {"RPM 2400.5 rounds up", [&] { val(RPM, 24005); }, 21, "0961"},
        {"RPM 2400.4 rounds down", [&] { val(RPM, 24004); }, 21, "0960"},
        {"OAT -5.2 in two's complement", [&] { val(OAT, -52); }, 24, "FFFB"},
        {"OAT -5.5 rounds away from zero", [&] { val(OAT, -55); }, 24, "FFFA"},
        {"right tank 2 at 150 of 200", [&] { tank(TANK_2, 1, 200, 150); }, 15, "0EA6"},
        {"no right tank enabled", [&] { tank(TANK_2, 0, 200, 150); }, 15, "0000"},
        {"right tanks 2 and 4, a third", [&] { tank(TANK_2, 1, 200, 100), tank(TANK_4, 1, 100, 0); }, 15, "0683"},
        {"right tanks over their size", [&] { tank(TANK_2, 1, 200, 500); }, 15, "1388"},
        {"right tank below empty", [&] { tank(TANK_2, 1, 200, -10); }, 15, "0000"},
        {"right tank without a size", [&] { tank(TANK_4, 1, 0, 77); }, 15, "004D"},
        {"right tank of negative size", [&] { tank(TANK_2, 1, -200, -150); }, 15, "0EA6"},
        {"right tanks at the ends of int32", [&] { tank(TANK_2, 1, 1, INT32_MAX), tank(TANK_4, 1, INT32_MIN, 0); },
         15, "0000"},
        {"left tanks 1 and 3", [&] { tank(TANK_1, 1, 0, 300), tank(TANK_3, 1, 0, 45); }, 14, "0159"},
        {"left tank 3 disabled", [&] { tank(TANK_1, 1, 0, 300), tank(TANK_3, 0, 0, 45); }, 14, "012C"},
        {"left tanks past 16 bits", [&] { tank(TANK_1, 1, 0, INT32_MAX), tank(TANK_3, 1, 0, INT32_MAX); }, 14, "FFFE"},
        {"AMP1 from the shunt", [&] { val(AMPS_SHUNT, 155), val(AMPS_HALL, 300); }, 0, "0010"},
        {"AMP1 from the Hall sensor when enabled",
         [&] { val(AMPS_SHUNT, 155), val(AMPS_HALL, 300), G_instLimits[AMPS_HALL].ENABLE = 1; }, 0, "001E"},
        {"C1", [&] { val(CHT_1, 3855); }, 1, "0182"},
        {"C6", [&] { val(CHT_6, 3500); }, 6, "015E"},
        {"E1", [&] { val(EGT_1, 14004); }, 7, "0578"},
        {"E6", [&] { val(EGT_6, 14005); }, 12, "0579"},
        {"FF as it stands", [&] { val(FUEL_FLOW, 85); }, 13, "0055"},
        {"FF past 16 bits", [&] { val(FUEL_FLOW, 0x12345); }, 13, "2345"},
        {"FP", [&] { val(FUEL_PSI, 250); }, 16, "00FA"},
        {"MAP", [&] { val(MANIFOLD, 2950); }, 17, "0B86"},
        {"MBUS", [&] { val(VOLTS, 138); }, 18, "008A"},
        {"OILP", [&] { val(OIL_PSI, 655); }, 19, "0042"},
        {"OILT", [&] { val(OIL_TEMP, 1804); }, 20, "00B4"},
        {"TIT", [&] { val(TIT_1, 15005); }, 22, "05DD"},
        {"IAT", [&] { val(CARB_TEMP, -5); }, 23, "FFFF"},
        {"E1 at INT32_MAX", [&] { val(EGT_1, INT32_MAX); }, 7, "CCCD"},
        {"E1 at INT32_MIN", [&] { val(EGT_1, INT32_MIN); }, 7, "3333"},
    };
    for (const Case& c : cases) {
        ResetEngineState();
        c.set();
        const std::string line = DataLine();
        // Every line keeps its form: 25 fields of four upper-case digits and
        // the check of the bytes before it.
        ASSERT_EQ(line.size(), 136u) << c.name << ": " << line;
        EXPECT_EQ(Checked(line.substr(0, 130)), line) << c.name;
        EXPECT_EQ(line.substr(0, 5), "DATA,") << c.name;
        for (int f = 0; f < 25; ++f) {
            const std::string d = line.substr(5 + 5 * static_cast<size_t>(f), 5);
            EXPECT_EQ(d.find_first_not_of("0123456789ABCDEF"), 4u) << c.name << " field " << f << ": " << line;
            EXPECT_EQ(d[4], ',') << c.name;
            if (f == c.field) EXPECT_EQ(d.substr(0, 4), c.digits) << c.name;
            else EXPECT_EQ(d.substr(0, 4), "0000") << c.name << " field " << f;
        }
    }
}

// What the port carries: CFG and HDR ahead of every 15th data line, the
// configuration line only ahead of the first 16 headers; a new set-up starts
// the count again.
TEST_F(EngineDataOut, LinesOnThePort) {
    // The port's slot on a file, which keeps every byte written.
    ASSERT_EQ(FileOpen("/port3.out", kSlotSerial0 + 3, kFileWrite | kFileTrunc, nullptr), 1);
    G_Serial[3].func = 13;
    // Nothing before the port set-up.
    SendEngineDataLines();
    G_EngOutPort = 3;
    InitEngineDataOutput();
    G_instValue[RPM].value = 24005;
    for (int i = 0; i < 17 * 15; ++i) SendEngineDataLines();
    EXPECT_EQ(G_engOut.cfgSent, 16);
    EXPECT_EQ(G_engOut.cycle, 0);
    InitEngineDataOutput();
    SendEngineDataLines();

    const std::string cfg = "CFG,8,8,35,8,8,0320\r\n", hdr = kHeader + "17B4\r\n";
    std::string data = "DATA,";
    for (int f = 0; f < 25; ++f) data += f == 21 ? "0961," : "0000,";
    data = Checked(data);
    std::string expected;
    for (int pass = 0; pass < 17; ++pass) {
        if (pass < 16) expected += cfg;
        expected += hdr;
        for (int i = 0; i < 15; ++i) expected += data;
    }
    expected += cfg + hdr + data;
    FileClose(kSlotSerial0 + 3);
    EXPECT_EQ(testsupport::ReadFile(root_.Path("/port3.out")), expected);
}

}  // namespace
