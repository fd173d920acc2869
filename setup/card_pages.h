// The set-up mode's pages of the SD card and the sounds: the card's listing
// (set-up page 50, under the files menu) and the sound test (set-up page 33).
#pragma once
#include <cstdint>

// The card's listing page (every frame).
void DrawSDCardDir(int32_t topY);
struct SD_LIST_POS {
    int32_t x, y;  // x -1: the columns are full
};
// Lists one directory from the scroll offset on, in columns from pos; returns
// where the next directory goes on. The offset is reduced by the entries skipped.
SD_LIST_POS ListSDDir(SD_LIST_POS pos, const char* dir, int32_t* offset);
// The listing's scroll offset (entries skipped, never negative) and file count.
extern int32_t G_sdListSkip;
extern int32_t G_sdFileCount;

// The sound test page of the set-up mode (every frame): plays each sound file
// found in turn, 5 s apart, with the alert output high for the first 2 s;
// the main knob sets the master volume in steps of 5.
void DrawSoundTest(int32_t topY);
// The sound test's list built again at the next call (tests).
void ResetSoundTest();
