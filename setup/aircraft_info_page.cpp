// Set-up page 10: the aircraft type, whose weight-and-balance file and
// picture come from the defaults archive cfg/WBDEF.QXZ through tar, and the
// engine type with the thermocouple instruments it has.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "core/numeric.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "grl2/grl2_text.h"
#include "panel/buttons.h"
#include "panel/power_supervisor.h"
#include "setup/setup.h"
#include "platform/paths.h"
#include "platform/spawn.h"
#include "setup/aircraft_data.h"
#include "setup/aircraft_move.h"
#include "setup/calpage_table.h"
#include "setup/setup_pages.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

AIRCRAFT_TYPE_LIST G_aircraftTypes = {};
AIRCRAFT_DEFAULTS G_aircraftDefaults = {};

namespace {

constexpr const char* kArchive = "/home/root/cfg/WBDEF.QXZ";
constexpr const char* kTempDir = "/home/root/temp";
constexpr const char* kListFile = "QXSFLIST.QXF";
constexpr const char* kNotSelected = "Type Not Selected";
constexpr int kTarArgMax = 40;     // longest member argument
constexpr int kListLineMax = 256;  // longest line of the type list
constexpr uint32_t kHalfSecond = 16384, kTwoSeconds = 65536, kMessageTicks = 32768;
constexpr int kColourError = 2, kColourInfo = 6;
constexpr int32_t kItem1Y = 50, kItem2Y = 63, kRow = 13;

struct AIRCRAFT_INFO_PAGE {
    int32_t reload;   // 1: read the type list on the next pass
    int32_t markerY;  // 50 or 63
    int32_t item;     // 1 or 2
};
AIRCRAFT_INFO_PAGE g_page = {1, kItem1Y, 1};

// Starts tar with "-zxf <archive> -C <temp> -- <members>"; the members come
// after "--", so none is ever read as an option. The error number when it
// could not be started, else 0 with *pid.
int StartTar(const char* const* members, int count, pid_t* pid) {
    char archive[512], temp[512];
    // tar is given the paths below the root.
    PlatformPath(kArchive, archive, sizeof archive);
    PlatformPath(kTempDir, temp, sizeof temp);
    char tarName[] = "tar", zxf[] = "-zxf", cdir[] = "-C", dashes[] = "--";
    char* argv[10] = {tarName, zxf, archive, cdir, temp, dashes};
    int n = 6;
    for (int i = 0; i < count && n < 9; ++i) argv[n++] = const_cast<char*>(members[i]);
    argv[n] = nullptr;
    return PlatformSpawnSearch("tar", argv, pid);
}

void MakeTempDir() {
    if (!FileExists(kTempDir)) MakeDir(kTempDir);
}

// Splits a list line at comma, CR and LF: the first two tokens.
int SplitTypeLine(char* line, char** name, char** dir) {
    int found = 0;
    char* save = nullptr;
    for (char* tok = strtok_r(line, ",\r\n", &save); tok != nullptr && found < 2;
         tok = strtok_r(nullptr, ",\r\n", &save)) {
        (found == 0 ? *name : *dir) = tok;
        ++found;
    }
    return found;
}

void CopyField(char* field, const char* text) {
    strncpy(field, text, kAircraftTypeText - 1);
    field[kAircraftTypeText - 1] = '\0';
}

// The first line's entry count, 0 when it is no number or negative, at most 50.
int32_t EntryCount(const char* line) {
    char* end = nullptr;
    errno = 0;
    const long v = strtol(line, &end, 10);
    if (end == line || v < 0) return 0;
    if (errno == ERANGE || v > kAircraftTypes) return kAircraftTypes;
    return static_cast<int32_t>(v);
}

// One line of the type list; the rest of a line longer than the buffer is
// passed over, so that it never counts as a line of its own.
int ReadListLine(char* line, size_t size) {
    const int n = FileReadLine(kSlotRead, line, size);
    if (n > 0 && static_cast<size_t>(n) == size - 1 && line[n - 1] != '\n') {
        char rest[64];
        int m = 0;
        while ((m = FileReadLine(kSlotRead, rest, sizeof rest)) > 0 && rest[m - 1] != '\n') {
        }
    }
    return n;
}

bool RegularFile(const char* boardPath) {
    char path[512];
    PlatformPath(boardPath, path, sizeof path);
    struct stat st {};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void ErrorMessage() { ShowMessage(kColourError, 320, 240, kMessageTicks, "Updating Aircraft Files ... ERROR"); }

int32_t StartDefaults(int32_t t) {
    AIRCRAFT_DEFAULTS& d = G_aircraftDefaults;
    const char* dir = G_aircraftTypes.dirs[t];
    if (dir[0] == '\0' || !AircraftTypeDirValid(dir)) {
        SysLog("ERROR: WB g_WbDir[%d] is NULL\n", t);
        if (dir[0] != '\0') SysLog("ERROR: WB folder \"%s\" of the type list refused\n", dir);
        d.state = 0;
        ErrorMessage();
        return -1;
    }
    MakeTempDir();
    SysLog("INFO: W&B loading defaults for %s\n", G_aircraftTypes.names[t]);
    char picture[kTarArgMax + 1], data[kTarArgMax + 1];
    snprintf(picture, sizeof picture, "%s/AIRCRAFT.QXB", dir);
    snprintf(data, sizeof data, "%s/AIRCRAFT.QXD", dir);
    const char* members[2] = {picture, data};
    pid_t pid = -1;
    const int err = StartTar(members, 2, &pid);
    if (err != 0) {
        SysLog("ERROR: Spawning of %s ret:%d\n", "tar", err);
        d.state = 0;
        ErrorMessage();
        return -1;
    }
    d.pid = pid;
    d.state = 2;
    ShowMessage(kColourInfo, 320, 240, kMessageTicks, "Updating Aircraft Files / ");
    return 0;
}

int32_t WaitDefaults() {
    AIRCRAFT_DEFAULTS& d = G_aircraftDefaults;
    BlockingDelay(kHalfSecond);
    if (!PlatformChildRunning(d.pid, nullptr)) {
        d.state = 3;
        return 0;
    }
    ShowMessage(kColourInfo, 320, 240, kMessageTicks, d.spinner != 0 ? "Updating Aircraft Files / " : "Updating Aircraft Files \\ ");
    d.spinner ^= 1;
    return 0;
}

int32_t MoveDefaults(int32_t t) {
    AIRCRAFT_DEFAULTS& d = G_aircraftDefaults;
    d.state = 0;
    char picture[256], data[256];
    snprintf(picture, sizeof picture, "%s/%s/AIRCRAFT.QXB", kTempDir, G_aircraftTypes.dirs[t]);
    snprintf(data, sizeof data, "%s/%s/AIRCRAFT.QXD", kTempDir, G_aircraftTypes.dirs[t]);
    // Both files unpacked, or neither moves: a type half in place would pair
    // one aircraft's picture with another's loading.
    if (!RegularFile(picture) || !RegularFile(data)) {
        SysLog("ERROR: W&B defaults for %s not in %s\n", G_aircraftTypes.names[t], "WBDEF.QXZ");
        ErrorMessage();
        return -1;
    }
    // The pair moves as one: a kill between the two files is completed at
    // the next start.
    if (!MoveAircraftPair(picture, data)) {
        ErrorMessage();
        return -1;
    }
    ShowMessage(kColourInfo, 320, 240, kMessageTicks, "Updating Aircraft Files ... DONE");
    SysLog("INFO: W&B defaults for %s Loaded\n", G_aircraftTypes.names[t]);
    return 0;
}

// Thermocouple switches per engine type: EGT_1..6, TIT_1, TIT_2, CHT_1..6.
constexpr uint8_t kEngineSwitches[ENGINE_TYPE_COUNT][kThermocoupleCount] = {
    {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0},  // STD_4CYL
    {1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0},  // 4CYL_1TURBO
    {1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0},  // 4CYL_2TURBO
    {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1},  // STD_6CYL
    {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1},  // 6CYL_1TURBO
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 6CYL_2TURBO
    {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},  // ROTAX
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // SUBARU
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // M14_9EGT
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // M14_9CHT
};

// The type's name as the page shows it: cut where it would reach into the
// item's label (the list keeps it whole).
void FitName(const char* name, char* out, size_t size) {
    constexpr float kRoom = 590.0f - 430.0f;
    size_t n = strnlen(name, size - 1);
    while (n > 1 && GRL2_TextWidth(&G_font, name, static_cast<int>(n), 16.0f) > kRoom) --n;
    memcpy(out, name, n);
    out[n] = '\0';
}

const char* EngineTypeName(int32_t type) {
    return G_engineTypes[type >= 0 && type < ENGINE_TYPE_COUNT ? type : ENGINE_STD_4CYL].name;
}

void Key(int32_t event) {
    AIRCRAFT_INFO_PAGE& p = g_page;
    switch (CalKey(event)) {
    case kCalKeyReturn:
        G_calPage = kCalPageMenu;
        p.reload = 1;
        break;
    case kCalKeyNext:
        if (p.item == 1) {
            p.item = 2;
            p.markerY += kRow;
        }
        break;
    case kCalKeyPrev:
        if (p.item == 2) {
            p.item = 1;
            p.markerY -= kRow;
        }
        break;
    case kCalKeySave:
        if (p.item == 1) {
            G_aircraftDefaults.state = 1;
            ApplyAircraftDefaults(G_aircraftTypes.selected);
        } else {
            WriteEngineCfgFile();
            LoadEngineCfgFile();
        }
        break;
    default: break;
    }
}

void Knob(int32_t count) {
    if (g_page.item == 1) {
        AIRCRAFT_TYPE_LIST& l = G_aircraftTypes;
        const int32_t n = l.count >= 1 && l.count <= kAircraftTypes ? l.count : 1;
        l.selected = WrapIndex(l.selected, n, count % 2);
    } else {
        G_engineCfg.engineType = WrapIndex(G_engineCfg.engineType, ENGINE_TYPE_COUNT, count > 0 ? 1 : -1);
        ApplyEngineTypeSwitches(G_engineCfg.engineType);
    }
}

}  // namespace

bool AircraftTypeDirValid(const char* dir) {
    const size_t n = strnlen(dir, kAircraftTypeText);
    if (n == 0 || n >= kAircraftTypeText || dir[0] == '-') return false;
    if (strcmp(dir, ".") == 0 || strcmp(dir, "..") == 0) return false;
    if (n + strlen("/AIRCRAFT.QXB") > static_cast<size_t>(kTarArgMax)) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(dir[i]);
        if (!(isalnum(c) || c == ' ' || c == '_' || c == '-' || c == '.')) return false;
    }
    return true;
}

