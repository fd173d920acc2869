#include "setup/aircraft_move.h"

#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/syslog.h"

namespace {
constexpr size_t kRecordMax = 1024;  // two board paths and their line ends

// Moves from to to when from is still there (a step a kill cut short).
void MoveIfThere(const char* from, const char* to) {
    if (FileExists(from)) RenameFile(from, to);
}
}  // namespace

int32_t MoveAircraftPair(const char* picture, const char* wbFile, int32_t lastStep) {
    char record[kRecordMax];
    const int n = snprintf(record, sizeof record, "%s\n%s\n", picture, wbFile);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof record ||
        !WriteFileAside(kAircraftMoveRecord, kSlotWrite, record, static_cast<size_t>(n))) {
        SysLog("ERROR: W&B move record %s not written\n", kAircraftMoveRecord);
        return 0;
    }
    if (lastStep >= kAircraftMovePicture) RenameFile(picture, kAircraftPicture);
    if (lastStep >= kAircraftMoveWbFile) RenameFile(wbFile, kAircraftWbFile);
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
    MoveIfThere(record, kAircraftPicture);
    MoveIfThere(wbFile, kAircraftWbFile);
    DeleteFile(kAircraftMoveRecord);
    SysLog("INFO: W&B aircraft files of an interrupted update put in place\n");
    return 1;
}
