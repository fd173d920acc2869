// ARINC adapter link: the frame check, the decoding of the messages into the
// slot's block, the 34-byte output frame read back from the port's device,
// the 5-byte commands and the output schedule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/devices/arinc_fixture.h"

using arinctest::Bnr;
using arinctest::Frame;
using arinctest::RawFrame;
using arinctest::Word;

namespace {
// The search resumes one character past the start of each hit, so overlapping matches would be
// counted separately.
size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A VOR/ILS message: 110.50 MHz, course 90, localizer and glideslope
// deviations, bearing 90, equipment.
std::vector<uint32_t> V1Words() {
    // The frequency word is BCD: the 1 at bit 29 and the 5 at bit 21 read as 110 MHz and 50
    // hundredths. In the angle words 4096 counts are 180 degrees, so 1024 is 45 degrees and 2048
    // is 90. The order matters as much as the labels, because the decoder expects each label at
    // its own position.
    return {Word(034, 1u << 29 | 5u << 21), Bnr(0100, 1024, 12), Bnr(0173, 100, 12),
            Bnr(0174, -256, 12),            Bnr(0222, 2048, 12), Word(0371, 0x11u << 21)};
}

// The field is the sign bit 31 plus the n bits below it, brought down by 31 - n places with the
// sign kept. For n = 12 the shift is 19, so 0x00080000 gives 1 and 0xFFF80000 gives -1; for n = 20
// it is 11, so 0x40000000 gives 524288.
TEST(ArincBnr, FieldsAndSign) {
    struct Case {
        uint32_t word;
        int32_t n, want;
    } cases[] = {
        {0x80000000u, 12, -4096}, {0x7FF80000u, 12, 4095}, {0x00080000u, 12, 1},
        {0xFFF80000u, 12, -1},    {0x40000000u, 20, 524288}, {0x80000000u, 20, -1048576},
    };
    for (const Case& c : cases) EXPECT_EQ(BnrField(c.word, c.n), c.want) << std::hex << c.word << " n " << c.n;
}

TEST_F(ArincTest, VorMessageDecodesByLabelInItsPlace) {
    Feed(Frame('V', 1, V1Words()));
    ARINC_BLOCK& b = Blk();
    EXPECT_EQ(G_Serial[kPort].msgParsed, 1);
    EXPECT_EQ(b.vorValid, 1);
    EXPECT_EQ(b.vorFreq.mhz, 110);
    EXPECT_EQ(b.vorFreq.hundredths, 50);
    EXPECT_EQ(b.vorCourse.value, 450);
    // The two deviations scale differently: 100 localizer counts give 10 (400 / 4096 per count,
    // rounded from 9.77), while 256 glideslope counts give 50 (800 / 4096 per count). The sign
    // stays in value, and dir repeats it as a letter.
    EXPECT_EQ(b.locDev.value, 10);
    EXPECT_EQ(b.locDev.dir, 'R');
    EXPECT_EQ(b.gsDev.value, -50);
    EXPECT_EQ(b.gsDev.dir, 'U');
    EXPECT_EQ(b.vorBearing.value, 900);
    EXPECT_EQ(b.vorEquipId.id1, 0x11);
    EXPECT_EQ(b.vorBearing.ssm, 3);

    // Label 0174 where 0173 belongs: the localizer reads invalid, the
    // glideslope is decoded from its own word as usual.
    std::vector<uint32_t> w = V1Words();
    w[2] = Bnr(0174, 100, 12);
    w[3] = Bnr(0174, 512, 12);
    Feed(Frame('V', 1, w));
    EXPECT_EQ(b.locDev.valid, 0);
    EXPECT_EQ(b.gsDev.valid, 1);
    EXPECT_EQ(b.gsDev.value, 100);

    // The sign bit alone is half a circle: -1800 tenths, stored as 1800.
    w[1] = 0x80000000u | 3u << 9 | 0100;
    Feed(Frame('V', 1, w));
    EXPECT_EQ(b.vorCourse.value, 1800);
}

// Takes the G messages 1 to 4 through one block in turn, so each later feed also shows what
// happens to values that an earlier one left behind.
TEST_F(ArincTest, GpsMessagesAndTheShortGuidanceMessage) {
    const std::vector<uint32_t> g1 = {Word(0261, 1u << 19), Bnr(0100, 0, 12) | 1u << 14, Bnr(0114, 1024, 12),
                                      Bnr(0115, 2048, 12),  Bnr(0116, -256, 15),        Bnr(0117, 40, 14),
                                      Bnr(0326, 512, 15),   Bnr(0327, 1000, 15),        Bnr(0121, 1000, 14)};
    Feed(Frame('G', 1, g1));
    ARINC_BLOCK& b = Blk();
    EXPECT_EQ(b.gpsValid, 1);
    EXPECT_EQ(b.gpsDiscrete.discrete[0], 1);
    EXPECT_EQ(b.gpsCourse.bits14, 1);
    EXPECT_EQ(b.desiredTrack.value, 450);
    EXPECT_EQ(b.wptBearing.value, 900);
    // Cross-track and lateral scale share one step, 128 / 32768 per count in hundredths: -256
    // gives -1.00, stored as -100, and 512 gives 200.
    EXPECT_EQ(b.crossTrack.value, -100);
    EXPECT_EQ(b.vertDev.value, 40);
    EXPECT_EQ(b.latScale.value, 200);
    // One count is a sixteenth here, so 1000 counts are 62.5, rounded up to 63.
    EXPECT_EQ(b.vertScale.value, 63);
    EXPECT_EQ(b.rollSteer.valid, 1);
    // Roll steering has 14 bits below the sign for 180 degrees: 1000 / 16384 x 180 is 10.99
    // degrees, held in hundredths as 1099.
    EXPECT_EQ(b.rollSteer.value, 1099);

    // 32 data bytes: no roll-steering word, which reads invalid.
    Feed(Frame('G', 1, std::vector<uint32_t>(g1.begin(), g1.begin() + 8)));
    EXPECT_EQ(G_Serial[kPort].msgParsed, 1);
    EXPECT_EQ(b.rollSteer.valid, 0);
    EXPECT_EQ(b.rollSteer.word, 0u);

    // Position: 2^18 of 2^20 is 45 degrees; past 90 decodes but stays a label value.
    Feed(Frame('G', 2, {Bnr(0310, 262144, 20), Bnr(0311, -524288, 20), Bnr(0320, 8192, 15), Bnr(0312, 960, 15),
                        Bnr(0313, 1024, 12), Bnr(0251, 400, 15), Bnr(0252, 5, 9)}));
    EXPECT_FLOAT_EQ(b.latitude.degrees, 45.0f);
    EXPECT_FLOAT_EQ(b.longitude.degrees, -90.0f);
    EXPECT_EQ(b.magHeading.value, 450);
    // The block holds tenths: 960 counts at 4096 / 32768 each are 120.0, stored as 1200. The
    // distance follows the same step, 400 counts being 50.0.
    EXPECT_EQ(b.groundSpeed.value, 1200);
    EXPECT_EQ(b.distToGo.value, 500);
    EXPECT_EQ(b.timeToGo.value, 5);
    // One word only: the words past the data count are absent, never the
    // last message's read again.
    Feed(Frame('G', 2, {Bnr(0310, 0xFFFFF, 20)}));
    // 0xFFFFF is one count short of 180 degrees. The decoder does not limit a latitude to 90, so
    // whoever uses the block has to check the range.
    EXPECT_GT(b.latitude.degrees, 179.0f);
    EXPECT_EQ(b.longitude.valid, 0);
    EXPECT_EQ(b.groundSpeed.valid, 0);

    // Date 2026-12-15 and 23:45:36; the text after the words lands on the version.
    const uint32_t date = 1u << 30 | 5u << 26 | 1u << 25 | 2u << 21 | 2u << 17 | 6u << 13;
    // The last digit is tenths of a minute, not seconds: 6 tenths become the 36 seconds expected
    // below.
    const uint32_t time = 2u << 29 | 3u << 25 | 4u << 21 | 5u << 17 | 6u << 13;
    const std::string g3 = arinctest::Words({Word(0260, date), Word(0125, time), Word(0371, 0), Bnr(0147, 0, 12)});
    Feed(RawFrame('G', 3, g3 + "V2.1"));
    EXPECT_EQ(b.gpsDate.year, 2026);
    EXPECT_EQ(b.gpsDate.month, 12);
    EXPECT_EQ(b.gpsDate.day, 15);
    EXPECT_EQ(b.utcTime.hours, 23);
    EXPECT_EQ(b.utcTime.minutes, 45);
    EXPECT_EQ(b.utcTime.seconds, 36);
    EXPECT_STREQ(b.version, "V2.1");
    // BCD digits above 9 decode to fields out of range, never wrapped.
    Feed(Frame('G', 3, {Word(0260, 15u << 21 | 1u << 25), Word(0125, 7u << 29 | 9u << 25)}));
    // Digits are combined as tens x 10 + ones without a check: 1 and 15 make month 25, and 7 and 9
    // make hour 79. Code that reads these fields must reject such values itself.
    EXPECT_EQ(b.gpsDate.month, 25);
    EXPECT_EQ(b.utcTime.hours, 79);

    // A frame with a data count of 0 is nine bytes long and still a valid message; its arrival
    // alone sets the status to 1.
    Feed(RawFrame('G', 4, std::string()));
    EXPECT_EQ(b.wptPosition.ssm, 1);
}

TEST_F(ArincTest, MagneticVariationFilterHoldsAJump) {
    ARINC_BLOCK& b = Blk();
    // 100 tenths east: -100 in the label's sense.
    for (int i = 0; i < 40; ++i) {
        // 228 counts are 10.02 degrees, or 100 tenths, stored with the sign turned. The message is
        // repeated 40 times at about 0.1 s (3277 of 32768 ticks a second) so that the filter has
        // settled before the jump. The three zero words only fill the places before label 0147.
        Feed(Frame('G', 3, {0, 0, 0, Bnr(0147, 228, 12)}));
        Advance(3277);
    }
    EXPECT_EQ(b.magVar.value, -100);
    // A jump of 10 tenths: kept out, while valid and the tick refresh.
    const uint32_t before = b.magVar.tick;
    Advance(3277);
    // 250 counts are 10.99 degrees, 110 tenths against the settled 100. The filter rejects the
    // value only: the source still counts as alive, so a held variation does not look like a lost
    // one.
    Feed(Frame('G', 3, {0, 0, 0, Bnr(0147, 250, 12)}));
    EXPECT_EQ(b.magVar.value, -100);
    EXPECT_EQ(b.magVar.valid, 1);
    EXPECT_NE(b.magVar.tick, before);
}

TEST_F(ArincTest, AdapterVersionLoggedOnceAndBlockFourForOtherPorts) {
    Feed(RawFrame('A', 0, std::string("V1.23")));
    Feed(RawFrame('A', 0, std::string("V1.24")));
    // The number keeps one decimal, as 1.23 and 1.24 both give 12, while the text is replaced by
    // each message. Only the first version reaches the log.
    EXPECT_EQ(Blk().versionNum, 12);
    EXPECT_STREQ(Blk().version, "V1.24");
    EXPECT_EQ(Occurrences(Log(), "INFO: ARINC Version: "), 1u);
    EXPECT_NE(Log().find("INFO: ARINC Version: V1.23\n"), std::string::npos);
    // Port 2 has no navigation source in this set-up, so its data goes to entry 4 and must leave
    // slot 0 untouched.
    Feed(Frame('V', 1, V1Words()), 2);
    EXPECT_EQ(G_Arinc[4].vorValid, 1);
    EXPECT_EQ(Blk().vorValid, 0);
}

TEST_F(ArincTest, BadFramesAreDroppedSafely) {
    // Byte 4 is the data count, after STX, '$', type and number. Changing it alone leaves the real
    // length and the sum as they were, so the count check is what the case exercises.
    auto withCount = [](std::string f, int n) {
        f[4] = static_cast<char>(n);
        return f;
    };
    std::string badSum = Frame('V', 1, V1Words());
    // The sum stands fourth from the end, before CR LF ETX; flipping one bit is enough to make it
    // disagree with the data.
    badSum[badSum.size() - 4] ^= 1;
    // The smallest whole frame has nine bytes, so "short" lacks its sum byte. "count 65" is
    // consistent in length and sum and is refused for its count alone. In "count 255" the 246 data
    // bytes make a frame of 255 bytes, so the count equals the whole length instead of the data
    // length.
    struct Case {
        const char* name;
        std::string msg;
    } cases[] = {
        {"short", std::string("\x02$V1\x00\r\n\x03", 8)},
        {"count 64 in 20 bytes", withCount(RawFrame('V', 1, std::string(11, 'x')), 64)},
        {"count one below the length", withCount(Frame('V', 1, V1Words()), 23)},
        {"count one above the length", withCount(Frame('V', 1, V1Words()), 25)},
        {"count 65", RawFrame('G', 1, std::string(65, '\x01'))},
        {"count 255", withCount(RawFrame('G', 1, std::string(246, '\x01')), 255)},
        {"sum error", badSum},
        {"unknown type", Frame('X', 1, V1Words())},
        {"unknown number", Frame('V', 7, V1Words())},
    };
    for (const Case& c : cases) {
        // Each case starts from a cleared block and parse flag, so that nothing carries over from
        // the case before.
        ResetArincState();
        G_Serial[kPort].msgParsed = 0;
        Feed(c.msg);
        EXPECT_EQ(Blk().vorValid, 0) << c.name;
        EXPECT_EQ(Blk().gpsValid, 0) << c.name;
        // A known type with an unknown number passes the frame check, so the test makes no claim
        // about its receive marks, only that no data became valid.
        if (std::string(c.name) != "unknown number") {
            EXPECT_EQ(G_Serial[kPort].msgParsed, 0) << c.name;
            EXPECT_EQ(Blk().rxOk, 0) << c.name;
        }
    }
}

TEST_F(ArincTest, ErrorLinesAreLimited) {
    std::string badSum = Frame('V', 1, V1Words());
    badSum[badSum.size() - 4] ^= 1;
    for (int i = 0; i < 7; ++i) Feed(badSum);
    // Seven bad frames give five lines, the cap for this error. Both sizes are 33, 24 data bytes
    // plus nine, which shows that the sum failed and not the length.
    EXPECT_EQ(Occurrences(Log(), "ARINC CRC: V1, Sz:33 Exp:33 @"), 5u);

    // Noise with an unknown type: one line a second, the text as it stands.
    const std::string noise = Frame('Q', 1, V1Words());
    // The 20 feeds span 19000 ticks, less than the 32768 of one second, so only the first is
    // logged. The full second added after the loop lets the next one through.
    for (int i = 0; i < 20; ++i) {
        Feed(noise);
        Advance(1000);
    }
    EXPECT_EQ(Occurrences(Log(), "ARINC UKNOWN MSG \x02$Q @"), 1u);
    Advance(32768);
    Feed(noise);
    EXPECT_EQ(Occurrences(Log(), "ARINC UKNOWN MSG \x02$Q @"), 2u);
}

TEST_F(ArincTest, FramesThroughTheStxEtxFramerInAnyChunking) {
    // The V message carries the bytes 0x03 (localizer word) and 0x02 (equipment word) inside its
    // data, so the framer may not cut or restart a frame on those values alone. The stream also
    // opens with noise that ends like a frame and closes with an unfinished one.
    const std::string stream = std::string("noise\r\n\x03") + Frame('V', 1, V1Words()) + RawFrame('G', 4, "") +
                               RawFrame('A', 0, std::string("V1.23")) + "\x02$";
    // Single bytes split every frame at every place, 7 bytes cut across frame borders, and the
    // last size delivers everything in one call; the result must be the same.
    for (size_t chunk : {size_t{1}, size_t{7}, stream.size()}) {
        ResetArincState();
        SerialResetSlot(kPort, kPort);
        G_SerialStxState[kPort] = 1;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            const std::string part = stream.substr(at, chunk);
            SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(part.data()), static_cast<int32_t>(part.size()));
            SerialFrameStxEtx(kPort);
        }
        EXPECT_EQ(Blk().vorFreq.mhz, 110) << chunk;
        EXPECT_EQ(Blk().wptPosition.ssm, 1) << chunk;
        EXPECT_EQ(Blk().versionNum, 12) << chunk;
    }
}

