// Flight-data store: records written on a set clock, the export to the card
// with its column list, the CRC search over damaged files, the rotation and
// the export's record ranges.
#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cfgfile.h"
#include "core/crc.h"
#include "core/datastore.h"
#include "core/files.h"
#include "core/sdcard.h"
#include "core/version_info.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Runs the flight-data store in a temporary directory tree, with the clock, the sampled columns
// and the screen messages under the test's control. Records come either from WriteDatastoreRec
// after SetClock or from whole files built by StoreBytes; the export then turns them into a text
// file on the card, step by step, and the tests compare its lines. The store, the card state and
// the column list are globals, so the fixture resets them around each test. A new column list
// counts only once ReadLogCfgSD has read the file that LogCfg wrote.
constexpr int64_t kT = 1772720829;  // 2026-03-05 14:27:09 UTC

// One screen message as the hook received it. The text is held as a string of its own, so it stays
// valid after the caller reuses its buffer.
struct Shown {
    int32_t colour;
    uint32_t ticks;
    std::string text;
};
std::vector<Shown> g_shown;
// The values the next written record will carry; they stay in force until a test changes them.
int16_t g_columns[kLogRecordColumns];

void SetClock(int64_t t) { PlatformSetSystemClock(timeval{static_cast<time_t>(t), 0}); }

DATASTORE_REC MakeRec(int32_t a, int32_t b, int32_t gen) {
    DATASTORE_REC r{};
    r.time.year = 2026;
    r.time.month = 3;
    r.time.day = 5;
    r.time.hour = 1;
    r.column[LOGCOL_SENSORTEMP] = static_cast<int16_t>(a);
    r.column[LOGCOL_AOA] = static_cast<int16_t>(b);
    r.column[LOGCOL_RPM] = static_cast<int16_t>(gen);
    // The CRC covers the 164 bytes before it, which with its own 4 make the 168-byte record. It
    // must be computed last, since a later change to a field would make the record fail its check.
    r.crc = CalcCrc32(&r, 164);
    return r;
}
// A store file of n records; record i carries i / 100, i % 100 and gen.
std::string StoreBytes(int32_t n, int32_t gen) {
    std::string s(static_cast<size_t>(n) * kDatastoreRecSize, '\0');
    for (int32_t i = 0; i < n; ++i) {
        // The index is split because a column holds 16 bits and an index such as 35999 would not
        // fit; it is stored as 359 and 99. The gen value tells which file a record came from.
        const DATASTORE_REC r = MakeRec(i / 100, i % 100, gen);
        std::memcpy(&s[static_cast<size_t>(i) * kDatastoreRecSize], &r, kDatastoreRecSize);
    }
    return s;
}

// Gives each test an empty store folder, a ready card, a 5 s log interval and hooks that sample
// g_columns and collect messages in g_shown.
class DatastoreTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ResetDatastoreState();
        G_logInterval = 5;
        g_shown.clear();
        std::memset(g_columns, 0, sizeof g_columns);
        G_fileHooks.showMessage = [](int32_t colour, int32_t, int32_t, uint32_t ticks, const char* text) {
            g_shown.push_back({colour, ticks, text});
        };
        // Clearing all hooks first means that a test which needs engineColumnOn has to set it
        // itself.
        G_datastoreHooks = DATASTORE_HOOKS{};
        G_datastoreHooks.sampleColumns = [](int16_t* c) { std::memcpy(c, g_columns, sizeof g_columns); };
        std::snprintf(G_versionText[kVersionSerial], kVersionTextSize, "QX1234");
        ASSERT_TRUE(PlatformMakeDirs("/media/card"));
        ASSERT_TRUE(PlatformMakeDirs("/media/nand1"));
        ASSERT_TRUE(PlatformMakeDirs("/home/root/cfg"));
        G_sdCard.state = kSdCardReady;
        // This date and time agree with kT to the minute.
        G_dateTime = DATE_TIME{};
        G_dateTime.year = 2026;
        G_dateTime.month = 3;
        G_dateTime.day = 5;
        G_dateTime.hour = 14;
        G_dateTime.minute = 27;
        // This has to come after the folders are made, because it chooses where the store lives by
        // whether the internal storage folder exists.
        InitDatastore();
    }
    void TearDown() override {
        // SetClock changed a clock that outlives the test, so it is given the current time again
        // for whatever runs next.
        timeval now{};
        gettimeofday(&now, nullptr);
        PlatformSetSystemClock(now);
        G_datastoreHooks = DATASTORE_HOOKS{};
        ResetSdCardState();
        ResetDatastoreState();
        FilesTest::TearDown();
    }
    std::string Nand(const char* name) const { return root_.Path(std::string("/media/nand1/") + name); }
    // Valid only after StartDatastoreToSD has filled in the name.
    std::string Card() const { return root_.Path(G_datastore.sdName); }
    // A failed ASSERT here leaves only this helper; the test itself goes on.
    void LogCfg(const std::string& text) { ASSERT_TRUE(WriteFile(root_.Path("cfg/LOGCFGSD.QXD"), text)); }
    // Runs the export to its end; returns the steps taken.
    int Export(int32_t minutes, int32_t perStep = 50) {
        StartDatastoreToSD(minutes);
        int steps = 0;
        // The limit on steps turns an export that never ends into a failed check instead of a
        // hang. If the start was refused, the loop does not run and the result is 0.
        while (G_datastore.exportActive && steps < 100000) {
            EXPECT_LE(DatastoreToSDStep(perStep), static_cast<int32_t>(kDatastoreTextSize));
            ++steps;
        }
        return steps;
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        size_t p = 0;
        while (p < text.size()) {
            size_t e = text.find('\n', p);
            // A last line without a newline still counts, while a newline at the very end adds no
            // empty line. Line counts in the tests therefore equal two header lines plus the
            // records.
            if (e == std::string::npos) e = text.size();
            out.push_back(text.substr(p, e - p));
            p = e + 1;
        }
        return out;
    }
};