int32_t LoadAircraftTypeList() {
    MakeTempDir();
    // The list of an earlier unpacking never stands in for this archive's.
    char listPath[128];
    snprintf(listPath, sizeof listPath, "%s/%s", kTempDir, kListFile);
    DeleteFile(listPath);
    const char* members[1] = {kListFile};
    int status = -1;
    {
        // Held to the end of the wait, so that tar's exit status can be told.
        PlatformChildStatusScope keep;
        pid_t pid = -1;
        const int err = StartTar(members, 1, &pid);
        if (err != 0) {
            SysLog("ERROR: Spawning of %s ret:%d\n", "tar", err);
            return -1;
        }
        BlockingDelay(kHalfSecond);
        for (int i = 0; i < 4 && PlatformChildRunning(pid, &status); ++i) BlockingDelay(kTwoSeconds);
    }
    if (status > 0) SysLog("ERROR: tar ended with status %d unpacking %s from %s\n", status, kListFile, "WBDEF.QXZ");

    return ReadAircraftTypeList();
}

int32_t ReadAircraftTypeList() {
    AIRCRAFT_TYPE_LIST& l = G_aircraftTypes;
    l.count = 1;
    memset(l.names, 0, sizeof l.names);
    memset(l.dirs, 0, sizeof l.dirs);
    CopyField(l.names[0], kNotSelected);
    char path[128];
    snprintf(path, sizeof path, "%s/%s", kTempDir, kListFile);
    if (!FileOpen(path, kSlotRead, kFileRead, nullptr)) return -1;
    char line[kListLineMax + 2];
    const int32_t entries = ReadListLine(line, sizeof line) > 0 ? EntryCount(line) : 0;
    for (int32_t j = 1; j < entries; ++j) {
        if (ReadListLine(line, sizeof line) <= 0) break;
        char* name = nullptr;
        char* dir = nullptr;
        if (SplitTypeLine(line, &name, &dir) < 2) {
            // A line without its folder would take a row no type could use.
            SysLog("ERROR: W&B type line %d of %s has no folder\n", j + 1, kListFile);
            continue;
        }
        CopyField(l.names[l.count], name);
        CopyField(l.dirs[l.count], dir);
        ++l.count;
    }
    FileClose(kSlotRead);
    return 0;
}

