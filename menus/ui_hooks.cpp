// The toolkit's hooks, installed from the layer that sees every page.
#include "menus/ui_hooks.h"

#include "devices/navdata.h"
#include "engine_pages/page.h"
#include "instruments/instruments.h"
#include "map/map_page.h"
#include "mapdata/mapnav.h"
#include "menus/softkey_labels.h"
#include "setup/setup.h"
#include "ui/toolkit_hooks.h"
#include "ui/screen.h"

void InstallUiHooks() {
    G_uiHooks.menuLabels = UpdateMenuLabels;
    // What each layer below puts in the toolkit: the prompts' YES actions,
    // the start on a new card, the trim and flap gauges, the region builders.
    InstallNavPrompts();
    InstallMapNavHooks();
    InstallEnginePageHooks();
    InstallEfisRegion();
    MapInstallHooks();
    InstallCheckScreen();
}
