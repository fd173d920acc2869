/*
 * Maps absolute board paths under one root folder kept in a static buffer, and prepares that
 * folder for the process. Start-up runs from the command line through PlatformInitRoot to
 * PlatformEnterRoot, which makes the folder, stores it, then makes its home folder and changes
 * into it. The lock comes after that, because its file lives in that home folder. Failures come
 * back as return codes, with a sentence in the caller's buffer when one is given.
 */
#include "platform/paths.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
#ifdef COCKPIT_BOARD
constexpr const char* kDefaultRoot = "/";
#else
constexpr const char* kDefaultRoot = "./sandbox";
#endif
constexpr const char* kLockPath = "/home/root/cockpit.lock";
char g_root[512] = "";
// Stays -1 until a lock is taken. The descriptor must remain open, since closing it releases the
// lock.
int g_lockFd = -1;

// The match must end at a component boundary: /proc and /proc/1 are under /proc, but /process is
// not.
bool IsUnder(const char* path, const char* prefix) {
    size_t n = strlen(prefix);
    return strncmp(path, prefix, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

void Reason(char* why, size_t whySize, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void Reason(char* why, size_t whySize, const char* fmt, ...) {
    if (why == nullptr || whySize == 0) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(why, whySize, fmt, ap);
    va_end(ap);
}

// Makes the folder and its parents. On failure the folder that could not be
// made is left in failed (when given) and errno tells why.
int MakeDirsRaw(const char* path, char* failed = nullptr, size_t failedSize = 0) {
    char buf[1024];
    if (snprintf(buf, sizeof buf, "%s", path) >= static_cast<int>(sizeof buf)) {
        if (failed != nullptr) snprintf(failed, failedSize, "%s", path);
        errno = ENAMETOOLONG;
        return 0;
    }
    if (buf[0] == '\0') {
        if (failed != nullptr) snprintf(failed, failedSize, "%s", "(an empty name)");
        errno = ENOENT;
        return 0;
    }
    // Starting at the second character keeps a leading slash from being cut to an empty name. Each
    // prefix is made in turn, so /a/b makes /a and then /a/b. A doubled or trailing slash only
    // repeats a folder, which passes as EEXIST.
    for (char* p = buf + 1;; ++p) {
        if (*p != '/' && *p != '\0') continue;
        const char keep = *p;
        *p = '\0';
        bool made = mkdir(buf, 0755) == 0;
        if (!made && errno == EEXIST) {
            // EEXIST also covers a file of that name: it must be a folder.
            struct stat st {};
            made = stat(buf, &st) == 0 && S_ISDIR(st.st_mode);
            // Callers print errno, so it must say that something other than a folder is in the
            // way.
            if (!made) errno = ENOTDIR;
        }
        if (!made) {
            if (failed != nullptr) snprintf(failed, failedSize, "%s", buf);
            return 0;
        }
        *p = keep;
        if (keep == '\0') break;
    }
    return 1;
}
}  // namespace

void PlatformSetRoot(const char* root) {
    // An absolute root keeps working after the working directory changes.
    char abs[512];
    if (root[0] != '/' && realpath(root, abs) != nullptr) root = abs;
    snprintf(g_root, sizeof g_root, "%s", root);
    // Trailing slashes are dropped because PlatformPath joins root and path without adding a
    // separator: /tmp/box/ becomes /tmp/box. The n > 1 test keeps a bare / intact.
    size_t n = strlen(g_root);
    while (n > 1 && g_root[n - 1] == '/') g_root[--n] = '\0';
}

// Before a root is set this is /, so PlatformPath leaves every path as it is.
const char* PlatformRoot() { return g_root[0] ? g_root : "/"; }

const char* PlatformPath(const char* path, char* out, size_t outSize) {
    const char* root = PlatformRoot();
    // With the root /tmp/box, /media/card becomes /tmp/box/media/card, while /proc/1/stat and
    // data.txt are copied unchanged. An absolute result must not be mapped again, or it would gain
    // the root twice.
    if (path[0] != '/' || strcmp(root, "/") == 0 || IsUnder(path, "/proc")) {
        snprintf(out, outSize, "%s", path);
    } else {
        snprintf(out, outSize, "%s%s", root, path);
    }
    return out;
}

// Takes an unmapped path. PlatformEnterRoot calls MakeDirsRaw directly instead, because its
// folders are already real paths.
int PlatformMakeDirs(const char* path) {
    char mapped[1024];
    return MakeDirsRaw(PlatformPath(path, mapped, sizeof mapped));
}

const char* PlatformDefaultRoot() {
    const char* env = getenv("COCKPIT_ROOT");
    return env != nullptr && env[0] != '\0' ? env : kDefaultRoot;
}

int PlatformEnterRoot(const char* root, char* why, size_t whySize) {
    if (root == nullptr || root[0] == '\0') root = PlatformDefaultRoot();
    char failed[1024];
    if (!MakeDirsRaw(root, failed, sizeof failed)) {
        Reason(why, whySize, "cannot use the root folder %s: cannot make %s (%s)", root, failed, strerror(errno));
        return 0;
    }
    if (strlen(root) >= sizeof g_root - 16) {
        Reason(why, whySize, "cannot use the root folder %s: its name is too long", root);
        return 0;
    }
    // The folder must exist by now, because realpath can only resolve a relative root that is
    // there. A root left relative would point elsewhere after the chdir below.
    PlatformSetRoot(root);
    char home[1024];
    PlatformPath("/home/root", home, sizeof home);
    if (!MakeDirsRaw(home, failed, sizeof failed)) {
        Reason(why, whySize, "cannot use the root folder %s: cannot make %s (%s)", root, failed, strerror(errno));
        return 0;
    }
    if (chdir(home) != 0) {
        Reason(why, whySize, "cannot use the root folder %s: cannot enter %s (%s)", root, home, strerror(errno));
        return 0;
    }
    return 1;
}

int PlatformInitRoot(int* argc, char** argv, char* why, size_t whySize) {
    const char* chosen = nullptr;
    int w = 1;
    for (int r = 1; r < *argc; ++r) {
        const char* a = argv[r];
        if (strncmp(a, "--root=", 7) == 0 || strcmp(a, "--root") == 0) {
            // Position 6 holds '=' in the joined form and the terminator in the separate one,
            // where ++r also consumes the folder argument so that it is not kept. If the option is
            // repeated, the last folder wins.
            const char* value = a[6] == '=' ? a + 7 : (r + 1 < *argc ? argv[++r] : nullptr);
            // "--root --root=DIR": a value that looks like an option is a missing value.
            if (value == nullptr || value[0] == '\0' || value[0] == '-') {
                Reason(why, whySize, "option --root needs a folder (--root=DIR or --root DIR)");
                return 0;
            }
            chosen = value;
        } else {
            // Kept arguments slide down over removed ones. As w never passes r, no unread argument
            // is overwritten: prog --root box -v ends as prog -v with a count of 2.
            argv[w++] = argv[r];
        }
    }
    *argc = w;
    argv[w] = nullptr;
    return PlatformEnterRoot(chosen, why, whySize);
}

int PlatformLockRoot(char* why, size_t whySize) {
    char path[1024];
    PlatformPath(kLockPath, path, sizeof path);
    bool writable = true;
    // Opened without O_TRUNC, since the file may hold the pid of a running holder. O_CLOEXEC keeps
    // the descriptor out of programs started by exec, which could otherwise hold the lock after
    // this process ends.
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A read-only root: an existing lock file can still be locked.
        writable = false;
        fd = open(path, O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        Reason(why, whySize, "cannot make the lock %s (%s): a second program on this root is not detected", path,
               strerror(errno));
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because pread and close may change errno, which decides between a held lock
        // (0) and one that cannot be taken (-1).
        const int error = errno;
        char text[32] = "";
        ssize_t n = pread(fd, text, sizeof text - 1, 0);
        close(fd);
        if (error != EWOULDBLOCK) {
            Reason(why, whySize, "cannot lock %s (%s): a second program on this root is not detected", path,
                   strerror(error));
            return -1;
        }
        // The number may be absent, for example when the holder has locked the file but not yet
        // written it. The message then omits the pid.
        long pid = n > 0 ? strtol(text, nullptr, 10) : 0;
        if (pid > 0) {
            Reason(why, whySize, "the root folder %s is in use by another cockpit (pid %ld); not started",
                   PlatformRoot(), pid);
        } else {
            Reason(why, whySize, "the root folder %s is in use by another cockpit; not started", PlatformRoot());
        }
        return 0;
    }
    if (writable) {
        char text[32];
        // Written only once the lock is held, so a live holder's number is not erased. Truncating
        // first removes the rest of a longer old number.
        int n = snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
        if (ftruncate(fd, 0) != 0 || pwrite(fd, text, static_cast<size_t>(n), 0) != n) {
            // The lock holds without the number; only the message of a second start lacks it.
        }
    }
    // A newly opened descriptor conflicts even with this process's own flock, so a repeated call
    // on the same lock file returns 0 above. An older descriptor reaching this point holds a
    // different lock file, for instance after a change of root, and closing it releases that one.
    if (g_lockFd >= 0) close(g_lockFd);
    g_lockFd = fd;  // held until the process ends
    return 1;
}
