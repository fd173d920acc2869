// The VectorNav firmware upgrade through the driver's sentence layer.
//
// Check (once a run, after the unit's first firmware reply): the version file
// names the firmware on the display and its image; a newer one is loaded and
// "$VNFWU*" sent, but only while the aircraft stands (indicated airspeed and
// GPS ground speed below 25 kt, as the heading watch asks): an upgrade leaves
// the unit without attitude until it is done.
//
// Boot loader: the unit acknowledges "$VNFWU" (the driver then uses the
// CRC-16), the framer waits for its banner sending two blanks whenever
// nothing is pending, and the records go out one "$VNBLD,<record>*" at a
// time, each after the code 0 of the one before. Code 5 (checksum) sends the
// record again, at most ten times in a row; any other code, or the tenth code
// 5, logs the boot loader's text and resets the unit, which returns it to its
// old firmware and the driver to the 8-bit checksum. After the last record
// the unit restarts by itself and the driver's silence watch resets it.
#include "attitude/vnfirmware.h"

#include <cstdio>
#include <cstring>

#include "attitude/airdata_sampling.h"
#include "attitude/vectornav.h"
#include "core/files.h"
#include "core/syslog.h"
#include "devices/serial.h"
#include "records/flightdata.h"
#include "ui/messages.h"

namespace {

constexpr int kRecordSize = kVnMaxRecordLine + 1;
constexpr int kFieldSize = 64;
constexpr int kLineRead = 256;  // wider than an accepted line, so that a longer one is seen whole or cut
constexpr int kBannerAt = 21;   // "VectorNav Bootloader " before the "v" of the version
constexpr int kBannerMinPending = 30;
constexpr int kBannerPeek = 1024;
constexpr int32_t kProgressColour = 6;
constexpr int32_t kProgressX = 320, kProgressY = 208;
constexpr uint32_t kProgressTicks = 8192, kSuccessTicks = 32768;
constexpr int32_t kStandingIas = 250;       // tenths of a knot
constexpr float kStandingGroundSpeed = 25.0f;  // knots
const char kBanner[] = "VectorNav Bootloader v";
const char kProgressText[] = " Upgrading AHRS ";

char g_records[kVnMaxRecords][kRecordSize];
int32_t g_recordCount = 0;

constexpr const char* kBootErrors[] = {
    "Success",
    "Problem with VNX record",
    "Problem with VNX record",
    "Problem with VNX record",
    "Problem with VNX record",
    "Checksum error",
    "Problem with VNX file",
    "Invalid VNX file or records sent out of order",
    "Data verification failed",
    "Problem with firmware on device",
    "Problem with firmware on device",
    "Too many errors",
    "Timeout expired",
    "Contact Support",
};

// One version-file line: its key and value, split at ":", CR and LF.
void SplitInfoLine(char* line, char key[kFieldSize], char value[kFieldSize]) {
    key[0] = value[0] = 0;
    char* save = nullptr;
    const char* k = strtok_r(line, ":\r\n", &save);
    if (k == nullptr) return;
    snprintf(key, kFieldSize, "%s", k);
    const char* v = strtok_r(nullptr, ":\r\n", &save);
    if (v != nullptr && std::strlen(v) < static_cast<size_t>(kFieldSize)) snprintf(value, kFieldSize, "%s", v);
}

// The progress message the upgrade posted last, when it is still shown:
// the ring reuses its entries once one expires.
void ClearProgress() {
    MSG_ENTRY* m = G_VnState.boot.progressMsg;
    if (m != nullptr && m->inUse && std::strncmp(m->text, kProgressText, sizeof kProgressText - 1) == 0)
        ClearMessage(m);
    G_VnState.boot.progressMsg = nullptr;
}

// Record n to the boot loader, or the end of the upgrade when all went.
void SendRecord(int32_t port, int32_t n, bool again) {
    VN_BOOT& b = G_VnState.boot;
    b.blockIndex = n;
    if (n >= b.recordCount) {
        SysLog("INFO: AHRS Upgrade Complete\n");
        ClearProgress();
        b.progressMsg =
            ShowMessage(kProgressColour, kProgressX, kProgressY, kSuccessTicks, "%sSuccess ", kProgressText);
        return;
    }
    if (!again) b.checksumRepeats = 0;
    if (!again && n % 100 == 0) SysLog("INFO: AHRS BLDR Sending Block %d of %d\n", n, b.recordCount);
    SendVnCmd(port, "$VNBLD,%s*", VnImageRecord(n));
    ClearProgress();
    const char bar = n % 2 ? '\\' : '/';
    b.progressMsg = ShowMessage(kProgressColour, kProgressX, kProgressY, kProgressTicks, "%s%c ", kProgressText, bar);
}

void BootError(int32_t port, int32_t code) {
    SysLog("ERROR: AHRS BLDR ret:%d, <%s>\n", code, VnBootErrorText(code));
    ClearProgress();
    SendVnReset(port);
}

// The first field of "$VNBLD,<code>*..." as a hexadecimal number, -1 when it
// is not one.
int32_t BootCode(const char* msg, int32_t length) {
    int32_t i = 0;
    while (i < length && msg[i] != ',') ++i;
    if (i >= length) return -1;
    int32_t v = 0, digits = 0;
    for (++i; i < length && msg[i] != '*' && msg[i] != ','; ++i) {
        const char c = msg[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0 || ++digits > 6) return -1;
        v = v * 16 + d;
    }
    return digits > 0 ? v : -1;
}

const char* Find(const char* hay, int32_t n, const char* needle) {
    const int32_t m = static_cast<int32_t>(std::strlen(needle));
    for (int32_t i = 0; i + m <= n; ++i)
        if (std::memcmp(hay + i, needle, static_cast<size_t>(m)) == 0) return hay + i;
    return nullptr;
}

}  // namespace

