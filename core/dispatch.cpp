// The input dispatcher and the background copy jobs.
#include "core/dispatch.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/clock.h"
#include "core/files.h"
#include "core/files_internal.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/recorder.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/counter.h"
#include "platform/dispatch_wait.h"
#include "platform/net.h"

uint8_t G_rxBuf[kRxBufSize];
FILE_SERVICE_HOOKS G_fileHooks;
FILE_COPY_JOB G_fileCopyJobs[kFileCopyJobs];

namespace {
constexpr int kLongDatagram = 1511;

bool g_polledBefore[kFileSlotCount];
// One counter for all of the dispatcher's warnings, for the whole run.
int g_dispatchWarnings = 0;
int g_nextCopyJob = 0;
uint32_t g_lastTicket = 0;

bool TakesPart(const FILE_SLOT& f) { return (f.flags & kFileOpen) && (f.flags & kFileNonblock) && f.fd > 0; }

// A slot armed in this call, with the descriptor it had when it was added: a
// callback may close or re-open a slot, and its old descriptor must then not
// be read (nor selected on) again.
struct Armed {
    int slot;
    int fd;
    bool inSet;
};

bool StillValid(const Armed& a) { return a.fd >= 0 && TakesPart(G_files[a.slot]) && G_files[a.slot].fd == a.fd; }

bool DropOwnDatagram(const FILE_SLOT& f) {
    const uint32_t own = G_netAddr.ownIp;
    if (own == 0 || f.peer.sin_addr.s_addr != own) return false;
    if (f.port == PlatformPort(kLinkAdsbPort)) return false;
    return G_NVRam.systemMode != SYSMODE_PLAYBACK;
}

// Reads one arrival of a socket slot into G_rxBuf. Returns the length to hand
// to the callback (0: nothing to hand), or -1 when the descriptor is to be
// left alone for the rest of this call.
int ReadSocket(int slot, uint32_t now, int* handled) {
    FILE_SLOT& f = G_files[slot];
    socklen_t plen = sizeof f.peer;
    ssize_t n = recvfrom(f.fd, G_rxBuf, kRxBufSize, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&f.peer), &plen);
    f.result = static_cast<int32_t>(n);
    if (n < 0) {
        f.err = errno;
        f.flags = kFileError;  // served again only after its owner opens it again
        if (g_dispatchWarnings++ <= 19)
            SysLog("FILE: UDP-Brdcst recvfrom error -- %s (%s)\n", f.name, strerror(f.err));
        return -1;
    }
    ++*handled;
    if (f.flags & kFileTcp) {
        // A stream has one peer; a read of 0 means that peer has closed.
        return n == 0 ? -1 : static_cast<int>(n);
    }
    if (DropOwnDatagram(f)) return 0;
    if (n > kLongDatagram && ++g_dispatchWarnings <= 9)
        SysLog("WARNING: Truncated packet recvd @%d bytes\n", static_cast<int>(n));
    if (RecordingPackets()) RecordPacket(G_rxBuf, static_cast<int32_t>(n), now, slot);
    return static_cast<int>(n);
}

// No slot due: where the platform wants it (a PC), the loop rests here for
// its wait, or until the first slot falls due again when that comes sooner.
// The manual clock of the tests does not move while resting: no rest then.
void RestWhenNothingDue(const PLATFORM_DISPATCH_WAIT& wait, uint32_t now) {
    if (!wait.idleWhenNothingDue || PlatformManualCounter()) return;
    long microseconds = wait.selectMicroseconds;
    for (int s = 0; s < kFileSlotCount; ++s) {
        const FILE_SLOT& f = G_files[s];
        if (!TakesPart(f) || f.fd >= FD_SETSIZE || !g_polledBefore[s]) continue;
        const uint32_t left = kDispatchRearmTicks + 1 - TicksSince(now, f.lastPoll);
        const long us = static_cast<long>((static_cast<uint64_t>(left) * 1000000u) / kTicksPerSecond);
        if (us < microseconds) microseconds = us;
    }
    if (microseconds <= 0) return;
    timeval timeout{0, microseconds};
    select(0, nullptr, nullptr, nullptr, &timeout);
}

int ReadDevice(int slot, int* handled) {
    int n = FileRead(slot, G_rxBuf, kRxBufSize);
    ++*handled;
    FILE_SLOT& f = G_files[slot];
    if (n == 0 && f.result == 0 && S_ISCHR(f.stat.st_mode)) {
        // A device that reads nothing when ready has hung up (a serial adapter
        // pulled, a pseudo-terminal's other side closed): served again only
        // after its owner opens it again.
        f.flags = kFileError;
        FileSlotFail(slot, "FILE: device hung up -- %s\n", f.name);
    }
    if (n == static_cast<int>(kRxBufSize) && ++g_dispatchWarnings <= 9)
        SysLog("WARNING: File Read (%s) Too big @%d bytes\n", G_files[slot].name, n);
    return n;
}
}  // namespace

