// The map's three data files: discovery, start-up, the exact reads and the
// square-index arithmetic every reader stands on.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "card/card.h"
#include "core/files.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "mapdata/mapgeometry.h"
#include "mapdata/mapnav.h"
#include "mapdata/nearest.h"

MAP_HEADER G_mapHeader = {};
VECTOR_HEADER G_vectorHeader = {};
TERRAIN_HEADER G_terrainHeader = {};
int32_t G_mapReady = 0;
int32_t G_mapNonUs = 0;
int32_t G_mapLonScale = 262144, G_mapLonScaleInv = 262144;
// The character position of the FIND page's identifier entry.
int32_t G_mapFindCursor = 0;

uint32_t MapHeaderVersion() { return static_cast<uint32_t>(G_mapHeader.version); }

namespace {

uint32_t g_shortReads = 0;
uint32_t g_failedSeeks = 0;

constexpr const char* kFolders[] = {"/media/card/", "/home/root/map/"};
constexpr const char* kRegions[] = {"US", "QX", "AS", "EU", "ME", "NA", "SA", "PA"};

struct FoundFiles {
    char map[80], vector[80], terrain[80];
};

// The first folder and region with a terrain file, a vector file and one of
// the map names; false when there is none.
bool DiscoverFiles(FoundFiles* out) {
    for (const char* folder : kFolders) {
        for (const char* region : kRegions) {
            std::snprintf(out->terrain, sizeof out->terrain, "%sQX2TER%s.QXM", folder, region);
            std::snprintf(out->vector, sizeof out->vector, "%sQX2VEC%s.QXM", folder, region);
            if (!FileExists(out->terrain) || !FileExists(out->vector)) continue;
            SysLog("MAP: Found %s & %s\n", out->terrain, out->vector);
            const char* candidates[] = {"QX2MAP%s.QXM", "QXSMAP%s.QXM", "QX2MAPFM.QXM"};
            for (const char* pattern : candidates) {
                char name[32];
                std::snprintf(name, sizeof name, pattern, region);
                std::snprintf(out->map, sizeof out->map, "%s%s", folder, name);
                if (FileExists(out->map)) {
                    SysLog("MAP: Found %s\n", out->map);
                    return true;
                }
            }
        }
    }
    return false;
}

// Opens one of the two side files and checks its version word.
int32_t OpenSideFile(const char* path, int slot, void* header, uint32_t size, int32_t want, const char* what) {
    if (!MapOpenFile(path, slot) || MapReadFile(slot, size, header) != size) return 3;
    int32_t version;
    std::memcpy(&version, header, sizeof version);
    if (version == want) return 0;
    SysLog("ERROR: Map %s File Version Mismatch %d/%d\n", what, static_cast<int>(want), static_cast<int>(version));
    return static_cast<uint32_t>(version) < static_cast<uint32_t>(want) ? 1 : 2;
}

float RoundHalfAway(float v) { return std::round(v); }

}  // namespace

int MapOpenFile(const char* path, int slot) { return FileOpen(path, slot, kFileRead, nullptr) ? 1 : 0; }

uint32_t MapReadFile(int slot, uint32_t length, void* buffer) {
    const int got = FileRead(slot, buffer, length);
    if (got >= 0 && static_cast<uint32_t>(got) == length) return length;
    std::memset(buffer, 0, length);
    if (++g_shortReads <= 4)
        SysLog("WARNING: MapReadFile ret(%u)!=length(%u)\n", static_cast<unsigned>(got < 0 ? 0 : got),
               static_cast<unsigned>(length));
    return 0;
}

int MapSeekFile(int slot, uint32_t offset) {
    if (FileSeek(slot, static_cast<long>(offset))) return 1;
    if (++g_failedSeeks <= 4) SysLog("WARNING: MapSeekFile(%u,%u)\n", static_cast<unsigned>(slot), static_cast<unsigned>(offset));
    return 0;
}

uint32_t MapSeekRead(int slot, uint32_t offset, uint32_t length, void* buffer) {
    if (!MapSeekFile(slot, offset)) {
        std::memset(buffer, 0, length);
        return 0;
    }
    return MapReadFile(slot, length, buffer) == length ? length : 0;
}

