// The CHECK screen's playback menu page: its static frame and the per-frame
// title, with the flight-plan list whose keys it takes.
#pragma once
#include <cstdint>

// The frame in G_drawList2 as a jump group (its handle is entry 17 of
// G_checkHandles): the left screen area cleared, a line under the title.
void DrawPlaybackFrame();
// Passes the key event to the flight-plan page and draws "PLAYBACK MENU"
// over the left area (in G_fontList2; the current text list is kept). An event
// the flight-plan page leaves to the knob actions is not drawn: false.
bool DrawPlaybackMenu(int32_t keyEvent);
