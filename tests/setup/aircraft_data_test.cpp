// The aircraft data files: weight and balance, maintenance items, checklists
// and the aircraft picture, through files in a temporary root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/syslog.h"
#include "grl2/grl2_tex.h"
#include "setup/aircraft_data.h"
#include "setup/setup.h"
#include "tests/support/test_support.h"
#include "tools/bmp24.h"
#include "ui/messages.h"

using testsupport::Count;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

// The weight-and-balance file as the display writes it, two stations.
constexpr char kAircraftFile[] =
    "# Weight and balance configuration file,  \n"
    "# Caution: Do not remove or add any records prior to the Stations line.,  \n"
    "# Caution: The DESC field for the fuel tanks must be TANK1, TANK2, etc.,  \n"
    "AIRCRAFT, Four-seat single N123AB\n"
    "MAX_GROSS_WEIGHT, 2550\n"
    "DESIGN_CG_LOWER, 35.00\n"
    "DESIGN_CG_UPPER, 47.30\n"
    "CG_LOWER_X, 180\n"
    "CG_UPPER_X, 420\n"
    "WEIGHT_UNITS, LBS\n"
    "LENGTH_UNITS, IN\n"
    "LIQUID_UNITS, GAL\n"
    "LIQUID_DENSITY, 6.00\n"
    "# **** Stations **** ,  \n"
    "DESC, Empty aircraft\n"
    "QUANTITY, 1650\n"
    "LENGTH, 39.25\n"
    "TYPE, Solid\n"
    "X, 320\n"
    "Y, 170\n"
    "NEXTLINE, 0\n"
    "DESC, TANK1\n"
    "QUANTITY, 26\n"
    "LENGTH, 48.00\n"
    "TYPE, Liquid\n"
    "X, 250\n"
    "Y, 160\n"
    "NEXTLINE, 0\n";

std::string Repeat(const std::string& block, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += block;
    return out;
}

// Runs the loaders and writers against files in a temporary root and judges them by the G_ globals
// they fill, the files they leave, the log and the message ring. gtest builds a new fixture for
// each test, but the globals live as long as the process, so SetUp has to clear them.
class AircraftDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        // Put writes into cfg, so the directory must exist before any test body runs.
        mkdir(root_.Path("cfg").c_str(), 0755);
        ResetMessageState();
        G_wbConfig = {};
        std::memset(G_wbStations, 0, sizeof G_wbStations);
        std::memset(G_maintItems, 0, sizeof G_maintItems);
        std::memset(G_checklists, 0, sizeof G_checklists);
        // Reading the missing files starts both from nothing.
        LoadAircraftFile();
        LoadMaintFile();
    }
    void Put(const char* name, const std::string& text) {
        // The assertion returns only from Put; a test whose file could not be written goes on and
        // fails at its later checks.
        ASSERT_TRUE(WriteFile(root_.Path(std::string("cfg/") + name), text));
    }
    std::string Get(const char* name) const { return ReadFile(root_.Path(std::string("cfg/") + name)); }
    std::string Log() const { return testsupport::LogText(root_); }
    // The colour of the message shown with this text, or -1.
    static int MessageColour(const std::string& text) {
        // Entries not in use are passed over, because their text may be left from an earlier
        // message. The first match decides. In the tests below a DONE message has colour 6 and an
        // ERROR message colour 2.
        for (const MSG_ENTRY& m : G_msgRing)
            if (m.inUse && text == m.text) return m.boxColour;
        return -1;
    }

    TempRoot root_;
};

TEST_F(AircraftDataTest, AircraftFileIsWrittenLineForLineAndReadsBack) {
    Put("AIRCRAFT.QXD", kAircraftFile);
    LoadAircraftFile();
    ASSERT_EQ(G_wbStationCount, 2);
    EXPECT_STREQ(G_wbConfig.aircraft, "Four-seat single N123AB");
    EXPECT_EQ(G_wbConfig.maxGrossWeight, 2550);
    EXPECT_FLOAT_EQ(G_wbConfig.designCgUpper, 47.3f);
    EXPECT_EQ(G_wbConfig.cgUpperX, 420);
    EXPECT_STREQ(G_wbConfig.liquidUnits, "GAL");
    EXPECT_FLOAT_EQ(G_wbConfig.liquidDensity, 6.0f);
    EXPECT_STREQ(G_wbStations[1].desc, "TANK1");
    EXPECT_EQ(G_wbStations[1].quantity, 26);
    EXPECT_FLOAT_EQ(G_wbStations[1].length, 48.0f);
    EXPECT_STREQ(G_wbStations[1].type, "Liquid");
    EXPECT_EQ(G_wbStations[1].y, 160);

    // Emptying the file first means that the comparison below sees only what the writer put there,
    // not the text that was loaded.
    Put("AIRCRAFT.QXD", "");
    WriteAircraftFile();
    EXPECT_EQ(Get("AIRCRAFT.QXD"), kAircraftFile);
    EXPECT_EQ(MessageColour("Writing AIRCRAFT.QXD ... DONE"), 6);
}

