// The ARINC adapter test page: the port search and the no-port display, the
// test heading on knob 0, the message count, the rows of both modes from the
// adapter's messages (built by the adapter emulator's model), the test frames
// read on the adapter's pty by that model, navigation source 1's port put
// back, and a frame rendered by Mesa from blocks of random bytes.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "core/nvram.h"
#include "devices/arinc.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "autopilot/ap_control.h"
#include "panel/buttons.h"
#include "platform/paths.h"
#include "setup/arinc_test_page.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "svn/flightdata_merge.h"
#include "tests/core/files_fixture.h"
#include "tests/grl2/grl2_test_util.h"
#include "tools/nav_emu_model.h"
#include "tools/pty_link.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"

namespace {

using grl2test::DrawnText;

constexpr int32_t kTop = 183;
constexpr int32_t kVor = 0, kGps = 1;

class ArincTestPageTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        testsupport::InitGraphicsOnce();
        Reset();
    }
    void TearDown() override {
        Reset();
        ResetSerialState();  // the ports' kinds as at load for the tests after these
        FilesTest::TearDown();
    }
    static void Reset() {
        ResetSerialState();
        for (int p = 0; p < kSerialPortCount; ++p) G_Serial[p].func = 0;
        ResetArincState();
        ResetNavState();
        ResetAutopilotState();
        ResetNVRamState();
        ResetArincTestState();
        G_FlightData = SVN_DATA{};
        G_AhrsStatus = AHRS_STATUS{};
        G_keyEvent = 0;
        G_knobRight.detents = 0;
        G_calPage = kCalPageArincGps;
        ClearLists();
    }
    static void ClearLists() {
        GRL2_ClearDrawList(&G_drawList2);
        GRL2_ClearFontList(&G_fontList);
        GRL2_SetCurFontList(&G_fontList);
    }
    // An adapter (kind 5) on each of the ports; navigation source 1 on `source`.
    static void Adapters(std::initializer_list<int> ports, int32_t source = 2) {
        for (int p : ports) {
            G_Serial[p].func = 5;
            G_Serial[p].fpMsgParse = ParseArincMsg;
        }
        G_Nav.srcPort[0] = source;
    }
    // One pass of the page, its texts read back from the glyphs.
    void Pass(int32_t mode = kGps) {
        ClearLists();
        ArincTestPage(260, kTop, mode);
        texts_ = grl2test::ReadTexts(G_fontList);
    }
    const DrawnText* Find(const std::string& prefix) const {
        for (const DrawnText& t : texts_)
            if (t.text.rfind(prefix, 0) == 0) return &t;
        return nullptr;
    }
    // Navigation source 1's port (the record is packed: read by value).
    static int32_t SourcePort() { return G_Nav.srcPort[0]; }
    bool Shown(const std::string& prefix) const { return Find(prefix) != nullptr; }
    // The texts of the row at y + offset, left to right, without their
    // trailing blanks, joined by "|".
    std::string Row(int offset) const {
        std::string row;
        for (const DrawnText& t : texts_) {
            if (std::fabs(t.top - static_cast<float>(kTop + offset)) >= 1.5f) continue;
            std::string text = t.text;
            text.erase(text.find_last_not_of(' ') + 1);
            row += (row.empty() ? "" : "|") + text;
        }
        return row;
    }
    // One adapter message on the adapter's port, as its framer hands it over.
    static void Feed(const std::string& msg, int port = 4) {
        std::string copy = msg.substr(0);
        ParseArincMsg(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()), port);
    }
    static navemu::Options EmulatorOptions() {
        navemu::Options o;
        o.leg.from = {44.0, -72.0};
        o.leg.to = {44.5, -71.5};
        o.leg.speed = 120;
        o.utcStart = 1798206330;  // 2026-12-25 13:45:30 UTC
        return o;
    }

    std::vector<DrawnText> texts_;
};

