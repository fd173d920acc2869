// File transfer between displays: the request queue, the client thread that
// works through it and the server thread that answers the other displays.
#include "core/xfer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/net.h"
#include "platform/paths.h"

namespace {
constexpr const char* kAllowedDirs[] = {"/home/root/wx/xm/srv", "/home/root/wx/fisb/srv"};
constexpr int kChunk = 4096;
constexpr int kSilentMs = 5000;        // a peer silent this long ends the transfer
constexpr int kRequestWaitMs = 3000;   // a client must ask within this
constexpr int kConnectWaitMs = 3000;   // one connection attempt
constexpr int kGiveUpMs = 10000;       // an unreachable display is given up after this
constexpr int kRetryMs = 500;
// Room for a burst of connections between two passes of the server thread,
// which takes them all at once: a real client is never turned away by idle
// ones that came first.
constexpr int kListenBacklog = 64;

// Message groups, each logged the first five times. The server's refusals
// (its requests, and the further connections of a display that has one open)
// go on being counted, reported by the server thread (ReportUnlogged).
enum Group { kClientConnect, kClientTransfer, kQueue, kServerSetup, kServerRequest, kServerBusy, kGroups };
std::atomic<int> g_messages[kGroups];
std::atomic<unsigned> g_unlogged{0};             // the server's refusals not logged
std::atomic<uint32_t> g_lastRequestLine{0};      // tick of their last line, or of the last report
constexpr uint32_t kReportTicks = 60 * kTicksPerSecond;  // at most one report a minute
bool Allow(Group g) {
    const bool logged = g_messages[g].fetch_add(1) <= 4;
    if (g == kServerRequest || g == kServerBusy) {
        if (logged)
            g_lastRequestLine.store(GetNowTicks());
        else
            g_unlogged.fetch_add(1);
    }
    return logged;
}

std::atomic<bool> g_stop{false};
pthread_mutex_t g_queueLock = PTHREAD_MUTEX_INITIALIZER;
// Signalled when a request is queued or the service stops: the idle client
// looks at the queue every 0.5 s, but a new request is taken at once.
pthread_cond_t g_queued = PTHREAD_COND_INITIALIZER;
XFER_REQ G_xferQueue[kXferQueueSize];
int g_put = 0;
int g_get = 0;
uint8_t g_rxBuf[kChunk];

void SleepMs(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}
timespec Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}
timespec Later(timespec t, int ms) {
    t.tv_sec += ms / 1000;
    t.tv_nsec += (ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        ++t.tv_sec;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}
// Sleeps until the monotonic time t.
void SleepUntil(const timespec& t) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}
bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}
// Sleeps until the monotonic time end in steps of at most 0.1 s; false when
// the service is stopping.
bool PauseUntil(const timespec& end) {
    for (timespec now = Now(); Before(now, end) && !g_stop.load(); now = Now()) {
        const timespec step = Later(now, 100);
        SleepUntil(Before(step, end) ? step : end);
    }
    return !g_stop.load();
}
// Waits up to ms for a request to be queued; false when the service is stopping.
bool WaitQueued(int ms) {
    pthread_mutex_lock(&g_queueLock);
    if (g_put == g_get && !g_stop.load()) {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        t = Later(t, ms);
        pthread_cond_timedwait(&g_queued, &g_queueLock, &t);
    }
    pthread_mutex_unlock(&g_queueLock);
    return !g_stop.load();
}

// Sleeps in short steps; false when the service is stopping.
bool Pause(int ms) {
    for (int waited = 0; waited < ms; waited += 100) {
        if (g_stop.load()) return false;
        SleepMs(ms - waited < 100 ? ms - waited : 100);
    }
    return !g_stop.load();
}

uint32_t OwnAddress() { return __atomic_load_n(&G_netAddr.ownIp, __ATOMIC_ACQUIRE); }

const char* Dotted(uint32_t a, char* out, size_t size) {
    in_addr in{};
    in.s_addr = a;
    if (inet_ntop(AF_INET, &in, out, static_cast<socklen_t>(size)) == nullptr) snprintf(out, size, "?");
    return out;
}

void PortText(char* out, size_t size) { snprintf(out, size, "%u", static_cast<unsigned>(PlatformPort(kXferPort))); }

// The allowed folder a path lies directly in, with the file name; null when none.
const char* AllowedDir(const char* path, const char** name) {
    if (path == nullptr || strlen(path) >= sizeof XFER_REQ{}.path) return nullptr;
    for (const char* dir : kAllowedDirs) {
        const size_t n = strlen(dir);
        if (strncmp(path, dir, n) != 0 || path[n] != '/') continue;
        const char* base = path + n + 1;
        if (*base == '\0' || strcmp(base, ".") == 0 || strcmp(base, "..") == 0) return nullptr;
        for (const char* c = base; *c; ++c)
            if (*c == '/' || static_cast<unsigned char>(*c) <= ' ') return nullptr;
        *name = base;
        return dir;
    }
    return nullptr;
}

