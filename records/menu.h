// The softkey menu position of the flight pages. The screen-event router
// (menus/) moves it; the pages read it to tell which menu is open, and the
// screen layout and the knobs read it too.
#pragma once
#include <cstdint>

// The softkey menu position (0 the top level).
extern int32_t G_menuPath;

// The menu paths that the pages, the toolkit and the menus all read or set,
// by name (a path is the softkeys pressed from the top level; the menu table
// of menus/ holds every path).
constexpr int32_t kMenuTop = 0;
constexpr int32_t kMenuEgtCht = 33;  // ENGINE, EGT/CHT
constexpr int32_t kMenuAoa = 425;    // EFIS, SETTINGS, AOA
// The CHECK screen's maintenance list and its ADMIN keys (data copy, log
// copy, the sign-off's YES), and the flight-plan page's states.
constexpr int32_t kMenuMaint = 52, kMenuMaintAdmin = 523, kMenuMaintDataCopy = 5232, kMenuMaintLogCopy = 5233,
                  kMenuMaintSignOff = 5235;
constexpr int32_t kMenuFltPlan = 53, kMenuFltPlanEdit = 535, kMenuFltPlanEntry = 5354;
// The map's menus: its top, the nearest airports and FIND with their airport
// information, and a chart page (also the flight-plan page's chart).
constexpr int32_t kMenuMap = 6, kMenuMapNearest = 62, kMenuMapNearestInfo = 622, kMenuMapFind = 63,
                  kMenuMapFindInfo = 632, kMenuChart = 633;
