// The file transfer page with a card under a temporary root: backups and
// restores run as background copies, and a row shows its result (and a
// restored file is reloaded) only once its copy has ended.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/sdcard.h"
#include "platform/paths.h"
#include "setup/calpage_table.h"
#include "setup/setup_pages.h"
#include "setup/transfer_page.h"
#include "tests/setup/config_pages_fixture.h"

namespace {

using setuptest::PageTest;

// Names without the .QSW ending. The sound test expects one copy per name, 20 in total, so its
// counts change with this list.
const char* const kSounds[] = {"AMPS",     "ANGLE",  "CANOPY",  "CHT",      "EGT",      "FUELCOMP",    "FUELPSI",
                               "FUELTANK", "MANIFOLD", "OILPSI", "OILTEMP", "RPM",      "VOLTS",       "BEEP",
                               "MINIMUMS", "ALTITUDE", "TIMER",  "GEAR",    "APDISENGAGE", "APENGAGE"};

// The files of the user and calibration groups, by row.
struct RowFile {
    int row;
    const char* name;
};
// The rows whose file is copied as it stands from cfg, 11 of the user group and 5 of the
// calibration group. Row 6 is left out because it copies nothing, and row 14 because its settings
// record is checked on its own.
const RowFile kGroupFiles[] = {
    {2, "CHKLST.QXD"},   {3, "MAINT.QXD"},   {4, "AIRCRAFT.QXD"}, {5, "AIRCRAFT.QXB"}, {7, "LOGCFGSD.QXD"},
    {8, "AIRDATA.QXD"},  {9, "ENGINE.QXD"},  {10, "HORSEPWR.QXD"}, {11, "TANKS.QXC"},  {12, "AOA.QXC"},
    {13, "QXSVPX.QXC"},  {18, "AIRDATA.QXC"}, {19, "ENGINE.QXC"},  {20, "EGTCHT.QXC"}, {21, "SYSTEM.QXD"},
    {22, "SYSTEM.QXC"},
};

// Fixture for the transfer page. The page only starts copies and looks at their outcome; the
// copying advances through FileCopyStep, which the tests call themselves. They can therefore stop
// between two steps and see what the page shows while a copy is half done.
class TransferPageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ResetTransferPageState();
        // Jobs are global, so one left from an earlier test would occupy a slot and make the page
        // ignore its keys.
        for (FILE_COPY_JOB& job : G_fileCopyJobs) StopJob(job);
        savedCard_ = G_sdCard;
        PlatformMakeDirs("/media/card");
        mkdir(root_.Path("sounds").c_str(), 0755);
        G_sdCard.state = kSdCardReady;
        // Rows above 16 can only be reached in administrator mode.
        G_NVRam.adminUser = 1;
    }
    void TearDown() override {
        // Running copies are brought to their end while the card state and the base fixture are
        // still in place.
        for (FILE_COPY_JOB& job : G_fileCopyJobs) StopJob(job);
        G_sdCard = savedCard_;
        ResetTransferPageState();
        PageTest::TearDown();
    }
    // Steps the job until it ends by itself; the copy is completed, not cancelled. The limit of
    // 100000 steps keeps a job that never ends from hanging the test.
    static void StopJob(FILE_COPY_JOB& job) {
        for (int i = 0; i < 100000 && job.active; ++i) FileCopyStep(&job);
    }
    // The copies step on as the system task steps them, to their end.
    static void RunCopies() {
        for (FILE_COPY_JOB& job : G_fileCopyJobs) StopJob(job);
    }
    static bool CopyRunning() {
        for (const FILE_COPY_JOB& job : G_fileCopyJobs)
            if (job.active) return true;
        return false;
    }

    void Page() { Pass([] { TransferFilesPage(); }); }
    void Press(int32_t event) { Key([] { TransferFilesPage(); }, event); }
    void Knob(int32_t detents) { Turn([] { TransferFilesPage(); }, detents); }
    // Moves downwards only. For a row above the cursor it does nothing, so tests first return to
    // row 1 with a state reset or with key 1.
    void GoTo(int row) {
        for (int r = TransferPageState().row; r < row; ++r) Press(2);
    }
    // Chooses the direction (1 backup, 2 restore) on the cursor's row and starts it.
    void Start(int direction) {
        // Works from a row without a direction: one detent up gives backup and one down gives
        // restore. A row that shows a result must first be turned back to no direction.
        Knob(direction == 1 ? 1 : -1);
        Press(4);
    }
    int32_t State(int row) const { return TransferPageState().states[row]; }
    std::string Card(const std::string& name) const { return root_.Path("/media/card/" + name); }
    std::string Unit(const std::string& name) const { return root_.Path("cfg/" + name); }
    // Counts over the whole log of the test so far, so a test with several rounds has to subtract
    // an earlier count.
    int Count(const std::string& what) const {
        const std::string log = Log();
        int n = 0;
        for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
        return n;
    }

    SD_CARD_STATE savedCard_{};
};