// Opens a file the server may send: a regular file, not a link, in its folder
// as the folder really is. -1 when not.
int OpenServable(const char* path, struct stat* st) {
    const char* name = nullptr;
    const char* dir = AllowedDir(path, &name);
    if (dir == nullptr) return -1;
    char dirFull[PATH_MAX], full[PATH_MAX], realDir[PATH_MAX], realFile[PATH_MAX];
    PlatformPath(dir, dirFull, sizeof dirFull);
    PlatformPath(path, full, sizeof full);
    struct stat ls {};
    if (lstat(dirFull, &ls) != 0 || !S_ISDIR(ls.st_mode)) return -1;
    if (lstat(full, &ls) != 0) return -2;  // missing: the caller says so
    if (!S_ISREG(ls.st_mode)) return -1;
    if (realpath(dirFull, realDir) == nullptr || realpath(full, realFile) == nullptr) return -1;
    const size_t n = strlen(realDir);
    if (strncmp(realFile, realDir, n) != 0 || realFile[n] != '/' || strcmp(realFile + n + 1, name) != 0) return -1;
    int fd = open(full, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

void SetTimeouts(int sock) {
    timeval t{kSilentMs / 1000, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

void Advance() {
    pthread_mutex_lock(&g_queueLock);
    g_get = (g_get + 1) % kXferQueueSize;
    pthread_mutex_unlock(&g_queueLock);
}

// Receives up to want bytes into buf: everything asked for, or less when the
// peer closed (*closed) or a receive failed or timed out (*err, 5 s without a
// byte). The bytes received.
size_t ReceiveChunk(int sock, uint8_t* buf, size_t want, bool* closed, int* err) {
    size_t have = 0;
    while (have < want) {
        const ssize_t n = recv(sock, buf + have, want - have, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *err = errno;
            break;
        }
        if (n == 0) {
            *closed = true;
            break;
        }
        have += static_cast<size_t>(n);
    }
    return have;
}

// Receives the reply of one request into a temporary file beside the path and
// renames it over the path once complete. The reply is read as the size (one
// receive of at most 4 bytes) and then the file in chunks of 4096 bytes (the
// last one shorter), each chunk written and followed by a 10 ms pause. *done
// gets the end of the last pause (the end of the reply when it failed). true
// when the file arrived.
bool ReceiveFile(int sock, const XFER_REQ& r, timespec* done) {
    char line[128];
    const int len = snprintf(line, sizeof line, "XFER %s\n", r.path);
    const char* name = nullptr;
    const char* dir = AllowedDir(r.path, &name);
    char full[PATH_MAX], tmp[PATH_MAX + 16], dirFull[PATH_MAX];
    PlatformPath(r.path, full, sizeof full);
    PlatformPath(dir ? dir : "/", dirFull, sizeof dirFull);
    snprintf(tmp, sizeof tmp, "%s/.%s.xfer", dirFull, name ? name : "x");
    int fd = -1;
    if (dir != nullptr) fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 || send(sock, line, static_cast<size_t>(len), MSG_NOSIGNAL) != len) {
        if (Allow(kClientTransfer)) SysLog("WARNING: XFER Client Unable to open Socket to %s for %s\n", r.host, r.path);
        if (fd >= 0) {
            close(fd);
            unlink(tmp);
        }
        *done = Now();
        return false;
    }
    // The socket is corked (full segments only): uncorking sends the request
    // line now rather than after the kernel's 200 ms hold.
    const int off = 0;
    setsockopt(sock, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
    SetTimeouts(sock);
    bool ok = false;
    uint32_t size = 0, written = 0;
    ssize_t head = -1;
    for (;;) {
        head = recv(sock, g_rxBuf, 4, 0);
        if (head >= 0 || errno != EINTR) break;
    }
    if (head < 0) {
        if (Allow(kClientTransfer)) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                SysLog("WARNING: XFER Client %s silent, %s not received\n", r.host, r.path);
            else
                SysLog("ERROR: XFER Client Recv -- %s\n", strerror(errno));
        }
    } else if (head < 4) {
        if (Allow(kClientTransfer)) SysLog("ERROR: XFER Client only Received %d bytes\n", static_cast<int>(head));
    } else {
        size = static_cast<uint32_t>(g_rxBuf[0] | g_rxBuf[1] << 8 | g_rxBuf[2] << 16) | uint32_t{g_rxBuf[3]} << 24;
        if (size > kXferMaxSize) {
            if (Allow(kClientTransfer)) SysLog("WARNING: XFER Client %s announced %u bytes for %s\n", r.host, size, r.path);
        } else {
            ok = true;
        }
    }
    // The end of the pause after the previous chunk. A pause ends 10 ms after
    // the end of the previous one, so that the timer's lateness on a busy
    // machine does not add up over the chunks, but never sooner than the
    // chunk's arrival: a chunk that was late gets its whole 10 ms.
    timespec due{};
    bool paced = false;
    while (ok && written < size) {
        bool closed = false;
        int err = 0;
        const size_t want = size - written < static_cast<uint32_t>(kChunk) ? size - written : kChunk;
        const size_t got = ReceiveChunk(sock, g_rxBuf, want, &closed, &err);
        const timespec arrived = Now();
        if (got > 0) {
            const ssize_t w = write(fd, g_rxBuf, got);
            if (w != static_cast<ssize_t>(got)) {
                if (Allow(kClientTransfer))
                    SysLog("ERROR: XFER Client Writing to %s returned %d <%s>\n", r.path, static_cast<int>(w),
                           strerror(errno));
                ok = false;
                break;
            }
            written += static_cast<uint32_t>(got);
        }
        if (got < want) {
            if (Allow(kClientTransfer)) {
                if (closed)
                    SysLog("WARNING: XFER Client %s closed after %u of %u bytes of %s\n", r.host, written, size, r.path);
                else if (err == EAGAIN || err == EWOULDBLOCK)
                    SysLog("WARNING: XFER Client %s silent, %s not received\n", r.host, r.path);
                else
                    SysLog("ERROR: XFER Client Recv -- %s\n", strerror(err));
            }
            ok = false;
            break;
        }
        due = paced && Before(arrived, Later(due, 10)) ? Later(due, 10) : Later(arrived, 10);
        paced = true;
        SleepUntil(due);  // the write is part of the pause
    }
    *done = ok && paced ? due : Now();
    if (ok && (fsync(fd) != 0 || fchmod(fd, 0644) != 0)) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp, full) != 0) {
        if (Allow(kClientTransfer)) SysLog("ERROR: XFER Client rename to %s -- %s\n", r.path, strerror(errno));
        ok = false;
    }
    if (!ok) unlink(tmp);
    return ok;
}
}  // namespace

