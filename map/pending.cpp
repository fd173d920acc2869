// Placeholders for the moving map until it is built.
#include "map/chart.h"
#include "map/magvar.h"
#include "map/mapheader.h"
#include "map/mapstate.h"
#include "map/mapview.h"
#include "map/mapcache.h"
#include "map/mapqueue.h"
#include "map/mappan.h"
#include "map/maplayers.h"
#include "map/map_geodesy.h"
#include "map/mapcache.h"
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/nvram.h"
#include "core/pending_calls.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "devices/navdata.h"
#include "svn/svn_state.h"
#include "ui/knobs.h"
#include "ui/router.h"
#include "ui/screen.h"

// Map pan cursor: shown at the middle of the screen (no own-ship position yet).
MAP_PAN G_mapPan = {};
void MapPanStart() {
    NotePendingCall("MapPanStart");
    G_mapPan.active = 1;
    G_mapPan.lastMoveTick = GetNowTicks();
    G_mapPan.x = G_mapPan.ackX = 320;
    G_mapPan.y = G_mapPan.ackY = 240;
}
int MapPanMoved() { return G_mapPan.x != G_mapPan.ackX || G_mapPan.y != G_mapPan.ackY; }
void MapPanAck() {
    G_mapPan.ackX = G_mapPan.x;
    G_mapPan.ackY = G_mapPan.y;
}

// Airport charts: no chart files yet, so none opens; a chart set up by a test
// shows its pages 0 .. pageCount - 1.
CHART_STATE G_chart = {};
int ChartShowPage(int32_t page) {
    NotePendingCall("ChartShowPage %d", page);
    if (!G_chart.open) {
        SysLog("Chart Unavailable\n");
        return 0;
    }
    if (page < 0 || page >= G_chart.pageCount) return 0;
    G_chart.page = page;
    return 1;
}
int MapLoadAirportCharts(const char* ident) {
    NotePendingCall("MapLoadAirportCharts %.8s", ident != nullptr ? ident : "");
    return 0;
}
int32_t ChartPageHeight() {
    const uint8_t* info = G_chart.bmpInfo;
    const uint8_t* begin = G_chart.pageBuffer;
    if (info == nullptr || info < begin || info + 12 > begin + sizeof G_chart.pageBuffer) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(info[8]) | static_cast<uint32_t>(info[9]) << 8 |
                                static_cast<uint32_t>(info[10]) << 16 | static_cast<uint32_t>(info[11]) << 24);
}

// Map database: the square cache, the view box and the nearest list are not
// built yet.
void MapUpdateNearest() { NotePendingCall("MapUpdateNearest"); }
void ChartDrawOwnShip() {}

