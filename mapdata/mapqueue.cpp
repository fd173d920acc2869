// The map load queue and the terrain grid: a ring of deferred operations run
// one per main-loop pass (tile loads, grid moves, a new grid reference,
// terrain off, weather marks), the tile reader of the terrain file, the
// schedules that follow the 5-degree block of the map position, and the fine
// terrain plane by grid cell.
#include "mapdata/mapqueue.h"

#include <lzf.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/cfgfile.h"
#include "core/files.h"
#include "core/syslog.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapgeometry.h"

// Rows run from north to south and columns from west to east, in tiles of 600 by 600 cells; tile
// (2, 2) is the 5-degree block of the map position.
uint8_t G_terrainGrid[kTerrainGridSize][kTerrainGridSize];
uint8_t G_terrainFine[kTerrainFineSize * kTerrainFineSize];
MAP_LOAD_NEWS G_mapLoadNews = {};
// Equal read and write indices mean an empty ring. The reference position and the terrain-valid
// flag live here too, so clearing the queue clears them with it.
MAP_QUEUE G_mapQueue = {};

namespace {

constexpr int kTiles = 5;
// The index starts at byte 64 and has one 8-byte entry (offset, length) per 5-degree block: 36
// rows of 72 make 2592 entries, ending at 20800.
constexpr int64_t kTerrainIndexEnd = 64 + 8 * 2592;
// The compressed tile as read, at most one decompressed tile long.
uint8_t g_tileBuf[kTerrainTileBytes];

int32_t QueueNext(int32_t i) { return (i + 1) % kMapQueueSize; }

// Reserves the next slot, clears it and returns it for the caller to fill in place. The slot
// already counts as queued, so its arguments must be set before MapQueueRun reaches it. Null means
// the ring was full and the operation is dropped.
MAP_QUEUE_OP* MapQueuePush(int32_t code) {
    MAP_QUEUE& q = G_mapQueue;
    if (q.readIndex < 0 || q.readIndex >= kMapQueueSize || q.writeIndex < 0 || q.writeIndex >= kMapQueueSize)
        q.readIndex = q.writeIndex = 0;
    // One slot stays unused: if the write index could catch up with the read index, a full ring
    // would look empty.
    if (QueueNext(q.writeIndex) == q.readIndex) {
        MapQueueFull();
        return nullptr;
    }
    MAP_QUEUE_OP* op = &q.ops[q.writeIndex];
    *op = MAP_QUEUE_OP{};
    op->op = code;
    q.writeIndex = QueueNext(q.writeIndex);
    return op;
}

// The 5-degree block of tile (column, row) for the block (lon5, lat5):
// whole-degree east edge and south edge.
int32_t TileLon(int32_t column, int32_t lon5) { return lon5 + 5 * (column - 2); }
// Row 0 is the northernmost. For a block at latitude 45, row 0 gives 55, row 2 gives 45 and row 4
// gives 35; columns likewise step 5 degrees eastward from column 0.
int32_t TileLat(int32_t row, int32_t lat5) { return lat5 + 5 * (2 - row); }

void QueueTile(int32_t column, int32_t row, int32_t lon5, int32_t lat5) {
    MapQueueLoadTile(column, row, TileLon(column, lon5), TileLat(row, lat5));
}

// Tested when a load runs, not when it is queued, so loads still waiting when the file becomes
// unusable are used up without touching the grid.
bool TerrainUsable() { return G_terrainFileState == 0 && G_mapFileState == 0 && FileIsOpen(kSlotTerrain); }

int64_t TerrainFileSize() {
    const struct stat* st = FileStat(kSlotTerrain);
    return st == nullptr ? -1 : static_cast<int64_t>(st->st_size);
}

// Copies one 600-cell row of the fine plane into grid row, column (the part
// inside the fine window).
void StoreFineRow(int32_t row, int32_t column, const uint8_t* src) {
    for (int32_t i = 0; i < kTerrainTileCells; ++i) {
        uint8_t* p = TerrainFineCell(row, column + i);
        if (p != nullptr) *p = src[i];
    }
}

// Looks up the block's index entry, reads the compressed tile and hands it to TerrainStoreTile.
// MapQueueRun drops the operation whatever the outcome, so a failed load is not tried again until
// a schedule queues that tile anew.
void LoadTile(MAP_QUEUE_OP* op) {
    if (!TerrainUsable() || op->tileRow < 0 || op->tileRow >= kTiles || op->tileCol < 0 || op->tileCol >= kTiles) return;
    const int64_t at = TerrainIndexOffset(op->latDeg, op->lonDeg);
    if (at < 64 || at > kTerrainIndexEnd) {
        SysLog("WARNING: TERRAIN LOAD invalid offset (%lld) - lat %d lon %d\n", static_cast<long long>(at),
               static_cast<int>(op->latDeg), static_cast<int>(op->lonDeg));
        return;
    }
    uint32_t entry[2] = {};
    if (MapSeekRead(kSlotTerrain, static_cast<uint32_t>(at), sizeof entry, entry) != sizeof entry) return;
    const uint32_t offset = entry[0], length = entry[1];
    // Offset 0 means the file holds no tile for this block; the cells are zeroed so that terrain
    // from an earlier position does not stay there.
    if (offset == 0) {
        MapQueueClearTile(op->tileCol, op->tileRow);
        return;
    }
    const int64_t size = TerrainFileSize();
    // The length limit keeps the read inside g_tileBuf. The sum is formed in 64 bits because
    // offset plus length could wrap in 32 bits and pass the file-size test.
    if (length > static_cast<uint32_t>(kTerrainTileBytes) || size < 0 ||
        static_cast<int64_t>(offset) + length > size) {
        SysLog("ERROR: MAP Terrain tile length %u at %u refused - lat %d lon %d\n", static_cast<unsigned>(length),
               static_cast<unsigned>(offset), static_cast<int>(op->latDeg), static_cast<int>(op->lonDeg));
        MapQueueClearTile(op->tileCol, op->tileRow);
        return;
    }
    op->bytesRead = static_cast<int32_t>(MapSeekRead(kSlotTerrain, offset, length, g_tileBuf));
    if (op->bytesRead == 0) return;
    TerrainStoreTile(op->tileCol, op->tileRow, g_tileBuf, length);
}

// Moves the grid and the fine plane by one tile (600 cells).
void MoveGrid(int32_t code) {
    constexpr int32_t n = kTerrainGridSize, t = kTerrainTileCells, keep = n - t;
    uint8_t* g = &G_terrainGrid[0][0];
    uint8_t* fine = TerrainFineCell(1200, 1200);
    constexpr int32_t fn = 1800, fkeep = fn - t;
    switch (code) {
        case kMapOpMoveNorth:
            // Source and destination overlap, hence memmove. Row 600 becomes row 0, and the last
            // 600 rows keep their old codes until the tile loads queued behind the move replace
            // them.
            std::memmove(g, g + t * n, static_cast<size_t>(keep) * n);
            if (fine != nullptr) std::memmove(fine, fine + t * fn, static_cast<size_t>(fkeep) * fn);
            break;
        case kMapOpMoveSouth:
            std::memmove(g + t * n, g, static_cast<size_t>(keep) * n);
            if (fine != nullptr) std::memmove(fine + t * fn, fine, static_cast<size_t>(fkeep) * fn);
            break;
        case kMapOpMoveWest:
            // Sideways moves go row by row, since one block move would carry cells across the row
            // ends into neighbouring rows.
            for (int32_t r = 0; r < n; ++r) std::memmove(g + r * n, g + r * n + t, keep);
            if (fine != nullptr)
                for (int32_t r = 0; r < fn; ++r) std::memmove(fine + r * fn, fine + r * fn + t, fkeep);
            break;
        case kMapOpMoveEast:
            for (int32_t r = 0; r < n; ++r) std::memmove(g + r * n + t, g + r * n, keep);
            if (fine != nullptr)
                for (int32_t r = 0; r < fn; ++r) std::memmove(fine + r * fn + t, fine + r * fn, fkeep);
            break;
        default:
            break;
    }
    G_mapView.texChanged = 1;
}

}  // namespace