int32_t ApplyAircraftDefaults(int32_t type) {
    const int32_t t = type >= 0 && type < kAircraftTypes ? type : 0;
    switch (G_aircraftDefaults.state) {
    case 1: return StartDefaults(t);
    case 2: return WaitDefaults();
    case 3: return MoveDefaults(t);
    default: G_aircraftDefaults.state = 0; return 0;
    }
}

void ApplyEngineTypeSwitches(int32_t engineType) {
    const int32_t t = engineType >= 0 && engineType < ENGINE_TYPE_COUNT ? engineType : ENGINE_STD_4CYL;
    for (int i = 0; i < kThermocoupleCount; ++i) G_instLimits[EGT_1 + i].ENABLE = kEngineSwitches[t][i];
}

void ResetAircraftInfoState() {
    g_page = AIRCRAFT_INFO_PAGE{1, kItem1Y, 1};
    G_aircraftDefaults = {};
    G_aircraftTypes = {};
}

void AircraftInfoPage() {
    AIRCRAFT_INFO_PAGE& p = g_page;
    if (p.reload != 0) {
        G_aircraftTypes.selected = 0;
        LoadAircraftTypeList();
        p.reload = 0;
    }
    G_pageId = kPageSetupCopySave;
    UpdateSoftkeys();

    CalPageArea(260.0f, 41.0f);
    CalPageTitle("Configure Aircraft Info");
    const int32_t sel = G_aircraftTypes.selected >= 0 && G_aircraftTypes.selected < kAircraftTypes ? G_aircraftTypes.selected : 0;
    char engine[24];
    snprintf(engine, sizeof engine, " %.21s ", EngineTypeName(G_engineCfg.engineType));
    char name[kAircraftTypeText];
    FitName(G_aircraftTypes.names[sel], name, sizeof name);
    CalItem(static_cast<float>(kItem1Y), "1. Reset Aircraft Type", 590.0f, name, p.markerY == kItem1Y);
    CalItem(static_cast<float>(kItem2Y), "2. Engine Type", 590.0f, engine, p.markerY == kItem2Y);
    CalCursor(static_cast<float>(p.markerY));

    SampleVoltages();
    if (G_aircraftDefaults.state != 0) {
        ApplyAircraftDefaults(sel);
        G_keyEvent = 0;
        G_knobRight.detents = 0;
        return;
    }
    TakeCalInput(Key, Knob);
}
