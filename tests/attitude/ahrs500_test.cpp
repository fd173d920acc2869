// The AHRS500 driver on port 0: the message's scaling and status, its checksum
// and the filters; the framer under every chunking with noise and a false
// preamble; the aiding message; the counts and the once-a-second log lines of
// bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attitude/ahrs500.h"
#include "core/files.h"
#include "devices/serial.h"
#include "platform/paths.h"
#include "tests/attitude/attitude_fixture.h"

namespace {

using attitudetest::AttitudeTest;
using Bytes = std::vector<uint8_t>;

// The sensor words of one message before scaling. az defaults to 2185, which scales to 1000
// milli-g (2185 * 15000 / 32768 = 1000.2, rounded down), so a default Raw is a level unit under 1
// g.
struct Raw {
    int16_t roll = 0, pitch = 0, heading = 0, rollRate = 0, pitchRate = 0, yawRate = 0, ax = 0, ay = 0, az = 2185;
    uint16_t status = 0;
};

void Put16(Bytes& b, int at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// A message as the unit sends it.
Bytes Message(const Raw& r) {
    Bytes b(kAhrs500MsgSize, 0);
    b[0] = 0xAA;
    b[1] = 0x55;
    const int16_t v[9] = {r.roll, r.pitch, r.heading, r.rollRate, r.pitchRate, r.yawRate, r.ax, r.ay, r.az};
    for (int i = 0; i < 9; ++i) Put16(b, 2 + 2 * i, static_cast<uint16_t>(v[i]));
    Put16(b, 22, r.status);
    // The checksum goes in last because it covers the bytes set above. The function is given the
    // whole length and leaves out the preamble and the checksum field itself, so what bytes 24 and
    // 25 hold at this point does not matter.
    Put16(b, 24, Ahrs500Checksum(b.data(), kAhrs500MsgSize));
    return b;
}

// Sets up serial port 0 with a file under the test's root as its device, so bytes sent to the port
// can be read back with Written(). The serial and driver state is global, hence the resets before
// and after each test.
class Ahrs500Test : public AttitudeTest {
protected:
    void SetUp() override {
        AttitudeTest::SetUp();
        ResetSerialState();
        ResetAhrs500State();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        ASSERT_TRUE(testsupport::WriteFile(root.Path("/dev/ahrs"), ""));
        ASSERT_TRUE(FileOpen("/dev/ahrs", kSlotSerial0, kFileWrite, nullptr));
        SERIAL_PORT& p = G_Serial[0];
        p.func = 36;
        p.fileSlot = kSlotSerial0;
        p.fpFramer = FrameAhrs500Msg;
        p.fpMsgParse = ParseAhrs500Msg;
        G_AhrsModel = 0;
        G_AhrsPort = 0;
    }
    void TearDown() override {
        FileClose(kSlotSerial0);
        ResetSerialState();
        ResetAhrs500State();
        AttitudeTest::TearDown();
    }
    static void Parse(Bytes b) { ParseAhrs500Msg(b.data(), static_cast<int32_t>(b.size()), 0); }
    std::string Written() { return testsupport::ReadFile(root.Path("/dev/ahrs")); }
};

TEST_F(Ahrs500Test, ScalesEveryField) {
    struct Case {
        const char* name;
        Raw raw;
        int32_t roll, pitch, heading, rollRate, pitchRate, accX, accY, accZ;
    };
    // Scaling rounds down: rollRate -10 gives -10 * 12000 / 32768 = -3.66 and so -4, while +10
    // gives 3. accY changes sign after that, so ay -66 goes from -30.2 to -31 and then to 31. Roll
    // and heading come out in tenths of a degree, pitch in hundredths.
    const std::vector<Case> cases = {
        // Pitch beyond 90 degrees stops there (the mounting offsets' limit).
        {"lowest", {-32768, -32768, -32768, -32768, -32768, 0, -32768, -32768, -32768, 0},
         -1800, -9000, 1800, -12000, -12000, -15000, 15000, -15000},
        {"highest", {32767, 32767, 32767, 32767, 32767, 0, 32767, 32767, 32767, 0},
         1799, 9000, 1799, 11999, 11999, 14999, -14999, 14999},
        {"heading -100 is -6, then 3594", {0, 0, -100, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 3594, 0, 0, 0, 0, 0},
        {"level, 30 degrees right", {5461, 1820, 9102, -10, 10, 0, 66, -66, 2185, 0},
         299, 999, 499, -4, 3, 30, 31, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parse(Message(c.raw));
        EXPECT_EQ(G_Ahrs.roll, c.roll);
        EXPECT_EQ(G_Ahrs.pitch, c.pitch);
        EXPECT_EQ(G_Ahrs.heading, c.heading);
        EXPECT_EQ(G_Ahrs.rollRate, c.rollRate);
        EXPECT_EQ(G_Ahrs.pitchRate, c.pitchRate);
        EXPECT_EQ(G_Ahrs.accX, c.accX);
        EXPECT_EQ(G_Ahrs.accY, c.accY);
        EXPECT_EQ(G_Ahrs.accZ, c.accZ);
        EXPECT_EQ(G_Ahrs.kind, 0);
        EXPECT_EQ(G_Ahrs.validCount, 40);
        EXPECT_EQ(G_Serial[0].msgParsed, 1);
    }
    // The state is not reset between the cases, so the counter covers all four. The filtered
    // fields would depend on the earlier cases and are left to the tests below.
    EXPECT_EQ(G_Ahrs500Run.messages, 4u);
}

TEST_F(Ahrs500Test, ChecksumIsTheSumRemainder65535) {
    // 257 bytes of 0xFF sum to 65535, which compares as 0.
    Bytes b(2 + 257 + 2, 0xFF);
    EXPECT_EQ(Ahrs500Checksum(b.data(), static_cast<int32_t>(b.size())), 0);
    b.insert(b.begin() + 2, 0x01);  // 65536
    EXPECT_EQ(Ahrs500Checksum(b.data(), static_cast<int32_t>(b.size())), 1);
    Bytes m = Message({});
    EXPECT_EQ(Ahrs500Checksum(m.data(), kAhrs500MsgSize), (2185 >> 8) + (2185 & 0xFF));
}

TEST_F(Ahrs500Test, BadMessagesAreCountedAndLoggedOnceASecond) {
    Bytes bad = Message({});
    // Flips the lowest bit of the stored checksum. The default message sums to 8 + 137 = 145 =
    // 0x91, so the log shows 0091 calculated against 0090 received.
    bad[25] ^= 1;
    for (int i = 0; i < 5; ++i) Parse(bad);
    Bytes shortMsg = Message({});
    shortMsg.pop_back();
    for (int i = 0; i < 3; ++i) Parse(shortMsg);
    EXPECT_EQ(G_Ahrs500Run.badChecksum, 5u);
    EXPECT_EQ(G_Ahrs500Run.badLength, 3u);
    EXPECT_EQ(G_Ahrs.validCount, 0);
    std::string log = Log();
    EXPECT_EQ(CountOf(log, "ERROR: XBOW CRC, Msg:aa55, calc:0091!=0090 @"), 1) << log;
    EXPECT_EQ(CountOf(log, "ParseAhrs500Msg() numChars:25, @"), 1) << log;
    // A second is 32768 ticks. One tick short of it the bad message is counted but not logged; the
    // next tick lets a line through again, for either kind of fault.
    TickAdvanceManual(32767);
    Parse(bad);
    EXPECT_EQ(CountOf(Log(), "ERROR: XBOW CRC"), 1);
    TickAdvanceManual(1);
    Parse(bad);
    Parse(shortMsg);
    log = Log();
    EXPECT_EQ(CountOf(log, "ERROR: XBOW CRC"), 2);
    EXPECT_EQ(CountOf(log, "ParseAhrs500Msg() numChars"), 2);
    EXPECT_EQ(G_Ahrs500Run.badChecksum, 7u);
}

TEST_F(Ahrs500Test, IgnoredInTheDemonstrationModesAndWhenTheLinkOwnsTheAttitude) {
    G_NVRam.systemMode = 3;
    Parse(Message({}));
    G_NVRam.systemMode = 4;
    Parse(Message({}));
    G_NVRam.systemMode = 0;
    G_modules[MOD_AHRS].netState = 3;
    Parse(Message({}));
    EXPECT_EQ(G_Ahrs.validCount, 0);
    EXPECT_EQ(G_Ahrs500Run.messages, 0u);
    G_modules[MOD_AHRS].netState = 0;
    Parse(Message({}));
    EXPECT_EQ(G_Ahrs.validCount, 40);
}

TEST_F(Ahrs500Test, StatusLinesAndAlignProgress) {
    Raw r;
    r.status = 0x0400;
    G_Ahrs.alignProgress = 7;
    Parse(Message(r));
    EXPECT_EQ(G_Ahrs.status, 0x0400);
    EXPECT_EQ(G_Ahrs.prevStatus, 0x0400);
    EXPECT_EQ(G_Ahrs.alignProgress, 7);
    r.status = 0;
    Parse(Message(r));
    EXPECT_EQ(G_Ahrs.alignProgress, 0);
    std::string log = Log();
    // The line prints the status held before the message: message 1 carries 0x0400 but logs 0000,
    // and message 2 carries 0 but logs 0400.
    EXPECT_EQ(CountOf(log, "AHRS: Msg:1, Status: 0000 @"), 1) << log;
    EXPECT_EQ(CountOf(log, "AHRS: Msg:2, Status: 0400 @"), 1) << log;
    // After 249 messages only newly set low bits are logged.
    for (int i = 0; i < 250; ++i) Parse(Message(r));
    // Bit 0x1000 is not one of the low bits, so setting it logs nothing. The next message is
    // number 2 + 250 + 1 + 1 = 254 and adds 0x0081; its repeat brings no new bit and no line.
    r.status = 0x1000;
    Parse(Message(r));
    r.status = 0x1081;
    Parse(Message(r));
    Parse(Message(r));
    log = Log();
    EXPECT_EQ(CountOf(log, "AHRS: Msg:"), 2);
    EXPECT_EQ(CountOf(log, "AHRS: Lower bit(s) set, Msg:254, was:0x1000, now:0x1081 @"), 1) << log;
}

TEST_F(Ahrs500Test, GMeterFollowsUnlessSoftFailurePowerFailOrInitialising) {
    struct Case {
        uint16_t status;
        bool follows;
    };
    const std::vector<Case> cases = {{0x0000, true}, {0x0002, false}, {0x0008, false}, {0x0400, false},
                                     {0x1001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ResetAhrs500State();
        G_NVRam.gMeterMax = 100;
        G_NVRam.gMeterMin = 100;
        Raw r;
        r.status = c.status;
        r.az = 6554;  // 3 g
        // Forty steps bring the filter to its input: 6554 scales to 3000 milli-g, which is 300 in
        // loadFactor's hundredths of a g. The filter runs whatever the status; it is the stored
        // extremes that a blocking bit holds at 100.
        for (int i = 0; i < 40; ++i) Parse(Message(r));
        EXPECT_EQ(G_Ahrs.loadFactor, 300);
        r.az = -2185;
        for (int i = 0; i < 40; ++i) Parse(Message(r));
        EXPECT_EQ(G_Ahrs.loadFactor, -100);
        EXPECT_EQ(G_NVRam.gMeterMax, c.follows ? 300 : 100);
        EXPECT_EQ(G_NVRam.gMeterMin, c.follows ? -100 : 100);
    }
}

TEST_F(Ahrs500Test, FiltersBySlipSetting) {
    // One step of each: acc += ((x * 256) - acc) >> k from zero.
    struct Case {
        uint8_t slipSens;
        int32_t slip;
    };
    // The setting picks the filter's shift. With accY at -1010, shifts of 5, 4 and 3 give -31.6,
    // -63.1 and -126.3, rounded down to -32, -64 and -127. The yaw rate does not depend on the
    // setting: 1000 / 16 = 62.5, cut to 62.
    for (const Case& c : std::vector<Case>{{0, -32}, {1, -64}, {2, -127}}) {
        ResetAhrs500State();
        G_NVRam.slipSens = c.slipSens;
        Raw r;
        r.ay = 2208;   // accY -> -1010 milli-g
        r.yawRate = 2731;  // 1000 tenths a second
        Parse(Message(r));
        EXPECT_EQ(G_Ahrs.slip, c.slip) << int(c.slipSens);
        EXPECT_EQ(G_Ahrs.yawRate, 62);
        EXPECT_EQ(G_Ahrs.loadFactor, 25);  // 1000 milli-g, a quarter of it after one step
    }
}

// Every way of cutting the bytes into reads gives the same messages.
std::vector<Bytes> g_seen;
// Stands in for the parser and copies the bytes, so they outlast the call. The list is shared, so
// a test has to clear it before feeding the framer.
void Capture(uint8_t* msg, int32_t length, int32_t) { g_seen.emplace_back(msg, msg + length); }

TEST_F(Ahrs500Test, FramerGivesTheSameMessagesUnderEveryChunking) {
    Raw a, b, c, d, e;
    a.roll = 100;
    b.roll = 200;
    // This puts AA 55 directly behind the real preamble, and d's heading below puts the reversed
    // pair in the data. The framer must take both messages whole from their first preamble,
    // without adding to the false positives.
    c.roll = static_cast<int16_t>(0xAA55);  // a preamble inside the data
    d.heading = 0x55AA;
    e.roll = 500;
    Bytes stream = {0x00, 0x55, 0xAA, 0x13, 0xAA};  // noise, a lone 0xAA before a start
    auto add = [&](const Bytes& m) { stream.insert(stream.end(), m.begin(), m.end()); };
    add(Message(a));
    add(Message(b));
    // A false preamble: its next preamble comes 30 bytes after it.
    Bytes junk(30, 0x11);
    junk[0] = 0xAA;
    junk[1] = 0x55;
    add(junk);
    add(Message(c));
    add(Message(d));
    add(Message(e));  // its own message waits for a next preamble that never comes
    const std::vector<Bytes> expected = {Message(a), Message(b), Message(c), Message(d)};
    G_Serial[0].fpMsgParse = Capture;
    std::vector<size_t> pieces = {1, 2, 3, 7, 13, 25, 26, 27, 52, stream.size()};
    for (size_t piece : pieces) {
        SCOPED_TRACE(piece);
        g_seen.clear();
        // The previous run leaves message e waiting in the ring. Unflushed, it would stand in
        // front of this run's stream.
        SerialFlushRx(0);
        G_Ahrs500Run = {};
        for (size_t at = 0; at < stream.size(); at += piece) {
            const size_t n = std::min(piece, stream.size() - at);
            SerialRxPut(0, stream.data() + at, static_cast<int32_t>(n));
            // One call has to hand over all the messages that are complete: when the piece is the
            // whole stream, this single call yields all four.
            FrameAhrs500Msg(0);
        }
        EXPECT_EQ(g_seen, expected);
        EXPECT_EQ(G_Ahrs500Run.falsePositives, 1u);
        EXPECT_EQ(SerialRxCount(0), kAhrs500MsgSize);  // the last message, waiting
    }
    // One line a run of the loop: each starts with the counts cleared.
    EXPECT_EQ(CountOf(Log(), "INFO: AHRS505 False positive\n"), static_cast<int>(pieces.size()));
}

TEST_F(Ahrs500Test, FramerDropsAStartNoWindowCanEnd) {
    // A preamble followed by 2000 bytes without one: the ring does not fill
    // behind it, and the message after it is taken.
    Bytes stream = {0xAA, 0x55};
    stream.resize(2002, 0x22);
    for (const Raw& r : {Raw{}, Raw{}}) {
        const Bytes m = Message(r);
        stream.insert(stream.end(), m.begin(), m.end());
    }
    G_Serial[0].fpMsgParse = Capture;
    g_seen.clear();
    for (size_t at = 0; at < stream.size(); at += 500) {
        SerialRxPut(0, stream.data() + at, static_cast<int32_t>(std::min<size_t>(500, stream.size() - at)));
        FrameAhrs500Msg(0);
        FrameAhrs500Msg(0);
    }
    // Two messages were sent, but the second has no preamble after it and stays waiting. ASSERT
    // ends the test here on a wrong count, before g_seen[0] could be read from an empty vector.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], Message({}));
    EXPECT_GE(G_Ahrs500Run.falsePositives, 1u);
    // A port without a parser drops what comes.
    G_Serial[0].fpMsgParse = nullptr;
    SerialRxPut(0, stream.data(), 100);
    FrameAhrs500Msg(0);
    EXPECT_EQ(SerialRxCount(0), 0);
}

TEST_F(Ahrs500Test, AidingMessage) {
    struct Case {
        const char* name;
        int32_t tas, pressAlt, validCount;
        uint8_t oatValid;
        uint16_t speed;
        int32_t alt;
    };
    // Speed turns tenths of a knot into sixteenths: 250 * 16 / 10 = 400, 1234 gives 1974.4, cut to
    // 1974, and 50000 gives 80000, held at 65535. It is 0 below 25.0 kt and when the OAT or the
    // air data is invalid. The altitude field is pressAlt / 10.
    const std::vector<Case> cases = {
        {"25.0 kt", 250, 12345, 40, 1, 400, 1234},
        {"24.9 kt", 249, 12345, 40, 1, 0, 1234},
        {"invalid OAT", 1500, 5000, 40, 0, 0, 500},
        // Without valid air data the altitude is not available: the 0xFF fill.
        {"invalid air data", 1500, 5000, 0, 1, 0, -1},
        {"below sea level, toward zero", 1234, -125, 40, 1, 1974, -12},
        {"beyond the field", 50000, 0, 40, 1, 65535, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G_AirData.tas = c.tas;
        G_AirData.pressAlt = c.pressAlt;
        G_AirData.validCount = c.validCount;
        G_AirData.oatValid = c.oatValid;
        uint8_t m[kAhrs500AidingSize];
        BuildAhrs500Aiding(m);
        EXPECT_EQ(m[0], 0xAA);
        EXPECT_EQ(m[1], 0x55);
        for (int i : {2, 10, 19, 26, 29}) EXPECT_EQ(m[i], 0xFF) << i;
        EXPECT_EQ((m[20] << 8) | m[21], c.speed);
        // The first byte is widened to uint32_t because shifting 0xFF by 24 would reach the sign
        // bit of an int. The cast back makes -1 of four FF bytes.
        EXPECT_EQ(static_cast<int32_t>((uint32_t{m[22]} << 24) | (m[23] << 16) | (m[24] << 8) | m[25]), c.alt);
        uint32_t sum = 0;
        for (int i = 2; i < 30; ++i) sum += m[i];
        EXPECT_EQ((m[30] << 8) | m[31], sum % 65535);
    }
    // The aiding output of model 0 writes it to the port.
    SendAhrsAiding(0);
    const std::string out = Written();
    // Exactly one message is in the file: the BuildAhrs500Aiding calls above filled their buffers
    // and sent nothing.
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(static_cast<uint8_t>(out[0]), 0xAA);
}

}  // namespace
