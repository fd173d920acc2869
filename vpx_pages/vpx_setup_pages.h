// The VP-X menu of the set-up mode and the pages inside it: the device pages
// (vpx_pages/config_menu.cpp, config_pages.cpp, motor_pages.cpp,
// config_texts.cpp) and the software load page (vpx_pages/loader_page.cpp).
// The link and the controller's mirror are vpx/vpx_link.h.
#pragma once
#include <cstdint>

// The VP-X menu of the set-up mode in the rectangle (x, y)-(640, bottom); the
// third argument is not used.
void VPX_ConfigMenuPage(int32_t x, int32_t y, int32_t unused, int32_t bottom);
// The software load page inside the VP-X menu: 256 to stay, -1 back to the list.
int32_t VPX_SoftwareLoadPage(int32_t x, int32_t y);

// The page the VP-X menu shows: -1 the list, 0 flaps, 1..28 an output's pin
// page, 29 roll trim, 30 pitch trim, 253 system, 254 wig-wag, 256 software load.
extern int32_t G_vpxCfgPage;
// The device pages: each draws at (x, y) and returns the page to show next
// (its own id to stay, -1 back to the list).
int32_t VPX_SystemPage(int32_t x, int32_t y);
int32_t VPX_WigwagPage(int32_t x, int32_t y);
int32_t VPX_FlapPage(int32_t x, int32_t y);
int32_t VPX_RollTrimPage(int32_t x, int32_t y);
int32_t VPX_PitchTrimPage(int32_t x, int32_t y);
int32_t VPX_PinPage(int32_t x, int32_t y, int32_t slot);
// Texts: the controller type of a VPX_INSTALLED value, the switch input of a
// switchId and the error of a configuration acknowledgement (any number).
const char* VPX_TypeName(int32_t installed);
const char* VPX_SwitchName(int32_t switchId);
const char* VPX_AckErrorText(int32_t code);
// The list shown with item 1 selected, every page at its entry (tests).
void ResetVpxCfgPagesState();

// ---- Software load page --------------------------------------------------

// The load page back to its entry state (tests).
void ResetVpxLoaderState();
