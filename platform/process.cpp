#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/paths.h"

namespace {

void SleepMs(int ms) {
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

void Report(ProcessLog log, const char* fmt, const char* name, int pid) {
    if (log == nullptr) return;
    char line[160];
    snprintf(line, sizeof line, fmt, name, pid);
    log(line);
}

// On a PC every root is a unit of its own, and the weather servers of two
// roots run side by side under the same names: a root's servers are the ones
// working in its home (the display starts them there, and they stay), so that
// one root's start or supervision never stops or counts another's. Filled
// with the home's resolved path, or "" for the board's root, where every
// process is the unit's.
void RootHome(char* out, size_t size) {
    out[0] = '\0';
    if (strcmp(PlatformRoot(), "/") == 0) return;
    char home[PATH_MAX];
    PlatformPath("/home/root", home, sizeof home);
    char resolved[PATH_MAX];
    // A root whose home cannot be resolved has no servers.
    snprintf(out, size, "%s", realpath(home, resolved) != nullptr ? resolved : "/nonexistent-root-home");
}

bool WorksIn(const char* pid, const char* home) {
    if (home[0] == '\0') return true;
    char path[64];
    snprintf(path, sizeof path, "/proc/%s/cwd", pid);
    char cwd[PATH_MAX];
    const ssize_t n = readlink(path, cwd, sizeof cwd - 1);
    if (n <= 0) return false;  // gone, or another user's
    cwd[n] = '\0';
    return strcmp(cwd, home) == 0;
}

}  // namespace

int FindProcess(const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    dirent** list = nullptr;
    int n = scandir("/proc/", &list, nullptr, alphasort);
    if (n < 0) {
        perror("scandir");
        return 0;
    }
    // The command name in the stat line is at most 15 characters.
    char want[16];
    snprintf(want, sizeof want, "%s", name);
    char home[PATH_MAX];
    RootHome(home, sizeof home);
    int found = 0;
    for (int i = 0; i < n; ++i) {
        char entry[13];
        size_t nameLen = strnlen(list[i]->d_name, 12);  // cut to 12 characters
        memcpy(entry, list[i]->d_name, nameLen);
        entry[nameLen] = '\0';
        if (found != 0 || entry[0] == '.' || entry[0] < '1' || entry[0] > '9') continue;
        int pid = atoi(entry);
        if (pid < 128) continue;
        char path[81];
        snprintf(path, sizeof path, "%s%s/stat", "/proc/", entry);
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buf[81];
        ssize_t got = read(fd, buf, 80);
        close(fd);
        if (got <= 0) continue;
        buf[got] = '\0';
        // "pid (name) state ...": the name is what lies between the first "("
        // and the last ")" of the line; a name that merely contains the wanted
        // text is another process.
        const char* lp = strchr(buf, '(');
        const char* rp = strrchr(buf, ')');
        if (lp == nullptr || rp == nullptr || rp < lp) continue;
        size_t len = static_cast<size_t>(rp - lp - 1);
        if (len != strlen(want) || strncmp(lp + 1, want, len) != 0) continue;
        if (rp[1] == ' ' && (rp[2] == 'Z' || rp[2] == 'X')) continue;  // ended, not yet reaped
        if (!WorksIn(entry, home)) continue;  // another root's
        found = pid;
    }
    for (int i = 0; i < n; ++i) free(list[i]);
    free(list);
    return found;
}

bool ProcessAlive(int pid) {
    if (pid <= 0) return false;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[128];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return false;
    buf[n] = '\0';
    const char* rp = strrchr(buf, ')');
    return rp != nullptr && rp[1] == ' ' && rp[2] != 'Z' && rp[2] != 'X';
}

bool WaitProcessGone(int pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (!ProcessAlive(pid)) return true;
        SleepMs(10);
    }
    return !ProcessAlive(pid);
}

int StopProcessByName(const char* name, const STOP_PROCESS_LIMITS& limits, ProcessLog log) {
    // Each pass deals with one process; a bounded number of passes covers a
    // handful of stale copies without looping forever on one that respawns.
    for (int pass = 0; pass < 8; ++pass) {
        int pid = FindProcess(name);
        if (pid == 0) return 1;
        if (pid == getpid()) return 1;
        bool gone = false;
        for (int t = 0; t < limits.termTries && !gone; ++t) {
            kill(pid, SIGTERM);
            gone = WaitProcessGone(pid, limits.waitMsPerTry);
        }
        if (gone) continue;
        Report(log, "WARNING: %s (pid %d) ignores SIGTERM, sending SIGKILL\n", name, pid);
        kill(pid, SIGKILL);
        if (!WaitProcessGone(pid, limits.waitMsPerTry)) {
            Report(log, "ERROR: %s (pid %d) cannot be stopped, start-up goes on\n", name, pid);
            return 0;
        }
    }
    if (FindProcess(name) == 0) return 1;
    if (log != nullptr) {
        char line[160];
        snprintf(line, sizeof line, "ERROR: %s keeps running, start-up goes on\n", name);
        log(line);
    }
    return 0;
}
