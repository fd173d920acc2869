#include "platform/devnodes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#ifdef COCKPIT_BOARD
#include <linux/i2c-dev.h>
#endif

#include "platform/paths.h"

namespace {

bool IsSocket(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Fills a Unix socket address; 0 when the path does not fit.
int MakeAddress(const char* path, sockaddr_un* addr) {
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // The terminating zero must fit too: with Linux's 108-byte sun_path, 107 characters pass and
    // 108 fail.
    if (strlen(path) >= sizeof addr->sun_path) {
        errno = ENAMETOOLONG;
        return 0;
    }
    memcpy(addr->sun_path, path, strlen(path) + 1);
    return 1;
}

int ConnectSeqPacket(const char* path, bool nonBlocking) {
    sockaddr_un addr;
    if (!MakeAddress(path, &addr)) return -1;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // close may overwrite errno, and the caller needs the reason connect failed.
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    // Set only after connecting, so that the connect itself may wait for a place in the listener's
    // queue.
    if (nonBlocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

int WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        // A signal restarts the wait with the full timeout. A hang-up also makes poll return above
        // 0, so the caller's recv is what finds the end of the stream.
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

}  // namespace

int PlatformOpenDevice(const char* mappedPath, int flags, int mode) {
#ifndef COCKPIT_BOARD
    if (IsSocket(mappedPath)) return ConnectSeqPacket(mappedPath, (flags & O_NONBLOCK) != 0);
#endif
    return open(mappedPath, flags | O_CLOEXEC, mode);
}

// --------------------------------------------------------------------------- I2C

int PlatformI2cOpen(const char* path) {
    char mapped[512];
    PlatformPath(path, mapped, sizeof mapped);
#ifdef COCKPIT_BOARD
    return open(mapped, O_RDWR | O_SYNC | O_CLOEXEC);
#else
    if (!IsSocket(mapped)) {
        errno = ENOENT;
        return -1;
    }
    int fd = ConnectSeqPacket(mapped, false);
    if (fd >= 0) {
        timeval tv{2, 0};  // a stand-in that never answers must not hang the update
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    return fd;
#endif
}

int PlatformI2cSetSlave(int fd, int address) {
    if (fd < 0) return -1;
#ifdef COCKPIT_BOARD
    return ioctl(fd, I2C_SLAVE, address) < 0 ? -1 : 0;
#else
    uint8_t msg[2] = {'S', static_cast<uint8_t>(address)};
    return send(fd, msg, sizeof msg, MSG_NOSIGNAL) == 2 ? 0 : -1;
#endif
}

ssize_t PlatformI2cWrite(int fd, const void* data, size_t size) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
#ifdef COCKPIT_BOARD
    return write(fd, data, size);
#else
    // One kind byte and up to 256 data bytes; a longer write fails whole rather than being split
    // into two messages.
    uint8_t msg[257];
    if (size > sizeof msg - 1) {
        errno = EMSGSIZE;
        return -1;
    }
    msg[0] = 'W';
    memcpy(msg + 1, data, size);
    ssize_t n = send(fd, msg, size + 1, MSG_NOSIGNAL);
    // Takes the kind byte off again, so the caller gets the count that a plain write would return.
    return n < 0 ? -1 : n - 1;
#endif
}

ssize_t PlatformI2cRead(int fd, void* data, size_t size) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
#ifdef COCKPIT_BOARD
    return read(fd, data, size);
#else
    // The request carries the count in one byte, so a read of 300 asks for 255 and comes back
    // short.
    if (size > 255) size = 255;
    uint8_t req[2] = {'R', static_cast<uint8_t>(size)};
    if (send(fd, req, sizeof req, MSG_NOSIGNAL) != 2) return -1;
    ssize_t n = recv(fd, data, size, 0);
    if (n == 0) {
        errno = EIO;  // the stand-in went away
        return -1;
    }
    return n;
#endif
}

void PlatformI2cClose(int fd) {
    if (fd >= 0) close(fd);
}

// --------------------------------------------------------------- simulator port

namespace {
// One datagram to a simulator's socket under the root; a blocking send of at
// most timeoutMs, or none that waits (0). 1 when sent.
int SendToSimulator(const char* systemPath, const char* text, int timeoutMs) {
    char mapped[512];
    PlatformPath(systemPath, mapped, sizeof mapped);
    sockaddr_un addr;
    if (!MakeAddress(mapped, &addr)) return 0;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (timeoutMs > 0) setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    const int flags = MSG_NOSIGNAL | (timeoutMs > 0 ? 0 : MSG_DONTWAIT);
    ssize_t n;
    do {
        n = sendto(fd, text, strlen(text), flags, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (n < 0 && errno == EINTR);
    close(fd);
    return n == static_cast<ssize_t>(strlen(text)) ? 1 : 0;
}
}  // namespace

int PlatformIopSimCommand(const char* text) { return SendToSimulator(kIopSimCommandPath, text, 0); }

int PlatformIopSimForwardKey(unsigned keysym, int pressed) {
    char text[48];
    snprintf(text, sizeof text, "xkey 0x%x %d", keysym, pressed ? 1 : 0);
    return PlatformIopSimCommand(text);
}

int PlatformIopSimCommandWait(const char* text, int timeoutMs) {
    // SendToSimulator takes 0 as "do not wait", so zero and negative times become the shortest
    // real wait, 1 ms.
    return SendToSimulator(kIopSimCommandPath, text, timeoutMs > 0 ? timeoutMs : 1);
}

void PlatformIopInputTaken(uint32_t frames) {
#ifdef COCKPIT_BOARD
    (void)frames;
#else
    static uint32_t told = 0;
    static bool any = false;
    // The flag lets the first call through even with a count of 0, which equals the start value of
    // told.
    if (any && frames == told) return;
    char text[24];
    snprintf(text, sizeof text, "taken %u", frames);
    // A simulator that is behind may drop one; the next count says it all.
    SendToSimulator(kIopSimTakenPath, text, 0);
    told = frames;
    any = true;
#endif
}

// ------------------------------------------------------------------ DevNodePeer

DevNodePeer::~DevNodePeer() { Close(); }

int DevNodePeer::Listen(const char* systemPath) {
    Close();
    char mapped[512];
    PlatformPath(systemPath, mapped, sizeof mapped);
    // Folders below the root: the node's parent.
    char parent[512];
    snprintf(parent, sizeof parent, "%s", systemPath);
    // Cuts "/dev/i2c-1" to "/dev". A node directly below "/" has no folder to make and is left
    // alone.
    if (char* slash = strrchr(parent, '/'); slash != nullptr && slash != parent) {
        *slash = '\0';
        PlatformMakeDirs(parent);
    }
    sockaddr_un addr;
    if (!MakeAddress(mapped, &addr)) return 0;
    // A socket file left by an earlier run would make bind fail. Other kinds of file are not
    // removed, and bind then reports the failure.
    if (IsSocket(mapped)) unlink(mapped);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return 0;
    }
    listen_ = fd;
    // Kept in mapped form, so Close removes the same file even if the root has changed since.
    snprintf(path_, sizeof path_, "%s", mapped);
    return 1;
}

int DevNodePeer::Accept(int timeoutMs) {
    if (listen_ < 0) return 0;
    if (timeoutMs > 0 && !WaitReadable(listen_, timeoutMs)) return 0;
    int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return 0;
    // The old connection is closed only once a new one has been accepted; a failed accept leaves
    // it in service.
    if (conn_ >= 0) close(conn_);
    conn_ = fd;
    return 1;
}

size_t DevNodePeer::Unread() const {
    if (conn_ < 0) return 0;
    int queued = 0;
    if (ioctl(conn_, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return static_cast<size_t>(queued);
}

int DevNodePeer::Send(const void* data, size_t size) {
    if (conn_ < 0) return 0;
    ssize_t n = send(conn_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    // These errors mean the display is gone, so the connection is dropped and Accept can take the
    // next one. A full queue (EAGAIN) only loses this message.
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)) {
        close(conn_);
        conn_ = -1;
    }
    return n == static_cast<ssize_t>(size) ? 1 : 0;
}

ssize_t DevNodePeer::Receive(void* buf, size_t size, int timeoutMs) {
    if (conn_ < 0) return -1;
    if (!WaitReadable(conn_, timeoutMs)) return 0;
    ssize_t n = recv(conn_, buf, size, MSG_DONTWAIT);
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    close(conn_);  // end of stream or error: the display went away
    conn_ = -1;
    return -1;
}

void DevNodePeer::Close() {
    if (conn_ >= 0) close(conn_);
    conn_ = -1;
    // The socket file is removed only while listening, so a second Close, or the one at the start
    // of Listen, deletes nothing.
    if (listen_ >= 0) {
        close(listen_);
        unlink(path_);
    }
    listen_ = -1;
    path_[0] = '\0';
}

// ------------------------------------------------------------ StandInBootLoader

StandInBootLoader::~StandInBootLoader() { Stop(); }

// The peer is not thread-safe, so it is set up before the thread starts, and stop_ is cleared
// first or Serve would end at once. Recorded operations and the read and session counts carry on
// across a restart.
int StandInBootLoader::Start(const char* systemPath) {
    Stop();
    if (!peer_.Listen(systemPath)) return 0;
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return 1;
}

void StandInBootLoader::Stop() {
    stop_ = true;
    // The thread must have ended before the peer is closed, because Serve uses it without a lock.
    if (thread_.joinable()) thread_.join();
    peer_.Close();
}

void StandInBootLoader::FailAtRead(int readNumber, uint8_t status) {
    std::lock_guard<std::mutex> lock(mutex_);
    failAt_ = readNumber;
    failStatus_ = status;
}

std::vector<StandInBootLoader::Op> StandInBootLoader::Ops() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ops_;
}

void StandInBootLoader::Serve() {
    uint8_t buf[512];
    for (;;) {
        // Once asked to stop, take what the display has already written, then end.
        const bool stopping = stop_;
        if (!peer_.Connected()) {
            if (stopping) break;
            if (peer_.Accept(50)) sessions_++;
            continue;
        }
        if (!stopping && peer_.Accept(0)) sessions_++;
        // Waits of 50 ms bound how long Stop has to wait. When stopping, the timeout of 0 drains
        // queued messages until none is left.
        ssize_t n = peer_.Receive(buf, sizeof buf, stopping ? 0 : 50);
        if (n <= 0) {
            if (stopping) break;
            continue;
        }
        // At least one byte has arrived here, so the kind exists; a message of one byte gives an
        // empty bytes list.
        Op op{static_cast<char>(buf[0]), std::vector<uint8_t>(buf + 1, buf + n)};
        uint8_t status = 0x20;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ops_.push_back(op);
            if (op.kind == 'R') {
                reads_++;
                // With failAt_ 3, reads 1 and 2 answer 0x20 and read 3 and later ones answer
                // failStatus_; 0 turns failures off.
                if (failAt_ > 0 && reads_ >= failAt_) status = failStatus_;
            }
        }
        if (op.kind == 'R') {
            uint8_t reply[255];
            // A read request without a count is answered with one byte.
            size_t count = op.bytes.empty() ? 1 : op.bytes[0];
            if (count > sizeof reply) count = sizeof reply;
            memset(reply, status, count);
            peer_.Send(reply, count);
        }
    }
}
