// The reader of serial_feed --decode against what the display builds: the
// altitude encoder sentences and the EFIS data packet, whole and in pieces.
#include <gtest/gtest.h>

#include <string>

#include "attitude/airdata_sampling.h"
#include "devices/efis_out.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "tests/core/files_fixture.h"
#include "tools/serial_decode.h"

namespace {

TEST(SerialDecode, AltitudeSentences) {
    struct Case {
        const char* line;
        const char* decoded;
    };
    // The altitude takes five characters, a minus sign included, which is why "ALT 5000" is
    // unknown. The sum is the low byte of all characters before its two hex digits: "#AL
    // +12500T+25" adds up to 0x2D9, so D9. On a mismatch the computed sum follows in brackets.
    const Case cases[] = {
        {"ALT 04990", "ALT altitude 4990 ft"},
        {"ALT -0050", "ALT altitude -50 ft"},
        {"RMS -00050T+251A", "RMS altitude -50 ft sum 1A ok"},
        {"#AL +12500T+25D9", "#AL altitude 12500 ft sum D9 ok"},
        {"#AL +12500T+25D8", "#AL altitude 12500 ft sum D8 bad (D9)"},
        {"$MGL+05000T+250A", "$MGL altitude 5000 ft sum 0A ok"},
        {"ALT 5000", "unknown: ALT 5000"},
    };
    for (const Case& c : cases) EXPECT_EQ(serialdecode::DecodeAltitudeLine(c.line), c.decoded);
    // A stream in pieces: one line per CR.
    std::string buffer, out;
    // The cuts fall inside numbers, and one piece holds the end of a line and the start of the
    // next. What follows the last CR has to stay in the buffer for the next call.
    for (const char* piece : {"ALT 0", "4990\rALT", " 05000\r#AL +0", "5000T+25D6\r"}) {
        buffer += piece;
        serialdecode::DecodeAltitude(buffer, out);
    }
    EXPECT_EQ(out, "ALT altitude 4990 ft\nALT altitude 5000 ft\n#AL altitude 5000 ft sum D6 ok\n");
    EXPECT_TRUE(buffer.empty());
}

class SerialDecodeEfis : public FilesTest {
protected:
    // The instrument and air data values are global, so they are cleared for the tests that
    // follow.
    void TearDown() override {
#if defined(COCKPIT_LAYER_engine)
        ResetEngineState();
#endif
        for (INST_VALUE& v : G_instValue) v = INST_VALUE{};
        G_AirData = AIR_DATA{};
        FilesTest::TearDown();
    }
};

TEST_F(SerialDecodeEfis, PacketsBuiltHereReadBack) {
#if defined(COCKPIT_LAYER_engine)
    ResetEngineState();
#endif
    // Without the engine's reset (a program below the engine), the values an
    // earlier test left go too.
    for (INST_VALUE& v : G_instValue) v = INST_VALUE{};
    G_AirData = AIR_DATA{};
    G_instValue[RPM].value = 24000;
    // Tenths of a degree, rounded to whole ones in the packet: 385.5 reads back as 386, and the
    // -4.6 below as -5.
    G_instValue[CHT_1].value = 3855;
    G_instValue[OAT].value = -46;
    G_instValue[OAT].sensorValid = 1;
    G_AirData.validCount = 40;
    G_AirData.pressAlt = -250;
    G_AirData.baro = 29921;
    G_AirData.vs = 500;
    BuildEfisPacket();
    // Built with its length, as a binary packet may contain zero bytes.
    const std::string packet(reinterpret_cast<const char*>(G_EfisOut.packet), kEfisPacketSize);
    // Five stray bytes and the first 30 of the packet: the decoder must skip the former and keep
    // the latter until the rest arrives.
    std::string buffer = "noise" + packet.substr(0, 30), out;
    serialdecode::DecodeEfis(buffer, out);
    buffer += packet.substr(30) + packet;
    serialdecode::DecodeEfis(buffer, out);
    const std::string line = serialdecode::DecodeEfisPacket(G_EfisOut.packet);
    EXPECT_EQ(out, "skipped 5 bytes\n" + line + "\n" + line + "\n");
    // Searching backwards from position 0 can match only at the start, so this tests how the line
    // begins.
    EXPECT_EQ(line.rfind("EFIS rpm 24000 cht 386 0 0 0 0 0 egt", 0), 0u) << line;
    EXPECT_NE(line.find(" alt -250 ft "), std::string::npos) << line;
    EXPECT_NE(line.find(" vs 500 fpm oat -5 "), std::string::npos) << line;
    EXPECT_NE(line.find(" baro 29.92 marker L "), std::string::npos) << line;
    EXPECT_NE(line.find(" ok"), std::string::npos) << line;
    // One flipped bit is enough to turn the result from ok to bad.
    G_EfisOut.packet[72] ^= 1;
    EXPECT_NE(serialdecode::DecodeEfisPacket(G_EfisOut.packet).find(" bad"), std::string::npos);
}

}  // namespace
