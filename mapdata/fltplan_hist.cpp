// The waypoint history: the altitude constraints given to the last 32
// identifiers, so that a waypoint keeps its constraint when it appears again
// in a later route. A ring held in memory and stored whole in fphist, loaded
// on first use and written after every store of this display (beside the old
// file, then renamed over it, so that a kill during a store never loses the
// history); the other display's edits are written at most every 2 s.
#include <cmath>
#include <cstring>

#include "core/files.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "mapdata/flight_plans.h"

namespace {

constexpr const char* kHistPath = "/home/root/map/fphist";
bool g_loadPending = true;
// A store changed the ring since the last write; when that write was.
bool g_unwritten = false;
bool g_written = false;
uint32_t g_writeTick = 0;

void Clear() {
    for (FLT_HIST_ENTRY& e : G_fltHist.entries) FltHistEntryInit(&e);
    G_fltHist.newest = G_fltHist.next = 0;
}

bool IndexOk(int32_t i) { return i >= 0 && i < kFltHistEntries; }

void LoadIfPending() {
    if (!g_loadPending) return;
    g_loadPending = false;
    FltPlanHistLoad();
}

}  // namespace

void FltHistEntryInit(FLT_HIST_ENTRY* entry) {
    if (entry == nullptr) return;
    memset(entry, 0, sizeof *entry);
    entry->alt = kFltAltNone;
}

void FltHistEntryFromWp(FLT_HIST_ENTRY* entry, const FLT_PLAN_WP* wp) {
    if (entry == nullptr || wp == nullptr) return;
    FltHistEntryInit(entry);
    memcpy(entry->ident, wp->ident, sizeof entry->ident);
    entry->alt = wp->alt;
    entry->lat = wp->lat;
    entry->lon = wp->lon;
    entry->seqFlags = wp->seqFlags;
    entry->vnavFlags = wp->vnavFlags;
    entry->rwyFlags = wp->rwyFlags;
    entry->setFlags = wp->setFlags;
    entry->crossBefore = wp->crossBefore;
    entry->pathAngle = wp->pathAngle;
}

void FltHistEntryToWp(const FLT_HIST_ENTRY* entry, FLT_PLAN_WP* wp) {
    if (entry == nullptr || wp == nullptr) return;
    memcpy(wp->ident, entry->ident, sizeof wp->ident);
    wp->alt = entry->alt;
    wp->lat = entry->lat;
    wp->lon = entry->lon;
    wp->seqFlags = entry->seqFlags;
    wp->vnavFlags = entry->vnavFlags;
    wp->rwyFlags = entry->rwyFlags;
    wp->setFlags = entry->setFlags;
    wp->crossBefore = entry->crossBefore;
    wp->pathAngle = entry->pathAngle;
}

void FltPlanHistLoad() {
    Clear();
    if (FileExists(kHistPath)) {
        // A short file fills what it holds; the rest stays cleared.
        const int n = ReadWholeFile(kHistPath, kFileRead, &G_fltHist, sizeof G_fltHist);
        if (n != static_cast<int>(sizeof G_fltHist))
            SysLog("WARNING: FP Hist file %s unreadable: %d of %d bytes\n", kHistPath, n,
                   static_cast<int>(sizeof G_fltHist));
    }
    // The file is ours, but a damaged one must not steer the ring outside
    // itself or hand out constraints nobody can compute with.
    if (!IndexOk(G_fltHist.newest) || !IndexOk(G_fltHist.next)) {
        SysLog("WARNING: FP Hist bad index newest:%d next:%d, history cleared\n", G_fltHist.newest,
               G_fltHist.next);
        Clear();
        return;
    }
    for (FLT_HIST_ENTRY& e : G_fltHist.entries)
        if (e.ident[0] != '\0' && (!std::isfinite(e.crossBefore) || !std::isfinite(e.pathAngle))) FltHistEntryInit(&e);
    for (int32_t i = 0; i < kFltHistEntries; ++i) {
        const FLT_HIST_ENTRY& e = G_fltHist.entries[i];
        if (e.ident[0] != '\0') SysLog("INFO: FP Hist:%d %.8s, %d\n", i, e.ident, e.alt);
    }
}

int FltPlanHistFind(const char* ident, int32_t len, FLT_PLAN_WP* out) {
    if (ident == nullptr) return 0;
    LoadIfPending();
    FltPlanWpInit(out);
    const size_t n = len < 0 ? 0 : len > 8 ? 8 : static_cast<size_t>(len);
    for (int32_t k = 0; k < kFltHistEntries; ++k) {
        const int32_t i = (G_fltHist.newest + k) % kFltHistEntries;
        const FLT_HIST_ENTRY& e = G_fltHist.entries[i];
        if (e.ident[0] == '\0' || strncmp(e.ident, ident, n) != 0) continue;
        G_fltHist.newest = i;
        FltHistEntryToWp(&e, out);
        return 1;
    }
    return 0;
}

int FltPlanHistSave(const FLT_PLAN_WP* wp) {
    if (FltPlanHistStore(wp) == 0) return 0;
    g_unwritten = true;  // this display's own store always writes
    return FltPlanHistWriteDue(true);
}

int FltPlanHistStore(const FLT_PLAN_WP* wp) {
    if (wp == nullptr) return 0;
    LoadIfPending();
    const FLT_HIST before = G_fltHist;
    int32_t found = -1;
    for (int32_t k = 0; k < kFltHistEntries; ++k) {
        const int32_t i = (G_fltHist.newest + k) % kFltHistEntries;
        FLT_HIST_ENTRY& e = G_fltHist.entries[i];
        if (e.ident[0] == '\0' || strncmp(e.ident, wp->ident, 8) != 0) continue;
        if (found < 0) {
            found = i;
        } else {
            SysLog("DEBUG: Found Dups in Flt Plan history file <%.8s>\n", e.ident);
            FltHistEntryInit(&e);
        }
    }
    if (found < 0) {
        found = G_fltHist.next;
        G_fltHist.next = (G_fltHist.next + 1) % kFltHistEntries;
    }
    G_fltHist.newest = found;
    FltHistEntryFromWp(&G_fltHist.entries[found], wp);
    // The same entry again (a repeated edit) leaves nothing to write.
    if (memcmp(&before, &G_fltHist, sizeof G_fltHist) != 0) g_unwritten = true;
    return 1;
}

int FltPlanHistWriteDue(bool force) {
    if (!g_unwritten) return 1;
    const uint32_t now = GetNowTicks();
    if (!force && g_written && TicksSince(now, g_writeTick) < kFltHistWriteTicks) return 1;
    g_written = true;
    g_writeTick = now;
    // A failed write is tried again at the next due pass.
    if (WriteFileAside(kHistPath, kSlotWrite, &G_fltHist, sizeof G_fltHist) != 1) return 0;
    g_unwritten = false;
    return 1;
}

bool FltHistIdentOk(const char* ident) {
    if (ident == nullptr || ident[0] == '\0') return false;
    size_t i = 0;
    for (; i < 8 && ident[i] != '\0'; ++i)
        if (ident[i] < 0x20 || ident[i] > 0x7E) return false;
    for (; i < 8; ++i)
        if (ident[i] != '\0') return false;
    return true;
}

void ResetFltHistState() {
    Clear();
    g_loadPending = true;
    g_unwritten = g_written = false;
    g_writeTick = 0;
}