TEST_F(AircraftDataTest, StationWithoutNextLineSharesItsIndexWhileTheCountGrows) {
    // DESC raises the count, but only NEXTLINE moves on to the next slot. Pilot goes into slot 0
    // (count 1), Front passenger overwrites it there (count 2), NEXTLINE moves to slot 1, and
    // Baggage lands in it (count 3). The count is therefore one more than the slots filled. The
    // stray spaces and the carriage return check that values are trimmed.
    Put("AIRCRAFT.QXD", "AIRCRAFT,  Trainer  \r\nDESC, Pilot\nQUANTITY, 170\nDESC,  Front passenger \n"
                        "QUANTITY, 150\nNEXTLINE, 0\nDESC, Baggage\nx, 7\n");
    LoadAircraftFile();
    EXPECT_EQ(G_wbStationCount, 3);
    EXPECT_STREQ(G_wbConfig.aircraft, "Trainer");
    EXPECT_STREQ(G_wbStations[0].desc, "Front passenger");
    EXPECT_EQ(G_wbStations[0].quantity, 150);
    EXPECT_STREQ(G_wbStations[1].desc, "Baggage");
    EXPECT_EQ(G_wbStations[1].x, 7);  // keys without regard to case
}

TEST_F(AircraftDataTest, MaintenanceItemsAreNormalisedAndWrittenBack) {
    // The first item has a date with dots and single digits, which is brought into the 03/07/2016
    // form, and the unit hours, which becomes tach hours. The second has a date in words that is
    // kept as it stands, and a unit that only loses its extra space.
    Put("MAINT.QXD",
        "DESC,  Oil change \nLASTDATE, 3.7.2016\nLASTTACH, 123.05\nINTERVAL, 50\nUNITS, hours\nNEXTLINE, 0\n"
        "DESC, Annual inspection\nLASTDATE, March 7 2016\nLASTTACH, 0.29\nINTERVAL, 365\nUNITS,  days\nNEXTLINE, 0\n");
    LoadMaintFile();
    ASSERT_EQ(G_maintCount, 2);
    EXPECT_STREQ(G_maintItems[0].desc, "Oil change");
    EXPECT_STREQ(G_maintItems[0].lastDate, "03/07/2016");
    EXPECT_STREQ(G_maintItems[0].units, "tach hours");
    EXPECT_STREQ(G_maintItems[1].lastDate, "March 7 2016");
    EXPECT_STREQ(G_maintItems[1].units, "days");
    EXPECT_EQ(G_maintItems[1].interval, 365);

    EXPECT_GT(WriteMaintFile(), 0);
    // 0.29 has no exact float; the nearest one is about 0.28999999, so simply cutting it to
    // hundredths would print 0.28. The writer must still give 0.29 here, while 99.999 further down
    // must be cut to 99.99.
    EXPECT_EQ(Get("MAINT.QXD"),
              "DESC, Oil change\nLASTDATE, 03/07/2016\nLASTTACH, 123.05\nINTERVAL, 50\nUNITS, tach hours\n"
              "NEXTLINE, 0\nDESC, Annual inspection\nLASTDATE, March 7 2016\nLASTTACH, 0.29\nINTERVAL, 365\n"
              "UNITS, days\nNEXTLINE, 0\n");
    EXPECT_EQ(MessageColour("Writing MAINT.QXD ... DONE"), 6);
    // Zeroing the value first proves that the 123.05 below comes from the file.
    G_maintItems[0].lastTach = 0;
    LoadMaintFile();
    EXPECT_FLOAT_EQ(G_maintItems[0].lastTach, 123.05f);

    // Hundredths are cut, not rounded.
    G_maintItems[0].lastTach = 99.999f;
    EXPECT_GT(WriteMaintFile(), 0);
    EXPECT_EQ(Count(Get("MAINT.QXD"), "LASTTACH, 99.99\n"), 1u);
}

