// The CO and blood-oxygen monitor on the manual clock: "$PCOG" sentences
// through the port's ring, the framer and the parser into G_Bio, its pop-ups,
// its hold, a generated scenario over a pty, and the record travelling to the
// other display as link item 23.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/netlink.h"
#include "devices/bio_monitor.h"
#include "devices/serial.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"
#include "tests/support/fake_runner.h"
#include "tests/menus/link_delivery.h"
#include "tools/pty_link.h"
#include "ui/messages.h"

namespace {

constexpr int kPort = 2;

// "$PCOGH1," then alarm characters 8..11, the flag, heart rate, saturation,
// five values, text, filler to 40 characters.
std::string H(const char* alarms, int hr, int spo2, const char* text = "OK  ") {
    char b[64];
    snprintf(b, sizeof b, "$PCOGH1,%.4s1%03d%03d001002003004005%-4.4s,0", alarms, hr, spo2, text);
    return b;
}
// "$PCOG452CO," status, alarm, level.
std::string Co(char status, char alarm, int ppm) {
    char b[32];
    snprintf(b, sizeof b, "$PCOG452CO,%c%c%05d", status, alarm, ppm);
    return b;
}

int g_item23 = 0;
std::string g_lastItem23;
void Observe(const uint8_t* d, int32_t n) {
    if (n < kNetHeaderSize || d[3] != 23) return;
    ++g_item23;
    g_lastItem23.assign(reinterpret_cast<const char*>(d + kNetHeaderSize), static_cast<size_t>(n - kNetHeaderSize));
}

class BioTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        TickUseManualClock(1000000);
        ResetSerialState();
        ResetMessageState();
        G_Serial[kPort].func = 24;
        G_Serial[kPort].fpFramer = FrameBioMsg;
        G_Serial[kPort].fpMsgParse = ParseBioMsg;
        ResetBioState();
        G_bioPresent = 1;
        G_BioSource = 1;
        g_item23 = 0;
        NetSetSendObserver(Observe);
    }
    void TearDown() override {
        NetSetSendObserver(nullptr);
        FilesTest::TearDown();
        ResetSerialState();
        ResetMessageState();
        ResetBioState();
    }
    // Bytes into the port's ring and one framer pass.
    static void Ring(const std::string& bytes) {
        SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        FrameBioMsg(kPort);
    }
    static void Line(const std::string& s) { Ring(s + "\r\n"); }
    // The text of the pop-up at the monitor's place, "" when none.
    static std::string Popup() {
        for (const MSG_ENTRY& m : G_msgRing)
            if (m.inUse && m.centreX == 320) return m.text;
        return "";
    }
    // One frame: the clock on by a frame, the pop-ups checked, messages expired.
    static std::string Frame(uint32_t ticks = 546) {
        TickAdvanceManual(ticks);
        for (MSG_ENTRY& m : G_msgRing)
            if (m.inUse && GetNowTicks() - m.startTick >= m.duration) m = MSG_ENTRY{};
        CheckBioAlerts();
        return Popup();
    }
};

