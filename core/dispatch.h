// The input dispatcher of the main loop and the background file copies.
//
// QXS_fileDispatch waits in one select over the FILE slots that ask for it
// (state open and option kFileNonblock), at most the platform's wait (100
// microseconds on the board, a few milliseconds on a PC: platform/dispatch_wait.h),
// reads what has arrived and hands it to each slot's receive callback, in slot
// order. A slot is added to the select set at most every 819 ticks (25 ms). On a
// PC a call with no slot due rests for the wait, but never past the moment the
// first slot falls due again.
//
// A background copy advances 1024 bytes per FileCopyStep; it writes to
// "<destination>.tmp" and renames that over the destination only when the
// whole file has been copied, so a failed copy never leaves a partial file.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kRxBufSize = 4096;
constexpr uint32_t kDispatchRearmTicks = 819;
constexpr int kDispatchDrainCycles = 50;
constexpr int kFileCopyJobs = 20;
constexpr int kFileCopyChunk = 1024;

// Receive buffer shared by the dispatcher and the copy jobs (main thread only).
extern uint8_t G_rxBuf[kRxBufSize];

// What the core's services need of the subsystems above them, which the
// program installs at start; a hook left empty means "none" (no message
// shown). The dispatcher drops this display's own datagrams (by the display
// link's address, G_netAddr) except in playback, and hands every datagram to
// the flight recorder in RECORD mode unless the set-up mode was asked for
// (RecordingPackets, core/recorder.h).
struct FILE_SERVICE_HOOKS {
    // On-screen message: box colour, x of the middle, y of the top, duration in ticks.
    void (*showMessage)(int32_t colour, int32_t x, int32_t y, uint32_t ticks, const char* text);
};
extern FILE_SERVICE_HOOKS G_fileHooks;

constexpr uint16_t kLinkAdsbPort = 50010;  // own datagrams on this port are kept

// Returns the number of reads and datagrams handled (0 when no slot was due).
int QXS_fileDispatch();

struct FILE_COPY_JOB {
    int32_t active;
    char srcPath[80];
    int32_t srcSlot;
    uint32_t copied;  // bytes copied, and the source offset of the next chunk
    uint32_t size;    // source size when the copy started
    char dstPath[80];
    int32_t dstSlot;
    int32_t chunks;
    int32_t spinner;
    uint32_t ticket;  // names this copy to FileCopyFollow (0: none)
    int32_t outcome;  // FILE_COPY_END, kept after the job ends until it is reused
};

// Where a followed copy stands.
enum FILE_COPY_END : int32_t { kCopyRunning = 0, kCopyWhole = 1, kCopyFailed = 2 };

extern FILE_COPY_JOB G_fileCopyJobs[kFileCopyJobs];

// A free job, cleared, with its two slots set; null when all 20 are active.
FILE_COPY_JOB* FileCopyAllocJob();
// 1 when the copy was started; 0 when no job was free or an open failed (then
// nothing was deleted or created). When it started and ticket is given, the
// copy's ticket (never 0) goes there for FileCopyFollow.
int FileCopyStart(const char* source, const char* destination, uint32_t* ticket = nullptr);
// How the copy of a ticket stands: running, ended whole (the destination
// replaced) or failed (the destination left as it was). A ticket that names
// no copy (0, or one whose job has since been reused) counts as failed: a
// caller that follows its copies polls far more often than 19 further copies
// can start, and never takes an unknown copy for a whole one.
int32_t FileCopyFollow(uint32_t ticket);
// One 1024-byte step of an active job (the periodic system task calls it once
// per main-loop pass for every active job).
void FileCopyStep(FILE_COPY_JOB* job);
