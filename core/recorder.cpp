#include "core/recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "core/dispatch.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/run_mode.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/paths.h"

RECORDER_STATE G_recorder = {nullptr, nullptr, 1};
int32_t G_playbackSpeed = 0;

namespace {

constexpr int kBadRecordLogs = 5;
constexpr uint32_t kSlicePeriodTicks = 2293;        // 2293.76: whole ticks
constexpr uint32_t kSliceFractionHundredths = 76;   // and hundredths
int g_badRecordLogs = 0;
int g_skippedRecordLogs = 0;

static_assert(kRecorderMaxLength == static_cast<int32_t>(kRxBufSize), "a received datagram fits a record");

bool Elapsed(uint32_t now, uint32_t then, double ticks) { return static_cast<double>(now - then) > ticks; }

FILE* OpenStream(const char* path, const char* mode) {
    char mapped[512];
    PlatformPath(path, mapped, sizeof mapped);
    return fopen(mapped, mode);
}

bool Exists(const char* path) { return FileExists(path) != 0; }

void BuildPaths(int32_t num) {
    snprintf(G_recorder.dataPath, sizeof G_recorder.dataPath, "/media/card/QXBLOG%02d.DAT", static_cast<int>(num));
    snprintf(G_recorder.indexPath, sizeof G_recorder.indexPath, "/media/card/QXBPLOG%02d.DAT", static_cast<int>(num));
}

// The first number from fileNum on whose data file exists (or not).
int NextFileNum(bool wantExisting) {
    for (int k = 0; k < 100; ++k) {
        const int32_t num = (G_recorder.fileNum + k) % 100;
        BuildPaths(num);
        if (Exists(G_recorder.dataPath) == wantExisting) {
            G_recorder.fileNum = (num + 1) % 100;
            return 1;
        }
    }
    return 0;
}

void CloseStreams() {
    if (G_recorder.data != nullptr) fclose(G_recorder.data);
    if (G_recorder.index != nullptr) fclose(G_recorder.index);
    G_recorder.data = G_recorder.index = nullptr;
}

// The end of one recording: the next step opens the next one.
void EndRecording() {
    CloseStreams();
    G_recorder.offsetCount = G_recorder.offsetPos = 0;
    G_recorder.started = 0;
    G_recorder.lastOffset = 0;
}

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A slot that is the open socket of a display-link module.
bool IsModuleSocket(int32_t slot) {
    if (slot < 0 || slot >= kFileSlotCount || !FileIsOpen(slot) || (G_files[slot].flags & kFileUdp) == 0) return false;
    for (const MODULE_CFG& m : G_modules)
        if (m.sockSlot == slot) return true;
    return false;
}

void BadRecord(const char* what, long at, int32_t slot, int32_t length) {
    if (g_badRecordLogs++ < kBadRecordLogs)
        SysLog("PLAYBACK: %s in %s at %ld (slot %d, length %d): next recording\n", what, G_recorder.dataPath, at,
               static_cast<int>(slot), static_cast<int>(length));
}

void SkippedRecord(const char* what, long at, int32_t slot, int32_t length) {
    if (g_skippedRecordLogs++ < kBadRecordLogs)
        SysLog("PLAYBACK: %s in %s at %ld (slot %d, length %d): record skipped\n", what, G_recorder.dataPath, at,
               static_cast<int>(slot), static_cast<int>(length));
}

// Reads the next record and sends it; false when the recording must end here:
// its end, a cut record, or a length the recorder never writes. A record that
// cannot be sent in this run (its socket is not open here, the send fails)
// concerns that datagram only and is skipped.
bool ReplayRecord() {
    FILE* f = G_recorder.data;
    const long at = ftell(f);
    uint8_t header[kRecorderHeaderSize];
    const size_t got = fread(header, 1, sizeof header, f);
    if (got == 0) return false;  // the end of the data
    if (got < sizeof header) {
        BadRecord("cut record header", at, -1, -1);
        return false;
    }
    const int32_t length = static_cast<int32_t>(GetLe32(header + 4));
    const int32_t slot = static_cast<int32_t>(GetLe32(header + 8));
    if (length <= 0 || length > kRecorderMaxLength) {
        BadRecord("bad record length", at, slot, length);
        return false;
    }
    uint8_t datagram[kRecorderMaxLength];
    if (at + static_cast<long>(kRecorderHeaderSize) + length > G_recorder.dataSize ||
        fread(datagram, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length)) {
        BadRecord("cut record", at, slot, length);
        return false;
    }
    if (!IsModuleSocket(slot)) {
        SkippedRecord("record slot not a link socket", at, slot, length);
    } else if (FileBroadcast(slot, datagram, static_cast<size_t>(length)) == 0) {
        SkippedRecord("record not sent", at, slot, length);
    }
    return true;
}

}  // namespace

int NextRecordFileNum() { return NextFileNum(false); }
int NextPlaybackFileNum() { return NextFileNum(true); }

void RecorderClosePlayback() { CloseStreams(); }

void ResetRecorderState() {
    CloseStreams();
    G_recorder = RECORDER_STATE{};
    G_recorder.fileNum = 1;
    G_playbackSpeed = 0;
    g_badRecordLogs = 0;
    g_skippedRecordLogs = 0;
}

