// The "Transfer Files" page: backup and restore of the configuration files
// between the unit and the card, with the reload of each restored file.
#include "setup/transfer_page.h"

#include <cstdio>
#include <cstring>

#include "attitude/airdata_sampling.h"
#include "card/card.h"
#include "core/cfgfile.h"
#include "core/datastore.h"
#include "core/dispatch.h"
#include "core/nvram.h"
#include "core/sdcard.h"
#include "core/syslog.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_text.h"
#include "panel/buttons.h"
#include "setup/calpage_table.h"
#include "ui/calpage_util.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "attitude/syscfg.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "vpx/vpx_link.h"

using namespace setuppage;

const char G_transferStateNames[5][16] = {" --- ", " BACKUP ", " RESTORE ", " FAILED ", " DONE "};

namespace {

using Reload = void (*)();

// File-name indexes of the files this page copies (see G_cfgFileNames).
enum : int32_t {
    kFileEngine = 0, kFileAirdata = 2, kFileSystem = 3, kFileHorsepower = 4, kFileEgtCht = 5, kFileTanks = 6,
    kFileChecklist = 7, kFileMaint = 8, kFileAircraft = 9, kFileVpx = 10, kFileWbDef = 11, kFileInput = 14,
    kFileNvram = 15, kFileAoa = 16, kFileLogCfg = 19, kFileFirstSound = 21,
};
// Extension indexes (see G_cfgFileExts).
enum : int32_t { kExtQxd = 0, kExtQxc = 1, kExtQsw = 2, kExtQxb = 4, kExtQxz = 14 };
constexpr int32_t kSoundFiles = 20;
constexpr int32_t kNoFile = -1;

// Rows with a fixed meaning beyond one file.
constexpr int32_t kRowUserGroup = 1, kRowInput = 6, kRowNvram = 14, kRowSounds = 16, kRowCalGroup = 17,
                  kRowWbDefault = 23;

void ReloadLogCfg() { ReadLogCfgSD(); }
void ReloadNvram() {
    ImportNVRam();
    WriteNVRam(1);
}
void ReloadNvramRow() {
    ReloadNvram();
    WriteNVRam(1);
}

struct TransferRow {
    const char* text;
    const char* column;
    int32_t file, ext;
    Reload reload;
};
// By row number (index 0 unused). Row 15 copies the packed defaults, and its
// column says so.
const TransferRow kRows[kTransferRows + 1] = {
    {"", "", kNoFile, 0, nullptr},
    {" All User Level Range and Data Files", "", kNoFile, 0, nullptr},
    {"   ->Checklist File", "(CHKLST.QXD)", kFileChecklist, kExtQxd, LoadChecklistFile},
    {"   ->Maintenance File", "(MAINT.QXD)", kFileMaint, kExtQxd, LoadMaintFile},
    {"   ->Weight & Balance File", "(AIRCRAFT.QXD)", kFileAircraft, kExtQxd, LoadAircraftFile},
    {"   ->Airplane Bitmap File", "(AIRCRAFT.QXB)", kFileAircraft, kExtQxb, nullptr},
    {"   ->Input Configuration File", "(INPUT.QXD)", kNoFile, 0, nullptr},
    {"   ->Log Configuration File", "(LOGCFGSD.QXD)", kFileLogCfg, kExtQxd, ReloadLogCfg},
    {"   ->Airdata Range File", "(AIRDATA.QXD)", kFileAirdata, kExtQxd, LoadAirdataConfig},
    {"   ->Engine Range File", "(ENGINE.QXD)", kFileEngine, kExtQxd, LoadEngineCfgFile},
    {"   ->Horsepower File", "(HORSEPWR.QXD)", kFileHorsepower, kExtQxd, LoadHorsepowerFile},
    {"   ->Fuel Tank Calibration File", "(TANKS.QXC)", kFileTanks, kExtQxc, LoadTankCalFile},
    {"   ->AOA Config & Cal File", "(AOA.QXC)", kFileAoa, kExtQxc, LoadAoaCal},
    {"   ->VP-X Config & Cal File", "(QXSVPX.QXC)", kFileVpx, kExtQxc, VPX_Init},
    {" Non-Volatile RAM File", "(NVRAM.QXD)", kFileNvram, kExtQxd, ReloadNvramRow},
    {" Default Weight & Balance", "(WBDEF.QXZ)", kFileWbDef, kExtQxz, nullptr},
    {" All Sound Files", "(*.QSW)", kNoFile, 0, nullptr},
    {" All Calibration and System Files", "", kNoFile, 0, nullptr},
    {"   ->Airdata Calibration", "(AIRDATA.QXC)", kFileAirdata, kExtQxc, LoadAirdataCal},
    {"   ->Engine Calibration", "(ENGINE.QXC)", kFileEngine, kExtQxc, LoadEngineCalFile},
    {"   ->EGT/CHT Calbration", "(EGTCHT.QXC)", kFileEgtCht, kExtQxc, LoadEgtChtCalFile},
    {"   ->System Configuration", "(SYSTEM.QXD)", kFileSystem, kExtQxd, ApplySystemConfig},
    {"   ->System Calibration", "(SYSTEM.QXC)", kFileSystem, kExtQxc, [] { LoadSystemCal(); }},
    {" Default W&B File", "", kNoFile, 0, nullptr},
};

// The group steps: the row each marks and its reload after a restore.
struct GroupStep {
    int32_t row;
    Reload reload;
};
const GroupStep kUserSteps[] = {
    {2, LoadChecklistFile}, {3, LoadMaintFile},      {4, LoadAircraftFile},   {5, nullptr},
    {kRowInput, nullptr},   {7, ReloadLogCfg},       {8, LoadAirdataConfig},  {9, LoadEngineCfgFile},
    {10, LoadHorsepowerFile}, {11, LoadTankCalFile}, {12, LoadAoaCal},        {13, VPX_LoadCfgFile},
};
constexpr int32_t kUserStepCount = sizeof kUserSteps / sizeof kUserSteps[0];
const GroupStep kCalSteps[] = {
    {18, LoadAirdataCal}, {19, LoadEngineCalFile}, {20, LoadEgtChtCalFile}, {21, [] { LoadSystemCal(); }},
    {22, [] { LoadSystemCal(); }},
};
constexpr int32_t kCalStepCount = sizeof kCalSteps / sizeof kCalSteps[0];

constexpr int32_t kNoticeX = 620, kNoticeY = 25;
constexpr int32_t kTopY = 41, kRowStep = 15;
constexpr uint32_t kStepMessageTicks = 32768;
constexpr uint32_t kDoneMessageTicks = 65536;

// A copy being followed to its end, and what runs when it ended whole.
struct Followed {
    int32_t row;
    uint32_t ticket;
    Reload reload;
};
constexpr int kFollowMax = kSoundFiles + 4;

struct PageRun {
    TRANSFER_PAGE_STATE page;
    Followed followed[kFollowMax];
    int followCount;
    bool settling[kTransferRows + 1];  // the row shows its result when its copies have ended
    bool failed[kTransferRows + 1];    // one of its copies did not start or did not end whole
    int32_t groupRow;                  // row 1 or 17 while its group run is not settled
    bool groupFailed;
};
PageRun FreshRun() {
    PageRun r{};
    r.page.row = 1;
    r.page.cursorY = kTopY;
    return r;
}
PageRun g_run = FreshRun();

bool ValidRow(int32_t row) { return row >= 1 && row <= kTransferRows; }
int32_t RowCount() { return G_NVRam.adminUser == 1 ? kTransferRows : kTransferUserRows; }
int32_t Direction(int32_t row) { return ValidRow(row) ? g_run.page.states[row] : kTransferNone; }

void DrawTitle() { DrawText(kGreen, kTitleSize, DT_TEXT_LEFT, 260.0f, 25.0f, "Transfer Files"); }

// Starts one copy of a row's file; the row shows its result when all the
// copies it started have ended.
void StartCopy(int32_t row, int32_t file, int32_t ext, int32_t direction, Reload reload) {
    g_run.settling[row] = true;
    uint32_t ticket = 0;
    if (direction != kTransferBackup && direction != kTransferRestore) {
        g_run.failed[row] = true;
        return;
    }
    const int32_t kind = direction == kTransferBackup ? kSdCopyToCard : kSdCopyFromCard;
    const int started = UserCalCopyFile(file, ext, kind, 0, kNoticeX, kNoticeY, &ticket);
    if (started == 0 || ticket == 0 || g_run.followCount >= kFollowMax) {
        g_run.failed[row] = true;
        return;
    }
    g_run.followed[g_run.followCount++] = {row, ticket, direction == kTransferRestore ? reload : nullptr};
}

// A row's copies starting afresh.
void BeginRow(int32_t row) {
    g_run.settling[row] = true;
    g_run.failed[row] = false;
}

bool RowFollowed(int32_t row) {
    for (int i = 0; i < g_run.followCount; ++i)
        if (g_run.followed[i].row == row) return true;
    return false;
}

void Settle(int32_t row) {
    g_run.settling[row] = false;
    g_run.page.states[row] = g_run.failed[row] ? kTransferFailed : kTransferDone;
    if (g_run.failed[row]) g_run.groupFailed = true;
    if (row == kRowSounds && !g_run.failed[row]) {
        PaintArea(260.0f, 16.0f, 620.0f, 41.0f);
        DrawTitle();
        ShowMessage(kMessage, 320, 240, kDoneMessageTicks, "Tranfer Complete");
    }
}

// Takes in the copies that ended: a whole one runs its reload, a failed one
// marks its row; a row whose copies have all ended shows its result, and a
// group's row shows its result once the group and its copies are through.
void FollowCopies() {
    int kept = 0;
    for (int i = 0; i < g_run.followCount; ++i) {
        Followed f = g_run.followed[i];
        const int32_t end = FileCopyFollow(f.ticket);
        if (end == kCopyRunning) {
            g_run.followed[kept++] = f;
            continue;
        }
        if (end == kCopyWhole) {
            if (f.reload != nullptr) f.reload();
        } else {
            g_run.failed[f.row] = true;
        }
    }
    g_run.followCount = kept;
    for (int32_t row = 1; row <= kTransferRows; ++row)
        if (g_run.settling[row] && !RowFollowed(row)) Settle(row);
    const TRANSFER_PAGE_STATE& p = g_run.page;
    if (g_run.groupRow != 0 && p.userGroup == 0 && p.calGroup == 0 && g_run.followCount == 0) {
        g_run.page.states[g_run.groupRow] = g_run.groupFailed ? kTransferFailed : kTransferDone;
        g_run.groupRow = 0;
    }
}

void StartGroupStep(const GroupStep& step, int32_t direction) {
    BeginRow(step.row);
    const TransferRow& r = kRows[step.row];
    StartCopy(step.row, r.file, r.ext, direction, step.reload);
}

void StartNvramCopy(int32_t direction, Reload reload) {
    BeginRow(kRowNvram);
    StartCopy(kRowNvram, kFileNvram, kExtQxd, direction, reload);
}

void StartRow(int32_t row) {
    TRANSFER_PAGE_STATE& p = g_run.page;
    const int32_t direction = p.states[row];
    if (direction != kTransferBackup && direction != kTransferRestore) return;
    switch (row) {
        case kRowUserGroup:
            p.userGroup = 1;
            p.userStep = 0;
            if (direction == kTransferBackup) {
                p.calGroup = 1;
                p.calStep = 0;
            }
            g_run.groupRow = row;
            g_run.groupFailed = false;
            return;
        case kRowCalGroup:
            p.calGroup = 1;
            p.calStep = 0;
            g_run.groupRow = row;
            g_run.groupFailed = false;
            return;
        case kRowInput: return;
        case kRowNvram:
            if (direction == kTransferBackup) ExportNVRam();
            StartNvramCopy(direction, kRows[row].reload);
            return;
        case kRowSounds:
            BeginRow(row);
            for (int32_t i = 0; i < kSoundFiles; ++i) StartCopy(row, kFileFirstSound + i, kExtQsw, direction, nullptr);
            return;
        case kRowWbDefault: {
            if (direction != kTransferRestore) {
                p.states[row] = kTransferDone;
                return;
            }
            BeginRow(row);
            uint32_t ticket = 0;
            if (CopyWbDefFromSD(&ticket) == 0 || ticket == 0) g_run.failed[row] = true;
            else g_run.followed[g_run.followCount++] = {row, ticket, nullptr};
            return;
        }
        default:
            BeginRow(row);
            StartCopy(row, kRows[row].file, kRows[row].ext, direction, kRows[row].reload);
            return;
    }
}

// The row being left forgets a direction that was not started.
void Leave(int32_t row) {
    int32_t& s = g_run.page.states[row];
    if (s != kTransferDone && s != kTransferFailed) s = kTransferNone;
}

void HandleKey(int32_t event) {
    TRANSFER_PAGE_STATE& p = g_run.page;
    switch (ShortKey(event)) {
        case kKeyReturn:
            p.row = 1;
            p.cursorY = kTopY;
            G_calPage = kCalPageAdmin;
            for (int32_t row = 1; row < kRowWbDefault; ++row) p.states[row] = kTransferNone;
            break;
        case kKeyNext:
            if (p.row < RowCount()) {
                Leave(p.row);
                p.cursorY += kRowStep;
                ++p.row;
            }
            break;
        case kKeyPrev:
            if (p.row > 1) {
                Leave(p.row);
                p.cursorY -= kRowStep;
                --p.row;
            }
            break;
        case kKeyFourth: StartRow(p.row); break;
        case kKeyKnobPush:
        case kKeyKnobPushHeld: G_knobRight.detents += 1; break;
        default: break;
    }
}

float Width(const char* text) {
    return GRL2_TextWidth(&G_font, text, static_cast<int>(strlen(text)), kSmallSize);
}

// The file column ends at x 535; after a long description it moves right, as
// far as the widest state name leaves room for, so that the two never overlap.
float ColumnRight(const TransferRow& r) {
    constexpr float kGap = 6.0f;
    static const float kLimit = 620.0f - Width(G_transferStateNames[kTransferRestore]) - kGap;
    const float wanted = 280.0f + Width(r.text) + kGap + Width(r.column);
    return wanted < 535.0f ? 535.0f : wanted < kLimit ? wanted : kLimit;
}

void DrawRows() {
    const TRANSFER_PAGE_STATE& p = g_run.page;
    const int32_t count = RowCount();
    for (int32_t k = 1; k <= count; ++k) {
        const float y = static_cast<float>(kTopY + kRowStep * (k - 1));
        const int colour = k == kRowInput ? kGrey : kWhite;
        const int stateColour = k == kRowInput ? kGrey : kYellow;
        DrawText(colour, kSmallSize, DT_TEXT_RIGHT, 280.0f, y, "%d.", static_cast<int>(k));
        DrawText(colour, kSmallSize, DT_TEXT_LEFT, 280.0f, y, "%s", kRows[k].text);
        if (kRows[k].column[0] != '\0')
            DrawText(colour, kSmallSize, DT_TEXT_RIGHT, ColumnRight(kRows[k]), y, "%s", kRows[k].column);
        const int32_t s = p.states[k];
        const char* name = s >= 0 && s < 5 ? G_transferStateNames[s] : G_transferStateNames[0];
        DrawText(stateColour, kSmallSize, DT_TEXT_RIGHT | (k == p.row ? DT_BOX : 0u), 620.0f, y, "%s", name);
    }
    DrawText(kYellow, kSmallSize, DT_TEXT_LEFT, 250.0f, static_cast<float>(p.cursorY), "*");
}

}  // namespace

