// Settings storage: two alternating CRC-checked copies, the choice at start,
// the recovery from the text export or the factory defaults, and power loss.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "core/cfgfile.h"
#include "core/crc.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

std::string RecordBytes(const NVRAM_RECORD& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

NVRAM_RECORD RecordFrom(const std::string& bytes) {
    NVRAM_RECORD r{};
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

uint32_t Le32(const std::string& bytes, size_t at) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

class NVRamStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        TickUseManualClock(5000);
        ResetNVRamState();
        mkdir(root_.Path("cfg").c_str(), 0755);
    }
    std::string Log() const { return testsupport::LogText(root_); }
    std::string Path(const char* p) { return root_.Path(p); }

    // A good copy: defaults, a marker volume, the write count, a valid CRC.
    void WriteCopy(const char* path, int32_t volume, uint32_t writeCount) {
        NVRAM_RECORD r{};
        std::memcpy(&G_NVRam, &r, sizeof r);
        SetNVRamDefaults();
        r = G_NVRam;
        r.clockMode = 10;
        r.masterVolume = volume;
        r.writeCount = writeCount;
        r.crc = CalcCrc32(&r, 969);
        ASSERT_TRUE(WriteFile(Path(path), RecordBytes(r)));
    }
    void FlipByte(const char* path, size_t at) {
        std::string bytes = ReadFile(Path(path));
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        ASSERT_TRUE(WriteFile(Path(path), bytes));
    }
    NVRAM_RECORD OnDisk(const char* path) { return RecordFrom(ReadFile(Path(path))); }

    TempRoot root_;
};

TEST_F(NVRamStoreTest, CrcCoversBytes0To968Only) {
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    WriteNVRam(1);
    for (const char* p : {"qxsnvram1", "qxsnvram2"}) {
        std::string bytes = ReadFile(Path(p));
        ASSERT_EQ(bytes.size(), 989u);
        EXPECT_EQ(Le32(bytes, 969), CalcCrc32(bytes.data(), 969)) << p;
    }
    struct Case {
        size_t flipped;
        bool valid;
    };
    for (Case c : {Case{0, false}, Case{500, false}, Case{968, false}, Case{969, false},
                   Case{973, true}, Case{980, true}, Case{988, true}}) {
        WriteCopy("qxsnvram1", 11, 41);
        WriteCopy("qxsnvram2", 22, 42);
        FlipByte("qxsnvram2", c.flipped);
        ReadNVRam();
        EXPECT_EQ(G_NVRamFiles.file[1].valid, c.valid ? 1 : 0) << c.flipped;
        EXPECT_EQ(+G_NVRam.masterVolume, c.valid ? 22 : 11) << c.flipped;
    }
}

TEST_F(NVRamStoreTest, StartLoadsTheNewestGoodCopy) {
    struct Case {
        const char* what;
        int64_t count1, count2;  // kMissing: no file
        int32_t volume;          // the copy expected: 11 first, 22 second
        int32_t next;
        uint32_t errorsAdded;
    };
    constexpr int64_t kMissing = -1000;
    const Case cases[] = {
        {"second newer", 41, 42, 22, 0, 0},
        {"first newer", 42, 41, 11, 1, 0},
        {"equal counts", 7, 7, 22, 0, 0},
        {"signed compare", -5, 3, 22, 0, 0},
        {"first missing", kMissing, 9, 22, 0, 1},
        {"second missing", 9, kMissing, 11, 1, 1},
    };
    for (const Case& c : cases) {
        unlink(Path("qxsnvram1").c_str());
        unlink(Path("qxsnvram2").c_str());
        if (c.count1 != kMissing) WriteCopy("qxsnvram1", 11, static_cast<uint32_t>(c.count1));
        if (c.count2 != kMissing) WriteCopy("qxsnvram2", 22, static_cast<uint32_t>(c.count2));
        std::string before = Log();
        ReadNVRam();
        EXPECT_EQ(+G_NVRam.masterVolume, c.volume) << c.what;
        EXPECT_EQ(G_NVRamFiles.next, c.next) << c.what;
        EXPECT_EQ(+G_NVRam.errorCount, c.errorsAdded) << c.what;
        char line[80];
        snprintf(line, sizeof line, "INFO: Reading NVRAM_%d writes:%d, errors:0\n", c.next,
                 static_cast<int>(c.volume == 11 ? c.count1 : c.count2));
        EXPECT_NE(Log().substr(before.size()).find(line), std::string::npos) << c.what << ": " << line;
    }
}

