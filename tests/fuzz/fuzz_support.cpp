#include "tests/fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/syslog.h"
#include "platform/paths.h"

namespace fuzz {
namespace {

std::string g_root;

void RemoveTree(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            const std::string p = dir + "/" + e->d_name;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(p);
            else
                unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

void RemoveRoot() {
    if (g_root.empty()) return;
    if (chdir("/") != 0) perror("chdir");
    RemoveTree(g_root);
}

constexpr const char* kRootPrefix = "cockpit-fuzz-";

// libFuzzer ends a run, and the sanitizers a failing one, without the exit
// handlers, so a root can outlive its process: each process removes the
// roots of processes that no longer exist (the name holds the process id).
void RemoveStaleRoots(const std::string& base) {
    DIR* d = opendir(base.c_str());
    if (d == nullptr) return;
    const size_t prefixLen = std::strlen(kRootPrefix);
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, kRootPrefix, prefixLen) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(e->d_name + prefixLen, &end, 10);
        if (pid <= 0 || end == nullptr || *end != '-') continue;
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) RemoveTree(base + "/" + e->d_name);
    }
    closedir(d);
}

void MakeRoot() {
    struct stat st;
    const char* base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : nullptr;
    if (base == nullptr) base = getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp";
    RemoveStaleRoots(base);
    std::string tmpl = std::string(base) + "/" + kRootPrefix + std::to_string(getpid()) + "-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    g_root = tmpl;
    PlatformSetRoot(g_root.c_str());
    PlatformMakeDirs("/home/root/cfg");
    if (chdir((g_root + "/home/root").c_str()) != 0) {
        perror("chdir");
        abort();
    }
    atexit(RemoveRoot);
    InitSysLog();
}

}  // namespace

void BeginInput() {
    if (g_root.empty()) MakeRoot();
    // The log stays on so that every line a parser logs is formatted, but it
    // never grows past a few hundred kilobytes over a long run.
    struct stat st;
    if (stat(kSysLogPath, &st) == 0 && st.st_size > 262144 && truncate(kSysLogPath, 0) != 0) perror("truncate");
}

std::string Path(const char* p) {
    if (p[0] == '/') return g_root + p;
    return g_root + "/home/root/" + p;
}

void WriteFile(const char* p, const void* data, size_t size) {
    const std::string path = Path(p);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        perror(path.c_str());
        abort();
    }
    const auto* b = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, b, size);
        if (n <= 0) {
            perror(path.c_str());
            abort();
        }
        b += n;
        size -= static_cast<size_t>(n);
    }
    close(fd);
}

void RemoveFile(const char* p) { unlink(Path(p).c_str()); }

std::vector<std::string> Lines(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

void FixNmeaChecksum(std::string& line) {
    const size_t star = line.find('*');
    if (line.empty() || line[0] != '$' || star == std::string::npos || star + 2 >= line.size()) return;
    unsigned x = 0;
    for (size_t i = 1; i < star; ++i) x ^= static_cast<unsigned char>(line[i]);
    static const char kHex[] = "0123456789ABCDEF";
    line[star + 1] = kHex[(x >> 4) & 15];
    line[star + 2] = kHex[x & 15];
}

}  // namespace fuzz