int QXS_fileDispatch() {
    const PLATFORM_DISPATCH_WAIT wait = PlatformDispatchWait();
    timeval timeout{wait.selectMicroseconds / 1000000, wait.selectMicroseconds % 1000000};  // what is left after each select
    Armed armed[kFileSlotCount];
    int count = 0;
    const uint32_t now = GetNowTicks();
    for (int s = 0; s < kFileSlotCount; ++s) {
        FILE_SLOT& f = G_files[s];
        if (!TakesPart(f) || f.fd >= FD_SETSIZE) continue;
        if (g_polledBefore[s] && TicksSince(now, f.lastPoll) <= kDispatchRearmTicks) continue;
        g_polledBefore[s] = true;
        f.lastPoll = now;
        armed[count++] = Armed{s, f.fd, true};
    }
    if (count == 0) {
        RestWhenNothingDue(wait, now);
        return 0;
    }

    int handled = 0;
    for (int cycle = 0; cycle < kDispatchDrainCycles; ++cycle) {
        fd_set set;
        FD_ZERO(&set);
        int maxFd = -1;
        for (int i = 0; i < count; ++i) {
            if (!armed[i].inSet || !StillValid(armed[i])) {
                armed[i].inSet = false;
                continue;
            }
            FD_SET(armed[i].fd, &set);
            if (armed[i].fd > maxFd) maxFd = armed[i].fd;
        }
        if (maxFd < 0) return handled;
        int ready = select(maxFd + 1, &set, nullptr, nullptr, &timeout);
        if (ready < 0) {
            ++g_dispatchWarnings;
            continue;  // the same set again
        }
        if (ready == 0) return handled;
        for (int i = 0; i < count; ++i) {
            Armed& a = armed[i];
            if (!a.inSet) continue;
            // Only the descriptors ready now take part in the next cycle.
            a.inSet = FD_ISSET(a.fd, &set);
            if (!a.inSet || !StillValid(a)) continue;
            FILE_SLOT& f = G_files[a.slot];
            ++f.readyCount;
            int length;
            if (f.flags & (kFileTcp | kFileUdp)) {
                length = ReadSocket(a.slot, now, &handled);
                if (length < 0) a.inSet = false;
            } else {
                length = ReadDevice(a.slot, &handled);
                if (length <= 0) a.inSet = false;  // end of file: nothing more in this call
            }
            if (length > 0 && f.fpRead) f.fpRead(G_rxBuf, length);
        }
    }
    return handled;
}

// ---------------------------------------------------------------------------
// Background copy jobs

