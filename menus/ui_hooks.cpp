// The toolkit's hook that the menus fill.
#include "menus/ui_hooks.h"

#include "menus/softkey_labels.h"
#include "ui/toolkit_hooks.h"

void InstallMenusHooks() { G_uiHooks.menuLabels = UpdateMenuLabels; }
