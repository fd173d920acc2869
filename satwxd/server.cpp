// The satwxd process: command line, the PID line to the display, the server
// clock, the connection loop with the receiver's bring-up, the reset path and
// demonstration mode.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/syslog.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "satwxd/xmdata.h"
#include "satwxd/xmlink.h"

// Runs the process around the receiver link. XM_Main reads the arguments, reports its PID through
// the FIFO, starts the listener thread and then repeats XM_ConnectionPass without end. A pass
// either connects or, once rxSocket is open, runs BringUp, which powers up the receiver, selects
// channel 240, monitors the services and enters XM_ReceiveLoop. A failed request closes the socket
// through XM_ResetConnection, so that a later pass connects afresh. Time is read through ReadClock
// and spent through XM_Sleep, which lets a driven clock replace the real one.
XM_SERVER G_xm;

namespace {

// The driven clock of the tests.
struct DrivenClock {
    std::atomic<bool> on{false};
    std::atomic<int64_t> usec{0};
    int realWaitMs = 300;
    int idleWaitMs = 300;
};
DrivenClock g_clock;

// timeOffset is added only to the system time; driven time is returned as set, 1500000 as 1 s and
// 500000 microseconds.
void ReadClock(timeval* tv) {
    if (g_clock.on.load()) {
        int64_t u = g_clock.usec.load();
        tv->tv_sec = static_cast<time_t>(u / 1000000);
        tv->tv_usec = static_cast<suseconds_t>(u % 1000000);
        return;
    }
    gettimeofday(tv, nullptr);
    tv->tv_sec += G_xm.timeOffset;
}

}  // namespace

void XM_Now(timeval* tv) { ReadClock(tv); }

double XM_Seconds() {
    timeval tv{};
    ReadClock(&tv);
    return static_cast<double>(tv.tv_sec) + tv.tv_usec * 1e-6;
}

void XM_Sleep(int ms) {
    if (g_clock.on.load()) {
        XM_AdvanceClock(ms);
        return;
    }
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep leaves the remaining time in ts, so a signal neither shortens nor restarts the
    // sleep.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void XM_DriveClock(bool on, int64_t startSec, int drivenWaitMs, int idleWaitMs) {
    g_clock.usec.store(startSec * 1000000);
    g_clock.realWaitMs = drivenWaitMs;
    g_clock.idleWaitMs = idleWaitMs < 0 ? drivenWaitMs : idleWaitMs;
    // Stored last, so a thread that sees the clock on also sees its start time and wait bounds.
    g_clock.on.store(on);
}

bool XM_ClockDriven() { return g_clock.on.load(); }
void XM_AdvanceClock(int ms) { g_clock.usec.fetch_add(static_cast<int64_t>(ms) * 1000); }
int XM_RealWaitMs(int ms, bool idle) {
    if (!g_clock.on.load()) return ms;
    // The bound only shortens a wait: with 300, a request of 1000 becomes 300 and one of 100 stays
    // 100.
    const int bound = idle ? g_clock.idleWaitMs : g_clock.realWaitMs;
    return bound < ms ? bound : ms;
}

void XM_Log(const char* fmt, ...) {
    char text[1025];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (text[0] == '\0') return;
    // The finished text goes in as an argument, not as the format, because receiver strings such
    // as the firmware version may contain percent signs. Text beyond 1024 characters has been cut
    // by then.
    SysLog("satwxd-%s", text);
}

void XM_CloseReceiver() {
    if (G_xm.rxSocket >= 0) close(G_xm.rxSocket);
    G_xm.rxSocket = -1;
}

