// Key/value configuration files: the shared staging arrays, one writer and one
// reader.
#include "core/cfgfile.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/chars.h"
#include "core/files.h"
#include "core/syslog.h"
#include "core/tick.h"

char G_cfgKeys[kCfgMaxPairs][kCfgTextSize];
char G_cfgValues[kCfgMaxPairs][kCfgTextSize];
int32_t G_cfgNumPairs = 0;
int32_t G_cfgPairLine[kCfgMaxPairs];
CFG_READ_STATE G_cfgRead = {};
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

// A control byte (not tab, CR or LF) in one line read: the file is no text.
bool HasControlByte(const char* line, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        const uint8_t c = static_cast<uint8_t>(line[i]);
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return true;
    }
    return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The file's last line when no newline ends it: a line that is skipped (a
// comment, blanks) or a whole pair, a key with a comma and a value that is not
// blank. Anything else is a line the file was cut inside.
bool WholeLastLine(const char* line, size_t len) {
    if (len == 0 || !IsAlphaNum(static_cast<uint8_t>(line[0]))) return true;
    const char* comma = static_cast<const char*>(std::memchr(line, ',', len));
    if (comma == nullptr) return false;
    for (const char* p = comma + 1; p < line + len && *p != ','; ++p)
        if (!IsBlank(*p)) return true;
    return false;
}

void NoteFault(int32_t line, const char* what) {
    if (G_cfgRead.badLine != 0) return;  // the first one counts
    G_cfgRead.badLine = line;
    G_cfgRead.badWhat = what;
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

    // A power loss at any moment leaves either the old or the new file whole.
    if (!WriteFileAside(path, kSlotRead, text, len)) return 0;
    return static_cast<int>(len);
}

bool CfgFileExists(int32_t nameIndex, int32_t extIndex, char* rel, size_t relSize) {
    char path[64] = "";
    const bool pathOk = CfgFilePath(nameIndex, extIndex, path, sizeof path);
    snprintf(rel, relSize, "./%s", path);
    return pathOk && FileExists(rel);
}

int readdatabyline(int32_t nameIndex, int32_t extIndex) {
    ClearCfgPairs();
    G_cfgNumPairs = 0;
    G_cfgRead = {};
    char rel[72];
    if (!CfgFileExists(nameIndex, extIndex, rel, sizeof rel)) {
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
    char more;
    const bool beyond = len == kCfgReadMax && FileRead(kSlotRead, &more, 1) > 0;
    FileClose(kSlotRead);
    G_cfgRead.found = 1;

    size_t pos = 0;
    // A byte-order mark that an editor on a PC put first is no part of line 1.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    if (len >= 3 && std::memcmp(text, kByteOrderMark, 3) == 0) pos = 3;
    if (len == pos) NoteFault(1, "empty");

    int32_t line = 1;         // the file's line of the next read
    bool lineStart = true;    // the next read starts a line (not the rest of a long one)
    for (int reads = 0; reads < kCfgMaxPairs && pos < len; ++reads) {
        size_t avail = len - pos;
        size_t take = avail < static_cast<size_t>(kCfgLineRead) ? avail : kCfgLineRead;
        const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', take));
        if (nl != nullptr) take = static_cast<size_t>(nl - (text + pos)) + 1;
        ++G_cfgRead.lines;
        // The file ends inside this line: no newline follows it.
        const bool last = nl == nullptr && pos + take == len && !beyond;
        if (last) G_cfgRead.cutLine = G_cfgRead.lines;
        const bool control = HasControlByte(text + pos, take);
        if (control && G_cfgRead.nonTextLine == 0) G_cfgRead.nonTextLine = G_cfgRead.lines;
        if (!lineStart || (nl == nullptr && take == kCfgLineRead))
            NoteFault(line, "line too long");
        else if (control)
            NoteFault(line, "control character");
        else if (last && !WholeLastLine(text + pos, take))
            NoteFault(line, "cut short");
        G_cfgPairLine[G_cfgNumPairs] = line;
        StoreLine(text + pos, take);
        pos += take;
        lineStart = nl != nullptr;
        if (lineStart) ++line;
    }
    if (pos < len || beyond) NoteFault(line, "too many lines");
    return G_cfgNumPairs != 0;
}

bool CfgPairOpen(int i) {
    return i >= 0 && i < G_cfgNumPairs && G_cfgRead.cutLine != 0 && G_cfgPairLine[i] == G_cfgRead.cutLine;
}

bool CfgWholeNumber(const char* value, long long* out) {
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    const char* end = p;
    while (IsBlank(*p)) ++p;
    if (*p != '\0') return false;
    errno = 0;
    char* stop = nullptr;
    *out = strtoll(start, &stop, 10);  // beyond the range: the nearest end, as strtol reads it
    return stop == end;
}

bool CfgWholeDecimal(const char* value) {
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
        ++p;
        if (*p < '0' || *p > '9') return false;
        while (*p >= '0' && *p <= '9') ++p;
    }
    while (IsBlank(*p)) ++p;
    return *p == '\0';
}

bool CfgPairCut(int i, bool number) {
    return number && CfgPairOpen(i) && !CfgWholeDecimal(G_cfgValues[i]);
}

int32_t CfgLineAfterPairs() { return G_cfgNumPairs > 0 ? G_cfgPairLine[G_cfgNumPairs - 1] + 1 : 1; }

int RemoveCfgLeftovers() {
    DIR* dir = opendir("cfg");
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* e = readdir(dir)) {
        const size_t n = strlen(e->d_name);
        if (n <= 4 || strcmp(e->d_name + n - 4, ".tmp") != 0) continue;
        char path[300];
        snprintf(path, sizeof path, "cfg/%s", e->d_name);
        if (DeleteFile(path)) {
            SysLog("INFO: Removed %s left by an interrupted write\n", path);
            ++removed;
        }
    }
    closedir(dir);
    return removed;
}
