// The SD card followed as it comes and goes (a card is present while
// "/sys/block/mmcblk0" exists under the test root), its copies and listing,
// and the screen shots.
#include <GLES2/gl2.h>
#include <png.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cmdqueue.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/sounds.h"
#include "core/sdcard.h"
#include "map/map_page.h"
#include "panel/buttons.h"
#include "platform/paths.h"
#include "setup/setup.h"
#include "tests/ui/ui_fixture.h"
#include "ui/card.h"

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
        G_sdPollCount = 0;
        G_sdListSkip = 0;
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

    Insert();
    PollSDCard();
    EXPECT_EQ(G_sdCard.state, kSdCardReady);
    EXPECT_NE(Log().find("SD Card Inserted, dev0\n"), std::string::npos);
    // The map data never load here: the card is mounted again at most four times.
    for (int i = 0; i < 20; ++i) PollSDCard();
    EXPECT_EQ(CountOf(Log(), "SD Card Inserted"), 5);
    EXPECT_EQ(G_sdCard.state, kSdCardReady);

    Remove();
    for (int i = 0; i < 3; ++i) PollSDCard();
    EXPECT_EQ(G_sdCard.state, 0);
    EXPECT_EQ(CountOf(Log(), "SD Card Removed\n"), 1);
    EXPECT_EQ(G_mapFileState, 4);
}

TEST_F(CardTest, CardFoundAtStartIsTakenOverByTheFirstPoll) {
    PlatformMakeDirs("/sys/block/mmcblk1");
    InitSDCard();
    EXPECT_EQ(G_sdCard.state, 1);
    EXPECT_EQ(G_sdCard.dev, 1);
    EXPECT_NE(Log().find("INFO: Init SD: Card Detected, dev:1\n"), std::string::npos);
    PollSDCard();
    EXPECT_EQ(G_sdCard.state, kSdCardReady);
}

TEST_F(CardTest, CopyKinds) {
    InitSDCard();
    ASSERT_TRUE(MakeDir("cfg"));
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("cfg/ENGINE.QXD"), "x"));
    // Kind 3 needs no card.
    EXPECT_EQ(SDCopyFile(0, 0, 3, nullptr), 1);
    EXPECT_FALSE(testsupport::Exists(root_.Path("cfg/ENGINE.QXD")));
    // Kind 1 without a card.
    EXPECT_EQ(SDCopyFile(21, 2, 1, nullptr), 0);
    EXPECT_NE(Log().find("NO SDCard\n"), std::string::npos);
    EXPECT_STREQ(G_msgRing[0].text, " NO SD CARD ");

    Insert();
    PollSDCard();
    ASSERT_EQ(G_sdCard.state, kSdCardReady);
    ASSERT_TRUE(MakeDir("sounds"));
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("sounds/AMPS.QSW"), "RIFF"));
    EXPECT_EQ(SDCopyFile(21, 2, 1, nullptr), 1);
    for (int i = 0; i < 100; ++i)
        for (FILE_COPY_JOB& job : G_fileCopyJobs)
            if (job.active) FileCopyStep(&job);
    EXPECT_EQ(testsupport::ReadFile(root_.Path("/media/card/AMPS.QSW")), "RIFF");
    // A missing source; a name used unchanged.
    EXPECT_EQ(SDCopyFile(-1, 15, 2, "NOFILE.TXT"), 0);
    EXPECT_NE(Log().find("ERROR: File /media/card/NOFILE.TXT does not exist.\n"), std::string::npos);
}

TEST_F(CardTest, ListingFillsTheColumnsAndStopsAtTheRightEdge) {
    // Names of any length and characters; 400 entries fill more than the columns.
    for (int i = 0; i < 400; ++i) {
        std::string name = "/media/card/" + std::to_string(1000 + i) + std::string(i % 7 == 0 ? 200 : 3, 'x');
        if (i % 5 == 0) name += " %s %n";
        testsupport::WriteFile(root_.Path(name), "");
    }
    testsupport::WriteFile(root_.Path("/media/card/.hidden"), "");
    PlatformMakeDirs("/media/card/CHARTS");
    testsupport::WriteFile(root_.Path("/media/card/CHARTS/A.PNG"), "");
    G_sdFileCount = 0;
    int32_t skip = 0;
    SD_LIST_POS pos = ListSDDir({260, 170}, "/media/card", &skip);
    EXPECT_EQ(pos.x, -1);
    const SD_LIST_POS after = ListSDDir(pos, "/media/card/CHARTS", &skip);
    EXPECT_EQ(after.x, -1) << "nothing after a full listing";
    // An unreadable (missing) folder is skipped.
    const SD_LIST_POS missing = ListSDDir({260, 170}, "/media/card/install_qxs", &skip);
    EXPECT_EQ(missing.x, 260);
    EXPECT_EQ(missing.y, 170);

    // Scrolling past a whole directory skips it.
    skip = 1000;
    pos = ListSDDir({260, 170}, "/media/card", &skip);
    EXPECT_EQ(pos.x, 260);
    EXPECT_LT(skip, 1000);
    DrawSDCardDir(144);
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

TEST_F(CardTest, SoundTestPlaysEachFileWithTheOutputHighForTwoSeconds) {
    ASSERT_TRUE(MakeDir("sounds"));
    for (const char* f : {"sounds/VOLTS.QSW", "sounds/BEEP.QSW"}) testsupport::WriteFile(root_.Path(f), "RIFF");
    ResetSoundTest();
    ExecQueueInit();
    G_NVRam.masterVolume = 100;
    DrawSoundTest(50);
    EXPECT_EQ(G_pageId, 55);
    EXPECT_NE(Log().find("INFO: Sound Test, Loaded /home/root/sounds/BEEP.QSW, numSounds:2\n"), std::string::npos);
    EXPECT_NE(Log().find("INFO: Playing BEEP\n"), std::string::npos) << "the second entry first";
    EXPECT_EQ(testsupport::GpioText(root_, 181), "1");
    struct Step {
        double at;  // seconds since the first sound
        const char* gpio;
    };
    double t = 0;
    for (Step s : {Step{1.9, "1"}, Step{2.1, "0"}, Step{4.9, "0"}, Step{5.1, "1"}, Step{7.0, "1"}, Step{7.3, "0"}}) {
        TickAdvanceManual(static_cast<uint32_t>((s.at - t) * 32768));
        t = s.at;
        DrawSoundTest(50);
        EXPECT_EQ(testsupport::GpioText(root_, 181), s.gpio) << s.at;
    }
    EXPECT_NE(Log().find("INFO: Playing VOLTS\n"), std::string::npos);

    G_knobRight.detents = 1;
    DrawSoundTest(50);
    EXPECT_EQ(G_NVRam.masterVolume, 100);
    G_NVRam.masterVolume = 0;
    G_knobRight.detents = -1;
    DrawSoundTest(50);
    EXPECT_EQ(G_NVRam.masterVolume, 0);
    G_keyEvent = 1;
    DrawSoundTest(50);
    EXPECT_EQ(G_calPage, 0);
    EXPECT_EQ(G_keyEvent, 0);
}

}  // namespace
