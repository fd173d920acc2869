// FILE slots: the table, files and devices, path operations and whole-file
// helpers. Sockets are in files_net.cpp, serial ports in files_serial.cpp.
#include "core/files.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/files_internal.h"
#include "core/syslog.h"
#include "platform/devnodes.h"
#include "platform/paths.h"

FILE_SLOT G_files[kFileSlotCount];

namespace {
constexpr size_t kPathMax = 1024;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kDirMode = 0755;
constexpr int kMessageLimit = 5;

// DeleteFile and DeleteAll share one run-wide message limit.
int g_removeMessages = 0;

void LogRemoveFailure(const char* path, int error) {
    if (g_removeMessages < kMessageLimit) {
        ++g_removeMessages;
        SysLog("FILE: could not remove file -- %s (%s)\n", path, strerror(error));
    }
}

bool Valid(int slot) { return slot >= 0 && slot < kFileSlotCount; }

int ClampSize(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }
}  // namespace

void FileSlotFail(int slot, const char* fmt, ...) {
    FILE_SLOT& f = G_files[slot];
    uint32_t before = f.errCount++;
    if (before > 4) return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    SysLog("%s", text);
}

bool FileSlotInRange(int slot, int* counter, const char* fmt) {
    if (Valid(slot)) return true;
    if (*counter < kMessageLimit) {
        ++*counter;
        char text[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        snprintf(text, sizeof text, fmt, slot);
#pragma GCC diagnostic pop
        SysLog("%s", text);
    }
    return false;
}

int FileHeldFd(int slot) {
    if (!Valid(slot)) return -1;
    const FILE_SLOT& f = G_files[slot];
    if ((f.flags & (kFileOpen | kFileError)) == 0 || f.fd <= 0) return -1;
    return f.fd;
}

bool FileMapPath(const char* path, char* out, size_t outSize) {
    if (path == nullptr || path[0] == '\0') return false;
    if (strlen(PlatformRoot()) + strlen(path) + 1 >= outSize) return false;
    PlatformPath(path, out, outSize);
    return true;
}

bool FileSetName(int slot, const char* text) {
    FILE_SLOT& f = G_files[slot];
    if (text == nullptr || strlen(text) >= sizeof f.name) {
        f.name[0] = '\0';
        return false;
    }
    snprintf(f.name, sizeof f.name, "%s", text);
    return true;
}

int FileOpen(const char* path, int slot, uint32_t options, FileReadFn callback) {
    static int outOfRange = 0;
    if (!FileSlotInRange(slot, &outOfRange, "FILE: could not open file %d, out of range\n")) return 0;
    FILE_SLOT& f = G_files[slot];
    // A re-open always releases the previous descriptor, whatever the new path.
    if (f.flags & (kFileOpen | kFileError)) FileClose(slot);

    char mapped[kPathMax];
    if (!FileSetName(slot, path) || !FileMapPath(path, mapped, sizeof mapped)) {
        f.flags = kFileClosed;
        f.fd = 0;
        f.err = ENAMETOOLONG;
        FileSlotFail(slot, "FILE: open err -- %.79s (%s)\n", path ? path : "", strerror(ENAMETOOLONG));
        return 0;
    }
    struct stat st {};
    if (stat(mapped, &st) != 0 && (options & kFileWrite)) options |= kFileCreate;

    f.port = 0;
    f.flags = options;
    f.fpRead = callback;

    int oflags;
    bool rd = options & kFileRead, wr = options & kFileWrite;
    if (rd && wr) {
        oflags = O_RDWR;
    } else if (rd) {
        oflags = O_RDONLY;
    } else if (wr) {
        oflags = O_WRONLY;
    } else {
        f.flags = kFileClosed;
        f.fd = 0;
        FileSlotFail(slot, "FILE: must specify read/write mode to open %s\n", path);
        return 0;
    }
    if (options & kFileTrunc) oflags |= O_TRUNC;
    if (options & kFileCreate) oflags |= O_CREAT;
    if (options & kFileNoCtty) oflags |= O_NOCTTY;
    if (options & kFileNdelay) oflags |= O_NONBLOCK;
    if (options & kFileAppend) oflags |= O_APPEND;
    // Children (the weather servers) must not inherit the slots.
    oflags |= O_CLOEXEC;

    // Device nodes the PC lacks are stand-in sockets; the platform opens either.
    int fd = PlatformOpenDevice(mapped, oflags, kFileMode);
    f.result = fd;
    if (fd < 0) {
        f.err = errno;
        f.flags = kFileClosed;
        f.fd = 0;
        FileSlotFail(slot, "FILE: open err -- %s (%s)\n", path, strerror(f.err));
        return 0;
    }
    f.fd = fd;
    f.flags |= kFileOpen;
    fstat(fd, &f.stat);
    if (options & kFileLock) flock(fd, LOCK_EX);
    if (options & kFileNonblock) {
        int fl = fcntl(fd, F_GETFL);
        if (fl < 0) {
            f.err = errno;
            FileSlotFail(slot, "FILE: nonblock fcntl flags error (1) -- %s\n", strerror(f.err));
        } else if (fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) {
            f.err = errno;
            FileSlotFail(slot, "FILE: nonblock fcntl flags error (2) -- %s\n", strerror(f.err));
        }
    }
    return 1;
}

int FileClose(int slot) {
    if (!Valid(slot)) return 0;
    FILE_SLOT& f = G_files[slot];
    if (f.flags & (kFileOpen | kFileError)) {
        int r = 0;
        if (f.fd > 0) {
            if (f.flags & kFileLock) flock(f.fd, LOCK_UN);
            r = close(f.fd);
        }
        f.result = r;
        f.fd = 0;
        if (r != 0) {
            f.err = errno;
            f.flags = kFileError;
            FileSlotFail(slot, "FILE: could not close file -- %s (%s)\n", f.name, strerror(f.err));
            return 0;
        }
        f.flags = kFileClosed;
        return 1;
    }
    f.fd = 0;
    f.flags = kFileClosed;
    FileSlotFail(slot, "FILE: cannot close unopened file:%d -- %s\n", slot, f.name);
    return 0;
}

int FileRead(int slot, void* buffer, size_t size) {
    if (!Valid(slot)) return 0;
    FILE_SLOT& f = G_files[slot];
    if ((f.flags & kFileRead) == 0 || (f.flags & kFileOpen) == 0) {
        FileSlotFail(slot, "FILE: cannot read from file -- %s\n", f.name);
        return 0;
    }
    ssize_t n = read(f.fd, buffer, static_cast<size_t>(ClampSize(size)));
    f.result = static_cast<int32_t>(n);
    if (n < 0) {
        f.err = errno;
        f.flags = kFileError;
        FileSlotFail(slot, "FILE: could not read file -- %s (%s)\n", f.name, strerror(f.err));
        return 0;
    }
    return static_cast<int>(n);
}

int FileWrite(int slot, const void* data, size_t size) {
    if (!Valid(slot)) return 0;
    FILE_SLOT& f = G_files[slot];
    if ((f.flags & kFileWrite) == 0 || (f.flags & kFileOpen) == 0) {
        FileSlotFail(slot, "FILE: write not OK or not write mode -- %d (%s) %x\n", slot, f.name, f.flags);
        return 0;
    }
    ssize_t n = write(f.fd, data, static_cast<size_t>(ClampSize(size)));
    f.result = static_cast<int32_t>(n);
    if (n < 0) {
        f.err = errno;
        FileSlotFail(slot, "FILE: could not write file -- %s (%s)\n", f.name, strerror(f.err));
        return 0;
    }
    return static_cast<int>(n);
}

namespace {
// Common part of the seeks: state open and read or write required.
int SeekTo(int slot, long offset, int whence, bool exact) {
    if (!Valid(slot)) return 0;
    FILE_SLOT& f = G_files[slot];
    if ((f.flags & kFileOpen) == 0 || (f.flags & (kFileRead | kFileWrite)) == 0) {
        FileSlotFail(slot, "FILE: cannot seek file (file bad?)-- %s\n", f.name);
        return 0;
    }
    off_t r = lseek(f.fd, offset, whence);
    f.result = static_cast<int32_t>(r);
    if (r < 0 || (exact && r != offset)) {
        f.err = r < 0 ? errno : EINVAL;
        f.flags = kFileError;
        FileSlotFail(slot, "FILE: could not seek file -- %s (%s)\n", f.name, strerror(f.err));
        return 0;
    }
    return 1;
}
}  // namespace

int FileSeek(int slot, long offset) { return SeekTo(slot, offset, SEEK_SET, true); }
int FileRewind(int slot) { return SeekTo(slot, 0, SEEK_SET, true); }
int FileSeekEnd(int slot) { return SeekTo(slot, 0, SEEK_END, false); }

long FileTell(int slot) {
    int fd = FileHeldFd(slot);
    if (fd < 0) return 0;
    off_t r = lseek(fd, 0, SEEK_CUR);
    return r < 0 ? 0 : static_cast<long>(r);
}

int FileGetFd(int slot) {
    if (!Valid(slot)) return -1;
    const FILE_SLOT& f = G_files[slot];
    // Only an open slot has a descriptor to offer (a never-used slot's 0 is not one).
    if ((f.flags & kFileOpen) == 0 || f.fd <= 0) return -1;
    return f.fd;
}

int FileIsOpen(int slot) {
    static int outOfRange = 0;
    if (!FileSlotInRange(slot, &outOfRange, "FILE: FileIsOpen %d, out of range\n")) return 0;
    return (G_files[slot].flags & kFileOpen) ? 1 : 0;
}

const struct stat* FileStat(int slot) {
    static int outOfRange = 0;
    if (!FileSlotInRange(slot, &outOfRange, "FILE: FileStat %d, out of range\n")) return nullptr;
    FILE_SLOT& f = G_files[slot];
    char mapped[kPathMax];
    int r = FileMapPath(f.name, mapped, sizeof mapped) ? stat(mapped, &f.stat) : -1;
    f.result = r;
    if (r != 0) {
        f.err = f.name[0] ? errno : ENOENT;
        FileSlotFail(slot, "FILE: could not stat file -- %s (%s)\n", f.name, strerror(f.err));
        return nullptr;
    }
    return &f.stat;
}

int FileReadLine(int slot, char* buffer, size_t size) {
    static int outOfRange = 0;
    if (!FileSlotInRange(slot, &outOfRange, "FILE: FileReadLine %d, out of range\n")) return 0;
    const FILE_SLOT& f = G_files[slot];
    if ((f.flags & kFileRead) == 0 || (f.flags & kFileOpen) == 0) return 0;
    if (buffer == nullptr || size == 0) return 0;
    buffer[0] = '\0';
    if (size < 2) return 0;
    off_t start = lseek(f.fd, 0, SEEK_CUR);
    if (start < 0) return 0;
    // The terminator goes inside the caller's buffer: read one byte less.
    int n = FileRead(slot, buffer, size - 1);
    if (n <= 0) return 0;
    const void* nl = memchr(buffer, '\n', static_cast<size_t>(n));
    int len = nl ? static_cast<int>(static_cast<const char*>(nl) - buffer) + 1 : n;
    buffer[len] = '\0';
    FileSeek(slot, static_cast<long>(start) + len);
    return len;
}

int FileSetNonblock(int slot) {
    static int outOfRange = 0;
    if (!FileSlotInRange(slot, &outOfRange, "FILE: FileSetNonblock %d, out of range\n")) return 0;
    FILE_SLOT& f = G_files[slot];
    if ((f.flags & kFileOpen) == 0) return 0;
    int fl = fcntl(f.fd, F_GETFL);
    if (fl < 0 || fcntl(f.fd, F_SETFL, fl | O_NONBLOCK) < 0) {
        f.err = errno;
        FileSlotFail(slot, "FILE: fcntl error -- %s (%s)\n", f.name, strerror(f.err));
        return 0;
    }
    return 1;
}

int MakeDir(const char* path) {
    char mapped[kPathMax];
    if (!FileMapPath(path, mapped, sizeof mapped)) return 0;
    if (mkdir(mapped, kDirMode) == 0) return 1;
    struct stat st {};
    return (errno == EEXIST && stat(mapped, &st) == 0 && S_ISDIR(st.st_mode)) ? 1 : 0;
}

int MakeSymlink(const char* target, const char* link) {
    char t[kPathMax], l[kPathMax];
    if (!FileMapPath(target, t, sizeof t) || !FileMapPath(link, l, sizeof l)) return 0;
    unlink(l);
    return symlink(t, l) == 0 ? 1 : 0;
}

int RenameFile(const char* from, const char* to) {
    char f[kPathMax], t[kPathMax];
    if (!FileMapPath(from, f, sizeof f) || !FileMapPath(to, t, sizeof t)) return 0;
    if (rename(f, t) != 0) return 0;
    // Make the new name durable: synchronise the folder that holds it.
    char dir[kPathMax];
    snprintf(dir, sizeof dir, "%s", t);
    char* slash = strrchr(dir, '/');
    if (slash == nullptr) {
        snprintf(dir, sizeof dir, ".");
    } else if (slash == dir) {
        dir[1] = '\0';
    } else {
        *slash = '\0';
    }
    int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return 1;
}

int DeleteFile(const char* path) {
    char mapped[kPathMax];
    if (!FileMapPath(path, mapped, sizeof mapped)) {
        LogRemoveFailure(path ? path : "", ENAMETOOLONG);
        return 0;
    }
    if (unlink(mapped) != 0) {
        LogRemoveFailure(path, errno);
        return 0;
    }
    return 1;
}

int DeleteAll(const char* dir) {
    char mapped[kPathMax];
    dirent** list = nullptr;
    int n = FileMapPath(dir, mapped, sizeof mapped) ? scandir(mapped, &list, nullptr, alphasort) : -1;
    if (n < 0) {
        if (g_removeMessages < kMessageLimit) {
            ++g_removeMessages;
            SysLog("FILE: DeleteAll(%s) Returned (%s)\n", dir ? dir : "", strerror(errno));
        }
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        const char* name = list[i]->d_name;
        if (name[0] != '.') {
            char entry[kFileNameSize];
            char entryMapped[kPathMax];
            // A path cut to fit would name another file: such entries are left alone.
            if (snprintf(entry, sizeof entry, "%s/%s", dir, name) >= static_cast<int>(sizeof entry)) {
                LogRemoveFailure(name, ENAMETOOLONG);
            } else if (!FileMapPath(entry, entryMapped, sizeof entryMapped)) {
                LogRemoveFailure(name, ENAMETOOLONG);
            } else if (unlink(entryMapped) != 0) {
                // A sub-folder (the servers' "srv" in a weather folder) is no
                // file of this folder: it stays, without a message.
                struct stat st {};
                const int error = errno;
                if (!(lstat(entryMapped, &st) == 0 && S_ISDIR(st.st_mode))) LogRemoveFailure(name, error);
            }
        }
        free(list[i]);
    }
    free(list);
    return 1;
}

long FileSize(const char* path) {
    char mapped[kPathMax];
    struct stat st {};
    if (!FileMapPath(path, mapped, sizeof mapped) || stat(mapped, &st) != 0) return 0;
    return static_cast<long>(st.st_size);
}

int FileExists(const char* path) {
    char mapped[kPathMax];
    struct stat st {};
    return FileMapPath(path, mapped, sizeof mapped) && stat(mapped, &st) == 0 ? 1 : 0;
}

int ReadWholeFile(const char* path, uint32_t options, void* buffer, size_t size) {
    if (!FileOpen(path, kSlotRead, options, nullptr)) return 0;
    int n = FileRead(kSlotRead, buffer, size);
    FileClose(kSlotRead);
    return n;
}

int WriteFileAside(const char* path, int slot, const void* data, size_t size) {
    char tmp[kFileNameSize];
    if (path == nullptr || snprintf(tmp, sizeof tmp, "%s.tmp", path) >= static_cast<int>(sizeof tmp)) return 0;
    if (!FileOpen(tmp, slot, kFileWrite | kFileCreate | kFileTrunc, nullptr)) return 0;
    const int written = size == 0 ? 0 : FileWrite(slot, data, size);
    bool ok = written >= 0 && static_cast<size_t>(written) == size;
    if (ok) {
        const int fd = FileGetFd(slot);
        ok = fd >= 0 && fsync(fd) == 0;
    }
    ok = FileClose(slot) && ok;
    if (!ok || !RenameFile(tmp, path)) {
        DeleteFile(tmp);
        return 0;
    }
    return 1;
}

int WriteWholeFile(const char* path, uint32_t options, const void* data, size_t size) {
    if (!FileOpen(path, kSlotWrite, options, nullptr)) return 0;
    int n = FileWrite(kSlotWrite, data, size);
    int closed = FileClose(kSlotWrite);
    // A short write is a failure: the file does not hold what was asked.
    return (n > 0 && static_cast<size_t>(n) == size && closed) ? 1 : 0;
}
