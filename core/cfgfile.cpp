// Key/value configuration files: the shared staging arrays, one writer and one
// reader.
#include "core/cfgfile.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/chars.h"
#include "core/files.h"
#include "core/syslog.h"
#include "core/tick.h"

char G_cfgKeys[kCfgMaxPairs][kCfgTextSize];
char G_cfgValues[kCfgMaxPairs][kCfgTextSize];
int32_t G_cfgNumPairs = 0;
uint8_t G_scratchBuf[kScratchSize];

const char G_cfgFileNames[kCfgFileNameCount][16] = {
    "ENGINE",   "AHRS",      "AIRDATA",  "SYSTEM",     "HORSEPWR", "EGTCHT",   "TANKS",
    "CHKLST",   "MAINT",     "AIRCRAFT", "QXSVPX",     "WBDEF",    "",         "NETWORK",
    "INPUT",    "NVRAM",     "AOA",      "",           "BOOTSTOP", "LOGCFGSD", "MONRC",
    "AMPS",     "ANGLE",     "CANOPY",   "CHT",        "EGT",      "FUELCOMP", "FUELPSI",
    "FUELTANK", "MANIFOLD",  "OILPSI",   "OILTEMP",    "RPM",      "VOLTS",    "BEEP",
    "MINIMUMS", "ALTITUDE",  "TIMER",    "GEAR",       "APDISENGAGE", "APENGAGE", "WATEROK",
    "RUNWAYOK", "TRAFFIC",   "ELEC",     "GEARDN",     "GEARUP",   "RUNWAYDN", "WATERUP",
    "LANDMODE", "GEAROK",    "QXD",      "QXB",        "QLS",      "QLR",
};
const char G_cfgFileExts[kCfgExtNone][4] = {"QXD", "QXC", "QSW", "QXE", "QXB", "QLE", "QLX", "QLA",
                                            "QLS", "QLN", "QLH", "QLD", "QLR", "QLP", "QXZ"};