// Each sentence kind fills its fields, alarm bits and item bit; the ranges of
// heart rate and saturation keep the values before.
TEST_F(BioTest, SentencesFillTheRecord) {
    G_Bio.heartRate = 70;
    G_Bio.spo2 = 95;
    struct Case {
        std::string line;
        int32_t BIO_RECORD::*field;
        int32_t value;
        uint8_t alarmsSet, alarmsClear, item;
    } cases[] = {
        {H("0010", 25, 101), &BIO_RECORD::heartRate, 70, kBioAlarmSpo2, kBioAlarmH4 | kBioAlarmH5, kBioItemH},
        {H("0010", 25, 101), &BIO_RECORD::spo2, 95, kBioAlarmSpo2, kBioAlarmCheck, kBioItemH},
        {H("0001", 180, 50), &BIO_RECORD::spo2, 95, kBioAlarmCheck, kBioAlarmSpo2, kBioItemH},
        {H("0000", 31, 51), &BIO_RECORD::heartRate, 31, 0, kBioAlarmSpo2 | kBioAlarmCheck, kBioItemH},
        {H("0000", 179, 100), &BIO_RECORD::spo2, 100, 0, 0, kBioItemH},
        {H("1010", 80, 90), &BIO_RECORD::spo2, 90, kBioAlarmH4 | kBioAlarmH5, kBioAlarmSpo2, kBioItemH},
        {H("0110", 80, 90), &BIO_RECORD::heartRate, 80, kBioAlarmH5, kBioAlarmH4 | kBioAlarmSpo2, kBioItemH},
        {Co('0', '1', 61), &BIO_RECORD::coPpm, 61, kBioAlarmCoNormal | kBioAlarmCo, kBioAlarmCoFault, kBioItemCo},
        {Co('1', '0', 12), &BIO_RECORD::coPpm, 12, kBioAlarmCoFault, kBioAlarmCoNormal | kBioAlarmCo, kBioItemCo},
        {"$PCOG452CO,00999999999", &BIO_RECORD::coPpm, 99999, 0, 0, kBioItemCo},
        {"$PCOG452CP,10000123", &BIO_RECORD::cpValue, 123, kBioAlarmCp, 0, kBioItemCp},
        {"$PCOG452CP,0-000123", &BIO_RECORD::cpValue, -123, 0, kBioAlarmCp, kBioItemCp},
        {"$PCOG452CT,0021 00450", &BIO_RECORD::ctValue1, 21, 0, 0, kBioItemCt},
        {"$PCOG452CT,0021 00450", &BIO_RECORD::ctValue2, 450, 0, 0, kBioItemCt},
        {"$PCOG452CT,99999999999999999999", &BIO_RECORD::ctValue1, INT32_MAX, 0, 0, kBioItemCt},
        {"$PCOG452CT,-9999999999999999999", &BIO_RECORD::ctValue1, INT32_MIN, 0, 0, kBioItemCt},
    };
    for (const Case& c : cases) {
        G_Bio.bioItems = 0;
        Line(c.line);
        EXPECT_EQ(G_Bio.*c.field, c.value) << c.line;
        EXPECT_EQ(G_Bio.bioAlarms & c.alarmsSet, c.alarmsSet) << c.line;
        EXPECT_EQ(G_Bio.bioAlarms & c.alarmsClear, 0) << c.line;
        EXPECT_EQ(G_Bio.bioItems & 0x7E, c.item) << c.line;
    }
    Line(H("0000", 72, 97, "AB\xC3\x80"));
    EXPECT_EQ(G_Bio.hValues[4], 5);
    EXPECT_EQ(std::string(G_Bio.hText, 4), "AB\xC3\x80");
    EXPECT_EQ(G_Bio.hTextEnd[0], 0);
    EXPECT_EQ(G_Bio.bioItems & 1, 1);
    Line("$PCOG452SN,00012345");
    Line("$PCOG452SW,V1.02");
    EXPECT_EQ(G_Bio.snTick, GetNowTicks());
    EXPECT_EQ(G_Bio.swTick, GetNowTicks());
    EXPECT_EQ(G_Bio.bioItems & (kBioItemSn | kBioItemSw), kBioItemSn | kBioItemSw);
    EXPECT_EQ(G_bioBadSentences, 0);
}

// Bad input: nothing stored, some counted, the port never stalls.
TEST_F(BioTest, BadSentencesAreDroppedOrCounted) {
    struct Case {
        std::string bytes;
        int counted;
    } cases[] = {
        {"$PCOG\r\n", 1},                           // 8 bytes or fewer
        {"$GPRMC,1,2,3,4\r\n", 1},                  // not ours
        {"$PCOG452XX,0000000\r\n", 1},              // unknown kind
        {"$PCOGX,00000000000\r\n", 0},              // someone else's, not counted
        {"$PCOG452CO,0100\r\n", 0},                 // short CO
        {"$PCOG452CP,1000\r\n", 0},                 // short CP
        {"$PCOG452CT,00\r\n", 0},                   // short CT
        {"$PCOGH1,0010\r\n", 0},                    // short H
        {H("0010", 80, 90).replace(6, 1, "2") + "\r\n", 0},  // not from source 1
        {"$PCOG452CO,0\xff" "00061\n", 0},          // LF without CR ends nothing
        {"$PCOG452CO,01\x80\x81\r\n", 0},           // too short, bytes above 127
    };
    for (const Case& c : cases) {
        G_bioBadSentences = 0;
        Ring(c.bytes);
        EXPECT_EQ(G_bioBadSentences, c.counted) << c.bytes;
        EXPECT_EQ(G_Bio.bioAlarms, 0) << c.bytes;
        EXPECT_EQ(G_Bio.bioItems, 0) << c.bytes;
        EXPECT_EQ(G_BioRemoteHold, 0) << c.bytes;
    }
    // A '$' restarts the message; bytes above 127 are no digits.
    Ring("$PCOG452CO,01$PCOG452CO,01\xb9" "0061\r\n");
    EXPECT_EQ(G_Bio.coPpm, 0);
    EXPECT_NE(G_Bio.bioAlarms & kBioAlarmCo, 0);
    // Past 1024 bytes without a line end the message is given up; a ring
    // without one never stalls the scan, and the next sentence gets through.
    Ring("$PCOG452CO,00" + std::string(2000, '7'));
    Ring("\r\n");
    EXPECT_EQ(G_Bio.coPpm, 0);
    Ring("$PCOG452CO,00" + std::string(40000, '7'));
    EXPECT_EQ(SerialRxCount(kPort), 0);
    Ring("\r\n");
    EXPECT_EQ(G_Bio.coPpm, 0);
    Line(Co('0', '0', 42));
    EXPECT_EQ(G_Bio.coPpm, 42);
}

