// The SL30 receiver: its sentences into the block, the course sentence on the
// port, and the NAV source made from the block (time-outs, the course push,
// VOR and localizer). An SL30 of kind 4 on port 3 serves source 0; the port's
// device is a plain file that keeps what is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/files.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "devices/sl30.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"

namespace {
constexpr int kPort = 3;
constexpr uint32_t kPass = 1638;  // the navigation task's 50 ms

class Sl30Test : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ResetSerialState();
        ResetNVRamState();
        ResetSl30State();
        ResetNavUpdateState();
        ClearNavData();
        for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
        G_Serial[kPort].func = 4;
        G_Serial[kPort].fpMsgParse = ParseSl30Msg;
        AssignNavSources();
        ASSERT_EQ(+G_Nav.srcPort[0], kPort);
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        ASSERT_TRUE(testsupport::WriteFile(root_.Path("/dev/sl30"), ""));
        ASSERT_TRUE(FileOpen("/dev/sl30", kSlotSerial0 + kPort, kFileWrite, nullptr));
    }
    void TearDown() override {
        FilesTest::TearDown();
        ResetSerialState();
        ResetNVRamState();
        ResetSl30State();
        ResetNavUpdateState();
        ResetNavState();
    }
    // "$PMRRV" + body + the two checksum characters + CR LF.
    static std::string Sl30(const std::string& body) {
        unsigned sum = 0;
        for (unsigned char c : body) sum += c;
        std::string s = "$PMRRV" + body;
        s += static_cast<char>(((sum >> 4) & 15) + '0');
        s += static_cast<char>((sum & 15) + '0');
        return s + "\r\n";
    }
    static void Feed(const std::string& msg, int port = kPort) {
        std::string copy = msg;
        ParseSl30Msg(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()), port);
    }
    // One navigation pass: the update, then the clock 50 ms on.
    static void Pass() {
        UpdateNavSource(kPort);
        TickAdvanceManual(kPass);
    }
    std::string Sent() const { return testsupport::ReadFile(root_.Path("/dev/sl30")); }
    static SL30_BLOCK& Blk() { return G_Sl30Blk[0]; }
    static NAV_SOURCE* Src() { return NavSource(0); }
};

TEST_F(Sl30Test, CourseSentenceOnlyToAnSl30TunedToAVor) {
    struct Case {
        const char* name;
        int row, port, func, obs;
        uint16_t navFlags;
        const char* expected;
    } cases[] = {
        {"course 90: sum 0x100", 0, kPort, 4, 90, 0, "$PMRRV34090\x30\x30\r\n"},
        {"course 5: sum 0xFC", 0, kPort, 4, 5, 0x201, "$PMRRV34005?<\r\n"},
        {"course 359", 0, kPort, 4, 359, 0, "$PMRRV3435908\r\n"},
        {"localizer", 0, kPort, 4, 90, 4, ""},
        {"port 0", 0, 0, 4, 90, 0, ""},
        {"no port", 0, 5, 4, 90, 0, ""},
        {"not an SL30", 0, kPort, 14, 90, 0, ""},
        {"row 4", 4, kPort, 4, 90, 0, ""},
        {"row -1", -1, kPort, 4, 90, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::WriteFile(root_.Path("/dev/sl30"), ""));
        FileClose(kSlotSerial0 + kPort);
        ASSERT_TRUE(FileOpen("/dev/sl30", kSlotSerial0 + kPort, kFileWrite, nullptr));
        G_Serial[0].func = 4;
        G_Serial[kPort].func = c.func;
        NAV_SOURCE* s = NavSource(c.row >= 0 && c.row < 5 ? c.row : 0);
        s->port = static_cast<uint8_t>(c.port);
        s->obs = static_cast<int16_t>(c.obs);
        s->navFlags = c.navFlags;
        SendSl30Course(c.row);
        EXPECT_EQ(Sent(), c.expected);
    }
}

