// Background copy jobs: 1024 bytes per step, written beside the destination
// and renamed over it only when complete.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {
struct Shown {
    int32_t colour;
    uint32_t ticks;
    std::string text;
};
std::vector<Shown> g_shown;

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}
}  // namespace

class FileCopyTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        g_shown.clear();
        G_fileHooks.showMessage = [](int32_t colour, int32_t x, int32_t y, uint32_t ticks, const char* text) {
            EXPECT_EQ(x, 320);
            EXPECT_EQ(y, 240);
            g_shown.push_back({colour, ticks, text});
        };
        // The clock at noon, local time: the copy jobs' log lines end with it.
        savedTime_ = G_dateTime;
        savedZone_ = G_timeZone;
        G_timeZone = 0;
        G_dateTime.hour = 12;
        G_dateTime.minute = 0;
        G_dateTime.second = 0;
        G_dateTime.tick = GetNowTicks();
        ASSERT_TRUE(PlatformMakeDirs("/media/card"));
    }
    void TearDown() override {
        G_dateTime = savedTime_;
        G_timeZone = savedZone_;
        FilesTest::TearDown();
    }
    DATE_TIME savedTime_{};
    int32_t savedZone_ = 0;
    // Steps the job until it stops; returns the number of steps.
    static int RunToEnd(FILE_COPY_JOB* job) {
        int steps = 0;
        while (job->active && steps < 100000) {
            FileCopyStep(job);
            ++steps;
        }
        return steps;
    }
    static FILE_COPY_JOB* ActiveJob() {
        for (auto& j : G_fileCopyJobs)
            if (j.active) return &j;
        return nullptr;
    }
};

TEST_F(FileCopyTest, A2500ByteFileTakesThreeStepsAndIsRenamedIntoPlaceWhenDone) {
    const std::string data = Pattern(2500);
    ASSERT_TRUE(WriteFile(root_.Path("cfg.bin"), data));
    ASSERT_TRUE(WriteFile(root_.Path("/media/card/CFG.BIN"), "old content"));
    ASSERT_EQ(FileCopyStart("cfg.bin", "/media/card/CFG.BIN"), 1);
    FILE_COPY_JOB* job = ActiveJob();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->size, 2500u);
    EXPECT_EQ(job->dstSlot, job->srcSlot + 1);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, " Copying cfg.bin to /media/card/CFG.BIN /");
    EXPECT_EQ(g_shown[0].colour, 6);

    std::vector<uint32_t> copied;
    while (job->active) {
        // Until the end the destination keeps its old content.
        EXPECT_EQ(ReadFile(root_.Path("/media/card/CFG.BIN")), "old content");
        FileCopyStep(job);
        copied.push_back(job->copied);
    }
    EXPECT_EQ(copied, (std::vector<uint32_t>{1024, 2048, 2500}));
    EXPECT_EQ(ReadFile(root_.Path("/media/card/CFG.BIN")), data);
    EXPECT_FALSE(Exists(root_.Path("/media/card/CFG.BIN.tmp")));
    EXPECT_EQ(FileIsOpen(job->srcSlot), 0);
    EXPECT_EQ(FileIsOpen(job->dstSlot), 0);
    std::string log = Log();
    EXPECT_NE(log.find("INFO: File Copy cfg.bin to /media/card/CFG.BIN @12:00:00.000\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: File Copy Done: cfg.bin to /media/card/CFG.BIN wrote 2500 bytes @12:00:00.000\n"),
              std::string::npos);
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[1].text, " Done, Please Shutdown Before Removing SD Card ");
    EXPECT_EQ(g_shown[1].ticks, 163840u);
}

TEST_F(FileCopyTest, ProgressSpinnerEveryTenthChunk) {
    ASSERT_TRUE(WriteFile(root_.Path("big.bin"), Pattern(25 * 1024)));
    ASSERT_EQ(FileCopyStart("big.bin", "/media/card/BIG.BIN"), 1);
    ASSERT_NE(ActiveJob(), nullptr);
    EXPECT_EQ(RunToEnd(ActiveJob()), 25);
    std::vector<std::string> texts;
    for (const Shown& s : g_shown) texts.push_back(s.text);
    EXPECT_EQ(texts, (std::vector<std::string>{" Copying big.bin to /media/card/BIG.BIN /",
                                               " Copying big.bin to /media/card/BIG.BIN \\ ",
                                               " Copying big.bin to /media/card/BIG.BIN / ",
                                               " Done, Please Shutdown Before Removing SD Card "}));
    EXPECT_EQ(ReadFile(root_.Path("/media/card/BIG.BIN")), Pattern(25 * 1024));
}

TEST_F(FileCopyTest, AMissingSourceDeletesNothing) {
    ASSERT_TRUE(WriteFile(root_.Path("/media/card/KEEP.BIN"), "keep"));
    EXPECT_EQ(FileCopyStart("none.bin", "/media/card/KEEP.BIN"), 0);
    EXPECT_EQ(ActiveJob(), nullptr);
    EXPECT_EQ(ReadFile(root_.Path("/media/card/KEEP.BIN")), "keep");
    EXPECT_FALSE(Exists(root_.Path("/media/card/KEEP.BIN.tmp")));
    // A destination folder that does not exist: the source slot is not left open.
    ASSERT_TRUE(WriteFile(root_.Path("src.bin"), "x"));
    EXPECT_EQ(FileCopyStart("src.bin", "/media/nocard/X.BIN"), 0);
    for (const auto& j : G_fileCopyJobs) EXPECT_EQ(FileIsOpen(j.srcSlot), 0);
}