// Row 1 runs the user group and then the calibration group, one step per pass. The test records
// what each pass started and compares the whole course with a fixed list.
TEST_F(TransferPageTest, BackupOfRowOneRunsTwelveUserStepsThenSixCalibrationStepsOnePerCopy) {
    for (const RowFile& f : kGroupFiles) testsupport::WriteFile(Unit(f.name), std::string("DATA, ") + f.name + "\n");
    Start(1);
    EXPECT_EQ(State(1), kTransferBackup);
    ASSERT_NE(TransferPageState().userGroup, 0);

    // Each pass: the copies started so far, and whether the user group still runs.
    std::vector<int> copies;
    std::vector<int> userRuns;
    // Besides the groups, a copy still running keeps the loop going. The limit of 40 passes ends
    // the test if a group gets stuck; 19 are expected.
    for (int pass = 0; pass < 40 && (TransferPageState().userGroup || TransferPageState().calGroup || CopyRunning());
         ++pass) {
        Page();
        copies.push_back(Count("INFO: UserCalCopyFile: Backup "));
        userRuns.push_back(TransferPageState().userGroup != 0);
        if (copies.size() == 1) {
            // The pass has started this copy but no step has been run yet, so the row must not
            // show a result.
            EXPECT_EQ(State(2), kTransferNone) << "CHKLST.QXD is still being copied";
        }
        // Called after the values are recorded, so the next pass finds the copy finished and can
        // go on to the next file.
        RunCopies();
    }
    // 12 user steps (the INPUT.QXD place copies nothing), the pass that ends
    // the group, 5 calibration files and the settings record.
    const std::vector<int> expected = {1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12, 13, 14, 15, 16, 17};
    // The second 4 is the empty step of row 6 and the second 11 is the pass that ends the user
    // group. That makes 11 user files, 5 calibration files and the settings record, 17 copies in
    // 19 passes.
    EXPECT_EQ(copies, expected);
    EXPECT_EQ(std::count(userRuns.begin(), userRuns.end(), 1), 12);
    // One more pass lets the page see the end of the last copy and set the remaining rows.
    Page();
    for (const RowFile& f : kGroupFiles) {
        EXPECT_EQ(State(f.row), kTransferDone) << f.name;
        EXPECT_EQ(testsupport::ReadFile(Card(f.name)), testsupport::ReadFile(Unit(f.name))) << f.name;
    }
    EXPECT_EQ(State(14), kTransferDone);
    EXPECT_TRUE(testsupport::Exists(Card("NVRAM.QXD")));
    EXPECT_EQ(State(6), kTransferNone);
    EXPECT_EQ(State(1), kTransferDone);
    EXPECT_NE(Log().find("INFO: UserCalCopyFile: Backup CHKLST.QXD from FLASH to SD\n"), std::string::npos);
}