int XferPathAllowed(const char* path) {
    const char* name = nullptr;
    return AllowedDir(path, &name) != nullptr ? 1 : 0;
}

int XferParseRequest(const char* line, int length, char* path, int pathSize) {
    char buf[129];
    if (line == nullptr || length <= 0 || pathSize <= 0) return 0;
    const int n = length < 128 ? length : 128;
    // The first line, as far as it came within the 128 bytes.
    const char* end = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(n)));
    const size_t lineLength = end != nullptr ? static_cast<size_t>(end - line) : static_cast<size_t>(n);
    memcpy(buf, line, lineLength);
    buf[lineLength] = '\0';
    char* save = nullptr;
    const char* word = strtok_r(buf, " ", &save);
    if (word == nullptr || strcmp(word, "XFER") != 0) return 0;
    const char* p = strtok_r(nullptr, " ", &save);
    if (p == nullptr) return 0;
    // A name longer than the field is refused whole: cut, it would name
    // another file.
    const size_t fits = static_cast<size_t>(pathSize) < sizeof XFER_REQ{}.path ? static_cast<size_t>(pathSize)
                                                                               : sizeof XFER_REQ{}.path;
    if (strlen(p) >= fits) {
        path[0] = '\0';
        return -1;
    }
    // Only a whole line is a request.
    if (end == nullptr) return 0;
    snprintf(path, fits, "%s", p);
    return 1;
}

int XferQueueEmpty() {
    pthread_mutex_lock(&g_queueLock);
    const bool empty = g_put == g_get;
    pthread_mutex_unlock(&g_queueLock);
    return empty;
}

int XferQueueFull() {
    pthread_mutex_lock(&g_queueLock);
    const bool full = (g_put + 1) % kXferQueueSize == g_get;
    pthread_mutex_unlock(&g_queueLock);
    return full;
}

int XferRequest(int32_t unit, const char* path) {
    if (path == nullptr) return 0;
    if (!IsThreadRunning(THREAD_XFER_REQ)) SysLog("WARNING: File Transfer client thread not running\n");
    if (!XferPathAllowed(path) || unit < kUnitFirst || unit > kUnitLast) {
        if (Allow(kQueue)) SysLog("WARNING: XFER refused request of %s from unit %d\n", path, static_cast<int>(unit));
        return 0;
    }
    XFER_REQ r{};
    PlatformLinkAddress(unit, r.host, sizeof r.host);
    snprintf(r.path, sizeof r.path, "%s", path);
    pthread_mutex_lock(&g_queueLock);
    if ((g_put + 1) % kXferQueueSize == g_get) {
        pthread_mutex_unlock(&g_queueLock);
        if (Allow(kQueue)) SysLog("WARNING: Exec Que Full\n");
        return 0;
    }
    G_xferQueue[g_put] = r;
    g_put = (g_put + 1) % kXferQueueSize;
    pthread_cond_signal(&g_queued);
    pthread_mutex_unlock(&g_queueLock);
    return 1;
}