TEST_F(DatastoreTest, RecordsOnTheSetClockExportAsTheGoldenText) {
    // The keys come in mixed case, OAT is switched off and bogus names no column, so neither of
    // those two may appear in the header.
    LogCfg("ALTITUDE, 1\nrpm, 1\nLATITUDE, 1\nLONGITUDE, 1\nINPUTS_123, 1\nPITCH, 1\nOAT, 0\nBARO, 1\n"
           "bogus, 1\nAHRS_STATUS, 1\nVolts, 1\nG_METER, 1\n");
    ASSERT_EQ(ReadLogCfgSD(), 1);
    // The values are stored as scaled integers: altitude 550 is written as 5500, pitch -50 as
    // -0.50 and column 5, the volts, 138 as 13.8. Both halves of a negative position carry the
    // sign, so -7150 and -123 give -71.50123.
    const int16_t first[][2] = {{LOGCOL_ALTITUDE, 550},    {LOGCOL_RPM, 245},          {LOGCOL_LATITUDE, 4712},
                                {LOGCOL_LAT_LWR, 345},     {LOGCOL_LONGITUDE, -7150},  {LOGCOL_LON_LWR, -123},
                                {LOGCOL_INPUTS_123, 101},  {LOGCOL_PITCH, -50},        {LOGCOL_BARO, 29921},
                                {LOGCOL_AHRS_STATUS, 0x41}, {5, 138},                  {LOGCOL_G_METER, 10}};
    for (auto [c, v] : first) g_columns[c] = v;
    SetClock(kT);
    WriteDatastoreRec();
    SetClock(kT + 4);  // not due: 5 s interval
    WriteDatastoreRec();
    const int16_t second[][2] = {{LOGCOL_ALTITUDE, -10},  {LOGCOL_RPM, 0},          {LOGCOL_LATITUDE, -3394},
                                 {LOGCOL_LAT_LWR, -611},  {LOGCOL_LONGITUDE, 15117}, {LOGCOL_LON_LWR, 700},
                                 {LOGCOL_INPUTS_123, 11}, {LOGCOL_PITCH, 1234},     {LOGCOL_BARO, 29996},
                                 {LOGCOL_AHRS_STATUS, -1}, {5, -5},                 {LOGCOL_G_METER, -15}};
    for (auto [c, v] : second) g_columns[c] = v;
    SetClock(kT + 5);
    WriteDatastoreRec();
    // Two records and not three: the call at 4 s wrote nothing.
    EXPECT_EQ(testsupport::ReadFile(Nand("datastore")).size(), 2 * kDatastoreRecSize);

    // One minute at 5 s asks for 12 records. Only two exist, so a single step finishes.
    EXPECT_EQ(Export(1), 1);
    // The name is made of the last digit of the year, the month, the day, the hour and the tens of
    // the minute: 6, 03, 05, 14 and 2.
    EXPECT_EQ(std::string(G_datastore.sdName), "/media/card/60305142.QLD");
    // Checked by hand against the column table: the latitude pair 4712, 345
    // is 47.12345; the sign of a negative position and of -0.50 is kept;
    // inputs 1 and 3 are 101; BARO 29996 rounds to 30.00; the status is 16 bits.
    EXPECT_EQ(ReadFile(Card()),
              "QX-40s Software Version: S8.8.35-MV15    SN: QX1234 \n"
              "DATE, TIME, ALTITUDE, RPM, LATITUDE, LONGITUDE, INPUTS_123, PITCH, BARO, AHRS_STATUS, VOLTS, G_METER\n"
              "03/05/26,14:27:09, 5500, 245, 47.12345, -71.50123, 101, -0.50, 29.92, 0x0041, 13.8, 1.0\n"
              "03/05/26,14:27:14, -100, 0, -33.94611, 151.17700, 011, 12.34, 30.00, 0xFFFF, -0.5, -1.5\n");
    ASSERT_FALSE(g_shown.empty());
    EXPECT_EQ(g_shown.back().text, " Done, Please Shutdown Before Removing SD Card ");
    EXPECT_EQ(g_shown.back().colour, 6);
    // Five seconds at 32768 ticks a second.
    EXPECT_EQ(g_shown.back().ticks, 163840u);
    EXPECT_NE(Log().find("DATASTORE: Wrote "), std::string::npos);
}

