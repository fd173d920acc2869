// The ARINC adapter software load (devices/arinc_upgrade.h); its page is
// setup/arinc_upgrade_page.cpp.
#include "devices/arinc_upgrade.h"

#include <cstdio>
#include <cstring>

#include "core/cfgfile.h"
#include "core/files.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/arinc.h"
#include "devices/intel_hex.h"
#include "devices/navdata.h"
#include "records/setup_mode.h"

ARINC_UPGRADE_STATE G_arincUpgrade;

namespace {

constexpr int32_t kBaud19200 = 3;
constexpr int32_t kNoBlock = 4;
constexpr uint32_t kRestartPause = 655;    // 20 ms between "x" and "R"

struct UpgradeTarget {
    int32_t page;
    int32_t kind;
    const char* fileName;
    const char* path;
};
constexpr UpgradeTarget kTargets[] = {
    {kCalPageArincUpgrade, kSerialKindArinc, "ARINC.HEX", "/media/card/ARINC.HEX"},
    {kCalPageArincTcasUpgrade, kSerialKindArincTcas, "ARINCTCAS.HEX", "/media/card/ARINCTCAS.HEX"},
};

ARINC_UPGRADE_STATE& S() { return G_arincUpgrade; }

const UpgradeTarget& TargetOf(int32_t page) { return page == kCalPageArincTcasUpgrade ? kTargets[1] : kTargets[0]; }

void SendByte(uint8_t b) { SerialWrite(S().port, &b, 1); }

void CloseFile() {
    if (S().fileOpen != 0) FileClose(kSlotRead);
    S().fileOpen = 0;
}

void RestorePort() {
    ARINC_UPGRADE_STATE& s = S();
    SERIAL_PORT& p = G_Serial[s.port];
    p.func = s.savedFunc;
    p.baud = s.savedBaud;
    p.fpFramer = s.savedFramer;
    p.fpMsgParse = s.savedParser;
    InitUartInt(s.port, s.savedBaud);
}

void Enter(const UpgradeTarget& t) {
    ARINC_UPGRADE_STATE& s = S();
    ResetArincUpgradeState();
    s.port = kSerialNoPort;
    for (int32_t p = 1; p <= 4; ++p)
        if (G_Serial[p].func == t.kind) {
            s.port = p;
            break;
        }
    if (s.port == kSerialNoPort) {
        s.fileState = kUpgradeNoPort;
        SysLog("ERROR: No Arinc Port Assigned\n");
    }
    s.fileName = t.fileName;
    s.path = t.path;
    s.block = kNoBlock;
    if (t.page == kCalPageArincUpgrade)
        for (int32_t i = 0; i < 3; ++i)
            if (G_Nav.srcPort[i] == s.port) {
                s.block = i;
                break;
            }
    const ARINC_BLOCK& b = G_Arinc[s.block];
    char text[sizeof b.version];
    std::memcpy(text, b.version, sizeof text);
    text[sizeof text - 1] = '\0';
    SysLog("ARINC UPGRADE: port:%d, src:%d, version:%s\n", s.port, s.block, text);
    if (text[0] == 'V') std::snprintf(s.version, sizeof s.version, "%s", text);
    s.active = 1;
    // Without a port there is nothing to take over: the no-port record stays
    // as it is.
    if (s.port == kSerialNoPort) return;
    SERIAL_PORT& p = G_Serial[s.port];
    s.savedFunc = p.func;
    s.savedBaud = p.baud;
    s.savedFramer = p.fpFramer;
    s.savedParser = p.fpMsgParse;
    p.func = kSerialKindArincDownload;
    p.baud = kBaud19200;
    p.fpFramer = SerialFrameRaw;
    p.fpMsgParse = SerialParseRaw;
    InitUartInt(s.port, kBaud19200);
    SerialFlushRx(s.port);
}

// Checks the open file whole as Intel HEX and rewinds it.
bool CheckFile() {
    ARINC_UPGRADE_STATE& s = S();
    INTEL_HEX_CHECK c;
    IntelHexBegin(&c);
    uint8_t buf[4096];
    bool good = s.fileSize <= kIntelHexMaxFile;
    if (!good) {
        SysLog("%s file rejected: %ld bytes, more than %ld\n", s.fileName, s.fileSize, kIntelHexMaxFile);
        return false;
    }
    for (;;) {
        const int n = FileRead(kSlotRead, buf, sizeof buf);
        if (n <= 0) break;
        if (!IntelHexFeed(&c, buf, static_cast<size_t>(n))) break;
    }
    good = IntelHexFinish(&c) && c.size == s.fileSize && FileRewind(kSlotRead) != 0;
    if (!good) {
        if (c.badLine != 0) SysLog("%s file rejected: line %d: %s\n", s.fileName, c.badLine, c.why);
        else SysLog("%s file rejected: it changed while it was read\n", s.fileName);
    }
    return good;
}

void StepFile() {
    ARINC_UPGRADE_STATE& s = S();
    if (s.fileState != kUpgradeFileNone) return;  // reported once; STOP starts again
    if (G_sdCard.state == 0) {
        SysLog("No SD Card in slot\n");
        s.fileState = kUpgradeNoCard;
        return;
    }
    if (FileOpen(s.path, kSlotRead, kFileRead, nullptr) == 0) {
        SysLog("%s file not found on SD Card\n", s.fileName);
        s.fileState = kUpgradeNotFound;
        return;
    }
    s.fileOpen = 1;
    const struct stat* st = FileStat(kSlotRead);
    s.fileSize = st != nullptr ? static_cast<long>(st->st_size) : 0;
    if (s.fileSize < 1) {
        SysLog("%s file found on SD Card but is unreadable\n", s.fileName);
        s.fileState = kUpgradeUnreadable;
        CloseFile();
        return;
    }
    SysLog("%s file, %d bytes.\n", s.fileName, static_cast<int>(s.fileSize));
    if (!CheckFile()) {
        s.fileState = kUpgradeUnreadable;
        CloseFile();
        return;
    }
    s.step = 4;
    SysLog("Starting Transfer\n");
    SendByte('^');
    ++s.counter;
}

void StepTransfer() {
    ARINC_UPGRADE_STATE& s = S();
    SERIAL_PORT& p = G_Serial[s.port];
    if (p.msgParsed == 0) return;
    const int32_t n = p.msgParsed < 0 ? 0 : p.msgParsed;
    const bool finished = ScanBootReply(G_scratchBuf, n, &s.resume);
    p.msgParsed = 0;
    if (s.resume != 0 && s.fileOpen != 0) {
        uint8_t block[kArincUpgradeBlock];
        const int got = FileRead(kSlotRead, block, sizeof block);
        if (got > 0) {
            const int sent = SerialWrite(s.port, block, got);
            s.bytesSent += sent > 0 ? sent : 0;
            // What the line did not take goes with the next block.
            if (sent < got) FileSeek(kSlotRead, s.bytesSent);
        } else {
            CloseFile();
        }
    }
    if (finished) {
        s.step = 5;
        CloseFile();
    }
}

void StepRestart() {
    RestorePort();
    SendByte('x');
    BlockingDelay(kRestartPause);
    SendByte('R');
    S().step = 6;
}

void Step() {
    ARINC_UPGRADE_STATE& s = S();
    SERIAL_PORT& p = G_Serial[s.port];
    switch (s.step) {
        case 1: s.step = 2; break;
        case 2:
            if (p.msgParsed == 0) break;
            if (G_scratchBuf[0] == 'B' && G_scratchBuf[1] >= '0' && G_scratchBuf[1] <= '9') {
                s.bootVersion[0] = 'B';
                s.bootVersion[1] = static_cast<char>(G_scratchBuf[1]);
                s.bootVersion[2] = '\0';
                s.step = 3;
            } else {
                SendByte('x');
            }
            break;
        case 3: StepFile(); break;
        case 4: StepTransfer(); break;
        case 5: StepRestart(); break;
        default: break;
    }
}

}  // namespace

