// The square cache around the map position: 5 x 5 one-degree squares with
// their records and fine vector data, 5 x 5 coarse vector blocks of 5 degrees,
// and the terrain schedule of a new 5-degree block; the vector file's reader
// and the vector block boxes.
#include "mapdata/mapcache.h"

#include <sys/stat.h>

#include <cstring>

#include "core/files.h"
#include "core/syslog.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "records/map_view_record.h"

MAP_VECTOR5 G_mapVector5Deg[kMapCacheSlots];
MAP_SQUARE_HDR G_mapSquareHeaders[kMapCacheSlots];

namespace {

bool g_firstRun = true;
int32_t g_coarseLoads = 0, g_squareLoads = 0;
int32_t g_vectorErrors = 0;

void VectorError(int limit, const char* fmt, int a, int b) __attribute__((format(printf, 2, 0)));
void VectorError(int limit, const char* fmt, int a, int b) {
    if (g_vectorErrors++ <= limit) SysLog(fmt, a, b);
}

void Empty(VECTOR_BLOCK* block) { block->numPoints = block->numContours = 0; }

int64_t VectorFileSize() {
    const struct stat* st = FileStat(kSlotVector);
    return st == nullptr ? -1 : static_cast<int64_t>(st->st_size);
}

}  // namespace

void MapLoadVectorSquare(int32_t lon, int32_t lat, int32_t, const MAP_HEADER* header, VECTOR_BLOCK* block,
                         int32_t set) {
    if (header == nullptr || block == nullptr) {
        SysLog("WARNING: Bad Pointer passed to MapLoadVectorSquare()\n");
        return;
    }
    if (G_mapFileState != 0 || G_vectorFileState != 0 || !FileIsOpen(kSlotVector)) return;
    const int32_t at = VectorSquareOffset(lon, lat, header);
    if (at < 0) {
        Empty(block);
        VectorError(49, "MAP IO: vsoob (%d,%d)\n", lon, lat);
        return;
    }
    VECTOR_INDEX e{};
    const uint64_t entryAt = static_cast<uint64_t>(G_vectorHeader.indexOffset) + static_cast<uint32_t>(at);
    if (entryAt > UINT32_MAX || MapSeekRead(kSlotVector, static_cast<uint32_t>(entryAt), sizeof e, &e) != sizeof e) {
        SysLog("MAP IO: bvsl (%d,%d)\n", lon, lat);
        return;
    }
    if (e.dataOffset == 0) {
        Empty(block);
        return;
    }
    const bool coarse = set == 1;
    bool ok = e.finePoints <= 24999 && e.fineContours <= 2699;
    if (coarse) ok = ok && e.coarsePoints <= 60999 && e.coarseContours <= 3999;
    // The whole square's data must lie inside the file.
    const uint64_t contourBytes = 14ull * (e.fineContours + e.coarseContours);
    const uint64_t end = static_cast<uint64_t>(e.dataOffset) + contourBytes + 8ull * e.finePoints + 8ull * e.coarsePoints;
    const int64_t size = VectorFileSize();
    if (ok && (size < 0 || end > static_cast<uint64_t>(size))) ok = false;
    if (!ok) {
        VectorError(4, "MAP IO: vle (%d,%d)\n", lon, lat);
        Empty(block);
        return;
    }
    const uint32_t contours = coarse ? e.coarseContours : e.fineContours;
    const uint32_t points = coarse ? e.coarsePoints : e.finePoints;
    const uint32_t contoursAt = e.dataOffset + (coarse ? 14u * e.fineContours : 0u);
    const uint32_t pointsAt = e.dataOffset + static_cast<uint32_t>(contourBytes) + (coarse ? 8u * e.finePoints : 0u);
    if (contours > 0 && MapSeekRead(kSlotVector, contoursAt, 14 * contours, block->contours) != 14 * contours)
        VectorError(4, "MAP IO: bvcr %d/\n", static_cast<int>(14 * contours), 0);
    if (points > 0 && MapSeekRead(kSlotVector, pointsAt, 8 * points, block->points) != 8 * points)
        VectorError(4, "MAP: bvcr %d/\n", static_cast<int>(8 * points), 0);
    block->numContours = contours;
    block->numPoints = points;
    if (contours > 0) ++G_mapLoadNews.vectorLoads;
}

int MapCheckVector(VECTOR_BLOCK* block, int32_t set) {
    if (block == nullptr) {
        SysLog("WARNING: Bad Pointer passed to MapCheckVector()\n");
        return 0;
    }
    const uint32_t maxPoints = set == 1 ? 61000 : 25000, maxContours = set == 1 ? 4000 : 2700;
    if (block->numPoints > maxPoints) {
        SysLog("MAP IO: nopbboa np=%u\n", static_cast<unsigned>(block->numPoints));
        Empty(block);
        return 0;
    }
    if (block->numContours > maxContours) {
        SysLog("MAP IO: nocbboa nc=%u\n", static_cast<unsigned>(block->numContours));
        Empty(block);
        return 0;
    }
    return 1;
}