const TRANSFER_PAGE_STATE& TransferPageState() { return g_run.page; }
void ResetTransferPageState() { g_run = FreshRun(); }

int UserCalCopyFile(int32_t fileIndex, int32_t extIndex, int32_t mode, int32_t, int32_t x, int32_t y,
                    uint32_t* ticket) {
    if (mode == 0) return 128;
    char shown[32] = "";
    if (fileIndex >= 0 && fileIndex < kCfgFileNameCount) {
        if (extIndex >= 0 && extIndex < kCfgExtNone)
            snprintf(shown, sizeof shown, "%s.%s", G_cfgFileNames[fileIndex], G_cfgFileExts[extIndex]);
        else if (extIndex == kCfgExtNone)
            snprintf(shown, sizeof shown, "%s  ", G_cfgFileNames[fileIndex]);
    }
    DrawText(kYellow, kSmallSize, DT_TEXT_RIGHT | DT_BOX, static_cast<float>(x), static_cast<float>(y),
             mode == kSdDeleteOnUnit ? " DELETE %s " : " COPY %s ", shown);
    switch (mode) {
        case kSdCopyToCard: SysLog("INFO: UserCalCopyFile: Backup %s from FLASH to SD\n", shown); break;
        case kSdDeleteOnUnit: SysLog("INFO: UserCalCopyFile: Delete %s from FLASH\n", shown); break;
        default: SysLog("INFO: UserCalCopyFile: Restore %s from SD to FLASH\n", shown); break;
    }
    char name[80];
    memset(name, 0, sizeof name);
    return SDCopyFile(fileIndex, extIndex, mode, name, ticket);
}

