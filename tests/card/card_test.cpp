// The SD card followed as it comes and goes (a card is present while
// "/sys/block/mmcblk0" exists under the test root), its copies and the screen
// shots.
#include <GLES2/gl2.h>
#include <png.h>

#include <string>
#include <vector>

#include "card/card.h"
#include "core/clock.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/sdcard.h"
#include "platform/paths.h"
#include "tests/ui/ui_fixture.h"

using uitest::UiTest;

namespace {

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class CardTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ResetCardState();
        G_mapFileState = G_vectorFileState = G_terrainFileState = 0;
        PlatformMakeDirs("/media/card");
        testsupport::MakeGpioPins(root_);
    }
    void Insert() { PlatformMakeDirs("/sys/block/mmcblk0"); }
    void Remove() { testsupport::RemoveTree(root_.Path("/sys/block/mmcblk0")); }
    std::string Log() const { return testsupport::LogText(root_); }
};

TEST_F(CardTest, BootWithoutCardThenInsertAndRemove) {
    InitSDCard();
    EXPECT_EQ(G_sdCard.state, 0);
    EXPECT_EQ(G_mapFileState, 4);
    EXPECT_EQ(G_vectorFileState + G_terrainFileState, 8);
    EXPECT_NE(Log().find("INFO: Init SD: No Card Detected\n"), std::string::npos);
    PollSDCard();
    EXPECT_EQ(Log().find("SD Card"), std::string::npos) << "no card, no change";

    EXPECT_EQ(G_sdCardNews.ready, 0);
    // Each mount that made the card ready tells the map database to start
    // again; the test takes the news after each poll, as the map's step does.
    int told = 0;
    const auto poll = [&told] {
        PollSDCard();
        told += G_sdCardNews.ready;
        G_sdCardNews.ready = 0;
    };
    Insert();
    poll();
    EXPECT_EQ(G_sdCard.state, kSdCardReady);
    EXPECT_NE(Log().find("SD Card Inserted, dev0\n"), std::string::npos);
    // The map data never load here: the card is mounted again at most four times.
    for (int i = 0; i < 20; ++i) poll();
    EXPECT_EQ(CountOf(Log(), "SD Card Inserted"), 5);
    EXPECT_EQ(G_sdCard.state, kSdCardReady);
    EXPECT_EQ(told, 5);

    Remove();
    for (int i = 0; i < 3; ++i) PollSDCard();
    EXPECT_EQ(G_sdCard.state, 0);
    EXPECT_EQ(CountOf(Log(), "SD Card Removed\n"), 1);
    EXPECT_EQ(G_mapFileState, 4);
}

TEST_F(CardTest, CardFoundAtStartIsTakenOverByTheFirstPoll) {
    // The map database is told of a ready card, except on the set-up mode's
    // menu page.
    for (int32_t page : {kPageStartup, kPageSetupSelect}) {
        SCOPED_TRACE(page);
        ResetSdCardState();
        Remove();
        testsupport::RemoveTree(root_.Path("/sys/block/mmcblk1"));
        PlatformMakeDirs("/sys/block/mmcblk1");
        G_pageId = page;
        InitSDCard();
        EXPECT_EQ(G_sdCard.state, 1);
        EXPECT_EQ(G_sdCard.dev, 1);
        EXPECT_NE(Log().find("INFO: Init SD: Card Detected, dev:1\n"), std::string::npos);
        G_sdCardNews.ready = 0;
        PollSDCard();
        EXPECT_EQ(G_sdCard.state, kSdCardReady);
        EXPECT_EQ(G_sdCardNews.ready, page == kPageSetupSelect ? 0 : 1);
    }
}

TEST_F(CardTest, CopyKinds) {
    InitSDCard();
    ASSERT_TRUE(MakeDir("cfg"));
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("cfg/ENGINE.QXD"), "x"));
    // A deletion on the unit needs no card.
    EXPECT_EQ(SDCopyFile(0, 0, kSdDeleteOnUnit, nullptr), 1);
    EXPECT_FALSE(testsupport::Exists(root_.Path("cfg/ENGINE.QXD")));
    // A copy to the card without a card.
    EXPECT_EQ(SDCopyFile(21, 2, kSdCopyToCard, nullptr), 0);
    EXPECT_NE(Log().find("NO SDCard\n"), std::string::npos);
    EXPECT_STREQ(G_msgRing[0].text, " NO SD CARD ");

    Insert();
    PollSDCard();
    ASSERT_EQ(G_sdCard.state, kSdCardReady);
    ASSERT_TRUE(MakeDir("sounds"));
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("sounds/AMPS.QSW"), "RIFF"));
    EXPECT_EQ(SDCopyFile(21, 2, kSdCopyToCard, nullptr), 1);
    for (int i = 0; i < 100; ++i)
        for (FILE_COPY_JOB& job : G_fileCopyJobs)
            if (job.active) FileCopyStep(&job);
    EXPECT_EQ(testsupport::ReadFile(root_.Path("/media/card/AMPS.QSW")), "RIFF");
    // A missing source; a name used unchanged.
    EXPECT_EQ(SDCopyFile(-1, 15, kSdCopyFromCard, "NOFILE.TXT"), 0);
    EXPECT_NE(Log().find("ERROR: File /media/card/NOFILE.TXT does not exist.\n"), std::string::npos);
}

struct Png {
    std::vector<uint8_t> rgb;
    bool Read(const std::string& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        return image.width == 640 && png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    }
};

TEST_F(CardTest, ScreenShotNumbersPerDay) {
    InitSDCard();  // no card: the working directory
    G_dateTime.month = 3;
    G_dateTime.day = 7;
    G_NVRam.shotStamp = 0;
    G_NVRam.shotCount = 0;
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ScreenShot();
    ScreenShot();
    EXPECT_TRUE(testsupport::Exists(root_.Path("SS030701.png")));
    EXPECT_TRUE(testsupport::Exists(root_.Path("SS030702.png")));
    EXPECT_NE(Log().find("INFO: Screen Shot ./SS030702.png copied to SD @"), std::string::npos);
    Png png;
    ASSERT_TRUE(png.Read(root_.Path("SS030701.png")));
    EXPECT_EQ(png.rgb[(240 * 640 + 320) * 3 + 1], 255);
    EXPECT_EQ(png.rgb[(240 * 640 + 320) * 3 + 0], 0);

    for (int i = 3; i <= 99; ++i) ScreenShot();
    ScreenShot();
    EXPECT_TRUE(testsupport::Exists(root_.Path("SS030700.png"))) << "after 99 comes 00";
    G_dateTime.day = 23;  // a day with its fifth bit set
    ScreenShot();
    EXPECT_TRUE(testsupport::Exists(root_.Path("SS032301.png")));
    ScreenShot();
    EXPECT_TRUE(testsupport::Exists(root_.Path("SS032302.png")));

    Insert();
    PollSDCard();
    ScreenShot();
    EXPECT_TRUE(testsupport::Exists(root_.Path("/media/card/SS032303.png")));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace
