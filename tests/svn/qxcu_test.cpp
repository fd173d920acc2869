// The control head on port 3, whose device is a plain file: lines go in
// through the port's ring and framer, and the file holds what the display
// answered. Tables of commands -> (value set, display-link event, answer),
// bad lines, the repeat while the head is silent and the standard-baro flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/clock.h"
#include "core/files.h"
#include "core/power_state.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "autopilot/qxcu.h"
#include "platform/paths.h"
#include "svn/flightdata_merge.h"
#include "mapdata/magvar.h"
#include "tests/autopilot/ap_fixture.h"
#include "tests/svn/heading_snapshot.h"
#include "ui/screen.h"

namespace aptest {
namespace {

constexpr int32_t kPort = 3;
constexpr const char* kModesDefault = "$FDE\r\n$FDA\r\n$AA\r\n$VAE\r\n$HH\r\n$LAE\r\n";

class QxcuTest : public ApTest {
protected:
    void SetUp() override {
        ApTest::SetUp();
        ResetSerialState();
        ResetPowerState();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        FreshHead();
    }
    void TearDown() override {
        FileClose(kSlotSerial0 + kPort);
        ResetSerialState();
        ResetQxcuState();
        ResetMagvarState();
        G_instLimits[ALTITUDE].UNITS = 0;
        ApTest::TearDown();
    }
    // The head's port as at set-up (also between the rows of a table), its
    // device an empty file.
    void FreshHead() {
        FileClose(kSlotSerial0 + kPort);
        ASSERT_TRUE(testsupport::WriteFile(root.Path("/dev/head"), ""));
        ASSERT_TRUE(FileOpen("/dev/head", kSlotSerial0 + kPort, kFileWrite, nullptr));
        ResetQxcuState();
        SerialResetSlot(kPort, 0);
        G_Serial[kPort].func = 27;
        G_Serial[kPort].fileSlot = kSlotSerial0 + kPort;
        G_Serial[kPort].fpFramer = QXCU_FrameMsg;
        G_Serial[kPort].fpMsgParse = QXCU_ParseMsg;
        G_qxcuPort = kPort;
        G_AirData.baro = 29921;
        G_NVRam.dimLevel = 500;
        G_instLimits[ALTITUDE].UNITS = 0;
        G_pageId = 1;
        taken_ = 0;
    }
    // Bytes from the head, framed as the poll of the main loop does.
    static void Head(const std::string& bytes) {
        SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        PollSerialFramers();
    }
    // What the display wrote to the head since the last call.
    std::string Answer() {
        const std::string all = testsupport::ReadFile(root.Path("/dev/head"));
        const std::string fresh = all.substr(taken_);
        taken_ = all.size();
        return fresh;
    }
    size_t taken_ = 0;
};

using Fn = void (*)();
using Value = int (*)();

struct Command {
    const char* name;
    Fn prepare;
    const char* line;    // sent with CR LF; '~' stands for a NUL
    Value value;         // nullptr: none checked
    int expected;
    int event;           // code of the one event sent, -1 none
    int eventArg;        // its first argument
    const char* answer;  // exactly what the display answers
};

int HdgBug() { return G_Nav.hdgBug; }
int AltBug() { return G_Nav.altBug; }
int Baro() { return G_AirData.baro; }
int Dim() { return G_NVRam.dimLevel; }
int Lat() { return G_NVRam.apLatMode; }
int Vert() { return G_NVRam.apVertMode; }
void Hpa() { G_instLimits[ALTITUDE].UNITS = 2; }
void HeadingOff() {
    G_Nav.flags = 0x60;
    G_NVRam.apLatMode = 1;
}
// A GPS source 0 on the course pointer with course 100.
void GpsCourse() {
    NAV_SOURCE* s = NavSource(0);
    s->present = 1;
    s->nameIdx = 1;
    s->kind = 1;
    s->activePart = 1;
    s->obsCourse = 100;
    G_Nav.crsSel = 0;
}
const std::string kLong = "$A," + std::string(197, '5');

const Command kCommands[] = {
    // The edge cases of the protocol.
    {"$H,270 sets the bug, tells, answers", nullptr, "$H,270", HdgBug, 270, 9, 270, "$H,270\r\n"},
    {"$B,2992 in inHg", nullptr, "$B,2992", Baro, 29920, 2, 29920, "$BUI\r\n$B,2992\r\n$BSN\r\n"},
    {"$B,1013 in hPa", Hpa, "$B,1013", Baro, 29914, 2, 29914, "$BUH\r\n$B,1013\r\n$BSN\r\n"},
    {"$D,75", nullptr, "$D,75", Dim, 500, 21, 50, "$D,75\r\n"},
    {"$D,150", [] { G_NVRam.dimLevel = 0; }, "$D,150", Dim, 1000, 21, 100, "$D,150\r\n"},
    {"$FDE changes nothing", nullptr, "$FDE", Lat, 3, -1, 0, kModesDefault},
    {"$LAE with the heading bug off", HeadingOff, "$LAE", Lat, 1, 37, 1,
     "$FDE\r\n$FDA\r\n$AA\r\n$VAE\r\n$HH\r\n$LAD\r\n"},
    {"$XYZ is ignored", nullptr, "$XYZ", HdgBug, 0, -1, 0, ""},
    // A value that is not a whole int32 decimal is no value: only the answer.
    {"$A,abc", [] { G_Nav.altBug = 4500; }, "$A,abc", AltBug, 4500, -1, 0, "$A,4500\r\n"},
    {"200 characters dropped whole", [] { G_Nav.altBug = 4500; }, kLong.c_str(), AltBug, 4500, -1, 0, ""},
    {"$A,8000", nullptr, "$A,8000", AltBug, 8000, 10, 8000, "$A,8000\r\n"},
    {"$A,2147483648 overflows", [] { G_Nav.altBug = 4500; }, "$A,2147483648", AltBug, 4500, -1, 0, "$A,4500\r\n"},
    {"$A,-2147483648 is clamped by the setter", nullptr, "$A,-2147483648", AltBug, -1000, 10, -1000,
     "$A,-1000\r\n"},
    {"$H, 270 (a space)", nullptr, "$H, 270", HdgBug, 0, -1, 0, "$H,0\r\n"},
    {"$H,270,5", nullptr, "$H,270,5", HdgBug, 0, -1, 0, "$H,0\r\n"},
    {"$H,+90", nullptr, "$H,+90", HdgBug, 90, 9, 90, "$H,90\r\n"},
    {"$H, no value", nullptr, "$H,", HdgBug, 0, -1, 0, "$H,0\r\n"},
    {"$H,27 with a NUL", nullptr, "$H,27~0", HdgBug, 0, -1, 0, "$H,0\r\n"},
    {"$B without a value answers nothing", nullptr, "$B", Baro, 29921, -1, 0, ""},
    {"$B,abc answers nothing", nullptr, "$B,abc", Baro, 29921, -1, 0, ""},
    {"$D,2147483647", [] { G_NVRam.dimLevel = 0; }, "$D,2147483647", Dim, 1000, 21, 100, "$D,150\r\n"},
    {"$BSY", [] { G_AirData.baro = 30100; }, "$BSY", Baro, 29921, 2, 29921, ""},
    {"$HN", nullptr, "$HN", Lat, 2, 37, 2, "$FDE\r\n$FDA\r\n$AA\r\n$VAE\r\n$HN\r\n$LAD\r\n"},
    {"$HH", nullptr, "$HH", Lat, 1, 37, 1, "$FDE\r\n$FDA\r\n$AA\r\n$VAE\r\n$HH\r\n$LAD\r\n"},
    {"$AV", nullptr, "$AV", Vert, 5, 37, 3, "$FDE\r\n$FDA\r\n$AV\r\n$VAD\r\n$HH\r\n$LAE\r\n"},
    {"$VAD", nullptr, "$VAD", Vert, 4, 37, 3, "$FDE\r\n$FDA\r\n$AA\r\n$VAD\r\n$HH\r\n$LAE\r\n"},
    {"$AA", [] { G_NVRam.apVertMode = 0; }, "$AA", Vert, 4, 37, 3,
     "$FDE\r\n$FDA\r\n$AA\r\n$VAD\r\n$HH\r\n$LAE\r\n"},
    {"$VAE", [] { G_NVRam.apVertMode = 4; }, "$VAE", Vert, 6, 37, 3, kModesDefault},
    {"$V,700", nullptr, "$V,700", [] { return static_cast<int>(G_NVRam.vsBug); }, 700, 22, 700, "$V,700\r\n"},
    {"$C,45 on a GPS source", GpsCourse, "$C,45", [] { return static_cast<int>(NavSource(0)->obsCourse); }, 45, 7,
     45, "$C,45\r\n"},
    {"$NS to the next source", GpsCourse, "$NS", [] { return G_Nav.crsSel; }, 4, 17, 4, "$C,0\r\n"},
    // The AHRS's magnetic 123.5 through the snapshot, whose true heading with
    // the GPS valid is some 27 degrees more.
    {"$XG", [] { headingtest::MergeWithVariation(1235); }, "$XG", nullptr, 0, -1, 0, "$H,124\r\n"},
    {"$YG", [] { G_FlightData.altitude = 4567.4f; }, "$YG", nullptr, 0, -1, 0, "$Y,4567\r\n"},
    {"$ZG", [] { G_FlightData.vs = -520.6f; }, "$ZG", nullptr, 0, -1, 0, "$Z,521\r\n"},
    {"$TI starts the timer", nullptr, "$TI", [] { return G_timerRunning * 100 + G_clockMode; }, 120, -1, 0, ""},
    {"$TI stops it", [] { G_timerRunning = 1; }, "$TI", [] { return G_timerRunning * 100 + G_clockMode; }, 20, -1,
     0, ""},
    {"$TR", [] { G_timerRunning = 1; G_timerSecs = 75; G_timerDir = 1; }, "$TR",
     [] { return G_timerRunning * 10000 + G_timerSecs * 100 + G_clockMode; }, 10, -1, 0, ""},
    {"$GD is ignored", nullptr, "$GD", nullptr, 0, -1, 0, ""},
};

TEST_F(QxcuTest, CommandsSetAndTellAndAnswer) {
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        Fresh();
        FreshHead();
        G_clockMode = 10;
        G_timerRunning = 0;
        if (c.prepare != nullptr) c.prepare();
        std::string line = c.line;
        for (char& ch : line)
            if (ch == '~') ch = '\0';  // the NUL of a row
        Head(line + "\r\n");
        if (c.value != nullptr) {
            EXPECT_EQ(c.value(), c.expected);
        }
        if (c.event < 0) {
            EXPECT_TRUE(g_events.empty()) << g_events.front().code;
        } else {
            ASSERT_EQ(g_events.size(), 1u);
            EXPECT_EQ(g_events[0].code, c.event);
            EXPECT_EQ(g_events[0].a0, c.eventArg);
        }
        EXPECT_EQ(Answer(), c.answer);
    }
}

TEST_F(QxcuTest, GaAnswersTheWholeStateThenGd) {
    G_Nav.hdgBug = 270;
    G_Nav.altBug = 4500;
    G_NVRam.vsBug = 500;
    Head("$GA\r\n");
    EXPECT_EQ(Answer(), std::string("$BUI\r\n$B,2992\r\n$BSN\r\n") + kModesDefault +
                            "$H,270\r\n$C,0\r\n$A,4500\r\n$V,500\r\n$D,75\r\n$GD\r\n");
    // The port set-up sends the same.
    QXCU_PortInit();
    EXPECT_EQ(Answer(), std::string("$BUI\r\n$B,2992\r\n$BSN\r\n") + kModesDefault +
                            "$H,270\r\n$C,0\r\n$A,4500\r\n$V,500\r\n$D,75\r\n$GD\r\n");
}

TEST_F(QxcuTest, BadLinesAreDroppedAndStampNothing) {
    const struct {
        const char* name;
        std::string bytes;
    } kBad[] = {
        {"no $", "H,270\r\n"},
        {"one character", "$\r\n"},
        {"unknown name", "$XYZ,5\r\n"},
        {"name with a NUL", std::string("$H\0,270\r\n", 9)},
        {"128 characters", "$H," + std::string(125, '1') + "\r\n"},
        {"1500 characters", "$H," + std::string(1497, '7') + "\r\n"},
        {"lower case", "$h,270\r\n"},
    };
    for (const auto& b : kBad) {
        SCOPED_TRACE(b.name);
        FreshHead();
        G_Nav.hdgBug = 10;
        Head(b.bytes);
        EXPECT_EQ(G_qxcu.lastCmdTick, 0u);
        EXPECT_EQ(HdgBug(), 10);
        EXPECT_EQ(Answer(), "");
    }
    // The parser itself, handed what a framer would never give it.
    uint8_t one[] = "$";
    QXCU_ParseMsg(one, 1, kPort);
    QXCU_ParseMsg(nullptr, 5, kPort);
    uint8_t noDollar[] = "H,270\r";
    QXCU_ParseMsg(noDollar, 6, kPort);
    EXPECT_EQ(G_qxcu.lastCmdTick, 0u);
    // A line of exactly 127 characters is still taken, and the next line after
    // a dropped one is read normally.
    Head("$H,90" + std::string(122, ' ') + "\r\n");
    EXPECT_NE(G_qxcu.lastCmdTick, 0u);
    EXPECT_EQ(Answer(), "$H,10\r\n");
    Head("$H," + std::string(300, '9') + "\r\n$H,90\r\n");
    EXPECT_EQ(HdgBug(), 90);
    EXPECT_EQ(Answer(), "$H,90\r\n");
}

TEST_F(QxcuTest, LinesStraddlingPollsAndEndingInLfAlone) {
    Head("garbage$H,1");
    EXPECT_EQ(Answer(), "");
    Head("80\r");
    EXPECT_EQ(HdgBug(), 180);
    Head("\n$A,3000\n$V,600\r\n");
    EXPECT_EQ(AltBug(), 3000);
    EXPECT_EQ(Answer(), "$H,180\r\n$A,3000\r\n$V,600\r\n");
}

TEST_F(QxcuTest, SameAnswersWhateverTheChunking) {
    const std::string stream = "noise\r\n$H,90\r\n$$A,3000\r$V,700\n\n$XG\r\n$D,75\r\n$GA\r\n";
    Head(stream);
    const std::string whole = Answer();
    ASSERT_NE(whole.find("$GD\r\n"), std::string::npos) << whole;
    for (const size_t piece : {1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(piece);
        Fresh();
        FreshHead();
        for (size_t at = 0; at < stream.size(); at += piece) Head(stream.substr(at, piece));
        EXPECT_EQ(Answer(), whole);
    }
    // "$$A,3000": the second "$" is inside the line, whose name is unknown.
    EXPECT_EQ(whole.find("$A,3000"), std::string::npos) << whole;
}

TEST_F(QxcuTest, RepeatAfterThreeSilentSecondsUntilTheHeadSpeaks) {
    G_Nav.hdgBug = 90;
    G_Nav.altBug = 0;
    Head("$H,90\r\n");
    Answer();
    const std::string repeat = std::string("$BUI\r\n$B,2992\r\n$BSN\r\n") + kModesDefault +
                               "$H,90\r\n$C,0\r\n$A,0\r\n$V," + std::to_string(G_NVRam.vsBug) + "\r\n$D,75\r\n";
    TickAdvanceManual(kQxcuSilenceTicks);
    QXCU_KeepAlive(kPort);
    EXPECT_EQ(Answer(), "");
    TickAdvanceManual(1);
    QXCU_KeepAlive(kPort);
    EXPECT_EQ(Answer(), repeat);
    TickAdvanceManual(32768);
    QXCU_KeepAlive(kPort);
    EXPECT_EQ(Answer(), repeat) << "every second while silent";
    // An ignored but known command counts as the head speaking; an unknown one does not.
    Head("$XYZ\r\n");
    QXCU_KeepAlive(kPort);
    EXPECT_EQ(Answer(), repeat);
    Head("$GD\r\n");
    QXCU_KeepAlive(kPort);
    EXPECT_EQ(Answer(), "");
    // Standard baro: the repeat leaves the baro lines out until "$BSN".
    Head("$BSY\r\n");
    TickAdvanceManual(kQxcuSilenceTicks + 1);
    QXCU_KeepAlive(kPort);
    EXPECT_EQ(G_qxcu.stdBaro, 1);
    EXPECT_EQ(Answer(), repeat.substr(repeat.find("$FDE")));
    Head("$BSN\r\n");
    TickAdvanceManual(kQxcuSilenceTicks + 1);
    QXCU_KeepAlive(kPort);
    EXPECT_EQ(Answer(), repeat);
}

TEST_F(QxcuTest, SendersFollowChangesMadeElsewhere) {
    G_instLimits[ALTITUDE].UNITS = 2;
    G_AirData.baro = 29921;
    QXCU_SendBaro();
    EXPECT_EQ(Answer(), "$BUH\r\n$B,1013\r\n$BSN\r\n");
    G_NVRam.dimLevel = 333;
    QXCU_SendDim();
    EXPECT_EQ(Answer(), "$D,50\r\n");
    // No head: nothing is written anywhere.
    G_qxcuPort = -1;
    QXCU_SendHdgBug();
    QXCU_SendModes();
    EXPECT_EQ(Answer(), "");
}

TEST_F(QxcuTest, ValueIsAWholeInt32Decimal) {
    const struct {
        const char* text;
        bool ok;
        int32_t v;
    } kValues[] = {
        {"0", true, 0},          {"-5", true, -5},       {"+7", true, 7},
        {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
        {"-2147483649", false, 0}, {"99999999999999999999", false, 0}, {"", false, 0},
        {"-", false, 0},         {"12a", false, 0},      {" 1", false, 0},
        {"1 ", false, 0},        {"1.5", false, 0},      {"0x10", false, 0},
    };
    for (const auto& c : kValues) {
        SCOPED_TRACE(c.text);
        int32_t v = 12345;
        EXPECT_EQ(QxcuValue(c.text, static_cast<int32_t>(std::strlen(c.text)), &v), c.ok);
        EXPECT_EQ(v, c.ok ? c.v : 12345);
    }
    int32_t v = 0;
    EXPECT_FALSE(QxcuValue(nullptr, 3, &v));
}

}  // namespace
}  // namespace aptest
