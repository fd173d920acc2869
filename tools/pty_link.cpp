#include "tools/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

PtyLink::PtyLink(const std::string& linkPath) : link_(linkPath) {
    int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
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
    unlink(link_.c_str());
    if (symlink(slave_.c_str(), link_.c_str()) != 0) {
        error_ = "cannot link " + link_ + ": " + strerror(errno);
        close(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    master_ = fd;
}

PtyLink::~PtyLink() {
    Hangup();
    if (!slave_.empty()) {
        // Remove the link only when it is still ours.
        char target[256];
        const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = 0;
            if (slave_ == target) unlink(link_.c_str());
        }
    }
}

void PtyLink::Hangup() {
    if (master_ >= 0) close(master_);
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

bool WriteAll(int fd, const void* data, size_t size, int timeoutMs) {
    const char* p = static_cast<const char*>(data);
    auto stalledSince = std::chrono::steady_clock::now();
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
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
        if (poll(&pfd, 1, static_cast<int>(timeoutMs - waited)) <= 0) return false;
        if ((pfd.revents & POLLOUT) == 0) return false;
    }
    return true;
}
