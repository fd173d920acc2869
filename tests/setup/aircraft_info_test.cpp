// The aircraft information page: the type list read from a defaults archive
// made by tar in the test, the update of the weight-and-balance files, the
// engine type and its thermocouple switches, and hostile archives.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/cfgfile.h"
#include "platform/counter.h"
#include "setup/aircraft_data.h"
#include "setup/aircraft_move.h"
#include "setup/calpage_table.h"
#include "setup/setup_pages.h"
#include "tests/setup/config_pages_fixture.h"

namespace {

using setuptest::PageTest;

// Drives the aircraft information page pass by pass and checks what it leaves in the cfg folder,
// the log and the drawn texts. A test stages type folders, packs them with a list into
// cfg/WBDEF.QXZ, lets the first pass read that list, then turns the knob and saves. The update
// runs over several passes until G_aircraftDefaults.state is back at 0. The last tests work on the
// move of the two files itself, which a record in cfg/AIRCRAFT.MOV lets the next start complete.
void Page() { AircraftInfoPage(); }

// Adds a staging folder and an archive builder to the page fixture. The page's state and
// G_engineCfg are globals, so both are put back around each test.
class AircraftInfoTest : public PageTest {
protected:
    void SetUp() override {
        // The base comes first: the stage path below is built from its root_, and the switch to
        // the real counter has to follow its setup.
        PageTest::SetUp();
        // tar runs for real: the page's waits are real waits.
        PlatformUseManualCounter(false);
        // Clears the page's state so that its next pass counts as the first one and reads the type
        // list again.
        ResetAircraftInfoState();
        savedEngine_ = G_engineCfg;
        stage_ = root_.Path("/stage");
        mkdir(stage_.c_str(), 0755);
    }
    void TearDown() override {
        // Restored before the base is torn down, as the knob tests change the engine type that
        // later tests would otherwise start with.
        G_engineCfg = savedEngine_;
        ResetAircraftInfoState();
        PageTest::TearDown();
    }
    // A type folder in the staging area with its two files.
    void AddType(const std::string& dir, const std::string& tag) {
        mkdir((stage_ + "/" + dir).c_str(), 0755);
        testsupport::WriteFile(stage_ + "/" + dir + "/AIRCRAFT.QXD", "AIRCRAFT, " + tag + "\n");
        testsupport::WriteFile(stage_ + "/" + dir + "/AIRCRAFT.QXB", "BM" + tag);
    }
    // cfg/WBDEF.QXZ made by tar from the list and the given members of the stage.
    void MakeArchive(const std::string& list, const std::vector<std::string>& members) {
        testsupport::WriteFile(stage_ + "/QXSFLIST.QXF", list);
        // With -C the members are stored relative to the stage, so the list lies at the top of the
        // archive and each type in a folder of its own.
        std::vector<std::string> args = {"/bin/tar", "-czf", root_.Path("cfg/WBDEF.QXZ"), "-C", stage_, "QXSFLIST.QXF"};
        args.insert(args.end(), members.begin(), members.end());
        ASSERT_EQ(testsupport::RunProcess(args, {}, stage_, 20000).exitCode, 0);
    }
    // Passes until the update has ended (bounded).
    void Save() {
        Key(Page, kCalKeySave);
        // The update advances only while the page is drawn. The limit of 100 passes makes a stuck
        // update fail the assertion below instead of hanging the test.
        for (int i = 0; i < 100 && G_aircraftDefaults.state != 0; ++i) Pass(Page);
        ASSERT_EQ(G_aircraftDefaults.state, 0);
    }
    std::string Cfg(const char* name) { return File((std::string("cfg/") + name).c_str()); }