TEST_F(FileCopyTest, ASourceThatShrinksStopsTheCopyAndLeavesNoPartialFile) {
    ASSERT_TRUE(WriteFile(root_.Path("shrink.bin"), Pattern(3000)));
    ASSERT_TRUE(WriteFile(root_.Path("/media/card/S.BIN"), "previous"));
    ASSERT_EQ(FileCopyStart("shrink.bin", "/media/card/S.BIN"), 1);
    FILE_COPY_JOB* job = ActiveJob();
    FileCopyStep(job);
    ASSERT_EQ(truncate(root_.Path("shrink.bin").c_str(), 1024), 0);
    FileCopyStep(job);
    EXPECT_EQ(job->active, 0);
    EXPECT_NE(Log().find("INFO: File Copy Error: shrink.bin to /media/card/S.BIN read ret 0 @12:00:00.000\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(g_shown.back().text, " Copying shrink.bin to /media/card/S.BIN ERROR ");
    EXPECT_EQ(g_shown.back().colour, 2);
    EXPECT_EQ(ReadFile(root_.Path("/media/card/S.BIN")), "previous");
    EXPECT_FALSE(Exists(root_.Path("/media/card/S.BIN.tmp")));
    EXPECT_EQ(FileIsOpen(job->srcSlot), 0);
    EXPECT_EQ(FileIsOpen(job->dstSlot), 0);
}

TEST_F(FileCopyTest, AnEmptySourceGivesAnEmptyCopy) {
    ASSERT_TRUE(WriteFile(root_.Path("empty.bin"), ""));
    ASSERT_EQ(FileCopyStart("empty.bin", "/media/card/E.BIN"), 1);
    EXPECT_EQ(RunToEnd(ActiveJob()), 1);
    EXPECT_TRUE(Exists(root_.Path("/media/card/E.BIN")));
    EXPECT_EQ(ReadFile(root_.Path("/media/card/E.BIN")), "");
}

TEST_F(FileCopyTest, TwentyJobsAtMostAndNothingTouchedWhenAllAreBusy) {
    ASSERT_TRUE(WriteFile(root_.Path("s.bin"), Pattern(5000)));
    for (int j = 0; j < kFileCopyJobs; ++j) {
        std::string dst = "/media/card/J" + std::to_string(j) + ".BIN";
        ASSERT_EQ(FileCopyStart("s.bin", dst.c_str()), 1) << j;
    }
    for (int j = 0; j < kFileCopyJobs; ++j) {
        EXPECT_EQ(G_fileCopyJobs[j].srcSlot, 42 + 2 * j);
        EXPECT_EQ(G_fileCopyJobs[j].dstSlot, 43 + 2 * j);
    }
    ASSERT_TRUE(WriteFile(root_.Path("/media/card/X.BIN"), "x"));
    EXPECT_EQ(FileCopyAllocJob(), nullptr);
    EXPECT_EQ(FileCopyStart("s.bin", "/media/card/X.BIN"), 0);
    EXPECT_EQ(ReadFile(root_.Path("/media/card/X.BIN")), "x");
    EXPECT_FALSE(Exists(root_.Path("/media/card/X.BIN.tmp")));
    for (auto& job : G_fileCopyJobs) RunToEnd(&job);
    for (int j = 0; j < kFileCopyJobs; ++j)
        EXPECT_EQ(ReadFile(root_.Path("/media/card/J" + std::to_string(j) + ".BIN")), Pattern(5000));
    EXPECT_NE(FileCopyAllocJob(), nullptr);
}

TEST_F(FileCopyTest, AFollowedCopyTellsWhenItEndedWholeOrFailed) {
    ASSERT_TRUE(WriteFile(root_.Path("whole.bin"), Pattern(2500)));
    ASSERT_TRUE(WriteFile(root_.Path("cut.bin"), Pattern(3000)));
    uint32_t whole = 0, cut = 0;
    ASSERT_EQ(FileCopyStart("whole.bin", "/media/card/W.BIN", &whole), 1);
    ASSERT_EQ(FileCopyStart("cut.bin", "/media/card/C.BIN", &cut), 1);
    ASSERT_NE(whole, 0u);
    ASSERT_NE(cut, whole);
    EXPECT_EQ(FileCopyFollow(whole), kCopyRunning);
    for (auto& j : G_fileCopyJobs)
        if (j.active) FileCopyStep(&j);
    ASSERT_EQ(truncate(root_.Path("cut.bin").c_str(), 1024), 0);
    for (auto& j : G_fileCopyJobs) RunToEnd(&j);
    EXPECT_EQ(FileCopyFollow(whole), kCopyWhole);
    EXPECT_EQ(FileCopyFollow(cut), kCopyFailed);
    EXPECT_EQ(ReadFile(root_.Path("/media/card/W.BIN")), Pattern(2500));

    // No ticket, and a copy that never started, name nothing that ended whole.
    uint32_t none = 77;
    EXPECT_EQ(FileCopyStart("absent.bin", "/media/card/A.BIN", &none), 0);
    EXPECT_EQ(none, 77u);
    EXPECT_EQ(FileCopyFollow(0), kCopyFailed);
    EXPECT_EQ(FileCopyFollow(cut + 1000), kCopyFailed);
}
