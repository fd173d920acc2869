// Weather server processes: start through a supervisor thread, PID line over a
// named pipe, watch until the server ends, bounded stop.
#include "weather/wx_servers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/clock.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/spawn.h"
#include "weather/wxstate.h"

namespace {

// Starts, watches and stops the XM and FIS-B weather server processes with the same code, a
// WX_SERVER record holding what differs between them. A start function kills any old server,
// raises the running flag, writes the command text and starts a thread. That thread creates the
// pipe, launches the program and polls the pipe for its PID line; once five seconds have passed it
// also checks that the process still exists. Running flags and pids live in G_Wx and are shared
// between threads, so each access here goes through WxServerField.
constexpr uint32_t kPidWaitTicks = 163840;  // 5 s for the PID line
constexpr int kArgCount = 8;
constexpr int kArgSize = 41;                // 40 characters and the terminator

struct WX_SERVER {
    uint32_t threadId;
    const char* program;
    const char* processName;
    const char* fifo;
    const char* name;          // first token of its PID line
    const char* marker;        // what marks a PID line
    const char* pidLog;
    const char* endLog;
    const char* createError;
    const char* openError;
    const char* killLog;
    // Accessors to the fields in G_Wx, so that the shared functions can update either server's
    // state without knowing which one they serve.
    int32_t& (*running)();
    int32_t& (*pid)();
    char command[64];          // the start's command text, the thread's data
};

WX_SERVER g_xm = {
    THREAD_XMWX_SERV, kXmServerProgram, kXmServerName, kXmServerFifo, "satwxd", "satwxd PID ",
    "INFO: XM Server PID:%d\n", "INFO: Closing XM Server connection\n", "ERROR: Cannot create xmfifo\n",
    "ERROR: Cannot open xmfifo, <%s>\n", "INFO: Killing XMWX Server pid:%d\n",
    []() -> int32_t& { return G_Wx.xmRunning; }, []() -> int32_t& { return G_Wx.xmPid; }, {},
};
WX_SERVER g_fisb = {
    THREAD_ADSB_SERV, kFisbServerProgram, kFisbServerName, kFisbServerFifo, "uatwxd", "uatwxd PID ",
    "INFO: FISB Server PID:%d\n", "INFO: Closing FISB Server connection\n", "ERROR: Cannot create fisbLogfifo\n",
    "ERROR: Cannot open fisbfifo, <%s>\n", "INFO: Killing FIS-B Server pid:%d\n",
    []() -> int32_t& { return G_Wx.fisbRunning; }, []() -> int32_t& { return G_Wx.fisbPid; }, {},
};

void SleepSecond() {
    timespec ts{1, 0};
    // An interrupted nanosleep writes the time left back into ts, so the loop sleeps only the
    // remainder and a signal does not shorten the second.
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

// Takes a PID line's pid: sets the running flag and the pid, logs it; returns
// the pid or 0.
int32_t TakePidLine(WX_SERVER& s, const char* text, size_t length) {
    int32_t pid = 0;
    // A refused line returns before anything is stored, so a stray line leaves the previous flag
    // and pid as they were.
    if (!WX_ParsePidLine(text, length, s.name, &pid)) return 0;
    WxServerField(s.running()).store(1);
    WxServerField(s.pid()).store(pid);
    SysLog(s.pidLog, pid);
    return pid;
}

// Gone: no stat file, or ended and waiting to be reaped.
bool ServerGone(int32_t pid) {
    char stat[64];
    snprintf(stat, sizeof stat, "/proc/%d/stat", pid);
    return access(stat, F_OK) != 0 || !ProcessAlive(pid);
}

void* ServerThread(THREAD_SLOT* slot, WX_SERVER& s) {
    SetThreadRunning(slot);
    if (&s == &g_fisb) SysLog("INFO: Starting uatwxd\n");

    // The argument vector: the program, the display pid, the time offset and
    // what else the command text holds.
    char args[kArgCount][kArgSize] = {};
    char* argv[kArgCount + 1] = {};
    {
        // A copy, because strtok_r writes terminators into the text it splits and the command must
        // stay whole.
        char text[sizeof s.command];
        snprintf(text, sizeof text, "%s", slot != nullptr && slot->data != nullptr
                                              ? static_cast<const char*>(slot->data) : s.command);
        int n = 0;
        char* save = nullptr;
        // Stops at seven arguments, so argv always ends in a null pointer. For example
        // "./satwxd.QXE 812 D" becomes "./satwxd.QXE", "812", "0", "D"; a token longer than 40
        // characters is cut.
        for (char* tok = strtok_r(text, " ", &save); tok != nullptr && n < kArgCount - 1;
             tok = strtok_r(nullptr, " ", &save)) {
            snprintf(args[n], kArgSize, "%s", tok);
            argv[n] = args[n];
            ++n;
            if (n == 2) {  // the time offset follows the display pid
                snprintf(args[n], kArgSize, "%lu", 0ul);
                argv[n] = args[n];
                ++n;
            }
        }
    }

    char fifo[512];
    PlatformPath(s.fifo, fifo, sizeof fifo);
    // mkfifo fails when the name already exists, so a pipe left by an earlier run has to go first.
    // The new pipe is made before the program starts, so that the server finds it there.
    unlink(fifo);
    if (mkfifo(fifo, 0666) != 0) {
        SysLog("%s", s.createError);
        ClearThreadRunning(slot);
        return nullptr;
    }
    chmod(fifo, 0666);  // whatever the umask: the server may run as another user

    char program[512];
    PlatformPath(s.program, program, sizeof program);
    // A failed start does not end the thread here: no PID line arrives, and the loop below gives
    // up after the wait.
    if (PlatformStartProgram(program, argv) < 0) SysLog("ERROR: Could not fork\n");

    BlockingDelay(32);
    const uint32_t start = GetNowTicks();
    // O_NONBLOCK lets the open succeed before the server has opened its end, and keeps each read
    // from stalling the loop. O_CLOEXEC keeps the descriptor out of programs executed later.
    const int fd = open(fifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SysLog(s.openError, strerror(errno));
        ClearThreadRunning(slot);
        return nullptr;
    }
    int32_t pid = 0;
    for (;;) {
        char buf[128];
        const ssize_t n = read(fd, buf, sizeof buf);
        // No writer gives 0 and an empty pipe gives -1; both just mean trying again in a second.
        if (n > 0) {
            const int32_t got = TakePidLine(s, buf, static_cast<size_t>(n));
            if (got > 0) pid = got;
        }
        // start is never reset, so after the first five seconds this holds on each round and the
        // process is checked about once a second. A pid that arrives early is stored at once but
        // not checked until then.
        if (TicksSince(GetNowTicks(), start) > kPidWaitTicks) {
            if (pid <= 0) {
                SysLog("%s", s.endLog);
                break;
            }
            if (ServerGone(pid)) {
                WxServerField(s.pid()).store(0);
                SysLog("%s", s.endLog);
                break;
            }
        }
        SleepSecond();
    }
    close(fd);
    ClearThreadRunning(slot);
    return nullptr;
}

void KillServer(WX_SERVER& s) {
    // Looked up by process name rather than by the stored pid, so a server whose PID line was
    // never read is stopped too.
    int pid = FindProcess(s.processName);
    if (pid != 0) {
        SysLog(s.killLog, pid);
        // A bounded stop: a server that ignores SIGTERM must not hold up the
        // main loop.
        for (int round = 0; round < kServerStopRounds && pid != 0; ++round) {
            if (kill(pid, SIGTERM) != 0) SysLog("WARNING: Kill returned <%s>\n", strerror(errno));
            WaitProcessGone(pid, kServerStopWaitMs);
            pid = FindProcess(s.processName);
        }
        if (pid != 0) {
            kill(pid, SIGKILL);
            WaitProcessGone(pid, kServerStopWaitMs);
            SysLog("WARNING: %s pid:%d ignored SIGTERM, sent SIGKILL\n", s.processName, pid);
        }
    }
    // Cleared even when no process was found, so a start must raise its running flag after the
    // kill, not before.
    WxServerField(s.running()).store(0);
    WxServerField(s.pid()).store(0);
}

}  // namespace

int WX_ParsePidLine(const char* text, size_t length, const char* server, int32_t* pid) {
    if (text == nullptr || server == nullptr || pid == nullptr) return 0;
    char line[129];
    // Longer text is cut to 128 characters, which still holds a full read of the supervisor's
    // buffer.
    const size_t n = length < sizeof line - 1 ? length : sizeof line - 1;
    memcpy(line, text, n);
    line[n] = '\0';
    char* save = nullptr;
    const char* name = strtok_r(line, " \n", &save);
    const char* word = strtok_r(nullptr, " \n", &save);
    const char* number = strtok_r(nullptr, " \n", &save);
    if (name == nullptr || word == nullptr || number == nullptr) return 0;
    if (strcmp(name, server) != 0 || strcmp(word, "PID") != 0) return 0;
    // A decimal pid only: no sign, nothing after the digits, no more than
    // the kernel can give.
    int64_t value = 0;
    for (const char* p = number; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        // Checked after each digit, so a long run of digits is refused before value can overflow:
        // "4194304" passes, "4194305" does not.
        if (value > kMaxServerPid) return 0;
    }
    if (value <= 0) return 0;
    *pid = static_cast<int32_t>(value);
    return 1;
}

void* WX_XmServerThread(THREAD_SLOT* slot) { return ServerThread(slot, g_xm); }
void* WX_FisbServerThread(THREAD_SLOT* slot) { return ServerThread(slot, g_fisb); }

void WX_XmServerLine(const char* text, size_t length) {
    if (text == nullptr) return;
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && text[end] != '\n' && text[end] != '\0') ++end;
        char line[256];
        // Lines over 255 characters are cut; the rest is dropped, since at moves on from end and
        // not from the cut.
        const size_t n = end - at < sizeof line - 1 ? end - at : sizeof line - 1;
        memcpy(line, text + at, n);
        line[n] = '\0';
        if (strstr(line, g_xm.marker) != nullptr)
            TakePidLine(g_xm, line, n);
        else if (n > 0)
            SysLog("satwxd: %s\n", line);
        // Steps over the separator. "a\n\nb" gives "a", an empty line that is ignored, and "b".
        at = end + 1;
    }
}