void OpenRecorderFiles() {
    RECORDER_STATE& r = G_recorder;
    if (r.full) return;
    const uint8_t mode = G_NVRam.systemMode;
    if (r.data != nullptr && r.index != nullptr) {
        if (mode == SYSMODE_RECORD && ftell(r.data) > kRecorderMaxBytes) r.full = 1;
        return;
    }
    CloseStreams();
    if (mode == SYSMODE_RECORD) {
        if (!NextRecordFileNum()) return;
        SysLog("INFO: Playback Record to %s Started\n", r.dataPath);
        r.data = OpenStream(r.dataPath, "wb");
        r.index = OpenStream(r.indexPath, "wb");
    } else if (mode == SYSMODE_PLAYBACK) {
        if (!NextPlaybackFileNum()) return;
        r.data = OpenStream(r.dataPath, "rb");
        r.index = OpenStream(r.indexPath, "rb");
        r.dataSize = 0;
        struct stat st {};
        if (r.data != nullptr && fstat(fileno(r.data), &st) == 0) r.dataSize = static_cast<long>(st.st_size);
        r.offsetCount = r.offsetPos = 0;
        r.started = 0;
        r.lastOffset = 0;
    } else {
        return;
    }
    if (r.data == nullptr || r.index == nullptr) {
        CloseStreams();
        return;
    }
    r.opened = 1;
}

bool RecordingPackets() {
    return G_NVRam.systemMode == SYSMODE_RECORD && G_enterCal == 0;
}

void RecordPacket(const uint8_t* data, int32_t length, uint32_t tick, int32_t slot) {
    if (G_NVRam.systemMode != SYSMODE_RECORD) return;
    OpenRecorderFiles();
    // Nothing longer than the dispatcher's receive buffer is handed over;
    // playback takes a longer length for a damaged file.
    if (G_recorder.data == nullptr || length <= 0 || length > kRecorderMaxLength || data == nullptr) return;
    uint8_t header[kRecorderHeaderSize];
    PutLe32(header, tick);
    PutLe32(header + 4, static_cast<uint32_t>(length));
    PutLe32(header + 8, static_cast<uint32_t>(slot));
    fwrite(header, 1, sizeof header, G_recorder.data);
    fwrite(data, 1, static_cast<size_t>(length), G_recorder.data);
}

void WriteRecorderIndex() {
    OpenRecorderFiles();
    RECORDER_STATE& r = G_recorder;
    if (r.data == nullptr || r.index == nullptr) return;
    const uint32_t now = GetNowTicks();
    if (!Elapsed(now, r.lastIndexTick, kRecorderSliceTicks)) return;
    r.lastIndexTick = now;
    uint8_t offset[4];
    PutLe32(offset, static_cast<uint32_t>(ftell(r.data)));
    fwrite(offset, 1, sizeof offset, r.index);
}

void NetPlaybackStep(int32_t) {
    RECORDER_STATE& r = G_recorder;
    const uint32_t now = GetNowTicks();
    if (Elapsed(now, r.periodTick, kRecorderSliceTicks)) {
        // Periods follow each other 2293.76 ticks apart, so a slow main-loop
        // pass delays one slice but not the ones after it; far behind (or at
        // the start) the next period begins now.
        if (now - r.periodTick > 2 * kSlicePeriodTicks) {
            r.periodTick = now;
            r.periodFraction = 0;
        } else {
            r.periodTick += kSlicePeriodTicks;
            r.periodFraction += kSliceFractionHundredths;
            if (r.periodFraction >= 100) {
                r.periodFraction -= 100;
                ++r.periodTick;
            }
        }
        r.stepsLeft = G_playbackSpeed + 1;
    }
    if (r.stepsLeft <= 0) return;
    OpenRecorderFiles();
    if (r.data == nullptr || r.index == nullptr) return;
    // The first step after the pair opened marks the start; playback begins
    // with the next one.
    if (!r.started) {
        r.started = 1;
        r.lastStepTick = now;
        return;
    }
    if (static_cast<double>(now - r.lastStepTick) < kRecorderStepTicks) return;
    r.lastStepTick = now;
    --r.stepsLeft;

    if (r.offsetPos >= r.offsetCount) {
        uint8_t raw[kRecorderIndexBuffer * 4];
        const size_t n = fread(raw, 4, kRecorderIndexBuffer, r.index);
        r.offsetCount = static_cast<int32_t>(n);
        r.offsetPos = 0;
        for (size_t i = 0; i < n; ++i) r.offsets[i] = GetLe32(raw + 4 * i);
    }
    // Either stream at its end: this recording is done.
    if (r.offsetCount == 0 || ftell(r.data) >= r.dataSize) {
        EndRecording();
        return;
    }
    const uint32_t offset = r.offsets[r.offsetPos++];
    if (offset < r.lastOffset) {
        BadRecord("index offset going backwards", static_cast<long>(offset), -1, -1);
        EndRecording();
        return;
    }
    r.lastOffset = offset;
    // Every record that starts before the slice's offset is sent with it, the
    // one that ends exactly there included.
    while (ftell(r.data) < static_cast<long>(offset)) {
        if (!ReplayRecord()) {
            EndRecording();
            return;
        }
    }
}

void ToggleRecordMode() {
    const uint8_t mode = G_NVRam.systemMode;
    if (mode == SYSMODE_NORMAL) {
        G_NVRam.systemMode = SYSMODE_RECORD;
    } else if (mode == SYSMODE_RECORD) {
        G_NVRam.systemMode = SYSMODE_NORMAL;
        CloseStreams();
        if (G_fileHooks.showMessage)
            G_fileHooks.showMessage(6, 320, 240, 163840, "PLAYBACK FILE WRITTEN TO CARD");
        sync();
    } else if (mode == SYSMODE_PLAYBACK) {
        EndRecording();
    }
}