const char* VnBootErrorText(int32_t code) {
    constexpr int32_t n = static_cast<int32_t>(sizeof kBootErrors / sizeof kBootErrors[0]);
    return code >= 0 && code < n ? kBootErrors[code] : "Unknown Error";
}

bool VnPlainFileName(const char* name) {
    const size_t n = std::strlen(name);
    // "/home/root/" and the name within a file slot's path.
    if (n == 0 || n + 11 >= kFileNameSize) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c > 0x7E || c == '/' || c == '\\') return false;
    }
    return true;
}

const char* VnImageRecord(int32_t n) { return n >= 0 && n < g_recordCount ? g_records[n] : ""; }

int32_t LoadVnImage(const char* path) {
    g_recordCount = 0;
    if (!FileExists(path) || !FileOpen(path, kSlotRead, kFileRead, nullptr)) return 0;
    char line[kLineRead];
    int32_t count = 0;
    const char* refused = nullptr;
    for (int len; refused == nullptr && (len = FileReadLine(kSlotRead, line, sizeof line)) > 0;) {
        if (line[len - 1] != '\n' && len == kLineRead - 1) {
            refused = "a line over 199 characters";
            break;
        }
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = 0;
        if (len > kVnMaxRecordLine) refused = "a line over 199 characters";
        else if (len == 0) continue;  // a blank line carries no record
        else if (count == kVnMaxRecords) refused = "more than 2200 records";
        else std::memcpy(g_records[count++], line + 1, static_cast<size_t>(len));  // with its terminator
    }
    FileClose(kSlotRead);
    if (refused != nullptr) {
        SysLog("WARNING: AHRS Firmware Image Refused, %s\n", refused);
        return -1;
    }
    g_recordCount = count;
    return count;
}

