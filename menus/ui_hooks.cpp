// The hooks that the menus fill: the toolkit's labels and the display link's
// ties to the subsystems.
#include "menus/ui_hooks.h"

#include "menus/link_setup.h"
#include "menus/softkey_labels.h"
#include "ui/toolkit_hooks.h"

void InstallMenusHooks() {
    G_uiHooks.menuLabels = UpdateMenuLabels;
    InstallLinkHooks();
}
