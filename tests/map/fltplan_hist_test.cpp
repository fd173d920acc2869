// The waypoint history: the ring of 32 identifiers, the file image it writes
// and what a damaged file does.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "core/syslog.h"
#include "mapdata/flight_plans.h"
#include "tests/support/test_support.h"

namespace {

class FltHist : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        std::filesystem::create_directories(root_.Path("/home/root/map"));
        ResetFltHistState();
    }
    void TearDown() override { ResetFltHistState(); }
    static FLT_PLAN_WP Wp(const char* ident, int32_t alt) {
        FLT_PLAN_WP w{};
        FltPlanWpInit(&w);
        std::memcpy(w.ident, ident, std::min<size_t>(std::strlen(ident), sizeof w.ident));
        w.alt = alt;
        w.lat = 11681000;
        w.lon = -18633000;
        w.seqFlags = 0x0B;
        w.vnavFlags = 0x61;
        w.rwyFlags = 0x65;
        w.setFlags = 0x1B;
        w.crossBefore = 5.0f;
        w.pathAngle = 3.0f;
        return w;
    }
    std::string File() const { return testsupport::ReadFile(root_.Path("/home/root/map/fphist")); }
    void WriteImage(const FLT_HIST& h) {
        ASSERT_TRUE(testsupport::WriteFile(root_.Path("/home/root/map/fphist"),
                                           std::string(reinterpret_cast<const char*>(&h), sizeof h)));
        ResetFltHistState();
    }
    testsupport::TempRoot root_;
};

TEST_F(FltHist, StoreWritesTheWholeImageAndFindGivesTheEntryBack) {
    const FLT_PLAN_WP w = Wp("KBML", 2161);
    ASSERT_EQ(FltPlanHistSave(&w), 1);
    const std::string file = File();
    ASSERT_EQ(file.size(), 1416u);
    // newest 0, next 1, then entry 0 field by field at its fixed offsets.
    int32_t words[2];
    std::memcpy(words, file.data(), 8);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 1);
    const char* e = file.data() + 8;
    EXPECT_EQ(std::string(e, 8), std::string("KBML\0\0\0\0", 8));
    int32_t alt, lat, lon;
    float cross, angle;
    std::memcpy(&alt, e + 8, 4);
    std::memcpy(&lat, e + 12, 4);
    std::memcpy(&lon, e + 16, 4);
    std::memcpy(&cross, e + 24, 4);
    std::memcpy(&angle, e + 28, 4);
    EXPECT_EQ(alt, 2161);
    EXPECT_EQ(lat, 11681000);
    EXPECT_EQ(lon, -18633000);
    EXPECT_EQ(std::string(e + 20, 4), "\x0B\x61\x65\x1B");
    EXPECT_EQ(cross, 5.0f);
    EXPECT_EQ(angle, 3.0f);
    EXPECT_EQ(std::string(e + 32, 12), std::string(12, '\0'));
    // The free entries: no identifier, no altitude.
    std::memcpy(&alt, file.data() + 8 + 44 + 8, 4);
    EXPECT_EQ(alt, kFltAltNone);

    // A fresh start reads it back on first use; other waypoint fields stay.
    ResetFltHistState();
    FLT_PLAN_WP out{};
    out.legDist = 7.5f;
    ASSERT_EQ(FltPlanHistFind("KBML", 8, &out), 1);
    EXPECT_EQ(out.alt, 2161);
    EXPECT_EQ(out.setFlags, 0x1B);
    EXPECT_EQ(out.pathAngle, 3.0f);
    EXPECT_EQ(out.legDist, 7.5f);
    EXPECT_EQ(FltPlanHistFind("KLEB", 8, &out), 0);
    EXPECT_EQ(out.alt, kFltAltNone);  // initialised when nothing is found
    EXPECT_EQ(FltPlanHistFind(nullptr, 8, &out), 0);
    EXPECT_EQ(FltPlanHistSave(nullptr), 0);
}