TEST_F(NVRamStoreTest, BothCopiesBadRestoresFromTheTextExport) {
    WriteCopy("qxsnvram1", 11, 41);
    WriteCopy("qxsnvram2", 22, 42);
    FlipByte("qxsnvram1", 100);
    FlipByte("qxsnvram2", 100);
    ASSERT_TRUE(WriteFile(Path("cfg/NVRAM.QXD"),
                          "SERIAL_NUM, 1234\nMAJOR_REL, 8\nMINOR_REL, 8\nBUG_FIX, 35\nMASTER_VOLUME, 33\n"
                          "DIM_PERCENT, 55\nTARGET_TYPE, 0\n"));
    ReadNVRam();
    EXPECT_NE(Log().find("ERROR: ReadNVRam() Bad CRCs, Restoring from file\n"), std::string::npos);
    EXPECT_EQ(Log().find("factory defaults"), std::string::npos);
    EXPECT_EQ(+G_NVRam.masterVolume, 33);
    EXPECT_EQ(+G_NVRam.serialNum, 1234u);
    EXPECT_EQ(+G_NVRam.dimLevel, 550);
    EXPECT_EQ(+G_NVRam.targetType, 1);
    EXPECT_EQ(+G_NVRam.knobFuncMask[0], 0xFFFFFFFFu);
    // The version as exported: the upgrade has nothing to do.
    EXPECT_EQ(+G_NVRam.majorRel, 8);
    EXPECT_EQ(+G_NVRam.minorRel, 8);
    EXPECT_EQ(+G_NVRam.bugFix, 35);
    // What the export does not hold starts from the factory defaults.
    EXPECT_EQ(+G_NVRam.screenConfig, 3);
    EXPECT_EQ(+G_NVRam.mapView, 0x40);
    EXPECT_EQ(G_NVRamFiles.next, 0);
    // Both copies were saved and are good again.
    for (const char* p : {"qxsnvram1", "qxsnvram2"}) {
        NVRAM_RECORD r = OnDisk(p);
        EXPECT_EQ(+r.crc, CalcCrc32(&r, 969)) << p;
        EXPECT_EQ(+r.masterVolume, 33) << p;
    }
}

