// Shared between the firmware loader's state machine and its page only.
#pragma once
#include <cstdint>

#include "vpx/vpx_link.h"

// True from the erase until the whole image verified: the controller must
// then stay in its boot loader.
bool VpxFlashUnverified();
void ResetVpxLoaderFlash();
// The first address the verify reads: the even address at or below minAddr.
int32_t VpxVerifyStart(const VPX_IMAGE& image);
