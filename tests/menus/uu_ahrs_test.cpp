// The 'UU'-packet AHRS on port 0: the CRC, the framer on the ring under every
// chunking, the settle count, the attitude and its status word, the "GP"
// requests at each hard-failure onset, the "GD" aiding, the handlers' texts
// and counts, and the alignment page driven by the unit's acknowledgements
// on the manual clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "attitude/uu_ahrs.h"
#include "attitude_pages/mag_align.h"
#include "core/files.h"
#include "core/gpio.h"
#include "devices/serial.h"
#include "platform/paths.h"
#include "tests/attitude/attitude_fixture.h"
#include "ui/screen.h"
#include "panel/buttons.h"
#include "ui/softkeys.h"

namespace {

using attitudetest::AttitudeTest;

// Builds a whole packet: "UU", two type characters, a length byte, the payload, then the CRC with
// its high byte first. The CRC covers type, length and payload but not the preamble. An empty
// payload gives 7 bytes, and 255 is the longest that the length byte can state.
std::string Packet(const std::string& type, const std::string& payload, bool badCrc = false) {
    std::string body = type + static_cast<char>(payload.size()) + payload;
    uint16_t crc = CalcAhrs525Crc(reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()));
    // Flips the lowest bit of both CRC bytes, so the CRC is wrong whatever the payload while the
    // framing stays intact.
    if (badCrc) crc ^= 0x0101;
    return "UU" + body + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF);
}

// Two bytes, high byte first. Negative values come out in two's complement: -16384 becomes C0 00.
std::string Be(int v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }

// An attitude packet: raw roll, pitch, heading, accelerations and unit status.
std::string Au(int roll, int pitch, int heading, int u, int accZ = 0, bool badCrc = false) {
    // The payload is 42 bytes: acceleration Z sits at offset 16 and the unit status at 36, so the
    // packet is 49 bytes long. The ring and chunk tests depend on that length.
    std::string p = Be(roll) + Be(pitch) + Be(heading) + Be(0) + Be(0) + Be(0) + Be(0) + Be(0) + Be(accZ);
    p += std::string(18, '\0') + Be(u) + std::string(4, '\0');
    return Packet("AU", p, badCrc);
}