namespace {
int32_t SquareOrdinal(int32_t lon, int32_t lat, const MAP_HEADER* h) {
    if (h == nullptr || lon < h->lonMin || lon > h->lonMax || lat < h->latMin || lat > h->latMax) return -1;
    // The row stride is lonMax - lonMin (not + 1): the files are laid out so.
    // The bounds come from the file: differences are taken in 64 bits.
    // An ordinal beyond 40 million squares (the whole earth has 64800) is refused.
    constexpr int64_t kMaxOrdinal = 40000000;
    const int64_t column = static_cast<int64_t>(lon) - h->lonMin;
    const int64_t stride = static_cast<int64_t>(h->lonMax) - h->lonMin;
    const int64_t row = static_cast<int64_t>(lat) - h->latMin;
    if (column > kMaxOrdinal || stride > kMaxOrdinal || row > kMaxOrdinal) return -1;
    const int64_t ordinal = column + stride * row;
    return ordinal > kMaxOrdinal ? -1 : static_cast<int32_t>(ordinal);
}
}  // namespace

namespace {
// The bytes the header says the file holds at least: its square index and its
// identifier list. A file shorter than that (cut short on the card) cannot be
// read whole: its squares and identifiers would read as zeros.
uint64_t MapFileExtent(const MAP_HEADER& h) {
    uint64_t extent = sizeof h;
    const int32_t last = SquareOrdinal(h.lonMax, h.latMax, &h);
    if (last >= 0)
        extent = std::max<uint64_t>(extent, h.squareIndex + (static_cast<uint64_t>(last) + 1) * sizeof(MAP_SQUARE_HDR));
    const uint32_t idents = h.identCount > static_cast<uint32_t>(kIdentMax) ? 0 : h.identCount;
    if (idents > 0) extent = std::max<uint64_t>(extent, h.identList + static_cast<uint64_t>(idents) * sizeof(MAP_IDENT));
    return extent;
}
}  // namespace

int32_t MapSquareOffset(int32_t lon, int32_t lat, const MAP_HEADER* header) {
    if (G_mapFileState != 0) return -1;
    const int32_t ordinal = SquareOrdinal(lon, lat, header);
    return ordinal < 0 ? -1 : 44 * ordinal;
}

int32_t VectorSquareOffset(int32_t lon, int32_t lat, const MAP_HEADER* header) {
    if (G_vectorFileState != 0) return -1;
    const int32_t ordinal = SquareOrdinal(lon, lat, header);
    return ordinal < 0 ? -1 : 20 * ordinal;
}

int64_t MapFileSize() {
    if (!FileIsOpen(kSlotMap)) return -1;
    const struct stat* st = FileStat(kSlotMap);
    return st == nullptr ? -1 : static_cast<int64_t>(st->st_size);
}

void MapSetLonScales(float c) {
    if (std::lround(static_cast<double>(c) * 8388608.0) == 0) {
        G_mapLonScale = G_mapLonScaleInv = 262144;
        return;
    }
    G_mapLonScale = static_cast<int32_t>(c * 262144.0f);
    const double inv = 262144.0 / static_cast<double>(c);
    G_mapLonScaleInv = inv >= 2147483647.0 ? INT32_MAX : inv <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(inv);
}

void MapClearStringCaches();

