// Settings version upgrade: brings a record written by an older software
// version (and a few files) up to the current version, step by step.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/files.h"
#include "core/service_hooks.h"
#include "core/nvram.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "core/tick.h"

namespace {

// Ordered by major, then minor, then fix, as whole numbers: 7.11.2 is later than 7.4.24, although
// a text comparison would put it first.
struct Version {
    int32_t major, minor, fix;
};

// -1, 0, 1 comparing number by number.
int Compare(const Version& a, const Version& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.fix != b.fix) return a.fix < b.fix ? -1 : 1;
    return 0;
}

void DeleteOldMapFiles() {
    DeleteFile("/home/root/QXSMAPUS.QXM");
    DeleteFile("/home/root/QXSTERUS.QXM");
    DeleteFile("/home/root/QXSVECUS.QXM");
}

void RenameMonrc() {
    SysLog("Fixing monrc not named MONRC\n");
    RenameFile("cfg/monrc", "cfg/MONRC");
}

// The time zone used to live in a file of its own. Its byte is checked like the
// stored time zone, since the start-up checks have already run.
void ImportTimeZoneFile() {
    // Without the old file the zone already in the record stands.
    if (!FileOpen("cfg/QXSTIME.QXD", kSlotRead, kFileRead, nullptr)) return;
    int8_t zone = 0;
    int n = FileRead(kSlotRead, &zone, 1);
    // Closed before anything else happens, because FileUnpack reads through the same slot.
    FileClose(kSlotRead);
    DeleteFile("cfg/QXSTIME.QXD");
    // An empty or unreadable file counts as zone 0. The byte is signed, so 0xFB reads as -5.
    if (n != 1) zone = 0;
    if (zone < -12 || zone > 12) {
        SysLog("ReadNV: Bad TimeZone\n");
        zone = 0;
    }
    // The running value and the stored one are set together, ahead of UpdateClock, so that they
    // agree when the clock is updated.
    G_timeZone = zone;
    G_NVRam.timeZone = zone;
    UpdateClock();
}

// Synthetic vision off and the serial number from the old monitor settings.
void ImportSerialNumber() {
    G_NVRam.svnFlags = 0;
    G_NVRam.svnAltMode = 0;
    ReadMonrcSerialNumber();
}

void SetPitchDGain() { G_NVRam.apGains[ApGainIndex(4, 3)] = 500; }
void ClearSerialCapture() { G_NVRam.serialCapture = 0; }
// Only bit 3 is set; the other display options keep their values.
void SetRoundDials() { G_NVRam.displayOpts |= 0x08; }

// The map weather source: XM when the NEXRAD layer was on, else off.
void SetMapWeatherSource() {
    // The source sits in the top two bits of wxOpts, and the mask keeps the lower six. With
    // mapView 0x40 and wxOpts 0xC5, 0xC5 & 0x3F gives 0x05, and 1 << 6 makes it 0x45.
    const uint8_t source = (G_NVRam.mapView & 0x40) ? 1 : 0;
    G_NVRam.wxOpts = static_cast<uint8_t>((G_NVRam.wxOpts & 0x3F) | (source << 6));
    G_NVRam.wxOpts2 &= static_cast<uint8_t>(~1u);
}

// Has to run after ImportSerialNumber, which zeroes svnFlags; a 7.4.16 record passes through both
// steps and ends with the two low bits set.
void EnableSyntheticVision() {
    G_NVRam.svnFlags |= 0x03;
    G_NVRam.svnTawsMinSpd = 100;
}

void DeleteFlightPlanHistory() { DeleteFile("/home/root/map/fphist"); }

void DeleteOldFisbFiles() {
    static constexpr const char* kNumbered[] = {"nexrad", "metar", "taf", "tfr"};
    char path[80];
    for (int i = 0; i < 10; ++i) {
        for (const char* name : kNumbered) {
            // Two digits with a leading zero: nexrad00 to nexrad09, and likewise for the other
            // three names.
            snprintf(path, sizeof path, "/home/root/wx/fisb/srv/%s%02d", name, i);
            DeleteFile(path);
        }
    }
    static constexpr const char* kFiles[] = {
        "/home/root/wx/fisb/srv/metarsrv", "/home/root/wx/fisb/srv/tafsrv", "/home/root/wx/fisb/metar",
        "/home/root/wx/fisb/taf",          "/home/root/wx/fisb/nexrad",     "/home/root/wx/fisb/tfr",
    };
    for (const char* f : kFiles) DeleteFile(f);
}

void SetSlipSensitivity() { G_NVRam.slipSens = 1; }

struct UpgradeStep {
    Version upTo;  // applies to stored versions up to and including this one
    const char* logLine;
    void (*apply)();
    // ImportSerialNumber counts as settings only although it reads cfg/MONRC, since it leaves that
    // file in place.
    bool settingsOnly;  // changes settings values only (no file is moved or deleted)
};

