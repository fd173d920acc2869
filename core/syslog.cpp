#include "core/syslog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

void SysLog(const char* fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (n <= 0) return;
    size_t len = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    int fd = open(kSysLogPath, O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    // One append-mode write per message: messages from several threads and
    // from satwxd never interleave within a message.
    ssize_t w = write(fd, text, len);
    (void)w;
    close(fd);
}

void InitSysLog() {
    struct stat st {};
    if (stat(kSysLogPath, &st) != 0) {
        if (mkdir("logs", 0755) != 0 && errno != EEXIST) return;
        int fd = open(kSysLogPath, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
        return;
    }
    if (static_cast<size_t>(st.st_size) <= kSysLogMaxSize) return;

    int fd = open(kSysLogPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::unique_ptr<char[]> keep(new char[kSysLogKeep]);
    ssize_t got = pread(fd, keep.get(), kSysLogKeep, st.st_size - static_cast<off_t>(kSysLogKeep));
    close(fd);
    if (got <= 0) return;
    // Write the kept tail beside the log and rename it over: a power failure
    // leaves either the old log or the trimmed one, never none.
    const char* tmp = "logs/SYSLOG.QLS.tmp";
    fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    bool ok = write(fd, keep.get(), static_cast<size_t>(got)) == got;
    ok = fsync(fd) == 0 && ok;
    close(fd);
    if (!ok || rename(tmp, kSysLogPath) != 0) unlink(tmp);
}
