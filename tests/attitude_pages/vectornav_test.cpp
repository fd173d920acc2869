// The VectorNav VN-100 driver on port 0: checksums, the framer under any
// chunking, the parser's cases, bad input, and a unit model on the manual
// clock answering what the driver writes to the port's device (a plain file,
// read back as the unit would receive it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "attitude/vectornav.h"
#include "attitude_pages/vectornav_diag.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/netlink.h"
#include "devices/serial.h"
#include "platform/paths.h"
#include "tests/attitude/attitude_fixture.h"
#include "tests/support/fake_runner.h"
#include "tools/pty_link.h"

namespace {

using attitudetest::AttitudeTest;

// The manual clock runs at 32768 ticks a second, so 20 ms is 655.36 ticks, cut to a whole 655.
// Fifty such steps come to 32750 ticks, 18 short of a second, which the time margins in the unit
// tests have to absorb.
constexpr uint32_t kTick20ms = 655;

// The digits come from the driver's own checksum functions, so a sentence built here agrees with
// the parser even if both are wrong. The literal values in ChecksumsInBothModes are what pin the
// algorithms themselves.
std::string Checksum(const std::string& body, int mode) {
    char sum[8];
    if (mode == 16)
        snprintf(sum, sizeof sum, "%04X", VnChecksum16(body.data(), body.size()));
    else
        snprintf(sum, sizeof sum, "%02X", VnChecksum8(body.data(), body.size()));
    return sum;
}

// "$" + body + "*" + checksum + CR LF.
std::string Sentence(const std::string& body, int mode = 8) { return "$" + body + "*" + Checksum(body, mode) + "\r\n"; }

// An attitude sentence; status < 0 or count < 0 leaves that field out.
std::string Ymr(double yaw, double pitch, double roll, double accY = 0.0, double accZ = -9.80665, int status = -1,
                long long count = -1, double yawRate = 0.0) {
    char body[200];
    // Twelve numbers, in the order the parser reads them: yaw, pitch, roll, three magnetic values,
    // three accelerations, three angular rates. Three decimals turn the default -9.80665 into
    // -9.807, which still comes out as 1000 thousandths of a g after the driver's rounding.
    snprintf(body, sizeof body, "VNYMR,%+.3f,%+.3f,%+.3f,+0.1000,+0.2000,+0.3000,+0.000,%+.3f,%+.3f,+0.0000,+0.0000,%+.4f",
             yaw, pitch, roll, accY, accZ, yawRate);
    std::string s = body;
    // The parser wants exactly four hexadecimal digits after "S" (a three-digit field is counted
    // as bad below), hence the zero padding and the mask to 16 bits.
    if (status >= 0) {
        char f[16];
        snprintf(f, sizeof f, ",S%04X", status & 0xFFFF);
        s += f;
    }
    if (count >= 0) s += ",T" + std::to_string(count);
    return Sentence(s);
}

// Runs the driver on port 0 without a real line. Commands travel from the driver into a plain
// file, where Sent() picks them up; input goes either through the ring and the framer with Feed(),
// or straight to the parser with Parse(). The driver's state is global, so the tests read it
// directly and TearDown() has to clear it.
class VnTest : public AttitudeTest {
public:
    // The parser cases' checks reach these through the fixture.
    using AttitudeTest::CountOf;
    // The log since the current case began.
    std::string Log() { return AttitudeTest::Log().substr(logFrom_); }
    // Stays 0 except in ParserCases, so elsewhere Log() returns the log from the start of the
    // test.
    size_t logFrom_ = 0;
    // The serial reset has to come before the port's fields are filled in, because it wipes them;
    // the framing test sets func and the handler again after each reset for the same reason.
    void SetUp() override {
        AttitudeTest::SetUp();
        ResetSerialState();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        ASSERT_TRUE(testsupport::WriteFile(root.Path("/dev/vn"), ""));
        ASSERT_TRUE(FileOpen("/dev/vn", kSlotSerial0, kFileWrite, nullptr));
        // Done by hand here, this is the set-up InitSerialPorts makes for a port of kind 35: the
        // framer and the AHRS port number, as the pseudo-terminal test checks at the end.
        SERIAL_PORT& p = G_Serial[0];
        p.func = 35;
        p.fileSlot = kSlotSerial0;
        p.fpFramer = FrameVnMsg;
        p.fpMsgParse = ParseVnMsg;
        G_AhrsPort = 0;
        G_AhrsModel = 5;
        // The middle slip setting, with the longer low-pass and the 8-sample mean; the "SB FAST"
        // case switches to 2.
        G_NVRam.slipSens = 1;
    }
    // The slot is closed while the port still refers to it, then the port and driver state are
    // reset, so that flags, counters and the checksum mode do not leak into the next test.
    void TearDown() override {
        FileClose(kSlotSerial0);
        ResetSerialState();
        ResetVnState();
        AttitudeTest::TearDown();
    }
    // The lines the driver wrote since the last call, whole.
    std::vector<std::string> Sent() {
        // The file keeps growing and is read whole on each call; sentAt_ marks where the previous
        // call stopped, so a command is returned once.
        const std::string all = testsupport::ReadFile(root.Path("/dev/vn"));
        std::vector<std::string> out;
        while (sentAt_ < all.size()) {
            const size_t lf = all.find('\n', sentAt_);
            // A line without its LF is left in place and sentAt_ does not move, so the next call
            // sees it complete.
            if (lf == std::string::npos) break;
            out.push_back(all.substr(sentAt_, lf + 1 - sentAt_));
            sentAt_ = lf + 1;
        }
        return out;
    }
    // Bytes from the unit, through the ring and the framer.
    static void Feed(const std::string& bytes) {
        // The framer is called directly instead of through the port's fpFramer, so Feed() still
        // works after a ResetSerialState() that was followed by setting just func and the message
        // handler.
        SerialRxPut(0, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        FrameVnMsg(0);
    }
    static void Parse(const std::string& msg) {
        // The parser takes a writable buffer. Giving it a copy keeps the caller's string intact
        // for the failure messages and for table rows that are used again.
        std::string copy = msg;
        ParseVnMsg(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()), 0);
    }
    // The driver as configured: every confirmation set, no hold.
    static void Configured() {
        VN_STATE& s = G_VnState;
        s.rate5Set = s.modelRead = s.serialRead = s.ironCalRead = s.firmwareRead = 1;
        s.asyncTypeOk = s.vpeOk = s.magModeOk = s.rate25Ok = s.statusAndTimeSeen = 1;
    }
    size_t sentAt_ = 0;
};

// ---------------------------------------------------------------------------
// Checksums

TEST_F(VnTest, ChecksumsInBothModes) {
    // 0x31C3 is the well-known check value of the CRC-16 with polynomial 0x1021 and a zero start
    // value over the digits 1 to 9, so a wrong polynomial, start value or bit order shows here.
    EXPECT_EQ(VnChecksum16("123456789", 9), 0x31C3);
    // The XOR of the characters: "VNRRG," gives 0x73, "0" (0x30) makes it 0x43 and "1" (0x31)
    // makes it 0x72.
    EXPECT_EQ(VnChecksum8("VNRRG,01", 8), 0x72);
    // Commands carry the checksum of the current mode.
    SendVnCmd(0, "$VNRRG,%d*", 1);
    SendVnCmd(0, "$VNWRG,07,5*");
    G_VnInfo.checksumMode = 16;
    SendVnCmd(0, "$VNRST*");
    // SendVnCmd takes the text up to and including "*" and appends the digits and CR LF. The sum
    // covers what lies between "$" and "*": "VNRRG,1" gives 0x73 XOR 0x31 = 0x42. The third
    // command was sent after the switch to mode 16 and so has four digits.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"$VNRRG,1*42\r\n", "$VNWRG,07,5*68\r\n", "$VNRST*6542\r\n"}));

    // Received sentences are checked in the current mode.
    struct Case {
        int mode;
        std::string msg;
        bool taken;
    };
    const Case cases[] = {
        {8, "$VNRST*4D\r\n", true},
        {8, "$VNRST*4d\r\n", true},       // lower-case digits read as hexadecimal too
        {8, "$VNRST*4E\r\n", false},      // wrong
        {8, "$VNRST*4\r\n", false},       // short: one digit and the CR
        {8, "$VNRST*\r\n", false},
        {8, "$VNRST\r\n", false},         // no "*"
        {8, "$VNRST*6542\r\n", false},    // the CRC's first two digits are no XOR
        {16, "$VNRST*6542\r\n", true},
        {16, "$VNRST*4D\r\n", false},     // two digits and CR LF are not four hex digits
        {16, "$VNRST*654\r\n", false},
    };
    for (const Case& t : cases) {
        G_VnInfo.checksumMode = t.mode;
        // The counter runs on over the cases, so the difference tells whether this message was
        // refused. A missing "*" or missing digits count as a bad checksum too, not as a separate
        // error.
        const uint32_t before = G_VnRun.badChecksums;
        Parse(t.msg);
        EXPECT_EQ(G_VnRun.badChecksums - before, t.taken ? 0u : 1u) << t.msg;
    }
}

// The counter and the log are limited differently: twelve bad sentences are all counted, but the
// warning stops after nine so that a noisy line cannot fill the log. validCount staying 0 shows
// that none of the twelve numbers in the sentence was used.
TEST_F(VnTest, BadChecksumsAreCountedAndLoggedNineTimes) {
    for (int i = 0; i < 12; ++i) Feed("$VNYMR,1,2,3,4,5,6,7,8,9,10,11,12*00\r\n");
    EXPECT_EQ(G_VnRun.badChecksums, 12u);
    EXPECT_EQ(CountOf(Log(), "WARNING: QXS AHRS Communications error\n"), 9);
    EXPECT_EQ(G_Ahrs.validCount, 0);
}

// ---------------------------------------------------------------------------
// Framing: the same sentences whatever the chunking.

std::vector<std::string> g_framed;
// Stands in for ParseVnMsg as the port's message handler. A plain function has no state of its
// own, so the sentences go to a vector at namespace scope, which the tests clear before use. The
// length is used because a framed message need not end in a NUL.
void RecordMsg(uint8_t* msg, int32_t length, int32_t) { g_framed.emplace_back(reinterpret_cast<char*>(msg), length); }

TEST_F(VnTest, FramerGivesTheSameSentencesWhateverTheChunking) {
    G_Serial[0].fpMsgParse = RecordMsg;
    const std::string a = Ymr(10, 2, -3, 0, -9.8, 0, 7000);
    const std::string b = Sentence("VNRRG,01,VN-100T");
    const std::string c = Sentence("VNWRG,50,12.9,0,0");
    // Together with the fourth case below this fixes the limit: "$" and 181 characters and an LF
    // make 183 and pass as a sentence, while 183 characters with no LF among them are given up.
    const std::string overlong = "$" + std::string(182, 'x');  // 183 characters without an LF
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"three sentences", a + b + c, {a, b, c}},
        {"noise between", "\r\nxx" + a + "garbage\r\n" + b + "\x01\x02\xff" + c, {a, b, c}},
        {"183 characters without an LF", overlong + a + b, {a, b}},
        {"a sentence of 183 characters with its LF", "$" + std::string(181, 'y') + "\n" + a,
         {"$" + std::string(181, 'y') + "\n", a}},
        {"an LF alone ends a sentence", "$VNRST*4D\n" + b, {"$VNRST*4D\n", b}},
    };
    for (const Case& t : cases) {
        // One byte per read leaves a partial sentence in the ring at every possible position, the
        // odd sizes split CR from LF in some places, and the full size puts several sentences into
        // one read. The braces give the list one element type, which its deduction needs.
        for (size_t chunk : {size_t{1}, size_t{2}, size_t{7}, t.stream.size()}) {
            // Empties the ring and clears the port, so a case cannot inherit a partial sentence;
            // the kind and the handler must then be set again.
            ResetSerialState();
            G_Serial[0].func = 35;
            G_Serial[0].fpMsgParse = RecordMsg;
            g_framed.clear();
            for (size_t at = 0; at < t.stream.size(); at += chunk) Feed(t.stream.substr(at, chunk));
            EXPECT_EQ(g_framed, t.expected) << t.name << ", " << chunk << " per read";
            // These streams all end in an LF, so nothing may be left waiting, neither noise nor
            // the tail of an overlong run.
            EXPECT_EQ(SerialRxCount(0), 0) << t.name;
        }
    }
    // Two sentences in one read reach the parser as two.
    g_framed.clear();
    // The recorder is still the handler from the last pass of the loop. Were the framer to stop
    // after one sentence per call, the second would stay in the ring until more bytes came.
    Feed(a + a);
    EXPECT_EQ(g_framed.size(), 2u);
    // A port without a parser drops what arrives.
    G_Serial[0].fpMsgParse = nullptr;
    Feed(a);
    EXPECT_EQ(SerialRxCount(0), 0);
}