    std::string stage_;
    ENGINE_CFG savedEngine_{};
};

// The count line includes the "Type Not Selected" entry, which takes index 0. A count of 3
// therefore reads two lines, giving indexes 0 to 2; 60 is held to 50 entries, and -4 still leaves
// the one fixed entry.
TEST_F(AircraftInfoTest, CountLineLimitsTheTypesRead) {
    struct Case {
        int countLine;
        int types;  // choosable entries, "Type Not Selected" included
    } cases[] = {{1, 1}, {3, 3}, {60, 50}, {-4, 1}};
    std::string lines;
    // The lines end in CR LF, and the exact comparison of the last folder name below shows that
    // the CR does not become part of it.
    for (int i = 1; i <= 60; ++i) lines += "Type " + std::to_string(i) + ",dir" + std::to_string(i) + "\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countLine);
        MakeArchive(std::to_string(c.countLine) + "\r\n" + lines, {});
        ASSERT_EQ(LoadAircraftTypeList(), 0);
        EXPECT_EQ(G_aircraftTypes.count, c.types);
        EXPECT_STREQ(G_aircraftTypes.names[0], "Type Not Selected");
        if (c.types > 1) {
            EXPECT_STREQ(G_aircraftTypes.names[c.types - 1], ("Type " + std::to_string(c.types - 1)).c_str());
            EXPECT_STREQ(G_aircraftTypes.dirs[c.types - 1], ("dir" + std::to_string(c.types - 1)).c_str());
        }
    }
}

TEST_F(AircraftInfoTest, LineWithoutFolderIsSkippedSoTheLastTypeCanBeChosen) {
    // The count of 4 stands for the fixed entry and three lines. The broken one takes no index, so
    // "Second" moves up to 2 and the count drops to 3, leaving no empty entry at the end.
    MakeArchive("4\nFirst,one\nBroken line\nSecond,two\n", {});
    ASSERT_EQ(LoadAircraftTypeList(), 0);
    ASSERT_EQ(G_aircraftTypes.count, 3);
    EXPECT_STREQ(G_aircraftTypes.names[2], "Second");
    EXPECT_NE(Log().find("has no folder"), std::string::npos);
}

TEST_F(AircraftInfoTest, LongLinesAndNamesAreCut) {
    // One line is too long in its name, the other in its folder. The name is cut to 79 characters
    // and stays choosable; the cut folder name keeps its entry but fails AircraftTypeDirValid.
    const std::string longName(100, 'N'), longLine = "Wide," + std::string(300, 'd');
    MakeArchive("4\n" + longName + ",dir1\n" + longLine + "\nLast,dir3\n", {});
    ASSERT_EQ(LoadAircraftTypeList(), 0);
    ASSERT_EQ(G_aircraftTypes.count, 4);
    EXPECT_EQ(std::string(G_aircraftTypes.names[1]), std::string(79, 'N'));
    EXPECT_FALSE(AircraftTypeDirValid(G_aircraftTypes.dirs[2]));
    EXPECT_STREQ(G_aircraftTypes.names[3], "Last") << "the rest of the long line is no line of its own";
    Pass(Page);  // the first pass reads the list again
    // Selected only after that first pass, and drawn by the next one, whose texts are then
    // searched.
    G_aircraftTypes.selected = 1;
    Pass(Page);
    const setuptest::DrawnText* shown = Find("NNN");
    ASSERT_NE(shown, nullptr);
    // The name is aligned to the right edge at 590, so a longer one grows to the left, towards its
    // label.
    EXPECT_GE(shown->left, 429.0f) << "a long name stays clear of its label";
    EXPECT_NEAR(shown->right, 590.0f, 1.0f);
}

