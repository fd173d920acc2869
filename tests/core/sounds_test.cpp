// Sounds through the command queue to the fake command runner.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/cmdqueue.h"
#include "core/nvram.h"
#include "core/sounds.h"
#include "tests/core/files_fixture.h"
#include "tests/support/fake_runner.h"

using testsupport::FakeCommandRunner;
using testsupport::WaitReadable;

namespace {

// A pid that names no process any more: the runner's "played" sound is over.
pid_t GonePid() {
    pid_t p = fork();
    if (p == 0) _exit(0);
    waitpid(p, nullptr, 0);
    return p;
}

std::string Queued(const std::string& cmd) { return "QXEXEC " + std::to_string(getpid()) + " /bin/nice nice " + cmd; }

class SoundsTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ExecQueueInit();
        for (int id = 1; id <= kSoundCount; ++id) G_sounds[id] = SOUND_FILE{};
        runner_.AnswerPid(GonePid());
        MakeDir("sounds");
    }
    void TearDown() override {
        runner_.Stop();
        unsetenv("COCKPIT_PORT_OFFSET");
        FilesTest::TearDown();
    }
    void Install(const char* file) { ASSERT_TRUE(testsupport::WriteFile(root_.Path(std::string("sounds/") + file), "RIFF")); }
    // Plays and lets the queue take the runner's reply, so the next one goes at once.
    void Play(int id) {
        const size_t before = runner_.Lines().size();
        PlaySound(id);
        if (!runner_.WaitForLines(before + 1, 2000)) return;
        for (int pass = 0; pass < 20 && FileIsOpen(kSlotExec); ++pass) {
            if (!WaitReadable(FileGetFd(kSlotExec), 2000)) break;
            DispatchDue();
        }
    }
    FakeCommandRunner runner_;
};

TEST_F(SoundsTest, PlayedInOrderThroughTheQueue) {
    for (const char* f : {"OILTEMP.QSW", "BEEP.QSW", "APENGAGE.QSW"}) Install(f);
    for (int id : {11, 14, 20}) Play(id);
    const std::vector<std::string> want = {Queued("aplay -q /home/root/sounds/OILTEMP.QSW"),
                                           Queued("aplay -q /home/root/sounds/BEEP.QSW"),
                                           Queued("aplay -q /home/root/sounds/APENGAGE.QSW")};
    EXPECT_EQ(runner_.Lines(), want);
    EXPECT_NE(Log().find("INFO: Playing OILTEMP\n"), std::string::npos);
    EXPECT_NE(Log().find("INFO: Playing AP_ENGAGE\n"), std::string::npos);
}

TEST_F(SoundsTest, BadIdsAreLoggedNineTimesAndNeverPlayed) {
    for (int i = 0; i < 6; ++i) {
        PlaySound(0);
        PlaySound(21);
    }
    EXPECT_EQ(Count(Log(), "-- BAD ID\n"), 9u);
    EXPECT_NE(Log().find("ERROR: PlaySound(0) -- BAD ID\n"), std::string::npos);
    EXPECT_NE(Log().find("ERROR: PlaySound(21) -- BAD ID\n"), std::string::npos);
    EXPECT_EQ(runner_.Connections(), 0);
}

TEST_F(SoundsTest, MissingFileFallsBackToBeepOrSilence) {
    PlaySound(16);  // neither ALTITUDE nor BEEP: silence
    EXPECT_EQ(runner_.Connections(), 0);
    Install("BEEP.QSW");
    Play(16);
    Play(16);
    EXPECT_EQ(Count(Log(), "INFO: Sound ALTITUDE Using BEEP\n"), 1u);
    ASSERT_EQ(runner_.Lines().size(), 2u);
    EXPECT_EQ(runner_.Lines()[1], Queued("aplay -q /home/root/sounds/BEEP.QSW"));
    EXPECT_EQ(FindSoundFile(16), 0);
    EXPECT_NE(Log().find("INFO: Sound File /home/root/sounds/ALTITUDE.QSW Not Found\n"), std::string::npos);
    EXPECT_EQ(FindSoundFile(14), 1);
    EXPECT_EQ(FindSoundFile(21), 0);
}

TEST_F(SoundsTest, InitSoundsLimitsTheVolumeAndSetsTheMixer) {
    G_NVRam.masterVolume = 140;
    InitSounds();
    EXPECT_EQ(G_NVRam.masterVolume, 100);
    ASSERT_TRUE(runner_.WaitForLines(2, 2000));
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(runner_.Lines()[0], "QXEXEC " + pid + " /bin/amixer amixer -c0 set \"Output Mixer HiFi\" on");
    EXPECT_EQ(runner_.Lines()[1], "QXEXEC " + pid + " /bin/amixer amixer -c0 set Master 100%");
    G_NVRam.masterVolume = -3;
    InitSounds();
    EXPECT_EQ(G_NVRam.masterVolume, 0);
}

// The generator of the sound files: 20 distinct WAV tones, one per sound id.
TEST_F(SoundsTest, GeneratedSoundFilesAreDistinctWavTones) {
    const std::string gen = std::string(COCKPIT_BUILD_DIR) + "/tools/sound_gen";
    if (!testsupport::Exists(gen)) GTEST_SKIP() << "tools/sound_gen is not built";
    testsupport::ProcessResult r = testsupport::RunProcess({gen, root_.Path("sounds")}, {}, root_.home(), 60000);
    ASSERT_EQ(r.exitCode, 0);
    std::vector<std::string> seen;
    for (int id = 1; id <= kSoundCount; ++id) {
        ASSERT_EQ(FindSoundFile(id), 1) << id;
        const std::string wav = testsupport::ReadFile(root_.Path(G_sounds[id].path));
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        for (const std::string& other : seen) EXPECT_NE(other, wav) << id;
        seen.push_back(wav);
    }
}

}  // namespace
