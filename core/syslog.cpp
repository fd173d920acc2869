#include "core/syslog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Set by InitSysLog: from then on a log that cannot be written is reported on
// standard error, once for the whole run.
bool g_logStarted = false;
bool g_logFailReported = false;

void ReportUnusableLog(int error) {
    if (g_logFailReported) return;
    g_logFailReported = true;
    char cwd[512];
    if (getcwd(cwd, sizeof cwd) == nullptr) snprintf(cwd, sizeof cwd, ".");
    fprintf(stderr, "%s: cannot write the system log %s/%s (%s); running without a log\n",
            program_invocation_short_name, cwd, kSysLogPath, strerror(error));
}

// Cuts the log open on fd down to its last kSysLogKeep bytes when it is over
// kSysLogMaxSize. The kept tail is written beside the log and renamed over
// it: a power failure leaves either the old log or the trimmed one, never
// none. Writers in other threads and in satwxd may reach the size at once;
// the lock on the file and the check that the path still names it let one
// of them trim and the others go on.
void TrimSysLog(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return;
    struct stat mine {}, named {};
    if (fstat(fd, &mine) != 0 || stat(kSysLogPath, &named) != 0 || mine.st_ino != named.st_ino ||
        mine.st_dev != named.st_dev || static_cast<size_t>(mine.st_size) <= kSysLogMaxSize) {
        flock(fd, LOCK_UN);
        return;
    }
    std::unique_ptr<char[]> keep(new char[kSysLogKeep]);
    ssize_t got = pread(fd, keep.get(), kSysLogKeep, mine.st_size - static_cast<off_t>(kSysLogKeep));
    if (got > 0) {
        const char* tmp = "logs/SYSLOG.QLS.tmp";
        int out = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            bool ok = write(out, keep.get(), static_cast<size_t>(got)) == got;
            ok = fsync(out) == 0 && ok;
            close(out);
            if (!ok || rename(tmp, kSysLogPath) != 0) unlink(tmp);
        }
    }
    flock(fd, LOCK_UN);
}
}  // namespace

void SysLog(const char* fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (n <= 0) return;
    size_t len = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    int fd = open(kSysLogPath, O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        if (g_logStarted) ReportUnusableLog(errno);
        return;
    }
    // One append-mode write per message: messages from several threads and
    // from satwxd never interleave within a message.
    ssize_t w = write(fd, text, len);
    (void)w;
    // A cause that lasts must not fill the storage: the log is held to the
    // start-up bound while the program runs too, keeping its newest part.
    struct stat st {};
    if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) > kSysLogMaxSize) TrimSysLog(fd);
    close(fd);
}

void InitSysLog() {
    g_logStarted = true;
    struct stat st {};
    if (stat(kSysLogPath, &st) != 0) {
        if (mkdir("logs", 0755) != 0 && errno != EEXIST) {
            ReportUnusableLog(errno);
            return;
        }
        int fd = open(kSysLogPath, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            ReportUnusableLog(errno);
            return;
        }
        close(fd);
        return;
    }
    if (static_cast<size_t>(st.st_size) <= kSysLogMaxSize) return;
    int fd = open(kSysLogPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    TrimSysLog(fd);
    close(fd);
}
