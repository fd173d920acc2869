// The calibration sentences over a pseudo-terminal on serial port 1, sent and
// read back with the calibration peer's own sentence builder: the file saves,
// the checksum test, GET answers, SET and REC with their rejections, the
// hostile sentences, and the auto-calibration page taking the port and
// giving it back as it was.
#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/cfgfile.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "devices/nmea.h"
#include "devices/serial.h"
#include "engine/calibration.h"
#include "panel/iop.h"
#include "platform/paths.h"
#include "setup/cal_sentence.h"
#include "setup/calpage_table.h"
#include "setup/setup_pages.h"
#include "tests/setup/config_pages_fixture.h"
#include "tests/support/fake_runner.h"
#include "tools/cal_peer_core.h"
#include "tools/pty_link.h"

namespace {

// Exercises the sentence parser end to end, with the test as the calibration peer on the master
// side of a pseudo-terminal. Bytes written there pass through the file dispatcher into port 1's
// ring, then through the port's framer to the parser; answers come back along the same line and
// are split into lines. The parser works on global tables, so the fixture saves those the tests
// overwrite and puts them back. A test sets up the port before sending, and marks the log before
// the sentence whose log lines it checks. The last test needs no port and checks the peer's own
// sequences.
constexpr int kPort = 1;

void NoFramer(int32_t) {}
void NoParser(uint8_t*, int32_t, int32_t) {}

class CalSentenceTest : public setuptest::PageTest {
protected:
    // Every port's kind is cleared so that no other port is in use, and /dev is made under the
    // test root before the pseudo-terminal is placed in it.
    void SetUp() override {
        PageTest::SetUp();
        savedValues_.assign(G_instValue, G_instValue + INST_COUNT);
        savedEngine_ = G_engineCfg;
        savedAoa_ = G_AoaCfg;
        ResetSerialState();
        for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
        ResetAutoCalState();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        pty_ = std::make_unique<PtyLink>(root_.Path(PtyLink::PortPath(kPort)));
        ASSERT_TRUE(pty_->ok()) << pty_->error();
    }
    // Slots are closed while the pseudo-terminal still exists, and those in error are closed as
    // well as the open ones, so no slot carries over into the next test. The saved globals go back
    // before the base fixture is taken down.
    void TearDown() override {
        for (int s = 0; s < kFileSlotCount; ++s)
            if (G_files[s].flags & (kFileOpen | kFileError)) FileClose(s);
        pty_.reset();
        ResetSerialState();
        ResetAutoCalState();
        std::copy(savedValues_.begin(), savedValues_.end(), G_instValue);
        G_engineCfg = savedEngine_;
        G_AoaCfg = savedAoa_;
        PageTest::TearDown();
    }
    // Port 1 carries the sentences, as the auto-calibration page sets it up.
    void Install() {
        // Kind 7 is what the auto-calibration page gives the port, and speed index 5 is 9600 baud,
        // as the page's own test below confirms.
        SERIAL_PORT& p = G_Serial[kPort];
        p.func = 7;
        p.baud = 5;
        p.fpFramer = SerialFrameNmea;
        p.fpMsgParse = ParseCalSentence;
        InitUartInt(kPort, 5);
        ASSERT_TRUE(FileIsOpen(kSlotSerial0 + kPort));
    }
    // Peer to display: the bytes through the pty, the dispatcher and the framer.
    void SendRaw(const std::string& bytes) {
        // Waits until the ring holds as many bytes as were sent, so a sentence that arrives in
        // pieces only takes more passes. The framers run once, after the loop, and therefore see
        // the whole sentence.
        ASSERT_TRUE(WriteAll(pty_->master(), bytes.data(), bytes.size(), 2000));
        for (int pass = 0; pass < 200 && SerialRxCount(kPort) < static_cast<int>(bytes.size()); ++pass) {
            testsupport::WaitReadable(FileGetFd(kSlotSerial0 + kPort), 100);
            // Moves the clock one tick beyond the rearm time, so that the wait cannot hold back
            // the next dispatch.
            TickAdvanceManual(kDispatchRearmTicks + 1);
            QXS_fileDispatch();
        }
        PollSerialFramers();
    }
    // The body is what follows "$QXSCAL,"; the peer's builder adds that prefix, the star, the
    // checksum and CR LF.
    void Send(const std::string& body) { SendRaw(calpeer::Sentence(body)); }
    // Every line the display wrote back so far.
    std::vector<std::string> Answers() {
        // Reads until the line stays quiet for one full wait. A test that expects no answer
        // therefore always spends that wait, which gives a late answer time to show up.
        std::string got;
        char buf[512];
        while (testsupport::WaitReadable(pty_->master(), 200)) {
            const ssize_t n = read(pty_->master(), buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return calpeer::TakeLines(&got);
    }
    // Remembers how many log lines exist, so that Since and Logged look only at what was logged
    // afterwards.
    void Mark() { mark_ = testsupport::LogLines(root_).size(); }
    std::vector<std::string> Since() const {
        const std::vector<std::string> all = testsupport::LogLines(root_);
        // The mark is capped at the present line count, so a log shorter than the mark gives an
        // empty list instead of a range that starts past the end.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end()};
    }
    // True if a line since the mark begins with the text; matching only the start leaves the
    // variable tail of a line free.
    bool Logged(const std::string& start) const {
        for (const std::string& l : Since())
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }
    bool Exists(const char* p) const { return access(root_.Path(p).c_str(), F_OK) == 0; }

    std::unique_ptr<PtyLink> pty_;
    size_t mark_ = 0;
    std::vector<INST_VALUE> savedValues_;
    ENGINE_CFG savedEngine_{};
    AOA_CFG savedAoa_{};
};

TEST_F(CalSentenceTest, SaveEngineWritesBothFilesAndWrongChecksumOnlyLogs) {
    Install();
    std::string bad = calpeer::Sentence("ENGINE,SAVE,");
    // The sentence ends in CR LF, so the third character from the end is the last checksum digit.
    // Swapping 0 for 1, or anything else for 0, always changes it.
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    TickAdvanceManual(3 * 32768);  // the checksum line is logged at most once a second
    Mark();
    SendRaw(bad);
    EXPECT_FALSE(Exists("cfg/ENGINE.QXD"));
    const std::vector<std::string> lines = Since();
    ASSERT_EQ(lines.size(), 2u) << Log();
    EXPECT_EQ(lines[0].rfind("NMEA: CRC ERROR:", 0), 0u) << lines[0];
    // The count covers the whole sentence: 8 for "$QXSCAL,", 12 for "ENGINE,SAVE,", 3 for the star
    // and two digits, 2 for CR LF.
    EXPECT_EQ(lines[1], "QXSCAL INVALID MSG:$QXSCAL,, 25 chars");

    Send("ENGINE,SAVE,");
    EXPECT_TRUE(Exists("cfg/ENGINE.QXD"));
    EXPECT_TRUE(Exists("cfg/ENGINE.QXC"));
    EXPECT_EQ(G_Serial[kPort].msgParsed, 1);
    EXPECT_TRUE(Answers().empty());
}

TEST_F(CalSentenceTest, GetAnswersLiveAndStoredValuesWithValidChecksums) {
    Install();
    G_instValue[ALTITUDE].value = 4500;
    G_instCal[ALTITUDE].points[2].DISPLAY_VALUE = 1500;
    G_instCal[AIRSPEED].NUM_CAL_PTS = 16;
    G_instCal[AIRSPEED].points[0].AD_VALUE = 111;
    // The last of the curve's 24 points, beyond the 16 in use. Field numbers above the table read
    // this one.
    G_instCal[AIRSPEED].points[23].AD_VALUE = 777;
    G_instCal[OIL_TEMP].HI_TEMP_SLOPE = -12;
    G_analogChannels[AIRSPEED].value = 2345;
    G_analogChannels[AIRSPEED].offset = 45;
    struct Case {
        const char* field;
        long value;
    };
    // A field number n reads points[n - 1], held within the table: _3 reads points[2], _0 reads
    // the first point, and _30 and _99 both read points[23]. Without a number, DISPLAY_VALUE is
    // the live value. AD_VAL_RAW has the channel's offset taken off, 2345 - 45 = 2300, while
    // AD_VAL_TC keeps 2345.
    const Case cases[] = {
        {"ALTITUDE.DISPLAY_VALUE", 4500}, {"ALTITUDE.DISPLAY_VALUE_3", 1500}, {"AIRSPEED.AD_VALUE_30", 777},
        {"AIRSPEED.AD_VALUE_0", 111},     {"AIRSPEED.AD_VALUE_99", 777},      {"AIRSPEED.NUM_CAL_PTS", 16},
        {"AIRSPEED.AD_VAL_RAW", 2300},    {"AIRSPEED.AD_VAL_TC", 2345},       {"OIL_TEMP.HI_TEMP_SLOPE", -12},
    };
    for (const Case& c : cases) {
        Send(std::string(c.field) + ",GET,");
        const std::vector<std::string> got = Answers();
        ASSERT_EQ(got.size(), 1u) << c.field;
        calpeer::Answer a;
        ASSERT_TRUE(calpeer::ParseAnswer(got[0], &a)) << got[0];
        EXPECT_EQ(a.field, c.field);
        EXPECT_EQ(a.value, c.value) << c.field;
        EXPECT_TRUE(a.checksumOk) << got[0];
        // The display's own checksum test must agree with the peer's, so that a mistake shared by
        // builder and reader on one side would not pass.
        EXPECT_EQ(CheckNmeaCrc(got[0].c_str(), static_cast<int32_t>(got[0].size())), 1) << got[0];
    }
    // Unknown instruments and fields, and a missing field: no answer.
    for (const char* f : {"NOPE.DISPLAY_VALUE", "AIRSPEED.WHATEVER", "AIRSPEED", "AIRSPEED.", "."}) {
        Send(std::string(f) + ",GET,");
        EXPECT_TRUE(Answers().empty()) << f;
    }
    // The live airspeed through the curve in memory: the record's while the
    // air-data files are whole; with AIRDATA.QXC refused no record takes it,
    // and the peer that calibrates the curve still reads it.
    ResetAirDataState();
    // Two points 1000 apart on both axes make a straight line of slope one, built into a curve
    // before any sample is taken.
    G_instCal[AIRSPEED].NUM_CAL_PTS = 2;
    G_instCal[AIRSPEED].points[0] = {0, 300};
    G_instCal[AIRSPEED].points[1] = {1000, 1300};
    BuildCalCurve(AIRSPEED);
    // Takes a fresh sample before asking, so each call shows the curve and file state of that
    // moment.
    auto live = [&] {
        SampleAirData();
        Send("AIRSPEED.DISPLAY_VALUE,GET,");
        const std::vector<std::string> got = Answers();
        calpeer::Answer a;
        EXPECT_TRUE(got.size() == 1 && calpeer::ParseAnswer(got[0], &a));
        return a.value;
    };
    const long whole = live();
    // Makes sure the reference is a real reading; otherwise the comparison after the refusal could
    // pass on two zeros.
    EXPECT_GT(whole, 1000);
    // The text breaks off in the middle of a key, which makes the loader refuse the air-data
    // files.
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("cfg/AIRDATA.QXC"), "AIRSPEED.NUM_CAL_PTS, 2\nAIRSPEED.DISPL"));
    LoadAirdataCal();
    ASSERT_TRUE(AirDataFilesRefused());
    EXPECT_EQ(live(), whole);
    // The record stays at 0 although GET still answers with the curve's value, so the two must
    // come from different places.
    const int32_t recorded = G_instValue[AIRSPEED].value;
    EXPECT_EQ(recorded, 0);
    ResetAirDataState();
}

TEST_F(CalSentenceTest, SetAppliesValuesAndRejectsAMissingValue) {
    Install();
    Send("AIRSPEED.NUM_CAL_PTS,SET,16");
    Send("AIRSPEED.DISPLAY_VALUE_2,SET,300");
    // Point numbers in the sentences start at 1: DISPLAY_VALUE_2 lands in points[1].
    EXPECT_EQ(G_instCal[AIRSPEED].NUM_CAL_PTS, 16);
    EXPECT_EQ(G_instCal[AIRSPEED].points[1].DISPLAY_VALUE, 300);
    Send("ALTITUDE.DISPLAY_VALUE_1,SET,-1000");
    EXPECT_EQ(G_instCal[ALTITUDE].points[0].DISPLAY_VALUE, -1000);

    Mark();
    Send("AIRSPEED.DISPLAY_VALUE_2,SET");  // the checksum digits are no value
    EXPECT_EQ(G_instCal[AIRSPEED].points[1].DISPLAY_VALUE, 300);
    EXPECT_TRUE(Logged("QXSCAL: SET without VALUE:AIRSPEED.DISPLAY_VALUE_2")) << Log();

    Send("AIRSPEED.DISPLAY_VALUE_2,SET,");  // an empty value is "0000"
    EXPECT_EQ(G_instCal[AIRSPEED].points[1].DISPLAY_VALUE, 0);
    EXPECT_TRUE(Answers().empty());
}

TEST_F(CalSentenceTest, SetChangesOnlyWhatTheKeyNames) {
    Install();
    // These values are set in memory only and belong to other tables or other fields. A SET that
    // wrote back more than its own key would disturb at least one of them.
    G_engineCfg.engineType = ENGINE_STD_6CYL;
    G_adminCode = 1234;
    G_AoaCfg.WARNING_CRUISE = 77;
    G_AoaCfg.AOA_ENABLE = 1;
    G_instLimits[WINGPRES].ENABLE = 1;
    G_instLimits[VOLTS].MAX = 160;
    G_instLimits[VOLTS].RED_HIGH = 150;
    Send("AIRSPEED.DISPLAY_VALUE_1,SET,0");
    EXPECT_EQ(G_engineCfg.engineType, ENGINE_STD_6CYL);
    EXPECT_EQ(G_adminCode, 1234);
    EXPECT_EQ(G_AoaCfg.WARNING_CRUISE, 77);
    EXPECT_EQ(G_instLimits[WINGPRES].ENABLE, 1);
    EXPECT_EQ(G_instLimits[VOLTS].MAX, 160);

    Send("VOLTS.MAX,SET,0");
    EXPECT_EQ(G_instLimits[VOLTS].MAX, 0);
    // MAX now lies below the red limit, yet the limit keeps its 150: a SET does not adjust
    // neighbouring fields.
    EXPECT_EQ(G_instLimits[VOLTS].RED_HIGH, 150);
    Send("APPROACH_CRUISE,SET,55");
    EXPECT_EQ(G_AoaCfg.APPROACH_CRUISE, 55);
    EXPECT_EQ(G_AoaCfg.WARNING_CRUISE, 77);
    // This key has one intended side effect: switching AOA off also clears the enable of the
    // WINGPRES instrument, which was 1 until here.
    Send("AOA_ENABLE,SET,0");
    EXPECT_EQ(G_AoaCfg.AOA_ENABLE, 0);
    EXPECT_EQ(G_instLimits[WINGPRES].ENABLE, 0);
    EXPECT_EQ(G_AoaCfg.WARNING_CRUISE, 77);
}

TEST_F(CalSentenceTest, RecCapturesTheChannelAndRejectsOtherFields) {
    Install();
    G_analogChannels[AIRSPEED].value = 2345;
    G_analogChannels[AIRSPEED].offset = 45;
    G_analogChannels[SENSORTEMP].value = 610;
    G_analogChannels[THRMCPL_TEMP].value = 480;
    Send("AIRSPEED.NUM_CAL_PTS,SET,16");
    Send("AIRSPEED.AD_VALUE_4,REC,");
    // REC stores the reading without the channel's offset, 2345 - 45 = 2300, and point 4 is
    // points[3].
    EXPECT_EQ(G_instCal[AIRSPEED].points[3].AD_VALUE, 2300);
    Send("OIL_PSI.TEMP_CAL_AD_VALUE,REC,");
    // The temperature reference comes from the SENSORTEMP channel, not from the instrument's own.
    EXPECT_EQ(G_instCal[OIL_PSI].TEMP_CAL_AD_VALUE, 610);
    // The thermocouples' reference is channel 44 (the staged pair shows it:
    // their curves are kept under the EGT, TIT and CHT keys).
    Send("EGT_1.TEMP_CAL_AD_VALUE,REC,");
    EXPECT_STREQ(G_cfgKeys[0], "EGT_1.TEMP_CAL_AD_VALUE");
    EXPECT_STREQ(G_cfgValues[0], "480");

    struct Case {
        const char* field;
        const char* line;
    };
    // Each row stops at a different stage: a field that cannot be captured, an unknown instrument,
    // a name with no field after it, and dots alone, which leave strtok no token.
    const Case rejected[] = {
        {"AIRSPEED.DISPLAY_VALUE_4", "QXSCAL: Invalid Rec field:DISPLAY_VALUE_4"},
        {"NOPE.AD_VALUE_1", "QXSCAL: No InstId:-1 Str:NOPE"},
        {"AIRSPEED", "QXSCAL: Invalid Rec option"},
        {"..", "QXSCAL: strtok failed"},
    };
    // Taken after the valid captures above, so the comparison at the end covers the rejected
    // sentences alone.
    const INST_CAL before = G_instCal[AIRSPEED];
    for (const Case& c : rejected) {
        Mark();
        Send(std::string(c.field) + ",REC,");
        EXPECT_TRUE(Logged(c.line)) << c.field << "\n" << Log();
    }
    EXPECT_EQ(std::memcmp(&before, &G_instCal[AIRSPEED], sizeof before), 0);
    EXPECT_TRUE(Answers().empty());
}

TEST_F(CalSentenceTest, HostileSentencesChangeNothingAndGetNoAnswer) {
    Install();
    Send("AIRSPEED.NUM_CAL_PTS,SET,16");
    Send("AIRSPEED.DISPLAY_VALUE_5,SET,700");
    const INST_CAL before = G_instCal[AIRSPEED];
    struct Case {
        std::string sentence;
        const char* line;  // the log line it gives
        int parsed;        // msgParsed after it
    };
    const std::string longField(40, 'A');
    // The first row is 212 bytes long with a correct checksum, so its length is what gets it
    // refused. A missing field or an unknown action leaves msgParsed at 0; the other rows set it
    // to 1. VAL is the action word of the display's own answers and is taken without a log check
    // or any change. The $GPRMC row is reported as unknown although its 00 does not match the sum,
    // 56.
    const Case cases[] = {
        {calpeer::Sentence("AIRSPEED.DISPLAY_VALUE_5,SET," + std::string(170, '1')), "QXSCAL INVALID MSG:", 1},
        {"$QXSCAL,AIRSPEED.DISPLAY_VALUE_5,SET,1\r\n", "QXSCAL INVALID MSG:", 1},
        {calpeer::Sentence(",SET,5"), "QXSCAL: NULL CAL_FIELD", 0},
        {calpeer::Sentence("AIRSPEED.DISPLAY_VALUE_5,,5"), "QXSCAL: UKNOWN ACTION ", 0},
        {calpeer::Sentence("AIRSPEED.DISPLAY_VALUE_5,set,5"), "QXSCAL: UKNOWN ACTION set", 0},
        {calpeer::Sentence(longField + ",SET,5"), "QXSCAL: Field too long:", 1},
        {calpeer::Sentence("AIRSPEED.DISPLAY_VALUE_5,SET,+-5"), "QXSCAL: Invalid VALUE:+-5", 1},
        {calpeer::Sentence("AIRSPEED.DISPLAY_VALUE_5,SET,99999999999"), "QXSCAL: Invalid VALUE:99999999999", 1},
        {calpeer::Sentence("AIRSPEED.DISPLAY_VALUE_5,SET,12ab"), "QXSCAL: Invalid VALUE:12ab", 1},
        {calpeer::Sentence("BOGUS.DISPLAY_VALUE_5,SET,5"), "", 1},
        {calpeer::Sentence("AIRSPEED.DISPLAY_VALUE_5,VAL,5"), "", 1},
        {"$GPRMC,1*" "00\r\n", "QXSCAL UNKNOWN MSG:$GPRMC,", 1},
    };
    for (const Case& c : cases) {
        TickAdvanceManual(3 * 32768);
        // Cleared for each row, so a 1 left by the row before cannot pass for this one's result.
        G_Serial[kPort].msgParsed = 0;
        Mark();
        SendRaw(c.sentence);
        if (c.line[0] != '\0') {
            EXPECT_TRUE(Logged(c.line)) << c.sentence << "\n" << Log();
        }
        EXPECT_EQ(G_Serial[kPort].msgParsed, c.parsed) << c.sentence;
    }
    EXPECT_EQ(std::memcmp(&before, &G_instCal[AIRSPEED], sizeof before), 0);
    EXPECT_TRUE(Answers().empty());
}

TEST_F(CalSentenceTest, AutoCalibrationPutsBackThePortsKindFramerAndSpeed) {
    SERIAL_PORT& p = G_Serial[kPort];
    p.func = 14;
    // A kind, speed and handlers that all differ from those the page installs, so every restored
    // field is told apart from one left as it was.
    p.baud = 6;  // 4800
    p.fpFramer = NoFramer;
    p.fpMsgParse = NoParser;
    InitUartInt(kPort, 6);
    ASSERT_TRUE(FileIsOpen(kSlotSerial0 + kPort));
    ASSERT_EQ(pty_->SlaveSpeed(), static_cast<unsigned>(B4800));

    G_calPage = kCalPageAutoCal;
    Pass([] { AutoCalPage(kPort, 260, 196); });
    EXPECT_NE(Find("AUTO CALIBRATION ENABLED"), nullptr);
    EXPECT_NE(Find("AIRSPEED:"), nullptr);
    EXPECT_EQ(p.func, 7);
    EXPECT_EQ(p.baud, 5);
    EXPECT_EQ(p.fpFramer, SerialFrameNmea);
    EXPECT_EQ(p.fpMsgParse, ParseCalSentence);
    EXPECT_EQ(pty_->SlaveSpeed(), static_cast<unsigned>(B9600));
    // Shows that the port taken over really answers, not merely that its fields were changed.
    G_instCal[ALTITUDE].NUM_CAL_PTS = 23;
    Send("ALTITUDE.NUM_CAL_PTS,GET,");
    const std::vector<std::string> got = Answers();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rfind("$QXSCAL,ALTITUDE.NUM_CAL_PTS,VAL,23*", 0), 0u) << got[0];

