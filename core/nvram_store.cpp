// Settings storage: two alternating copies of the record, each checked by the
// CRC-32 of its bytes 0..968.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/cfgfile.h"
#include "core/crc.h"
#include "core/files.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"

NVRAM_FILES G_NVRamFiles;

namespace {
// Writes asked for while the link's datagrams are handled.
int g_linkDepth = 0;          // NVRAM_LINK_WRITES alive
bool g_linkUnwritten = false;  // the link changed the record since its last write
bool g_linkWritten = false;    // g_linkWriteTick holds a write
uint32_t g_linkWriteTick = 0;
constexpr uint32_t kLinkWriteTicks = kTicksPerSecond;
}  // namespace

void ResetNVRamState() {
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    std::memset(&G_NVRamFiles, 0, sizeof G_NVRamFiles);
    g_linkDepth = 0;
    g_linkUnwritten = g_linkWritten = false;
    g_linkWriteTick = 0;
}

namespace {

uint32_t StoredCrc(const uint8_t* image) {
    uint32_t crc;
    std::memcpy(&crc, image + kNVRamCrcSize, sizeof crc);
    return crc;
}

void InitFileDescriptors() {
    std::memset(&G_NVRamFiles, 0, sizeof G_NVRamFiles);
    snprintf(G_NVRamFiles.file[0].path, sizeof G_NVRamFiles.file[0].path, "%s", kNVRamPath1);
    snprintf(G_NVRamFiles.file[1].path, sizeof G_NVRamFiles.file[1].path, "%s", kNVRamPath2);
    G_NVRamFiles.file[0].slot = kSlotNvRam1;
    G_NVRamFiles.file[1].slot = kSlotNvRam2;
}

// Reads one copy into its image. False when it cannot be opened.
bool ReadCopy(NVRAM_FILE& f) {
    if (!FileOpen(f.path, f.slot, kFileRead, nullptr)) return false;
    // A short file leaves the rest of the image zero and fails the CRC.
    size_t got = 0;
    while (got < kNVRamSize) {
        int n = FileRead(f.slot, f.image + got, kNVRamSize - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    FileClose(f.slot);
    f.readCrc = NVRamCrc(f.image);
    f.valid = f.readCrc == StoredCrc(f.image);
    return true;
}

// One write of the record to copy i. The bytes are flushed to storage before
// the write counts as done, so a copy that was reported written survives a
// power loss.
void WriteCopy(int i) {
    NVRAM_FILE& f = G_NVRamFiles.file[i];
    if (!FileOpen(f.path, f.slot, kFileWrite | kFileCreate, nullptr)) return;
    int n = FileWrite(f.slot, &G_NVRam, kNVRamSize);
    bool ok = n == static_cast<int>(kNVRamSize);
    if (ok) {
        int fd = FileGetFd(f.slot);
        ok = fd >= 0 && fdatasync(fd) == 0;
    }
    if (ok) {
        std::memcpy(f.image, &G_NVRam, kNVRamSize);
    } else {
        SysLog("ERROR: NVRAM(%s) bad write:%d\n", f.path, static_cast<int>(G_NVRam.errorCount));
        G_NVRam.errorCount += 1;
    }
    FileClose(f.slot);
}

// The recovery when neither copy is good: the factory defaults, and on top of
// them the values the text export holds. The rebuilt record carries the
// export's version, or without an export the current one (the defaults'):
// the upgrade steps are for what an older version wrote, and one of them
// deletes the pilot's flight-plan history. A unit without an export takes the
// values the steps give (serial number, round dials, weather source ...) but
// none of their file work. A first start (no copy and no export at all) is
// the same rebuild, logged as what it is rather than as damage.
void RecoverRecord(bool firstStart) {
    if (firstStart) SysLog("INFO: ReadNVRam() no settings yet, defaults used\n");
    else SysLog("ERROR: ReadNVRam() Bad CRCs, Restoring from file\n");
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    if (firstStart) {
        SetCurrentSettingsValues();
    } else if (LoadNVRamExport() <= 0) {
        SysLog("ERROR: ReadNVRam() No settings export, restoring factory defaults\n");
        SetCurrentSettingsValues();
    }
    WriteNVRam(1);
    G_NVRamFiles.next = 0;
    G_NVRam.targetType = 1;
    G_NVRam.knobFuncMask[0] = 0xFFFFFFFFu;
    G_NVRam.knobFuncMask[1] = 0xFFFFFFFFu;
}

}  // namespace

uint32_t NVRamCrc(const void* image) { return CalcCrc32(image, kNVRamCrcSize); }

int NVRamChanged() {
    if (G_NVRamFiles.file[0].path[0] == '\0') return 0;  // never read: nothing to compare with
    const NVRAM_FILE& newest = G_NVRamFiles.file[1 - (G_NVRamFiles.next & 1)];
    return NVRamCrc(&G_NVRam) != StoredCrc(newest.image) ? 1 : 0;
}

void ReadNVRam() {
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    InitFileDescriptors();
    int missing = 0;
    for (NVRAM_FILE& f : G_NVRamFiles.file)
        if (!ReadCopy(f)) ++missing;

    const NVRAM_FILE& a = G_NVRamFiles.file[0];
    const NVRAM_FILE& b = G_NVRamFiles.file[1];
    int chosen = -1;
    if (a.valid && b.valid) {
        int32_t countA, countB;
        std::memcpy(&countA, a.image + offsetof(NVRAM_RECORD, writeCount), sizeof countA);
        std::memcpy(&countB, b.image + offsetof(NVRAM_RECORD, writeCount), sizeof countB);
        chosen = countA > countB ? 0 : 1;
    } else if (a.valid) {
        chosen = 0;
    } else if (b.valid) {
        chosen = 1;
    }
    if (chosen >= 0) {
        std::memcpy(&G_NVRam, G_NVRamFiles.file[chosen].image, kNVRamSize);
        G_NVRamFiles.next = 1 - chosen;
    } else {
        char rel[72];
        RecoverRecord(missing == 2 && !CfgFileExists(CFG_NVRAM, CFG_EXT_QXD, rel, sizeof rel));
    }
    SysLog("INFO: Reading NVRAM_%d writes:%d, errors:%d\n", static_cast<int>(G_NVRamFiles.next),
           static_cast<int>(G_NVRam.writeCount), static_cast<int>(G_NVRam.errorCount));
    if (missing > 0) G_NVRam.errorCount += 1;
    NVRamStartupChecks();
}

NVRAM_LINK_WRITES::NVRAM_LINK_WRITES() { ++g_linkDepth; }
NVRAM_LINK_WRITES::~NVRAM_LINK_WRITES() {
    --g_linkDepth;
    if (g_linkDepth == 0) NVRamLinkWriteDue();
}

void NVRamLinkWriteDue() {
    if (!g_linkUnwritten || g_linkDepth > 0) return;
    const uint32_t now = GetNowTicks();
    if (g_linkWritten && TicksSince(now, g_linkWriteTick) < kLinkWriteTicks) return;
    g_linkWritten = true;
    g_linkWriteTick = now;
    WriteNVRam(1);
}

int NVRamLinkWritePending() { return g_linkUnwritten ? 1 : 0; }

void WriteNVRam(int32_t force) {
    if (g_linkDepth > 0) {
        g_linkUnwritten = true;
        return;
    }
    if (G_NVRamFiles.file[0].path[0] == '\0') InitFileDescriptors();  // before any ReadNVRam
    const uint32_t crc = NVRamCrc(&G_NVRam);
    int writes = 1;
    if (force != 1) {
        if (crc == StoredCrc(G_NVRamFiles.file[G_NVRamFiles.next].image)) return;
    } else {
        writes = 2;
        g_linkUnwritten = false;  // both copies take whatever the link changed
    }
    for (int w = 0; w < writes; ++w) {
        G_NVRam.lastWriteTick = GetNowTicks();
        G_NVRam.writeCount += 1;
        G_NVRam.crc = crc;
        const int i = G_NVRamFiles.next & 1;
        G_NVRamFiles.next = 1 - i;
        WriteCopy(i);
    }
}
