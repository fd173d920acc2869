// The erase and copy-to-card actions of the system log.
#include <string>

#include "core/clock.h"
#include "core/sdcard.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;

class SysLogAdminTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        savedDate_ = G_dateTime;
        savedCard_ = G_sdCard.state;
    }
    void TearDown() override {
        G_dateTime = savedDate_;
        G_sdCard.state = savedCard_;
        FilesTest::TearDown();
    }
    static void SetDate(int year, int month, int day, int hour, int minute, int second) {
        G_dateTime.year = year;
        G_dateTime.month = month;
        G_dateTime.day = day;
        G_dateTime.hour = hour;
        G_dateTime.minute = minute;
        G_dateTime.second = second;
    }
    DATE_TIME savedDate_{};
    int32_t savedCard_ = 0;
};

TEST_F(SysLogAdminTest, EraseEmptiesTheRealLogAndNothingElse) {
    SysLog("INFO: an old line\n");
    ASSERT_TRUE(WriteFile(root_.Path("SYSLOG.QLS"), "other log"));
    ASSERT_TRUE(WriteFile(root_.Path("RAMLOG.QLS"), "ram log"));
    ASSERT_TRUE(WriteFile(root_.Path("logs/OTHER.QLS"), "other"));
    SetDate(2015, 11, 16, 14, 37, 5);
    EraseSysLogs();
    EXPECT_EQ(ReadFile(root_.Path(kSysLogPath)), "SysLogs Erased 11/16/2015 @ 14:37:05\n");
    EXPECT_EQ(ReadFile(root_.Path("SYSLOG.QLS")), "other log");
    EXPECT_EQ(ReadFile(root_.Path("RAMLOG.QLS")), "ram log");
    EXPECT_EQ(ReadFile(root_.Path("logs/OTHER.QLS")), "other");
}

TEST_F(SysLogAdminTest, CopyNeedsAReadyCard) {
    SysLog("INFO: line\n");
    const std::string before = Log();
    for (int32_t state : {0, 1}) {
        G_sdCard.state = state;
        CopySysLogToSD();
        EXPECT_EQ(Log(), before);
        for (const auto& j : G_fileCopyJobs) EXPECT_EQ(j.active, 0);
    }
}

TEST_F(SysLogAdminTest, CopyToTheCardUnderAnEightThreeName) {
    ASSERT_TRUE(PlatformMakeDirs("/media/card"));
    for (int i = 0; i < 300; ++i) SysLog("INFO: line %d of the log to copy\n", i);
    const std::string atStart = Log();
    G_sdCard.state = kSdCardReady;
    SetDate(2016, 1, 3, 9, 5, 0);
    CopySysLogToSD();
    FILE_COPY_JOB* job = nullptr;
    for (auto& j : G_fileCopyJobs)
        if (j.active) job = &j;
    ASSERT_NE(job, nullptr);
    EXPECT_STREQ(job->dstPath, "/media/card/60103090.QLS");
    for (int steps = 0; job->active && steps < 1000; ++steps) FileCopyStep(job);
    const std::string copy = ReadFile(root_.Path("/media/card/60103090.QLS"));
    // The log as it was when the copy started, its own start line included.
    EXPECT_EQ(copy.substr(0, atStart.size()), atStart);
    EXPECT_NE(copy.find("INFO: Copy SYSLOGS-> SD: /media/card/60103090.QLS...\n"), std::string::npos);
    EXPECT_LT(copy.size(), Log().size());
    EXPECT_NE(Log().find("INFO: File Copy Done: logs/SYSLOG.QLS to /media/card/60103090.QLS"), std::string::npos);
}