int32_t TransferUserGroupStep(int32_t row) {
    int32_t& step = g_run.page.userStep;
    if (step < 0 || step >= kUserStepCount) {
        step = 0;
        return 0;
    }
    ShowMessage(kMessage, 320, 240, kStepMessageTicks, "Transfering Files: %d. Please Wait", static_cast<int>(step));
    if (kUserSteps[step].row != kRowInput) StartGroupStep(kUserSteps[step], Direction(row));
    return ++step;
}

int32_t TransferCalGroupStep(int32_t row) {
    int32_t& step = g_run.page.calStep;
    const int32_t direction = Direction(row);
    if (step >= 0 && step < kCalStepCount) {
        ShowMessage(kMessage, 320, 240, kStepMessageTicks, "Tranfering Files Please Wait");
        StartGroupStep(kCalSteps[step], direction);
        return ++step;
    }
    ExportNVRam();
    StartNvramCopy(direction, ReloadNvram);
    step = 0;
    return 0;
}

void TransferFilesPage() {
    TRANSFER_PAGE_STATE& p = g_run.page;
    FollowCopies();
    const bool busy = p.userGroup != 0 || p.calGroup != 0 || g_run.followCount != 0 || g_run.groupRow != 0;
    if (busy) {
        G_keyEvent = 0;
        G_knobRight.detents = 0;
        // One step a pass, each once the copy of the one before has ended.
        if (g_run.followCount == 0) {
            if (p.userGroup != 0) p.userGroup = TransferUserGroupStep(g_run.groupRow);
            else if (p.calGroup != 0) p.calGroup = TransferCalGroupStep(g_run.groupRow);
        }
    }

    G_pageId = kPageSetupSelect;
    UpdateSoftkeys();
    SetSoftkeyLabel(4, "START");
    SetSoftkeyLabel(5, "");
    SetSoftkeyLabel(6, "DIRECTION");

    PaintArea(248.0f, 16.0f, 640.0f, 459.0f);
    DrawTitle();
    if (G_NVRam.adminUser != 1 && p.row > kTransferUserRows) {
        p.row = kTransferUserRows;
        p.cursorY = kTopY + kRowStep * (kTransferUserRows - 1);
    }
    DrawRows();

    if (G_keyEvent != 0) {
        HandleKey(G_keyEvent);
        G_keyEvent = 0;
    }
    if (G_knobRight.detents != 0 && p.calGroup == 0 && p.row != kRowInput && ValidRow(p.row)) {
        const int64_t v = static_cast<int64_t>(p.states[p.row]) + G_knobRight.detents;
        p.states[p.row] = v < 0 ? kTransferRestore : v > kTransferRestore ? kTransferNone : static_cast<int32_t>(v);
    }
    G_knobRight.detents = 0;
}