TEST_F(ArincTestPageTest, PortSearchAndTheNoPortDisplay) {
    struct Case {
        const char* name;
        std::vector<int> ports;
        bool adapter;  // the adapter display, else the no-port display
        bool logged;   // "ERROR: No Arinc Port Assigned"
    };
    const Case cases[] = {
        {"none", {}, false, true},
        {"port 0 is not searched", {0}, false, true},
        {"port 3", {3}, true, false},
        {"port 4", {4}, true, false},
        {"port 4 with port 2 also an adapter", {2, 4}, false, false},
        {"port 1", {1}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        const size_t logged = Count(Log(), "ERROR: No Arinc Port Assigned\n");
        for (int p : c.ports) Adapters({p});
        Pass();
        EXPECT_EQ(Count(Log(), "ERROR: No Arinc Port Assigned\n") - logged, c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_TRUE(texts_.empty());  // nothing in the searching pass
        }
        Pass();
        EXPECT_TRUE(Shown("Looking for ARINC adapter..."));
        EXPECT_EQ(Shown("No Arinc Port Assigned."), !c.adapter);
        EXPECT_EQ(Shown("Check items 10,11,12 in Admin Settings menu."), !c.adapter);
        EXPECT_EQ(Shown("Press any key to return."), !c.adapter);
        EXPECT_EQ(std::string(G_softkeyLabels[4], 4) == "STOP", c.adapter);
        EXPECT_EQ(G_calPage, kCalPageArincGps);
        std::memset(G_softkeyLabels, 0, sizeof G_softkeyLabels);
    }
}

TEST_F(ArincTestPageTest, AnyKeyLeavesTheNoPortDisplayAndTheNextVisitSearchesAgain) {
    Adapters({2}, 1);
    Pass();
    Pass();
    EXPECT_EQ(SourcePort(), 2);  // source 1 on the port found, though it is not tested
    G_keyEvent = kCalKeySave;
    Pass();
    EXPECT_EQ(G_calPage, kCalPageDiagnostics);
    EXPECT_EQ(G_keyEvent, 0);
    EXPECT_EQ(SourcePort(), 1);
    // The port settings changed: the adapter on port 3 now.
    G_Serial[2].func = 0;
    Adapters({3}, 1);
    G_calPage = kCalPageArincVor;
    Pass(kVor);
    Pass(kVor);
    EXPECT_FALSE(Shown("No Arinc Port Assigned."));
    EXPECT_EQ(SourcePort(), 3);
}

TEST_F(ArincTestPageTest, KeysThatEndTheTestPutSourceOnesPortBack) {
    struct Case {
        int32_t key;
        bool leaves;
    };
    const Case cases[] = {{1, true}, {4, true}, {17, true}, {20, true}, {2, false}, {3, false}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Reset();
        Adapters({4}, 2);
        Pass();
        EXPECT_EQ(SourcePort(), 4);
        G_keyEvent = c.key;
        Pass();
        EXPECT_EQ(G_keyEvent, 0);  // every key is taken
        EXPECT_EQ(G_calPage, c.leaves ? kCalPageDiagnostics : kCalPageArincGps);
        EXPECT_EQ(SourcePort(), c.leaves ? 2 : 4);
        EXPECT_EQ(G_arincTest.firstPass, c.leaves ? 0 : 1);
    }
}

TEST_F(ArincTestPageTest, TestHeadingOnKnobZero) {
    struct Case {
        int32_t from, detents, to;
    };
    const Case cases[] = {{359, 1, 0}, {0, -1, 359}, {2, -5, 359}, {10, 3, 13}, {100, -40, 60}, {5, 720, 5}};
    Adapters({4});
    Pass();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " + " + std::to_string(c.detents));
        G_arincTest.heading = c.from;
        G_knobRight.detents = c.detents;
        Pass();
        EXPECT_EQ(G_arincTest.heading, c.to);
        EXPECT_EQ(G_knobRight.detents, 0);
        Pass();  // the heading is drawn before the knob is read
        char text[8];
        std::snprintf(text, sizeof text, "%03d", c.to);
        const DrawnText* t = Find(text);
        ASSERT_NE(t, nullptr);
        EXPECT_NEAR(t->left, 570.0f, 1.0f);
        EXPECT_NEAR(t->top, 440.0f, 1.5f);
    }
    EXPECT_EQ(std::string(G_softkeyLabels[6], 3), "HDG");
    EXPECT_EQ(std::string(G_softkeyLabels[1], 6), "RETURN");
}

TEST_F(ArincTestPageTest, MessageCountWrapsAndTheAdapterLinesVanishForThatPass) {
    Adapters({4});
    Pass();
    EXPECT_FALSE(Shown("ARINC adapter is alive."));  // a silent adapter
    EXPECT_TRUE(Shown("Looking for ARINC adapter..."));
    navemu::ArincDevice emu(EmulatorOptions());
    Feed(emu.A0());
    Pass();
    EXPECT_TRUE(Shown("ARINC adapter is alive."));
    EXPECT_TRUE(Shown("Software version: V1.23"));
    EXPECT_TRUE(Shown("Message Count:  1"));
    Pass();  // no message in this pass: the count stays
    EXPECT_TRUE(Shown("Message Count:  1"));

    G_arincTest.count = 9999;
    G_Serial[4].msgParsed = 1;
    Pass();
    EXPECT_EQ(G_arincTest.count, 0);
    EXPECT_FALSE(Shown("ARINC adapter is alive."));
    EXPECT_FALSE(Shown("GPS data"));
    G_Serial[4].msgParsed = 1;
    Pass();
    EXPECT_TRUE(Shown("Message Count:  1"));
    // The count outlives the visit.
    G_keyEvent = 1;
    Pass();
    G_calPage = kCalPageArincGps;
    Pass();
    EXPECT_TRUE(Shown("ARINC adapter is alive."));
}