// The output frame, read back from the port's device (a plain file).
class ArincOutputTest : public ArincTest {
protected:
    void SetUp() override {
        ArincTest::SetUp();
        // The device file has to exist before it is opened, and the port sends through fileSlot,
        // so both steps come before the first frame. Nothing empties the file during a test, so
        // its content grows with each send.
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        ASSERT_TRUE(testsupport::WriteFile(root_.Path("/dev/arinc"), ""));
        ASSERT_TRUE(FileOpen("/dev/arinc", kSlotSerial0 + kPort, kFileWrite, nullptr));
        G_Serial[kPort].fileSlot = kSlotSerial0 + kPort;
        // With 31 the heading words carry their status bits; with 2, as set in a later test, they
        // go out without them.
        G_AhrsStatus.hdgColor = 31;
    }
    std::string Sent() { return testsupport::ReadFile(root_.Path("/dev/arinc")); }
    // The last frame sent.
    std::string Last() {
        const std::string all = Sent();
        return all.size() < 34 ? std::string() : all.substr(all.size() - 34);
    }
    // Words leave with the low byte first, the reverse of the received ones, so the bytes are
    // gathered from the highest index down. The 2 skips '$' and the count; f must be a complete
    // frame.
    static uint32_t WordAt(const std::string& f, int k) {
        uint32_t w = 0;
        for (int i = 3; i >= 0; --i) w = w << 8 | static_cast<uint8_t>(f[2 + 4 * k + i]);
        return w;
    }
};

