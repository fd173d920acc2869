// The two short airport lists rebuilt from the cached squares around the own
// position: the nearest airports the map shows (its NEAREST AIRPORTS panel)
// and the airports ahead whose runways synthetic vision draws.
#pragma once
#include <cstdint>

#include "mapdata/mapdb.h"

// A short airport list: the nearest airports (G_mapNearest, magnetic
// bearings) and the airports ahead (G_svnAirports, true bearings). An entry is
// in use when its airportLoaded word is set.
constexpr int kAptListMax = 8;
struct MAP_APT_LIST {
    int32_t shown;     // 1 while the NEAREST AIRPORTS panel is shown (G_mapNearest only)
    int32_t selected;  // highlighted entry, 0..count-1
    int32_t count;     // 0..8
    MAP_ITEM items[kAptListMax];
    uint32_t dist[kAptListMax];  // tenths of a nautical mile, ascending
    int32_t brg[kAptListMax];    // tenths of a degree, 0..3599
};
extern MAP_APT_LIST G_mapNearest;
extern MAP_APT_LIST G_svnAirports;
// 1 until the first rebuild of the lists that gets past its map checks.
extern int32_t G_mapNearestAutoSelect;
// Rebuilds both lists from the cached squares around the own position; the
// first rebuild selects the nearest airport (G_mapSelItem). Called by MapInit
// and by the task table once a second, after the flight-data merge.
void MapUpdateNearest();
// The lists empty and the first rebuild's selection pending (tests).
void ResetMapNearestState();
