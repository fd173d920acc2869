// The SD card as the unit follows it: found at start, inserted and removed while
// the program runs (the map data files closed and the map database restarted),
// the copies between the card and the unit, the card's listing and the sound
// test of the set-up mode, and the screen shots. The card's record is core's
// (core/sdcard.h).
#pragma once
#include <cstdint>

// Called once at start: finds and mounts the card.
void InitSDCard();
// The card poll (every 200 ms and at start): takes over an inserted or removed card.
void PollSDCard();
// Polls that found the card mounted since the last removal.
extern int32_t G_sdPollCount;

// Copies a configuration or sound file between the unit and the card, or
// deletes the unit's file. kind 1 unit to card, 3 delete, any other card to
// unit. fileIndex/extIndex name the file by the configuration tables (extIndex
// 15: no extension; with fileIndex -1 the given name is used unchanged).
// Returns the copy start's or the deletion's result, 0 on failure. The copy
// runs on in the background: when ticket is given, a started copy's ticket
// goes there, for FileCopyFollow (core/dispatch.h) to tell when it ended.
int SDCopyFile(int32_t fileIndex, int32_t extIndex, int32_t kind, const char* name, uint32_t* ticket = nullptr);

// The card's listing page of the set-up mode (every frame).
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

// Saves the frame just drawn as "SSmmddnn.png" on the card, or in the working
// directory without one (numbered per day, 0..99).
void ScreenShot();

// The sound test page of the set-up mode (every frame): plays each sound file
// found in turn, 5 s apart, with the alert output high for the first 2 s;
// the main knob sets the master volume in steps of 5.
void DrawSoundTest(int32_t topY);
// The sound test's list built again at the next call (tests).
void ResetSoundTest();
