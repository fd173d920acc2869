// The "Transfer Files" page of the set-up mode: backs up the configuration,
// calibration, settings and sound files from the unit (cfg/, sounds/) to the
// card and restores them, one file or one group a pass. A copy runs in the
// background; a restored file is reloaded, and its row shows DONE, only once
// its copy has ended whole. A copy that could not start or did not end whole
// shows FAILED and reloads nothing.
#pragma once
#include <cstdint>

// Row states, and their texts by state.
enum : int32_t {
    kTransferNone = 0,
    kTransferBackup = 1,
    kTransferRestore = 2,
    kTransferFailed = 3,
    kTransferDone = 4,
};
extern const char G_transferStateNames[5][16];

// Rows 1..23; rows 17..23 only in administrator mode.
constexpr int32_t kTransferRows = 23;
constexpr int32_t kTransferUserRows = 16;

// One copy between the unit and the card with its notice at (x, y) (right end)
// and its log line. mode 0 nothing (128), else the copy kind of SDCopyFile
// (card/card.h: kSdCopyToCard a backup to the card, kSdCopyFromCard a restore
// from the card, kSdDeleteOnUnit a deletion on the unit); unused is not looked
// at. Returns what SDCopyFile returns (0 on failure); a started copy's ticket
// goes to ticket.
int UserCalCopyFile(int32_t fileIndex, int32_t extIndex, int32_t mode, int32_t unused, int32_t x, int32_t y,
                    uint32_t* ticket = nullptr);

// One step of the user group / the calibration group in the direction of the
// row's state; returns the new step counter, 0 when the group has finished.
int32_t TransferUserGroupStep(int32_t row);
int32_t TransferCalGroupStep(int32_t row);

// The page's state, read by the tests.
struct TRANSFER_PAGE_STATE {
    int32_t row;                         // the cursor's row, 1..23
    int32_t cursorY;
    int32_t userGroup, calGroup;         // a group runs
    int32_t userStep, calStep;           // its step counter
    int32_t states[kTransferRows + 1];   // by row (index 0 unused)
};
const TRANSFER_PAGE_STATE& TransferPageState();
// Row 1 at the top, every state cleared, nothing followed.
void ResetTransferPageState();
