// The toolkit's hooks, empty until the layers above install them.
#include "ui/toolkit_hooks.h"

UI_HOOKS G_uiHooks = {};
