// The card services of the core: the screen files erased by pattern, the
// weight-and-balance copy from the card.
#include <sys/stat.h>

#include <string>

#include "core/dispatch.h"
#include "core/files.h"
#include "core/sdcard.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"

namespace {

class SdCardTest : public FilesTest {};

// Mended: the two names are patterns over the working directory; taken
// literally they named no file.
TEST_F(SdCardTest, ScreenFilesAreErasedByPattern) {
    for (const char* f : {"SCREEN1.QXB", "SCREEN.QXB", "SS0307.QXB", "SS.QXB", "OTHER.QXB", "SS0307.png", "xSS1.QXB"})
        ASSERT_TRUE(testsupport::WriteFile(root_.Path(f), "x")) << f;
    ASSERT_EQ(mkdir(root_.Path("SSDIR.QXB").c_str(), 0755), 0);
    EXPECT_EQ(EraseScreenFiles(), 4);
    for (const char* gone : {"SCREEN1.QXB", "SCREEN.QXB", "SS0307.QXB", "SS.QXB"})
        EXPECT_FALSE(testsupport::Exists(root_.Path(gone))) << gone;
    for (const char* kept : {"OTHER.QXB", "SS0307.png", "xSS1.QXB", "SSDIR.QXB"})
        EXPECT_TRUE(testsupport::Exists(root_.Path(kept))) << kept;
    EXPECT_NE(Log().find("INFO: Erased 4 screen files\n"), std::string::npos);
}

TEST_F(SdCardTest, WeightAndBalanceFromTheCardOrItsInstallFolder) {
    EXPECT_EQ(CopyWbDefFromSD(), 0);
    PlatformMakeDirs("/media/card/qxs_install");
    PlatformMakeDirs("/home/root/cfg");
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("/media/card/qxs_install/WBDEF.QXZ"), "install"));
    ASSERT_EQ(CopyWbDefFromSD(), 1);
    for (int i = 0; i < 50; ++i)
        for (FILE_COPY_JOB& job : G_fileCopyJobs)
            if (job.active) FileCopyStep(&job);
    EXPECT_EQ(testsupport::ReadFile(root_.Path("cfg/WBDEF.QXZ")), "install");
}

}  // namespace