void ResetArincUpgradeState() {
    G_arincUpgrade = ARINC_UPGRADE_STATE{};
    G_arincUpgrade.port = kSerialNoPort;
    G_arincUpgrade.block = kNoBlock;
    std::snprintf(G_arincUpgrade.version, sizeof G_arincUpgrade.version, "??");
    G_arincUpgrade.fileName = kTargets[0].fileName;
    G_arincUpgrade.path = kTargets[0].path;
}

bool ScanBootReply(const uint8_t* reply, int32_t length, int32_t* resume) {
    if (reply == nullptr || resume == nullptr) return false;
    bool finished = false;
    for (int32_t i = 0; i < length; ++i) {
        switch (reply[i]) {
            case kArincXoff: *resume = 0; break;
            case kArincXon: *resume = 1; break;
            case kArincDoneChar:
                *resume = 0;
                finished = true;
                break;
            default: break;
        }
    }
    return finished;
}

void ArincUpgradeEnter(int32_t page) { Enter(TargetOf(page)); }

void ArincUpgradeStep() { Step(); }

void ArincUpgradeStart() {
    ARINC_UPGRADE_STATE& s = S();
    s.step = 1;
    s.fileState = kUpgradeFileNone;
}

void ArincUpgradeStop() {
    ARINC_UPGRADE_STATE& s = S();
    CloseFile();
    s.step = 0;
    s.counter = 0;
}

void ArincUpgradeLeave() {
    ARINC_UPGRADE_STATE& s = S();
    CloseFile();
    if (s.port != kSerialNoPort && s.step != 6) RestorePort();
    s.active = 0;
    s.step = 0;
    s.counter = 0;
}