TEST_F(AircraftDataTest, ChecklistStringsComeFromTheirExactKeys) {
    // Fills the very last slot, which the file does not mention, so that only a full clearing can
    // empty it.
    std::strcpy(G_checklists[19][12], "left from before");
    Put("CHKLST.QXD",
        "CHKLST0.TITLE, Before start\n"
        "CHKLST0.LINE1, Mixture RICH, then full\n"  // the layer splits at a comma
        "CHKLST0.LINE1, second one is ignored\n"
        "CHKLST5.LINE12,Trim SET\n"
        "chklst2.TITLE, case counts\n"
        "CHKLST02.TITLE, no leading zeros\n"
        "CHKLST20.TITLE, no list 20\n"
        "CHKLST3.LINE13, no line 13\n"
        "CHKLST3.LINE0, no line 0\n");
    LoadChecklistFile();
    // Unlike the aircraft and maintenance texts, checklist strings keep the space after the comma;
    // the Trim SET line has none there and so gets none.
    EXPECT_STREQ(G_checklists[0][0], " Before start");
    EXPECT_STREQ(G_checklists[0][1], " Mixture RICH");
    EXPECT_STREQ(G_checklists[5][12], "Trim SET");
    EXPECT_STREQ(G_checklists[19][12], "");  // the store is cleared first
    int filled = 0;
    for (auto& list : G_checklists)
        for (auto& line : list) filled += line[0] != '\0';
    EXPECT_EQ(filled, 3);

    // A missing file leaves the lists as they were.
    ASSERT_EQ(::unlink(root_.Path("cfg/CHKLST.QXD").c_str()), 0);
    // The clearing happens only when there is a file to read, so here the title from the first
    // load stays.
    LoadChecklistFile();
    EXPECT_STREQ(G_checklists[0][0], " Before start");
}

// A thirteenth station or item stops the reading, with one line naming the
// file, and the writer then refuses to cut the file down.
TEST_F(AircraftDataTest, AThirteenthEntryStopsTheReadAndTheFileIsNeverRewritten) {
    const std::string station = "DESC, Seat\nQUANTITY, 170\nLENGTH, 80.5\nTYPE, Solid\nX, 1\nY, 2\nNEXTLINE, 0\n";
    const std::string item = "DESC, Item\nLASTDATE, 01/01/2016\nLASTTACH, 1.00\nINTERVAL, 5\nUNITS, days\nNEXTLINE, 0\n";
    // Each file is tried with two tails: a complete thirteenth entry and a single line that begins
    // one. For maintenance items that line is INTERVAL, so an entry counts even without its DESC.
    // write returns true when the writer behaved as expected; WriteAircraftFile is not asked for a
    // result, so its rows rely on the message and the unchanged file.
    const struct {
        const char* name;
        std::string block;
        std::string tail;  // what follows the twelfth entry
        void (*load)();
        bool (*write)();
        const int32_t* count;
    } cases[] = {
        {"AIRCRAFT.QXD", station, station, LoadAircraftFile, [] { WriteAircraftFile(); return true; },
         &G_wbStationCount},
        {"AIRCRAFT.QXD", station, "DESC, Thirteenth\n", LoadAircraftFile, [] { WriteAircraftFile(); return true; },
         &G_wbStationCount},
        {"MAINT.QXD", item, item, LoadMaintFile, [] { return WriteMaintFile() < 0; }, &G_maintCount},
        {"MAINT.QXD", item, "INTERVAL, 9\n", LoadMaintFile, [] { return WriteMaintFile() < 0; }, &G_maintCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " then " + c.tail.substr(0, 12));
        // Without this the ERROR message of the row before could satisfy the check in this one.
        ResetMessageState();
        const std::string text = Repeat(c.block, 12) + c.tail;
        Put(c.name, text);
        // The log keeps growing over the rows and each file name appears twice, so the count is
        // compared with the one taken just before the load.
        const size_t before = Count(Log(), std::string("cfg/") + c.name + " holds more than 12");
        c.load();
        EXPECT_EQ(*c.count, 12);
        EXPECT_EQ(Count(Log(), std::string("cfg/") + c.name + " holds more than 12"), before + 1);
        EXPECT_TRUE(c.write());
        EXPECT_EQ(MessageColour(std::string("Writing ") + c.name + " ... ERROR"), 2);
        // Only twelve entries are in memory, so writing them out would lose the tail; the file
        // must still hold all of its text.
        EXPECT_EQ(Get(c.name), text);
    }
    // Twelve entries are a whole file: read without a word, written back.
    Put("MAINT.QXD", Repeat(item, 12));
    // A complete read also lifts the refusal left by the too long file, so the write after it
    // succeeds again.
    LoadMaintFile();
    EXPECT_EQ(G_maintCount, 12);
    EXPECT_GT(WriteMaintFile(), 0);
    EXPECT_EQ(Get("MAINT.QXD"), Repeat(item, 12));
}

