// The map's calls that the layers below it make through their hooks.
#include "map/maplayers.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "mapdata/mapdb.h"
#include "ui/toolkit_hooks.h"
#include "ui/screen.h"

void InstallMapHooks() {
    G_regionBuilders[kRegionSlotMap].build = MapBuildStatic;
    G_uiHooks.promptYes[PROMPT_VNAV_ALT] = FltPlanConfirmVnavAlt;
    G_uiHooks.promptYes[PROMPT_FOLLOW_PLAN] = FltPlanFollowConfirmed;
    G_uiHooks.promptYes[PROMPT_HOLD_CURRENT] = FltPlanHoldConfirmed;
}