void MapQueueFull() { SysLog("Map Stack: Stack FULL!\n"); }

// Maps a block's south edge and east edge to its index entry. Latitude 45, longitude 10: qr is 9
// and r 8, qc is 38 and c 37, so the entry is 72 * 8 + 37 = 613 and the offset 64 + 8 * 613 =
// 4968.
int64_t TerrainIndexOffset(int32_t lat, int32_t lon) {
    const int64_t qr = (90 - static_cast<int64_t>(lat)) / 5, qc = (static_cast<int64_t>(lon) + 180) / 5;
    const int64_t r = qr == 0 ? 0 : qr - 1, c = qc == 0 ? 0 : qc - 1;
    return 64 + 8 * (72 * r + c);
}

// Decompresses into the shared G_scratchBuf, overwriting whatever it held, and only then writes
// the grid, so a damaged tile ends up zeroed instead of half stored.
bool TerrainStoreTile(int32_t column, int32_t row, const uint8_t* compressed, uint32_t length) {
    if (column < 0 || column >= kTiles || row < 0 || row >= kTiles) return false;
    errno = 0;
    // lzf_decompress returns 0 on failure and sets errno. An empty tile never reaches it, so errno
    // stays 0 and the message below falls back to EINVAL.
    const unsigned got = length == 0 ? 0 : lzf_decompress(compressed, length, G_scratchBuf, kTerrainTileBytes);
    if (got != static_cast<unsigned>(kTerrainTileBytes)) {
        if (got == 0) SysLog("ERROR: MAP Terrain Decompress -- %s\n", std::strerror(errno != 0 ? errno : EINVAL));
        else SysLog("ERROR: MAP Terrain Decompress -- %u bytes, not %d\n", got, kTerrainTileBytes);
        MapQueueClearTile(column, row);
        return false;
    }
    if (MapTileInView(column * kTerrainTileCells, row * kTerrainTileCells)) G_mapView.texChanged = 1;
    const uint8_t* codes = G_scratchBuf;
    // A decompressed tile is two planes in sequence: 600 * 600 grid codes, then as many fine cells
    // in the same order.
    const uint8_t* fine = G_scratchBuf + kTerrainTileCells * kTerrainTileCells;
    for (int32_t i = 0; i < kTerrainTileCells; ++i) {
        const int32_t gr = row * kTerrainTileCells + i;
        std::memcpy(&G_terrainGrid[gr][column * kTerrainTileCells], codes + i * kTerrainTileCells, kTerrainTileCells);
        StoreFineRow(gr, column * kTerrainTileCells, fine + i * kTerrainTileCells);
    }
    return true;
}

