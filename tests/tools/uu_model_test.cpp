// The emulator's 'UU' model on the manual clock: attitude packets at the rate
// with the status word asked for, the bad frames on request, the checked "GD"
// aiding, the acknowledgements the alignment page waits for, the "GP"
// answers, and silence while the AHRS power pin reads 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/ahrs_sim/uu_model.h"

namespace {

using ahrssim::Uu;
using ahrssim::UuOptions;
using ahrssim::UuPacket;

// The packets in a stream, with the bytes outside packets counted.
std::vector<std::string> Packets(const std::string& s, int* junk = nullptr) {
    // The scan reads the way a receiver would. At a "UU" it trusts the length byte and takes the
    // whole packet without checking the CRC, and anywhere else it drops one byte and tries again.
    std::vector<std::string> out;
    size_t at = 0;
    int j = 0;
    // Seven bytes is the shortest packet: two of preamble, two of type, one of length and two of
    // CRC, around an empty payload.
    while (at + 7 <= s.size()) {
        if (s[at] != 'U' || s[at + 1] != 'U') {
            ++at, ++j;
            continue;
        }
        const size_t n = static_cast<uint8_t>(s[at + 4]);
        // A packet cut off at the end of the stream stops the scan, and its bytes are not counted
        // as junk.
        if (at + n + 7 > s.size()) break;
        out.push_back(s.substr(at, n + 7));
        at += n + 7;
    }
    if (junk) *junk = j;
    return out;
}
bool CrcOk(const std::string& p) {
    // The CRC covers type, length and payload but not the preamble, hence n + 3 bytes from offset
    // 2, and it is sent high byte first. The string must hold at least 7 bytes, which Packets
    // guarantees.
    const size_t n = p.size() - 7;
    const uint16_t crc = ahrssim::UuCrc(p.substr(2, n + 3));
    return p[n + 5] == static_cast<char>(crc >> 8) && p[n + 6] == static_cast<char>(crc & 0xFF);
}
// The offset counts from the preamble, so the payload starts at 5. The cast to 16 bits restores
// the sign: bytes FC 72 read as -910.
int Word(const std::string& p, size_t at) { return static_cast<int16_t>((static_cast<uint8_t>(p[at]) << 8) | static_cast<uint8_t>(p[at + 1])); }
std::string Be(int v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }

TEST(UuModel, AttitudePacketsAtTheRateWithTheStatusWord) {
    UuOptions o;
    o.roll = 20;
    o.pitch = -5;
    o.status = 0x4001;
    Uu unit(o);
    unit.Step(0);
    unit.Step(1000);
    const std::vector<std::string> p = Packets(unit.Output());
    ASSERT_EQ(p.size(), 26u);  // at 0 ms and every 40 ms through 1000
    for (const std::string& a : p) {
        EXPECT_EQ(a.substr(2, 3), std::string("AU\x2a"));
        EXPECT_TRUE(CrcOk(a));
    }
    // Angles are scaled so that a full circle is 65536: 20 * 65536 / 360 = 3640.9, rounded to
    // 3641.
    EXPECT_EQ(Word(p[0], 5), 3641);    // 20 degrees
    EXPECT_EQ(Word(p[0], 7), -910);    // -5 degrees
    EXPECT_EQ(Word(p[0], 41), 0x4001);
}

TEST(UuModel, BadFramesOnRequest) {
    UuOptions o;
    o.badCrcEvery = 2;
    o.noiseEvery = 5;
    o.falsePreambleEvery = 10;
    Uu unit(o);
    unit.Step(0);
    // At 40 ms spacing the packets fall at 0 through 360 ms, and the eleventh, due at 400, is not
    // reached.
    unit.Step(396);  // ten packets
    int junk = 0;
    const std::vector<std::string> p = Packets(unit.Output(), &junk);
    int bad = 0, qq = 0;
    for (const std::string& a : p) {
        // The false preamble shows up as a packet of type QQ and is counted apart, so it does not
        // add to the bad CRCs.
        if (a.substr(2, 2) == "QQ") ++qq;
        else if (!CrcOk(a)) ++bad;
    }
    EXPECT_EQ(bad, 4);  // the fifth follows the false preamble, which swallows its start
    EXPECT_EQ(qq, 1);
    EXPECT_GE(junk, 16);  // two runs of noise
}

TEST(UuModel, AidingCheckedAndLogged) {
    Uu unit(UuOptions{});
    unit.Step(0);
    std::string gd = UuPacket("GD", std::string(1, '\1') + Be(6585) + std::string(8, '\0'));
    unit.Feed(gd);
    // The last byte belongs to the CRC, so the payload stays intact and only the check can reject
    // the packet.
    gd.back() = static_cast<char>(gd.back() ^ 1);
    unit.Feed(gd);
    EXPECT_EQ(unit.aidingGood(), 1);
    EXPECT_EQ(unit.badPackets(), 1);
    const std::vector<std::string> log = unit.TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("GD ok: airspeed 100.0 kt, air data valid"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("GD: bad CRC"), std::string::npos) << log[1];
}

TEST(UuModel, AcknowledgesTheAlignmentAndAnswersRequests) {
    UuOptions o;
    o.rateHz = 1;
    o.taxiSeconds = 3;
    Uu unit(o);
    unit.Step(0);
    // Output hands over what has gathered and empties it, so each later call to types sees only
    // the replies since the one before.
    unit.Output();
    // These commands are spelled out with their CRC bytes, so they test the model's check
    // independently of UuPacket.
    const uint8_t level1[] = {0x55, 0x55, 0x53, 0x46, 0x05, 0x01, 0x00, 0x17, 0x00, 0x00, 0xB1, 0x42};
    const uint8_t start[] = {0x55, 0x55, 0x57, 0x43, 0x02, 0x00, 0x0C, 0xD9, 0x84};
    const uint8_t end[] = {0x55, 0x55, 0x57, 0x43, 0x02, 0x00, 0x0E, 0xF9, 0xC6};
    auto types = [&unit] {
        std::string t;
        for (const std::string& p : Packets(unit.Output()))
            if (p.substr(2, 2) != "AU") t += p.substr(2, 2) + (CrcOk(p) ? " " : "! ");
        return t;
    };
    unit.Feed(std::string(reinterpret_cast<const char*>(level1), sizeof level1));
    EXPECT_EQ(types(), "SF ");
    unit.Feed(std::string(reinterpret_cast<const char*>(start), sizeof start));
    EXPECT_EQ(types(), "WC ");
    // The alignment started at time 0 with taxiSeconds at 3, so nothing but attitude may appear
    // before 3000 ms.
    unit.Step(2900);
    EXPECT_EQ(types(), "");
    unit.Step(3000);
    EXPECT_EQ(types(), "CD ");
    unit.Feed(std::string(reinterpret_cast<const char*>(end), sizeof end));
    EXPECT_EQ(types(), "WC CB ");
    // One Feed may carry several packets. A request for an unknown type is answered by a packet
    // whose type is two 0x15 bytes.
    unit.Feed(UuPacket("GP", "T1") + UuPacket("GP", "F7") + UuPacket("GP", "XX"));
    EXPECT_EQ(types(), "T1 F7 \x15\x15 ");
}

TEST(UuModel, SilentWhileThePowerPinReadsZero) {
    testsupport::TempRoot root;
    ASSERT_EQ(system(("mkdir -p " + root.Path("/sys/class/gpio/gpio180")).c_str()), 0);
    const std::string pin = root.Path("/sys/class/gpio/gpio180/value");
    ASSERT_TRUE(testsupport::WriteFile(pin, "0\n"));
    UuOptions o;
    // The model gets the directory above /sys/class, so that it reads the same pin file the test
    // writes.
    o.root = pin.substr(0, pin.find("/sys/class/"));
    Uu unit(o);
    unit.Step(0);
    unit.Step(1000);
    unit.Feed(UuPacket("GP", "T1"));
    EXPECT_EQ(unit.Output(), "");
    ASSERT_TRUE(testsupport::WriteFile(pin, "1\n"));
    unit.Step(1100);
    // Exactly one packet shows that neither the attitude packets missed while the pin read 0 nor
    // the T1 request is made up for later.
    EXPECT_EQ(Packets(unit.Output()).size(), 1u);
}

// The spoilt-packet options are named and counted as for the other models:
// without a count every packet is spoilt.
TEST(UuModel, SpoiltPacketOptionsTakeAnOptionalCount) {
    struct Case {
        const char* arg;
        bool ok;
        int crc, preamble, noise;
    } const cases[] = {
        {"--bad-checksums", true, 1, 0, 0},   {"--bad-checksums=5", true, 5, 0, 0},
        {"--false-preamble=3", true, 0, 3, 0}, {"--noise", true, 0, 0, 1},
        {"--noise=0", false, 0, 0, 0},        {"--bad-checksums=x", false, 0, 0, 0},
        {"--bad-crc-every=2", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Fresh options for each case keep counts from carrying over, so the zeros also prove that
        // an option leaves the other two counts alone.
        UuOptions o;
        std::string error;
        EXPECT_EQ(ahrssim::ParseUuOption(c.arg, &o, &error), c.ok) << c.arg;
        if (!c.ok) continue;
        EXPECT_EQ(o.badCrcEvery, c.crc) << c.arg;
        EXPECT_EQ(o.falsePreambleEvery, c.preamble) << c.arg;
        EXPECT_EQ(o.noiseEvery, c.noise) << c.arg;
    }
}

}  // namespace