TEST_F(AircraftInfoTest, KnobStepsTypesAndEngineTypes) {
    MakeArchive("3\nFirst,one\nSecond,two\n", {});
    Pass(Page);  // the first pass reads the list
    ASSERT_EQ(G_aircraftTypes.count, 3);
    Turn(Page, 2);
    EXPECT_EQ(G_aircraftTypes.selected, 0) << "an even count does not move it";
    Turn(Page, -2);
    EXPECT_EQ(G_aircraftTypes.selected, 0);
    // One step back from index 0 wraps to the last of the three entries, index 2.
    Turn(Page, -1);
    EXPECT_EQ(G_aircraftTypes.selected, 2);
    Pass(Page);
    EXPECT_EQ(RightAt(590.0f, 50.0f), "Second");

    Key(Page, kCalKeyNext);
    // Starts at the last engine type, so one step forward wraps to the first.
    G_engineCfg.engineType = ENGINE_M14_9CHT;
    Turn(Page, 1);
    EXPECT_EQ(G_engineCfg.engineType, ENGINE_STD_4CYL);
    // Counted from EGT_1, the first eight switches and the six after them are set as two groups:
    // four cylinders turn on 0 to 3 and 8 to 11, and everything else must go off.
    const int expect4[kThermocoupleCount] = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0};
    for (int i = 0; i < kThermocoupleCount; ++i) EXPECT_EQ(G_instLimits[EGT_1 + i].ENABLE, expect4[i]) << i;
    Turn(Page, -1);
    Turn(Page, -3);  // one step back whatever the count
    EXPECT_EQ(G_engineCfg.engineType, ENGINE_M14_9EGT);
    G_engineCfg.engineType = ENGINE_6CYL_2TURBO;
    Turn(Page, 3);
    EXPECT_EQ(G_engineCfg.engineType, ENGINE_ROTAX);
    const int rotax[kThermocoupleCount] = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    for (int i = 0; i < kThermocoupleCount; ++i) EXPECT_EQ(G_instLimits[EGT_1 + i].ENABLE, rotax[i]) << i;
    Pass(Page);
    EXPECT_EQ(RightAt(590.0f, 63.0f), " ROTAX ");
    Key(Page, kCalKeySave);  // on item 2: the engine file written and read back
    EXPECT_NE(File("cfg/ENGINE.QXD").find("ROTAX"), std::string::npos);
    EXPECT_EQ(G_engineCfg.engineType, ENGINE_ROTAX);
}

TEST_F(AircraftInfoTest, SaveMovesBothFilesAndDropsKeysMeanwhile) {
    AddType("Trainer", "trainer");
    MakeArchive("2\nTwo-seat trainer,Trainer\n", {"Trainer"});
    testsupport::WriteFile(root_.Path("cfg/AIRCRAFT.QXD"), "old");
    Pass(Page);
    Turn(Page, 1);
    // The key is set by hand and a single pass run, because Save() would go on to the end and the
    // state halfway could not be checked.
    G_keyEvent = kCalKeySave;
    Pass(Page);
    EXPECT_EQ(G_aircraftDefaults.state, 2);
    EXPECT_TRUE(MessageShown("Updating Aircraft Files / "));
    G_keyEvent = kCalKeyReturn;
    // A knob step is put in along with the key; the selection still being 1 at the end shows that
    // it was dropped too.
    G_knobRight.detents = 1;
    for (int i = 0; i < 100 && G_aircraftDefaults.state != 0; ++i) {
        // The key is set again before each further pass, so that RETURN is tried at every stage of
        // the update and not just at its start.
        if (i > 0) G_keyEvent = kCalKeyReturn;
        Pass(Page);
    }
    EXPECT_EQ(G_calPage, 0) << "RETURN while updating is dropped";
    EXPECT_EQ(G_aircraftTypes.selected, 1);
    EXPECT_EQ(Cfg("AIRCRAFT.QXD"), "AIRCRAFT, trainer\n");
    EXPECT_EQ(Cfg("AIRCRAFT.QXB"), "BMtrainer");
    EXPECT_TRUE(MessageShown("Updating Aircraft Files ... DONE"));
    EXPECT_NE(Log().find("INFO: W&B defaults for Two-seat trainer Loaded"), std::string::npos);
    EXPECT_FALSE(testsupport::Exists(root_.Path("cfg/AIRCRAFT.MOV")));
}