void MapQueueClearTile(int32_t column, int32_t row) {
    int warnings = 0;
    for (int32_t i = 0; i < kTerrainTileCells; ++i) {
        // Computed in 64 bits so that a wild row or column cannot overflow before the range test.
        // Rows outside the grid are skipped, with at most four warnings per call.
        const int64_t r = static_cast<int64_t>(row) * kTerrainTileCells + i;
        const int64_t c = static_cast<int64_t>(column) * kTerrainTileCells;
        if (r < 0 || r >= kTerrainGridSize || c < 0 || c + kTerrainTileCells > kTerrainGridSize) {
            if (warnings++ < 4) SysLog("WARNING: MAP mqwfoob\n");
            continue;
        }
        std::memset(&G_terrainGrid[r][c], 0, kTerrainTileCells);
    }
}

MAP_QUEUE_OP* MapQueueLoadTile(int32_t column, int32_t row, int32_t lon, int32_t lat) {
    MAP_QUEUE_OP* op = MapQueuePush(kMapOpLoadTile);
    if (op != nullptr) {
        op->tileCol = column;
        op->tileRow = row;
        op->lonDeg = lon;
        op->latDeg = lat;
    }
    return op;
}

// The argument goes to the column field for north and south moves and to the row field otherwise;
// MoveGrid looks at the code alone.
MAP_QUEUE_OP* MapQueueOp(int32_t code, int32_t argument) {
    MAP_QUEUE_OP* op = MapQueuePush(code);
    if (op != nullptr) {
        if (code == kMapOpMoveNorth || code == kMapOpMoveSouth) op->tileCol = argument;
        else op->tileRow = argument;
    }
    return op;
}