void MapVectorBox(MAP_BBOX* box, const VECTOR_BLOCK* block) {
    *box = MAP_BBOX{};
    bool first = true;
    const uint32_t n = block->numContours < static_cast<uint32_t>(kVectorContours) ? block->numContours : kVectorContours;
    for (uint32_t i = 0; i < n; ++i) {
        const MAP_CONTOUR& c = block->contours[i];
        if (static_cast<int16_t>(c.flags) <= 0) continue;
        if (first) *box = c.box;
        else MapBoxMerge(box, &c.box);
        first = false;
    }
}

void MapLoad5DegVector(int32_t lonWest, int32_t latNorth, const MAP_HEADER* header, MAP_VECTOR5* blocks5) {
    if (header == nullptr || blocks5 == nullptr) {
        SysLog("WARNING: Bad Pointer passed to MapLoadVector()\n");
        return;
    }
    for (int32_t j = 0; j < 5; ++j) {
        for (int32_t i = 0; i < 5; ++i) {
            MAP_VECTOR5& b = blocks5[5 * j + i];
            const int32_t lon = lonWest - 10 + 5 * i, lat = latNorth - 10 + 5 * j;
            MapLoadVectorSquare(lon, lat, 5 * j + i, header, &b.block, 1);
            MapVectorBox(&b.box, &b.block);
            b.lonKey = lon;
            b.latKey = lat;
        }
    }
    for (int32_t k = 0; k < kMapCacheSlots; ++k) MapCheckVector(&blocks5[k].block, 1);
}

void MapPopulateCache(const int32_t* position, const MAP_HEADER* header, MAP_SQUARE* cache, MAP_VECTOR5* blocks5) {
    if (position == nullptr || header == nullptr || cache == nullptr || blocks5 == nullptr) {
        SysLog("WARNING: Bad Pointer passed to MapPopulateCache()\n");
        return;
    }
    if (!FileIsOpen(kSlotMap)) return;
    const int32_t lonDeg = static_cast<int32_t>(static_cast<float>(position[1]) * (1.0f / 262144.0f));
    const int32_t latDeg = static_cast<int32_t>(static_cast<float>(position[0]) * (1.0f / 262144.0f));
    const int32_t lon5 = lonDeg / 5 * 5, lat5 = latDeg / 5 * 5;
    if (g_firstRun || G_mapView.blockLon != lon5 || G_mapView.blockLat != lat5) {
        SysLog("INFO: MapLoad5DegVector() #%d\n", static_cast<int>(++g_coarseLoads));
        MapLoad5DegVector(lon5 - 5, lat5 + 5, header, blocks5);
        MapQueueScheduleTerrain(lon5, lat5, G_mapView.blockLon, G_mapView.blockLat, g_firstRun);
    }
    if (g_firstRun || G_mapView.squareLon != lonDeg || G_mapView.squareLat != latDeg) {
        SysLog("INFO: MapLoadVector() #%d\n", static_cast<int>(++g_squareLoads));
        MapQueueWxMarks();
        for (int32_t lat = latDeg - 2; lat <= latDeg + 2; ++lat)
            for (int32_t lon = lonDeg - 3; lon <= lonDeg + 1; ++lon)
                MapLoadSquareHeader(lon, lat, header, &G_mapSquareHeaders[5 * (lat - latDeg + 2) + (lon - lonDeg + 3)]);
        for (int32_t i = 0; i < 5; ++i) {
            for (int32_t j = 0; j < 5; ++j) {
                MAP_SQUARE& slot = cache[5 * i + j];
                const int32_t lon = lonDeg - 2 + i, lat = latDeg - 2 + j;
                MapLoadSquare(lon, lat, header, &slot, &G_mapSquareHeaders[5 * j + i]);
                MapLoadVectorSquare(lon, lat, 5 * i + j, header, &slot.vector, 2);
                MapVectorBox(&slot.vectorBox, &slot.vector);
            }
        }
    }
    G_mapView.blockLon = lon5;
    G_mapView.blockLat = lat5;
    G_mapView.squareLon = lonDeg;
    G_mapView.squareLat = latDeg;
    g_firstRun = false;
}

void ResetMapCacheState() {
    g_firstRun = true;
    g_coarseLoads = g_squareLoads = g_vectorErrors = 0;
    for (MAP_VECTOR5& b : G_mapVector5Deg) {
        b.lonKey = b.latKey = 0;
        Empty(&b.block);
        b.box = MAP_BBOX{};
    }
    std::memset(G_mapSquareHeaders, 0, sizeof G_mapSquareHeaders);
}
