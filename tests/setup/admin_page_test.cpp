// The admin settings page driven by key events and knob turns: its edge cases,
// the stepping of serial kinds and AHRS models, SAVE into SYSTEM.QXD and the
// settings record, and the administrator code from the SYSTEM configuration.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <string>

#include "tests/setup/config_pages_fixture.h"

using setuptest::PageTest;

namespace {

// Ties the fixture's generic Pass, Key and Turn to AdminSettingsPage, so a test only names events
// and detents. Cursor and Value learn what the page shows from the text it draws, not from its
// internal state, and each of them runs a pass of its own before reading. A call to either is
// therefore also a step of the page.
class AdminPage : public PageTest {
public:
    static void Page() { AdminSettingsPage(); }
    void Pass() { PageTest::Pass(Page); }
    void Key(int32_t event) { PageTest::Key(Page, event); }
    void Turn(int32_t right, int32_t left = 0) { PageTest::Turn(Page, right, left); }
    // NEXT until the cursor is on the item.
    void GoTo(int32_t item) {
        // Event 2 moves the cursor down and 3 moves it up, so the walk works from either side. The
        // limit of 40 ends the loop when an item cannot be reached, for example one above 24 while
        // administrator mode is off, and the assertion below then reports it. That assertion
        // leaves only GoTo; the calling test goes on.
        for (int i = 0; i < 40 && Cursor() != item; ++i) Key(item > Cursor() ? 2 : 3);
        ASSERT_EQ(Cursor(), item);
    }
    // The item under the cursor, read back from the "*" drawn at x 250.
    int32_t Cursor() {
        Pass();
        const setuptest::DrawnText* star = nullptr;
        // star points into this list, so the list has to be stored in texts_ before the loop takes
        // addresses from it.
        texts_ = Texts();
        for (const setuptest::DrawnText& t : texts_)
            if (t.text == "*" && std::fabs(t.left - 250.0f) < 0.5f) star = &t;
        // With no star drawn the result is 0, which is no item number; GoTo then presses NEXT.
        if (star == nullptr) return 0;
        // Rows are 13 apart and item 1 is at 41: a star at 80 gives 39 / 13 = 3, plus 1 is item 4.
        // Rounding absorbs small float errors in the position.
        return static_cast<int32_t>(std::lround((star->top - 41.0f) / 13.0f)) + 1;
    }
    std::string Value(int32_t item) {
        Pass();
        // The inverse of the row formula in Cursor: the value of item 4 is looked up at 41 + 13 *
        // 3 = 80, by its right edge at 640.
        return RightAt(640.0f, 41.0f + 13.0f * (item - 1));
    }
};

TEST_F(AdminPage, DrawsTitleItemsAndTheBoxedValueUnderTheCursor) {
    G_logInterval = 0;
    GoTo(4);
    EXPECT_NE(Find("Configure Admin Settings"), nullptr);
    EXPECT_NE(Find("24. Administrator Mode"), nullptr);
    EXPECT_EQ(Find("25. Erase Data Logs"), nullptr) << "administrator items hidden";
    EXPECT_EQ(Value(4), " DISABLE ") << "only a stored 0 shows DISABLE";
    EXPECT_EQ(Value(24), " DISABLED ");
    EXPECT_EQ(G_pageId, 51);
    // The mode alone changes nothing already drawn; the hidden items appear in the text only after
    // another pass.
    G_NVRam.adminUser = 1;
    Pass();
    EXPECT_NE(Find("31. Reboot"), nullptr);
}

// The page's edge cases: a start state, the item, what is done, and what must hold.
struct EdgeCase {
    // One row of the table in EdgeCases. setup has no access to the fixture and can only prepare
    // globals, while act and check receive it to drive the page and read the drawn values. setup
    // runs before the cursor walks to the item, so the page already sees the start state during
    // that walk.
    const char* name;
    std::function<void()> setup;
    int32_t item;
    std::function<void(AdminPage&)> act;
    std::function<void(AdminPage&)> check;
};

TEST_F(AdminPage, EdgeCases) {
    const EdgeCase cases[] = {
        {"NEXT on item 24 stays there without administrator mode", [] {}, 24, [](AdminPage& p) { p.Key(2); },
         [](AdminPage& p) { EXPECT_EQ(p.Cursor(), 24); }},
        {"held NEXT on item 24 likewise", [] {}, 24, [](AdminPage& p) { p.Key(18); },
         [](AdminPage& p) { EXPECT_EQ(p.Cursor(), 24); }},
        {"interval below 1 gives 5", [] { G_logInterval = 1; }, 4, [](AdminPage& p) { p.Turn(-1); },
         [](AdminPage&) { EXPECT_EQ(G_logInterval, 5); }},
        {"interval above 60 gives 1", [] { G_logInterval = 60; }, 4, [](AdminPage& p) { p.Turn(1); },
         [](AdminPage& p) {
             // 60 + 1 passes the upper limit and starts again at 1 instead of stopping at 60. The
             // next case begins at INT32_MAX, where a plain 32-bit sum with 3 would overflow, and
             // expects the same 1.
             EXPECT_EQ(G_logInterval, 1);
             EXPECT_EQ(p.Value(4), "  1 sec ");
         }},
        {"interval from a damaged file", [] { G_logInterval = INT32_MAX; }, 4, [](AdminPage& p) { p.Turn(3); },
         [](AdminPage&) { EXPECT_EQ(G_logInterval, 1); }},
        {"port 2 skips ADSB 115K", [] { G_Serial[2].func = 31; }, 6, [](AdminPage& p) { p.Turn(1); },
         [](AdminPage&) {
             // From 31 one step passes over 32, which no port here lands on, and over 33, which
             // port 2 may not have, and ends on 34. The baud index is set together with the kind.
             EXPECT_EQ(G_Serial[2].func, 34);
             EXPECT_EQ(G_Serial[2].baud, 5);
         }},
        {"port 1 offers ADSB 115K at 115200", [] { G_Serial[1].func = 31; }, 5, [](AdminPage& p) { p.Turn(1); },
         [](AdminPage& p) {
             EXPECT_EQ(G_Serial[1].func, 33);
             EXPECT_EQ(G_Serial[1].baud, 0);
             EXPECT_EQ(p.Value(5), G_SerialFuncNames[33]);
         }},
        {"HW:OFF, NET:RXD sets EXTERNAL and RCV", [] { G_modules[MOD_ENG].hwMode = OFFLINE; }, 15,
         [](AdminPage& p) { p.Turn(1); },
         [](AdminPage& p) {
             // One step of the combined choice has to change the hardware mode, the network mode
             // and the link flag together; the drawn name depends on the module's pair of modes.
             EXPECT_EQ(G_modules[MOD_ENG].hwMode, EXTERNAL);
             EXPECT_EQ(G_modules[MOD_ENG].netMode, NET_RCV);
             EXPECT_EQ(G_NetLinkOn, 1);
             EXPECT_EQ(p.Value(15), " HW:OFF, NET:RXD ");
         }},
        {"air data offers no external choice", [] {}, 16, [](AdminPage& p) { p.Turn(1); },
         [](AdminPage&) {
             EXPECT_EQ(G_modules[MOD_AIR].hwMode, OFFLINE) << "choice 3 + 1 wraps to 0 of 4";
         }},
        {"a net step of 2 leaves a GPS/NAV source", [] { G_Nav.srcPort[0] = 3; }, 10, [](AdminPage& p) { p.Turn(2); },
         [](AdminPage&) { EXPECT_EQ(int32_t{G_Nav.srcPort[0]}, 3); }},
        {"a GPS/NAV source never steps onto port 0", [] { G_Nav.srcPort[1] = 1; }, 11, [](AdminPage& p) { p.Turn(-1); },
         [](AdminPage& p) {
             // One step down from 1 would be 0, which is not a source, so it wraps to the top
             // value, 8.
             EXPECT_EQ(int32_t{G_Nav.srcPort[1]}, 8);
             EXPECT_EQ(p.Value(11), " Remote NAV ");
         }},
        {"both knobs against each other change nothing", [] { G_Serial[3].func = 7; }, 7,
         [](AdminPage& p) { p.Turn(1, -1); }, [](AdminPage&) { EXPECT_EQ(G_Serial[3].func, 7); }},
        {"a knob turn in a pass with a key is dropped", [] { G_logInterval = 10; }, 4,
         [](AdminPage& p) {
             // The detents are set directly because Turn would run a pass of its own; this way the
             // knob and the key arrive in the same pass.
             G_knobRight.detents = 3;
             p.Key(6);
         },
         [](AdminPage&) {
             EXPECT_EQ(G_logInterval, 10);
             // The dropped turn is also used up, so it cannot change the interval in a later pass.
             EXPECT_EQ(G_knobRight.detents, 0);
         }},
        {"system type down from 0 gives 1", [] { G_NVRam.adminUser = 1; }, 29, [](AdminPage& p) { p.Turn(-1); },
         [](AdminPage& p) {
             EXPECT_EQ(p.Value(29), "QX-30S_LED");
             EXPECT_EQ(G_NVRam.systemType, 0) << "working copy only until SAVE";
         }},
        {"names of damaged stored values stay in their tables",
         [] {
             // Every value here lies outside its range, some below and some above. The checks on
             // srcPort, G_AhrsModel and func look only at the drawn names, while those on netMode,
             // srcUnit and serialDebugOn require the stored value itself to be replaced.
             G_Nav.srcPort[2] = -3;
             G_AhrsModel = -6;
             G_Serial[4].func = 1000;
             G_modules[MOD_AHRS].netMode = 9;
             G_netAddr.srcUnit = 3;
             G_NVRam.serialDebugOn = -3;
         },
         12, [](AdminPage& p) { p.Pass(); },
         [](AdminPage& p) {
             EXPECT_EQ(p.Value(12), " Remote ARINC ");
             EXPECT_EQ(p.Value(3), " 58211 XBOW AHRS ");
             EXPECT_EQ(p.Value(8), G_SerialFuncNames[1000 % kSerialKindCount]);
             EXPECT_EQ(G_modules[MOD_AHRS].netMode, NET_OFF);
             EXPECT_EQ(p.Value(17), " HW:INT, NET:OFF ");
             EXPECT_EQ(G_netAddr.srcUnit, 175);
             EXPECT_EQ(G_NVRam.serialDebugOn, 1);
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest runs SetUp once per test, not per table row, so each case calls it again for a
        // fresh state. Counting gtest's own calls, SetUp runs twice before the first case and
        // TearDown twice after the last, and both must bear that.
        SetUp();
        c.setup();
        // The walk must follow setup, because item 29 can be reached only once the case has set
        // administrator mode.
        GoTo(c.item);
        c.act(*this);
        c.check(*this);
        TearDown();
    }
}

TEST_F(AdminPage, SaveDoesNothingOnItemsWithoutSettings) {
    // Items above 24 can be reached only in administrator mode.
    G_NVRam.adminUser = 1;
    for (int32_t item : {1, 2, 13, 14, 21, 22, 23, 24, 25, 26, 28, 31}) {
        SCOPED_TRACE(item);
        GoTo(item);
        Key(5);
        // The file is never removed between items, so if one item wrote it, every later item in
        // the list would fail as well.
        EXPECT_FALSE(testsupport::Exists(root_.Path("cfg/SYSTEM.QXD")));
        EXPECT_EQ(G_calPage, 0);
    }
    EXPECT_EQ(Log().find("Writing"), std::string::npos);
}

TEST_F(AdminPage, SteppingEndsForEveryCount) {
    // Kinds that cannot be chosen, and counts of 0, whole turns and beyond.
    for (int32_t kind : {7, 33, 48, 0, -5, 4000}) {
        // INT32_MIN is the hard count: its positive counterpart does not fit in 32 bits, so the
        // stepping may not simply negate it.
        for (int32_t steps : {0, 1, -1, 49, -49, 98, -50, -100, INT32_MAX, INT32_MIN}) {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(steps));
            SERIAL_PORT port{};
            port.port = 2;
            port.func = kind;
            // A marker that shows whether a step count of 0 leaves the baud index alone.
            port.baud = 9;
            CycleSerialFunc(&port, steps);
            // No steps means no change at all, not even a repair of a kind outside the table.
            if (steps == 0) {
                EXPECT_EQ(port.func, kind);
                EXPECT_EQ(port.baud, 9);
                continue;
            }
            EXPECT_GE(port.func, 0);
            EXPECT_LT(port.func, kSerialKindCount);
            // This list holds for port 2. Port 1 may land on 33, as the edge cases show.
            for (int32_t blocked : {7, 11, 12, 21, 29, 32, 33, 37, 43, 45, 48}) EXPECT_NE(port.func, blocked);
        }
    }
    // A whole turn from a blocked kind goes on in the turn's direction.
    SERIAL_PORT port{};
    port.port = 1;
    port.func = 7;
    CycleSerialFunc(&port, 49);
    EXPECT_EQ(port.func, 8);
    port.func = 7;
    CycleSerialFunc(&port, -49);
    EXPECT_EQ(port.func, 6);

    // AHRS models 3 and 4 cannot be chosen; a whole turn from 3 goes on to 5.
    GoTo(3);
    G_AhrsModel = 3;
    // Six models make a whole turn: 3 + 6 comes back to 3, and since 3 and 4 are both blocked the
    // step runs on to 5.
    Turn(6);
    EXPECT_EQ(G_AhrsModel, 5);
    G_AhrsModel = 3;
    // Two whole turns back reach 3 again, and the downward direction leads on to 2.
    Turn(-12);
    EXPECT_EQ(G_AhrsModel, 2);
    Turn(1);
    EXPECT_EQ(G_AhrsModel, 5) << "2 steps over 3 and 4";
    G_AhrsModel = 4;
    Turn(2, -2);
    EXPECT_EQ(G_AhrsModel, 4) << "a net step of 0 leaves even a model that cannot be chosen";
}

TEST_F(AdminPage, SaveWritesSystemFileAndSettingsRecord) {
    G_logInterval = 5;
    GoTo(4);
    Turn(3);
    EXPECT_EQ(G_logInterval, 8);
    Key(5);
    EXPECT_NE(File("cfg/SYSTEM.QXD").find("LOG_ENABLE, 8\n"), std::string::npos);
    EXPECT_TRUE(testsupport::Exists(root_.Path("qxsnvram1")));
    EXPECT_TRUE(testsupport::Exists(root_.Path("qxsnvram2")));
    EXPECT_NE(Log().find("INFO: Writing"), std::string::npos);
    EXPECT_TRUE(MessageShown("Writing SYSTEM.QXD ... DONE"));
    // Read back: the file gives the interval again.
    G_logInterval = 30;
    ApplySystemConfig();
    EXPECT_EQ(G_logInterval, 8);

    // The system type reaches the settings record and the file only by SAVE on item 29.
    G_NVRam.adminUser = 1;
    GoTo(29);
    Turn(2);
    EXPECT_EQ(G_NVRam.systemType, 0);
    Key(5);
    EXPECT_EQ(G_NVRam.systemType, 2);
    EXPECT_NE(File("cfg/SYSTEM.QXD").find("SYSTEM_TYPE, 2\n"), std::string::npos);
    // Reading the record overwrites the live value, so a record still holding 0 would show here.
    ReadNVRam();
    EXPECT_EQ(G_NVRam.systemType, 2);
}

TEST_F(AdminPage, FailedWriteShowsErrorAndKeepsTheOldFile) {
    G_logInterval = 5;
    GoTo(4);
    Key(5);
    const std::string before = File("cfg/SYSTEM.QXD");
    ASSERT_NE(before.find("LOG_ENABLE, 5\n"), std::string::npos);
    // A directory under the temporary name makes opening it for writing fail, whatever rights the
    // user running the test has.
    ASSERT_EQ(mkdir(root_.Path("cfg/SYSTEM.QXD.tmp").c_str(), 0755), 0);  // where the new text would go
    // Clears the DONE message of the first SAVE, so that the check below sees only the second one.
    ResetMessageState();
    Turn(1);
    Key(5);
    EXPECT_TRUE(MessageShown("Writing SYSTEM.QXD ... ERROR"));
    EXPECT_EQ(File("cfg/SYSTEM.QXD"), before);
    EXPECT_EQ(G_logInterval, 6) << "the edit stays live";
    rmdir(root_.Path("cfg/SYSTEM.QXD.tmp").c_str());
    Key(5);
    EXPECT_NE(File("cfg/SYSTEM.QXD").find("LOG_ENABLE, 6\n"), std::string::npos) << "a second SAVE writes it";
}

TEST_F(AdminPage, AdministratorCodeComesFromTheSystemFile) {
    // Without the key the built-in code opens administrator mode.
    GoTo(24);
    // The dial starts at 1000, so the turn is the wanted code less 1000.
    Turn(3826);
    EXPECT_EQ(Value(24), " 4826 ");
    Key(4);
    EXPECT_EQ(G_NVRam.adminUser, 1);
    EXPECT_EQ(Value(24), " ENABLED ");

    // A code in SYSTEM.QXD replaces it; the old one is then wrong.
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("cfg/SYSTEM.QXD"), "LOG_ENABLE, 5\nADMIN_CODE, 2468\n"));
    ApplySystemConfig();
    EXPECT_EQ(G_adminCode, 2468);
    Turn(1);  // turning the knob here switches the mode off
    EXPECT_EQ(G_NVRam.adminUser, 0);
    // The turn that switched the mode off also moved the dial up by one; this brings it back to
    // the built-in code before SELECT tries it.
    Turn(-1);
    Key(4);
    EXPECT_EQ(G_NVRam.adminUser, 0) << "4826 is no longer the code";
    // The turn is the difference between the two codes, which works only because a wrong code
    // leaves this dial where it was.
    Turn(2468 - 4826);
    Key(4);
    EXPECT_EQ(G_NVRam.adminUser, 1);
    // A wrong reboot code only resets the reboot dial.
    GoTo(31);
    Turn(5);
    EXPECT_EQ(Value(31), " 1005 ");
    Key(4);
    Turn(0);
    EXPECT_EQ(Value(31), "");