TEST_F(ArincOutputTest, FrameLayoutCourseAndBrightness) {
    NAV_SOURCE* s = Src();
    s->activePart = 1;
    s->obsCourse = 270;
    G_NVRam.dimLevel = 1000;
    SendArincFrame(kPort);
    std::string f = Last();
    ASSERT_EQ(f.size(), 34u);
    EXPECT_EQ(f.substr(0, 2), "$\x1C");
    EXPECT_EQ(f.substr(2, 4), std::string("\x40\x46\x00\xC0", 4));
    // 270 degrees is -90 in two's complement, 0xC0000000. Below it are bit 14, the status 3 at bit
    // 9 (0x600) and the label 0100 (0x40).
    EXPECT_EQ(WordAt(f, 0), 0xC0004640u);
    EXPECT_EQ(static_cast<uint8_t>(f[26]), 255);
    EXPECT_EQ(f.substr(27, 4), std::string("\0\0\0*", 4));
    uint8_t sum = 0;
    // The sum covers the 28 counted bytes only, not '$', the count or the '*' before the sum.
    for (int i = 2; i < 30; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(f[i]));
    EXPECT_EQ(static_cast<uint8_t>(f[31]), sum);
    EXPECT_EQ(f.substr(32), "\r\n");
    // The output side of G_Arinc is indexed by port, here entry 4, while the decoded data of the
    // same adapter lies under its source slot 0.
    EXPECT_EQ(G_Arinc[kPort].outWords[0], 0xC0004640u);
    EXPECT_EQ(G_Arinc[kPort].outSum, sum);

    // The NAV part shown, or another source on the CDI: no course.
    struct Case {
        int dim;
        uint8_t part;
        int crsSel;
        uint8_t brightness;
        uint32_t course;
    } cases[] = {{500, 1, 0, 127, 0xC0004640u}, {0, 2, 0, 0, 0}, {1000, 1, 1, 255, 0}};
    // Brightness is dimLevel x 255 / 1000 rounded down, so 500 gives 127. It is sent whether or
    // not there is a course.
    for (const Case& c : cases) {
        G_NVRam.dimLevel = c.dim;
        s->activePart = c.part;
        G_Nav.crsSel = c.crsSel;
        SendArincFrame(kPort);
        f = Last();
        EXPECT_EQ(static_cast<uint8_t>(f[26]), c.brightness) << c.dim;
        EXPECT_EQ(WordAt(f, 0), c.course) << c.dim;
    }
}