// Kept in ascending order of upTo, because the steps run from top to bottom and a later one may
// overwrite what an earlier one set. A stored 7.11.2 skips the first five rows and starts at
// ClearSerialCapture, as upTo is inclusive.
constexpr UpgradeStep kSteps[] = {
    {{7, 2, 0}, "VERSION 7.2.1 upgrades\n", DeleteOldMapFiles, false},
    {{7, 3, 23}, "VERSION 7.3.23 upgrades\n", RenameMonrc, false},
    {{7, 4, 4}, "VERSION 7.4.5 upgrades\n", ImportTimeZoneFile, false},
    {{7, 4, 16}, "VERSION 7.4.17 upgrades\n", ImportSerialNumber, true},
    {{7, 4, 24}, "VERSION 7.4.25 upgrades\n", SetPitchDGain, true},
    {{7, 11, 2}, "VERSION 7.11.3 upgrades\n", ClearSerialCapture, true},
    {{7, 11, 7}, "VERSION 7.11.8 upgrades\n", SetRoundDials, true},
    {{8, 1, 0}, "VERSION 8.1.1 upgrades\n", SetMapWeatherSource, true},
    {{8, 2, 9}, "VERSION 8.2.10 upgrades\n", EnableSyntheticVision, true},
    {{8, 5, 5}, "VERSION 8.5.6 upgrades\n", DeleteFlightPlanHistory, false},
    {{8, 6, 0}, "VERSION 8.6.1 upgrades\n", DeleteOldFisbFiles, false},
    {{8, 8, 19}, "VERSION 8.8.201 upgrades\n", SetSlipSensitivity, true},
};

}  // namespace

void UpgradeSettings() {
    // Copied before the steps run, so each row is tested against the version found at the start.
    const Version stored{G_NVRam.majorRel, G_NVRam.minorRel, G_NVRam.bugFix};
    const Version current{kNVMajorRel, kNVMinorRel, kNVBugFix};
    SysLog("NVRAM Version: V%d.%02d.%02d\n", static_cast<int>(stored.major),
           static_cast<int>(stored.minor), static_cast<int>(stored.fix));
    // Any difference goes on, a newer stored version included; for that one the loop skips each
    // row whose upTo lies below it.
    if (Compare(stored, current) == 0) return;
    SysLog("Upgrading Version from S%d.%02d.%02d to %d.%02d.%02d\n", static_cast<int>(stored.major),
           static_cast<int>(stored.minor), static_cast<int>(stored.fix), static_cast<int>(current.major),
           static_cast<int>(current.minor), static_cast<int>(current.fix));
    EraseScreenFiles();
    CopyWbDefFromSD();
    for (const UpgradeStep& step : kSteps) {
        if (Compare(stored, step.upTo) > 0) continue;
        SysLog("%s", step.logLine);
        step.apply();
    }
    // Stamped before WriteNVRam so that the saved record carries the current version; otherwise
    // the next start would run the steps again.
    G_NVRam.majorRel = current.major;
    G_NVRam.minorRel = current.minor;
    G_NVRam.bugFix = current.fix;
    if (G_serviceHooks.startupText != nullptr) G_serviceHooks.startupText("Upgrade Complete... Thank You");
    SysLog("Upgrade Complete... Thank You\n");
    G_NVRam.lastWriteTick = GetNowTicks();
    // Forced, so both copies receive the upgraded record rather than one keeping the old version.
    WriteNVRam(1);
    // RecoverRecord rebuilds from this export when neither copy is good, so it is refreshed with
    // the upgraded values.
    ExportNVRam();
}

void ReadMonrcSerialNumber() {
    if (!FileOpen("cfg/MONRC", kSlotRead, kFileRead, nullptr)) {
        // This fallback applies only when the file cannot be opened; a file without a SERIALNUM
        // line leaves the number as it was.
        G_NVRam.serialNum = 61000;
        return;
    }
    char line[257];
    while (FileReadLine(kSlotRead, line, sizeof line) > 0) {
        // The leading space is part of the match, so a line that begins with SERIALNUM is passed
        // over.
        const char* at = std::strstr(line, " SERIALNUM");
        if (at == nullptr) continue;
        char digits[81];
        // 10 is the length of " SERIALNUM"; strtoll skips the blanks that follow it.
        snprintf(digits, sizeof digits, "%s", at + 10);
        // A number that no serial number can be leaves the stored one.
        char* end = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old ERANGE would reject a good
        // number.
        errno = 0;
        const long long serial = std::strtoll(digits, &end, 10);
        // The 64-bit result lets values beyond 32 bits be seen: 4294967295 is accepted, 4294967296
        // refused. end == digits means no number was found.
        if (end == digits || errno == ERANGE || serial < 0 || serial > UINT32_MAX) {
            // Cuts the line ending so that the log entry stays on one line.
            digits[std::strcspn(digits, "\r\n")] = '\0';
            SysLog("ERROR: cfg/MONRC SERIALNUM out-of-range:%s\n", digits);
        } else {
            G_NVRam.serialNum = static_cast<uint32_t>(serial);
        }
        // The first matching line decides, even when its number was refused.
        break;
    }
    FileClose(kSlotRead);
}

// Used by RecoverRecord on a record just filled with defaults, hence no version test. Table order
// still matters here: synthetic vision is cleared first and enabled later.
void SetCurrentSettingsValues() {
    for (const UpgradeStep& step : kSteps)
        if (step.settingsOnly) step.apply();
}
