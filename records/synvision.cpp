// Whether synthetic vision is on, and the scene's height read-out.
#include "records/synvision.h"

#include "core/nvram.h"

SVN_AGL_READOUT G_svnAgl = {};

int SVN_IsEnabled() { return (G_NVRam.svnFlags & 0x01) != 0 ? 1 : 0; }