TEST_F(DatastoreTest, AMisalignedFileGetsFillerAndItsRecordIsFoundAgain) {
    // 1000 bytes are five whole records of 168 and 160 bytes more. Eight filler bytes bring the
    // file to 1008, so the new record starts on a multiple of the record size.
    ASSERT_TRUE(WriteFile(Nand("datastore"), std::string(1000, 'x')));
    g_columns[LOGCOL_SENSORTEMP] = 77;
    SetClock(kT);
    WriteDatastoreRec();
    EXPECT_EQ(ReadFile(Nand("datastore")).size(), 1008u + kDatastoreRecSize);  // 8 filler bytes
    EXPECT_NE(Log().find("DATASTORE: Alignment off by 160 chars, fileSize:1000"), std::string::npos);
    LogCfg("SENSORTEMP, 1\n");
    ReadLogCfgSD();
    Export(60);
    // Two header lines and one record: the blocks of filler before it fail the CRC and yield
    // nothing.
    EXPECT_EQ(Lines(ReadFile(Card())).size(), 3u);
    EXPECT_EQ(Lines(ReadFile(Card()))[2], "03/05/26,14:27:09, 77");
}

TEST_F(DatastoreTest, DamagedAndCutRecordsAreSkippedWithoutReadingPastTheFile) {
    std::string s = StoreBytes(6, 1);
    // One flipped bit is enough to make the CRC differ, while the record keeps its length and its
    // neighbours their places.
    s[2 * kDatastoreRecSize + 40] ^= 0x10;  // record 2 fails its CRC
    s.resize(s.size() - 10);                  // record 5 is cut
    ASSERT_TRUE(WriteFile(Nand("datastore"), s));
    LogCfg("SENSORTEMP, 1\nAOA, 1\n");
    ReadLogCfgSD();
    Export(60);
    const auto lines = Lines(ReadFile(Card()));
    // Record 2's index takes the next good record; the cut one is not read.
    ASSERT_EQ(lines.size(), 2u + 4u) << ReadFile(Card());
    // The first 17 characters are the date, a comma and the time; what follows holds the record's
    // two index columns.
    EXPECT_EQ(lines[2].substr(17), ", 0, 0");
    EXPECT_EQ(lines[3].substr(17), ", 0, 1");
    EXPECT_EQ(lines[4].substr(17), ", 0, 3");
    EXPECT_EQ(lines[5].substr(17), ", 0, 4");
}

