// The CHECK screen of pages 10 to 16: its static groups in G_drawList2 (and
// the aircraft picture quad in G_fontList), the sub-page number with the
// dispatch of keys and drawing by sub-page.
#include <cmath>
#include <cstdint>

#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_tex.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "grl2/texture.h"
#include "mapdata/flight_plans.h"
#include "map/fltplan_page.h"
#include "panel/buttons.h"
#include "setup/aircraft_data.h"
#include "setup/check_pages.h"
#include "setup/playback_page.h"
#include "setup/setup.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "records/menu.h"
#include "ui/screen.h"
#include "vpx/vpx_link.h"
#include "vpx_pages/vpx_status_page.h"

int32_t G_checkRowBars[12] = {};

namespace {

// The page groups CheckScreenDraw switches: one shown, the others hidden.
constexpr int kPageGroups[] = {kChecklistGroup, kWbGroup,      kWbConfigGroup, kMaintGroup,
                               kVpxGroup,       kFadecGroup,   kFltPlanGroup,  kPlaybackGroup};

constexpr int kRed = 2, kBlack = 0, kGreen = 5, kGrey = 8, kYellow = 14, kOverlay = 53;
constexpr float kPen = 1.5f;

bool ChecklistKey(int32_t event);

// The sub-pages: which group is shown, whether the aircraft picture is, what
// draws the page each frame and what takes its keys (null: nothing). A key
// function returns false for an event it leaves to the knob actions.
struct SUB_PAGE {
    int32_t first, last;
    int group;
    bool picture;
    void (*draw)();
    bool (*key)(int32_t event);
};
constexpr SUB_PAGE kSubPages[] = {
    {0, 19, kChecklistGroup, false, ChecklistPageDraw, ChecklistKey},
    {kCheckPageMaint, kCheckPageMaint, kMaintGroup, false, [] { MaintenancePage(0); },
     [](int32_t e) { MaintenancePage(e); return true; }},
    {kCheckPageWb, kCheckPageWb, kWbGroup, true, [] { WbPage(0); }, [](int32_t e) { WbPage(e); return true; }},
    {kCheckPageWbConfig, kCheckPageWbConfig, kWbConfigGroup, false, [] { WbConfigPage(0); }, [](int32_t e) { WbConfigPage(e); return true; }},
    {kCheckPageAbout, kCheckPageAbout, kChecklistGroup, false, AboutPage, [](int32_t) { AboutPage(); return true; }},
    {kCheckPageVpx, kCheckPageVpx, kVpxGroup, false, VPX_DrawStatusPage, VPX_PageKey},
    {kCheckPageFadec, kCheckPageFadec, kFadecGroup, false, DrawFadecStatusPage, nullptr},
    {kCheckPageFlightPlan, kCheckPageFlightPlan, kFltPlanGroup, false, [] { FltPlanPageDraw(0); }, FltPlanPageDraw},
    {kCheckPagePlayback, kCheckPagePlayback, kPlaybackGroup, false, [] { DrawPlaybackMenu(0); }, DrawPlaybackMenu},
};

const SUB_PAGE* FindSubPage(int32_t page) {
    for (const SUB_PAGE& s : kSubPages)
        if (page >= s.first && page <= s.last) return &s;
    return nullptr;
}


// The next checklist with a title, stepping by step (+1 or -1) with the wrap
// between 0 and 19; when none has one, the first page stepped to.
int32_t StepChecklist(int32_t page, int32_t step) {
    auto next = [step](int32_t p) { return (p + step + kChecklists) % kChecklists; };
    const int32_t first = next(page);
    int32_t p = first;
    for (int n = 0; n < kChecklists && G_checklists[p][0][0] == '\0'; ++n) p = next(p);
    return G_checklists[p][0][0] == '\0' ? first : p;
}

// Minutes of the last flight: none when the stored hours are not a number,
// held to the int32 range when they are beyond it.
int32_t LastFlightMinutes() {
    const double minutes = std::fabs(static_cast<double>(G_NVRam.lastFlight)) * 60.0;
    if (std::isnan(minutes)) return 0;
    if (minutes >= 2147483647.0) return 2147483647;
    return static_cast<int32_t>(std::lround(minutes));
}

void OpenMaintenance() {
    G_pageId = G_modules[MOD_ENG].hwMode != OFFLINE ? kPageCheckEms : kPageCheckFull;
    InitScreenConfig();
    G_checkPage = kCheckPageMaint;
    G_menuPath = kMenuMaint;
    G_dataCopyMinutes = LastFlightMinutes();
    RequestSoftkeyUpdate();
    MaintenancePage(0);
}

void OpenFlightPlan() {
    UpdateKnobMasks();
    InitScreenConfig();
    G_checkPage = kCheckPageFlightPlan;
    G_menuPath = kMenuFltPlan;
    G_Nav.fltPlan.activePlan = G_Nav.crsSel;
    FltPlanMarkChanged(G_Nav.fltPlan.activePlan);
    RequestSoftkeyUpdate();
    FltPlanPageDraw(0);
}

// The checklists take the softkeys; the knob pushes, turns and arrow keys are
// the knob actions'.
bool ChecklistKey(int32_t event) {
    switch (event) {
    case 2: OpenMaintenance(); return true;
    case 3: OpenFlightPlan(); return true;
    case 4:
    case 5:
        G_checkPage = StepChecklist(G_checkPage, event == 4 ? -1 : 1);
        ChecklistPageDraw();
        return true;
    case kKeyKnob0Push:
    case kKeyKnob1Push:
    case kKeyKnob0Held:
    case kKeyKnob1Held:
    case 8:
    case 9:
    case 10:
    case 11:
    case kKeyKnob0Turn:
    case -kKeyKnob0Turn:
    case kKeyKnob1Turn:
    case -kKeyKnob1Turn: return false;
    default: ChecklistPageDraw(); return true;
    }
}

// A filled rectangle drawn in colour 14, then again in the overlay colour.
void CursorBox(float x1, float y1) {
    GRL2_SetColorIndex(&G_drawList2, kYellow);
    GRL2_Rect(&G_drawList2, 0, 0, x1, y1, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(&G_drawList2, kOverlay);
    GRL2_Rect(&G_drawList2, 0, 0, x1, y1, GRL2_MODE_TRIFAN);
}

void Line(float x0, float y0, float x1, float y1) {
    const float p[] = {x0, y0, x1, y1};
    GRL2_AddPoints(&G_drawList2, p, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
}

// A shown group clearing the region with a line under the title row.
int32_t RegionBackground(const SCREEN_REGION& r) {
    const int32_t group = GRL2_Jump(&G_drawList2, GRL2_SKIP);
    GRL2_SetColorIndex(&G_drawList2, kBlack);
    GRL2_Rect(&G_drawList2, r.x0, r.y0, r.x1, r.y1, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(&G_drawList2, kGrey);
    Line(r.x0, r.y0 + 29, r.x1, r.y0 + 29);
    JumpEnd(&G_drawList2);
    return group;
}

}  // namespace

// A group is shown by skipping its jump and hidden by letting the jump act.
void CheckHandleShow(int index, bool shown) {
    if (G_checkHandles[index] > 0) ChangeSkip(&G_drawList2, G_checkHandles[index], shown ? 0 : 1);
}
void CheckHandleMove(int index, float x, float y) {
    if (G_checkHandles[index] > 0) ChangeTranslate(&G_drawList2, G_checkHandles[index], x, y);
}
void CheckHandleColour(int index, int colour) {
    if (G_checkHandles[index] > 0) ChangeColorIndex(&G_drawList2, G_checkHandles[index], colour);
}

void BuildCheckScreen() {
    // The handles name commands of the lists being rebuilt: none is valid now.
    for (int32_t& h : G_checkHandles) h = 0;
    for (int32_t& h : G_checkRowBars) h = 0;
    if (!G_checkRegion.active) return;
    PlaceFlapGauge();
    PlaceTrimGauges();
    BuildCheckStatic();
    VPX_BuildStatusFrame();
}

void BuildCheckStatic() {
    const SCREEN_REGION& r = G_checkRegion;
    const float top = static_cast<float>(r.y0);
    GRL2_DRAW_LIST* l = &G_drawList2;
    GRL2_TRSOff(l);
    // The red bars behind the maintenance rows, shown by the maintenance page.
    GRL2_SetColorIndex(l, kRed);
    for (int i = 0; i < 12; ++i) {
        G_checkRowBars[i] = GRL2_Jump(l, 0);
        GRL2_Rect(l, 200, top + 105 + 20 * i, 640, top + 115 + 20 * i, GRL2_MODE_TRIFAN);
        JumpEnd(l);
    }
    G_checkHandles[kChecklistGroup] = RegionBackground(r);
    G_checkHandles[kFltPlanGroup] = FltPlanPageBuild();
    DrawPlaybackFrame();
    G_checkHandles[kFadecGroup] = RegionBackground(r);

    // Weight and balance configuration.
    GRL2_PenWidth(l, kPen);
    GRL2_SetColorIndex(l, kGrey);
    G_checkHandles[kWbConfigGroup] = GRL2_Jump(l, GRL2_SKIP);
    Line(r.x0, top + 70, 639, top + 70);
    G_checkHandles[kWbConfigCursor] = GRL2_Translate(l, 0, 0);
    CursorBox(35, 12);
    GRL2_TRSOff(l);
    JumpEnd(l);

    // The aircraft picture: the first 400 x 340 texels, bottom row first.
    GRL2_ChangeTextureText(&G_fontList, G_pictureTex.glName);
    G_checkHandles[kPictureQuad] = GRL2_AddBitmap(&G_fontList, 0.0f, 340.0f / kPictureTexels,
                                                  400.0f / kPictureTexels, 0.0f, 0, 0, 400, 340, 0);
    GRL2_ChangeTextureText(&G_fontList, G_fontTex.glName);

    // Weight and balance: the results column's frame, the station cursor, the
    // CG limits and the CG marker.
    G_checkHandles[kWbGroup] = GRL2_Jump(l, GRL2_SKIP);
    PrepareWbStatic();
    const float colLeft = static_cast<float>(r.x0 + 401);
    for (float y : {top + 70, top + 150, top + 250, top + 310}) Line(colLeft, y, 639, y);
    Line(colLeft, top + 70, colLeft, top + 310);
    Line(639, top + 70, 639, top + 310);
    G_checkHandles[kWbCursor] = GRL2_Translate(l, 0, 0);
    CursorBox(50, 23);
    GRL2_TRSOff(l);
    GRL2_PenWidth(l, kPen);
    GRL2_SetColorIndex(l, kYellow);
    const float lower = static_cast<float>(G_wbConfig.cgLowerX), upper = static_cast<float>(G_wbConfig.cgUpperX);
    Line(lower, 290, lower, 337);
    Line(upper, 290, upper, 337);
    G_checkHandles[kCgMarkerColour] = GRL2_SetColorIndex(l, kGreen);
    G_checkHandles[kCgMarkerTranslate] = GRL2_Translate(l, 0, 0);
    Line(lower, 240, lower, 337);
    GRL2_EndColorIndex(l);  // a colour change of the marker stops at its line
    GRL2_TRSOff(l);
    JumpEnd(l);

    // Maintenance: the line under the heading and the item cursor.
    G_checkHandles[kMaintGroup] = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, kGrey);
    GRL2_PenWidth(l, kPen);
    Line(0, top + 100, 639, top + 100);
    G_checkHandles[kMaintCursor] = GRL2_Translate(l, 0, 0);
    CursorBox(110, 12);
    GRL2_TRSOff(l);
    JumpEnd(l);

    // The notice box of the maintenance page, hidden until it posts one.
    G_checkHandles[kNoticeGroup] = GRL2_Jump(l, 0);
    GRL2_SetColorIndex(l, kYellow);
    GRL2_Rect(l, 245, 240, 440, 265, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kOverlay);
    GRL2_Rect(l, 245, 240, 440, 265, GRL2_MODE_TRIFAN);
    JumpEnd(l);
}

bool CheckScreenKey(int32_t event) {
    if (event == -999) InitScreenConfig();
    const SUB_PAGE* s = FindSubPage(G_checkPage);
    return s == nullptr || s->key == nullptr || s->key(event);
}

void CheckScreenDraw() {
    const SUB_PAGE* s = FindSubPage(G_checkPage);
    for (int group : kPageGroups) CheckHandleShow(group, s != nullptr && s->group == group);
    // The red row bars belong to the maintenance list, which sets them as it
    // draws; a page that leaves part of the region bare (the playback menu)
    // would show a due row's bar.
    if (s == nullptr || s->group != kMaintGroup)
        for (int32_t bar : G_checkRowBars)
            if (bar > 0) ChangeSkip(&G_drawList2, bar, 1);
    if (G_checkHandles[kPictureQuad] > 0)
        ChangeSkipText(&G_fontList, G_checkHandles[kPictureQuad], s != nullptr && s->picture ? 1 : 0);
    if (s != nullptr) s->draw();
}

void InstallSetupHooks() { G_regionBuilders[kRegionSlotCheck].build = BuildCheckScreen; }