namespace {
constexpr uint32_t kMessageTicks = 32768;
constexpr uint32_t kDoneMessageTicks = 163840;
constexpr int32_t kColourInfo = 6;
constexpr int32_t kColourError = 2;

const char* TimeText() { return GetTimeString(4); }

void Show(int32_t colour, uint32_t ticks, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void Show(int32_t colour, uint32_t ticks, const char* fmt, ...) {
    if (G_fileHooks.showMessage == nullptr) return;
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    G_fileHooks.showMessage(colour, 320, 240, ticks, text);
}

// The name the copy is written to until it is complete.
bool TempName(const char* destination, char* out, size_t outSize) {
    constexpr char kSuffix[] = ".tmp";
    size_t n = strlen(destination);
    if (n + sizeof kSuffix > outSize) return false;
    memcpy(out, destination, n);
    memcpy(out + n, kSuffix, sizeof kSuffix);
    return true;
}

bool SlotOk(int slot) { return slot >= 0 && slot < kFileSlotCount; }

// Closes both slots of a job that is no longer active; the copy becomes the
// destination only when it is complete.
void EndJob(FILE_COPY_JOB* job, bool complete) {
    job->outcome = kCopyFailed;
    char tmp[80];
    TempName(job->dstPath, tmp, sizeof tmp);
    if (SlotOk(job->srcSlot)) FileClose(job->srcSlot);
    if (SlotOk(job->dstSlot)) {
        int fd = FileGetFd(job->dstSlot);
        if (fd >= 0 && fsync(fd) != 0) complete = false;
        if (!FileClose(job->dstSlot)) complete = false;
    }
    if (complete && RenameFile(tmp, job->dstPath)) {
        SysLog("INFO: File Copy Done: %s to %s wrote %d bytes @%s\n", job->srcPath, job->dstPath,
               static_cast<int>(job->size), TimeText());
        job->outcome = kCopyWhole;
        Show(kColourInfo, kDoneMessageTicks, " Done, Please Shutdown Before Removing SD Card ");
        return;
    }
    if (complete) {
        SysLog("INFO: File Copy Error: %s to %s rename error @%s\n", job->srcPath, job->dstPath, TimeText());
        Show(kColourError, kMessageTicks, " Copying %s to %s ERROR ", job->srcPath, job->dstPath);
    }
    DeleteFile(tmp);
}

// Ends a job after a failure (its log line is already written).
void StopJob(FILE_COPY_JOB* job) {
    job->active = 0;
    Show(kColourError, kMessageTicks, " Copying %s to %s ERROR ", job->srcPath, job->dstPath);
    EndJob(job, false);
}
}  // namespace

FILE_COPY_JOB* FileCopyAllocJob() {
    for (int k = 0; k < kFileCopyJobs; ++k) {
        int j = (g_nextCopyJob + k) % kFileCopyJobs;
        FILE_COPY_JOB& job = G_fileCopyJobs[j];
        if (job.active) continue;
        job = FILE_COPY_JOB{};
        job.srcSlot = kSlotCopyFirst + 2 * j;
        job.dstSlot = kSlotCopyFirst + 2 * j + 1;
        g_nextCopyJob = (j + 1) % kFileCopyJobs;
        return &job;
    }
    return nullptr;
}

int FileCopyStart(const char* source, const char* destination, uint32_t* ticket) {
    char tmp[80];
    if (source == nullptr || destination == nullptr || strlen(source) >= sizeof tmp ||
        !TempName(destination, tmp, sizeof tmp)) {
        SysLog("INFO: File Copy Error: %s to %s path too long @%s\n", source ? source : "",
               destination ? destination : "", TimeText());
        return 0;
    }
    FILE_COPY_JOB* job = FileCopyAllocJob();
    if (job == nullptr) return 0;
    snprintf(job->srcPath, sizeof job->srcPath, "%s", source);
    snprintf(job->dstPath, sizeof job->dstPath, "%s", destination);
    // The source first: a missing source leaves the destination as it was.
    if (!FileOpen(source, job->srcSlot, kFileRead, nullptr)) return 0;
    if (!FileOpen(tmp, job->dstSlot, kFileWrite | kFileTrunc, nullptr)) {
        FileClose(job->srcSlot);
        return 0;
    }
    job->size = static_cast<uint32_t>(FileSize(source));
    job->active = 1;
    if (++g_lastTicket == 0) g_lastTicket = 1;
    job->ticket = g_lastTicket;
    if (ticket != nullptr) *ticket = job->ticket;
    SysLog("INFO: File Copy %s to %s @%s\n", source, destination, TimeText());
    Show(kColourInfo, kMessageTicks, " Copying %s to %s /", source, destination);
    return 1;
}

int32_t FileCopyFollow(uint32_t ticket) {
    if (ticket == 0) return kCopyFailed;
    for (const FILE_COPY_JOB& job : G_fileCopyJobs)
        if (job.ticket == ticket) return job.active ? kCopyRunning : job.outcome;
    return kCopyFailed;
}

void FileCopyStep(FILE_COPY_JOB* job) {
    if (job == nullptr || !job->active) return;
    if (!SlotOk(job->srcSlot) || !SlotOk(job->dstSlot) || !FileSeek(job->srcSlot, static_cast<long>(job->copied))) {
        SysLog("INFO: File Copy Error: %s to %s seek error @%s\n", job->srcPath, job->dstPath, TimeText());
        StopJob(job);
        return;
    }
    if (job->copied < job->size) {
        // Only the bytes the source had at the start: a growing file (the log
        // being copied logs the copy itself) ends where it ended then.
        uint32_t want = job->size - job->copied;
        if (want > static_cast<uint32_t>(kFileCopyChunk)) want = kFileCopyChunk;
        int n = FileRead(job->srcSlot, G_rxBuf, want);
        if (n < 1 || n > kFileCopyChunk) {
            SysLog("INFO: File Copy Error: %s to %s read ret %d @%s\n", job->srcPath, job->dstPath, n, TimeText());
            StopJob(job);
            return;
        }
        int w = FileWrite(job->dstSlot, G_rxBuf, static_cast<size_t>(n));
        if (w <= 0) {
            SysLog("INFO: File Copy: %s to %s write ret%d @%s\n", job->srcPath, job->dstPath, w, TimeText());
            StopJob(job);
            return;
        }
        job->copied += static_cast<uint32_t>(w);  // a short write is made up by the next step
    }
    if (job->copied >= job->size) {
        job->active = 0;
        EndJob(job, true);
        return;
    }
    ++job->chunks;
    if (job->chunks % 10 == 0) {
        ++job->spinner;
        Show(kColourInfo, kMessageTicks, " Copying %s to %s %c ", job->srcPath, job->dstPath,
             (job->spinner & 1) ? '\\' : '/');
    }
}
