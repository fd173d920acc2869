// The Dynon AHRS input on port 0: the parser's cases, the framer under any
// chunking, bad input, the rate-limited log lines with their counts, and the
// emulator's Dynon model (tools/ahrs_sim) through the ring on the manual clock.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/dynon.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "tests/attitude/attitude_fixture.h"
#include "tools/ahrs_sim/dynon_model.h"

namespace {

using attitudetest::AttitudeTest;

// Builds Dynon lines by hand or with the emulator's model, passes them to the parser and the
// framer, and checks the attitude record, the run counters and the log that result. Parse hands
// one message straight to ParseDynonMsg, while Feed puts bytes in port 0's ring and runs
// FrameDynonMsg at once, so the outcome can be read right after either call. Record, counters,
// port table and ring are globals, so the fixture resets the serial and Dynon state before each
// test, and a loop that needs a fresh record or ring clears it itself.
constexpr uint32_t kTicks1s = 32768;

// A message as the parser gets it: the LF of the line before at column 0,
// columns 1..51 zeros but for the fields given, the reference checksum at
// 49-50 (unless given), the CR at 52.
struct Field {
    int column;
    std::string text;
};
// Every column starts as the digit 0, so a numeric field that is not given reads as zero. A field
// has to lie inside the length: replace throws for a column past the end, and text running over
// the end would lengthen the message.
std::string Message(const std::vector<Field>& fields, int length = 53) {
    std::string m(static_cast<size_t>(length), '0');
    m[0] = '\n';
    for (const Field& f : fields) m.replace(static_cast<size_t>(f.column), f.text.size(), f.text);
    bool sumGiven = false;
    for (const Field& f : fields) sumGiven = sumGiven || f.column == 49;
    // A field at column 49 is the caller's own checksum and is kept. A message of 50 bytes or
    // fewer has no room for both digits, so it gets none.
    if (!sumGiven && length > 50) {
        unsigned sum = 0;
        // The sum takes in the leading LF, and only its low byte is sent. With no fields it is 10
        // + 48 x 48 = 2314, which is 0x90A, so the digits are "0A".
        for (int i = 0; i < 49; ++i) sum += static_cast<uint8_t>(m[static_cast<size_t>(i)]);
        const char* hex = "0123456789ABCDEF";
        m[49] = hex[(sum >> 4) & 15];
        m[50] = hex[sum & 15];
    }
    // The CR goes in the last column whatever the length. At length 52 it lands in column 51, so
    // the checksum stays right and the length alone is wrong.
    m[static_cast<size_t>(length - 1)] = '\r';
    return m;
}

// The same message as it arrives on the line: without its leading LF, with CR LF.
std::string Wire(const std::string& msg) { return msg.substr(1) + "\n"; }

class DynonTest : public AttitudeTest {
protected:
    using AttitudeTest::CountOf;
    void SetUp() override {
        AttitudeTest::SetUp();
        // The resets come before the port fields are filled in. A test that calls ResetSerialState
        // again midway has to set func and fpMsgParse once more.
        ResetSerialState();
        ResetDynonState();
        G_Serial[0].func = 28;
        G_Serial[0].fpFramer = FrameDynonMsg;
        G_Serial[0].fpMsgParse = ParseDynonMsg;
        G_AhrsModel = 1;
        G_AhrsPort = 0;
    }
    void TearDown() override {
        ResetSerialState();
        AttitudeTest::TearDown();
    }
    static void Parse(const std::string& msg) {
        // The parser takes a pointer to bytes it may change, so it gets a private copy and the
        // caller's message can be used again.
        std::string copy = msg;
        ParseDynonMsg(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()), 0);
    }
    // The framer runs in the same call, so a message completed by these bytes has reached the
    // parser on return. A line left unfinished is completed by a later Feed.
    static void Feed(const std::string& bytes) {
        SerialRxPut(0, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        FrameDynonMsg(0);
    }
};

// ---------------------------------------------------------------------------
// Parsing

TEST_F(DynonTest, ColumnsIntoTheAttitudeRecord) {
    struct Case {
        const char* name;
        std::vector<Field> fields;
        std::function<void(const AHRS_DATA&)> check;
    };
    // Roll and turn rate are stored as sent, pitch, heading and vertical are multiplied by 10:
    // "-123" gives a pitch of -1230, "275" a heading of 2750. Fields not named in a case stay at
    // zeros, and Message computes the checksum over whatever is put in.
    const Case cases[] = {
        {"pitch minus 12.3 degrees", {{8, "-123"}}, [](const AHRS_DATA& a) { EXPECT_EQ(a.pitch, -1230); }},
        {"roll, heading, turn rate",
         {{12, "+0200"}, {17, "275"}, {29, "-015"}},
         [](const AHRS_DATA& a) {
             EXPECT_EQ(a.roll, 200);
             EXPECT_EQ(a.heading, 2750);
             EXPECT_EQ(a.yawRate, -15);
         }},
        {"heading 359 is not wrapped", {{17, "359"}}, [](const AHRS_DATA& a) { EXPECT_EQ(a.heading, 3590); }},
        {"vertical 100 is clamped",
         {{36, "100"}},
         [](const AHRS_DATA& a) {
             // accZ keeps the 100 as sent. The load factor would be 100 x 10 = 1000 and is held at
             // 999.
             EXPECT_EQ(a.accZ, 100);
             EXPECT_EQ(a.loadFactor, 999);
         }},
        {"vertical minus 99", {{36, "-99"}}, [](const AHRS_DATA& a) { EXPECT_EQ(a.loadFactor, -990); }},
        {"vertical 1.0 g", {{36, "+10"}}, [](const AHRS_DATA& a) { EXPECT_EQ(a.loadFactor, 100); }},
        {"lateral is turned over and scaled",
         {{33, "+05"}},
         [](const AHRS_DATA& a) {
             // The sign is reversed for both words: +5 becomes -5 x 10 = -50 in accY and -5 x 100
             // = -500 in slip.
             EXPECT_EQ(a.accY, -50);
             EXPECT_EQ(a.slip, -500);
         }},
        {"status 0, 4, 0 is BIT10", {{41, "040"}}, [](const AHRS_DATA& a) { EXPECT_EQ(a.status, 0x400); }},
        {"status h1 h2 h3", {{41, "F1a"}}, [](const AHRS_DATA& a) { EXPECT_EQ(a.status, 15 * 65536 + 256 + 10); }},
        {"a status digit that is not hexadecimal counts 0",
         {{41, "4G4"}},
         [](const AHRS_DATA& a) { EXPECT_EQ(a.status, 4 * 65536 + 4); }},
        {"leading blanks and a sign", {{8, " -12"}}, [](const AHRS_DATA& a) { EXPECT_EQ(a.pitch, -120); }},
        {"conversion stops at a non-digit",
         {{8, "+1A3"}, {12, "x1234"}},
         [](const AHRS_DATA& a) {
             // "+1A3" yields the 1 before the letter, then 1 x 10 = 10. "x1234" has no digit
             // before the x, so it yields 0.
             EXPECT_EQ(a.pitch, 10);
             EXPECT_EQ(a.roll, 0);
         }},
        {"the columns between the fields are not read",
         {{20, "abcdefghi"}, {39, "zz"}, {44, "qqqqq"}},
         [](const AHRS_DATA& a) { EXPECT_EQ(a.validCount, kAhrsValidCount); }},
    };
    for (const Case& t : cases) {
        G_Ahrs = {};
        // 7 is a marker: the check below fails if the parser writes the kind itself.
        G_Ahrs.kind = 7;
        G_Serial[0].msgParsed = 0;
        Parse(Message(t.fields));
        SCOPED_TRACE(t.name);
        EXPECT_EQ(G_Ahrs.validCount, kAhrsValidCount);
        EXPECT_EQ(G_Ahrs.kind, 7);  // left as it was
        EXPECT_EQ(G_Serial[0].msgParsed, 1);
        t.check(G_Ahrs);
    }
    // The loop clears the record and msgParsed but not G_DynonRun, so its count grows by one for
    // each case.
    EXPECT_EQ(G_DynonRun.goodLines, std::size(cases));
    EXPECT_EQ(G_DynonRun.badChecksums + G_DynonRun.shortLines, 0u);
}

TEST_F(DynonTest, LengthAndChecksum) {
    struct Case {
        const char* name;
        std::string msg;
        bool taken;
    };
    // Bytes 0-48 summing to 266: the LF, 255, 1 and zeros.
    std::string sum266(53, '\0');
    // 10 + 255 + 1 = 266 is more than a byte holds. 266 - 256 = 10, so the digits that match are
    // "0A".
    sum266[0] = '\n';
    sum266[1] = static_cast<char>(0xFF);
    sum266[2] = 1;
    sum266[52] = '\r';
    std::string wrong = sum266, lower = sum266, notHex = sum266;
    sum266.replace(49, 2, "0A");
    wrong.replace(49, 2, "0B");
    lower.replace(49, 2, "0a");
    notHex.replace(49, 2, "0G");
    // The limit is 53 bytes. In the 200-byte line the checksum still stands at columns 49-50, and
    // the bytes after it are not summed.
    const Case cases[] = {
        {"53 bytes", Message({}, 53), true},
        {"52 bytes", Message({}, 52), false},
        {"longer lines", Message({}, 200), true},
        {"0A against a sum of 266", sum266, true},
        {"0B against a sum of 266", wrong, false},
        {"lower-case digits", lower, true},
        {"a checksum that is not hexadecimal", notHex, false},
        {"one byte", "\r", false},
    };
    for (const Case& t : cases) {
        G_Ahrs = {};
        Parse(t.msg);
        EXPECT_EQ(G_Ahrs.validCount, t.taken ? kAhrsValidCount : 0) << t.name;
    }
    // The short ones are the 52-byte line and the lone CR. The two bad sums are "0B" and "0G", so
    // a line is counted under one heading only.
    EXPECT_EQ(G_DynonRun.shortLines, 2u);
    EXPECT_EQ(G_DynonRun.badChecksums, 2u);
    EXPECT_NE(Log().find("ParseDynonMsg() numChars:52, @"), std::string::npos) << Log();
    EXPECT_NE(Log().find("ERROR: Bad Dynon CRC @"), std::string::npos);
}

TEST_F(DynonTest, DroppedLinesAreCountedAndLoggedOnceASecond) {
    // The 40-byte line fails on length. "ZZ" is not hexadecimal, so the 53-byte line fails on its
    // checksum.
    const std::string shortLine = Message({}, 40), badSum = Message({{49, "ZZ"}});
    for (int second = 0; second < 3; ++second) {
        for (int i = 0; i < 10; ++i) {
            Parse(shortLine);
            Parse(badSum);
            // Integer division gives 1638 ticks, so a pass takes 10 x 1638 + 16384 = 32764 ticks,
            // just under a second. A limiter that waits the full 32768 still finds a later line of
            // the same burst to log, which keeps the count at one a pass.
            TickAdvanceManual(kTicks1s / 20);  // half a second in all
        }
        TickAdvanceManual(kTicks1s / 2);
    }
    EXPECT_EQ(G_DynonRun.shortLines, 30u);
    EXPECT_EQ(G_DynonRun.badChecksums, 30u);
    // Both kinds are dropped at the same tick and each is logged three times, so each has a limit
    // of its own. The counters still take all 30.
    EXPECT_EQ(CountOf(Log(), "ParseDynonMsg() numChars:40, @"), 3) << Log();
    EXPECT_EQ(CountOf(Log(), "ERROR: Bad Dynon CRC @"), 3);
    EXPECT_EQ(G_Ahrs.validCount, 0);
}

TEST_F(DynonTest, IgnoredWhileTheAttitudeComesOverTheLink) {
    // With netState 3 a line is left before its length is looked at: neither the good line nor the
    // 20-byte one moves a counter. With netState 2 the same good line is taken.
    G_modules[MOD_AHRS].netState = 3;
    Parse(Message({{12, "+0100"}}));
    Parse(Message({}, 20));
    EXPECT_EQ(G_Ahrs.validCount, 0);
    EXPECT_EQ(G_DynonRun.goodLines + G_DynonRun.shortLines, 0u);
    G_modules[MOD_AHRS].netState = 2;
    Parse(Message({{12, "+0100"}}));
    EXPECT_EQ(G_Ahrs.roll, 100);
}

TEST_F(DynonTest, AlignmentCountAndGMeter) {
    // alignProgress is kept while BIT3 or BIT10 is set, else cleared.
    struct Case {
        const char* status;
        int kept;
    };
    // The digits weigh 65536, 256 and 1: "040" is 4 x 256 = 0x400, BIT10, and "008" is BIT3. "100"
    // is 65536, which is neither, so the count is cleared.
    for (const Case& t : {Case{"040", 1}, Case{"008", 1}, Case{"048", 1}, Case{"000", 0}, Case{"100", 0},
                          Case{"001", 0}}) {
        G_Ahrs.alignProgress = 17;
        Parse(Message({{41, t.status}}));
        EXPECT_EQ(G_Ahrs.alignProgress, t.kept ? 17 : 0) << t.status;
    }
    // The extremes follow the load factor whatever the status.
    G_NVRam.gMeterMax = 100;
    // Both extremes start at 100, which is 1.0 g. The lines then give 250, 120, -80, 50 and a
    // clamped 999, so the maximum ends at 999 and the minimum at -80.
    G_NVRam.gMeterMin = 100;
    for (const char* v : {"+25", "+12", "-08", "+05", "100"}) Parse(Message({{36, v}, {41, "FFF"}}));
    EXPECT_EQ(G_NVRam.gMeterMax, 999);
    EXPECT_EQ(G_NVRam.gMeterMin, -80);
}

// ---------------------------------------------------------------------------
// Framing

std::vector<std::string> g_framed;
// fpMsgParse is a plain function pointer, so the messages go to a global list that a test must
// clear first. The bytes are copied, and the framer has to leave a zero just after the message.
void RecordMsg(uint8_t* msg, int32_t length, int32_t) {
    g_framed.emplace_back(reinterpret_cast<char*>(msg), static_cast<size_t>(length));
    EXPECT_EQ(msg[length], 0);
}

TEST_F(DynonTest, FramerGivesTheSameMessagesWhateverTheChunking) {
    const std::string a = Message({{12, "+0100"}}), b = Message({{12, "-0200"}});
    const std::string aw = Wire(a), bw = Wire(b);
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> expected;
    };
    // A message ends at a CR directly followed by LF, and that LF becomes the first byte of the
    // next message. A CR or LF on its own is ordinary data, so noise stays at the head of the line
    // that follows it.
    const Case cases[] = {
        // The first message runs from the start of the ring.
        {"two lines", aw + bw, {aw.substr(0, aw.size() - 1), b}},
        {"after a line end", "\r\n" + aw + bw, {"\r", a, b}},
        {"noise between", "\r\n" + aw + "x\ry\x01" + bw, {"\r", a, "\nx\ry\x01" + b.substr(1)}},
        {"CR without LF", "\r\n" + aw + "\r\r\r" + bw, {"\r", a, "\n\r\r\r" + b.substr(1)}},
        {"LF without CR", "\r\n" + aw + "\n\n" + bw, {"\r", a, "\n\n\n" + b.substr(1)}},
        {"a short line", "\r\n" + aw + "12345\r\n" + bw, {"\r", a, "\n12345\r", b}},
        {"CR LF CR LF", "\r\n\r\n" + aw, {"\r", "\n\r", a}},
    };
    for (const Case& t : cases) {
        // One byte per read parts each CR from its LF. A line is 53 bytes on the wire, so reads of
        // 54 move the cut along by one byte from line to line.
        for (size_t chunk : {size_t{1}, size_t{2}, size_t{7}, size_t{54}, t.stream.size()}) {
            ResetSerialState();
            G_Serial[0].func = 28;
            G_Serial[0].fpMsgParse = RecordMsg;
            g_framed.clear();
            for (size_t at = 0; at < t.stream.size(); at += chunk) Feed(t.stream.substr(at, chunk));
            EXPECT_EQ(g_framed, t.expected) << t.name << ", " << chunk << " per read";
            // The ring is empty although the closing LF will head the next message, so that LF is
            // not left counted as unread.
            EXPECT_EQ(SerialRxCount(0), 0) << t.name;
        }
    }
}