TEST_F(AircraftDataTest, NumbersThatAreNotNumbersInRangeAreRefusedWithOneLinePerFile) {
    // accepted means that the text is valid for integer and float fields alike. 2.5 is the one
    // mixed row: the integer fields refuse it and become 0, while the float fields take it.
    const struct {
        const char* text;
        bool accepted;
        int32_t asInt;
        float asFloat;
    } cases[] = {
        {" 42", true, 42, 42.0f},    {" -7\r", true, -7, -7.0f}, {" 2.5", false, 0, 2.5f},
        {" abc", false, 0, 0.0f},    {" nan", false, 0, 0.0f},    {" inf", false, 0, 0.0f},
        {" -INFINITY", false, 0, 0.0f}, {" 1e40", false, 0, 0.0f}, {" 99999999999", false, 0, 0.0f},
        {" 12 gal", false, 0, 0.0f}, {"", false, 0, 0.0f},
    };
    // 1e40 is beyond the largest float, about 3.4e38. 99999999999 would fit a float but not 32
    // bits, and both kinds of field refuse it. A number followed by other text, such as 12 gal, is
    // refused as a whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t beforeAc = Count(Log(), "cfg/AIRCRAFT.QXD: ");
        const size_t beforeMt = Count(Log(), "cfg/MAINT.QXD: ");
        // Starting at 1 tells a refused value, which ends as 0, from a field that was never
        // touched.
        G_wbConfig.maxGrossWeight = 1;
        G_wbConfig.liquidDensity = 1;
        const std::string v = c.text;
        Put("AIRCRAFT.QXD", "MAX_GROSS_WEIGHT," + v + "\nLIQUID_DENSITY," + v + "\nDESC, A\nX," + v + "\nLENGTH," + v +
                                "\nNEXTLINE, 0\n");
        LoadAircraftFile();
        EXPECT_EQ(G_wbConfig.maxGrossWeight, c.asInt);
        EXPECT_EQ(G_wbStations[0].x, c.asInt);
        // The second half of the condition matters only for 2.5, which is refused as an integer
        // but valid as a float.
        const bool floatOk = c.accepted || c.asFloat != 0.0f;
        EXPECT_FLOAT_EQ(G_wbConfig.liquidDensity, floatOk ? c.asFloat : 0.0f);
        EXPECT_FLOAT_EQ(G_wbStations[0].length, floatOk ? c.asFloat : 0.0f);
        // A bad text stands in four fields of this file, or in two integer fields for 2.5, and
        // still only one log line is added per load.
        EXPECT_EQ(Count(Log(), "cfg/AIRCRAFT.QXD: "), beforeAc + (c.accepted ? 0 : 1));

        Put("MAINT.QXD", "DESC, A\nLASTTACH," + v + "\nINTERVAL," + v + "\nNEXTLINE, 0\n");
        LoadMaintFile();
        EXPECT_EQ(G_maintItems[0].interval, c.asInt);
        EXPECT_FLOAT_EQ(G_maintItems[0].lastTach, floatOk ? c.asFloat : 0.0f);
        EXPECT_EQ(Count(Log(), "cfg/MAINT.QXD: "), beforeMt + (c.accepted ? 0 : 1));
    }
}

