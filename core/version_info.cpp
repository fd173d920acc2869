// The version texts gathered once at start-up: serial number, the unit's own
// display-link address, the file-system version from the version file and
// the operating-system version from the kernel.
#include "core/version_info.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"

char G_versionText[kVersionTexts][kVersionTextSize] = {};

namespace {

constexpr size_t kVersionFileMax = 255;
constexpr char kVersionMark[] = " Version";

bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The file-system version: the text one separator after " Version" in the
// first 255 bytes of the version file, trimmed; false when there is none.
bool ReadFsVersion(char* out, size_t size) {
    const char* path = FileExists("/etc/.fsversion") ? "/etc/.fsversion" : "/etc/fsversion";
    if (!FileOpen(path, kSlotRead, kFileRead, nullptr)) return false;
    char text[kVersionFileMax + 1] = {};
    size_t got = 0;
    while (got < kVersionFileMax) {
        const int n = FileRead(kSlotRead, text + got, kVersionFileMax - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    FileClose(kSlotRead);
    text[got] = '\0';
    const char* mark = std::strstr(text, kVersionMark);
    if (mark == nullptr) return false;
    // The mark and one separator; a mark at the very end has nothing after it.
    const char* p = mark + sizeof kVersionMark - 1;
    if (*p != '\0') ++p;
    while (*p != '\0' && Blank(*p)) ++p;
    size_t len = std::strlen(p);
    if (len > size - 1) len = size - 1;
    while (len > 0 && Blank(p[len - 1])) --len;
    if (len == 0) return false;
    std::memcpy(out, p, len);
    out[len] = '\0';
    return true;
}

// The n-th blank-separated token (from 1) of text as [start, start + len).
bool Token(const char* text, int n, const char** start, size_t* len) {
    const char* p = text;
    for (int i = 1;; ++i) {
        while (*p == ' ') ++p;
        if (*p == '\0') return false;
        const char* s = p;
        while (*p != '\0' && *p != ' ') ++p;
        if (i == n) {
            *start = s;
            *len = static_cast<size_t>(p - s);
            return true;
        }
    }
}

}  // namespace

void OsVersionText(const char* kernelVersion, char* out, size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    if (kernelVersion == nullptr || kernelVersion[0] == '\0') return;
    const char* rest = kernelVersion + 1;
    const char* t[9] = {};
    size_t len[9] = {};
    for (int n : {1, 4, 5, 8}) {
        if (!Token(rest, n, &t[n], &len[n])) {
            t[n] = "";
            len[n] = 0;
        }
    }
    if (len[1] == 0) return;
    std::snprintf(out, size, "%.*s (%.*s %.*s %.*s)", static_cast<int>(len[1]), t[1], static_cast<int>(len[4]), t[4],
                  static_cast<int>(len[5]), t[5], static_cast<int>(len[8]), t[8]);
}

void InitVersionInfo() {
    std::snprintf(G_versionText[kVersionIp], kVersionTextSize, "NOT SET");
    std::snprintf(G_versionText[kVersionFs], kVersionTextSize, "NOT FOUND");
    char fs[kVersionTextSize];
    if (ReadFsVersion(fs, sizeof fs)) std::snprintf(G_versionText[kVersionFs], kVersionTextSize, "%s", fs);
    // The unit's own address on the display link (loopback on a PC).
    if (G_netAddr.ownIp != 0 && G_netAddr.ownText[0] != '\0')
        std::snprintf(G_versionText[kVersionIp], kVersionTextSize, "%.15s", G_netAddr.ownText);
    std::snprintf(G_versionText[kVersionSerial], kVersionTextSize, "%u", static_cast<unsigned>(G_NVRam.serialNum));
    G_versionText[kVersionOs][0] = '\0';
    struct utsname u {};
    if (uname(&u) == 0) OsVersionText(u.version, G_versionText[kVersionOs], kVersionTextSize);
}