void CheckVnFirmware(int32_t port) {
    if (G_VnRun.versionFileRead || !FileExists(kVnVersionFilePath) ||
        !FileOpen(kVnVersionFilePath, kSlotRead, kFileRead, nullptr)) {
        SysLog("WARNING: AHRS Firmware Version file Not Found\n");
        return;
    }
    G_VnRun.versionFileRead = 1;
    char version[kFieldSize] = "", fileName[kFieldSize] = "";
    char line[kLineRead], key[kFieldSize], value[kFieldSize];
    if (FileReadLine(kSlotRead, line, sizeof line) > 0) {
        SplitInfoLine(line, key, value);
        if (std::strcmp(key, "Version") == 0) snprintf(version, sizeof version, "%s", value);
    }
    if (FileReadLine(kSlotRead, line, sizeof line) > 0) {
        SplitInfoLine(line, key, value);
        if (std::strcmp(key, "FileName") == 0) snprintf(fileName, sizeof fileName, "%s", value);
    }
    FileClose(kSlotRead);
    // The name becomes a path below /home/root: a plain name only, so that
    // the file cannot send another file of the display to the unit.
    if (version[0] == 0 || fileName[0] == 0 || !VnPlainFileName(fileName)) {
        SysLog("WARNING: AHRS Firmware Version file Error\n");
        return;
    }
    const int64_t cur = G_VnInfo.firmwareNumber;
    const int64_t avail = VnFirmwareNumber(version);
    SysLog("DEBUG: Check Version cur:%llu avail:%llu\n", static_cast<unsigned long long>(cur),
           static_cast<unsigned long long>(avail));
    if (avail < cur) {
        SysLog("INFO: AHRS Firmware is Newer than Req'd\n");
        return;
    }
    if (avail == cur) {
        SysLog("INFO: AHRS Firmware is Up to Date\n");
        return;
    }
    SysLog("INFO: AHRS Firmware Upgrade Req'd (%s to %s)\n", G_VnInfo.firmwareText, version);
    if (!(AirDataIas() < kStandingIas && G_FlightData.groundSpeed < kStandingGroundSpeed)) {
        SysLog("WARNING: AHRS Firmware Upgrade Skipped, Aircraft Moving\n");
        return;
    }
    char path[kFileNameSize];
    snprintf(path, sizeof path, "/home/root/%s", fileName);
    const int32_t records = LoadVnImage(path);
    if (records <= 0) return;
    G_VnState.boot.recordCount = records;
    SysLog("INFO: AHRS Firmware Contains %d records\n", records);
    SendVnCmd(port, "$VNFWU*");
}

void FrameVnBanner(int32_t port) {
    static char buf[kBannerPeek];
    const int32_t n = SerialPeek(port, reinterpret_cast<uint8_t*>(buf), kBannerPeek);
    if (n <= 0) {
        SerialWrite(port, reinterpret_cast<const uint8_t*>("  "), 2);
        return;
    }
    if (n < kBannerMinPending) return;
    const char* banner = Find(buf, n, kBanner);
    if (banner == nullptr) return;
    // The line end of the banner: the first LF from byte 21 on, and never
    // one before the version begins.
    const char* v = banner + kBannerAt;
    const char* from = buf + kBannerAt > v ? buf + kBannerAt : v;
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(buf + n - from)));
    if (lf == nullptr) return;
    int32_t len = static_cast<int32_t>(lf - v);
    if (len > 0 && v[len - 1] == '\r') --len;
    SysLog("INFO: AHRS BLDR Version: %.*s\n", static_cast<int>(len), v);
    SerialRead(port, nullptr, static_cast<int32_t>(lf - buf) + 1);
    VN_BOOT& b = G_VnState.boot;
    b.awaitBanner = 0;
    b.bannerSeen = 1;
    // A boot loader this run did not ask for has nothing to load: no record
    // and no success; the silence watch resets the unit.
    if (b.recordCount > 0) SendRecord(port, 0, false);
}

void ParseVnBootReply(int32_t port, const char* msg, int32_t length) {
    VN_BOOT& b = G_VnState.boot;
    // Only the replies to records this run sent.
    if (!b.bootMode || !b.bannerSeen || b.blockIndex >= b.recordCount) return;
    const int32_t code = BootCode(msg, length);
    if (code == 0) {
        SendRecord(port, b.blockIndex + 1, false);
    } else if (code == 5 && ++b.checksumRepeats < kVnMaxChecksumRepeats) {
        SendRecord(port, b.blockIndex, true);
    } else {
        BootError(port, code);
    }
}