MAP_QUEUE_OP* MapQueueWxMarks() { return MapQueuePush(kMapOpWxMarks); }
MAP_QUEUE_OP* MapQueueTerrainOff() { return MapQueuePush(kMapOpTerrainOff); }
MAP_QUEUE_OP* MapQueueSetCenter(int32_t lon, int32_t lat) {
    MAP_QUEUE_OP* op = MapQueuePush(kMapOpSetCenter);
    if (op != nullptr) {
        op->lonDeg = lon;
        op->latDeg = lat;
    }
    return op;
}

int32_t MapQueueCount() {
    const MAP_QUEUE& q = G_mapQueue;
    // The remainder of a negative difference is negative in C++, hence the added size: reading at
    // the last slot and writing at slot 1 gives 2 waiting operations.
    return ((q.writeIndex - q.readIndex) % kMapQueueSize + kMapQueueSize) % kMapQueueSize;
}

// Drops all waiting operations and the reference position; the gridResets count lets others
// notice.
void MapQueueReset() {
    G_mapQueue = MAP_QUEUE{};
    ++G_mapLoadNews.gridResets;
}

// Runs at most one operation per call, which spreads the file reads over many passes. The card
// news is taken even when the queue is empty.
void MapQueueRun() {
    MapTakeCardNews();
    MAP_QUEUE& q = G_mapQueue;
    if (q.readIndex < 0 || q.readIndex >= kMapQueueSize || q.writeIndex < 0 || q.writeIndex >= kMapQueueSize)
        q.readIndex = q.writeIndex = 0;
    if (q.readIndex == q.writeIndex) return;
    MAP_QUEUE_OP* op = &q.ops[q.readIndex];
    switch (op->op) {
        case kMapOpMoveNorth:
        case kMapOpMoveSouth:
        case kMapOpMoveWest:
        case kMapOpMoveEast:
            MoveGrid(op->op);
            break;
        case kMapOpLoadTile:
            LoadTile(op);
            break;
        case kMapOpWxMarks:
            ++G_mapLoadNews.wxMarks;
            break;
        case kMapOpSetCenter:
            // Terrain becomes valid together with its new reference, so the grid is never declared
            // valid against the old one.
            q.terrainValid = 1;
            G_mapView.texChanged = 1;
            ++G_mapLoadNews.newCentres;
            // The reference is the middle of the block in 2^-18 degree: 655360 is 2.5 degrees,
            // added to the south edge and taken from the east edge. Block latitude 45, longitude
            // 10 gives 47.5 and 7.5.
            q.refLat = static_cast<int32_t>(static_cast<int64_t>(op->latDeg) * 262144 + 655360);
            q.refLon = static_cast<int32_t>(static_cast<int64_t>(op->lonDeg) * 262144 - 655360);
            break;
        case kMapOpTerrainOff:
            q.terrainValid = 0;
            break;
        case kMapOpNone:
        case kMapOpNone2:
            break;
        default:
            SysLog("Map Queue: Unknown Map Operation - %d\n", static_cast<int>(op->op));
            break;
    }
    *op = MAP_QUEUE_OP{};
    q.readIndex = QueueNext(q.readIndex);
}