TEST_F(ArincTestPageTest, VorRowsFromTheAdaptersWords) {
    Adapters({4});
    Pass(kVor);
    navemu::Options o = EmulatorOptions();
    o.localizer = true;
    o.freq = 110.35;
    navemu::ArincDevice emu(o);
    Feed(emu.V1(0));
    Pass(kVor);
    char raw[16];
    std::snprintf(raw, sizeof raw, "%08X", G_Arinc[0].vorFreq.word);
    EXPECT_EQ(Row(55), "VOR data");
    EXPECT_EQ(Row(65).substr(9), "Equipment:|Garmin Airborne VOR Receive");  // cut at the edge
    EXPECT_EQ(Row(75), std::string(raw) + "|Frequency:|110.35   ILS");
    EXPECT_EQ(Row(85).substr(9, 16), "BrngToAct(x10):|");
    EXPECT_EQ(Row(95).substr(9, 13), "Course(x10):|");
    EXPECT_EQ(Row(115).substr(9), "Glideslope:|0   D");

    // A V1 whose words carry other labels: those rows become absent.
    Feed(navemu::ArincFrame('V', 1, {0, 0, 0, 0, 0, G_Arinc[0].vorEquipId.word}));
    Pass(kVor);
    EXPECT_EQ(Row(75), "--------|Frequency:");
    EXPECT_EQ(Row(115), "--------|Glideslope:");
}

TEST_F(ArincTestPageTest, EquipmentNamesPastTheTablesAreUnknown) {
    struct Case {
        uint32_t manufacturer, type;
        const char* text;
    };
    const Case cases[] = {
        {24, 11, "Garmin GPS"},
        {29, 19, ""},  // empty names
        {30, 20, "Unknown Unknown"},
        {63, 255, "Unknown Unknown"},
        {13, 17, "King Radio Airborne VOR Rec"},  // cut at the right edge
    };
    Adapters({4});
    Pass(kVor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const uint32_t word = c.manufacturer << 21 | c.type << 13 | 3u << 9 | 0371;
        Feed(navemu::ArincFrame('V', 1, {0, 0, 0, 0, 0, word}));
        Pass(kVor);
        EXPECT_EQ(Row(65).substr(9), std::string("Equipment:|") + c.text);
    }
    EXPECT_STREQ(ArincManufacturerName(-1), "Unknown");
    EXPECT_STREQ(ArincEquipmentName(256), "Unknown");
}

TEST_F(ArincTestPageTest, GpsRowsAndTheDateRowBeforeLabel260) {
    Adapters({4});
    Pass(kGps);
    navemu::ArincDevice emu(EmulatorOptions());
    // A G3 whose first word is no label 260, with the time in place.
    std::vector<uint32_t> g3;
    const std::string full = emu.G3(0);
    for (int k = 0; k < 4; ++k) {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = w << 8 | static_cast<uint8_t>(full[5 + 4 * k + i]);
        g3.push_back(w);
    }
    Feed(navemu::ArincFrame('G', 3, {0, g3[1], g3[2], g3[3]}, "V1.2"));
    Pass(kGps);
    EXPECT_EQ(Row(55), "GPS data");
    EXPECT_EQ(Row(65), "--------|Date/Time:");
    EXPECT_EQ(Row(75).substr(9), "Equipment:|Garmin GPS");
    Feed(full);
    Feed(emu.G1(0));
    Feed(emu.G2(0));
    Pass(kGps);
    EXPECT_EQ(Row(65).substr(9), "Date/Time:|12/25/2026   13:45:30");
    EXPECT_EQ(Row(85).substr(9), "Flags:|integrity: OK   phase: ENR");
    EXPECT_EQ(Row(95).substr(9, 13), "Course(x10):|");
    EXPECT_NE(Row(95).find("GPS"), std::string::npos);
    EXPECT_EQ(Row(135).substr(9), "Lat Scl Fctr(x100):|200  nM");
    EXPECT_EQ(Row(145).substr(9), "Vert. Dev.:|0 ft      TRK");
    EXPECT_EQ(Row(165).substr(9), "Lat/Lon:|44.0|-72.0");
    EXPECT_EQ(Row(185).substr(9), "Ground Speed(x10):|1200  kts");
    EXPECT_EQ(Row(225), "--------|To WP ID:");
    EXPECT_EQ(Row(235).substr(9), "RollSteer(x100):|0000");
    // Label 261 absent: its own absent title.
    Feed(navemu::ArincFrame('G', 1, {0}));
    Pass(kGps);
    EXPECT_EQ(Row(85), "--------|Flags:");
    EXPECT_EQ(Row(175).substr(9, 18), "Mag Heading(x10):|");
}