// A move the file system refuses (the destination a folder that is not
// empty) keeps the move's record: the start after the refusal has gone
// completes the pair, and a start while it lasts changes nothing.
TEST_F(AircraftInfoTest, ARefusedMoveKeepsTheRecordForTheNextStart) {
    AddType("Trainer", "trainer");
    MakeArchive("2\nTwo-seat trainer,Trainer\n", {"Trainer"});
    // The picture is moved before the weight and balance. Blocking the picture stops the move with
    // both old files' places untouched by new ones; blocking the second file stops it with the new
    // picture already in place.
    for (const char* blocked : {"AIRCRAFT.QXB", "AIRCRAFT.QXD"}) {
        SCOPED_TRACE(blocked);
        testsupport::WriteFile(root_.Path("cfg/AIRCRAFT.QXB"), "BMold");
        testsupport::WriteFile(root_.Path("cfg/AIRCRAFT.QXD"), "AIRCRAFT, old\n");
        const std::string block = root_.Path("cfg/") + blocked;
        ASSERT_EQ(unlink(block.c_str()), 0);
        ASSERT_EQ(mkdir(block.c_str(), 0755), 0);
        testsupport::WriteFile(block + "/inside", "x");
        // The second round needs a fresh list and selection, or the single knob step below would
        // start from the type chosen in the first.
        ResetAircraftInfoState();
        Pass(Page);
        Turn(Page, 1);
        Save();
        const std::string refused = std::string("ERROR: W&B /home/root/temp/Trainer/") + blocked + " not moved";
        EXPECT_NE(Log().find(refused), std::string::npos);
        EXPECT_TRUE(testsupport::Exists(root_.Path("cfg/AIRCRAFT.MOV"))) << "the record is kept";
        if (std::string(blocked) == "AIRCRAFT.QXB") {
            EXPECT_EQ(Cfg("AIRCRAFT.QXD"), "AIRCRAFT, old\n") << "the weight and balance waits for its picture";
        }

        // A start while the folder is still there: the record stays.
        RemoveCfgLeftovers();
        // The result is 1 whenever a record was found, whether or not the move went through, and 0
        // without one. Only the record's presence tells a refused move from a completed one.
        EXPECT_EQ(CompleteAircraftMove(), 1);
        EXPECT_TRUE(testsupport::Exists(root_.Path("cfg/AIRCRAFT.MOV")));

        // The next start after it has gone puts the new pair in place.
        ASSERT_EQ(unlink((block + "/inside").c_str()), 0);
        ASSERT_EQ(rmdir(block.c_str()), 0);
        RemoveCfgLeftovers();
        // The new files are still in the temp folder from the refused update, and the record names
        // them; nothing is unpacked again here.
        EXPECT_EQ(CompleteAircraftMove(), 1);
        EXPECT_EQ(Cfg("AIRCRAFT.QXB"), "BMtrainer");
        EXPECT_EQ(Cfg("AIRCRAFT.QXD"), "AIRCRAFT, trainer\n");
        EXPECT_FALSE(testsupport::Exists(root_.Path("cfg/AIRCRAFT.MOV")));
        EXPECT_EQ(CompleteAircraftMove(), 0) << "nothing left to do";
    }
}

TEST_F(AircraftInfoTest, HostileOrMissingTypesLeaveCfgUntouched) {
    AddType("Good", "good");
    const std::string marker = root_.Path("/pwned");
    struct Case {
        const char* dir;
        const char* why;
    } cases[] = {
        {"--to-command=touch pwned", "an option"}, {"..", "the parent"}, {"../cfg", "a slash"},
        {"Missing", "not in the archive"}, {"A-very-long-folder-name-indeed", "cut at 40"},
    };
    // One more than the number of cases, as the count line includes the fixed entry at index 0.
    std::string list = std::to_string(static_cast<int>(std::size(cases)) + 1) + "\n";
    for (const Case& c : cases) list += std::string("Type,") + c.dir + "\n";
    MakeArchive(list, {"Good"});
    testsupport::WriteFile(root_.Path("cfg/AIRCRAFT.QXD"), "old");
    Pass(Page);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].why);
        // Clears the previous round's message, which has the same text and would otherwise satisfy
        // the check below.
        ResetMessageState();
        // Case i is on list line i + 1, since index 0 is "Type Not Selected".
        G_aircraftTypes.selected = static_cast<int32_t>(i + 1);
        Save();
        EXPECT_TRUE(MessageShown("Updating Aircraft Files ... ERROR"));
        EXPECT_EQ(Cfg("AIRCRAFT.QXD"), "old");
        EXPECT_FALSE(testsupport::Exists(root_.Path("cfg/AIRCRAFT.QXB")));
    }
    EXPECT_FALSE(testsupport::Exists(marker));
    EXPECT_FALSE(testsupport::Exists(stage_ + "/pwned"));
    EXPECT_NE(Log().find("refused"), std::string::npos);
}