    // SAVE keeps the code in the file; a file without it gives 4826 again.
    GoTo(4);
    // SAVE on the log interval writes the whole configuration, so the code loaded from the file
    // must survive it.
    Key(5);
    EXPECT_NE(File("cfg/SYSTEM.QXD").find("ADMIN_CODE, 2468\n"), std::string::npos);
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("cfg/SYSTEM.QXD"), "LOG_ENABLE, 5\n"));
    ApplySystemConfig();
    EXPECT_EQ(G_adminCode, kAdminCodeDefault);
    // The code never reaches the log.
    EXPECT_EQ(Log().find("2468"), std::string::npos);
    EXPECT_EQ(Log().find("4826"), std::string::npos);
    EXPECT_EQ(Log().find("ADMIN_CODE"), std::string::npos);
}

TEST_F(AdminPage, SelectOpensTheSubPagesAndReturnGoesToTheMenu) {
    const std::pair<int32_t, int32_t> opens[] = {{1, 47}, {21, 36}, {22, 38}, {23, 35}};
    for (const auto& [item, page] : opens) {
        // 1 is none of the expected page numbers, so a SELECT that did nothing would fail; it also
        // clears the page opened by the item before.
        G_calPage = 1;
        GoTo(item);
        Key(4);
        EXPECT_EQ(G_calPage, page) << item;
    }
    G_calPage = 1;
    Key(1);
    EXPECT_EQ(G_calPage, 0);
    // The cursor stood on item 23 after the loop, so 1 shows that leaving the page puts it back to
    // the top.
    EXPECT_EQ(Cursor(), 1);
}

}  // namespace