// The adapter's side of the wire: the model of the emulator reads the start
// command and the test frames, at most one every 0.1 s, with the test heading.
TEST_F(ArincTestPageTest, TheEmulatorReadsFramesWithTheTestHeading) {
    ASSERT_TRUE(PlatformMakeDirs("/dev"));
    PtyLink pty(root_.Path(PtyLink::PortPath(4)));
    ASSERT_TRUE(pty.ok()) << pty.error();
    Adapters({4});
    InitUartInt(4, 1);
    G_arincTest.heading = 122;
    G_knobRight.detents = 1;
    G_AhrsStatus.hdgColor = 2;  // no AHRS heading: the test heading is sent as valid all the same
    Pass();
    Pass();  // within 0.1 s of the first frame: none
    navemu::ArincDevice emu(EmulatorOptions());
    std::vector<std::string> lines;
    auto read = [&] {
        lines.clear();
        for (int i = 0; i < 40 && lines.size() < 2; ++i) {
            pollfd pf{pty.master(), POLLIN, 0};
            if (poll(&pf, 1, 50) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(pty.master(), buf, sizeof buf);
            if (n > 0) emu.Input(buf, static_cast<size_t>(n), &lines);
        }
    };
    read();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "arinc< command R");
    EXPECT_NE(lines[1].find("(hdg 123.0)"), std::string::npos) << lines[1];
    EXPECT_EQ(emu.framesReceived(), 1);
    EXPECT_EQ(G_Ahrs.heading, 1230);
    EXPECT_EQ(G_Autopilot.lat.rollCmd, 2500);
    EXPECT_EQ(int{NavSource(0)->obsCourse}, 123);
    TickAdvanceManual(3278);
    G_knobRight.detents = -124;
    Pass();
    read();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("(hdg 359.0)"), std::string::npos) << lines[0];
    EXPECT_EQ(emu.badFrames(), 0);
}

// Blocks of random bytes: every text within the page's rows and columns, and a
// frame rendered by Mesa lit nowhere else.
TEST_F(ArincTestPageTest, RandomAdapterBlocksDrawWithinTheRows) {
    Adapters({4});
    Pass();
    std::mt19937 rng(57);
    const float bottom[] = {kTop + 65 + 10 * 6, kTop + 65 + 10 * 18};
    for (int round = 0; round < 200; ++round) {
        auto* bytes = reinterpret_cast<uint8_t*>(&G_Arinc[0]);
        for (size_t i = 0; i < sizeof G_Arinc[0]; ++i) bytes[i] = static_cast<uint8_t>(rng());
        auto* src = reinterpret_cast<uint8_t*>(NavSource(0));
        for (size_t i = 0; i < kNavSourceSize; ++i) src[i] = static_cast<uint8_t>(rng());
        G_Serial[4].msgParsed = 1;
        const int32_t mode = round % 2;
        Pass(mode);
        for (const DrawnText& t : texts_) {
            SCOPED_TRACE(t.text);
            EXPECT_GE(t.left, 259.5f);
            EXPECT_LE(t.right, 640.0f);
            EXPECT_GE(t.top, kTop + 14.0f);
            if (t.left < 560.0f) {
                EXPECT_LT(t.top, bottom[mode]);
            }
        }
    }
    // One frame of the GPS mode through Mesa.
    Pass(kGps);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_PushDrawList(&G_drawList2);
    GRL2_PushFontList(&G_fontList);
    GRL2_RenderFontList(&G_fontList);
    grl2test::Frame f;
    ASSERT_TRUE(f.Read());
    int inside = 0, outside = 0;
    for (int y = 0; y < 460; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool lit = f.At(x, y)[0] > 60 || f.At(x, y)[1] > 60 || f.At(x, y)[2] > 60;
            const bool rows = x >= 259 && y >= kTop + 14 && y < bottom[kGps] + 6;
            const bool heading = x >= 569 && y >= 439 && y < 456;
            if (lit) ++(rows || heading ? inside : outside);
        }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

}  // namespace