// The hold: CO and H sentences reload it; without either the record is clear
// 8 s later and no longer goes out as item 23.
TEST_F(BioTest, RecordClearsEightSecondsAfterTheLastSentence) {
    struct Case {
        std::string line;
    } cases[] = {{Co('0', '1', 61)}, {H("0010", 80, 88)}};
    for (const Case& c : cases) {
        Line(c.line);
        EXPECT_EQ(G_BioRemoteHold, 40) << c.line;
        g_item23 = 0;
        int steps = 0;
        while (G_Bio.bioItems != 0 && steps < 100) {
            TickAdvanceManual(6554);
            UpdateBioTimeouts();
            ++steps;
        }
        EXPECT_EQ(steps, 40) << c.line;
        EXPECT_EQ(G_Bio.hTick, 0u);
        EXPECT_EQ(G_Bio.bioAlarms, 0);
        const int sent = g_item23;
        EXPECT_GE(sent, 12) << "about twice a second while it held, " << c.line;
        EXPECT_LE(sent, 14) << c.line;
        for (int i = 0; i < 10; ++i) {
            TickAdvanceManual(6554);
            UpdateBioTimeouts();
        }
        EXPECT_EQ(g_item23, sent) << c.line;
    }
}

// The pop-ups frame by frame: the saturation text every frame while its alarm
// holds, a CO rise reported once it ends, CP silently, and "CHECK BIO DATA".
// A CO sensor fault silences only the CO sensor's own pop-ups.
TEST_F(BioTest, PopupsByAlarm) {
    Line(Co('0', '0', 61));
    Line(H("0010", 80, 85));
    EXPECT_EQ(Frame(), " SPO2: 85 % / HR: 80 BPM ");
    Line(Co('0', '1', 61));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame(), " SPO2: 85 % / HR: 80 BPM ") << i;
    Line(H("0000", 80, 95));
    std::string shown;
    int frames = 0;
    for (; frames < 200 && shown.find("CO LEVEL") == std::string::npos; ++frames) shown = Frame();
    EXPECT_EQ(shown, " CO LEVEL 61 PPM ");
    EXPECT_GE(frames * 546u, 32768u) << "the saturation pop-up runs its second out first";
    EXPECT_EQ(G_bioPopup.duration, 0x50000u);
    // Reported once; a new rise after the bit clears reports again.
    TickAdvanceManual(0x50000);
    EXPECT_EQ(Frame(), "");
    Line(Co('0', '0', 20));
    Frame();
    Line(Co('0', '1', 70));
    EXPECT_EQ(Frame(), " CO LEVEL 70 PPM ");

    // The CP alarm: a quiet period, no text.
    TickAdvanceManual(0x50000);
    Frame();
    Line("$PCOG452CP,10000001");
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(G_bioPopup.active, 1);
    EXPECT_EQ(G_bioPopup.duration, 0x50000u);

    // With the CO sensor not normal: no CO pop-up, but the oximeter's go on.
    TickAdvanceManual(0x50000);
    Frame();
    G_bioPopup = BIO_POPUP{};
    Line(Co('1', '1', 90));
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(G_bioPopup.active, 0);
    Line(H("0001", 80, 95));
    EXPECT_EQ(Frame(), " CHECK BIO DATA ");
    EXPECT_EQ(G_bioPopup.duration, 0x28000u);
    TickAdvanceManual(0x28000);
    Line(H("0010", 75, 82));
    EXPECT_EQ(Frame(), " SPO2: 82 % / HR: 75 BPM ");
    // Without the monitor present nothing is shown.
    G_bioPresent = 0;
    ResetMessageState();
    EXPECT_EQ(Frame(), "");
}