int XferConnect(const char* host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    char port[8];
    PortText(port, sizeof port);
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host, port, &hints, &list);
    if (rc != 0) {
        if (Allow(kClientConnect)) SysLog("ERROR: XFER Client getaddrinfo: %s\n", gai_strerror(rc));
        return -1;
    }
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const char* failure = nullptr;
    int on = 1;
    if (s < 0) {
        failure = "ERROR: XFER Client Opening Connection Socket %s\n";
    } else if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        failure = "ERROR: XFER Client Setting Socket Option #1 %s\n";
    } else if (setsockopt(s, IPPROTO_TCP, TCP_CORK, &on, sizeof on) != 0) {
        failure = "ERROR: XFER Client Setting Socket Option #2 %s\n";
    } else {
        // From this display's own address, so the server knows which display asks.
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = OwnAddress();
        if (own.sin_addr.s_addr != 0 && bind(s, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
            failure = "ERROR: XFER Client Connecting to Server %s\n";
        } else {
            const int flags = fcntl(s, F_GETFL);
            fcntl(s, F_SETFL, flags | O_NONBLOCK);
            int r = connect(s, list->ai_addr, list->ai_addrlen);
            if (r != 0 && errno == EINPROGRESS) {
                pollfd p{s, POLLOUT, 0};
                int err = ETIMEDOUT;
                socklen_t el = sizeof err;
                if (poll(&p, 1, kConnectWaitMs) == 1) getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &el);
                errno = err;
                r = err == 0 ? 0 : -1;
            }
            fcntl(s, F_SETFL, flags);
            if (r != 0) failure = "ERROR: XFER Client Connecting to Server %s\n";
        }
    }
    freeaddrinfo(list);
    if (failure != nullptr) {
        const int e = errno;
        if (s >= 0) close(s);
        if (Allow(kClientConnect)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            SysLog(failure, strerror(e));
#pragma GCC diagnostic pop
        }
        return -1;
    }
    return s;
}

void* XferReq(THREAD_SLOT* slot) {
    if (slot->data == nullptr) {
        ClearThreadRunning(slot);
        return nullptr;
    }
    SetThreadRunning(slot);
    while (!g_stop.load()) {
        if (XferQueueEmpty()) {
            WaitQueued(kRetryMs);
            continue;
        }
        pthread_mutex_lock(&g_queueLock);
        const XFER_REQ r = G_xferQueue[g_get];
        pthread_mutex_unlock(&g_queueLock);
        int sock = -1;
        for (int waited = 0; sock < 0 && waited < kGiveUpMs && !g_stop.load(); waited += kRetryMs + kConnectWaitMs / 10) {
            sock = XferConnect(r.host);
            if (sock < 0) Pause(kRetryMs);
        }
        if (sock < 0) {
            SysLog("WARNING: XFER Client gave up on %s for %s\n", r.host, r.path);
            Advance();
            continue;
        }
        // The 1 s pause after a file counts from the end of its last chunk's
        // pause: finishing the file (sync, rename) is part of it.
        timespec done{};
        ReceiveFile(sock, r, &done);
        close(sock);
        PauseUntil(Later(done, 1000));
        Advance();
    }
    ClearThreadRunning(slot);
    return nullptr;
}

namespace {
// A request line, its newline included, fits in these.
constexpr int kRequestMax = 128;
// The pause after a request answered: that display's next request is answered
// no sooner. The other displays' are not held back by it.
constexpr uint32_t kPauseTicks = kTicksPerSecond;
// A client that takes no byte of its file for this long loses its connection.
constexpr uint32_t kSilentTicks = kSilentMs / 1000 * kTicksPerSecond;
// The longest the server sleeps between looks at its clients' times: the
// pause and the silence are counted on the tick clock, which may move on
// without a socket event.
constexpr int kPassMs = 200;
// At most this much of one file per client and pass of the server thread, so
// that a fast reader does not keep the others waiting.
constexpr size_t kSendPerPass = 256 * 1024;
constexpr int kDisplays = kUnitLast - kUnitFirst + 1;

// The peer of an accepted connection as dotted text; false when unknown.
bool PeerText(int sock, uint32_t* addr, char* who, size_t size) {
    sockaddr_in peer{};
    socklen_t pl = sizeof peer;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &pl) != 0 || pl < sizeof peer ||
        peer.sin_family != AF_INET)
        return false;
    *addr = peer.sin_addr.s_addr;
    Dotted(peer.sin_addr.s_addr, who, size);
    return true;
}

