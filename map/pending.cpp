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

void ChartDrawOwnShip() {}


// Items, the route builder and the track ring: nothing found, nothing built.
MAP_ITEM G_mapSelItem = {};
MAP_ITEM G_navWptItems[3] = {};
void MapAddTrackPoint(int32_t, int32_t) {}
FLT_GUIDE_REQ G_fltGuide = {};
void FltGuideImport() {}

// The VNAV prompt's action: the altitude bug takes the target.
void FltPlanConfirmVnavAlt(const int32_t* args, int32_t count) {
    if (count >= 1) G_Nav.altBug = args[0];
}