TEST_F(AircraftInfoTest, BadArchiveOffersOnlyNoTypeAndLogsTarStatus) {
    for (const char* content : {"", "not gzip at all", "\x1f\x8b\x08garbage"}) {
        SCOPED_TRACE(content);
        if (content[0] == '\0') unlink(root_.Path("cfg/WBDEF.QXZ").c_str());
        else testsupport::WriteFile(root_.Path("cfg/WBDEF.QXZ"), content);
        // A list left from an earlier unpacking could be read in place of the one that tar failed
        // to deliver.
        unlink(root_.Path("temp/QXSFLIST.QXF").c_str());
        // The log grows over the rounds, so the search starts at its former end and finds only
        // this round's entry.
        const size_t before = Log().size();
        EXPECT_EQ(LoadAircraftTypeList(), -1);
        EXPECT_EQ(G_aircraftTypes.count, 1);
        EXPECT_NE(Log().find("ERROR: tar ended with status 2", before), std::string::npos);
    }
    ResetMessageState();
    Save();  // on "Type Not Selected"
    EXPECT_TRUE(MessageShown("Updating Aircraft Files ... ERROR"));
    EXPECT_NE(Log().find("ERROR: WB g_WbDir[0] is NULL"), std::string::npos);
}

}  // namespace

// A kill at any moment of a type's update: the start that follows finds the
// two files both of the old type or both of the new one, and no leftovers.
TEST_F(AircraftInfoTest, KillDuringTheMoveLeavesAPairThatTheStartCompletes) {
    struct Case {
        const char* name;
        int32_t lastStep;  // 0: killed before the record; -1: killed while writing it
        bool newPair;
    };
    const Case cases[] = {
        {"before the record", 0, false},
        {"while the record is written", -1, false},
        {"after the record", kAircraftMoveRecorded, true},
        {"after the picture", kAircraftMovePicture, true},
        {"after the weight and balance", kAircraftMoveWbFile, true},
        {"after the record is removed", kAircraftMoveDone, true},
    };
    const std::string temp = root_.Path("/home/root/temp/Trainer");
    for (const Case& c : cases) {
        // Each round starts again from a complete old pair in cfg and a complete new pair in temp,
        // because the moves of the round before have used up the files.
        testsupport::WriteFile(root_.Path("cfg/AIRCRAFT.QXB"), "BMold");
        testsupport::WriteFile(root_.Path("cfg/AIRCRAFT.QXD"), "AIRCRAFT, old\n");
        mkdir(root_.Path("/home/root/temp").c_str(), 0755);
        mkdir(temp.c_str(), 0755);
        testsupport::WriteFile(temp + "/AIRCRAFT.QXB", "BMnew");
        testsupport::WriteFile(temp + "/AIRCRAFT.QXD", "AIRCRAFT, new\n");
        const char* picture = "/home/root/temp/Trainer/AIRCRAFT.QXB";
        const char* data = "/home/root/temp/Trainer/AIRCRAFT.QXD";
        if (c.lastStep == -1) {
            // Killed during the writing, only the temporary name exists, here with the picture's
            // line alone. It must not count as a record: the cleanup removes it and the old pair
            // stays.
            testsupport::WriteFile(root_.Path("cfg/AIRCRAFT.MOV.tmp"), std::string(picture) + "\n");
        } else if (c.lastStep > 0) {
            // Stops after the given step, as a kill there would. From the recorded step on, the
            // outcome has to be the new pair.
            ASSERT_EQ(MoveAircraftPair(picture, data, c.lastStep), 1) << c.name;
        }
        // The next start.
        RemoveCfgLeftovers();
        // The result is not checked here because it depends on the case: without a record there is
        // nothing to complete.
        CompleteAircraftMove();
        const std::string tag = c.newPair ? "new" : "old";
        EXPECT_EQ(Cfg("AIRCRAFT.QXB"), "BM" + tag) << c.name;
        EXPECT_EQ(Cfg("AIRCRAFT.QXD"), "AIRCRAFT, " + tag + "\n") << c.name;
        EXPECT_FALSE(testsupport::Exists(root_.Path("cfg/AIRCRAFT.MOV"))) << c.name;
        EXPECT_FALSE(testsupport::Exists(root_.Path("cfg/AIRCRAFT.MOV.tmp"))) << c.name;
        // A second start changes nothing.
        EXPECT_EQ(CompleteAircraftMove(), 0) << c.name;
        EXPECT_EQ(Cfg("AIRCRAFT.QXB"), "BM" + tag) << c.name;
    }
}