int XM_ConnectReceiver() {
    char host[32];
    char port[8];
    PlatformWxBoxAddress(host, sizeof host);
    snprintf(port, sizeof port, "%u", PlatformPort(kXmBoxPort));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    bool ok = false;
    if (getaddrinfo(host, port, &hints, &res) == 0 && res != nullptr) {
        G_xm.rxSocket = socket(res->ai_family, res->ai_socktype | SOCK_CLOEXEC, res->ai_protocol);
        if (G_xm.rxSocket >= 0 && connect(G_xm.rxSocket, res->ai_addr, res->ai_addrlen) == 0) ok = true;
        freeaddrinfo(res);
    }
    if (!ok) {
        XM_CloseReceiver();
        if (G_xm.connectFailuresLogged < 5) {
            ++G_xm.connectFailuresLogged;
            XM_Log("ERROR: Unable to connect receiver socket\n");
        }
        // The 15 s before the next attempt keep the status going out and the
        // display watched.
        for (int i = 0; i < kXmReconnectWait; ++i) {
            XM_Housekeeping();
            XM_Sleep(1000);
        }
        return -1;
    }
    // Whole seconds only: a kXmSocketTimeoutMs below 1000 would give 0, which means no timeout at
    // all. The options are set after connect, so they do not bound the connection attempt.
    timeval tv{kXmSocketTimeoutMs / 1000, 0};
    setsockopt(G_xm.rxSocket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(G_xm.rxSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return 0;
}

bool XM_DisplayAlive() {
    if (G_xm.displayPid == 0) return false;
    char path[40];
    snprintf(path, sizeof path, "/proc/%d", G_xm.displayPid);
    struct stat st {};
    if (stat(path, &st) != 0) return false;
    // A display that has ended but is not yet reaped has gone as well.
    snprintf(path, sizeof path, "/proc/%d/stat", G_xm.displayPid);
    FILE* f = fopen(path, "r");
    if (f == nullptr) return true;
    char line[256] = {};
    const size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = '\0';
    // The process name stands in parentheses and may itself contain one, so the last one marks its
    // end: in "412 (a) b) Z 1" the state is Z.
    const char* end = strrchr(line, ')');
    return !(end != nullptr && end[1] == ' ' && (end[2] == 'Z' || end[2] == 'X'));
}

// Bytes other than the three commands are ignored, line ends included. The loop returns at end of
// input or on a read error such as EAGAIN; on a blocking descriptor it would wait until the sender
// closes. A and R only set flags, while X ends the process from here.
void XM_ReadStdinCommands(int fd) {
    for (;;) {
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (c == 'A') {
            G_xm.activationRequired.store(1);
        } else if (c == 'R') {
            G_xm.restart.store(1);
        } else if (c == 'X') {
            XM_ExitLost();
            exit(0);
        }
    }
}

void XM_ExitLost() { SysLog("satwxd-INFO: Application Connection Lost, Exiting\n"); }

void XM_ResetConnection() {
    XM_CloseReceiver();
    G_xmStatus.poweredUp = 0;
    G_xmStatus.dataActive = 0;
    G_xmStatus.reserved = 0;
    XM_Log("INFO: Connection closed. Waiting 15 sec\n");
    for (int i = 0; i < kXmReconnectWait; ++i) {
        XM_Housekeeping();
        XM_Sleep(1000);
    }
}

namespace {

// Steps 11 and 12 of the bring-up: the service monitors until the mask shows
// a known subscription, then the level in the log. -1 after a failure.
int MonitorServices() {
    static const int kServices[] = {10, 230, 231, 232, 234, 235, 236, 237, 238};
    for (int round = 0; round < 10; ++round) {
        for (int service : kServices) {
            if (XM_MonitorService(service, 1) != 0) {
                XM_Log("ERROR: Communication Error, attempting to reset connection\n");
                return -1;
            }
        }
        const int mask = G_xmStatus.serviceMask;
        // Bit 1 is service 231 and the listed values all contain it, so its confirmation ends the
        // rounds. Without it ten rounds run and the mask is reported as it stands, which is not a
        // failure.
        if (mask == 263 || mask == 2 || mask == 311 || mask == 503 || (mask & 2) != 0) break;
    }
    const int mask = G_xmStatus.serviceMask;
    // Bit n stands for service 230 + n: 263 = 256 + 4 + 2 + 1 is 230, 231, 232 and 238; 311 adds
    // 234 and 235, and 503 adds 236 and 237 to those. An unlisted mask with bit 1, such as 7, is
    // logged as AVIATOR LITE.
    switch (mask) {
        case 0: XM_Log("INFO: BASIC subscription level detected\n"); break;
        case 2: XM_Log("INFO: AVIATOR LITE subscription level detected\n"); break;
        case 263: XM_Log("INFO: AVIATOR subscription level detected\n"); break;
        case 311: XM_Log("INFO: AVIATOR PRO subscription level detected\n"); break;
        case 503: XM_Log("INFO: RESPONDER subscription level detected\n"); break;
        default:
            if (mask & 2)
                XM_Log("INFO: AVIATOR LITE subscription level detected\n");
            else
                XM_Log("INFO: UNKNOWN subscription level %04X detected\n", static_cast<unsigned>(mask));
    }
    return 0;
}

// Steps 1..15 of the bring-up on a connected receiver.
void BringUp() {
    XM_Log("INFO: Starting communications with XM box\n");
    if (PingReq(1) != 0) {
        XM_Log("ERROR: PingReq failed to respond.\n");
        PowerUpReq(1);
        XM_ResetConnection();
        return;
    }
    XM_Log("INFO: Initial power up request.\n");
    if (PowerUpReq(1) != 0) {
        XM_Log("ERROR: PowerUpReq\n");
        XM_ResetConnection();
        return;
    }
    XM_Log("INFO: Sending Firmware Request\n");
    if (FWVerReq(1) != 0) {
        XM_Log("ERROR: FWVerReq\n");
        XM_ResetConnection();
        return;
    }
    if (SoftCycle(1) != 0) {
        XM_Log("ERROR: SoftCycle\n");
        XM_ResetConnection();
        return;
    }
    // poweredUp comes from the receiver's answers, not from the return values above, so it needs
    // its own test.
    if (!G_xmStatus.poweredUp) {
        XM_Log("ERROR: No Power up status\n");
        XM_Sleep(1000);
        XM_ResetConnection();
        return;
    }
    if (XM_Housekeeping() != 0) {
        // With the socket already closed, a reset would only add another wait.
        if (G_xm.rxSocket >= 0) XM_ResetConnection();
        return;
    }
    if (G_xm.activationRequired.load()) {
        XM_Log("INFO: Activation Mode detected. Activating.\n");
        if (XM_Activate() != 0) {
            XM_ResetConnection();
            return;
        }
        // Cleared only after success, so a failed activation is tried again at the next bring-up.
        G_xm.activationRequired.store(0);
    }
    XM_DataChannelReq(240, 1, 1);
    if (XM_SelectChannel(1, 240, 1, 0, 2, 1) != 0) {
        XM_Log("ERROR: Selecting Channel 240\n");
        XM_ResetConnection();
        return;
    }
    if (!XM_SelectionIs(240, false)) {
        G_xmResp.dataSelected = 0;
        // The socket stays open here, so the next bring-up runs on the same connection and
        // includes the activation.
        G_xm.activationRequired.store(1);
        return;
    }
    G_xmResp.dataSelected = 1;
    G_xmStatus.dataActive = 1;
    if (MonitorServices() != 0) {
        XM_ResetConnection();
        return;
    }
    if (TimeMonReq(1) != 0) {
        XM_Log("ERROR: TimeMonReq\n");
        XM_ResetConnection();
        return;
    }
    XM_RelayDataReq(1, 0);
    XM_Log("INFO: Entering into 30 minute recieve loop.\n");
    // A result of 0 or more causes no reset; with the socket still open, the next bring-up reuses
    // the connection.
    if (XM_ReceiveLoop(0, 0, 1) < 0) XM_ResetConnection();
}

// Counts the arguments that are not the root option.
int CountArguments(int argc, char** argv) {
    int n = 0;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--root=", 7) == 0) continue;
        // The separate form takes the next word with it unless that begins with "--": "--root /r
        // 412 0 D" counts as three.
        if (strcmp(argv[i], "--root") == 0) {
            if (i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0) ++i;
            continue;
        }
        ++n;
    }
    return n;
}

}  // namespace

void XM_ConnectionPass() {
    // Demonstration mode makes at most three connection attempts; after that a pass does only the
    // housekeeping, once a second.
    if (G_xm.demo && G_xm.connectAttempts > 2) {
        XM_Housekeeping();
        XM_Sleep(1000);
        return;
    }
    if (G_xm.rxSocket < 0) {
        XM_Log("INFO: Attempting to connect to XM Box.\n");
        XM_ConnectReceiver();
        ++G_xm.connectAttempts;
        if (G_xm.demo && G_xm.connectAttempts > 2) SysLog("INFO: XM Server running in demo mode!\n");
        return;
    }
    BringUp();
}

int XM_Main(int argc, char** argv) {
    if (CountArguments(argc, argv) != 3) return 255;
    char why[512];
    if (!PlatformInitRoot(&argc, argv, why, sizeof why)) {
        fprintf(stderr, "satwxd: %s\n", why);
        return 1;
    }
    InitSysLog();
    XM_ResetState();
    G_xm.displayPid = static_cast<int32_t>(strtol(argv[1], nullptr, 10));
    // Read as unsigned and then narrowed, so a negative offset can arrive as its 32-bit pattern:
    // 4294963696 becomes -3600. The PID line sends it back in that unsigned form.
    G_xm.timeOffset = static_cast<int32_t>(strtoul(argv[2], nullptr, 10));
    G_xm.demo = argv[3][0] == 'D';

    char fifo[512];
    PlatformPath(kXmFifoPath, fifo, sizeof fifo);
    // Opening a FIFO for writing waits until a reader has it open, so the start is held up until
    // then.
    int fd = open(fifo, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char line[64];
    int n = snprintf(line, sizeof line, "satwxd PID %d %lu\n", static_cast<int>(getpid()),
                     static_cast<unsigned long>(static_cast<uint32_t>(G_xm.timeOffset)));
    if (write(fd, line, static_cast<size_t>(n)) != n) {
        // The display reads the line or has gone; the housekeeping notices the latter.
    }

    // A write to a connection closed by the peer then returns an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    pthread_t listener;
    if (pthread_create(&listener, nullptr, QXS_NetworkThread, nullptr) == 0) pthread_detach(listener);
    for (;;) XM_ConnectionPass();
}