// Queues what a change of block needs: a full reload on the first call or a jump of more than one
// block, otherwise a shift by one tile plus the strips it opens. An unchanged block queues
// nothing.
void MapQueueScheduleTerrain(int32_t lon5, int32_t lat5, int32_t oldLon5, int32_t oldLat5, bool first) {
    const int64_t dLon = static_cast<int64_t>(lon5) - oldLon5, dLat = static_cast<int64_t>(lat5) - oldLat5;
    if (first || dLon > 5 || dLon < -5 || dLat > 5 || dLat < -5) {
        MapQueueReset();
        MapQueueTerrainOff();
        constexpr int32_t inner[9][2] = {{2, 2}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}};
        // The centre tile and its eight neighbours come first, and the reference right after them,
        // so terrain can be shown before the 16 outer tiles are read.
        for (const auto& t : inner) QueueTile(t[0], t[1], lon5, lat5);
        MapQueueSetCenter(lon5, lat5);
        constexpr int32_t outer[16][2] = {{0, 3}, {0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                                          {4, 1}, {4, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}};
        for (const auto& t : outer) QueueTile(t[0], t[1], lon5, lat5);
        MapQueueWxMarks();
        MapQueuePush(kMapOpNone);
        // The queue was just reset, so these two runs carry out the terrain-off and the load of
        // the centre tile at once.
        MapQueueRun();
        MapQueueRun();
        return;
    }
    if (dLon == -5 || dLon == 5) {
        const bool west = dLon == -5;  // the old block lies east: the grid moves east
        // Terrain must be off before the cells shift, because until the new reference is set they
        // no longer match the old one.
        MapQueueTerrainOff();
        MapQueueOp(west ? kMapOpMoveEast : kMapOpMoveWest, 0);
        // After a step west the move has already brought the codes of column 0 to column 1;
        // loading column 1 again also writes its fine cells. Column 0 is the newly uncovered
        // strip.
        const int32_t innerCol = west ? 1 : 3, outerCol = west ? 0 : 4;
        for (int32_t r = 1; r <= 3; ++r) QueueTile(innerCol, r, lon5, lat5);
        MapQueueSetCenter(lon5, lat5);
        for (int32_t r = 0; r <= 4; ++r) QueueTile(outerCol, r, lon5, lat5);
        MapQueueRun();
        MapQueueRun();
    }
    if (dLat == -5 || dLat == 5) {
        // A step south shifts the rows up towards row 0, which opens row 4 at the southern edge.
        const bool south = dLat == -5;
        MapQueueTerrainOff();
        MapQueueOp(south ? kMapOpMoveNorth : kMapOpMoveSouth, 0);
        const int32_t innerRow = south ? 3 : 1, outerRow = south ? 4 : 0;
        for (int32_t c = 1; c <= 3; ++c) QueueTile(c, innerRow, lon5, lat5);
        MapQueueSetCenter(lon5, lat5);
        for (int32_t c = 0; c <= 4; ++c) QueueTile(c, outerRow, lon5, lat5);
        MapQueueRun();
        MapQueueRun();
    }
}

void ResetMapQueueState() {
    // G_mapLoadNews runs on: its readers compare it with what they have seen.
    G_mapQueue = MAP_QUEUE{};
    std::memset(G_terrainGrid, 0, sizeof G_terrainGrid);
}

// Returns 1 from a new reference until the next terrain-off; outer tiles may still be waiting in
// the queue.
int TerrainGridValid() { return G_mapQueue.terrainValid != 0 ? 1 : 0; }

// Takes row and column of the whole grid, not of the fine plane, and returns null outside the fine
// window, which callers must test.
uint8_t* TerrainFineCell(int32_t row, int32_t col) {
    if (row < kTerrainFineFirst || row >= kTerrainFineFirst + kTerrainFineSize || col < kTerrainFineFirst ||
        col >= kTerrainFineFirst + kTerrainFineSize)
        return nullptr;
    return &G_terrainFine[static_cast<size_t>(row - kTerrainFineFirst) * kTerrainFineSize +
                          static_cast<size_t>(col - kTerrainFineFirst)];
}

float TerrainFineAt(int32_t row, int32_t col) {
    const uint8_t* p = TerrainFineCell(row, col);
    // Only the low five bits are the value, 0 to 31: a cell of 0x65 reads as 5. Outside the window
    // the result is 0, the same as for a zero cell.
    return p != nullptr ? static_cast<float>(*p & 0x1F) : 0.0f;
}
