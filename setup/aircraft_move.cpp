#include "setup/aircraft_move.h"

#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/syslog.h"

namespace {
constexpr size_t kRecordMax = 1024;  // two board paths and their line ends

// Moves from to to; false, with a line in the log, when the file system
// refuses (the record then stays for the next start).
bool Move(const char* from, const char* to) {
    if (RenameFile(from, to)) return true;
    SysLog("ERROR: W&B %s not moved to %s, kept for the next start\n", from, to);
    return false;
}

// Moves from to to when from is still there (a step a kill cut short).
bool MoveIfThere(const char* from, const char* to) { return !FileExists(from) || Move(from, to); }
}  // namespace

int32_t MoveAircraftPair(const char* picture, const char* wbFile, int32_t lastStep) {
    char record[kRecordMax];
    const int n = snprintf(record, sizeof record, "%s\n%s\n", picture, wbFile);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof record ||
        !WriteFileAside(kAircraftMoveRecord, kSlotWrite, record, static_cast<size_t>(n))) {
        SysLog("ERROR: W&B move record %s not written\n", kAircraftMoveRecord);
        return 0;
    }
    // A refused move ends here with the record kept: the next start completes
    // the pair, and the weight-and-balance file does not move without its
    // picture.
    if (lastStep >= kAircraftMovePicture && !Move(picture, kAircraftPicture)) return 1;
    if (lastStep >= kAircraftMoveWbFile && !Move(wbFile, kAircraftWbFile)) return 1;
    if (lastStep >= kAircraftMoveDone) DeleteFile(kAircraftMoveRecord);
    return 1;
}

int32_t CompleteAircraftMove() {
    if (!FileExists(kAircraftMoveRecord)) return 0;
    char record[kRecordMax] = {};
    const int n = ReadWholeFile(kAircraftMoveRecord, kFileRead, record, sizeof record - 1);
    char* wbFile = n > 0 ? strchr(record, '\n') : nullptr;
    char* end = wbFile != nullptr ? strchr(wbFile + 1, '\n') : nullptr;
    if (end == nullptr) {
        // Written aside and renamed, so never seen in part; anything else is
        // not ours to act on.
        SysLog("ERROR: W&B move record %s unreadable, removed\n", kAircraftMoveRecord);
        DeleteFile(kAircraftMoveRecord);
        return 0;
    }
    *wbFile++ = '\0';
    *end = '\0';
    // Refused again: the record stays, and a later start tries once more.
    if (!MoveIfThere(record, kAircraftPicture) || !MoveIfThere(wbFile, kAircraftWbFile)) return 1;
    DeleteFile(kAircraftMoveRecord);
    SysLog("INFO: W&B aircraft files of an interrupted update put in place\n");
    return 1;
}