TEST_F(ArincOutputTest, SteeringVerticalAndHeadingWords) {
    // The command is in hundredths of a degree: 1000 x 16384 / 18000 is 910, placed at bit 17
    // above status 3 and label 0121. The stored word is passed on unchanged when rollSteerOn is
    // set or the lateral mode is not engaged. Without an autopilot, or with the NVRam byte at 0,
    // only the bare label goes out, which marks the word as not usable.
    struct Case {
        const char* name;
        uint8_t present, engaged, apByte, rollSteerOn;
        uint32_t storedWord;
        int32_t rollCmd;
        uint32_t want;
    } roll[] = {
        {"commanded", 1, 1, 1, 0, 0, 1000, 910u << 17 | 0x651},
        {"left", 1, 1, 1, 0, 0, -1000, static_cast<uint32_t>(-910) << 17 | 0x651},
        {"navigator's own", 1, 1, 1, 1, 0x12345651, 1000, 0x12345651},
        {"not engaged, stored", 1, 0, 1, 0, 0x22222251, 1000, 0x22222251},
        {"byte 64 off", 1, 1, 0, 0, 0, 1000, 0x51},
        {"no autopilot", 0, 1, 1, 0, 0, 1000, 0x51},
    };
    for (const Case& c : roll) {
        G_Autopilot.present = c.present;
        G_Autopilot.lat.engaged = c.engaged;
        G_NVRam.apInitDone = c.apByte;
        G_Autopilot.lat.rollSteerOn = c.rollSteerOn;
        G_Autopilot.lat.rollSteerWord = c.storedWord;
        G_Autopilot.lat.rollCmd = c.rollCmd;
        SendArincFrame(kPort);
        EXPECT_EQ(WordAt(Last(), 2), c.want) << c.name;
        EXPECT_EQ(G_arincRollSteerWord, c.want) << c.name;
    }

    // The vertical speed goes out one count per unit at bit 17, negative for a descent. An armed
    // glide path withholds the command until it is captured. With pitch mode 1 the same place
    // carries ground speed under label 0312 instead: 120 x 8 is 960.
    struct VCase {
        const char* name;
        uint8_t gpActive, gpCaptured, engaged, pitchMode;
        float vsCmd;
        uint32_t want;
    } vert[] = {
        {"climb", 0, 0, 1, 0, 500.0f, 500u << 17 | 0x644},
        {"descent", 0, 0, 1, 0, -700.0f, static_cast<uint32_t>(-700) << 17 | 0x644},
        {"not engaged", 0, 0, 0, 0, 500.0f, 0x644},
        {"glide path armed", 1, 0, 1, 0, 500.0f, 0x44},
        {"glide path captured", 1, 1, 1, 0, -300.0f, static_cast<uint32_t>(-300) << 17 | 0x644},
        {"ground speed instead", 0, 0, 1, 1, 500.0f, 960u << 16 | 0x6CA},
    };
    // The last roll case leaves present at 0, so the vertical cases set their own conditions
    // again.
    G_Autopilot.present = 1;
    G_NVRam.apInitDone = 1;
    G_FlightData.gpsSpeed = 120.0f;
    G_FlightData.gpsValid = 1;
    for (const VCase& c : vert) {
        G_Autopilot.vert.gpActive = c.gpActive;
        G_Autopilot.vert.gpCaptured = c.gpCaptured;
        G_Autopilot.vert.vertEngaged = c.engaged;
        G_Autopilot.vert.vsCmd = c.vsCmd;
        G_NVRam.apPitchMode = c.pitchMode;
        SendArincFrame(kPort);
        EXPECT_EQ(WordAt(Last(), 3), c.want) << c.name;
    }

    // Vertical deviation of the CDI source while its deviation is valid.
    Src()->vdevWord = 0x1234564F;
    // Bit 2 of gpsFlags decides: with it the navigator's word is repeated as received, without it
    // only the label 0117 remains.
    Src()->gpsFlags = 4;
    SendArincFrame(kPort);
    EXPECT_EQ(WordAt(Last(), 1), 0x1234564Fu);
    EXPECT_EQ(G_arincVdevWord, 0x1234564Fu);
    Src()->gpsFlags = 0;
    SendArincFrame(kPort);
    EXPECT_EQ(WordAt(Last(), 1), 0x4Fu);

    // Headings: 90 magnetic, 270 true (-90); no status while the heading is invalid.
    G_FlightData.headingMag = 90.0f;
    G_FlightData.headingTrue = 270.0f;
    SendArincFrame(kPort);
    EXPECT_EQ(WordAt(Last(), 4), 0x400006D0u);
    EXPECT_EQ(WordAt(Last(), 5), 0xC00006CCu);
    G_AhrsStatus.hdgColor = 2;
    SendArincFrame(kPort);
    // The angle is still sent; only the status bits 0x600 are gone.
    EXPECT_EQ(WordAt(Last(), 4), 0x400000D0u);
}