    // If this pass saved the port's settings again, it would record kind 7 as the original, and
    // STOP below would restore the wrong one.
    Pass([] { AutoCalPage(kPort, 260, 196); });  // a second pass keeps the port
    EXPECT_EQ(p.func, 7);
    Key([] { AutoCalPage(kPort, 260, 196); }, kCalKeySelect);  // STOP
    EXPECT_EQ(G_calPage, kCalPageDiagnostics);
    EXPECT_EQ(p.func, 14);
    EXPECT_EQ(p.baud, 6);
    EXPECT_EQ(p.fpFramer, NoFramer);
    EXPECT_EQ(p.fpMsgParse, NoParser);
    EXPECT_TRUE(FileIsOpen(kSlotSerial0 + kPort));
    EXPECT_EQ(pty_->SlaveSpeed(), static_cast<unsigned>(B4800));

    // A port that was never opened (a disabled kind) stays closed.
    FileClose(kSlotSerial0 + kPort);
    // The page must open the port for itself, and on RETURN close it again as well as put back
    // kind 0.
    p.func = 0;
    G_calPage = kCalPageAutoCal;
    Pass([] { AutoCalPage(kPort, 260, 196); });
    EXPECT_TRUE(FileIsOpen(kSlotSerial0 + kPort));
    Key([] { AutoCalPage(kPort, 260, 196); }, kCalKeyReturn);
    EXPECT_EQ(p.func, 0);
    EXPECT_FALSE(FileIsOpen(kSlotSerial0 + kPort));
}