TEST_F(DynonTest, FramerOnTheRealParser) {
    // A line alone, two in one read, noise and a short line between.
    const std::string a = Wire(Message({{12, "+0100"}})), b = Wire(Message({{12, "-0200"}}));
    // The leading CR LF gives the framer a line end to start from. Without it the first line would
    // lack its LF and be dropped as 52 bytes.
    Feed("\r\n" + a);
    EXPECT_EQ(G_Ahrs.roll, 100);
    Feed(b + a);
    EXPECT_EQ(G_DynonRun.goodLines, 3u);
    // LF, 7 bytes of noise and the 52 bytes of the line make 60, long enough to be summed, so this
    // counts as a bad checksum and not as a short line.
    Feed("garbage" + b);  // the noise shifts the columns: dropped
    Feed("short\r\n" + b);
    EXPECT_EQ(G_Ahrs.roll, -200);
    EXPECT_EQ(G_DynonRun.goodLines, 4u);
    EXPECT_EQ(G_DynonRun.badChecksums, 1u);
    EXPECT_EQ(G_DynonRun.shortLines, 2u);  // the first "\r" and "short"
}

TEST_F(DynonTest, BadRingIndicesAndLongLines) {
    // A read index past the ring's end starts over at 0.
    const std::string a = Wire(Message({{12, "+0150"}}));
    // The bytes are put in without Feed, so that the read index can be spoiled before the framer
    // runs. The line starts at ring position 0 after the reset, which is where the framer resumes.
    SerialRxPut(0, reinterpret_cast<const uint8_t*>(("\r\n" + a).data()), static_cast<int32_t>(a.size() + 2));
    G_SerialRx[0].rP = 16384 + 5;
    FrameDynonMsg(0);
    EXPECT_EQ(G_Ahrs.roll, 150);
    G_SerialRx[0].rP = -3;
    FrameDynonMsg(0);
    EXPECT_EQ(SerialRxCount(0), 0);

    // Lines wrapping the ring's end.
    ResetSerialState();
    G_Serial[0].func = 28;
    G_Serial[0].fpMsgParse = ParseDynonMsg;
    // This leaves the write position 28 bytes before the ring's end, so the first of the 53-byte
    // lines below is split across it.
    Feed(std::string(kSerialRingSize - 30, 'x') + "\r\n");
    for (int i = 0; i < 3; ++i) Feed(Wire(Message({{12, "+0" + std::to_string(300 + i)}})));
    EXPECT_EQ(G_Ahrs.roll, 302);

    // A line over 1024 bytes reaches the parser as its first 1024.
    g_framed.clear();
    G_Serial[0].fpMsgParse = RecordMsg;
    // The message is the LF of the line before followed by sevens, cut before its CR. The rest is
    // discarded and does not come back as a second message.
    Feed(std::string(3000, '7') + "\r\n");
    ASSERT_EQ(g_framed.size(), 1u);
    EXPECT_EQ(g_framed[0].size(), static_cast<size_t>(kSerialMsgMax));
    EXPECT_EQ(g_framed[0].substr(0, 2), "\n7");

    // A port without a parser says so.
    G_Serial[0].fpMsgParse = nullptr;
    // An empty line is enough to make the framer deliver a message, and with no parser set it logs
    // instead of calling.
    Feed("\r\n");
    EXPECT_NE(Log().find("G_Serial[0].fpMsgParse is NULL\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The emulator's model through the ring

class DynonModelTest : public DynonTest {
protected:
    // Runs the model for ms milliseconds in 10-ms steps, its output through the ring.
    void Run(ahrssim::Dynon& unit, int ms) {
        // 10 ms is 327.68 ticks, rounded to 328. The clock moves before the model steps and its
        // output is fed, and clockMs_ carries on if Run is called again.
        for (int i = 0; i < ms; i += 10) {
            clockMs_ += 10;
            TickAdvanceManual(328);
            unit.Step(clockMs_);
            Feed(unit.Output());
        }
    }
    int64_t clockMs_ = 0;
};

TEST_F(DynonModelTest, TheModelsLinesBankTheRecord) {
    ahrssim::DynonOptions o;
    std::string error;
    for (const char* a : {"--roll=-25.3", "--pitch=4.5", "--heading=350", "--turn=-3", "--status=040"})
        ASSERT_TRUE(ahrssim::ParseDynonOption(a, &o, &error)) << error;
    ahrssim::Dynon unit(o);
    // Starts the model at time 0, so that the 2000 ms that follow count in full towards the turn.
    unit.Step(0);
    Run(unit, 2000);
    EXPECT_EQ(G_Ahrs.roll, -253);
    EXPECT_EQ(G_Ahrs.pitch, 450);
    EXPECT_EQ(G_Ahrs.heading, 3440);  // 350 - 3 x 2 s
    EXPECT_EQ(G_Ahrs.yawRate, -30);
    EXPECT_EQ(G_Ahrs.status, AHRS_BIT_ALGORITHM);
    // The line carries tenths of a g, so 1.106 is sent as 11 and stored as 11 x 10 = 110.
    EXPECT_EQ(G_Ahrs.loadFactor, 110);  // 1/cos(25.3) = 1.106
    EXPECT_EQ(G_Ahrs.slip, 0);
    // Every line but the first (which has no LF before it) taken.
    EXPECT_EQ(G_DynonRun.goodLines, static_cast<uint32_t>(unit.linesSent() - 1));
    EXPECT_EQ(G_DynonRun.badChecksums + G_DynonRun.shortLines, 1u);
}

TEST_F(DynonModelTest, TheModelsBadLinesAreCountedAndLoggedOnceASecond) {
    ahrssim::DynonOptions o;
    o.badChecksumEvery = 4;
    o.shortEvery = 5;
    o.noiseEvery = 7;
    ahrssim::Dynon unit(o);
    unit.Step(0);
    Run(unit, 5000);
    const int n = unit.linesSent();
    // The three fault periods repeat together every 4 x 5 x 7 = 140 lines, so over 300 lines meet
    // each combination at least twice.
    ASSERT_GT(n, 300);
    // The first line has no LF before it: 52 bytes. Noise before a line
    // shifts its columns (and makes a cut line long enough to be summed).
    int bad = 0, shortOnes = 0;
    for (int k = 2; k <= n; ++k) {
        if (k % 5 == 0 && k % 7 != 0) ++shortOnes;
        else if (k % 4 == 0 || k % 7 == 0) ++bad;
    }
    // The extra one is the first line. The loop starts at 2 for that reason, and the good count
    // below takes off the same line through n - 1.
    EXPECT_EQ(G_DynonRun.shortLines, static_cast<uint32_t>(shortOnes + 1));
    EXPECT_EQ(G_DynonRun.badChecksums, static_cast<uint32_t>(bad));
    EXPECT_EQ(G_DynonRun.goodLines, static_cast<uint32_t>(n - 1 - shortOnes - bad));
    // Five seconds at one log line a second give about five. The margin of one allows for where
    // the first and last bad lines fall.
    EXPECT_LE(CountOf(Log(), "ERROR: Bad Dynon CRC"), 6) << Log();
    EXPECT_GE(CountOf(Log(), "ERROR: Bad Dynon CRC"), 4);
    EXPECT_LE(CountOf(Log(), "ParseDynonMsg() numChars:"), 6);
    EXPECT_EQ(G_Ahrs.validCount, kAhrsValidCount);
}

}  // namespace