TEST_F(ArincOutputTest, CommandsAndTheOutputSchedule) {
    G_AhrsStatus.hdgColor = 31;
    // Each command is a letter and one word, high byte first, unlike the words of the output
    // frame. The explicit lengths are needed because the strings contain zero bytes. The lambda
    // fits the heading command, 900 tenths or 90 degrees, to the common signature.
    struct Case {
        void (*send)(int32_t);
        std::string want;
    } cases[] = {
        {SendArincTestCmd, std::string("t\0\0\0\xD4", 5)},
        {SendArincStatusCmd, std::string("s\0\0\0\x52", 5)},
        {SendArincRollCmd, std::string("r\0\0\0\x51", 5)},
        {[](int32_t p) { SendArincHeadingCmd(p, 900); }, std::string("h\x40\x00\x06\xD0", 5)},
    };
    std::string all;
    for (const Case& c : cases) {
        c.send(kPort);
        all += c.want;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(G_Arinc[kPort].cmd), 5), c.want);
    }
    // Comparing the whole file also proves that the commands were written in order with nothing
    // between them.
    EXPECT_EQ(Sent(), all);

    std::vector<int32_t> got;
    for (int i = 0; i < 27; ++i) got.push_back(NextArincSchedule(kPort));
    // Five rounds of the same five entries make 25 calls, the 26th yields 17, and the 27th shows
    // that the cycle starts over.
    const std::vector<int32_t> want = {7, 8, 13, 15, 12, 7, 8, 13, 15, 12, 7, 8, 13, 15, 12,
                                       7, 8, 13, 15, 12, 7, 8, 13, 15, 12, 17, 7};
    EXPECT_EQ(got, want);
}
}  // namespace