TEST(CalPeerSequences, ReferenceSequencesFollowTheCalibrationOrder) {
    const std::vector<std::string> air = calpeer::ReferenceSequence("airspeed");
    // One sentence for the number of points, then a SET and a REC for each. Point n has its SET at
    // index 2n - 1 and its REC at 2n, so point 16 is set at 31 and altitude's point 23 at 45.
    ASSERT_EQ(air.size(), 1u + 2 * 16);
    EXPECT_EQ(calpeer::Sentence(air[0]).rfind("$QXSCAL,AIRSPEED.NUM_CAL_PTS,SET,16*", 0), 0u);
    EXPECT_EQ(air[1], "AIRSPEED.DISPLAY_VALUE_1,SET,0");
    EXPECT_EQ(air[2], "AIRSPEED.AD_VALUE_1,REC,");
    EXPECT_EQ(air[3], "AIRSPEED.DISPLAY_VALUE_2,SET,300");
    EXPECT_EQ(air[31], "AIRSPEED.DISPLAY_VALUE_16,SET,2200");
    const std::vector<std::string> alt = calpeer::ReferenceSequence("altitude");
    ASSERT_EQ(alt.size(), 1u + 2 * 23);
    EXPECT_EQ(alt[1], "ALTITUDE.DISPLAY_VALUE_1,SET,-1000");
    EXPECT_EQ(alt[45], "ALTITUDE.DISPLAY_VALUE_23,SET,19000");
    EXPECT_EQ(calpeer::ReferenceSequence("save").size(), 5u);
    EXPECT_TRUE(calpeer::ReferenceSequence("other").empty());
    for (const std::string& b : air) EXPECT_TRUE(calpeer::ChecksumOk(calpeer::Sentence(b))) << b;
    // A body that already begins with "$" gets no QXSCAL prefix. The checksum is the exclusive or
    // of the characters between "$" and "*"; for "GPGLL," that is 7C.
    EXPECT_EQ(calpeer::Sentence("$GPGLL,*"), "$GPGLL,*7C\r\n");
}

}  // namespace
