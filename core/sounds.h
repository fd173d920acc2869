// The audio cues: 20 sound files under "/home/root/sounds", played by the
// command runner ("aplay -q <path>" through the queued command line), and the
// master volume set through the runner's mixer command.
#pragma once
#include <cstdint>

constexpr int kSoundCount = 20;
constexpr int32_t kSoundBeep = 14;
constexpr int32_t kSoundApDisengage = 19;
constexpr int32_t kSoundApEngage = 20;

struct SOUND_FILE {
    int32_t id;
    int32_t announced;  // 1 once the replacement by BEEP has been logged
    int32_t exists;     // 1 when FindSoundFile found the file
    char path[80];      // "/home/root/sounds/<file>"
};
// By sound id; record 0 is not used.
extern SOUND_FILE G_sounds[kSoundCount + 1];
// Names of the sound ids 0 ("NONE") to 20, for log lines.
extern const char G_soundNames[kSoundCount + 1][16];

// Makes the sounds folder, limits the master volume and sets the mixer.
void InitSounds();
// Looks the id's file up (1..20); 1 when it exists.
int FindSoundFile(int32_t id);
// Starts sound 1..20 and returns at once: 1 handed to the runner, else 0.
// A missing file plays BEEP in its place, when BEEP exists.
int PlaySound(int32_t id);
