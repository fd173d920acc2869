// The set-up mode's pages of the SD card and the sounds: the card's listing
// and the sound test.
#include <string>

#include "core/cmdqueue.h"
#include "core/files.h"
#include "core/sounds.h"
#include "panel/buttons.h"
#include "platform/paths.h"
#include "setup/card_pages.h"
#include "setup/setup.h"
#include "tests/ui/ui_fixture.h"

using uitest::UiTest;

namespace {

class CardPagesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        G_sdListSkip = 0;
        PlatformMakeDirs("/media/card");
        testsupport::MakeGpioPins(root_);
    }
    std::string Log() const { return testsupport::LogText(root_); }
};

TEST_F(CardPagesTest, ListingFillsTheColumnsAndStopsAtTheRightEdge) {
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

TEST_F(CardPagesTest, SoundTestPlaysEachFileWithTheOutputHighForTwoSeconds) {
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