// One display's connection, from its acceptance to its end.
struct XFER_CLIENT {
    enum Stage { Asking, Asked, Sending };
    int fd;          // -1: this display has none
    Stage stage;
    timespec askBy;     // asking: its request line must have ended by then
    uint32_t movedAt;   // sending: tick of the last bytes that left
    uint32_t endedAt;   // tick of the end of its answer
    int length;         // bytes of the line received so far
    char line[kRequestMax + 1];
    char path[80];      // asked: the file's name
    char who[20];
    int file;           // sending: the file, its size, how far it went
    uint32_t size;
    off_t offset;
    uint8_t head[4];    // the size word and how much of it has left
    int headSent;
};

XFER_CLIENT NewClient(int fd, const char* who) {
    XFER_CLIENT c{};
    c.fd = fd;
    c.stage = XFER_CLIENT::Asking;
    c.askBy = Later(Now(), kRequestWaitMs);
    c.file = -1;
    snprintf(c.who, sizeof c.who, "%s", who);
    return c;
}

// Ends a client's connection (and its file).
void CloseClient(XFER_CLIENT* c) {
    if (c->file >= 0) close(c->file);
    if (c->fd >= 0) close(c->fd);
    c->file = -1;
    c->fd = -1;
}

// Closes a client whose request has not arrived whole in its time.
void GiveUp(XFER_CLIENT* c) {
    if (Allow(kServerRequest)) {
        if (c->length > 0)
            SysLog("WARNING: XFER Server unfinished request from client %s\n", c->who);
        else
            SysLog("WARNING: XFER Server no request from client %s\n", c->who);
    }
    CloseClient(c);
}

enum class Heard { Waiting, Asked, Closed };

