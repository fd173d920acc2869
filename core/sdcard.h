// SD card: its state record, which every writer to the card tests, and the
// card services the settings upgrade uses. The card's coming and going, its
// copies and the screen shots are the card service's (card/card.h), its
// listing a page of the set-up mode (setup/card_pages.h).
#pragma once
#include <cstdint>

// 1 asks the next frame to save a screen shot; the frame clears it.
extern int32_t G_screenshotReq;

// Removes the stored screen files of the working directory (regular files
// matching "SCREEN*.QXB" or "SS*.QXB"); returns how many (settings upgrade).
int EraseScreenFiles();
// Starts the copy of the weight-and-balance definition from the card
// ("/media/card/WBDEF.QXZ", else "/media/card/qxs_install/WBDEF.QXZ") to
// cfg/WBDEF.QXZ; 0 when no file was found or the copy did not start. When
// ticket is given, a started copy's ticket goes there (FileCopyFollow).
int CopyWbDefFromSD(uint32_t* ticket = nullptr);

// The SD card: state 0 no card, 1 found and mounted at start, 2 mounted and
// ready on "/media/card". Every writer to the card tests for 2.
constexpr int32_t kSdCardReady = 2;
constexpr const char* kSdMountPoint = "/media/card";
struct SD_DEVICE {
    char sysPath[80];     // "/sys/block/mmcblk%d"
    char partition[80];   // "/dev/mmcblk%dp1"
    char mountPoint[80];  // "/media/card"
    char fsType[80];      // "vfat"
    int32_t mountFlags;   // 16: synchronous writes
    char options[80];     // "shortname=winnt"
};
struct SD_CARD_STATE {
    int32_t state;
    int32_t dev;  // the device record (0 or 1) that holds the card
    SD_DEVICE devices[2];
    uint8_t busy;  // a screen shot or the flight-data export runs
};
extern SD_CARD_STATE G_sdCard;
// Clears the record and fills both device records.
void SdResetDevices();
// No card, no screen shot asked for (tests).
void ResetSdCardState();