TEST_F(FltHist, RingUpdatesInPlaceFreesDuplicatesAndOverwritesTheOldestNew) {
    // Two entries of one identifier (as an older file may hold): a store
    // updates the first found from newest and frees the other.
    FLT_HIST h{};
    for (FLT_HIST_ENTRY& e : h.entries) FltHistEntryInit(&e);
    const FLT_PLAN_WP a = Wp("KLEB", 1600);
    FltHistEntryFromWp(&h.entries[3], &a);
    FltHistEntryFromWp(&h.entries[7], &a);
    h.newest = 5;
    h.next = 8;
    WriteImage(h);
    const FLT_PLAN_WP a2 = Wp("KLEB", 3000);
    ASSERT_EQ(FltPlanHistSave(&a2), 1);
    EXPECT_EQ(G_fltHist.newest, 7);
    EXPECT_EQ(G_fltHist.entries[7].alt, 3000);
    EXPECT_EQ(G_fltHist.entries[3].ident[0], '\0');
    EXPECT_EQ(G_fltHist.next, 8);  // no new entry taken
    EXPECT_NE(testsupport::LogText(root_).find("DEBUG: Found Dups in Flt Plan history file <KLEB>"),
              std::string::npos);

    // A look-up moves newest; the next new identifier still goes to next.
    FLT_PLAN_WP out{};
    const FLT_PLAN_WP b = Wp("KHIE", 1270);
    ASSERT_EQ(FltPlanHistSave(&b), 1);
    EXPECT_EQ(G_fltHist.newest, 8);
    ASSERT_EQ(FltPlanHistFind("KLEB", 8, &out), 1);
    EXPECT_EQ(G_fltHist.newest, 7);
    const FLT_PLAN_WP c = Wp("K1P1", 500);
    ASSERT_EQ(FltPlanHistSave(&c), 1);
    EXPECT_EQ(G_fltHist.newest, 9);
    EXPECT_EQ(G_fltHist.next, 10);

    // 32 further new identifiers: the ring wraps and the 33rd new one since
    // KHIE takes KHIE's entry, however recently KHIE was looked up.
    ASSERT_EQ(FltPlanHistFind("KHIE", 8, &out), 1);
    for (int i = 0; i < 31; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "W%03d", i);
        const FLT_PLAN_WP w = Wp(id, 1000 + i);
        ASSERT_EQ(FltPlanHistSave(&w), 1);
    }
    EXPECT_EQ(G_fltHist.next, 9);
    EXPECT_STREQ(G_fltHist.entries[8].ident, "W030");
    EXPECT_EQ(FltPlanHistFind("KHIE", 8, &out), 0);
    EXPECT_EQ(FltPlanHistFind("K1P1", 8, &out), 1);
}

TEST_F(FltHist, LookUpComparesOverTheGivenLength) {
    const FLT_PLAN_WP w = Wp("KBMLX", 900);
    ASSERT_EQ(FltPlanHistSave(&w), 1);
    FLT_PLAN_WP out{};
    EXPECT_EQ(FltPlanHistFind("KBML", 8, &out), 0);
    EXPECT_EQ(FltPlanHistFind("KBML", 4, &out), 1);
    EXPECT_EQ(out.alt, 900);
}

TEST_F(FltHist, DamagedFilesLeaveAUsableHistory) {
    const FLT_PLAN_WP good = Wp("KBML", 2161);
    struct Case {
        const char* name;
        int32_t newest, next;
        bool nanCross;
        bool keepsKbml;
        const char* logged;
    } cases[] = {
        {"newest beyond the ring", 32, 1, false, false, "WARNING: FP Hist bad index newest:32 next:1"},
        {"negative next", 0, -5, false, false, "WARNING: FP Hist bad index newest:0 next:-5"},
        {"non-finite crossing distance", 0, 2, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FLT_HIST h{};
        for (FLT_HIST_ENTRY& e : h.entries) FltHistEntryInit(&e);
        FltHistEntryFromWp(&h.entries[0], &good);
        FLT_PLAN_WP bad = Wp("KLEB", 1600);
        if (c.nanCross) bad.crossBefore = std::numeric_limits<float>::quiet_NaN();
        FltHistEntryFromWp(&h.entries[1], &bad);
        // An identifier filling all 8 bytes, unterminated.
        const FLT_PLAN_WP full = Wp("ABCDEFGH", 700);
        FltHistEntryFromWp(&h.entries[2], &full);
        h.newest = c.newest;
        h.next = c.next;
        WriteImage(h);
        FLT_PLAN_WP out{};
        EXPECT_EQ(FltPlanHistFind("KBML", 8, &out), c.keepsKbml ? 1 : 0);
        EXPECT_EQ(FltPlanHistFind("KLEB", 8, &out), 0);
        EXPECT_GE(G_fltHist.newest, 0);
        EXPECT_LT(G_fltHist.newest, 32);
        if (c.logged != nullptr) {
            EXPECT_NE(testsupport::LogText(root_).find(c.logged), std::string::npos);
        }
        // A store after the load still lands inside the ring and the file.
        ASSERT_EQ(FltPlanHistSave(&good), 1);
        EXPECT_EQ(File().size(), 1416u);
    }
    EXPECT_NE(testsupport::LogText(root_).find("INFO: FP Hist:2 ABCDEFGH, 700"), std::string::npos);
}

TEST_F(FltHist, MissingAndShortFiles) {
    FLT_PLAN_WP out{};
    EXPECT_EQ(FltPlanHistFind("KBML", 8, &out), 0);  // no file: empty
    EXPECT_EQ(testsupport::LogText(root_).find("FP Hist file"), std::string::npos) << "a missing file is no fault";
    // A short file fills what it holds: both indexes and half an entry.
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("/home/root/map/fphist"), std::string("\x03\0\0\0\x04\0\0\0KB", 10)));
    ResetFltHistState();
    EXPECT_EQ(FltPlanHistFind("KB", 2, &out), 1);
    EXPECT_EQ(out.alt, kFltAltNone);  // the rest of the entry stays as cleared
    EXPECT_EQ(G_fltHist.next, 4);
    EXPECT_NE(testsupport::LogText(root_).find("WARNING: FP Hist file /home/root/map/fphist unreadable: 10 of 1416 bytes"),
              std::string::npos)
            << testsupport::LogText(root_);
    // The map folder gone: the store fails but the memory keeps the waypoint.
    std::filesystem::remove_all(root_.Path("/home/root/map"));
    const FLT_PLAN_WP w = Wp("KLEB", 1600);
    EXPECT_EQ(FltPlanHistSave(&w), 0);
    EXPECT_EQ(FltPlanHistFind("KLEB", 8, &out), 1);
}