TEST_F(DatastoreTest, ReaderFindsTheLastRecordAndStopsAtTheEnd) {
    // The inputs cover a file shorter than one record, exactly one record, stray bytes in front, a
    // last record one byte short and bytes with no valid record in them.
    struct Case {
        std::string bytes;
        std::vector<int> found;  // the AOA values read, in order
    };
    const std::string two = StoreBytes(2, 1);
    const Case cases[] = {
        {"", {}},
        {std::string(100, '\0'), {}},
        {two.substr(0, kDatastoreRecSize), {0}},     // exactly one record
        {"abc" + two, {0, 1}},                       // misaligned by 3
        {two.substr(0, 2 * kDatastoreRecSize - 1), {0}},
        {std::string(2000, '\xff'), {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile(root_.Path("scan"), c.bytes));
        ASSERT_TRUE(FileOpen("scan", kSlotDatastore, kFileRead, nullptr));
        std::vector<int> got;
        DATASTORE_REC rec;
        // The calls go on well after the last record, so the reader meets the end of the file
        // again and again. It must neither return a record twice nor move past the file's size.
        for (int i = 0; i < 40; ++i) {
            if (ReadDatastoreRec(kSlotDatastore, &rec)) got.push_back(rec.column[LOGCOL_AOA]);
            EXPECT_LE(FileTell(kSlotDatastore), static_cast<long>(c.bytes.size()));
        }
        FileClose(kSlotDatastore);
        EXPECT_EQ(got, c.found) << c.bytes.size();
    }
}

TEST_F(DatastoreTest, AClockSetBackDoesNotStopTheLog) {
    SetClock(kT);
    WriteDatastoreRec();
    // After this write the next one is due 5 s from the new, earlier time. The write at 4 s is
    // dropped and the one at 5 s is kept, which makes three records in all.
    SetClock(kT - 86400);  // a day back: due at once, not a day later
    WriteDatastoreRec();
    SetClock(kT - 86400 + 4);  // the interval counts from there
    WriteDatastoreRec();
    SetClock(kT - 86400 + 5);
    WriteDatastoreRec();
    EXPECT_EQ(ReadFile(Nand("datastore")).size(), 3 * kDatastoreRecSize);
}

TEST_F(DatastoreTest, RotationAtStartFrom6048000Bytes) {
    // The limit is 36000 records of 168 bytes, which is 50 hours at one record every 5 s. A file
    // one byte smaller stays; one of exactly that size is renamed.
    for (long size : {kDatastoreRotateBytes - 1, kDatastoreRotateBytes}) {
        // Each pass needs an empty folder, or a file left by the one before could satisfy the
        // checks.
        testsupport::RemoveTree(root_.Path("/media/nand1"));
        ASSERT_TRUE(PlatformMakeDirs("/media/nand1"));
        ASSERT_TRUE(WriteFile(Nand("datastore"), std::string(static_cast<size_t>(size), 'r')));
        InitDatastore();
        const bool rotated = size >= kDatastoreRotateBytes;
        EXPECT_EQ(testsupport::Exists(Nand("datastore")), !rotated) << size;
        EXPECT_EQ(testsupport::Exists(Nand("datastore1")), rotated) << size;
    }
    EXPECT_EQ(Count(Log(), "INFO: Trimming Data Logs back to 50.0 hours"), 1u);
}

TEST_F(DatastoreTest, WithoutInternalStorageTheLocalFolderIsMade) {
    testsupport::RemoveTree(root_.Path("/media/nand1"));
    // SetUp had already settled on the internal storage, so the choice has to be made again now
    // that its folder is gone.
    InitDatastore();
    EXPECT_EQ(std::string(G_datastore.storePath), "./datalogs/datastore");
    EXPECT_TRUE(testsupport::Exists(root_.Path("datalogs")));
    EXPECT_NE(Log().find("folder ./datalogs made"), std::string::npos);
    SetClock(kT);
    WriteDatastoreRec();
    EXPECT_EQ(ReadFile(root_.Path("datalogs/datastore")).size(), kDatastoreRecSize);
}

TEST_F(DatastoreTest, RequestsAndTheirMessages) {
    // There is no store file yet, so the request ends with a single message and no export.
    Export(10);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, "DATA UNAVAILABLE");
    EXPECT_EQ(g_shown[0].ticks, 65536u);
    ASSERT_TRUE(WriteFile(Nand("datastore"), StoreBytes(200, 1)));
    // Zero minutes is refused even though records are now there.
    Export(0);
    EXPECT_EQ(g_shown.back().text, "NO TIME SPECIFIED");
    EXPECT_EQ(g_shown.back().colour, 2);
    // Ten minutes at the substituted 5 s make 120 records, so the export takes 120 of the 200 in
    // the file.
    G_logInterval = 0;  // taken as 5 s
    Export(10);
    EXPECT_NE(Log().find("DATASTORE-> SD: 120 requested, 0 from datastore1 and 120 from datastore"),
              std::string::npos);
    EXPECT_EQ(Lines(ReadFile(Card())).size(), 2u + 120u);
    // No card: nothing starts.
    G_sdCard.state = 0;
    g_shown.clear();
    StartDatastoreToSD(10);
    EXPECT_EQ(G_datastore.exportActive, 0);
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(DatastoreTest, TwoFileExportTakesTheNewestOfBoth) {
    ASSERT_TRUE(WriteFile(Nand("datastore1"), StoreBytes(36000, 1)));
    ASSERT_TRUE(WriteFile(Nand("datastore"), StoreBytes(100, 2)));
    LogCfg("SENSORTEMP, 1\nAOA, 1\nRPM, 1\n");
    ReadLogCfgSD();
    // 100 minutes at 6 s are 1000 records. The current file gives all of its 100, and the other
    // 900 come from the end of the older file, which is written first so that the lines run from
    // old to new.
    G_logInterval = 6;
    Export(100);  // 1000 records
    EXPECT_NE(Log().find("DATASTORE-> SD: 1000 requested, 900 from datastore1 and 100 from datastore"),
              std::string::npos);
    const auto lines = Lines(ReadFile(Card()));
    ASSERT_EQ(lines.size(), 2u + 1000u);
    EXPECT_EQ(lines[2].substr(17), ", 351, 0, 1");    // old - 900 = 35100
    EXPECT_EQ(lines[901].substr(17), ", 359, 99, 1");  // old - 1 = 35999
    EXPECT_EQ(lines[902].substr(17), ", 0, 0, 2");     // current 0
    EXPECT_EQ(lines[1001].substr(17), ", 0, 99, 2");   // current 99
    // The spinner alternates while the export runs.
    int writing = 0;
    for (const Shown& s : g_shown)
        if (s.text.rfind(" Writing ", 0) == 0) {
            ++writing;
            // The spinner character stands just before a closing space. A text without that space
            // yields '?', which matches neither sign and fails the check.
            EXPECT_EQ(s.text.back() == ' ' ? s.text[s.text.size() - 2] : '?', writing % 2 ? '\\' : '/');
        }
    EXPECT_EQ(writing, 19);  // 18 steps of datastore1, the change of file, 1 step
}

TEST_F(DatastoreTest, AfterARotationTheOldFileAloneIsExported) {
    ASSERT_TRUE(WriteFile(Nand("datastore1"), StoreBytes(200, 1)));
    // An hour at 5 s asks for 720 records; the 200 that exist are exported and the request still
    // ends as done.
    Export(60);
    EXPECT_EQ(Lines(ReadFile(Card())).size(), 2u + 200u);
    EXPECT_EQ(g_shown.back().text, " Done, Please Shutdown Before Removing SD Card ");
}

// An earlier export of the same name stays whole until the new one is: the
// export grows under a temporary name, which a failure removes.
TEST_F(DatastoreTest, AnEarlierCardFileIsReplacedOnlyByAWholeExport) {
    ASSERT_TRUE(WriteFile(Nand("datastore1"), StoreBytes(200, 1)));
    StartDatastoreToSD(60);  // names the card file
    const std::string earlier = "earlier export\n";
    ASSERT_TRUE(WriteFile(Card(), earlier));
    // The second start begins the export afresh under the name that the first one set, where the
    // earlier file now lies.
    StartDatastoreToSD(60);
    // One step handles 50 of the 200 records, so the export is still unfinished when the files are
    // checked.
    ASSERT_GT(DatastoreToSDStep(50), 0);
    EXPECT_EQ(ReadFile(Card()), earlier);
    EXPECT_TRUE(Exists(Card() + ".tmp"));
    // The store goes away halfway: the export fails and the earlier file stays.
    ASSERT_EQ(::unlink(Nand("datastore1").c_str()), 0);
    EXPECT_EQ(DatastoreToSDStep(50), 0);
    EXPECT_EQ(G_datastore.exportActive, 0);
    EXPECT_EQ(ReadFile(Card()), earlier);
    EXPECT_FALSE(Exists(Card() + ".tmp"));

    // The store is put back to show that a failed export does not stand in the way of a later one.
    ASSERT_TRUE(WriteFile(Nand("datastore1"), StoreBytes(200, 1)));
    Export(60);
    EXPECT_EQ(Lines(ReadFile(Card())).size(), 2u + 200u);
    EXPECT_FALSE(Exists(Card() + ".tmp"));
}

TEST_F(DatastoreTest, ALargeStepStopsBeforeTheTextIsFull) {
    std::string all;
    // Two names precede those of the record columns, hence the shift by 2, which the values in
    // G_logExportCols have as well. Switching every column on makes the lines long, so the text
    // fills up early.
    for (int c = 0; c < kLogRecordColumns; ++c) all += std::string(G_logColumnNames[c + 2]) + ", 1\n";
    LogCfg(all);
    ReadLogCfgSD();
    ASSERT_TRUE(WriteFile(Nand("datastore"), StoreBytes(3000, 1)));
    StartDatastoreToSD(250);  // 3000 records
    int32_t first = DatastoreToSDStep(100000);
    EXPECT_LE(first, static_cast<int32_t>(kDatastoreTextSize));
    // The step must also use the room it has: it may stop only within the last 2048 bytes of the
    // text, not long before.
    EXPECT_GT(first, static_cast<int32_t>(kDatastoreTextSize) - 2048);
    EXPECT_EQ(G_datastore.exportActive, 1);
    while (G_datastore.exportActive) DatastoreToSDStep(100000);
    // The full count shows that no record was lost or written twice where one step stopped and the
    // next went on.
    EXPECT_EQ(Lines(ReadFile(Card())).size(), 2u + 3000u);
}

TEST_F(DatastoreTest, LogCfgKeysInAnyCaseWithinTheListsRoom) {
    // Only the value 1 switches a column on: the RPM line with 2 takes no place, and of the two HP
    // lines just one does.
    std::string text = "Unknown, 1\nrpm, 1\nRPM, 2\nTank_3, 1\nHP, 1.0\nHP, 1x\n";
    // More lines than the list has room for. A repeated key takes a new place each time, and the
    // last place is kept for the end mark.
    for (int i = 0; i < 100; ++i) text += "rPm, 1\n";
    LogCfg(text);
    ASSERT_EQ(ReadLogCfgSD(), 1);
    EXPECT_EQ(G_logExportCols[0], 2 + LOGCOL_RPM);
    EXPECT_EQ(G_logExportCols[1], 2 + LOGCOL_TANK_3);
    EXPECT_EQ(G_logExportCols[2], 2 + LOGCOL_HP);
    for (int i = 3; i < kLogExportColsRoom - 1; ++i) EXPECT_EQ(G_logExportCols[i], 2 + LOGCOL_RPM) << i;
    EXPECT_EQ(G_logExportCols[kLogExportColsRoom - 1], kLogExportEnd);
}

TEST_F(DatastoreTest, DefaultLogCfgFile) {
    // The engine columns that the default file switches on depend on this hook, which here reports
    // only two as fitted.
    G_datastoreHooks.engineColumnOn = [](int32_t c) { return c == LOGCOL_TANK_3 || c == LOGCOL_COOL_TEMP ? 1 : 0; };
    WriteLogCfgSD();
    ASSERT_EQ(ReadLogCfgSD(), 1);
    EXPECT_EQ(G_cfgNumPairs, 60);  // 64 columns but LAT_LWR, LON_LWR and the spares
    std::vector<int32_t> on;
    // Taking off the shift of 2 gives the column numbers again; the end mark closes the list.
    for (int i = 0; G_logExportCols[i] != kLogExportEnd; ++i) on.push_back(G_logExportCols[i] - 2);
    auto has = [&on](int32_t c) { return std::find(on.begin(), on.end(), c) != on.end(); };
    EXPECT_TRUE(has(LOGCOL_ALTITUDE));
    EXPECT_TRUE(has(LOGCOL_TANK_3));
    EXPECT_TRUE(has(LOGCOL_COOL_TEMP));
    // TANK_4, EGT_5 and CHT_6 are off because the hook returned 0 for them. LAT_LWR has no key of
    // its own, since it is written as part of LATITUDE.
    for (int32_t off : {LOGCOL_SENSORTEMP, LOGCOL_TIT_1, LOGCOL_TIT_2, LOGCOL_AOA, LOGCOL_AOA_WING_PSF,
                        LOGCOL_TANK_4, LOGCOL_EGT_5, LOGCOL_CHT_6, LOGCOL_LAT_LWR})
        EXPECT_FALSE(has(off)) << off;
}

}  // namespace
