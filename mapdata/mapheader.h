// The headers of the three map data files (map, vector, terrain) as they lie at
// the start of each file: little-endian, packed.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The first 263 bytes of the map file. The last three fields are not in the
// file's meaning: the map keeps its current position there at run time.
struct MAP_HEADER {
    int32_t version;  // 15 and 16 are supported
    uint8_t unused4[5];
    char effectiveDate[25];
    char expiryDate[33];
    uint32_t cityTable;  // 17-byte entries, 32000
    uint32_t unused71;
    uint32_t stateTable;  // 4-byte entries, 500
    uint8_t unused79[12];
    uint32_t spareTable;     // 11-byte entries, 2000 (not read)
    uint32_t squareIndex;    // 44-byte square headers
    uint32_t unused99;
    uint32_t surfaceTable;   // 13-byte entries, 200
    uint32_t markingTable;   // 6-byte entries, 10
    uint32_t unused111;
    uint32_t ilsTable;       // 11-byte entries, 16
    uint32_t unused119;
    uint32_t runwayNameTable;  // 10-byte entries, 200
    uint32_t unused127;
    uint32_t identCount;  // entries of the identifier list, at most 80000
    uint32_t unused135;
    uint32_t remarkIndexTable;  // 6-byte entries: uint32 offset, uint16 length
    uint8_t unused143[8];
    uint32_t freqTypeTable;  // 50-byte entries, 500
    uint32_t freqNameTable;  // 40-byte entries, 15000
    uint32_t identList;      // 13-byte entries, sorted
    uint8_t unused163[12];
    int32_t latMin, latMax, lonMin, lonMax;  // whole degrees of the squares
    char mapName[60];
    int32_t ownLat, ownLon;  // run time: the map position, 2^-18 degree
    uint32_t posSet;         // run time: 1 once a position is stored
};
static_assert(sizeof(MAP_HEADER) == 263);
static_assert(offsetof(MAP_HEADER, effectiveDate) == 9);
static_assert(offsetof(MAP_HEADER, expiryDate) == 34);
static_assert(offsetof(MAP_HEADER, cityTable) == 67);
static_assert(offsetof(MAP_HEADER, stateTable) == 75);
static_assert(offsetof(MAP_HEADER, spareTable) == 91);
static_assert(offsetof(MAP_HEADER, squareIndex) == 95);
static_assert(offsetof(MAP_HEADER, surfaceTable) == 103);
static_assert(offsetof(MAP_HEADER, markingTable) == 107);
static_assert(offsetof(MAP_HEADER, ilsTable) == 115);
static_assert(offsetof(MAP_HEADER, runwayNameTable) == 123);
static_assert(offsetof(MAP_HEADER, identCount) == 131);
static_assert(offsetof(MAP_HEADER, remarkIndexTable) == 139);
static_assert(offsetof(MAP_HEADER, freqTypeTable) == 151);
static_assert(offsetof(MAP_HEADER, freqNameTable) == 155);
static_assert(offsetof(MAP_HEADER, identList) == 159);
static_assert(offsetof(MAP_HEADER, latMin) == 175);
static_assert(offsetof(MAP_HEADER, lonMax) == 187);
static_assert(offsetof(MAP_HEADER, mapName) == 191);
static_assert(offsetof(MAP_HEADER, ownLat) == 251);
static_assert(offsetof(MAP_HEADER, posSet) == 259);

// The first 16 bytes of the vector file.
struct VECTOR_HEADER {
    int32_t version;  // 3
    uint32_t unused4;
    uint32_t indexOffset;  // 20-byte square index entries
    uint32_t unused12;
};
static_assert(sizeof(VECTOR_HEADER) == 16);

// The first 64 bytes of the terrain file; the tile index follows.
struct TERRAIN_HEADER {
    int32_t version;  // 4
    uint8_t unused4[60];
};
static_assert(sizeof(TERRAIN_HEADER) == 64);
#pragma pack(pop)

extern MAP_HEADER G_mapHeader;
extern VECTOR_HEADER G_vectorHeader;
extern TERRAIN_HEADER G_terrainHeader;

// The version word at the start of the map header (0 when no map is loaded).
uint32_t MapHeaderVersion();
// The map database version, 15 or 16, or 0 when no usable database is loaded.
uint32_t GetMapVersion();