// A scenario written by tools/co_gen, replayed through a pty on port 2 with
// the port set up for the monitor.
TEST_F(BioTest, GeneratedScenarioOverAPty) {
    const std::string tool = std::string(COCKPIT_BUILD_DIR) + "/tools/co_gen";
    if (!testsupport::Exists(tool)) GTEST_SKIP() << "tools not built";
    const std::string path = root_.Path("co.txt");
    ASSERT_EQ(testsupport::RunProcess({tool, "--co=80", "--ramp=10", "--spo2=86", "--hr=64", "--seconds=20",
                                       "--out=" + path},
                                      {}, root_.home(), 20000)
                  .exitCode,
              0);
    std::ifstream in(path);
    std::string bytes;
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '$') bytes += line + "\r\n", ++lines;
    ASSERT_EQ(lines, 40);

    ASSERT_TRUE(PlatformMakeDirs("/dev"));
    auto pty = std::make_unique<PtyLink>(root_.Path(PtyLink::PortPath(kPort)));
    ASSERT_TRUE(pty->ok()) << pty->error();
    for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = p == kPort ? 24 : 0;
    G_bioPresent = 0;
    G_BioSource = 2;
    InitSerialPorts();
    EXPECT_EQ(G_BioSource, 1);
    EXPECT_EQ(G_bioPresent, 1);
    EXPECT_EQ(G_Serial[kPort].baud, 5);
    ASSERT_TRUE(WriteAll(pty->master(), bytes.data(), bytes.size(), 2000));
    size_t got = 0;
    for (int pass = 0; pass < 400 && got < bytes.size(); ++pass) {
        testsupport::WaitReadable(FileGetFd(kSlotSerial0 + kPort), 100);
        const int32_t before = SerialRxCount(kPort);
        DispatchDue();
        got += static_cast<size_t>(SerialRxCount(kPort) - before);
        PollSerialFramers();
    }
    EXPECT_EQ(got, bytes.size());
    EXPECT_EQ(G_Bio.coPpm, 80);
    EXPECT_EQ(G_Bio.bioAlarms & (kBioAlarmCoNormal | kBioAlarmCo | kBioAlarmSpo2),
              kBioAlarmCoNormal | kBioAlarmCo | kBioAlarmSpo2);
    EXPECT_EQ(G_Bio.spo2, 86);
    EXPECT_EQ(G_Bio.heartRate, 64);
    EXPECT_EQ(G_Bio.bioItems & 0x7E, 0x7E) << "every kind of sentence arrived";
    EXPECT_EQ(G_bioBadSentences, 0);
    FilesTest::TearDown();  // the slots close before the pty goes
    pty.reset();
    FilesTest::SetUp();
}

// A local monitor's record goes out as item 23 and arrives over loopback at
// the other display, which takes it only while its data come from the link.
TEST_F(BioTest, Item23ReachesTheOtherDisplayOverLoopback) {
    ResetNetState();
    ASSERT_TRUE(linktest::OpenSystemLink());  // the program binds item 23 to G_Bio

    Line(Co('0', '1', 61));
    Line(H("0010", 80, 85));
    TickAdvanceManual(0x4000);
    UpdateBioTimeouts();
    ASSERT_EQ(g_item23, 1);
    ASSERT_EQ(g_lastItem23.size(), sizeof(BIO_RECORD));
    const BIO_RECORD sent = G_Bio;
    ASSERT_EQ(std::memcmp(g_lastItem23.data(), &sent, sizeof sent), 0);

    // A display with its own monitor keeps its record.
    G_Bio = BIO_RECORD{};
    G_BioRemoteHold = 0;
    ASSERT_TRUE(linktest::Deliver(MOD_SYSTEM, 23, g_lastItem23, "127.0.0.176", 1));
    EXPECT_EQ(G_Bio.coPpm, 0);
    EXPECT_EQ(G_BioRemoteHold, 0);
    // A display without one takes it whole, and the alert slot with it.
    G_BioSource = 2;
    G_bioPresent = 0;
    ASSERT_TRUE(linktest::Deliver(MOD_SYSTEM, 23, g_lastItem23, "127.0.0.176", 2));
    EXPECT_EQ(std::memcmp(&G_Bio, &sent, sizeof sent), 0);
    EXPECT_EQ(G_BioRemoteHold, 40);
    EXPECT_EQ(G_bioPresent, 1);
    EXPECT_EQ(Frame(), " SPO2: 85 % / HR: 80 BPM ");
    FileClose(G_modules[MOD_SYSTEM].sockSlot);
    ResetNetState();
}

}  // namespace
