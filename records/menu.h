// The softkey menu position of the flight pages. The screen-event router
// (menus/) moves it; the pages read it to tell which menu is open, and the
// screen layout and the knobs read it too.
#pragma once
#include <cstdint>

// The softkey menu position (0 the top level).
extern int32_t G_menuPath;