// Map page parts not built yet: the flight plan, the data boxes, the own ship,
// the pan cursor and the panels draw nothing.
void MapDrawFltPlan() {}
void MapDrawDataBoxes() {}
// The own ship draws nothing yet, but a point off the map region (or with no
// map region at all, as on page 9) is refused as the symbol will refuse it.
void DrawAirplane(int32_t, int32_t x, int32_t y) {
    const SCREEN_REGION& r = G_mapRegion;
    if (r.active == 0 || x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1) SysLog("DrawAirplane Bad XY:%d,%d\n", x, y);
}
void DrawPan(int32_t, int32_t) {}
void MapDrawNearestList(const MAP_NEAREST*) {}
void MapInfoDraw() {}
// The panel frame: a black panel, its white outline and the title with its rule.
void MapDrawPanelFrame(const int16_t rect[4], const char* title) {
    const float l = rect[0], t = rect[1], r = rect[2], b = rect[3];
    GRL2_SetColorIndex(&G_drawList4, 0);
    GRL2_Rect(&G_drawList4, l - 1.0f, t - 1.0f, r + 1.0f, b + 1.0f, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(&G_drawList4, 31);
    GRL2_PenWidth(&G_drawList4, 1.0f);
    GRL2_Rect(&G_drawList4, l, t, r, b, GRL2_MODE_LINE_LOOP);
    const float rule = title != nullptr ? t + 20.0f : t + 24.0f;
    if (title != nullptr) DrawText(31, 17.0f, DT_CENTER, l + (r - l) / 2.0f, t + 1.0f, "%.40s", title);
    const float line[4] = {l, rule, r, rule};
    GRL2_AddPoints(&G_drawList4, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
}
// Positions and frequencies as the information pages print them.
void Map_InfoLatLonString(char* latText, char* lonText, size_t size, const int32_t* position) {
    if (latText == nullptr || lonText == nullptr || position == nullptr) return;
    const auto text = [size](char* out, int32_t v, char pos, char neg, int64_t most) {
        const int64_t e5 = std::llround(std::fabs(v / 262144.0) * 100000.0);  // 1e-5 degree
        const int64_t deg = e5 / 100000 < most ? e5 / 100000 : most;
        std::snprintf(out, size, "%c%3d.%05d", v < 0 ? neg : pos, static_cast<int>(deg), static_cast<int>(e5 % 100000));
    };
    text(latText, position[0], 'N', 'S', 90);
    text(lonText, position[1], 'E', 'W', 180);
}
void MapFormatFreq(uint32_t value, char* text) {
    char digits[12];  // at most ten digits
    const int n = std::snprintf(digits, sizeof digits, "%u", value);
    if (n <= 3) std::snprintf(text, 16, "%s.0", digits);
    else std::snprintf(text, 16, "%.3s.%s", digits, digits + 3);
}
uint32_t G_mapPageFlags = 0;
void MapPanTimeout() {}

// Items, the route builder and the track ring: nothing found, nothing built.
MAP_NEAREST G_mapNearest = {};
MAP_ITEM G_mapSelItem = {};
MAP_ITEM G_navWptItems[3] = {};
void MapAddTrackPoint(int32_t, int32_t) {}
FLT_GUIDE_REQ G_fltGuide = {};
void FltGuideImport() {}

// The flight-plan prompts' actions: nothing followed yet.
void FltPlanConfirmVnavAlt(const int32_t* args, int32_t count) {
    if (count >= 1) G_Nav.altBug = args[0];
}
void FltPlanConfirmFollow(const int32_t*, int32_t) {}
void FltPlanConfirmHold(const int32_t*, int32_t) {}

// Map pages: the menu effects of the map's own operations, without a database.
MAP_INFO_PAGE G_mapInfo = {};

namespace {
bool MapUsable() { return G_mapFileState == 0 && G_mapReady != 0; }
}  // namespace

void MapInfoClose() {
    NotePendingCall("MapInfoClose");
    G_menuPath = 6;
    UpdateKnobMasks();
    G_mapNearest.shown = 0;
    G_mapPageFlags = static_cast<uint8_t>(G_mapPageFlags & ~0x13);
    InitScreenConfig();
    G_mapRegion.redraw = 1;
}
void MapInfoOpen() {
    NotePendingCall("MapInfoOpen");
    const int32_t kind = G_mapSelItem.itemKind;
    if (kind < 1 || kind > 3 || !MapUsable()) return;
    G_mapPageFlags = static_cast<uint8_t>(G_mapPageFlags | 0x01);
    G_menuPath = G_menuPath == 63 ? 632 : 622;
    G_mapInfo.page = 0;
}
// Takes the first drawn airport (the nearest one needs the projection).
void MapSelectAtCursor() {
    NotePendingCall("MapSelectAtCursor");
    if (G_mapDrawnAptCount < 1) {
        SysLog("WARNING: Map Unable to select Airport %d, of %d\n", 0, static_cast<int>(G_mapDrawnAptCount));
        return;
    }
    G_mapNearest.selected = 0;
    G_mapNearest.shown = 1;
    G_menuPath = 62;
    SetKnobFunction(&G_knobRight, KNOB_NRST);
    G_mapRegion.redraw = 2;
    if (G_mapDrawnApt[0] != nullptr) MapItemFromAirport(&G_mapSelItem, G_mapDrawnApt[0]);
    MapInfoOpen();
}
void MapFindDestination() {
    NotePendingCall("MapFindDestination");
    if (!MapUsable()) return;
    G_menuPath = 63;
    SetKnobFunction(&G_knobRight, KNOB_DIRECT);
    G_mapPageFlags = static_cast<uint8_t>(G_mapPageFlags | 0x02);
    G_mapRegion.redraw = 2;
}
void MapInfoShowMetar() {
    NotePendingCall("MapInfoShowMetar");
    if (!G_mapReady) return;
    if (G_menuPath == 62) G_menuPath = 622;
    if (G_menuPath == 63) G_menuPath = 632;
}
void MapInfoShowTaf() {
    NotePendingCall("MapInfoShowTaf");
    if (!G_mapReady) return;
    if (G_menuPath == 62) G_menuPath = 622;
    if (G_menuPath == 63) G_menuPath = 632;
}
void MapInfoPageStep(int32_t count) { NotePendingCall("MapInfoPageStep %d", count); }
void FltPlanPageKey(int32_t keyEvent) { NotePendingCall("FltPlanPageKey %d", keyEvent); }

void ResetMapState() {
    ResetFltHistState();
    ResetMapDbState();
    ResetMapViewState();
    ResetMagvarState();
    ResetMapCacheState();
    ResetMapQueueState();
    G_mapPan = {};
    G_chart = {};
    G_mapPageFlags = 0;
    G_mapNearest = {};
    G_mapSelItem = G_mapGotoItem = {};
    for (MAP_ITEM& item : G_navWptItems) item = {};
    G_mapNav = {};
    G_fltGuide = {};
    G_mapInfo = {};
    ResetMapTextureState();
    ResetMapPageState();
    for (const MAP_AIRPORT*& a : G_mapDrawnApt) a = nullptr;
    G_mapDrawnAptCount = 0;
}
// Flight plans: no autopilot coupling yet.
#include "map/fltplan.h"
void FltPlanSetApFollow(int32_t plan) {
    if (plan >= 0 && plan < kFltPlanCount) NotePendingCall("FltPlanSetApFollow %d", plan);
}
void FltPlanSetApHold(int32_t plan) {
    if (plan >= 0 && plan < kFltPlanCount) NotePendingCall("FltPlanSetApHold %d", plan);
}

// The map centre follows the own ship; no range ring is drawn yet.
int32_t MapCentreHeld() { return 0; }
void MapDrawRangeRing() {}