// The files a history load can meet: each that is not a whole image says so
// in the log, and the history stays usable.
TEST_F(FltHist, UnreadableFilesAreLogged) {
    const FLT_PLAN_WP good = Wp("KBML", 2161);
    ASSERT_EQ(FltPlanHistSave(&good), 1);
    const std::string whole = File();
    const std::string path = root_.Path("/home/root/map/fphist");
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* logged;  // null: no warning
        int keepsKbml;
    } cases[] = {
        {"whole", [&] { testsupport::WriteFile(path, whole); }, nullptr, 1},
        {"empty", [&] { testsupport::WriteFile(path, ""); }, "unreadable: 0 of 1416 bytes", 0},
        {"cut in the first entry", [&] { testsupport::WriteFile(path, whole.substr(0, 30)); },
         "unreadable: 30 of 1416 bytes", 1},
        {"a folder in its place",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         "WARNING: FP Hist file /home/root/map/fphist unreadable", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        c.make();
        ResetFltHistState();
        const size_t from = testsupport::LogText(root_).size();
        FLT_PLAN_WP out{};
        EXPECT_EQ(FltPlanHistFind("KBML", 8, &out), c.keepsKbml);
        const std::string log = testsupport::LogText(root_).substr(from);
        if (c.logged == nullptr) {
            EXPECT_EQ(log.find("FP Hist file"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
    }
}

// A store killed after it truncated the file it writes (the process may
// write nothing more: its file size limit is 0) leaves the old history whole,
// and the next start loads it.
TEST_F(FltHist, StoreKilledAfterTheTruncateKeepsTheOldHistory) {
    const FLT_PLAN_WP kbml = Wp("KBML", 2161);
    ASSERT_EQ(FltPlanHistSave(&kbml), 1);
    const std::string before = File();
    ASSERT_EQ(before.size(), 1416u);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        const FLT_PLAN_WP kleb = Wp("KLEB", 1600);
        FltPlanHistSave(&kleb);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the store ran to its end: status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(File(), before);
    ResetFltHistState();  // the next start
    FLT_PLAN_WP out{};
    ASSERT_EQ(FltPlanHistFind("KBML", 8, &out), 1);
    EXPECT_EQ(out.alt, 2161);
    EXPECT_EQ(FltPlanHistFind("KLEB", 8, &out), 0);
    // The next store replaces the file (and the piece the kill left beside it).
    const FLT_PLAN_WP kleb = Wp("KLEB", 1600);
    ASSERT_EQ(FltPlanHistSave(&kleb), 1);
    ResetFltHistState();
    EXPECT_EQ(FltPlanHistFind("KLEB", 8, &out), 1);
    EXPECT_EQ(FltPlanHistFind("KBML", 8, &out), 1);
}

}  // namespace