// Fixture with the unit on port 0. Received bytes are put straight into the ring and the framer is
// called by hand, without the dispatcher. Requests go out through the port's file slot to an
// ordinary file, which the tests read back.
class UuTest : public AttitudeTest {
protected:
    void SetUp() override {
        AttitudeTest::SetUp();
        ResetSerialState();
        ResetUuState();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        // An ordinary file in place of a device keeps all that was written, so Sent() can pick out
        // the new part by its offset.
        ASSERT_TRUE(testsupport::WriteFile(root.Path("/dev/uu"), ""));
        ASSERT_TRUE(FileOpen("/dev/uu", kSlotSerial0, kFileWrite, nullptr));
        testsupport::MakeGpioPins(root);
        SERIAL_PORT& p = G_Serial[0];
        p.func = 1;
        p.fileSlot = kSlotSerial0;
        p.fpFramer = FrameAhrs525Msg;
        G_AhrsPort = 0;
        G_AhrsModel = 2;
        G_MagAlignStep = 0;
    }
    void TearDown() override {
        FileClose(kSlotSerial0);
        ResetSerialState();
        ResetUuState();
        AttitudeTest::TearDown();
    }
    // Appends the bytes to port 0's ring and runs the framer once. A partial packet stays pending,
    // so a later call can complete it.
    static void Feed(const std::string& bytes) {
        SerialRxPut(0, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        FrameAhrs525Msg(0);
    }
    // Pretends the settle packets have already come, so the next good attitude packet is shown.
    // Tests that aren't about the settle count call this first.
    static void Settled() { G_UuState.auCount = kUuSettlePackets; }
    // What the display wrote since the last call.
    std::string Sent() {
        const std::string all = testsupport::ReadFile(root.Path("/dev/uu"));
        const std::string out = all.substr(sentAt_);
        sentAt_ = all.size();
        return out;
    }
    size_t sentAt_ = 0;
};

std::string Bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// The stored command packets are checked against the same CRC routine: skipping the 2 preamble
// bytes and leaving out the 2 CRC bytes gives 8 covered bytes of a 12-byte leveling packet and 5
// of a 9-byte calibration packet.
TEST(UuCrc, KnownValues) {
    struct Case {
        std::string bytes;
        uint16_t crc;
    };
    const Case cases[] = {
        {"123456789", 0xE5CC},
        {Bytes(kUuLevel1 + 2, 8), 0xB142},
        {Bytes(kUuLevel2 + 2, 8), 0x9D73},
        {Bytes(kUuCalStart + 2, 5), 0xD984},
        {Bytes(kUuCalEnd + 2, 5), 0xF9C6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcAhrs525Crc(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int32_t>(c.bytes.size())),
                  c.crc);
    }
    // With no bytes the result is the CRC's starting value, and the null pointer isn't read.
    EXPECT_EQ(CalcAhrs525Crc(nullptr, 0), 0x1D0F);
}

TEST_F(UuTest, ZeroLengthPacketIsCompleteAfterSevenBytes) {
    const std::string p = Packet("ZZ", "");
    ASSERT_EQ(p.size(), 7u);
    Feed(p.substr(0, 6));
    // Six bytes hold everything but the last CRC byte, so nothing may be handled yet. The seventh
    // completes the packet and sends the framer back to hunting.
    EXPECT_EQ(G_UuRun.unknownTypes, 0u);
    Feed(p.substr(6));
    EXPECT_EQ(G_UuRun.unknownTypes, 1u);
    EXPECT_EQ(G_UuState.frame[0].hunting, 1);
}

// The third 'U' counts as the first type byte. Start stays at ring index 100, where the first pair
// began, and doesn't slide on to 101.
TEST_F(UuTest, ThreeUsStartThePacketAtTheFirstPair) {
    G_SerialRx[0].rP = G_SerialRx[0].wP = 100;
    Feed("UUU");
    EXPECT_EQ(G_UuState.frame[0].hunting, 0);
    EXPECT_EQ(G_UuState.frame[0].start, 100);
    EXPECT_EQ(G_UuState.frame[0].count, 3);
}

// The settle count is 74 packets, and those with a bad CRC count toward it too: after 74 bad ones
// the next good packet is shown at once. Its raw roll 0x1000 is 4096/32768 of 180 degrees, which
// is 22.5 degrees or 225 tenths.
TEST_F(UuTest, SeventyFifthAttitudePacketIsTheFirstShown) {
    for (bool bad : {false, true}) {
        SCOPED_TRACE(bad);
        ResetUuState();
        // Clears the valid count of 40 left by the first pass, which would otherwise fail the
        // check for 0 in the second.
        G_Ahrs = {};
        for (int i = 0; i < kUuSettlePackets; ++i) Feed(Au(0, 0, 0, 0x4000, 0, bad));
        EXPECT_EQ(G_Ahrs.validCount, 0);
        EXPECT_EQ(G_UuRun.badCrc, bad ? 74u : 0u);
        Feed(Au(0x1000, 0, 0, 0x4000));
        EXPECT_EQ(G_Ahrs.validCount, 40);
        EXPECT_EQ(G_Ahrs.kind, 2);
        EXPECT_EQ(G_Ahrs.roll, 225);
    }
    // A power cycle starts the settle again.
    DisableAhrsPower(0);
    Feed(Au(0, 0, 0, 0x4000));
    EXPECT_EQ(G_Ahrs.validCount, 0);
}

// Roll and heading are in tenths of a degree, pitch in hundredths. Raw -16384 is -90 degrees: roll
// -900, but heading wraps to 2700. Fractions go down: roll 1799.9 gives 1799 and pitch -0.55 gives
// -1. Acceleration Z has 1000 added, and raw 3277 adds another 1000. Status bit 0x4000 works in
// reverse: aiding is reported disabled when it is clear.
TEST_F(UuTest, AttitudeFieldsAndStatusWord) {
    struct Case {
        int roll, pitch, heading, accZ, u;
        int32_t expRoll, expPitch, expHeading, expAccZ, expStatus;
    };
    const Case cases[] = {
        {-16384, 8192, -16384, 0, 0x4000, -900, 4500, 2700, 1000, 0},
        {32767, -1, 1, 3277, 0, 1799, -1, 0, 2000, AHRS_BIT_AIDING_DISABLED},
        {0, 0, 0, 0, 0x4001, 0, 0, 0, 1000, AHRS_BIT_HARD_FAILURE},
        {0, 0, 0, 0, 0x4002, 0, 0, 0, 1000, AHRS_BIT_ALGORITHM},
        {0, 0, 0, 0, 0x4004, 0, 0, 0, 1000, AHRS_BIT_ALGORITHM},
        {0, 0, 0, 0, 0x4020, 0, 0, 0, 1000, (1 << 12) | (1 << 13)},
        {0, 0, 0, 0, 0x6000, 0, 0, 0, 1000, AHRS_BIT_MAG_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        Settled();
        G_Ahrs.status = 0;
        Feed(Au(c.roll, c.pitch, c.heading, c.u, c.accZ));
        EXPECT_EQ(G_Ahrs.roll, c.expRoll);
        EXPECT_EQ(G_Ahrs.pitch, c.expPitch);
        EXPECT_EQ(G_Ahrs.heading, c.expHeading);
        EXPECT_EQ(G_Ahrs.accZ, c.expAccZ);
        EXPECT_EQ(G_Ahrs.status, c.expStatus);
        EXPECT_EQ(G_Ahrs.prevStatus, c.u);
    }
}

// The request pair goes out when bit 0 of the unit status turns on, not while it stays on. The
// 0x4000 packet in between ends the failure, so the next 0x4001 is a new onset. Two onsets of two
// requests make 4.
TEST_F(UuTest, HardFailureAsksForDiagnosticsOncePerOnset) {
    Settled();
    auto gp = [](const char* t) { return Packet("GP", t); };
    const std::string pair = gp("T1") + gp("F7");
    Feed(Au(0, 0, 0, 0x4001));
    EXPECT_EQ(Sent(), pair);
    Feed(Au(0, 0, 0, 0x4001));
    EXPECT_EQ(Sent(), "");
    Feed(Au(0, 0, 0, 0x4000));
    Feed(Au(0, 0, 0, 0x4001));
    EXPECT_EQ(Sent(), pair);
    EXPECT_EQ(G_UuRun.requests, 4u);
    EXPECT_EQ(pair.size(), 18u);
}

TEST_F(UuTest, BadCrcAttitudeLoggedOnceASecondAndCounted) {
    Settled();
    for (int i = 0; i < 3; ++i) Feed(Au(0, 0, 0, 0x4000, 0, true));
    EXPECT_EQ(CountOf(Log(), "AHRS: Bad CRC AU: pkt="), 1);
    // 32768 ticks are one second, which lets the next line through. The count of bad packets isn't
    // limited that way: it reaches 4 with two lines logged.
    TickAdvanceManual(32768);
    Feed(Au(0, 0, 0, 0x4000, 0, true));
    EXPECT_EQ(CountOf(Log(), "AHRS: Bad CRC AU: pkt="), 2);
    EXPECT_EQ(G_UuRun.badCrc, 4u);
    EXPECT_EQ(G_Ahrs.validCount, 0);
}

// The payload is a validity byte, the speed and eight zero bytes. Airspeed comes in tenths of a
// knot and leaves in 1/128 m/s: 250 is 12.861 m/s, times 128 is 1646. Below 25.0 knots the speed
// is 0, and a speed too large for 16 bits is held at 65535.
TEST_F(UuTest, AidingPacket) {
    struct Case {
        int32_t tas, valid;
        uint8_t oatValid;
        int expValid, expSpeed;
    };
    const Case cases[] = {
        {249, 40, 1, 1, 0},        // 24.9 kt: no speed, validity still follows the air data
        {250, 40, 1, 1, 1646},     // 25.0 kt = 12.861 m/s
        {1000, 40, 0, 0, 0},       // OAT invalid: no speed under a flag of 0
        {1000, 0, 1, 0, 0},        // air data invalid: no speed of theirs either
        {2000000, 40, 1, 1, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tas);
        G_AirData.tas = c.tas;
        G_AirData.validCount = c.valid;
        G_AirData.oatValid = c.oatValid;
        SendAhrsAiding(0);
        const std::string payload = std::string(1, static_cast<char>(c.expValid)) + Be(c.expSpeed) + std::string(8, '\0');
        EXPECT_EQ(Sent(), Packet("GD", payload));
    }
}

// The acknowledgement handlers add one to the alignment step, whichever step it was, and a bad CRC
// leaves it alone. The "Got" texts print the new step, while the SF line logs the old one: 6 for a
// step going from 6 to 7.
TEST_F(UuTest, HandlersTextsAndSteps) {
    struct Case {
        std::string packet;
        int32_t stepBefore, stepAfter;
        std::string out, log;
    };
    const Case cases[] = {
        {Packet("CD", Be(0x1234) + std::string(8, '\0')), 12, 13, "13 Got CD:  1234\n", ""},
        {Packet("CB", Be(16384) + Be(-16384)), 15, 16, "16 Got CB:  P=9000  R=-9000\n", ""},
        {Packet("SF", Be(0x0017) + "x"), 6, 7, "", "AHRS: 6 Rcvd SF:  0017\n"},
        {Packet("SF", Be(0x0017) + "x", true), 6, 6, "Bad 525 CRC! file=", ""},
        {Packet("WC", Be(0x000C)), 12, 13, "13 Got WC:  000C\n", ""},
        {Packet("WC", Be(0x000C), true), 12, 12, "", ""},
        {Packet("\x15\x15", Be(0x0042)), 3, 3, "15 15 02 00 42 ", "Error pkt: 0042\n"},
        {Packet("T1", std::string(32, 'a')), 3, 3, "", "AHRS: T1: <5555543120"},
        {Packet("T0", std::string(28, 'b')), 3, 3, "", "AHRS: T0: <5555543"},
        {Packet("F7", std::string(134, 'c')), 3, 3, "", "AHRS: F7: <55554637"},
        {Packet("F7", std::string(134, 'c'), true), 3, 3, "", "AHRS: Bad CRC F7: pkt="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packet.substr(2, 2));
        G_MagAlignStep = c.stepBefore;
        const std::string logBefore = Log();
        testing::internal::CaptureStdout();
        Feed(c.packet);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(G_MagAlignStep, c.stepAfter);
        if (c.out.empty()) {
            EXPECT_EQ(out.find("Got"), std::string::npos);
        } else {
            EXPECT_NE(out.find(c.out), std::string::npos) << out;
        }
        const std::string logged = Log().substr(logBefore.size());
        // An expected text starting with "Error" is looked for on standard output, not in the log,
        // even though it stands in the log column.
        if (c.log.rfind("Error", 0) == 0) {
            EXPECT_NE(out.find(c.log), std::string::npos) << out;
        } else if (!c.log.empty()) {
            EXPECT_NE(logged.find(c.log), std::string::npos) << logged;
        }
    }
    // The diagnostic packets: nine lines a run.
    for (int i = 0; i < 12; ++i) Feed(Packet("T1", std::string(32, 'a')));
    // The T1 packet of the table is one of the nine, so eight of these twelve are logged. The T0
    // and F7 lines before them don't use up the allowance of T1.
    EXPECT_EQ(CountOf(Log(), "AHRS: T1: <"), 9);
}

TEST_F(UuTest, ShortKnownPacketsAndLongUnknownOnesAreCountedNotRead) {
    Settled();
    Feed(Packet("AU", Be(1)));
    EXPECT_EQ(G_UuRun.shortPackets, 1u);
    EXPECT_EQ(G_Ahrs.validCount, 0);
    // n = 255 across the ring's end.
    G_SerialRx[0].rP = G_SerialRx[0].wP = kSerialRingSize - 10;
    // The 262 bytes start 10 before the ring's end and stop at index 252. The payload is all 'U',
    // so a framer that looked for a preamble inside a packet would lose its place and miss the
    // attitude packet that follows, which ends at 301.
    Feed(Packet("QQ", std::string(255, 'U')));
    EXPECT_EQ(G_UuRun.unknownTypes, 1u);
    Feed(Au(0x2000, 0, 0, 0x4000));
    EXPECT_EQ(G_Ahrs.roll, 450);
    EXPECT_LT(G_SerialRx[0].rP, 400);
}

// The same stream (noise, two attitude packets, a "UU" inside a payload, a
// false preamble with its packet swallowing the noise after it, then a good
// packet) under every chunking gives the same result.
TEST_F(UuTest, FramerUnderEveryChunking) {
    const std::string a = Au(0x1000, 0, 0, 0x4000);
    const std::string b = Au(0x5555, 0x5555, 0, 0x4000);  // "UU" 30 bytes... and everywhere in the payload
    // The false packet claims 3 payload bytes, "abc", and takes the first two dots as its CRC,
    // leaving two dots as noise. The literal is split after \x03 because "abc" would otherwise be
    // read as more hexadecimal digits.
    const std::string stream = "\x01\x02noise" + a + b + "xyUUQQ\x03" + "abc" + "...." + a;
    struct Chunking {
        const char* name;
        std::vector<size_t> sizes;  // repeated; 0 = all at once
    };
    // The stream is 168 bytes long. The fourth chunking first reads 146, which ends 27 bytes into
    // the last packet.
    const Chunking chunkings[] = {{"byte by byte", {1}}, {"all in one read", {0}}, {"3 and 7", {3, 7}},
                                  {"two frames in one read", {a.size() + 7 + 2 * 45}}, {"odd", {13, 1, 50, 2}}};
    for (const Chunking& c : chunkings) {
        SCOPED_TRACE(c.name);
        ResetSerialState();
        G_Serial[0].func = 1;
        // The wrap falls 30 bytes into the first attitude packet, after the 7 bytes of noise.
        G_SerialRx[0].rP = G_SerialRx[0].wP = kSerialRingSize - 37;  // across the ring's end
        ResetUuState();
        Settled();
        int shown = 0;
        int32_t lastRoll = 0;
        size_t at = 0, k = 0;
        while (at < stream.size()) {
            const size_t want = c.sizes[k++ % c.sizes.size()];
            const size_t n = want == 0 ? stream.size() : std::min(want, stream.size() - at);
            // Cleared before each read, so a count of 40 afterwards means this read showed an
            // attitude. Several packets in one read count once, which is why the number shown is
            // only checked to be at least 1.
            G_Ahrs.validCount = 0;
            Feed(stream.substr(at, n));
            at += n;
            if (G_Ahrs.validCount == 40) {
                ++shown;
                lastRoll = G_Ahrs.roll;
            }
        }
        EXPECT_EQ(G_UuRun.unknownTypes, 1u);  // the false preamble's "QQ"
        EXPECT_EQ(G_UuRun.resyncs, 3u);       // after the noise, "xy" and the false packet
        EXPECT_EQ(G_UuRun.badCrc, 1u);
        EXPECT_EQ(lastRoll, 225);
        EXPECT_GE(shown, 1);
        // Three attitude packets went by but the count rose by one: it stops just past the settle
        // limit.
        EXPECT_EQ(G_UuState.auCount, kUuSettlePackets + 1);
    }
}

// A packet whose CRC ends in 0x55 ('U') right before the next packet: the
// next start is the next packet's own "UU", not the CRC byte and its first 'U'.
TEST_F(UuTest, CrcByteUBeforeAPacketIsNoStart) {
    std::string p;
    // A two-byte payload can produce any 16-bit CRC, so the search is sure to find one with a low
    // byte of 0x55.
    for (int v = 0; v < 65536; ++v) {
        p = Packet("ZZ", Be(v));
        if (p.back() == 'U') break;
    }
    ASSERT_EQ(p.back(), 'U');
    Settled();
    // Starting at the CRC byte would read the type as "UA" and the length as 'U', 85, and so lose
    // the attitude packet. No resync is counted, since no byte lies between the two packets.
    Feed(p + Au(0x1000, 0, 0, 0x4000));
    EXPECT_EQ(G_UuRun.unknownTypes, 1u);
    EXPECT_EQ(G_Ahrs.roll, 225);
    EXPECT_EQ(G_UuRun.resyncs, 0u);
}

// The limit of nine holds for the log lines alone; the resync counter goes on to 12.
TEST_F(UuTest, ResyncLinesNineARun) {
    for (int i = 0; i < 12; ++i) Feed("x" + Packet("ZZ", ""));
    EXPECT_EQ(G_UuRun.resyncs, 12u);
    EXPECT_EQ(CountOf(Log(), "tossed for resync"), 9);
    EXPECT_NE(Log().find("Port:0, 1 tossed for resync eom:"), std::string::npos);
}

// The page and the handlers share the step. The page sends a packet and moves to a waiting step,
// and the acknowledgement moves it on: 5 sends and waits at 6, SF makes it 7, which sends and
// waits at 8. The second SF brings the taxi prompt at 9, where the page stays until the key is
// pressed.
TEST_F(UuTest, AlignmentPageSendsItsPacketsAndFollowsTheAcks) {
    auto frame = [] { UuMagAlignPage(); };
    auto key = [] {
        G_pageId = 17;
        G_menuPath = 42224;
        G_keyEvent = 3;
        HandleScreenEvent();
    };
    frame();
    EXPECT_EQ(G_gpioValues[92], 0);
    key();  // START
    ASSERT_EQ(G_MagAlignStep, 1);
    // Steps 1 to 4 pass one per frame and send nothing; the first leveling packet goes out in the
    // frame that finds step 5.
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(G_MagAlignStep, 5);
    EXPECT_EQ(Sent(), "");
    frame();
    EXPECT_EQ(Sent(), Bytes(kUuLevel1, 12));
    EXPECT_EQ(G_MagAlignStep, 6);
    TickAdvanceManual(32768u * 600);  // no time-out
    frame();
    EXPECT_EQ(G_MagAlignStep, 6);
    Feed(Packet("SF", Be(0x17) + "x"));
    frame();
    EXPECT_EQ(Sent(), Bytes(kUuLevel2, 12));
    EXPECT_EQ(G_MagAlignStep, 8);
    Feed(Packet("SF", Be(0x18) + "x"));
    G_softkeyRefresh = 0;
    frame();
    EXPECT_EQ(G_MagAlignStep, 9);
    EXPECT_EQ(G_softkeyRefresh, 1);
    key();  // CONTINUE: taxi
    EXPECT_EQ(G_gpioValues[92], 1);
    frame();
    EXPECT_EQ(Sent(), Bytes(kUuCalStart, 9));
    EXPECT_EQ(G_MagAlignStep, 12);
    testing::internal::CaptureStdout();
    // WC and CD take the step from 12 to 14, where the next frame sends the end of calibration and
    // waits at 15. WC and CB then bring it to 17. The capture keeps the handlers' printed texts
    // out of the test output.
    Feed(Packet("WC", Be(0x0C)));
    Feed(Packet("CD", std::string(10, '\0')));
    frame();
    EXPECT_EQ(Sent(), Bytes(kUuCalEnd, 9));
    EXPECT_EQ(G_MagAlignStep, 15);
    Feed(Packet("WC", Be(0x0E)));
    Feed(Packet("CB", Be(0) + Be(0)));
    testing::internal::GetCapturedStdout();
    frame();
    EXPECT_EQ(G_MagAlignStep, 17);
    EXPECT_EQ(Sent(), "");
}

TEST_F(UuTest, AlignmentPageExtraAckAndRestart) {
    G_MagAlignStep = 7;
    UuMagAlignPage();
    // Drops the second leveling packet, sent by the frame at step 7, so that the later check sees
    // the calibration start alone.
    Sent();
    testing::internal::CaptureStdout();
    Feed(Packet("SF", Be(0x18) + "x"));
    Feed(Packet("SF", Be(0x18) + "x"));  // one too many: past the taxi prompt
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(G_MagAlignStep, 10);
    UuMagAlignPage();
    EXPECT_EQ(Sent(), Bytes(kUuCalStart, 9));
    ASSERT_EQ(G_MagAlignStep, 12);
    // The softkey while taxiing starts over at step 1, and leveling again.
    G_pageId = 17;
    G_menuPath = 42224;
    G_keyEvent = 3;
    HandleScreenEvent();
    EXPECT_EQ(G_MagAlignStep, 1);
    for (int i = 0; i < 5; ++i) UuMagAlignPage();
    EXPECT_EQ(Sent(), Bytes(kUuLevel1, 12));
}

// The texts and rows depend on the step alone, so no fixture is needed. Steps such as 3 and 18
// give no lines, and their row isn't checked. Steps 16 and 17 differ only in capitals and full
// stops, so the texts must match exactly.
TEST(UuAlignLines, TextsAndRows) {
    struct Case {
        int32_t step;
        std::vector<std::string> texts;
        float firstRow;
    };
    const Case cases[] = {
        {0, {"Mag Align Process.", "Press START to start alignment process."}, 372},
        {3, {}, 0},
        {9, {"Leveling finished.", "Prepare to taxi in a complete circle.", "Press CONTINUE when ready to taxi."}, 372},
        {12, {"Taxi in a circle..."}, 390},
        {16, {"Calibration Completed.", "Please Press Return"}, 372},
        {17, {"Calibration Completed", "Please press Return."}, 372},
        {18, {}, 0},
        {20, {"There was a calibration error", "Please Press Return."}, 372},
    };
    for (const Case& c : cases) {
        UU_ALIGN_LINE lines[3];
        const int n = UuMagAlignLines(c.step, lines);
        // Stops the test on a wrong count, because the loop below would otherwise read past the
        // expected texts.
        ASSERT_EQ(n, static_cast<int>(c.texts.size())) << c.step;
        for (int i = 0; i < n; ++i) EXPECT_EQ(lines[i].text, c.texts[i]);
        if (n > 0) {
            EXPECT_EQ(lines[0].y, c.firstRow);
        }
    }
}

}  // namespace
