// Firmware update of the front-panel I/O processor from the card.
//
// The image is a text file of lines of hexadecimal byte pairs. Only lines whose
// byte 0 is 0xFF are sent; byte 1 is the boot loader command:
//   0x38 enable  10 bytes, then one status byte
//   0x39 data    78 bytes in writes of 16, 16, 16, 16, 14; 0.125 s; one status byte
//   0x3B verify  10 bytes; the update ends
// A status byte of 0x20 means success. The running firmware is asked to enter
// its boot loader with "BL" on the SPI link; the boot loader answers on I2C
// slave 0x3A; GPIO 179 resets the processor at the end.
#include <cctype>
#include <cstring>

#include "core/files.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/devnodes.h"
#include "panel/iop.h"

namespace {

constexpr int kBootLoaderAddress = 0x3A;
constexpr uint8_t kStatusOk = 0x20;
constexpr uint8_t kCmdEnable = 0x38, kCmdData = 0x39, kCmdVerify = 0x3B;
constexpr int kLineBytes = 78;
constexpr size_t kLineChars = 256;  // lines of at most 254 characters and the newline

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;  // any other character counts as 0
}

// Bytes from pairs of hex digits, high digit first; missing digits are 0.
void ParseHexLine(const char* line, size_t length, uint8_t* out) {
    for (int i = 0; i < kLineBytes; ++i) {
        size_t hi = 2 * static_cast<size_t>(i), lo = hi + 1;
        int h = hi < length ? HexDigit(line[hi]) : 0;
        int l = lo < length ? HexDigit(line[lo]) : 0;
        out[i] = static_cast<uint8_t>(h << 4 | l);
    }
}

// The next line of the image (at most kLineChars - 1 characters kept; the rest
// of an overlong line is skipped). Returns its length, 0 at the end.
size_t NextLine(char* line) {
    int n = FileReadLine(kSlotRead, line, kLineChars);
    if (n <= 0) return 0;
    size_t len = static_cast<size_t>(n);
    if (line[len - 1] != '\n') {
        char rest[kLineChars];
        int m;
        while ((m = FileReadLine(kSlotRead, rest, sizeof rest)) > 0 && rest[m - 1] != '\n') {
        }
    }
    return len;
}

uint8_t ReadStatus(int fd) {
    uint8_t status = 0;
    if (PlatformI2cRead(fd, &status, 1) != 1) return 0;
    return status;
}

// Sends the image line by line. Returns 1 when the verify line was sent.
int SendImage(int fd) {
    char line[kLineChars];
    uint8_t bytes[kLineBytes];
    int lineCount = 0;
    size_t len;
    while ((len = NextLine(line)) > 0) {
        ParseHexLine(line, len, bytes);
        if (bytes[0] != 0xFF) continue;
        switch (bytes[1]) {
        case kCmdEnable: {
            if (PlatformI2cWrite(fd, bytes, 10) != 10) {
                SysLog("PSOC: Write error on enable key\n");
                return 0;
            }
            uint8_t status = ReadStatus(fd);
            if (status != kStatusOk) {
                SysLog("PSOC: Status error on enable: %02X\n", status);
                return 0;
            }
            lineCount++;
            break;
        }
        case kCmdData: {
            lineCount++;
            static constexpr int kChunks[5] = {16, 16, 16, 16, 14};
            int offset = 0;
            bool ok = true;
            for (int chunk : kChunks) {
                if (PlatformI2cWrite(fd, bytes + offset, static_cast<size_t>(chunk)) != chunk) ok = false;
                offset += chunk;
            }
            if (!ok) {
                SysLog("PSOC: Write error on data, line=%d\n", lineCount);
                return 0;
            }
            BlockingDelay(4096);
            uint8_t status = ReadStatus(fd);
            if (status != kStatusOk) {
                SysLog("PSOC: Status error on data: x%02X, line=%d\n", status, lineCount);
                return 0;
            }
            break;
        }
        case kCmdVerify:
            if (PlatformI2cWrite(fd, bytes, 10) != 10) {
                SysLog("PSOC: Write error on verify.\n");
                return 0;
            }
            lineCount++;
            return 1;
        default:
            break;
        }
    }
    return 0;
}

}  // namespace

void PulseIopReset(uint32_t lowTicks) {
    constexpr const char* kResetLine = "/sys/class/gpio/gpio179/value";
    if (!FileExists(kResetLine) || !FileOpen(kResetLine, kSlotWrite, kFileWrite, nullptr)) return;
    FileWrite(kSlotWrite, "0", 1);
    BlockingDelay(lowTicks);
    FileWrite(kSlotWrite, "1", 1);
    FileClose(kSlotWrite);
}

int UpdatePsocFirmware(int reason) {
    if (!FileExists(kPsocImagePath) || !FileOpen(kPsocImagePath, kSlotRead, kFileRead, nullptr)) return 0;
    SysLog("PSOC: Starting update - %d\n", reason);

    FileWrite(kSlotSpi, "BL", 2);  // the running firmware enters its boot loader
    BlockingDelay(16384);

    // Failures here show as a failing write below, which ends the update.
    int fd = PlatformI2cOpen(kI2cNodePath);
    PlatformI2cSetSlave(fd, kBootLoaderAddress);

    const int verified = SendImage(fd);

    FileClose(kSlotRead);
    PlatformI2cClose(fd);
    BlockingDelay(32768);
    PulseIopReset(32);

    // A verified image must not be flashed again at the next start; a failed
    // one stays for the next attempt.
    if (verified) {
        if (RenameFile(kPsocImagePath, kPsocDonePath)) {
            SysLog("PSOC: Image renamed to %s\n", kPsocDonePath);
        } else {
            SysLog("PSOC: Could not rename %s\n", kPsocImagePath);
        }
    }
    SysLog("PSOC: Ending update.\n\n");
    return verified;
}