TEST_F(AircraftDataTest, AWriterThatCannotWriteShowsError) {
    // No items: nothing is written, and the writer says so.
    G_maintCount = 0;
    // The sign of the result tells the cases apart: below 0 nothing was written, 0 means that the
    // new file could not be put in place, and above 0 is success.
    EXPECT_LT(WriteMaintFile(), 0);
    EXPECT_FALSE(Exists(root_.Path("cfg/MAINT.QXD")));
    EXPECT_EQ(MessageColour("Writing MAINT.QXD ... DONE"), -1);
    EXPECT_EQ(MessageColour("Writing MAINT.QXD ... ERROR"), 2);

    // The new file is written whole but cannot take the old one's place.
    ResetMessageState();
    for (const char* name : {"cfg/MAINT.QXD/x", "cfg/AIRCRAFT.QXD/x"}) {
        const std::string dir = root_.Path(name);
        // Cutting off the last two characters, the /x, leaves the data file's own name, which
        // becomes a directory. With a file inside it, a rename cannot replace it.
        ASSERT_EQ(mkdir(dir.substr(0, dir.size() - 2).c_str(), 0755), 0);
        ASSERT_TRUE(WriteFile(dir, "kept"));
    }
    // The item is set up directly in memory, since there is now no file to load it from.
    G_maintCount = 1;
    std::strcpy(G_maintItems[0].desc, "Oil");
    EXPECT_EQ(WriteMaintFile(), 0);
    EXPECT_EQ(MessageColour("Writing MAINT.QXD ... ERROR"), 2);
    G_wbStationCount = 1;
    WriteAircraftFile();
    EXPECT_EQ(MessageColour("Writing AIRCRAFT.QXD ... ERROR"), 2);
    // After the failed replacement the writer must also have removed its temporary file.
    EXPECT_FALSE(Exists(root_.Path("cfg/MAINT.QXD.tmp")));
    EXPECT_EQ(ReadFile(root_.Path("cfg/AIRCRAFT.QXD/x")), "kept");
}

TEST_F(AircraftDataTest, MissingFilesLeaveNoStationsOrItems) {
    // Nonzero counts show that loading a missing file resets them, unlike the checklists, which
    // keep their old content.
    G_wbStationCount = 3;
    G_maintCount = 4;
    LoadAircraftFile();
    LoadMaintFile();
    EXPECT_EQ(G_wbStationCount, 0);
    EXPECT_EQ(G_maintCount, 0);
}

TEST_F(AircraftDataTest, ThePictureFillsThePictureTextureAndAMissingOneLeavesIt) {
    testsupport::InitGraphicsOnce();
    // The content mark and the byte pattern let the check below notice a loader that touches the
    // texture before it knows that the picture exists.
    G_pictureTex.content = GRL2_PICTURE_MAP;
    std::memset(G_pictureBuf, 0x5A, 8);
    LoadAircraftPicture();
    EXPECT_EQ(G_pictureTex.content, GRL2_PICTURE_MAP);
    EXPECT_EQ(G_pictureBuf[0], 0x5A);

    // 2 x 2: red, white over blue, green.
    ASSERT_TRUE(WriteBmp24(root_.Path("cfg/AIRCRAFT.QXB").c_str(), 2, 2, [](int x, int y) {
        // y counts from the top of the picture, so px[0] is the upper row.
        const Rgb px[2][2] = {{{255, 0, 0}, {255, 255, 255}}, {{0, 0, 255}, {0, 255, 0}}};
        return px[y][x];
    }));
    LoadAircraftPicture();
    EXPECT_EQ(G_pictureTex.content, GRL2_PICTURE_AIRCRAFT);
    EXPECT_EQ(G_pictureTex.uploadPending, 0);
    const uint16_t* texels = reinterpret_cast<const uint16_t*>(G_pictureBuf);
    // The row offset is in bytes, so it is added to the buffer before the cast to 16-bit texels.
    const uint16_t* above = reinterpret_cast<const uint16_t*>(G_pictureBuf + kPictureRowBytes4444);
    // Texel row 0 holds the bottom row of the picture, so blue and green come first and red and
    // white lie one row further on.
    EXPECT_EQ(texels[0], GRL2_Texel4444(0, 0, 255));
    EXPECT_EQ(texels[1], GRL2_Texel4444(0, 255, 0));
    EXPECT_EQ(above[0], GRL2_Texel4444(255, 0, 0));
    EXPECT_EQ(above[1], GRL2_Texel4444(255, 255, 255));
}