// Uses two volumes to tell the records apart: 35 is in the file on the card and 70 in memory. The
// change back to 35 shows exactly when the file is read in.
TEST_F(TransferPageTest, RestoreOfTheSettingsRecordIsImportedOnlyWhenItsCopyHasEnded) {
    G_NVRam.masterVolume = 35;
    ASSERT_GT(ExportNVRam(), 0);
    // Renaming, not copying, leaves no NVRAM.QXD on the unit, so the import can only find what the
    // restore brings.
    ASSERT_EQ(rename(Unit("NVRAM.QXD").c_str(), Card("NVRAM.QXD").c_str()), 0);
    // A record long enough to take several steps of the copy.
    std::string text = testsupport::ReadFile(Card("NVRAM.QXD"));
    // 60 lines of 51 bytes add 3060 bytes, so the single copy step below does not reach the end of
    // the file.
    for (int i = 0; i < 60; ++i) text += "# padding line of the record that the reader skips\n";
    testsupport::WriteFile(Card("NVRAM.QXD"), text);
    G_NVRam.masterVolume = 70;

    GoTo(14);
    Start(2);
    EXPECT_EQ(State(14), kTransferRestore);
    ASSERT_TRUE(CopyRunning());
    // One step for the active job, not a run to its end, so that the pass below happens in the
    // middle of the copy.
    for (FILE_COPY_JOB& job : G_fileCopyJobs)
        if (job.active) FileCopyStep(&job);
    Page();
    EXPECT_EQ(G_NVRam.masterVolume, 70) << "the old file is not read while the copy runs";
    EXPECT_EQ(State(14), kTransferRestore);
    Press(1);
    EXPECT_EQ(G_calPage, 0) << "keys wait while a copy runs";

    RunCopies();
    // The end of the copy alone changes nothing in memory; the import happens in the next pass of
    // the page.
    Page();
    EXPECT_EQ(G_NVRam.masterVolume, 35);
    EXPECT_EQ(State(14), kTransferDone);
}

// Three ways for a restore to fail before a copy starts. In each the row must show FAILED and the
// file on the unit must keep its old contents.
TEST_F(TransferPageTest, FailuresShowFailedAndReloadNothing) {
    struct Case {
        const char* what;
        bool card;
        bool cardFile;
        bool jobsBusy;
        const char* log;
    };
    const Case cases[] = {
        {"no card", false, true, false, "NO SDCard\n"},
        {"missing file", true, false, false, "ERROR: File /media/card/MAINT.QXD does not exist.\n"},
        {"no free job", true, true, true, "INFO: UserCalCopyFile: Restore MAINT.QXD from SD to FLASH\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetTransferPageState();
        testsupport::WriteFile(Unit("MAINT.QXD"), "OLD, 1\n");
        // Removed first, so a card file from the case before cannot stand in for the missing one.
        unlink(Card("MAINT.QXD").c_str());
        if (c.cardFile) testsupport::WriteFile(Card("MAINT.QXD"), "NEW, 2\n");
        G_sdCard.state = c.card ? kSdCardReady : 0;
        if (c.jobsBusy) {
            testsupport::WriteFile(Unit("BIG.BIN"), std::string(64 * 1024, 'x'));
            // Fills every job slot with a 64 KB copy that nobody steps, so the restore finds none
            // free.
            for (int j = 0; j < kFileCopyJobs; ++j)
                ASSERT_EQ(FileCopyStart("cfg/BIG.BIN", ("/media/card/B" + std::to_string(j)).c_str()), 1);
        }
        GoTo(3);
        Start(2);
        Page();
        EXPECT_EQ(State(3), kTransferFailed);
        // Row 3 lies at 41 + 2 * 15 = 71, and the state text ends at 620.
        EXPECT_EQ(RightAt(620.0f, 71.0f), " FAILED ");
        EXPECT_NE(Log().find(c.log), std::string::npos);
        EXPECT_EQ(testsupport::ReadFile(Unit("MAINT.QXD")), "OLD, 1\n");
        // The blocking copies must end before the next key, since the page ignores keys while a
        // copy runs. It also frees the slots for a further case.
        RunCopies();
        Press(1);
    }
}

// A copy works on a file with the ending .tmp, so a failure in the middle must neither touch the
// old file nor leave the unfinished one behind.
TEST_F(TransferPageTest, ACopyCutOffMidwayLeavesTheOldFileWholeAndTheRowFailed) {
    testsupport::WriteFile(Unit("AIRCRAFT.QXD"), "OLD, 1\n");
    testsupport::WriteFile(Card("AIRCRAFT.QXD"), std::string(5000, 'A'));
    GoTo(4);
    Start(2);
    ASSERT_TRUE(CopyRunning());
    // One step moves the copy into the file before it is cut to 100 bytes, so the loss happens
    // during the copy and not before its start.
    for (FILE_COPY_JOB& job : G_fileCopyJobs)
        if (job.active) FileCopyStep(&job);
    ASSERT_EQ(truncate(Card("AIRCRAFT.QXD").c_str(), 100), 0);  // the card's file goes short
    RunCopies();
    Page();
    EXPECT_EQ(State(4), kTransferFailed);
    EXPECT_EQ(testsupport::ReadFile(Unit("AIRCRAFT.QXD")), "OLD, 1\n");
    EXPECT_FALSE(testsupport::Exists(Unit("AIRCRAFT.QXD.tmp")));
}

// Turning the knob, pushing it and pressing the start key must all leave row 6 without a
// direction, and no copy may be logged.
TEST_F(TransferPageTest, TheInputRowNeverTakesADirection) {
    GoTo(6);
    Knob(1);
    Press(6);
    Press(4);
    Page();
    EXPECT_EQ(State(6), kTransferNone);
    EXPECT_EQ(Count("UserCalCopyFile"), 0);
}

// The row stands for 20 separate copies. It shows a good result, and the message appears, only if
// none of them is missing; a single missing file makes the whole row fail.
TEST_F(TransferPageTest, AllSoundFilesCompleteOnlyWhenAllTwentyCopiesEndWhole) {
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "all present" : "one missing");
        ResetTransferPageState();
        // Without this the message of the first round could still be showing in the second, where
        // it must not appear.
        ResetMessageState();
        for (const char* s : kSounds) testsupport::WriteFile(root_.Path(std::string("sounds/") + s + ".QSW"), s);
        if (!whole) unlink(root_.Path("sounds/TIMER.QSW").c_str());
        const int before = Count("INFO: File Copy sounds/");
        GoTo(16);
        Start(1);
        // Counted before a copy step is run, so the key press alone must have started them all. A
        // missing source starts no copy, which leaves 19.
        EXPECT_EQ(Count("INFO: File Copy sounds/") - before, whole ? 20 : 19);
        EXPECT_FALSE(MessageShown("Tranfer Complete"));
        RunCopies();
        Page();
        EXPECT_EQ(State(16), whole ? kTransferDone : kTransferFailed);
        EXPECT_EQ(MessageShown("Tranfer Complete"), whole);
        EXPECT_EQ(testsupport::ReadFile(Card("APENGAGE.QSW")), "APENGAGE");
        Press(1);
    }
}

