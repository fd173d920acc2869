// Placeholders of the VP-X link until the firmware loader and the set-up
// pages are built.
#include "core/pending_calls.h"
#include "devices/serial.h"
#include "panel/buttons.h"
#include "setup/setup_pages.h"
#include "vpx/vpx.h"

// The boot loader's framer and parser: nothing is loaded yet, so what the
// boot loader sends is dropped.
void VPX_BootFrameRx(int32_t port) { SerialFlushRx(port); }
void VPX_BootParseMsg(uint8_t*, int32_t, int32_t) {}

// The software load page: not built yet, so the menu list stays.
int32_t VPX_SoftwareLoadPage(int32_t, int32_t) { return -1; }