int MapInit() {
    MapClearStringCaches();
    G_mapFileState = G_vectorFileState = G_terrainFileState = 3;

    FoundFiles found{};
    if (!DiscoverFiles(&found)) return 0;

    if (!MapOpenFile(found.map, kSlotMap) || MapReadFile(kSlotMap, sizeof G_mapHeader, &G_mapHeader) != sizeof G_mapHeader)
        return 0;
    G_mapHeader.mapName[sizeof G_mapHeader.mapName - 1] = '\0';
    G_mapHeader.effectiveDate[sizeof G_mapHeader.effectiveDate - 1] = '\0';
    G_mapHeader.expiryDate[sizeof G_mapHeader.expiryDate - 1] = '\0';

    if (GetMapVersion() != 0) {
        const uint64_t extent = MapFileExtent(G_mapHeader);
        const int64_t size = MapFileSize();
        if (size < 0 || static_cast<uint64_t>(size) < extent) {
            // Refused as a file that cannot be read: state 3, no map.
            SysLog("ERROR: Map File %s cut short: %lld of %llu bytes\n", found.map, static_cast<long long>(size),
                   static_cast<unsigned long long>(extent));
            FileClose(kSlotMap);
            return 0;
        }
        SysLog("INFO: Map Loaded --> %s\n", G_mapHeader.mapName);
        G_mapFileState = 0;
        G_vectorFileState =
                OpenSideFile(found.vector, kSlotVector, &G_vectorHeader, sizeof G_vectorHeader, 3, "Vector");
        G_terrainFileState =
                OpenSideFile(found.terrain, kSlotTerrain, &G_terrainHeader, sizeof G_terrainHeader, 4, "Terrain");
        // The load queue starts empty on the files just opened.
        G_mapQueue.readIndex = G_mapQueue.writeIndex = 0;

        // Start position: the last one saved, when it is one.
        const float lat = G_NVRam.lastLatitude, lon = G_NVRam.lastLongitude;
        const bool nonZero = RoundHalfAway(lat * 1000.0f) != 0.0f || RoundHalfAway(lon * 1000.0f) != 0.0f;
        const bool inRange = std::fabs(RoundHalfAway(lat)) <= 90.0f && std::fabs(RoundHalfAway(lon)) <= 180.0f;
        if (nonZero && inRange) {
            G_mapHeader.ownLat = static_cast<int32_t>(lat * 262144.0f);
            G_mapHeader.ownLon = static_cast<int32_t>(lon * 262144.0f);
        } else {
            G_mapHeader.ownLat = kMapDefaultLat;
            G_mapHeader.ownLon = kMapDefaultLon;
        }
        G_mapHeader.posSet = 1;

        MapSetLonScales(std::cos(static_cast<float>(G_mapHeader.ownLat * (1.0 / 262144.0) * 0.017453292519943295)));
        G_mapReady = 1;
        G_mapView.centreLat = G_mapHeader.ownLat;
        G_mapView.centreLon = G_mapHeader.ownLon;
        const int32_t position[2] = {G_mapHeader.ownLat, G_mapHeader.ownLon};
        MapUpdateViewBox();
        MapPopulateCache(position, &G_mapHeader, G_mapCache, G_mapVector5Deg);
        SysLog("INFO: Map Initial location: Lat:%.5f, Lon:%.5f\n", G_mapHeader.ownLat / 262144.0,
               G_mapHeader.ownLon / 262144.0);

        if (G_mapHeader.identCount > static_cast<uint32_t>(kIdentMax)) G_mapHeader.identCount = 0;
        MapBuildIdentIndex();
        MapUpdateNearest();
    } else {
        SysLog("Map File Mismatch -- file = %d, system = %d\n", static_cast<int>(G_mapHeader.version),
               static_cast<int>(kMapSystemVersion));
        G_mapFileState = G_mapHeader.version > 16 ? 2 : 1;
    }
    G_mapNonUs = (G_mapFileState == 0 && G_vectorFileState == 0 && G_terrainFileState == 0 &&
                  std::strstr(G_mapHeader.mapName, "MAPUS") == nullptr)
                         ? 1
                         : 0;

    G_mapFindCursor = 1;
    return MapLoadAirportByID(kMapDefaultAirport, &G_mapSelItem);
}

void MapTakeCardNews() {
    if (G_sdCardNews.ready == 0) return;
    G_sdCardNews.ready = 0;
    MapInit();
}

void MapLoaderReset();
void MapIdentReset();

void ResetMapDbState() {
    G_mapHeader = {};
    G_vectorHeader = {};
    G_terrainHeader = {};
    G_mapFileState = G_vectorFileState = G_terrainFileState = 3;
    G_mapReady = 0;
    G_mapNonUs = 0;
    G_mapLonScale = G_mapLonScaleInv = 262144;
    G_mapFindCursor = 0;
    g_shortReads = g_failedSeeks = 0;
    MapClearStringCaches();
    MapLoaderReset();
    MapIdentReset();
    for (int s : {kSlotMap, kSlotVector, kSlotTerrain, kSlotChart})
        if (FileIsOpen(s)) FileClose(s);
}
