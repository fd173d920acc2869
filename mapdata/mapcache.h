// The square cache around the map position and the coarse vector blocks.
#pragma once
#include <cstdint>

#include "mapdata/mapheader.h"
#include "mapdata/maprecords.h"

// One coarse block: 5 x 5 degrees of coarse lines and areas.
struct MAP_VECTOR5 {
    int32_t lonKey, latKey;
    uint8_t unused[4];
    VECTOR_BLOCK block;
    MAP_BBOX box;
};
// Block 5 j + i: longitude index i (0 west), latitude index j (0 south).
extern MAP_VECTOR5 G_mapVector5Deg[kMapCacheSlots];
// Entry 5 j + i for longitude index i and latitude index j.
extern MAP_SQUARE_HDR G_mapSquareHeaders[kMapCacheSlots];

// Keeps the squares, the coarse blocks and the terrain tiles in step with the
// position (latitude, longitude in 2^-18 degree).
void MapPopulateCache(const int32_t* position, const MAP_HEADER* header, MAP_SQUARE* cache, MAP_VECTOR5* blocks5);
// Loads the fine (set 2) or coarse (set 1) vector data of a square into a block.
void MapLoadVectorSquare(int32_t lon, int32_t lat, int32_t index, const MAP_HEADER* header, VECTOR_BLOCK* block,
                         int32_t set);
// The 25 coarse blocks, keys lonWest - 10 + 5 i and latNorth - 10 + 5 j.
void MapLoad5DegVector(int32_t lonWest, int32_t latNorth, const MAP_HEADER* header, MAP_VECTOR5* blocks5);
// 1 when the block's counts are within the set's limits, else 0 with the block emptied.
int MapCheckVector(VECTOR_BLOCK* block, int32_t set);
// The box of the block's contours whose flags are positive as int16.
void MapVectorBox(MAP_BBOX* box, const VECTOR_BLOCK* block);

// Back to the start state (tests): the next call reloads everything.
void ResetMapCacheState();