TEST_F(Sl30Test, SentencesFillTheBlock) {
    struct Case {
        const char* name;
        std::string sentence;
        std::function<int()> field;
        int expected;
    } cases[] = {
        {"V21 lateral '?0' is 0xF0", Sl30("21?00001"), [] { return Blk().cdiDev; }, -16},
        {"V21 vertical", Sl30("210072"), [] { return Blk().gsDev; }, 0x72},
        {"V21 status nibbles reversed", Sl30("21000012"), [] { return Blk().v21Flags; }, 0x48},
        {"V22 flag", Sl30("22V090"), [] { return Blk().v22Flag; }, 1},
        {"V22 OBS", Sl30("22V090"), [] { return Blk().v22Value; }, 90},
        {"V22 no flag", Sl30("22N123"), [] { return Blk().v22Flag; }, 0},
        {"V22 empty", Sl30("22"), [] { return Blk().v22Value; }, 0},
        {"V22 non-digit ends the number", Sl30("22V1X9"), [] { return Blk().v22Value; }, 1},
        {"V22 leading spaces", Sl30("22V 45"), [] { return Blk().v22Value; }, 45},
        {"V23 radial", Sl30("23V0900"), [] { return Blk().v23Value; }, 900},
        {"V23 cut short", Sl30("23V12"), [] { return Blk().v23Value; }, 12},
        {"V24 radial", Sl30("24N3599"), [] { return Blk().v24Value; }, 3599},
        {"V24 no flag", Sl30("24N3599"), [] { return Blk().v24Flag; }, 0},
        {"V27 code", Sl30("27 4"), [] { return Blk().v27Value; }, 4},
        {"V28 active 113.90", Sl30("28AT<0A"), [] { return Blk().v28ActMhz * 100 + Blk().v28ActKhz; }, 11390},
        {"V28 standby 108.00", Sl30("28AT<0A"), [] { return Blk().v28StbyMhz * 100 + Blk().v28StbyKhz; }, 10800},
        {"V28 status", Sl30("28AT<0A"), [] { return int{Blk().v28Status}; }, 'A'},
        {"V28 without data", Sl30("28"), [] { return Blk().v28ActMhz; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSl30State();
        G_Serial[kPort].msgParsed = 0;
        TickAdvanceManual(100);
        Feed(c.sentence);
        EXPECT_EQ(c.field(), c.expected);
        EXPECT_EQ(G_Serial[kPort].msgParsed, 1);
    }
    EXPECT_EQ(Blk().v28Valid, 1);
    EXPECT_EQ(Blk().v28Tick, GetNowTicks());
    EXPECT_EQ(Count(Log(), "SL-30: V27 NAV COMM ERROR:4 @"), 1u);

    struct Ident {
        const char* name;
        std::string body;
        const char expected[8];
    } idents[] = {
        {"three letters, two spaces", "25VABC  ", {'A', 'B', 'C', 0, 0, 0, 0, 0}},
        {"spaces only", "25V     ", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a space inside", "25VA B", {'A', 0, 'B', 0, 0, 0, 0, 0}},
        {"seven of nine", "25VABCDEFGHI", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 0}},
    };
    for (const Ident& c : idents) {
        SCOPED_TRACE(c.name);
        Feed(Sl30(c.body));
        EXPECT_EQ(std::string(Blk().v25Ident, 8), std::string(c.expected, 8));
        EXPECT_EQ(Blk().v25Flag, 1);
    }
}

// A sentence that fails its checksum (or is too long, or has no CR, so that
// no checksum can be read) is dropped but still marks the port: the receiver
// is talking. Sentences that are no SL30 sentence of a source leave the mark.
TEST_F(Sl30Test, RefusedSentencesLeaveTheBlock) {
    Feed(Sl30("22V090"));
    G_Serial[kPort].msgParsed = 0;
    const SL30_BLOCK before = Blk();
    std::string badSum = Sl30("22V120");
    badSum[11] = '9';
    std::string tooBig = Sl30("25V" + std::string(13, 'A'));  // 26 characters
    ASSERT_EQ(tooBig.size(), 26u);
    struct Case {
        const char* name;
        std::string sentence;
        int port;
        int marked;  // msgParsed of the source's port after it
    } cases[] = {
        {"bad sum", badSum, kPort, 1},
        {"26 characters", tooBig, kPort, 1},
        {"another port", Sl30("22V120"), 1, 0},
        {"no port", Sl30("22V120"), 5, 0},
        {"message 26", Sl30("26V120"), kPort, 0},
        {"message 29", Sl30("29V120"), kPort, 0},
        {"not '2' at 6", Sl30("32V120"), kPort, 0},
        {"no '$'", Sl30("22V120").substr(1), kPort, 0},
        {"no CR", Sl30("22V120").substr(0, 12), kPort, 1},
        {"seven characters", "$PMRRV2", kPort, 0},
        {"empty", "", kPort, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TickAdvanceManual(2 * 32768);  // every line may go out again
        G_Serial[kPort].msgParsed = 0;
        Feed(c.sentence, c.port);
        EXPECT_EQ(Blk().v22Value, before.v22Value);
        EXPECT_EQ(Blk().v22Tick, before.v22Tick);
        EXPECT_EQ(G_Serial[kPort].msgParsed, c.marked);
        EXPECT_EQ(G_Serial[1].msgParsed, 0);
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, "MSG_ERR:1 VOR V22 CRC @"), 1u);
    EXPECT_EQ(Count(log, "ERROR: CalcNmeaVorCrc Msg Too Big:26 chars"), 1u);
    EXPECT_EQ(Count(log, "MSG_ERR:2 VOR V25 CRC @"), 1u);  // refused, it counts as a checksum error
    EXPECT_EQ(Count(log, "MSG_ERR:3 VOR V22 CRC @"), 1u);  // no CR: no checksum either
    EXPECT_EQ(Count(log, "MSG_ERR:"), 3u);

    // Checksum lines at most once a second, with the running count.
    for (int i = 0; i < 5; ++i) {
        Feed(badSum);
        TickAdvanceManual(3000);
    }
    TickAdvanceManual(32768);
    Feed(badSum);
    EXPECT_EQ(Count(Log(), "MSG_ERR:"), 5u);
    EXPECT_EQ(Count(Log(), "MSG_ERR:4 VOR V22 CRC @"), 1u);
    EXPECT_EQ(Count(Log(), "MSG_ERR:9 VOR V22 CRC @"), 1u);
}

// A sentence with line noise is no data for the block, but the port is marked,
// so the next update counts the source as heard from: the record is made again
// from the block as it stands and marked changed.
TEST_F(Sl30Test, LineNoiseMarksThePortAndLeavesTheBlock) {
    Feed(Sl30("21?00001"));
    Feed(Sl30("22V090"));
    Pass();
    ASSERT_EQ(Src()->navFlags & 1, 1);
    G_Nav.srcChanged[0] = 0;
    const SL30_BLOCK before = Blk();
    std::string noisy = Sl30("21100001");
    noisy[9] = '7';
    Feed(noisy);
    EXPECT_EQ(G_Serial[kPort].msgParsed, 1);
    EXPECT_EQ(std::memcmp(&before, &Blk(), sizeof before), 0);
    Pass();
    EXPECT_EQ(+G_Nav.srcChanged[0], 1);
    EXPECT_EQ(G_Serial[kPort].msgParsed, 0) << "the update takes the mark";
    EXPECT_EQ(Blk().cdiDev, -16);
    EXPECT_EQ(Src()->navFlags & 1, 1);
}

TEST_F(Sl30Test, VorRecord) {
    Feed(Sl30("21?00001"));
    Feed(Sl30("22V045"));
    Feed(Sl30("23V0900"));        // radial 090: bearing to the station 270
    Feed(Sl30("24N0100"));
    Feed(Sl30("25VABCDEF "));
    Feed(Sl30("28AT<0A"));
    Pass();
    const NAV_SOURCE& s = *Src();
    EXPECT_EQ(+s.activePart, 2);
    EXPECT_EQ(+s.obs, 45);
    EXPECT_EQ(+s.brgToStation, 2700);
    EXPECT_EQ(+s.cdiDev, AngleDiff90(450, 2700));
    EXPECT_EQ(+s.brg2, 1900);
    EXPECT_EQ(+s.freqMhz, 113);
    EXPECT_EQ(+s.freqKhz, 90);
    EXPECT_EQ(+s.stbyMhz, 108);
    EXPECT_EQ(+s.stbyKhz, 0);
    EXPECT_EQ(std::string(s.navId, 8), std::string("ABCDE\0\0\0", 8));
    // Valid, V21 bits 0x01 (character 13 '1': bit 0 -> navFlags bit 1), present, bearing, identifier.
    EXPECT_EQ(+s.navFlags, 0x1 | 0x2 | 0x200 | 0x400 | 0x1000);
    EXPECT_EQ(+G_Nav.srcChanged[0], 1);
    EXPECT_EQ(G_Serial[kPort].msgParsed, 0);
    EXPECT_EQ(+s.navTime, GetNowTicks() - kPass);
}

TEST_F(Sl30Test, StatusBitsInReverse) {
    struct Case {
        const char* v21;
        uint16_t bits;  // navFlags bits 1..8
    } cases[] = {
        {"21000001", 0x002}, {"21000002", 0x004}, {"21000008", 0x010},
        {"21000010", 0x020}, {"21000080", 0x100}, {"21000012", 0x024},
        {"21000000", 0x000}, {"210000??", 0x1FE},
    };
    Feed(Sl30("22V045"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v21);
        Feed(Sl30(c.v21));
        Pass();
        EXPECT_EQ(Src()->navFlags & 0x1FE, c.bits);
    }
}

TEST_F(Sl30Test, SilentV22TimesOutThenThePartIsCleared) {
    Feed(Sl30("22V045"));
    const uint32_t start = GetNowTicks();
    uint32_t timedOut = 0, cleared = 0;
    for (int pass = 0; pass < 30 * 20; ++pass) {
        if (pass % 20 == 0) Feed(Sl30("21?00001"));
        Pass();
        const std::string log = Log();
        if (timedOut == 0 && Count(log, "SL30, V22: Message Timeout @") == 1) {
            timedOut = GetNowTicks() - kPass;
            EXPECT_EQ(Src()->navFlags & 1, 0);
            EXPECT_EQ(+Src()->obs, 45);  // kept, marked invalid
        }
        if (cleared == 0 && Count(log, "SL-30: MemSet @") == 1) cleared = GetNowTicks() - kPass;
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, "SL30, V22: Message Timeout @"), 1u);
    EXPECT_EQ(Count(log, "SL-30: MemSet @"), 1u);
    EXPECT_EQ(Count(log, "SL30, V21: Message Timeout"), 0u);
    EXPECT_GT(timedOut - start, 0x50000u);
    EXPECT_LE(timedOut - start, 0x50000u + kPass);
    EXPECT_GT(cleared - timedOut, 0x50000u);
    EXPECT_LE(cleared - timedOut, 0x50000u + kPass);
    const NAV_SOURCE& s = *Src();
    EXPECT_EQ(+s.navFlags, 0);
    EXPECT_EQ(+s.obs, 0);
    EXPECT_EQ(+s.cdiDev, 0);
}

TEST_F(Sl30Test, CourseSetHereIsPushedAtMostTenTimesASecond) {
    Feed(Sl30("21?00001"));
    Feed(Sl30("22V090"));
    Pass();
    NAV_SOURCE* s = Src();
    s->obs = 120;
    s->obsMode = 2;
    const std::string course = Sl30("34120");
    auto count = [&] { return Count(Sent(), course); };
    // One second of passes, each with fresh sentences still saying 090.
    for (int pass = 0; pass < 20; ++pass) {
        Feed(Sl30("21?00001"));
        Feed(Sl30("22V090"));
        Pass();
    }
    EXPECT_EQ(count(), 10u);
    EXPECT_EQ(Sent().size(), 10 * course.size());
    EXPECT_EQ(+s->obs, 120);
    // The receiver takes it: nothing more.
    for (int pass = 0; pass < 20; ++pass) {
        Feed(Sl30("21?00001"));
        Feed(Sl30("22V120"));
        Pass();
    }
    EXPECT_EQ(count(), 10u);
    // Without new sentences nothing is sent either.
    Feed(Sl30("22V100"));
    Pass();
    const size_t after = count();
    for (int pass = 0; pass < 20; ++pass) Pass();
    EXPECT_EQ(count(), after);
    // The course from the receiver when it is not set here.
    s->obsMode = 0;
    Feed(Sl30("22V200"));
    Pass();
    EXPECT_EQ(+s->obs, 200);
}

TEST_F(Sl30Test, LocalizerKeepsItsDeviationAndTheLastVorCourse) {
    Feed(Sl30("21?00001"));
    Feed(Sl30("22V045"));
    Feed(Sl30("23V0900"));
    Pass();
    ASSERT_EQ(+Src()->obs, 45);
    // Tuned to a localizer (navFlags bit 2): its own deviation, no course taken.
    Feed(Sl30("21100002"));  // lateral 0x10
    Feed(Sl30("22V300"));
    Pass();
    EXPECT_EQ(Src()->navFlags & 4, 4);
    EXPECT_EQ(+Src()->cdiDev, 0x10);
    EXPECT_EQ(+Src()->obs, 45);
    EXPECT_EQ(+Src()->brgToStation, 2700);
    // A course set here is not sent to a localizer.
    Src()->obsMode = 2;
    Feed(Sl30("21100002"));
    Feed(Sl30("22V300"));
    Pass();
    EXPECT_EQ(Sent(), "");
}
}  // namespace
