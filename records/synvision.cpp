// Whether synthetic vision is on, and the scene's hooks.
#include "records/synvision.h"

#include "core/nvram.h"

SVN_HOOKS G_svnHooks = {};

int SVN_IsEnabled() { return (G_NVRam.svnFlags & 0x01) != 0 ? 1 : 0; }