namespace {

// Reading never needs more than 1024 line reads of 256 bytes.
constexpr size_t kCfgReadMax = static_cast<size_t>(kCfgMaxPairs) * kCfgLineRead;
static_assert(kCfgReadMax <= kScratchSize);
static_assert(kCfgMaxPairs * (2 * (kCfgTextSize - 1) + 3) <= kScratchSize);

// Copies at most 95 characters of [text, text + n) and terminates.
void CopyCut(char* out, const char* text, size_t n) {
    if (n > kCfgTextSize - 1) n = kCfgTextSize - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// One line read: key before the first comma (or the line end), value from the
// comma to the next comma or the line end, its leading blank included.
void StoreLine(const char* line, size_t len) {
    const char* end = static_cast<const char*>(std::memchr(line, '\0', len));
    if (end != nullptr) len = static_cast<size_t>(end - line);
    if (len == 0 || !IsAlphaNum(static_cast<uint8_t>(line[0]))) return;
    size_t k = 0;
    while (k < len && line[k] != ',' && line[k] != '\n') ++k;
    char* key = G_cfgKeys[G_cfgNumPairs];
    char* value = G_cfgValues[G_cfgNumPairs];
    CopyCut(key, line, k);
    value[0] = '\0';
    if (k < len && line[k] == ',') {
        size_t v = k + 1;
        size_t e = v;
        while (e < len && line[e] != ',' && line[e] != '\n') ++e;
        CopyCut(value, line + v, e - v);
    }
    ++G_cfgNumPairs;
}

}  // namespace

void ClearCfgPairs() {
    std::memset(G_cfgKeys, 0, sizeof G_cfgKeys);
    std::memset(G_cfgValues, 0, sizeof G_cfgValues);
}

void StageCfgPair(int i, const char* key, const char* fmt, ...) {
    if (i < 0 || i >= kCfgMaxPairs) return;
    snprintf(G_cfgKeys[i], kCfgTextSize, "%s", key);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(G_cfgValues[i], kCfgTextSize, fmt, ap);
    va_end(ap);
}

bool CfgFilePath(int32_t nameIndex, int32_t extIndex, char* out, size_t outSize) {
    if (nameIndex < 0 || nameIndex >= kCfgFileNameCount || G_cfgFileNames[nameIndex][0] == '\0' ||
        extIndex < 0 || extIndex > kCfgExtNone) {
        if (outSize > 0) out[0] = '\0';
        return false;
    }
    if (extIndex == kCfgExtNone)
        snprintf(out, outSize, "cfg/%s", G_cfgFileNames[nameIndex]);
    else
        snprintf(out, outSize, "cfg/%s.%s", G_cfgFileNames[nameIndex], G_cfgFileExts[extIndex]);
    return true;
}

int writedatabyline(int32_t count, int32_t nameIndex, int32_t extIndex) {
    char path[64];
    const bool pathOk = CfgFilePath(nameIndex, extIndex, path, sizeof path);
    SysLog("INFO: Writing %d lines into %s \n", static_cast<int>(count), path);
    if (count <= 0 || count > kCfgMaxPairs) {
        SysLog("ERROR: writedatabyline too many lines:%d\n", static_cast<int>(count));
        BlockingDelay(3276);
        return -1;
    }
    if (!pathOk) return 0;

    char* text = reinterpret_cast<char*>(G_scratchBuf);
    size_t len = 0;
    for (int i = 0; i < count; ++i) {
        G_cfgKeys[i][kCfgTextSize - 1] = '\0';
        G_cfgValues[i][kCfgTextSize - 1] = '\0';
        if (!IsPrintable(static_cast<uint8_t>(G_cfgKeys[i][0])) ||
            !IsPrintable(static_cast<uint8_t>(G_cfgValues[i][0])))
            continue;
        int n = snprintf(text + len, kScratchSize - len, "%s, %s\n", G_cfgKeys[i], G_cfgValues[i]);
        if (n > 0) len += static_cast<size_t>(n);
    }

    // The new text goes to a temporary file, reaches the storage, and only then
    // replaces the old file: a power loss at any moment leaves either the old or
    // the new file whole.
    char tmp[72];
    snprintf(tmp, sizeof tmp, "%s.tmp", path);
    if (!FileOpen(tmp, kSlotRead, kFileWrite | kFileCreate | kFileTrunc, nullptr)) return 0;
    int written = FileWrite(kSlotRead, text, len);
    bool ok = static_cast<size_t>(written) == len;
    if (ok) {
        int fd = FileGetFd(kSlotRead);
        ok = fd >= 0 && fsync(fd) == 0;
    }
    ok = FileClose(kSlotRead) && ok;
    if (!ok || !RenameFile(tmp, path)) {
        DeleteFile(tmp);
        return 0;
    }
    return written;
}

int readdatabyline(int32_t nameIndex, int32_t extIndex) {
    ClearCfgPairs();
    G_cfgNumPairs = 0;
    char path[64];
    char rel[72];
    const bool pathOk = CfgFilePath(nameIndex, extIndex, path, sizeof path);
    snprintf(rel, sizeof rel, "./%s", path);
    if (!pathOk || !FileExists(rel)) {
        SysLog("ERROR: TFS LOAD ERROR: %s\n", rel);
        return 0;
    }
    if (!FileOpen(rel, kSlotRead, kFileRead, nullptr)) return 0;
    // Only the first 1024 line reads of 256 bytes count, so the file is read
    // once, up to 256 KiB, and cut into lines in memory.
    char* text = reinterpret_cast<char*>(G_scratchBuf);
    size_t len = 0;
    while (len < kCfgReadMax) {
        int n = FileRead(kSlotRead, text + len, kCfgReadMax - len);
        if (n <= 0) break;
        len += static_cast<size_t>(n);
    }
    FileClose(kSlotRead);

    size_t pos = 0;
    for (int reads = 0; reads < kCfgMaxPairs && pos < len; ++reads) {
        size_t avail = len - pos;
        size_t take = avail < static_cast<size_t>(kCfgLineRead) ? avail : kCfgLineRead;
        const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', take));
        if (nl != nullptr) take = static_cast<size_t>(nl - (text + pos)) + 1;
        StoreLine(text + pos, take);
        pos += take;
    }
    return G_cfgNumPairs != 0;
}
