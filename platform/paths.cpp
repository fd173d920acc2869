#include "platform/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
#ifdef COCKPIT_BOARD
constexpr const char* kDefaultRoot = "/";
#else
constexpr const char* kDefaultRoot = "./sandbox";
#endif
char g_root[512] = "";

bool IsUnder(const char* path, const char* prefix) {
    size_t n = strlen(prefix);
    return strncmp(path, prefix, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

int MakeDirsRaw(const char* path) {
    char buf[1024];
    if (snprintf(buf, sizeof buf, "%s", path) >= static_cast<int>(sizeof buf)) return 0;
    for (char* p = buf + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        if (mkdir(buf, 0755) != 0 && errno != EEXIST) return 0;
        *p = '/';
    }
    if (mkdir(buf, 0755) != 0 && errno != EEXIST) return 0;
    return 1;
}
}  // namespace

void PlatformSetRoot(const char* root) {
    // An absolute root keeps working after the working directory changes.
    char abs[512];
    if (root[0] != '/' && realpath(root, abs) != nullptr) root = abs;
    snprintf(g_root, sizeof g_root, "%s", root);
    size_t n = strlen(g_root);
    while (n > 1 && g_root[n - 1] == '/') g_root[--n] = '\0';
}

const char* PlatformRoot() { return g_root[0] ? g_root : "/"; }

const char* PlatformPath(const char* path, char* out, size_t outSize) {
    const char* root = PlatformRoot();
    if (path[0] != '/' || strcmp(root, "/") == 0 || IsUnder(path, "/proc")) {
        snprintf(out, outSize, "%s", path);
    } else {
        snprintf(out, outSize, "%s%s", root, path);
    }
    return out;
}

int PlatformMakeDirs(const char* path) {
    char mapped[1024];
    return MakeDirsRaw(PlatformPath(path, mapped, sizeof mapped));
}

int PlatformInitRoot(int* argc, char** argv) {
    const char* chosen = nullptr;
    int w = 1;
    for (int r = 1; r < *argc; ++r) {
        if (strncmp(argv[r], "--root=", 7) == 0) {
            chosen = argv[r] + 7;
        } else if (strcmp(argv[r], "--root") == 0 && r + 1 < *argc) {
            chosen = argv[++r];
        } else {
            argv[w++] = argv[r];
        }
    }
    *argc = w;
    argv[w] = nullptr;
    if (chosen == nullptr) chosen = getenv("COCKPIT_ROOT");
    if (chosen == nullptr || chosen[0] == '\0') chosen = kDefaultRoot;
    if (!MakeDirsRaw(chosen)) return 0;
    PlatformSetRoot(chosen);
    if (!PlatformMakeDirs("/home/root")) return 0;
    char home[1024];
    return chdir(PlatformPath("/home/root", home, sizeof home)) == 0 ? 1 : 0;
}
