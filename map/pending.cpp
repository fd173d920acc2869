// Placeholders for the moving map until it is built.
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