TEST_F(NVRamStoreTest, FreshUnitWithoutExportGetsTheFactoryDefaultsAtTheCurrentVersion) {
    ReadNVRam();
    std::string log = Log();
    // A first start says so as information: nothing was damaged.
    EXPECT_NE(log.find("INFO: ReadNVRam() no settings yet, defaults used\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("ReadNV:"), std::string::npos) << log;  // the defaults pass the checks
    EXPECT_EQ(+G_NVRam.dimLevel, 1000);
    EXPECT_EQ(+G_NVRam.masterVolume, 80);
    EXPECT_EQ(+G_NVRam.clockMode, 10);
    // A rebuilt record is of the current version: no upgrade step runs.
    EXPECT_EQ(+G_NVRam.majorRel, 8);
    EXPECT_EQ(+G_NVRam.minorRel, 8);
    EXPECT_EQ(+G_NVRam.bugFix, 35);
    // ...yet with the values a unit of this version has always started with:
    // round dials, synthetic vision and terrain awareness, slip sensitivity 1,
    // the serial number 61000 without the old monitor settings.
    EXPECT_NE(G_NVRam.displayOpts & 0x08, 0);
    EXPECT_EQ(G_NVRam.svnFlags & 0x03, 0x03);
    EXPECT_EQ(+G_NVRam.svnTawsMinSpd, 100);
    EXPECT_EQ(+G_NVRam.slipSens, 1);
    EXPECT_EQ(+G_NVRam.serialNum, 61000u);
    EXPECT_EQ(log.find("Upgrading Version"), std::string::npos) << log;
    for (const char* p : {"qxsnvram1", "qxsnvram2"}) {
        NVRAM_RECORD r = OnDisk(p);
        EXPECT_EQ(+r.crc, CalcCrc32(&r, 969)) << p;
        EXPECT_EQ(+r.dimLevel, 1000) << p;
    }
}

TEST_F(NVRamStoreTest, UnchangedRecordIsNotWrittenAndAChangeReachesBothCopies) {
    WriteCopy("qxsnvram1", 11, 41);
    WriteCopy("qxsnvram2", 11, 41);
    ReadNVRam();  // equal counts: second loaded, next 0
    // The start-up checks changed the record (boot count), so both copies get it.
    WriteNVRam(0);
    WriteNVRam(0);
    EXPECT_EQ(+OnDisk("qxsnvram1").writeCount, 42u);
    EXPECT_EQ(+OnDisk("qxsnvram2").writeCount, 43u);
    WriteNVRam(0);
    EXPECT_EQ(+OnDisk("qxsnvram1").writeCount, 42u);
    EXPECT_EQ(+OnDisk("qxsnvram2").writeCount, 43u);

    G_NVRam.masterVolume = 60;
    TickAdvanceManual(100);
    WriteNVRam(0);
    EXPECT_EQ(+OnDisk("qxsnvram1").masterVolume, 60);
    EXPECT_EQ(+OnDisk("qxsnvram1").lastWriteTick, 5100u);
    EXPECT_EQ(+OnDisk("qxsnvram2").masterVolume, 11);
    WriteNVRam(0);
    EXPECT_EQ(+OnDisk("qxsnvram2").masterVolume, 60);
    WriteNVRam(0);
    EXPECT_EQ(+OnDisk("qxsnvram1").writeCount, 44u);
    EXPECT_EQ(+OnDisk("qxsnvram2").writeCount, 45u);
    EXPECT_EQ(+G_NVRam.writeCount, 45u);

    // A forced write without a change still writes both, one count apart.
    WriteNVRam(1);
    EXPECT_EQ(+G_NVRam.writeCount, 47u);
    NVRAM_RECORD a = OnDisk("qxsnvram1"), b = OnDisk("qxsnvram2");
    EXPECT_EQ(+a.writeCount, 46u);
    EXPECT_EQ(+b.writeCount, 47u);
    EXPECT_EQ(+a.crc, +b.crc);
    EXPECT_EQ(std::memcmp(&a, &b, 969), 0);
}

// Changed means: not what the next start would load (the newest copy).
TEST_F(NVRamStoreTest, ChangedComparesWithTheNewestCopy) {
    WriteCopy("qxsnvram1", 11, 41);
    WriteCopy("qxsnvram2", 11, 42);
    ReadNVRam();
    WriteNVRam(1);  // the start-up checks' changes saved
    EXPECT_EQ(NVRamChanged(), 0);
    G_NVRam.masterVolume = 60;
    EXPECT_EQ(NVRamChanged(), 1);
    WriteNVRam(0);
    EXPECT_EQ(NVRamChanged(), 0);
    // Back to what the older copy holds: still a change against the newest.
    G_NVRam.masterVolume = 11;
    EXPECT_EQ(NVRamChanged(), 1);
    WriteNVRam(1);
    ReadNVRam();
    EXPECT_EQ(+G_NVRam.masterVolume, 11);
}

TEST_F(NVRamStoreTest, FactoryResetSurvivesARestart) {
    WriteCopy("qxsnvram1", 11, 500);
    WriteCopy("qxsnvram2", 11, 501);
    ReadNVRam();
    G_NVRam.masterVolume = 5;
    WriteNVRam(1);
    SetNVRamDefaults();  // the admin page's reset, saved with an ordinary write
    WriteNVRam(0);
    ReadNVRam();
    EXPECT_EQ(+G_NVRam.masterVolume, 80);
}

TEST_F(NVRamStoreTest, WriteFailuresAreCountedAndUnopenableCopiesSkipped) {
    WriteCopy("qxsnvram1", 11, 41);
    WriteCopy("qxsnvram2", 11, 42);
    ReadNVRam();  // next 0
    const uint32_t errors = G_NVRam.errorCount;
    // A copy that accepts no data (a full device).
    ASSERT_EQ(unlink(Path("qxsnvram1").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", Path("qxsnvram1").c_str()), 0);
    G_NVRam.masterVolume = 12;
    WriteNVRam(0);
    EXPECT_EQ(+G_NVRam.errorCount, errors + 1);
    char line[80];
    snprintf(line, sizeof line, "ERROR: NVRAM(./qxsnvram1) bad write:%u\n", errors);
    EXPECT_NE(Log().find(line), std::string::npos) << Log();
    // The other copy still takes the change.
    WriteNVRam(0);
    EXPECT_EQ(+OnDisk("qxsnvram2").masterVolume, 12);

    // A copy that cannot be opened for writing is skipped without a count.
    ASSERT_EQ(unlink(Path("qxsnvram1").c_str()), 0);
    ASSERT_EQ(mkdir(Path("qxsnvram1").c_str(), 0755), 0);
    const uint32_t before = G_NVRam.errorCount;
    G_NVRam.masterVolume = 13;
    WriteNVRam(0);
    EXPECT_EQ(+G_NVRam.errorCount, before);
}

// A child that saves a changing record and its export in a loop is killed at
// random moments after its first completed save; every next start must find
// both copies and the export good, lacking at most the last change.
TEST_F(NVRamStoreTest, PowerLossLosesAtMostTheLastWrite) {
    SetNVRamDefaults();
    G_NVRam.todayDate = 0;
    WriteNVRam(1);
    ASSERT_GT(ExportNVRam(), 0);
    std::mt19937 rng(1234);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int32_t expected = 0;  // the last value known to be saved
    int rounds = 0;
    while (rounds < 60 && std::chrono::steady_clock::now() < deadline) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            ReadNVRam();  // a restart
            for (int i = 0; i < 1000000; ++i) {
                int32_t v = G_NVRam.todayDate + 1;
                G_NVRam.todayDate = v;
                WriteNVRam(0);
                ExportNVRam();
                if (write(fds[1], &v, sizeof v) != sizeof v) break;
            }
            _exit(0);
        }
        close(fds[1]);
        // The first completed save, then a kill at a random moment of the loop.
        int32_t v = 0, last = expected;
        pollfd pfd{fds[0], POLLIN, 0};
        const bool started = poll(&pfd, 1, 60000) == 1 && read(fds[0], &v, sizeof v) == sizeof v;
        if (started) last = v;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        while (read(fds[0], &v, sizeof v) == sizeof v) last = v;
        close(fds[0]);
        ASSERT_TRUE(started) << "round " << rounds << ": the child saved nothing within a minute";
        ++rounds;

        ReadNVRam();
        ASSERT_TRUE(G_NVRamFiles.file[0].valid && G_NVRamFiles.file[1].valid) << "round " << rounds;
        const int32_t loaded = G_NVRam.todayDate;
        ASSERT_TRUE(loaded == last || loaded == last + 1)
            << "round " << rounds << ": loaded " << loaded << ", last reported " << last;
        // The export is whole and at most one change behind the record.
        const NVRAM_RECORD record = G_NVRam;
        ASSERT_GT(LoadNVRamExport(), 0) << "round " << rounds;
        EXPECT_EQ(G_cfgNumPairs, kNVRamExportPairs) << "round " << rounds;
        const int32_t exported = G_NVRam.todayDate;
        ASSERT_TRUE(exported == loaded || exported + 1 == loaded)
            << "round " << rounds << ": exported " << exported << ", loaded " << loaded;
        G_NVRam = record;
        expected = loaded;
    }
    EXPECT_GE(rounds, 50);
    RecordProperty("rounds", rounds);
}

}  // namespace