void WX_StartXmServer() {
    WX_KillXmServer();
    SysLog("INFO: Starting satwxd process\n");
    WxServerField(G_Wx.xmRunning).store(1);
    const uint8_t mode = G_NVRam.systemMode;
    // Written into static storage, so the text outlives this call while the new thread reads it.
    snprintf(g_xm.command, sizeof g_xm.command, "./satwxd.QXE %d %c", static_cast<int>(getpid()),
             mode == 3 || mode == 4 ? 'D' : 'N');
    StartThread(THREAD_XMWX_SERV, WX_XmServerThread, g_xm.command, 0);
}

void WX_StartFisbServer() {
    WX_KillFisbServer();
    WxServerField(G_Wx.fisbRunning).store(1);
    // Parents come first because mkdir makes one level at a time; a directory that already exists
    // only makes the call fail, which is ignored.
    for (const char* dir : {"wx", "wx/fisb", "wx/fisb/srv"}) mkdir(dir, 0777);
    SysLog("INFO: Starting FIS-B Server @%s\n", GetTimeString(4));
    snprintf(g_fisb.command, sizeof g_fisb.command, "./uatwxd.QXE %d", static_cast<int>(getpid()));
    StartThread(THREAD_ADSB_SERV, WX_FisbServerThread, g_fisb.command, 0);
}

void WX_KillXmServer() { KillServer(g_xm); }
void WX_KillFisbServer() { KillServer(g_fisb); }
