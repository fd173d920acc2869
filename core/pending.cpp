// Placeholders for the parts of the core that are not built yet.
#include <cstdint>

#include "core/datastore.h"
#include "core/files.h"
#include "core/recorder.h"
#include "core/threads.h"
#include "core/tick.h"
#include "core/xfer.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/pending_calls.h"


// Flight recorder: nothing recorded or played back.
void NetPlaybackStep(int32_t) {}
void WriteRecorderIndex() {}
void RecorderClosePlayback() {}


// Flight recorder: playback at normal speed.
int32_t G_playbackSpeed = 0;
void ResetRecorderState() { G_playbackSpeed = 0; }
// Flight recorder: the record key only switches the mode (nothing recorded yet).
void ToggleRecordMode() {
    NotePendingCall("ToggleRecordMode");
    const uint8_t mode = G_NVRam.systemMode;
    if (mode == SYSMODE_NORMAL) G_NVRam.systemMode = SYSMODE_RECORD;
    if (mode == SYSMODE_RECORD) G_NVRam.systemMode = SYSMODE_NORMAL;
}