// Reads what a client has sent of its request line since the last call.
// Asked once a whole valid line is in; Waiting while its line has not ended.
// A client that ends its stream or fails first, or whose line is not a valid
// request, is closed at once (Closed): it is no request, and costs its
// display no pause.
Heard Hear(XFER_CLIENT* c) {
    ssize_t n;
    do {
        n = recv(c->fd, c->line + c->length, static_cast<size_t>(kRequestMax - c->length), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Heard::Waiting;
    if (n < 0 || (n == 0 && c->length == 0)) {
        if (Allow(kServerRequest)) {
            if (n == 0)
                SysLog("WARNING: XFER Server Zero length cmd from client\n");
            else
                SysLog("WARNING: XFER Server no request from client %s\n", c->who);
        }
        CloseClient(c);
        return Heard::Closed;
    }
    c->length += static_cast<int>(n);
    c->line[c->length] = '\0';
    const bool ended = memchr(c->line, '\n', static_cast<size_t>(c->length)) != nullptr;
    if (!ended && n > 0 && c->length < kRequestMax) return Heard::Waiting;
    const int parsed = ended ? XferParseRequest(c->line, c->length, c->path, sizeof c->path) : 0;
    if (parsed > 0) {
        c->stage = XFER_CLIENT::Asked;
        return Heard::Asked;
    }
    if (parsed < 0) {
        if (Allow(kServerRequest)) SysLog("WARNING: XFER Server name too long from client %s\n", c->who);
    } else {
        for (char* p = c->line; *p; ++p)
            if (static_cast<unsigned char>(*p) < ' ') *p = ' ';
        if (Allow(kServerRequest)) SysLog("WARNING: XFER Server Bad cmd from client <%s>\n", c->line);
    }
    CloseClient(c);
    return Heard::Closed;
}

// Opens the file a client asked for and starts its answer; false when the
// request is refused (the caller then closes the connection unanswered).
bool BeginAnswer(XFER_CLIENT* c) {
    struct stat st {};
    const int fd = OpenServable(c->path, &st);
    if (fd == -2) {
        if (Allow(kServerRequest)) SysLog("ERROR: XFER Server stat on %s -- %s\n", c->path, strerror(ENOENT));
        return false;
    }
    if (fd < 0) {
        if (Allow(kServerRequest)) SysLog("WARNING: XFER Server refused <%s> to %s\n", c->path, c->who);
        return false;
    }
    c->file = fd;
    if (st.st_size > static_cast<off_t>(kXferMaxSize)) {
        if (Allow(kServerRequest)) SysLog("WARNING: XFER Server Cannot open <%s>\n", c->path);
        return false;
    }
    c->size = static_cast<uint32_t>(st.st_size);
    for (int i = 0; i < 4; ++i) c->head[i] = static_cast<uint8_t>(c->size >> (8 * i));
    c->headSent = 0;
    c->offset = 0;
    c->stage = XFER_CLIENT::Sending;
    c->movedAt = GetNowTicks();
    return true;
}

enum class Sent { More, Done, Failed };

// Sends what the client's socket takes now of the size word and the file
// (at most kSendPerPass bytes), without waiting. More while bytes remain;
// each step forward gives the client kSilentTicks more to take the next ones.
Sent SendSome(XFER_CLIENT* c) {
    size_t sentNow = 0;
    while (c->headSent < 4) {
        const ssize_t n = send(c->fd, c->head + c->headSent, static_cast<size_t>(4 - c->headSent),
                               MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Sent::More;
        if (n <= 0) {
            if (Allow(kServerRequest)) SysLog("WARNING: XFER Server Cannot open <%s>\n", c->path);
            return Sent::Failed;
        }
        c->headSent += static_cast<int>(n);
        c->movedAt = GetNowTicks();
    }
    while (c->offset < static_cast<off_t>(c->size) && sentNow < kSendPerPass) {
        const size_t left = static_cast<size_t>(static_cast<off_t>(c->size) - c->offset);
        const ssize_t n = sendfile(c->fd, c->file, &c->offset, std::min(left, kSendPerPass - sentNow));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Sent::More;
        if (n <= 0) {
            // An error, a client that went away, or a file that shrank.
            if (Allow(kServerRequest))
                SysLog("ERROR: XFER Server Sendfile -- %s\n", n < 0 ? strerror(errno) : "no progress");
            return Sent::Failed;
        }
        sentNow += static_cast<size_t>(n);
        c->movedAt = GetNowTicks();
    }
    return c->offset < static_cast<off_t>(c->size) ? Sent::More : Sent::Done;
}

// Milliseconds from now to t, 0 when past, at most cap.
int MsUntil(const timespec& now, const timespec& t, int cap) {
    if (!Before(now, t)) return 0;
    const long long ms = (static_cast<long long>(t.tv_sec - now.tv_sec) * 1000) + (t.tv_nsec - now.tv_nsec) / 1000000 + 1;
    return ms < cap ? static_cast<int>(ms) : cap;
}

// Milliseconds until ticks more have passed (rounded up), at most cap.
int MsForTicks(uint32_t ticks, int cap) {
    const uint64_t ms = (uint64_t{ticks} * 1000 + kTicksPerSecond - 1) / kTicksPerSecond;
    return ms < static_cast<uint64_t>(cap) ? static_cast<int>(ms) : cap;
}

// Ticks left of a span that began at from, 0 once it is over.
uint32_t TicksLeft(uint32_t now, uint32_t from, uint32_t span) {
    const uint32_t gone = TicksSince(now, from);
    return gone < span ? span - gone : 0;
}

// The events a client's socket is waited for (0 while its request waits to
// be answered) and, in *wait, how long at most before one of its times is up.
short Wanted(const XFER_CLIENT& c, int* wait) {
    if (c.stage == XFER_CLIENT::Asking) {
        *wait = MsUntil(Now(), c.askBy, *wait);
        return POLLIN;
    }
    if (c.stage == XFER_CLIENT::Sending) {
        *wait = MsForTicks(TicksLeft(GetNowTicks(), c.movedAt, kSilentTicks), *wait);
        return POLLOUT;
    }
    return 0;
}

enum class Step { Going, Served, Dropped };

// One look at a client: what its socket reported (revents, from waiting for
// Wanted's events), then its times. Going while it is not done. Served, with
// its connection closed, once its request has been answered, refused or
// given up in the middle of the file: its display's pause begins (at
// endedAt). Dropped, with its connection closed, when no request came (Hear,
// GiveUp): no pause. A request that has arrived is answered only when
// mayAnswer (its display's pause is over).
Step Look(XFER_CLIENT* c, short revents, bool mayAnswer) {
    if (c->stage == XFER_CLIENT::Asking && revents != 0 && Hear(c) == Heard::Closed) return Step::Dropped;
    bool done = false;
    if (c->stage == XFER_CLIENT::Sending && revents != 0) done = SendSome(c) != Sent::More;
    if (c->stage == XFER_CLIENT::Asking && !Before(Now(), c->askBy)) {
        // Its request has not arrived whole within its own time.
        GiveUp(c);
        return Step::Dropped;
    }
    if (c->stage == XFER_CLIENT::Asked && mayAnswer) done = !BeginAnswer(c) || SendSome(c) != Sent::More;
    if (!done && c->stage == XFER_CLIENT::Sending && TicksLeft(GetNowTicks(), c->movedAt, kSilentTicks) == 0) {
        if (Allow(kServerRequest))
            SysLog("WARNING: XFER Server client %s stopped reading %s at %lld of %u bytes\n", c->who, c->path,
                   static_cast<long long>(c->offset), c->size);
        done = true;
    }
    if (!done) return Step::Going;
    // Stamped before the close that tells the client its answer has ended.
    c->endedAt = GetNowTicks();
    CloseClient(c);
    return Step::Served;
}

// Waits up to ms for events on sock; the events that came, 0 when none did.
short WaitFor(int sock, short events, int ms) {
    pollfd p{sock, events, 0};
    for (;;) {
        const int r = poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        return r > 0 ? p.revents : 0;
    }
}

// Blocks SIGPIPE on the calling thread while it serves. A client that goes
// away in the middle of its file makes the kernel's file-to-socket copy
// raise it; the failed copy is handled here, whatever the program does with
// the signal. One raised meanwhile is taken off again before the thread's
// own mask returns.
class PipeBlock {
public:
    PipeBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~PipeBlock() {
        if (sigismember(&old_, SIGPIPE)) return;
        const timespec none{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeBlock(const PipeBlock&) = delete;
    PipeBlock& operator=(const PipeBlock&) = delete;

private:
    sigset_t pipe_{};
    sigset_t old_{};
};

// Every display's connection and pause: one connection per display address,
// so that however many another display (or a host using its address) opens,
// each display has its own turn.
struct XFER_SERVER {
    XFER_CLIENT client[kDisplays];
    // A further connection of a display whose connection is still open waits
    // here for its turn: a display's client opens one connection at a time,
    // so a second one means that the first has ended or is ending (its close
    // not yet seen). -1: none.
    int waiting[kDisplays];
    char waitingWho[kDisplays][20];
    bool pausing[kDisplays];       // the display's next request waits for kPauseTicks
    uint32_t pauseFrom[kDisplays];  // from this tick on
};

// A display's waiting connection becomes its connection once the one before
// has ended.
void TakeWaiting(XFER_SERVER* s, int i) {
    if (s->client[i].fd >= 0 || s->waiting[i] < 0) return;
    s->client[i] = NewClient(s->waiting[i], s->waitingWho[i]);
    s->waiting[i] = -1;
}

// Takes every connection waiting on the listener. Hosts that are not
// displays are closed at once, unread. A display's connection while it has
// one open waits for its turn; of several, the newest waits and the older
// ones are closed unread: a display asks one file at a time.
void AcceptAll(int listener, XFER_SERVER* s) {
    for (;;) {
        sockaddr_in peer{};
        socklen_t pl = sizeof peer;
        const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &pl, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        char who[20];
        const bool inet = pl >= sizeof peer && peer.sin_family == AF_INET;
        if (inet)
            Dotted(peer.sin_addr.s_addr, who, sizeof who);
        else
            snprintf(who, sizeof who, "?");
        const int32_t unit = inet ? NetUnitOf(peer.sin_addr.s_addr) : 0;
        if (unit == 0) {
            if (Allow(kServerRequest)) SysLog("WARNING: XFER Server refused client %s, not a display\n", who);
            close(fd);
            continue;
        }
        const int i = unit - kUnitFirst;
        XFER_CLIENT& c = s->client[i];
        if (c.fd < 0) {
            c = NewClient(fd, who);
            continue;
        }
        if (s->waiting[i] >= 0) {
            if (Allow(kServerBusy)) SysLog("WARNING: XFER Server busy, closing client %s\n", who);
            close(s->waiting[i]);
        }
        s->waiting[i] = fd;
        snprintf(s->waitingWho[i], sizeof s->waitingWho[i], "%s", who);
    }
}

// The messages of the server's requests past the first five are counted and
// reported in one line, at most once a minute, so that refusals stay
// visible however long they go on.
void ReportUnlogged() {
    const unsigned n = g_unlogged.load();
    if (n == 0 || TicksSince(GetNowTicks(), g_lastRequestLine.load()) < kReportTicks) return;
    g_unlogged.fetch_sub(n);
    g_lastRequestLine.store(GetNowTicks());
    SysLog("WARNING: XFER Server %u more requests refused or failed, not logged one by one\n", n);
}
}  // namespace

void XferServeClient(int sock) {
    const PipeBlock noPipe;
    char who[20];
    uint32_t addr = 0;
    if (!PeerText(sock, &addr, who, sizeof who)) {
        if (Allow(kServerRequest)) SysLog("WARNING: XFER Server Unknown client closing connection\n");
        close(sock);
        return;
    }
    if (NetUnitOf(addr) == 0) {
        if (Allow(kServerRequest)) SysLog("WARNING: XFER Server refused client %s, not a display\n", who);
        close(sock);
        return;
    }
    fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
    // The server thread's steps for one client; the pause after it is the
    // caller's.
    XFER_CLIENT c = NewClient(sock, who);
    short revents = 0;
    while (Look(&c, revents, true) == Step::Going) {
        int wait = kPassMs;
        const short events = Wanted(c, &wait);
        revents = WaitFor(sock, events, wait);
    }
}

void* XferServ(THREAD_SLOT* slot) {
    if (slot->data == nullptr) {
        ClearThreadRunning(slot);
        return nullptr;
    }
    SetThreadRunning(slot);
    const PipeBlock noPipe;
    // The server listens on this display's own address, known once the SYSTEM
    // configuration has been applied.
    while (OwnAddress() == 0 && Pause(100)) {
    }
    char host[20], port[8];
    Dotted(OwnAddress(), host, sizeof host);
    PortText(port, sizeof port);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    int listener = -1;
    const char* failure = nullptr;
    int on = 1;
    if (g_stop.load() || getaddrinfo(host, port, &hints, &list) != 0) {
        failure = "ERROR: XFER Server Opening Listener Socket #2 %s\n";
        errno = EINVAL;
    } else if ((listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) < 0) {
        failure = "ERROR: XFER Server Opening Listener Socket #2 %s\n";
    } else if (setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        failure = "ERROR: XFER Server Setting Socket Option #1 %s\n";
    } else if (setsockopt(listener, IPPROTO_TCP, TCP_CORK, &on, sizeof on) != 0) {
        failure = "ERROR: XFER Server Setting Socket Option #2 %s\n";
    } else if (bind(listener, list->ai_addr, list->ai_addrlen) != 0 || listen(listener, kListenBacklog) != 0) {
        failure = "ERROR: XFER Server Binding Listener Socket %s\n";
    }
    if (list) freeaddrinfo(list);
    if (failure != nullptr) {
        const int e = errno;
        if (listener >= 0) close(listener);
        if (!g_stop.load() && Allow(kServerSetup)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            SysLog(failure, strerror(e));
#pragma GCC diagnostic pop
        }
        ClearThreadRunning(slot);
        return nullptr;
    }
    static XFER_SERVER server;  // this thread's only
    for (int i = 0; i < kDisplays; ++i) {
        server.client[i] = XFER_CLIENT{};
        server.client[i].fd = -1;
        server.client[i].file = -1;
        server.waiting[i] = -1;
        server.pausing[i] = false;
    }
    while (!g_stop.load()) {
        pollfd fds[1 + kDisplays];
        fds[0] = {listener, POLLIN, 0};
        const uint32_t tick = GetNowTicks();
        int wait = kPassMs;
        for (int i = 0; i < kDisplays; ++i) {
            const XFER_CLIENT& c = server.client[i];
            fds[1 + i] = {-1, 0, 0};
            // A pause that is over is forgotten, so that the tick count's wrap
            // never brings it back.
            if (server.pausing[i] && TicksLeft(tick, server.pauseFrom[i], kPauseTicks) == 0) server.pausing[i] = false;
            if (c.fd < 0) continue;
            const short events = Wanted(c, &wait);
            if (events != 0)
                fds[1 + i] = {c.fd, events, 0};
            else if (server.pausing[i])
                wait = MsForTicks(TicksLeft(tick, server.pauseFrom[i], kPauseTicks), wait);
        }
        if (poll(fds, 1 + kDisplays, wait) < 0 && errno != EINTR) Pause(10);
        const uint32_t after = GetNowTicks();
        for (int i = 0; i < kDisplays; ++i) {
            XFER_CLIENT& c = server.client[i];
            if (c.fd < 0) continue;
            const bool mayAnswer = !server.pausing[i] || TicksLeft(after, server.pauseFrom[i], kPauseTicks) == 0;
            if (Look(&c, fds[1 + i].revents, mayAnswer) == Step::Served) {
                // Answered (or its answer failed): the display's pause begins.
                server.pausing[i] = true;
                server.pauseFrom[i] = c.endedAt;
            }
        }
        if (fds[0].revents & POLLIN) AcceptAll(listener, &server);
        for (int i = 0; i < kDisplays; ++i) TakeWaiting(&server, i);
        ReportUnlogged();
    }
    for (XFER_CLIENT& c : server.client) CloseClient(&c);
    for (const int fd : server.waiting)
        if (fd >= 0) close(fd);
    close(listener);
    ClearThreadRunning(slot);
    return nullptr;
}

void XferStop() {
    g_stop.store(true);
    pthread_mutex_lock(&g_queueLock);
    pthread_cond_broadcast(&g_queued);
    pthread_mutex_unlock(&g_queueLock);
    for (int waited = 0; waited < 20000 && (IsThreadRunning(THREAD_XFER_SRV) || IsThreadRunning(THREAD_XFER_REQ));
         waited += 50)
        SleepMs(50);
    pthread_mutex_lock(&g_queueLock);
    g_put = g_get = 0;
    pthread_mutex_unlock(&g_queueLock);
    for (auto& m : g_messages) m.store(0);
    g_unlogged.store(0);
    g_lastRequestLine.store(0);
    g_stop.store(false);
}
