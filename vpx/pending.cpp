// Placeholders of the VP-X link until the firmware loader and the set-up
// pages are built.
#include "core/pending_calls.h"
#include "devices/serial.h"
#include "panel/buttons.h"
#include "setup/setup_pages.h"
#include "vpx/vpx.h"

// The VP-X menu of the set-up mode: a stand-in that paints its area, draws its
// title and goes back to the menu on RETURN.
void VPX_ConfigMenuPage(int32_t, int32_t, int32_t, int32_t) { PendingCalPage("VP-X Configuration"); }

// The status page of the CHECK screen: no frame, nothing drawn; a key is only noted.
void VPX_BuildStatusFrame() {}
void VPX_DrawStatusPage() {}
void VPX_PageKey() { NotePendingCall("VPX_PageKey %d", G_keyEvent); }
