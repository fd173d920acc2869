// The version texts of start-up: the version file read under the root and the
// operating-system text made of a kernel version string. The first byte
// chooses the file's name (bit 0: "/etc/.fsversion", else "/etc/fsversion"),
// the second the length of the kernel string that follows; the rest is the
// file. The file-system text must stay inside its 80 bytes, trimmed, and be
// "NOT FOUND" or a piece of the file's first 255 bytes; the operating-system
// text must stay inside the buffer it is given.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "setup/setup.h"
#include "core/version_info.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const bool hidden = (in.Byte() & 1) != 0;
    size_t kernelLen = 0;
    const uint8_t* kernel = in.Take(in.Byte(), &kernelLen);
    size_t fileLen = 0;
    const uint8_t* file = in.Rest(&fileLen);

    PlatformMakeDirs("/etc");
    fuzz::RemoveFile("/etc/.fsversion");
    fuzz::RemoveFile("/etc/fsversion");
    fuzz::WriteFile(hidden ? "/etc/.fsversion" : "/etc/fsversion", file, fileLen);
    InitVersionInfo();
    const char* fs = G_versionText[kVersionFs];
    const size_t fsLen = strnlen(fs, kVersionTextSize);
    if (fsLen >= kVersionTextSize) abort();
    if (std::strcmp(fs, "NOT FOUND") != 0) {
        if (fsLen == 0 || std::isspace(static_cast<unsigned char>(fs[0])) ||
            std::isspace(static_cast<unsigned char>(fs[fsLen - 1])))
            abort();
        const std::string head(reinterpret_cast<const char*>(file), fileLen < 255 ? fileLen : 255);
        if (head.find(fs) == std::string::npos) abort();
    }

    const std::string version(reinterpret_cast<const char*>(kernel), kernelLen);
    for (size_t room : {size_t{1}, size_t{12}, kVersionTextSize}) {
        char out[kVersionTextSize + 1];
        std::memset(out, 0x5A, sizeof out);
        OsVersionText(version.c_str(), out, room);
        if (out[room] != 0x5A || strnlen(out, room) >= room) abort();
    }
    return 0;
}
