// The states of the three map data files (map, vector, terrain): 0 usable,
// 1 older than supported, 2 newer, 3 not loaded, 4 a card change is pending
// (MapInit again). Written by the map database reader (mapdata/mapfile.cpp)
// and the card poll (card/card.cpp); read by the map loaders and the card poll.
#pragma once
#include <cstdint>

extern int32_t G_mapFileState, G_vectorFileState, G_terrainFileState;
