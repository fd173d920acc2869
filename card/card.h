// The SD card as the unit follows it: found at start, inserted and removed while
// the program runs (the map data files closed, and the map database told to
// start again from a new card), the copies between the card and the unit, and
// the screen shots. The card's record is core's (core/sdcard.h); its listing
// and the sound test are pages of the set-up mode (setup/card_pages.h).
#pragma once
#include <cstdint>

// Called once at start: finds and mounts the card.
void InitSDCard();
// The card poll (every 200 ms and at start): takes over an inserted or removed card.
void PollSDCard();
// Polls that found the card mounted since the last removal.
extern int32_t G_sdPollCount;

// What the card service tells the layers above. ready is set when a card
// became ready while the set-up mode's menu page (kPageSetupSelect) was not
// shown; the map database clears it on its step and starts again from the
// card (MapTakeCardNews, mapdata/mapdb.h).
struct SD_CARD_NEWS {
    int32_t ready;  // 1: a ready card the map has not taken yet
};
extern SD_CARD_NEWS G_sdCardNews;
// The poll count and the news back to their start (tests).
void ResetCardState();

// The copy kinds of SDCopyFile.
enum SdCopyKind : int32_t {
    kSdCopyToCard = 1,    // the unit's file to the card
    kSdCopyFromCard = 2,  // the card's file to the unit (any kind not named here acts so)
    kSdDeleteOnUnit = 3,  // the unit's file deleted; needs no card
};

// Copies a configuration or sound file between the unit and the card, or
// deletes the unit's file, by its kind (SdCopyKind). fileIndex/extIndex name
// the file by the configuration tables (extIndex 15: no extension; with
// fileIndex -1 the given name is used unchanged). Returns the copy start's or
// the deletion's result, 0 on failure. The copy runs on in the background:
// when ticket is given, a started copy's ticket goes there, for
// FileCopyFollow (core/dispatch.h) to tell when it ended.
int SDCopyFile(int32_t fileIndex, int32_t extIndex, int32_t kind, const char* name, uint32_t* ticket = nullptr);

// Saves the frame just drawn as "SSmmddnn.png" on the card, or in the working
// directory without one (numbered per day, 0..99).
void ScreenShot();
