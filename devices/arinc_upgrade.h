// The ARINC adapter software load (set-up pages 51 and 56, below the files
// menu; the page is setup/arinc_upgrade_page.cpp): the page takes the
// adapter's port over at 19200 baud with the raw framer, wakes the boot
// loader with 'x' until it answers "B<digit>", checks the card's Intel HEX
// file whole, then sends it in blocks of 256 bytes, one block for each reply
// that leaves the flow on (XON), until the boot loader's '!'. Afterwards the
// port is given back and the adapter restarted ("x", "R").
#pragma once
#include <cstdint>

#include "devices/serial.h"

constexpr int32_t kArincUpgradeBlock = 256;
constexpr uint8_t kArincXon = 0x11, kArincXoff = 0x13, kArincDoneChar = '!';

// File states of the page.
constexpr int32_t kUpgradeFileNone = 0, kUpgradeNoPort = 1, kUpgradeUnreadable = 2, kUpgradeNotFound = 3,
                  kUpgradeNoCard = 4;

struct ARINC_UPGRADE_STATE {
    int32_t active;
    int32_t step;          // 0..6
    int32_t fileState;     // kUpgrade...
    int32_t port;          // the adapter's port, 5 none
    int32_t block;         // the G_Arinc block whose version is shown
    const char* fileName;  // "ARINC.HEX" or "ARINCTCAS.HEX"
    const char* path;
    // The port's settings before the page took it over.
    int32_t savedFunc, savedBaud;
    SerialFramerFn savedFramer;
    SerialParseFn savedParser;
    int32_t fileOpen;      // the file is open in the read slot
    long fileSize;
    long bytesSent;
    int32_t resume;        // the boot loader lets the flow go on
    int32_t counter;       // transfers started
    char version[9];       // the version shown, "??" until one is known
    char bootVersion[3];   // "B1"
};
extern ARINC_UPGRADE_STATE G_arincUpgrade;
void ResetArincUpgradeState();

// The page's operations (setup/arinc_upgrade_page.cpp, on each frame): Enter
// takes the port of the page's adapter over and starts the record afresh
// (kUpgradeNoPort without one); Step runs one step of the load; Start begins
// at step 0; Stop closes the file and goes back to step 0; Leave closes the
// file and gives the port back (unless the restart already did).
void ArincUpgradeEnter(int32_t page);
void ArincUpgradeStep();
void ArincUpgradeStart();
void ArincUpgradeStop();
void ArincUpgradeLeave();

// Scans a boot-loader reply in order: XOFF clears *resume, XON sets it, '!'
// clears it and ends the transfer (true). Other bytes are ignored.
bool ScanBootReply(const uint8_t* reply, int32_t length, int32_t* resume);