// The example files that run.sh installs, and the picture of aircraft_pic.
TEST_F(AircraftDataTest, ExampleFilesHoldThreeListsAGenericSingleAndOneDueItem) {
    // The examples are copied into the temporary root, so that the write further down changes the
    // copy and not the source tree.
    for (const char* name : {"CHKLST.QXD", "AIRCRAFT.QXD", "MAINT.QXD"})
        Put(name, ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/tools/cfg/" + name));
    const std::string aircraft = Get("AIRCRAFT.QXD");
    LoadChecklistFile();
    LoadAircraftFile();
    LoadMaintFile();
    for (int j = 0; j < kChecklists; ++j)
        EXPECT_EQ(G_checklists[j][0][0] != '\0', j == 0 || j == 2 || j == 5) << j;

    ASSERT_EQ(G_wbStationCount, 9);
    int tanks = 0;
    for (int i = 2; i < G_wbStationCount; ++i) {
        const WB_STATION& st = G_wbStations[i];
        // A tank needs both a description beginning with TANK and a type beginning with L, as in
        // Liquid.
        tanks += std::strncmp(st.desc, "TANK", 4) == 0 && st.type[0] == 'L';
        EXPECT_TRUE(st.x > 20 && st.x < 380 && st.y > 20 && st.y < 320) << st.desc;
        // A load's text (about 40 x 20 around its point) stays clear of the CG
        // lines, drawn from y 240 down between the limits.
        const bool overLines = st.x + 20 >= G_wbConfig.cgLowerX - 2 && st.x - 20 <= G_wbConfig.cgUpperX + 2;
        // The text reaches 10 below its point, so a load between the limits must have a y below
        // 230 to stay above the lines.
        EXPECT_FALSE(overLines && st.y + 10 >= 240) << st.desc;
    }
    EXPECT_EQ(tanks, 2);
    WriteAircraftFile();
    // The example must be exactly what the writer produces, comment lines and number formats
    // included; an edit to it in another style fails here.
    EXPECT_EQ(Get("AIRCRAFT.QXD"), aircraft);

    // Exactly one item due until the annual falls due in November 2027; the tach
    // items wait for the engine.
    for (const int year : {2016, 2026, 2027}) {
        G_dateTime.year = year;
        G_dateTime.month = 6;
        G_dateTime.day = 15;
        int due = 0;
        for (int i = 0; i < G_maintCount; ++i) {
            const MAINT_ITEM& item = G_maintItems[i];
            char next[kAircraftText];
            // AddDaysToDate changes the text it is given, so it works on a copy and the stored
            // date stays the same for the next year in the loop.
            std::memcpy(next, item.lastDate, sizeof next);
            // Only the first letter of the unit decides. Items in days count as due when the date
            // plus the interval lies before today; for the others just the interval is checked, at
            // least 100.
            if (item.units[0] == 'd' || item.units[0] == 'D')
                due += AddDaysToDate(next, item.interval) == 0 && CompareDateToToday(next) == -1;
            else
                EXPECT_GE(item.interval, 100) << item.desc;
        }
        EXPECT_EQ(due, 1) << year;
    }

    // Every printed load lies over the aircraft, not the background.
    const std::string picture = root_.Path("cfg/AIRCRAFT.QXB");
    // The picture is drawn by the separate program at test time, so its outline and the station
    // positions in the example file are checked against each other.
    const auto run = testsupport::RunProcess({AIRCRAFT_PIC_BIN, picture}, {}, root_.home(), 30000);
    ASSERT_EQ(run.exitCode, 0);
    testsupport::InitGraphicsOnce();
    LoadAircraftPicture();
    ASSERT_EQ(G_pictureTex.content, GRL2_PICTURE_AIRCRAFT);
    const uint16_t* texels = reinterpret_cast<const uint16_t*>(G_pictureBuf);
    // The bottom left corner is taken as the background colour, so the aircraft must not reach
    // into that corner.
    const uint16_t background = texels[0];
    for (int i = 2; i < G_wbStationCount; ++i) {
        const WB_STATION& st = G_wbStations[i];
        // For example, a load at y 170 lies in row 169. The limits checked above, y from 21 to
        // 319, keep the rows between 20 and 318.
        const int row = 339 - st.y;  // the picture's bottom row is texel row 0
        // The index counts texels, so a row is kPictureTexels long here, not the byte length used
        // for the small picture.
        EXPECT_NE(texels[static_cast<size_t>(row) * kPictureTexels + static_cast<size_t>(st.x)], background)
            << st.desc;
    }
}

}  // namespace