TEST_F(TransferPageTest, TheDefaultWeightAndBalanceRows) {
    // Row 15 copies the packed defaults and says so.
    Page();
    // Row 15 lies at 41 + 14 * 15 = 251, and the file name ends at 535.
    EXPECT_EQ(RightAt(535.0f, 251.0f), "(WBDEF.QXZ)");
    testsupport::WriteFile(Unit("WBDEF.QXZ"), "packed");
    GoTo(15);
    Start(1);
    RunCopies();
    Page();
    EXPECT_EQ(State(15), kTransferDone);
    EXPECT_EQ(testsupport::ReadFile(Card("WBDEF.QXZ")), "packed");

    // Row 23: a backup only marks the row; a restore takes the card's file.
    GoTo(23);
    Start(1);
    // Checked right after the key, with no copy step or further pass in between: this backup is
    // finished at once.
    EXPECT_EQ(State(23), kTransferDone);
    Press(3);
    Press(2);
    // Moving the cursor off the row and back must not clear its result.
    EXPECT_EQ(State(23), kTransferDone);
    // The backup of row 15 has put this file on the card, so it is removed to make the restore
    // fail first.
    unlink(Card("WBDEF.QXZ").c_str());
    Knob(1);  // DONE turns over to no direction, and on to RESTORE
    Knob(-1);
    Press(4);
    Page();
    EXPECT_EQ(State(23), kTransferFailed) << "no defaults on the card";
    testsupport::WriteFile(Card("WBDEF.QXZ"), "card defaults");
    // FAILED needs the same two turns as DONE, one to clear the result and one down to RESTORE.
    // That is why Start(2), which turns only once, is not used here.
    Knob(1);
    Knob(-1);
    Press(4);
    EXPECT_EQ(State(23), kTransferRestore);
    RunCopies();
    Page();
    EXPECT_EQ(State(23), kTransferDone);
    EXPECT_EQ(testsupport::ReadFile(Unit("WBDEF.QXZ")), "card defaults");
}

