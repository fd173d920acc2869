#include "platform/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"

extern char** environ;

namespace {
std::atomic<int> g_childUnit{175};

bool Named(const char* entry, const char* name) {
    const size_t n = strlen(name);
    return strncmp(entry, name, n) == 0 && entry[n] == '=';
}
}  // namespace

void PlatformSetChildUnit(int unit) { g_childUnit.store(unit); }
int PlatformChildUnit() { return g_childUnit.load(); }

pid_t PlatformStartProgram(const char* path, char* const argv[]) {
    if (path == nullptr || argv == nullptr || argv[0] == nullptr) return -1;
    std::vector<std::string> own;
    own.push_back("COCKPIT_UNIT=" + std::to_string(g_childUnit.load()));
    own.push_back(std::string("COCKPIT_ROOT=") + PlatformRoot());
    std::vector<char*> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (!Named(*e, "COCKPIT_UNIT") && !Named(*e, "COCKPIT_ROOT")) env.push_back(*e);
    for (std::string& s : own) env.push_back(s.data());
    env.push_back(nullptr);
    // In a session of its own: a signal to the display's process group (Ctrl-C
    // in a terminal) does not reach the server, which ends once the display
    // has gone or is stopped by it.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return -1;
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path, nullptr, &attr, argv, env.data());
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

int PlatformSpawnSearch(const char* file, char* const argv[], pid_t* pid) {
    if (file == nullptr || argv == nullptr || argv[0] == nullptr || pid == nullptr) return EINVAL;
    *pid = -1;
    return posix_spawnp(pid, file, nullptr, nullptr, argv, environ);
}

bool PlatformChildRunning(pid_t pid, int* status) {
    if (status != nullptr) *status = -1;
    if (pid <= 0) return false;
    int st = 0;
    const pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == 0) return true;
    if (r == pid) {
        if (status != nullptr) *status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
        return false;
    }
    // Collected already (children ignored) or not ours: the process table says.
    return ProcessAlive(pid);
}

PlatformChildStatusScope::PlatformChildStatusScope() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    if (sigaction(SIGCHLD, &dfl, &old_) == 0) {
        restore_ = true;
        ignored_ = old_.sa_handler == SIG_IGN || (old_.sa_flags & SA_NOCLDWAIT) != 0;
    }
}

PlatformChildStatusScope::~PlatformChildStatusScope() {
    if (!restore_) return;
    sigaction(SIGCHLD, &old_, nullptr);
    if (ignored_)
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
}