TEST_F(VnTest, FramerWaitsForTheRestAndDropsTheDollarOfAnOverlongRun) {
    G_Serial[0].fpMsgParse = RecordMsg;
    g_framed.clear();
    Feed("noise$VNRST*4D");
    // "$VNRST*4D" is nine characters. The five of "noise" are dropped at once because a sentence
    // can start only at "$".
    EXPECT_EQ(SerialRxCount(0), 9);  // the noise went, the open sentence waits
    Feed(std::string(200, 'z'));     // 183 characters from "$" without an LF
    // The ring held 9 + 200 = 209 characters with no LF. Once 183 are there the framer gives up
    // that "$", and as no other "$" follows, the rest goes as noise. Keeping the run instead would
    // block the port until an LF happened to arrive.
    EXPECT_EQ(SerialRxCount(0), 0);
    EXPECT_GE(G_VnRun.overlongDropped, 1u);
    EXPECT_TRUE(g_framed.empty());
}

// ---------------------------------------------------------------------------
// The parser's cases

struct ParseCase {
    const char* name;
    // Runs after the driver state has been reset and before the messages; null when the defaults
    // will do.
    std::function<void()> prepare;
    std::vector<std::string> msgs;
    // Receives the fixture because the lambdas in the table capture nothing. Parse() is static, so
    // they can also feed further messages by class name.
    std::function<void(VnTest&)> check;
};