// Checks the layout from the drawn texts: in every row the parts must stand next to each other
// without overlapping and end before the right edge of the page.
TEST_F(TransferPageTest, EveryRowShowsItsNumberDescriptionFileAndStateSideBySide) {
    GoTo(23);
    Page();
    const std::vector<setuptest::DrawnText> texts = Texts();
    for (int row = 1; row <= kTransferRows; ++row) {
        SCOPED_TRACE(row);
        // Rows are 15 apart starting at 41, so the last one, row 23, is at 371.
        const float y = 41.0f + 15.0f * static_cast<float>(row - 1);
        std::vector<setuptest::DrawnText> line;
        for (const setuptest::DrawnText& t : texts)
            if (std::fabs(t.top - y) < 0.5f && t.left > 255.0f) line.push_back(t);
        // Texts come in drawing order, so they are sorted from left to right before neighbours are
        // compared.
        std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line.front().text.rfind(std::to_string(row) + ". ", 0), 0u) << line.front().text;
        // Half a pixel of overlap is allowed for rounding in the text widths.
        for (size_t i = 1; i < line.size(); ++i) EXPECT_LE(line[i - 1].right, line[i].left + 0.5f) << line[i].text;
        EXPECT_LE(line.back().right, 620.5f);
    }
}

TEST_F(TransferPageTest, WithoutAdministratorModeTheRowsStopAtSixteen) {
    G_NVRam.adminUser = 0;
    for (int i = 0; i < 30; ++i) Press(2);
    EXPECT_EQ(TransferPageState().row, 16);
    // Row 16 lies at 41 + 15 * 15 = 266, so the drawn cursor stops together with the row number.
    EXPECT_EQ(TransferPageState().cursorY, 266);
    Page();
    EXPECT_EQ(Find("Calibration and System"), nullptr);
    Press(1);
    EXPECT_EQ(G_calPage, kCalPageAdmin);
    // Leaving the page puts the cursor back on row 1, which other tests use to start over with
    // GoTo.
    EXPECT_EQ(TransferPageState().row, 1);
}

// After a restore the page reloads the file it has brought in, so the readers meet whatever a card
// holds. The test asks only that they get through it; the rows still show a good result because
// the copy itself was whole.
TEST_F(TransferPageTest, JunkInEachRestoredFileIsReadByItsReload) {
    std::string junk;
    // 131 is odd, so the formula runs through all 256 byte values in every 256 characters,
    // including zero bytes, line breaks and values above 127.
    for (int i = 0; i < 9000; ++i) junk += static_cast<char>((i * 131 + 7) % 256);
    // Adds lines with empty fields and one with a key and a value of 700 characters each, far
    // longer than ordinary entries.
    junk += "\nKEY,,,,\n,\n" + std::string(700, 'Z') + ", " + std::string(700, '9') + "\n";
    for (const RowFile& f : kGroupFiles) testsupport::WriteFile(Card(f.name), junk);
    testsupport::WriteFile(Card("NVRAM.QXD"), junk);
    testsupport::WriteFile(Card("WBDEF.QXZ"), junk);
    // The rows must be in rising order, because GoTo moves only downwards from the row before.
    for (int row : {2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22}) {
        SCOPED_TRACE(row);
        GoTo(row);
        Start(2);
        RunCopies();
        // The reload runs in this pass, after the copy has ended.
        Page();
        EXPECT_EQ(State(row), kTransferDone);
    }
    // And the groups, which reload the settings files in their own way.
    Press(1);
    Start(2);
    // One user step per pass, as in the backup, with a limit of 40 passes so that a group that
    // gets stuck fails the check below instead of hanging.
    for (int pass = 0; pass < 40 && (TransferPageState().userGroup || CopyRunning()); ++pass) {
        Page();
        RunCopies();
    }
    Page();
    EXPECT_EQ(State(1), kTransferDone);
}

}  // namespace
