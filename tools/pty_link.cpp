/*
 * Holds the master side of a pseudo-terminal whose slave is found through a symbolic link, so that
 * a program can open it like a serial port. The constructor sets master_ last, which makes a value
 * of 0 or more the sign that everything before it worked. A holder usually calls WaitOpened,
 * exchanges bytes over master(), and calls WaitDrained before Hangup or destruction. OpenRawTty
 * serves the opposite end: the raw mode it sets is what WaitOpened looks for.
 */
#include "tools/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

PtyLink::PtyLink(const std::string& linkPath) : link_(linkPath) {
    int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
        // The message is built before close, which may change errno.
        error_ = std::string("no pseudo-terminal: ") + strerror(errno);
        if (fd >= 0) close(fd);
        return;
    }
    const char* name = ptsname(fd);
    if (name == nullptr) {
        error_ = "no slave name";
        close(fd);
        return;
    }
    slave_ = name;
    // symlink does not replace an existing name, so the old one goes first. If that fails, symlink
    // reports it.
    unlink(link_.c_str());
    if (symlink(slave_.c_str(), link_.c_str()) != 0) {
        error_ = "cannot link " + link_ + ": " + strerror(errno);
        close(fd);
        return;
    }
    // With the master non-blocking, a full queue gives EAGAIN, which lets WriteAll apply its time
    // limit instead of hanging in write.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    master_ = fd;
}

const char* PtyLink::PortPath(int port) {
    static const char* const kPortPaths[5] = {"/dev/ttyS2", "/dev/ttyS1", "/dev/ttySPI0", "/dev/ttyS0", "/dev/ttySPI1"};
    return port >= 0 && port < 5 ? kPortPaths[port] : "";
}

std::unique_ptr<PtyLink> PtyLink::AtPort(const std::string& root, int port, const char* who) {
    const std::string link = root + PortPath(port);
    const std::string dir = link.substr(0, link.rfind('/'));
    // For root "/tmp/r" and port 1 this tries "/", "/tmp" and "/tmp/r"; the call after the loop
    // makes "/tmp/r/dev". Results are ignored because a folder that is really absent makes the
    // symlink fail.
    for (size_t at = 1; at != std::string::npos; at = dir.find('/', at + 1))
        mkdir(dir.substr(0, at).c_str(), 0755);  // each parent; existing ones stay
    mkdir(dir.c_str(), 0755);
    auto pty = std::make_unique<PtyLink>(link);
    if (!pty->ok()) {
        fprintf(stderr, "%s: %s\n", who, pty->error().c_str());
        return nullptr;
    }
    return pty;
}

void PtyLink::SayWaiting(const char* who, int port) const {
    printf("%s: port %d is %s -> %s; waiting for the port to be opened\n", who, port, link_.c_str(), slave_.c_str());
    // Output to a pipe is buffered, so without the flush a reader might not see the line while the
    // wait goes on.
    fflush(stdout);
}

bool PtyLink::WaitOpened(const volatile sig_atomic_t& stop, double seconds) const {
    const auto start = std::chrono::steady_clock::now();
    // A new pty starts with line editing and echo on, so raw mode shows that a program has opened
    // the slave and set it up.
    while (!stop && !SlaveIsRaw()) {
        if (seconds > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !stop;
}

int PtyUnreadBytes(const std::string& slavePath) {
    const int fd = open(slavePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int unread = -1;
    if (ioctl(fd, FIONREAD, &unread) != 0) unread = -1;
    close(fd);
    return unread;
}

bool PtyLink::WaitDrained(const volatile sig_atomic_t& stop, double seconds) const {
    const auto start = std::chrono::steady_clock::now();
    int emptyChecks = 0;  // twice empty: nothing still on its way in
    while (!stop && emptyChecks < 2) {
        const int unread = PtyUnreadBytes(slave_);
        if (unread < 0) return false;
        // Any unread byte starts the count again: checks of 12, 0, 0 succeed at the third, about
        // 100 ms in. A single empty check at the deadline is not enough.
        emptyChecks = unread == 0 ? emptyChecks + 1 : 0;
        if (emptyChecks < 2) {
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return emptyChecks == 2;
}

PtyLink::~PtyLink() {
    Hangup();
    if (!slave_.empty()) {
        // Remove the link only when it is still ours.
        char target[256];
        // readlink adds no terminator, so one byte is kept back for it.
        const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = 0;
            // Another PtyLink may have taken over the same path since; its link names a different
            // slave and must stay.
            if (slave_ == target) unlink(link_.c_str());
        }
    }
}

void PtyLink::Hangup() {
    if (master_ >= 0) close(master_);
    // Makes ok() false and a second call harmless, which the destructor relies on after an
    // explicit Hangup.
    master_ = -1;
}

// The line settings of a pty master are those of its slave.
bool PtyLink::SlaveIsRaw() const {
    termios t{};
    return master_ >= 0 && tcgetattr(master_, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
}

unsigned PtyLink::SlaveSpeed() const {
    termios t{};
    if (master_ < 0 || tcgetattr(master_, &t) != 0) return 0;
    return static_cast<unsigned>(cfgetospeed(&t));
}

int OpenRawTty(const std::string& path, unsigned speed, bool nonBlocking, const char* who) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | (nonBlocking ? O_NONBLOCK : 0));
    termios t{};
    // tcgetattr also rejects a path that opens but is no terminal.
    if (fd < 0 || tcgetattr(fd, &t) != 0) {
        fprintf(stderr, "%s: cannot open %s: %s\n", who, path.c_str(), strerror(errno));
        if (fd >= 0) close(fd);
        return -1;
    }
    cfmakeraw(&t);
    // CLOCAL ignores the modem control lines, and CREAD enables the receiver.
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, static_cast<speed_t>(speed));
    cfsetospeed(&t, static_cast<speed_t>(speed));
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

bool WriteAll(int fd, const void* data, size_t size, int timeoutMs) {
    const char* p = static_cast<const char*>(data);
    auto stalledSince = std::chrono::steady_clock::now();
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
            // The limit applies to each stall, not to the whole transfer, so progress restarts the
            // clock.
            stalledSince = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        // A pty whose slave side was closed reports a hang-up at once while
        // its full queue takes nothing: that is no wait but the end.
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  stalledSince)
                                .count();
        if (waited >= timeoutMs) return false;
        pollfd pfd{fd, POLLOUT, 0};
        // Waits only for what is left of the limit: with 1000 ms allowed and 300 gone, poll gets
        // 700.
        if (poll(&pfd, 1, static_cast<int>(timeoutMs - waited)) <= 0) return false;
        if ((pfd.revents & POLLOUT) == 0) return false;
    }
    return true;
}
