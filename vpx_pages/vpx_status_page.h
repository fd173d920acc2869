// The VP-X page of the CHECK screen, sub-page 24 (vpx_pages/status_page.cpp).
// The link and the controller's mirror are vpx/vpx_link.h.
#pragma once
#include <cstdint>

// The panel's static frame in G_drawList2 (G_checkHandles[14]), its drawing
// each frame and its keys: VPX_PageKey takes the softkeys (the pending
// G_keyEvent is cleared) and returns false, having done nothing else, for the
// knob pushes, turns and arrow keys it leaves to the knob actions.
void VPX_BuildStatusFrame();
void VPX_DrawStatusPage();
bool VPX_PageKey(int32_t event);
// The CHECK sub-page on entry from the engine speed (the VP-X page's way back
// to the checklists, and the CHECK screen's entry without a VP-X).
void SelectChecklistByRpm();

// The palette index of output slot's dot: 21 while the controller is silent or
// for another number, else 2 faulted, 31 off, 5 on, 21 neither.
int VPX_StatusColor(int32_t slot);
