// Shared by the screen-event router and its menu branches (settings and
// autopilot, configuration overlays, map); not used elsewhere.
#pragma once
#include <cstdint>

namespace router {

// A display-link event: G_netEvent cleared, code, arguments and the apply word
// set, broadcast as link item 9.
void SendEvent(int32_t code, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t apply = 0);
// The apply word of source and mode changes: 1 on the primary display (unit 175).
int32_t PrimaryApply();
// The hardware mode of a module is not OFFLINE.
bool Installed(int32_t module);
// Knob 0 := function (0 none).
void Knob0(int32_t function);
// The map database is usable and the map is ready.
bool MapUsable();
// Opens the CHECK screen over the current flight page (key 5 at paths 0 and 6).
void OpenCheckScreen();
// Leaves an overlay or the alignment page: the saved page at path 0, masks, rebuild.
void BackToSavedPage();

// The branches of the menu tree. Each returns true when the path is one of its
// own (so that softkey 1 on an unknown path can return to the saved page);
// key is 1..5, held is 1 for the held events 17..21.
bool SettingsMenuKey(int32_t path, int32_t key, int32_t held);
bool ConfigOverlayKey(int32_t path, int32_t key);
bool MapMenuKey(int32_t path, int32_t key);

// The flight director and highway in the sky, bits 0 and 2 of displayOpts taken
// as the number bit 0 + 2 x bit 2, step on by one modulo 4 (off, FD, HITS, both).
void AdvanceFdHits();

// The PAGE CONFIG overlay over the current flight page (1..9): overlay 31
// from page 1, 32 from page 4, 33 from pages 7 and 8, 30 from the others;
// path 4225; knob 0 := PAGELST; rebuild.
void OpenPageConfig();

}  // namespace router
