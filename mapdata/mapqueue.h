// The map load queue and the terrain grid. Terrain around the map position is
// one grid of 3000 x 3000 cells of 1/120 degree (row 0 northernmost), made of
// 5 x 5 tiles of 600 x 600 cells, each a 5-degree block of the terrain file.
// Tile loads, grid moves and a few other deferred map operations are queued
// and run one per main-loop pass.
#pragma once
#include <cstdint>

constexpr int kTerrainGridSize = 3000;
constexpr int kTerrainTileCells = 600;
constexpr int kTerrainTileBytes = 720000;  // codes, then fine detail, 600 x 600 each
// A cell holds an elevation code: metres = code x 20 - 500; 0 no data.
extern uint8_t G_terrainGrid[kTerrainGridSize][kTerrainGridSize];

// The fine terrain plane: 1800 x 1800 bytes over grid rows and columns 1200 to
// 2999; the low 5 bits are metres added to the coarse height of the cell.
constexpr int kTerrainFineFirst = 1200;
constexpr int kTerrainFineSize = 1800;
extern uint8_t G_terrainFine[kTerrainFineSize * kTerrainFineSize];
// The byte of grid cell (row, col), or null outside the plane.
uint8_t* TerrainFineCell(int32_t row, int32_t col);
// Its low 5 bits (0 .. 31), 0 outside the plane.
float TerrainFineAt(int32_t row, int32_t col);
// 1 while the terrain grid around the aircraft is loaded (it has a reference).
int TerrainGridValid();

// What the map's loads and its queue report to the layers above, as counts
// that only go up (ResetMapQueueState leaves them): a reader keeps the counts
// it has acted on and acts on those that moved. The synthetic-vision scene
// takes the first three at the start of each of its steps (SVN_TakeMapNews,
// svn/svn.h); the weather store takes wxMarks in its marks step, which the
// main loop runs right after MapQueueRun (WX_MarksStep, weather/wxstate.h).
struct MAP_LOAD_NEWS {
    uint32_t gridResets;   // MapQueueReset: the grid starts again, a mesh built on it is stale
    uint32_t newCentres;   // operation 9: the grid has a new centre, a new mesh is wanted
    uint32_t vectorLoads;  // a vector block with contours was cached, the scene's areas are stale
    uint32_t wxMarks;      // operation 8: the cached airports want their weather marks
};
extern MAP_LOAD_NEWS G_mapLoadNews;

enum MapQueueCode : int32_t {
    kMapOpMoveNorth = 1,  // row r takes row r + 600
    kMapOpMoveSouth = 2,  // row r takes row r - 600
    kMapOpMoveWest = 3,   // column c takes column c + 600
    kMapOpMoveEast = 4,   // column c takes column c - 600
    kMapOpLoadTile = 6,
    kMapOpNone = 7,
    kMapOpWxMarks = 8,
    kMapOpSetCenter = 9,
    kMapOpTerrainOff = 10,
    kMapOpNone2 = 11,
};

struct MAP_QUEUE_OP {
    int32_t op;
    int32_t tileRow, tileCol;
    int32_t latDeg, lonDeg;
    int32_t bytesRead;
};

constexpr int kMapQueueSize = 100;
struct MAP_QUEUE {
    int32_t terrainValid;  // 1 once the grid has a reference
    int32_t readIndex, writeIndex;
    MAP_QUEUE_OP ops[kMapQueueSize];
    int32_t refLat, refLon;  // position of grid cell (1500, 1500), 2^-18 degree
};
extern MAP_QUEUE G_mapQueue;

// The map database's step of each main-loop pass: takes the card's news
// (MapTakeCardNews, mapdata/mapdb.h), then runs the operation at the read
// index, if any.
void MapQueueRun();
// Enqueue; each returns the new operation, or nothing when the ring is full.
MAP_QUEUE_OP* MapQueueLoadTile(int32_t column, int32_t row, int32_t lon, int32_t lat);
MAP_QUEUE_OP* MapQueueOp(int32_t code, int32_t argument);
MAP_QUEUE_OP* MapQueueWxMarks();
MAP_QUEUE_OP* MapQueueTerrainOff();
MAP_QUEUE_OP* MapQueueSetCenter(int32_t lon, int32_t lat);
// Pending operations.
int32_t MapQueueCount();
// Clears the queue, the reference and terrainValid.
void MapQueueReset();
// Logs an operation that found the ring full (the operation is lost).
void MapQueueFull();
// Fills one tile of the grid with code 0.
void MapQueueClearTile(int32_t column, int32_t row);
// Schedules the tiles for a new 5-degree block (first: a full schedule).
void MapQueueScheduleTerrain(int32_t lon5, int32_t lat5, int32_t oldLon5, int32_t oldLat5, bool first);
// File offset of the tile index entry of the block with south edge lat and
// east edge lon (whole degrees).
int64_t TerrainIndexOffset(int32_t lat, int32_t lon);
// Decompresses one tile into the grid at tile (column, row); false (tile
// cleared, logged) unless it yields exactly 720000 bytes.
bool TerrainStoreTile(int32_t column, int32_t row, const uint8_t* compressed, uint32_t length);

// The cell under a position with its triangle's corners and their elevations.
struct TERRAIN_CELL {
    float row, col;
    int32_t corner[4][2];  // (row, column)
    int32_t unused[10];
    float elevation[4];    // metres, corner order
    int32_t unused2[5];
};
int TerrainGetCell(const int32_t* position, TERRAIN_CELL* cell);
// Feet; -32768 while the grid has no reference.
float TerrainElevation(const int32_t* position);
float TerrainMaxElevation(const int32_t* position);
// Altitude (feet) above the terrain; -1 without terrain.
float TerrainHeightAbove(const int32_t* position, float altitude);

// Back to the start state (tests): queue and grid cleared; G_mapLoadNews runs on.
void ResetMapQueueState();