// Each row starts from a reset driver, sets up what it needs, parses its messages in order and
// checks the globals, the log and the commands written. The rows go straight to the parser, so
// framing plays no part in them.
TEST_F(VnTest, ParserCases) {
    const std::vector<ParseCase> cases = {
        {"register 6 YMR on 1.1.144.1 is accepted",
         [] { G_VnInfo.firmwareNumber = VnFirmwareNumber("1.1.144.1"); },
         {Sentence("VNRRG,06,14")},
         [](VnTest& t) {
             EXPECT_EQ(G_VnState.asyncTypeOk, 1);
             EXPECT_EQ(G_VnInfo.asyncType, kVnAsyncYmr);
             EXPECT_NE(t.Log().find("INFO: AHRS Async Type: YMR\n"), std::string::npos);
         }},
        {"register 6 YMR on 1.1.144.2 is rewritten to YMF",
         [] { G_VnInfo.firmwareNumber = VnFirmwareNumber("1.1.144.2"); },
         {Sentence("VNRRG,06,14")},
         [](VnTest& t) {
             // The same reply as in the row above, one firmware number higher. The type is noted
             // as YMF as soon as the rewrite is sent, but asyncTypeOk stays 0 until the unit
             // confirms it.
             EXPECT_EQ(G_VnState.asyncTypeOk, 0);
             EXPECT_EQ(G_VnInfo.asyncType, kVnAsyncYmf);
             EXPECT_EQ(t.Sent(), std::vector<std::string>{Sentence("VNWRG,06,246")});
             EXPECT_NE(t.Log().find("INFO: AHRS Resetting Async Type to YMF\n"), std::string::npos);
         }},
        {"after the ninth rewrite YMR is accepted",
         [] { G_VnInfo.firmwareNumber = 1001144002; },
         std::vector<std::string>(10, Sentence("VNRRG,06,14")),
         [](VnTest& t) {
             // Ten identical replies: the first nine each cause a rewrite, the tenth is taken as
             // it is. Without that limit a unit that ignores the write would hold up the rest of
             // the configuration for good.
             EXPECT_EQ(t.Sent().size(), 9u);
             EXPECT_EQ(G_VnState.asyncTypeOk, 1);
             EXPECT_EQ(G_VnInfo.asyncType, kVnAsyncYmr);
             EXPECT_EQ(CountOf(t.Log(), "Resetting Async Type to YMF"), 9);
             EXPECT_EQ(CountOf(t.Log(), "INFO: AHRS Async Type: YMR\n"), 1);
         }},
        {"roll 180.00 is 1799, -180.00 is -1799",
         nullptr,
         {Ymr(0, 0, 180.0)},
         [](VnTest&) {
             // Roll is in tenths of a degree, so 180.0 would be 1800; the driver holds it within
             // -1799 to 1799, and the half turn keeps the sign the unit gave it.
             EXPECT_EQ(G_Ahrs.roll, 1799);
             std::string m = Ymr(0, 0, -180.0);
             VnTest::Parse(m);
             EXPECT_EQ(G_Ahrs.roll, -1799);
         }},
        {"attitude fields", nullptr,
         {Ymr(-90.04, 5.125, 12.34, 1.0, -9.80665, -1, -1, 0.1)},
         [](VnTest& t) {
             const AHRS_DATA& a = G_Ahrs;
             EXPECT_EQ(a.kind, 5);
             // Heading is in tenths of a degree from 0 up to 3600: -90.04 becomes -900, and a full
             // turn is added to give 2700.
             EXPECT_EQ(a.heading, 3600 - 900);  // -900 + 3600
             EXPECT_EQ(a.pitch, 513);           // 5.125 x 100 = 512.5, away from zero
             EXPECT_EQ(a.roll, 123);
             // Accelerations are in thousandths of a g: 1.0 m/s² / 9.80665 x 1000 = 101.97,
             // rounded to 102.
             EXPECT_EQ(a.accY, 102);
             // The sign is turned round: the unit reports -9.807 at rest and the display wants +1
             // g. The load factor below is the same quantity in hundredths, hence 100.
             EXPECT_EQ(a.accZ, 1000);
             EXPECT_EQ(a.loadFactor, 100);
             EXPECT_EQ(a.yawRate, 57);           // 0.1 rad/s = 5.73 deg/s
             EXPECT_EQ(a.validCount, 40);
             EXPECT_EQ(G_Serial[0].msgParsed, 1);
             EXPECT_EQ(G_AhrsModel, 5);
             (void)t;
         }},
        {"07,25 does not set rate5Set, 07,5 does", nullptr,
         {Sentence("VNWRG,07,25"), Sentence("VNWRG,07,50"), Sentence("VNWRG,07,5,1")},
         [](VnTest&) {
             // The value has to be exactly 5. A comparison of the beginning alone would take "50",
             // and "5,1" carries a field too many. The register number is read as a number, so
             // "07" and "7" both work.
             EXPECT_EQ(G_VnState.rate5Set, 0);
             VnTest::Parse(Sentence("VNWRG,07,5"));
             EXPECT_EQ(G_VnState.rate5Set, 1);
             G_VnState.rate5Set = 0;
             VnTest::Parse(Sentence("VNWRG,7,5"));
             EXPECT_EQ(G_VnState.rate5Set, 1);
         }},
        {"SB FAST has no moving average",
         [] { G_NVRam.slipSens = 2; },
         {Ymr(0, 0, 0, 0.0), Ymr(0, 0, 0, 9.80665)},
         [](VnTest&) {
             // low-pass only: 0 + (1000 - 0) / 16
             EXPECT_EQ(G_Ahrs.slip, 62);
         }},
        {"SB MED averages the low-pass over 8 samples",
         nullptr,
         {Ymr(0, 0, 0, 0.0), Ymr(0, 0, 0, 9.80665)},
         [](VnTest&) {
             // low-pass 1000 / 32 = 31, then the mean of seven 0s and 31
             EXPECT_EQ(G_Ahrs.slip, 4);
         }},
        {"S1003 keeps the unit's bit 12",
         nullptr,
         {Ymr(0, 0, 0, 0, -9.80665, 0x1003, 100)},
         [](VnTest& t) {
             // The raw word is kept as the unit sent it. The display's own status also uses bits
             // 12 and 13, for the magnetometer alignment, so the two words must not be mixed.
             EXPECT_EQ(G_Ahrs.prevStatus, 0x1003);
             // The two low bits of the word are the attitude quality, and 3 is the value the
             // diagnostics page shows as "NOT TRACKING".
             EXPECT_EQ(G_VnState.poorSolution, 1);
             EXPECT_NE(G_Ahrs.status & AHRS_BIT_ALGORITHM, 0);
             const std::string log = t.Log();
             EXPECT_NE(log.find("INFO: AHRS Status: 1003\n"), std::string::npos);
             EXPECT_NE(log.find("WARNING: AHRS reported Poor Attitude Solution @ "), std::string::npos);
             EXPECT_NE(log.find("DEBUG: Initial TransCount: 100\n"), std::string::npos);
         }},
        {"register 23: a calibration is remembered and written back when lost",
         nullptr,
         {Sentence("VNRRG,23,1.1,0,0,0,1,0,0,0,1,0.5,0,0")},
         [](VnTest& t) {
             // The calibration is stored as a finished command with "$" and "*" but without a
             // checksum, so SendVnCmd can add the sum for whichever mode is current when it is
             // written back.
             EXPECT_STREQ(G_VnState.calCmd, "$VNWRG,23,1.1,0,0,0,1,0,0,0,1,0.5,0,0*");
             EXPECT_NE(t.Log().find("INFO: AHRS Iron Cal Matrix: 1.1,0,0,0,1,0,0,0,1,0.5,0,0\n"), std::string::npos);
             // The reset drops what was read from the unit but keeps calCmd; the write-back below
             // depends on that. Sent() then discards the reset's own commands so that the
             // comparison sees just the answer to the identity matrix.
             SendVnReset(0);
             t.Sent();
             VnTest::Parse(Sentence("VNRRG,23,1,0,0,0,1,0,0,0,1,0,0,0"));
             EXPECT_EQ(t.Sent(), std::vector<std::string>{Sentence("VNWRG,23,1.1,0,0,0,1,0,0,0,1,0.5,0,0")});
             EXPECT_EQ(G_VnState.ironCalRequired, 0);
             EXPECT_EQ(G_VnState.ironCalRead, 1);
         }},
        {"register 23 identity without a remembered one: calibration required",
         nullptr,
         {Sentence("VNRRG,23,1,0,0,0,1,0,0,0,1,0,0,0"), Ymr(0, 0, 0, 0, -9.8, 0, 7000)},
         [](VnTest& t) {
             // An identity matrix with zero offsets means the unit has no calibration, and there
             // is no stored one to restore. The flag reaches the display as bits 12 and 13 of the
             // status with the attitude sentence that follows.
             EXPECT_EQ(G_VnState.ironCalRequired, 1);
             EXPECT_EQ(G_Ahrs.status & AHRS_BIT_MAG_ALIGN, (1 << 12) | (1 << 13));
             EXPECT_NE(t.Log().find("INFO: AHRS Magnetometer Iron Cal Req'd\n"), std::string::npos);
         }},
        {"registers 1, 3, 4 and the firmware check", nullptr,
         {Sentence("VNRRG,01,VN-100T-CR"), Sentence("VNRRG,03,0100012345"), Sentence("VNRRG,04,3.0.0.1"),
          Sentence("VNRRG,04,3.0.0.1")},
         [](VnTest& t) {
             EXPECT_STREQ(G_VnInfo.modelText, "VN-100T-CR");
             EXPECT_STREQ(G_VnInfo.serialText, "0100012345");
             EXPECT_STREQ(G_VnInfo.firmwareText, "3.0.0.1");
             EXPECT_EQ(G_VnInfo.firmwareNumber, 3000000001LL);
             const std::string log = t.Log();
             EXPECT_NE(log.find("INFO: AHRS Model: 58210 QXS AHRS\n"), std::string::npos);
             EXPECT_NE(log.find("INFO: AHRS SN: 0100012345\n"), std::string::npos);
             EXPECT_EQ(CountOf(log, "INFO: AHRS FW: 3.0.0.1\n"), 1);
             // The firmware check ran once: no version file in this root.
             EXPECT_EQ(CountOf(log, "WARNING: AHRS Firmware Version file Not Found\n"), 1);
         }},
        {"registers 7, 35 and 44 rewritten when wrong", nullptr,
         {Sentence("VNRRG,07,5"), Sentence("VNRRG,35,0,0,1,1"), Sentence("VNRRG,44,1,3,1")},
         [](VnTest& t) {
             // Whole registers are written back: for 35 only the first value differs from what is
             // wanted, yet the other three are sent along with it.
             EXPECT_EQ(t.Sent(), (std::vector<std::string>{Sentence("VNWRG,07,25"), Sentence("VNWRG,35,1,0,1,1"),
                                                           Sentence("VNWRG,44,0,1,1")}));
             // A rewrite does not count as confirmation. The flags stay 0 until a later read
             // returns the wanted values, which the three Parse calls below supply.
             EXPECT_EQ(G_VnState.rate25Ok + G_VnState.vpeOk + G_VnState.magModeOk, 0);
             const std::string log = t.Log();
             EXPECT_NE(log.find("INFO: AHRS Resetting Async Rate\n"), std::string::npos);
             EXPECT_NE(log.find("INFO: AHRS Resetting VPE Mode\n"), std::string::npos);
             EXPECT_NE(log.find("INFO: AHRS Changing Magnetometer to Ground Mode\n"), std::string::npos);
             VnTest::Parse(Sentence("VNRRG,07,25"));
             VnTest::Parse(Sentence("VNRRG,35,1,0,1,1"));
             VnTest::Parse(Sentence("VNRRG,44,0,1,1"));
             EXPECT_EQ(G_VnState.rate25Ok + G_VnState.vpeOk + G_VnState.magModeOk, 3);
             EXPECT_NE(t.Log().find("INFO: AHRS Async Rate: 25Hz\n"), std::string::npos);
             EXPECT_NE(t.Log().find("INFO: AHRS VPE Mode OK\n"), std::string::npos);
             EXPECT_NE(t.Log().find("INFO: AHRS Mag Mode OK\n"), std::string::npos);
         }},
        {"register 26 for the calibration page, missing values from the identity",
         [] { G_MagAlignStep = 8; },
         {Sentence("VNRRG,26,0,1,0,1,0,0,0,0")},
         [](VnTest&) {
             // The reply holds eight values; the missing ninth is taken from the identity, so the
             // last element is 1 instead of 0.
             const double expect[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
             for (int i = 0; i < 9; ++i) EXPECT_EQ(G_VnState.magcal.refFrame[i], expect[i]) << i;
             EXPECT_EQ(G_VnState.magcal.refFrameT[1], 1.0);
             EXPECT_EQ(G_MagAlignStep, 9);
         }},
        {"register 51 and its acknowledgement", nullptr,
         {Sentence("VNRRG,51,1,0.200,0.010")},
         [](VnTest&) {
             EXPECT_EQ(G_VnState.reg51.valid, 1);
             EXPECT_EQ(G_VnState.reg51.mode, 1);
             EXPECT_FLOAT_EQ(G_VnState.reg51.velocityTuning, 0.2f);
             // The acknowledgement of a write carries the register's values, and the driver
             // updates its copy from it just as from a read reply.
             VnTest::Parse(Sentence("VNWRG,51,0,0.300,0.020"));
             EXPECT_EQ(G_VnState.reg51.mode, 0);
             EXPECT_FLOAT_EQ(G_VnState.reg51.rateTuning, 0.02f);
         }},
        {"register 42 as the status field", nullptr,
         {Sentence("VNRRG,42,0003,0000,0000,0000,0000,0000,00000")},
         [](VnTest&) { EXPECT_EQ(G_Ahrs.prevStatus, 3); }},
        {"register 252 goes to the calibration",
         [] {
             G_MagAlignStep = 9;
             // Sets the diagonal, making the reference frame the identity, so that the sample
             // passes through unrotated and lastMag[2] can be compared with the 3 in the message.
             for (int i : {0, 4, 8}) G_VnState.magcal.refFrame[i] = 1;
         },
         {Sentence("VNRRG,252,1,2,3,0,0,-9.8,7,8,9")},
         [](VnTest&) {
             EXPECT_EQ(G_VnState.magcal.sampleCount, 1);
             EXPECT_EQ(G_VnState.magcal.lastMag[2], 3);
         }},
        {"acknowledgements of the calibration page advance its steps", [] { G_MagAlignStep = 2; },
         {Sentence("VNWRG,07,5")},
         [](VnTest&) {
             EXPECT_EQ(G_MagAlignStep, 3);
             // The calibration page had asked for this rate, so its step takes the acknowledgement
             // and the normal configuration does not count it as its own.
             EXPECT_EQ(G_VnState.rate5Set, 0);
             // Steps 4 and 12 wait for register 44, steps 6 and 10 for register 23, and step 16
             // for the save; the matching acknowledgement moves the page on by one.
             for (int step : {4, 12}) {
                 G_MagAlignStep = step;
                 VnTest::Parse(Sentence("VNWRG,44,1,0,5"));
                 EXPECT_EQ(G_MagAlignStep, step + 1);
             }
             for (int step : {6, 10}) {
                 G_MagAlignStep = step;
                 VnTest::Parse(Sentence("VNWRG,23,1,0,0,0,1,0,0,0,1,0,0,0"));
                 EXPECT_EQ(G_MagAlignStep, step + 1);
             }
             EXPECT_EQ(G_VnState.saveNeeded, 0);
             G_MagAlignStep = 16;
             VnTest::Parse(Sentence("VNWNV"));
             EXPECT_EQ(G_MagAlignStep, 17);
             // Step 1 waits for no acknowledgement of register 23, so the same sentence that
             // advanced steps 6 and 10 is now treated as an ordinary write and asks for a save to
             // the unit's memory.
             G_MagAlignStep = 1;
             VnTest::Parse(Sentence("VNWRG,23,1,0,0,0,1,0,0,0,1,0,0,0"));
             EXPECT_EQ(G_VnState.saveNeeded, 1);
         }},
        {"the other sentences", nullptr,
         {Sentence("VNRST"), Sentence("VNTAR"), Sentence("VNWNV"), Sentence("VNRFS"), Sentence("VNXYZ,1"),
          Sentence("VNBLD,00")},
         [](VnTest& t) {
             const std::string log = t.Log();
             EXPECT_NE(log.find("INFO: Resetting AHRS\n"), std::string::npos);
             EXPECT_NE(log.find("INFO: Tare Complete\n"), std::string::npos);
             EXPECT_NE(log.find("INFO: AHRS Calibration Written to NVRAM\n"), std::string::npos);
             EXPECT_NE(log.find("DEBUG: Unknown Msg VN-100 <$VNXYZ>\n"), std::string::npos);
             // A boot loader's reply outside an upgrade sends no record.
             for (const std::string& line : t.Sent()) EXPECT_EQ(line.find("$VNBLD"), std::string::npos) << line;
             // Entering the boot loader switches the driver to 16-bit checksums, so a sentence
             // with the default XOR sum would be refused from here on. The state reset before the
             // next row has to bring mode 8 back.
             VnTest::Parse(Sentence("VNFWU"));
             EXPECT_NE(t.Log().find("INFO: AHRS Entering Boot Loader\n"), std::string::npos);
             EXPECT_EQ(G_VnState.boot.bootMode, 1);
             EXPECT_EQ(G_VnState.boot.awaitBanner, 1);
             EXPECT_EQ(G_VnInfo.checksumMode, 16);
         }},
        {"a register-6 write acknowledged sets the async type", nullptr,
         {Sentence("VNWRG,06,246")},
         [](VnTest&) {
             EXPECT_EQ(G_VnInfo.asyncType, kVnAsyncYmf);
             // For register 6 the acknowledgement alone settles the matter, unlike registers 7, 35
             // and 44, which are confirmed by reading them again.
             EXPECT_EQ(G_VnState.asyncTypeOk, 1);
         }},
        {"the aiding acknowledgement is the speed read back", nullptr,
         {Sentence("VNWRG,50,12.9,0,0")},
         [](VnTest&) {
             EXPECT_FLOAT_EQ(G_VnState.speedRead, 12.9f);
             // The manual clock stands still during the case, so the time stamp can be compared
             // exactly.
             EXPECT_EQ(G_VnState.aidAckTime, GetNowTicks());
         }},
        {"nothing is taken from the unit in the demonstration modes", [] { G_NVRam.systemMode = 3; },
         {Ymr(10, 0, 0)},
         [](VnTest&) { EXPECT_EQ(G_Ahrs.validCount, 0); }},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetVnState();
        ResetAhrsState();
        G_AhrsModel = 5;
        G_NVRam.slipSens = 1;
        G_NVRam.systemMode = 0;
        // Throws away what earlier rows wrote, and the next line does the same for the log, so
        // that a row's counts cover its own messages alone. Both come before prepare(), whose
        // effects belong to the row.
        Sent();
        logFrom_ = AttitudeTest::Log().size();
        if (c.prepare) c.prepare();
        for (const std::string& m : c.msgs) Parse(m);
        c.check(*this);
    }
}

// A step of the vertical acceleration from 1 g to 2 g: the load factor
// follows a first-order low-pass with a gain of 1/16 a sentence, so after k
// sentences it has covered 1 - (15/16)^k of the step (to within the rounding
// of the filter's integers); a gain of 1/8 or 1/32 misses every sample here.
TEST_F(VnTest, LoadFactorFollowsAStepThroughItsLowPass) {
    constexpr double kG = 9.80665;
    Parse(Ymr(0, 0, 0, 0, -kG));  // the filter starts at the first value
    EXPECT_EQ(G_Ahrs.loadFactor, 100);
    for (int k = 1; k <= 64; ++k) {
        Parse(Ymr(0, 0, 0, 0, -2 * kG));
        EXPECT_EQ(G_Ahrs.accZ, 2000);  // the raw value is not filtered
        // For k = 1 this gives 106.25, for k = 16 about 164.4 and for k = 64 about 198.4. A gain
        // of 1/8 would already stand at 112.5 after the first sentence and 1/32 at 103.1, both
        // outside the tolerance of 1.
        const double expected = 100.0 + 100.0 * (1.0 - std::pow(15.0 / 16.0, k));
        EXPECT_NEAR(G_Ahrs.loadFactor, expected, 1.0) << "sentence " << k;
    }
    // And back down to 0 g with the same time constant.
    for (int k = 1; k <= 16; ++k) Parse(Ymr(0, 0, 0, 0, 0.0));
    // The starting point is computed from the model, not taken from the driver, so an error would
    // add up over both halves. Towards 0 g the value simply decays: 198.4 x 0.356 is about 70.6
    // after 16 sentences.
    const double start = 100.0 + 100.0 * (1.0 - std::pow(15.0 / 16.0, 64));
    EXPECT_NEAR(G_Ahrs.loadFactor, start * std::pow(15.0 / 16.0, 16), 1.0);
}

TEST_F(VnTest, FirmwareNumbers) {
    struct Case {
        const char* text;
        int64_t number;
    };
    const Case cases[] = {
        {"1.1.144.2", 1001144002},  {"1.1.144.1", 1001144001}, {"2.147.483.648", 2147483648LL},
        {"3.0.0.0", 3000000000LL},  {"999.999.999.999", 999999999999LL},
        {"1.2.3", 0},               {"1.2.3.4.5", 0},          {"1.1000.0.0", 0},
        {"1..2.3", 0},              {"a.b.c.d", 0},            {"-1.0.0.0", 0},
        {"", 0},                    {"----", 0},               {"1.2.3.4 ", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VnFirmwareNumber(c.text), c.number) << c.text;
}

// ---------------------------------------------------------------------------
// Bad input: dropped and counted, nothing read or written out of bounds.

TEST_F(VnTest, BadFieldsAreDroppedAndCounted) {
    struct Case {
        const char* name;
        std::string msg;
        bool attitude;  // the attitude is still taken
    };
    const Case cases[] = {
        {"non-numeric yaw", Sentence("VNYMR,abc,0,0,0,0,0,0,0,-9.8,0,0,0"), false},
        {"nan", Sentence("VNYMR,nan,0,0,0,0,0,0,0,-9.8,0,0,0"), false},
        {"inf", Sentence("VNYMR,0,inf,0,0,0,0,0,0,-9.8,0,0,0"), false},
        {"empty field", Sentence("VNYMR,0,,0,0,0,0,0,0,-9.8,0,0,0"), false},
        {"too few fields", Sentence("VNYMR,0,0,0,0,0,0,0,0,-9.8,0,0"), false},
        {"a bad S field", Sentence("VNYMR,0,0,0,0,0,0,0,0,-9.8,0,0,0,S10G3,T100"), true},
        {"a short S field", Sentence("VNYMR,0,0,0,0,0,0,0,0,-9.8,0,0,0,S103"), true},
        {"a huge T", Sentence("VNYMR,0,0,0,0,0,0,0,0,-9.8,0,0,0,S0000,T99999999999"), true},
        {"huge numbers saturate", Sentence("VNYMR,1e300,-1e300,1e300,0,0,0,1e300,-1e300,1e300,1e300,-1e300,1e300"),
         true},
    };
    for (const Case& c : cases) {
        ResetVnState();
        ResetAhrsState();
        Parse(c.msg);
        // Two kinds of row count one bad field: those whose attitude is refused and those where
        // just the optional "S" or "T" is unusable. The row with numbers of 1e300 counts none,
        // since such values are valid numbers that the driver limits; it is picked out by its
        // text.
        EXPECT_EQ(G_VnRun.badFields, c.attitude && c.msg.find("e300") != std::string::npos ? 0u : 1u) << c.name;
        EXPECT_EQ(G_Ahrs.validCount, c.attitude ? 40 : 0) << c.name;
    }
    EXPECT_EQ(G_VnState.transCount, 0u);  // the huge T was left out
    // The state is reset before each row, so these values are from the last one. Its seventh
    // number, 1e300, stops at the largest integer; the ninth is also 1e300, but accZ is negated
    // and ends at the smallest. The load factor has a much tighter limit of its own, -10 g.
    EXPECT_EQ(G_Ahrs.accX, INT32_MAX);
    EXPECT_EQ(G_Ahrs.accZ, INT32_MIN);
    EXPECT_EQ(G_Ahrs.loadFactor, -1000);

    // Replies without their fields change nothing.
    ResetVnState();
    Parse(Sentence("VNRST"));  // the driver's clocks start
    const uint32_t ack = G_VnState.aidAckTime;
    // Moves the clock off the time noted above. Otherwise a bad reply that wrongly renewed
    // aidAckTime would store the same value and go unnoticed.
    TickAdvanceManual(100);
    for (const char* body : {"VNRRG", "VNRRG,x1", "VNRRG,51,1,2", "VNWRG,50", "VNWRG,50,fast,0,0", "VNWRG,06",
                             "VNRRG,23,1,2,3", "VNRRG,42,zzzz,0000,0000,0000,0000,0000,00000"})
        Parse(Sentence(body));
    // One for each of the eight bodies: fields missing altogether, a register number that is no
    // number, too few values, or values that do not read as numbers.
    EXPECT_EQ(G_VnRun.badFields, 8u);
    EXPECT_EQ(G_VnState.reg51.valid, 0);
    EXPECT_EQ(G_VnState.aidAckTime, ack);
    EXPECT_EQ(G_VnState.calCmd[0], 0);
    EXPECT_EQ(G_VnState.asyncTypeOk, 0);
}

TEST_F(VnTest, UnitErrorsAreLoggedAtMostOnceASecond) {
    // The five errors fall at 0, 3000, 6000, 9000 and 12000 ticks, all within the first 32768, so
    // one line is logged for the lot.
    for (int i = 0; i < 5; ++i) {
        Parse(Sentence("VNERR,03"));
        TickAdvanceManual(3000);
    }
    // The clock already stands at 15000, so the next error comes 47768 ticks after the logged one,
    // more than a second, and gets its own line.
    TickAdvanceManual(32768);
    Parse(Sentence("VNERR,12"));
    const std::string log = Log();
    EXPECT_EQ(CountOf(log, "WARNING: AHRS Error <"), 2);
    EXPECT_NE(log.find("WARNING: AHRS Error <$VNERR,03*"), std::string::npos);
    EXPECT_NE(log.find("WARNING: AHRS Error <$VNERR,12*" + Checksum("VNERR,12", 8) + ">\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// A unit model answering what the driver sends, on the manual clock.

class Unit {
public:
    // The starting values decide which path each register takes: 6 and 44 are as the driver wants
    // them, 7 and 35 are not and have to be rewritten, and 23 is the identity, meaning no
    // calibration. Writes change this table, so a second read returns what was written.
    std::map<int, std::string> regs = {
        {1, "VN-100T-CR"}, {3, "0100012345"},      {4, "1.1.144.2"},  {6, "246"},   {7, "40"},
        {23, "1,0,0,0,1,0,0,0,1,0,0,0"},           {35, "0,0,1,1"},   {44, "0,1,1"}, {51, "1,0.200,0.010"},
    };
    bool statusOn = false;   // register 30 written: "S" and "T" in the output
    // Holds back the output alone; commands are still recorded and carried out.
    bool silent = false;
    bool ackAiding = true;
    // When false, "S" is left out but "T" goes on, so the driver's count advances while its status
    // grows old.
    bool sendStatus = true;
    int status = 0;
    uint32_t count = 0;      // "T", 200 a second
    std::vector<std::string> got;  // every command, without "$" and checksum

    // One 40-ms step: the output sentence and the replies to what arrived.
    std::string Step(const std::vector<std::string>& commands) {
        std::string out;
        // 40 ms at 200 counts a second is 8. The count also advances while the unit is silent, as
        // its clock would.
        count += 8;
        for (const std::string& line : commands) {
            // From after "$" up to before "*": in "$VNRRG,1*42" the star is at index 8, so 7
            // characters from index 1 give "VNRRG,1".
            const std::string body = line.substr(1, line.find('*') - 1);
            got.push_back(body);
            const size_t comma = body.find(',');
            const std::string cmd = body.substr(0, comma);
            const std::string rest = comma == std::string::npos ? "" : body.substr(comma + 1);
            if (cmd == "VNRRG") {
                const int reg = std::stoi(rest);
                char head[16];
                // The unit answers with a two-digit register number even though the driver asks
                // with one, as in "VNRRG,1" and "VNRRG,01,VN-100T-CR".
                snprintf(head, sizeof head, "VNRRG,%02d,", reg);
                out += Sentence(head + regs[reg]);
            } else if (cmd == "VNWRG") {
                const size_t c2 = rest.find(',');
                const int reg = std::stoi(rest.substr(0, c2));
                const std::string values = rest.substr(c2 + 1);
                if (reg == 30) statusOn = true;
                // Comes after the command has been recorded, so got still shows the write while
                // the driver waits for an acknowledgement that does not come.
                if (reg == 50 && !ackAiding) continue;
                if (reg != 50 && reg != 30) regs[reg] = values;
                char head[16];
                snprintf(head, sizeof head, "VNWRG,%02d,", reg);
                out += Sentence(head + values);
            } else if (!cmd.empty()) {
                // Other commands are echoed by name alone. The model does not restore its
                // registers on a reset or on factory settings, nor does it turn the status output
                // off.
                out += Sentence(cmd);
            }
        }
        if (silent) return "";
        // The replies go in front of the attitude sentence, and a write to register 30 in this
        // batch already adds "S" and "T" to the sentence of the same step.
        return out + Ymr(45, 1, -2, 0, -9.80665, statusOn && sendStatus ? status : -1,
                         statusOn ? static_cast<long long>(count) : -1);
    }
};

class VnUnitTest : public VnTest {
protected:
    // Runs the unit and the display for a time: the unit's sentences every
    // 40 ms, the display's aiding step every 0.1 s as the output task calls it.
    void Run(Unit& unit, double seconds) {
        // 20-ms steps: the unit every second one, the aiding every fifth.
        const int steps = static_cast<int>(seconds * 50.0 + 0.5);
        // 4 seconds make 200 steps: 100 sentences from the unit and 40 aiding steps. On the steps
        // where both fall due the unit goes first, so what the aiding step writes is answered at
        // the next sentence, 40 ms later.
        for (int i = 0; i < steps; ++i) {
            TickAdvanceManual(kTick20ms);
            ++step_;
            if (step_ % 2 == 0) Feed(unit.Step(Sent()));
            if (step_ % 5 == 0) SendVnAidingStep(0);
        }
    }
    // Takes out commands that run on their own timer, such as the aiding writes, so that the
    // remaining order can be compared exactly.
    static std::vector<std::string> Without(const std::vector<std::string>& cmds, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : cmds)
            if (c.compare(0, prefix.size(), prefix) != 0) out.push_back(c);
        return out;
    }
    // Kept between calls of Run(), so the 40-ms and 100-ms rhythm goes on unbroken when a test
    // runs in several pieces.
    uint64_t step_ = 0;
};

TEST_F(VnUnitTest, ConfigurationInOrderWithARejectedRegisterRewrittenThenPolls) {
    Unit unit;
    Run(unit, 4.0);
    const std::vector<std::string> expected = {
        "VNWRG,30,3,1,0,0,1,0,1", "VNWRG,07,5", "VNRRG,1",  "VNRRG,3",  "VNRRG,23",
        "VNRRG,4",                "VNRRG,6",    "VNRRG,35", "VNWRG,35,1,0,1,1",  // rejected: written ...
        "VNRRG,35",                                                            // ... and read again
        "VNRRG,44",               "VNRRG,7",    "VNWRG,07,25", "VNRRG,7",
    };
    std::vector<std::string> got = unit.got;
    // The polls that follow the configuration are cut off. The minimum matters when too few
    // commands came, as resize would otherwise pad with empty strings. Aiding writes are not
    // filtered out here, so one arriving before the last item would fail the comparison.
    got.resize(std::min(got.size(), expected.size()));
    EXPECT_EQ(got, expected);
    // The VPE write asked for a save: once, at most 2 s after the last.
    EXPECT_EQ(std::count(unit.got.begin(), unit.got.end(), "VNWNV"), 1);
    const std::string log = Log();
    const char* lines[] = {"INFO: AHRS Model: 58210 QXS AHRS\n", "INFO: AHRS SN: 0100012345\n",
                           "INFO: AHRS Magnetometer Iron Cal Req'd\n", "INFO: AHRS FW: 1.1.144.2\n",
                           "INFO: AHRS Async Type: YMF\n", "INFO: AHRS Resetting VPE Mode\n",
                           "INFO: AHRS VPE Mode OK\n", "INFO: AHRS Mag Mode OK\n", "INFO: AHRS Resetting Async Rate\n",
                           "INFO: AHRS Async Rate: 25Hz\n", "INFO: AHRS Saving Settings \n",
                           "INFO: AHRS Calibration Written to NVRAM\n"};
    size_t at = 0;
    for (const char* line : lines) {
        // Each search starts where the previous line was found, which checks the order as well as
        // the presence. After a miss the position stays put, so the remaining lines are still
        // looked for.
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(G_VnState.saveNeeded, 0);
    EXPECT_EQ(G_Ahrs.status & AHRS_BIT_MAG_ALIGN, (1 << 12) | (1 << 13));  // no iron calibration

    // Configured: register 51 every second, register 44 every 10 s.
    unit.got.clear();
    Run(unit, 12.0);
    const std::vector<std::string> polls = Without(unit.got, "VNWRG,50");
    int reads51 = 0, reads44 = 0;
    for (const std::string& c : polls) {
        reads51 += c == "VNRRG,51";
        reads44 += c == "VNRRG,44";
    }
    // How the one-second period lies against the 12-second window decides whether 11 or 12 reads
    // fall into it; the 10-second period fits in once.
    EXPECT_GE(reads51, 11);
    EXPECT_LE(reads51, 12);
    EXPECT_EQ(reads44, 1);
    // The sum equals the whole list, so a configured driver sends no other command here apart from
    // the aiding writes.
    EXPECT_EQ(reads51 + reads44, static_cast<int>(polls.size()));
    EXPECT_EQ(G_VnState.reg51.valid, 1);
}

TEST_F(VnUnitTest, ASilentUnitIsResetEveryFiveSeconds) {
    Unit unit;
    unit.silent = true;
    // Resets fall at about 5, 10 and 15 seconds, and the run ends inside the hold that follows the
    // third. No reply ever arrived, so the model text still has its starting dashes.
    Run(unit, 16.0);
    int resets = 0;
    for (const std::string& c : unit.got) resets += c == "VNRST";
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(CountOf(Log(), "AHRS: No Data for 5 sec, Sending Reset\n"), 3);
    EXPECT_EQ(G_VnState.resetHold, 1);
    EXPECT_STREQ(G_VnInfo.modelText, "----");
}

TEST_F(VnUnitTest, ResetHoldsTheConfigurationFiveSecondsAndStartsOver) {
    Unit unit;
    Run(unit, 4.0);
    ASSERT_EQ(G_VnState.rate25Ok, 1);
    G_VnInfo.asyncType = kVnAsyncYmf;
    SendVnReset(0);
    EXPECT_EQ(G_VnState.rate25Ok, 0);
    EXPECT_EQ(G_VnInfo.asyncType, kVnAsyncYmf);  // kept over the reset
    EXPECT_EQ(G_VnInfo.checksumMode, 8);
    unit.got.clear();
    unit.sendStatus = false;  // the unit's output without "S": the hold lasts its 5 s
    // Just short of the 5 seconds. Apart from the reset itself and the aiding writes nothing may
    // be sent; a configuration command in this time could reach a unit that is still restarting.
    Run(unit, 4.8);
    EXPECT_EQ(Without(Without(unit.got, "VNRST"), "VNWRG,50"), std::vector<std::string>{});
    unit.sendStatus = true;
    Run(unit, 1.0);
    EXPECT_FALSE(Without(unit.got, "VNRST").empty());
}

TEST_F(VnUnitTest, CommErrorAfterSixSecondsWithoutStatus) {
    Unit unit;
    unit.sendStatus = false;
    // The limit is 6 seconds without "S", and this stops just before it; the 0.4 s that follow
    // carry the time past it. Attitude sentences keep arriving throughout, so it is the missing
    // status that raises the error, not a dead line.
    Run(unit, 5.9);
    EXPECT_EQ(G_Ahrs.status & AHRS_BIT_COMM_ERROR, 0);
    Run(unit, 0.4);
    EXPECT_NE(G_Ahrs.status & AHRS_BIT_COMM_ERROR, 0);
    EXPECT_EQ(CountOf(Log(), "AHRS: Status Failure due to Rx Time ("), 1);
    Run(unit, 3.0);
    EXPECT_EQ(CountOf(Log(), "AHRS: Status Failure due to Rx Time ("), 1);  // once per episode
    unit.sendStatus = true;
    Run(unit, 0.5);
    EXPECT_EQ(G_Ahrs.status & AHRS_BIT_COMM_ERROR, 0);
}

TEST_F(VnUnitTest, AidingDisabledAfterMoreThanTenFailuresClearedTenSecondsLater) {
    Unit unit;
    unit.count = 7000;  // past the unit's first 30 s, with its status and time
    unit.statusOn = true;
    G_AhrsStatus.aidingOn = 1;
    G_FlightData.airValid = 1;
    G_FlightData.airIas = 80.0f;
    unit.ackAiding = false;
    // The first sentence (40 ms) starts the clocks; from the step at 6.1 s the
    // acknowledgement is more than 6 s late: ten failing steps are not yet enough.
    Run(unit, 7.0);
    EXPECT_EQ(G_Ahrs.status & AHRS_BIT_AIDING_DISABLED, 0);
    // Steps 6.1, 6.2 and so on up to 7.0 s make ten failures. The bit needs more than ten, so the
    // step at 7.1 s sets it.
    EXPECT_EQ(G_VnState.failCount, 10);
    Run(unit, 0.1);
    EXPECT_NE(G_Ahrs.status & AHRS_BIT_AIDING_DISABLED, 0);
    EXPECT_EQ(CountOf(Log(), "AHRS: Aiding Failure due to Rx Time ("), 1);
    // Acknowledged again: cleared once 10 s have passed since it was set.
    unit.ackAiding = true;
    // The bit was set at 7.1 s and can go at 17.1 s. This run ends at 16.9 s, with
    // acknowledgements long since back, and the next ends at 17.3 s.
    Run(unit, 9.8);
    EXPECT_NE(G_Ahrs.status & AHRS_BIT_AIDING_DISABLED, 0);
    Run(unit, 0.4);
    EXPECT_EQ(G_Ahrs.status & AHRS_BIT_AIDING_DISABLED, 0);
    EXPECT_EQ(G_VnState.failCount, 0);
    // 80 kt as m/s with one decimal.
    bool found = false;
    for (const std::string& c : unit.got) found = found || c == "VNWRG,50,41.2,0,0";
    EXPECT_TRUE(found);
}

TEST_F(VnUnitTest, AttitudeIndeterminateWhileTheUnitsCountIsBelow6000) {
    Unit unit;
    unit.count = 5000;
    Run(unit, 1.0);
    EXPECT_NE(G_Ahrs.status & AHRS_BIT_ALGORITHM, 0);
    // 1.0 s and 3.9 s make 245 steps, of which the unit had 122: 5000 + 122 x 8 = 5976. The 0.2 s
    // below bring it to 127 sentences and 6016, past the limit of 6000.
    Run(unit, 3.9);  // T reaches 5976
    EXPECT_NE(G_Ahrs.status & AHRS_BIT_ALGORITHM, 0);
    // A value other than 0, so that the check below can tell it was cleared when the attitude
    // became usable.
    G_Ahrs.alignProgress = 12;
    Run(unit, 0.2);  // T 6016
    EXPECT_EQ(G_Ahrs.status & AHRS_BIT_ALGORITHM, 0);
    EXPECT_EQ(G_Ahrs.alignProgress, 0);
    EXPECT_EQ(G_Ahrs.prevStatus, 0);
}

TEST_F(VnUnitTest, AidingSpeedSource) {
    struct Case {
        const char* name;
        int32_t aidingOn;
        int airValid;
        float ias;
        int gpsValid;
        float gps;
        int testPage;
        const char* sent;
        int32_t aidState;
    };
    // Speeds are knots x 0.514444 with one decimal: 60 kt is 30.87, sent as 30.9. The airspeed
    // must be above 25 kt to give state 1; at exactly 25.0 it is still sent when there is no GPS,
    // but as state 2. Without a usable source, with aiding off or on the GPS test page, 0.0 is
    // sent.
    const Case cases[] = {
        {"airspeed above 25 kt", 1, 1, 60.0f, 1, 50.0f, 0, "$VNWRG,50,30.9,0,0*", 1},
        {"25.0 kt without GPS: the airspeed, state 2", 1, 1, 25.0f, 0, 0.0f, 0, "$VNWRG,50,12.9,0,0*", 2},
        {"slow with GPS: ground speed", 1, 1, 10.0f, 1, 20.0f, 0, "$VNWRG,50,10.3,0,0*", 2},
        {"GPS test page", 1, 1, 10.0f, 1, 20.0f, 1, "$VNWRG,50,0.0,0,0*", 2},
        {"no air data: GPS", 1, 0, 0.0f, 1, 40.0f, 0, "$VNWRG,50,20.6,0,0*", 2},
        {"GPS source", 2, 1, 90.0f, 1, 40.0f, 0, "$VNWRG,50,20.6,0,0*", 2},
        {"GPS source without a GPS", 2, 1, 90.0f, 0, 40.0f, 0, "$VNWRG,50,0.0,0,0*", 2},
        {"off", 0, 1, 90.0f, 1, 40.0f, 0, "$VNWRG,50,0.0,0,0*", 2},
        {"above 2 counts as 1", 7, 1, 60.0f, 1, 50.0f, 0, "$VNWRG,50,30.9,0,0*", 1},
    };
    for (const Case& c : cases) {
        ResetVnState();
        G_AhrsStatus.aidingOn = 0;
        // After the reset the first step only starts the driver's clocks, and it is taken with
        // aiding off. The count is then set beyond 6000, past the unit's start-up, and what this
        // step may have written is discarded before the step under test.
        SendVnAidingStep(0);  // start
        G_VnState.transCount = 7000;
        G_AhrsStatus.aidingOn = c.aidingOn;
        G_FlightData.airValid = c.airValid;
        G_FlightData.airIas = c.ias;
        G_FlightData.gpsValid = c.gpsValid;
        G_FlightData.gpsSpeed = c.gps;
        G_FlightData.gpsTestPage = c.testPage;
        Sent();
        SendVnAidingStep(0);
        const std::vector<std::string> sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].substr(0, sent[0].find('*') + 1), c.sent) << c.name;
        EXPECT_EQ(G_AhrsStatus.vnAidState, c.aidState) << c.name;
    }
    // The last row had set 7; the driver corrects the setting itself, not just its own reading of
    // it.
    EXPECT_EQ(G_AhrsStatus.aidingOn, 1);
    // Of the nine rows just "GPS source without a GPS" lacks a source. The rows for aiding off and
    // for the GPS test page also send 0.0, but that is no fault and gives no warning.
    EXPECT_EQ(CountOf(Log(), "WARNING: AHRS Aiding has no valid source\n"), 1);
}

TEST_F(VnUnitTest, NoAidingSourceForAMinuteIsLoggedFiveTimesWhileTheWritesGoOn) {
    // Aiding on, neither air data nor a GPS: the aiding step finds no source
    // every 0.1 s for as long as it lasts.
    Unit unit;
    G_AhrsStatus.aidingOn = 1;
    G_FlightData.airValid = 0;
    G_FlightData.gpsValid = 0;
    // 600 aiding steps without a source, of which five are logged: the limit keeps a lasting
    // condition from filling the log.
    Run(unit, 60.0);
    EXPECT_EQ(CountOf(Log(), "WARNING: AHRS Aiding has no valid source\n"), 5);
    // The unit is still told the speed on every step once the aiding is up.
    unit.got.clear();
    Run(unit, 2.0);
    const std::vector<std::string> writes = Without(Without(unit.got, "VNRRG"), "VNWNV");
    // 2 seconds hold 20 aiding steps; the floor of 19 allows for one write falling outside the
    // window.
    EXPECT_GE(writes.size(), 19u);
    for (const std::string& w : writes) EXPECT_EQ(w, "VNWRG,50,0.0,0,0");
}

// ---------------------------------------------------------------------------
// The page and the operations nothing starts yet.

TEST_F(VnTest, DiagnosticsPageLines) {
    Parse(Sentence("VNRRG,01,VN-100T"));
    Parse(Sentence("VNRRG,51,1,0.250,0.010"));
    // 0x1807 has bits 0, 1, 2, 11 and 12 set: quality 3 and three of the flags, with bit 3 clear
    // for the negative check. The count is 3723 s at 200 a second, shown as 1:02:03. Roll 10 is
    // 100 tenths, which the page prints as hexadecimal 0064.
    Parse(Ymr(0, 0, 10, 0, -9.80665, 0x1807, 200 * 3723));
    G_VnState.speedWritten = 20.58f;
    G_VnInfo.asyncType = kVnAsyncYmr;
    char lines[kVnDiagLines][kVnDiagWidth];
    const int n = VnDiagLines(lines);
    std::vector<std::string> got(lines, lines + n);
    // Compares whole lines, so spelling and trailing blanks must match what the page prints.
    auto has = [&](const std::string& s) { return std::find(got.begin(), got.end(), s) != got.end(); };
    EXPECT_TRUE(has("Model: VN-100T"));
    EXPECT_TRUE(has("VN Stat: 1807"));
    EXPECT_TRUE(has("QALITY:  NOT TRACKING"));
    EXPECT_TRUE(has("BIT2:  GyroSaturation"));
    EXPECT_TRUE(has("BIT11: KnownMagDisturbancePresent "));
    EXPECT_TRUE(has("BIT12: KnownAccDisturbancePresent "));
    EXPECT_FALSE(has("BIT3:  GyroSaturationRecovery"));
    EXPECT_TRUE(has("ATT: 0064 0000 0000"));
    EXPECT_TRUE(has("20.58ms / 40.0kt"));
    EXPECT_TRUE(has("VelComp: 1 0.250 0.010"));
    EXPECT_TRUE(has("1:02:03"));
    EXPECT_TRUE(has("Raw"));
    VnDiagPage();
}

TEST_F(VnTest, TareAndRegister51Write) {
    SendVnTare(0);
    // The write is followed at once by a save command, so the new tuning outlasts a restart of the
    // unit.
    WriteVnReg51(0, 1, 0.25f, 0.01f);
    EXPECT_EQ(Sent(), (std::vector<std::string>{Sentence("VNTAR"), Sentence("VNWRG,51,1,0.250,0.010"),
                                                Sentence("VNWNV")}));
    Parse(Sentence("VNTAR"));
    EXPECT_NE(Log().find("INFO: Tare Complete\n"), std::string::npos);
}

TEST_F(VnUnitTest, FactorySettingsSequence) {
    Unit unit;
    Run(unit, 4.0);
    ASSERT_EQ(G_VnState.rate25Ok, 1);
    // A stored calibration has to exist for the sequence to have one to write back after the
    // factory settings.
    std::snprintf(G_VnState.calCmd, sizeof G_VnState.calCmd, "$VNWRG,23,1,0,0,0,1,0,0,0,1,0.1,0.2,0.3*");
    unit.got.clear();
    StartVnFactorySettings(0);
    Run(unit, 3.0);
    const std::vector<std::string> expected = {"VNRFS",           "VNWRG,07,25", "VNWRG,35,1,0,1,1", "VNWRG,44,1,3,1",
                                               "VNWRG,23,1,0,0,0,1,0,0,0,1,0.1,0.2,0.3", "VNWNV"};
    std::vector<std::string> got;
    // The aiding writes and the register reads run on their own timers and would fall between the
    // steps at no fixed place, so just the sequence's own commands are compared.
    for (const std::string& c : Without(unit.got, "VNWRG,50"))
        if (c.compare(0, 5, "VNRRG") != 0) got.push_back(c);
    EXPECT_EQ(got, expected);
    EXPECT_NE(Log().find("INFO: AHRS Set Factory Complete\n"), std::string::npos);
    EXPECT_EQ(G_VnState.factoryStep, 0);
}

// ---------------------------------------------------------------------------
// The whole path on a pseudo-terminal at port 0's board path: the port set-up
// of kind 35, the unit's bytes through the dispatcher into the ring, the
// framer and the parser, and the driver's command back on the line.

class VnPtyTest : public AttitudeTest {};

TEST_F(VnPtyTest, SentencesInAndCommandsOutOnThePortsLine) {
    ASSERT_TRUE(PlatformMakeDirs("/dev"));
    ResetSerialState();
    ResetVnState();
    PtyLink pty(root.Path("/dev/ttyS2"));
    ASSERT_TRUE(pty.ok()) << pty.error();
    // Other ports get no function, so that port 0 is the one InitSerialPorts finds to set up. The
    // kind must be in place before that call, because the framer and the AHRS port number follow
    // from it.
    for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
    G_Serial[0].func = 35;
    InitSerialPorts();
    ASSERT_EQ(G_Serial[0].fpFramer, FrameVnMsg);
    ASSERT_EQ(G_AhrsPort, 0);
    G_AhrsModel = 5;

    auto send = [&](const std::string& bytes) {
        ASSERT_TRUE(WriteAll(pty.master(), bytes.data(), bytes.size(), 2000));
        // The line may deliver a sentence in pieces, so the dispatcher runs until the ring holds
        // every byte; the limit on passes ends the loop if some never arrive.
        for (int pass = 0; pass < 200 && SerialRxCount(0) < static_cast<int>(bytes.size()); ++pass) {
            testsupport::WaitReadable(FileGetFd(kSlotSerial0), 100);
            // Waiting for bytes takes real time but the dispatcher goes by the manual clock, so
            // that clock is moved past the re-arm interval, or the next pass might not read the
            // slot again.
            TickAdvanceManual(kDispatchRearmTicks + 1);
            QXS_fileDispatch();
        }
        // Called after the loop, not inside it: the framers take bytes out of the ring, and the
        // loop counts what is in there.
        PollSerialFramers();
    };
    auto receive = [&](size_t n) {
        std::string got;
        char buf[256];
        // Up to 50 waits of 100 ms, since the command may come in parts. It returns what it has
        // after that, and the comparison by the caller reports the shortfall.
        for (int i = 0; i < 50 && got.size() < n; ++i) {
            testsupport::WaitReadable(pty.master(), 100);
            const ssize_t r = read(pty.master(), buf, sizeof buf);
            if (r > 0) got.append(buf, static_cast<size_t>(r));
        }
        return got;
    };
    send(Ymr(90.0, -2.5, 15.0, 0, -9.80665, 0, 100));
    EXPECT_EQ(G_Ahrs.validCount, 40);
    EXPECT_EQ(G_Ahrs.heading, 900);
    EXPECT_EQ(G_Ahrs.pitch, -250);
    EXPECT_EQ(G_Ahrs.roll, 150);
    // A tenth of a second later the next sentence brings the first missing
    // configuration item: the 5-Hz rate.
    TickAdvanceManual(3277);
    send(Ymr(90.0, -2.5, 15.0, 0, -9.80665, 0, 120));
    // In the unit tests the first command is the write to register 30, which turns on "S" and "T".
    // The sentences here already carry both, so that item is settled and the rate comes first.
    const std::string expect = Sentence("VNWRG,07,5");
    EXPECT_EQ(receive(expect.size()), expect);
    // InitSerialPorts and the dispatcher work on global slots, so any still open or in error are
    // closed before the pseudo-terminal goes away and the next test reuses them.
    for (int s = 0; s < kFileSlotCount; ++s)
        if (G_files[s].flags & (kFileOpen | kFileError)) FileClose(s);
    ResetSerialState();
}

}  // namespace

