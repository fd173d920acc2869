// The square and record loaders of the map file and its string tables. Every
// count, index and offset read from the file is held against its bound before
// it is used: the file comes from the card.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/syslog.h"
#include "mapdata/mapdb.h"
#include "mapdata/geometry.h"
#include "mapdata/mapqueue.h"
#include "records/nav.h"

MAP_SQUARE G_mapCache[kMapCacheSlots];
char G_mapRunwayNames[kRunwayNameCount][kRunwayNameLen];
char G_mapMarkingNames[kMarkingNameCount][kMarkingNameLen];
char G_mapIlsNames[kIlsNameCount][kIlsNameLen];
char G_mapSurfaceNames[kSurfaceNameCount][kSurfaceNameLen];
char G_mapFreqTypes[kFreqTypeCount][kFreqTypeLen];
char G_mapFreqNames[kFreqNameCount][kFreqNameLen];
char G_mapCityName[kCityNameLen + 1];
char G_mapStateName[kStateNameLen + 1];

namespace {

// The airport and airspace checks of a square load share one counter: five
// lines per run.
int32_t g_squareErrors = 0;

void SquareError(const char* fmt, int value = 0) __attribute__((format(printf, 1, 0)));
void SquareError(const char* fmt, int value) {
    if (g_squareErrors <= 4) SysLog(fmt, value);
    ++g_squareErrors;
}

bool MapUsable() { return G_mapFileState == 0 && FileIsOpen(kSlotMap); }

// A record of size bytes at offset lies wholly inside the map file.
bool InFile(uint64_t offset, uint64_t size) {
    const int64_t fileSize = MapFileSize();
    return fileSize >= 0 && offset + size <= static_cast<uint64_t>(fileSize);
}

// Counts of the square header: one above the bound is replaced by 0.
uint16_t Bound(uint16_t count, uint16_t max) { return count > max ? 0 : count; }

}  // namespace

void MapLoaderReset() {
    g_squareErrors = 0;
    std::memset(G_mapFreqTypes, 0, sizeof G_mapFreqTypes);
    std::memset(G_mapFreqNames, 0, sizeof G_mapFreqNames);
    G_mapCityName[0] = G_mapStateName[0] = '\0';
    for (MAP_SQUARE& s : G_mapCache) {
        s.lonKey = s.latKey = 0;
        s.numIntersections = s.numNavaids = s.numAirports = s.numRunways = s.numObstacles = 0;
        s.numAirspacesDrawn = s.numAirspaces = s.numAirspacePoints = s.numFreqs = s.numRemarks = 0;
        s.vector.numPoints = s.vector.numContours = 0;
    }
}

void MapClearStringCaches() {
    std::memset(G_mapRunwayNames, 0, sizeof G_mapRunwayNames);
    std::memset(G_mapMarkingNames, 0, sizeof G_mapMarkingNames);
    std::memset(G_mapIlsNames, 0, sizeof G_mapIlsNames);
    std::memset(G_mapSurfaceNames, 0, sizeof G_mapSurfaceNames);
}

// ---- squares ----

int MapLoadSquareHeader(int32_t lon, int32_t lat, const MAP_HEADER* header, MAP_SQUARE_HDR* out) {
    if (header == nullptr || out == nullptr) {
        SysLog("WARNING: Zero pointer passed to MapLoadSquare()\n");
        return 0;
    }
    *out = MAP_SQUARE_HDR{};
    const int32_t offset = MapSquareOffset(lon, lat, header);
    if (offset < 0 || !MapUsable()) return 0;
    const int64_t fileSize = MapFileSize();
    if (fileSize < 0) return 0;  // no size: the offsets cannot be checked
    if (!MapSeekRead(kSlotMap, header->squareIndex + static_cast<uint32_t>(offset), sizeof *out, out)) return 0;
    out->numIntersections = Bound(out->numIntersections, 349);
    out->numNavaids = Bound(out->numNavaids, 19);
    out->numObstacles = Bound(out->numObstacles, 3499);
    out->numAirports = Bound(out->numAirports, 299);
    out->numAirspacePoints = Bound(out->numAirspacePoints, 2499);
    out->numAirspacesDrawn = Bound(out->numAirspacesDrawn, 99);
    out->numAirspaces = Bound(out->numAirspaces, 99);
    out->numRunways = Bound(out->numRunways, 499);
    out->numFrequencies = Bound(out->numFrequencies, 199);
    out->numRemarks = Bound(out->numRemarks, 799);
    out->numSpare = Bound(out->numSpare, 45999);
    if (out->dataOffset >= fileSize) out->dataOffset = 0;
    if (out->dataOffset2 >= fileSize) out->dataOffset2 = 0;
    return 1;
}

namespace {
// Reads count records of size bytes into dest; the count is 0 when it fails.
template <typename T>
void ReadList(uint32_t* count, T* dest) {
    if (*count == 0) return;
    const uint32_t bytes = *count * static_cast<uint32_t>(sizeof(T));
    if (MapReadFile(kSlotMap, bytes, dest) != bytes) *count = 0;
}

// The count check of one airport field: a bound per airport and one on the
// running sum of the square.
template <typename F>
void CheckCount(F* field, uint32_t max, uint32_t* sum, uint32_t sumMax, const char* line, const char* sumLine) {
    if (*field > max) {
        *field = 0;
        SquareError(line);
    }
    *sum += *field;
    if (*sum > sumMax) {
        *field = 0;
        SquareError(sumLine);
    }
}
}  // namespace

int MapLoadSquare(int32_t lon, int32_t lat, const MAP_HEADER* header, MAP_SQUARE* slot,
                  const MAP_SQUARE_HDR* sh) {
    if (header == nullptr || slot == nullptr || sh == nullptr) {
        SysLog("WARNING: Zero pointer passed to MapLoadSquare()\n");
        return 0;
    }
    if (!MapUsable()) return 0;
    slot->lonKey = lon;
    slot->latKey = lat;
    // The bounds of the header load hold again here: the header may come from elsewhere.
    slot->numNavaids = std::min<uint32_t>(sh->numNavaids, kSqNavaids - 1);
    slot->numIntersections = std::min<uint32_t>(sh->numIntersections, kSqIntersections - 1);
    slot->numAirports = std::min<uint32_t>(sh->numAirports, kSqAirports - 1);
    slot->numObstacles = std::min<uint32_t>(sh->numObstacles, kSqObstacles - 1);
    slot->numAirspaces = std::min<uint32_t>(sh->numAirspaces, kSqAirspaces - 1);
    slot->numAirspacesDrawn = std::min<uint32_t>(sh->numAirspacesDrawn, kSqAirspaces - 1);
    slot->numAirspacePoints = std::min<uint32_t>(sh->numAirspacePoints, kSqAirspacePoints - 1);
    slot->numRunways = std::min<uint32_t>(sh->numRunways, kSqRunways - 1);
    slot->numFreqs = std::min<uint32_t>(sh->numFrequencies, kSqFreqs - 1);
    slot->numRemarks = std::min<uint32_t>(sh->numRemarks, kSqRemarks - 1);

    if (sh->dataOffset == 0 || !MapSeekFile(kSlotMap, sh->dataOffset)) {
        slot->numNavaids = slot->numIntersections = slot->numAirports = slot->numObstacles = 0;
        slot->numAirspaces = slot->numAirspacesDrawn = slot->numAirspacePoints = 0;
        slot->numRunways = slot->numFreqs = slot->numRemarks = 0;
    } else {
        ReadList(&slot->numNavaids, slot->navaids);
        ReadList(&slot->numIntersections, slot->intersections);
        ReadList(&slot->numAirports, slot->airports);
        uint32_t freqSum = 0, runwaySum = 0, extraSum = 0, remarkSum = 0;
        for (uint32_t i = 0; i < slot->numAirports; ++i) {
            MAP_AIRPORT& a = slot->airports[i];
            CheckCount(&a.numFreqs, 100, &freqSum, 200, "MAP IO: afoob\n", "MAP IO: tafoob\n");
            CheckCount(&a.numRunways, 20, &runwaySum, 500, "MAP IO: aroob\n", "MAP IO: taroob\n");
            uint16_t extra = a.numExtra;
            CheckCount(&extra, 500, &extraSum, 100, "MAP IO: aaoob\n", "MAP IO: taaoob\n");
            a.numExtra = extra;
            CheckCount(&a.numRemarks, 70, &remarkSum, 800, "MAP IO: aroob\n", "MAP IO: taroob\n");
        }
        ReadList(&slot->numRunways, slot->runways);
        ReadList(&slot->numAirspaces, slot->airspaces);
        uint32_t pointSum = 0;
        for (uint32_t i = 0; i < slot->numAirspaces; ++i) {
            MAP_AIRSPACE& s = slot->airspaces[i];
            if (s.numPoints > 400) {
                SquareError("MAP IO: asoob(%d)\n", s.numPoints);
                s.numPoints = 0;
            }
            pointSum += s.numPoints;
            if (pointSum > 2500) {
                s.numPoints = 0;
                SquareError("MAP IO: tasoob(%d)\n", static_cast<int>(pointSum));
            }
        }
        ReadList(&slot->numAirspacePoints, slot->airspacePoints);
        ReadList(&slot->numObstacles, slot->obstacles);
        ReadList(&slot->numRemarks, slot->remarks);
        ReadList(&slot->numFreqs, slot->freqs);
    }
    MapObstacleBox(&slot->obstacleBox, slot->obstacles, slot->numObstacles);
    for (int32_t i = 0; i < kSqAirports; ++i) slot->airportOrder[i] = i;
    for (int32_t i = 0; i < kSqObstacles; ++i) slot->obstacleOrder[i] = i;
    return 1;
}

// ---- objects by identifier-list index ----

namespace {
// The checks shared by the three loaders; the entry when its record can be read.
const MAP_IDENT* EntryFor(int32_t index, MAP_ITEM* item, const char* name, int kind) {
    if (item == nullptr) {
        SysLog("WARNING: Zero pointer passed to %s()\n", name);
        return nullptr;
    }
    std::memset(item, 0, sizeof *item);
    if (index < 0 || index > kIdentMax - 1) {
        SysLog("WARNING: Bad Index passed to %s()\n", name);
        return nullptr;
    }
    if (!MapUsable() || static_cast<uint32_t>(index) >= G_mapHeader.identCount) return nullptr;
    const MAP_IDENT* e = &G_mapIdentList[index];
    const int32_t k = MapIdentKind(e->kindByte);
    if (kind == 1 ? (k != 1 && k != 4) : k != kind) return nullptr;
    return e;
}
}  // namespace

int MapLoadAirport(int32_t index, MAP_ITEM* item) {
    const MAP_IDENT* e = EntryFor(index, item, "MapLoadAirport", 1);
    if (e == nullptr) return 0;
    if (!InFile(e->recordOffset, sizeof item->airport) ||
        !MapSeekRead(kSlotMap, e->recordOffset, sizeof item->airport, &item->airport)) {
        std::memset(&item->airport, 0, sizeof item->airport);
        SysLog("MAP IO: bal id = %d\n", static_cast<int>(index));
        return 0;
    }
    item->itemKind = 1;
    item->airportLoaded = 1;
    return 1;
}

int MapLoadNavaid(int32_t index, MAP_ITEM* item) {
    const MAP_IDENT* e = EntryFor(index, item, "MapLoadNavaid", 2);
    if (e == nullptr) return 0;
    if (!InFile(e->recordOffset, sizeof item->navaid) ||
        !MapSeekRead(kSlotMap, e->recordOffset, sizeof item->navaid, &item->navaid)) {
        std::memset(&item->navaid, 0, sizeof item->navaid);
        SysLog("MAP IO: bnl id = %d\n", static_cast<int>(index));
        return 0;
    }
    item->itemKind = 2;
    item->navaidLoaded = 1;
    return 1;
}

int MapLoadIntersection(int32_t index, MAP_ITEM* item) {
    const MAP_IDENT* e = EntryFor(index, item, "MapLoadIntersection", 3);
    if (e == nullptr) return 0;
    if (!InFile(e->recordOffset, sizeof item->intersection) ||
        !MapSeekRead(kSlotMap, e->recordOffset, sizeof item->intersection, &item->intersection)) {
        std::memset(&item->intersection, 0, sizeof item->intersection);
        SysLog("MAP IO: bnl id = %d\n", static_cast<int>(index));
        return 0;
    }
    item->itemKind = 3;
    item->intersectionLoaded = 1;
    return 1;
}

int MapLoadAirportByID(const char* ident, MAP_ITEM* item) {
    if (ident == nullptr || item == nullptr) {
        SysLog("WARNING: Zero pointer passed to MapLoadAirportByID()\n");
        return 0;
    }
    char text[9] = {};
    std::strncpy(text, ident, 8);
    std::memset(item, 0, sizeof *item);
    const int32_t index = MapFindIdent(text);
    if (index < 0) return 0;
    const int32_t kind = MapIdentKind(G_mapIdentList[index].kindByte);
    if (kind != 1 && kind != 4) return 0;
    // The loader's own result: a failed record read is not an airport.
    return MapLoadAirport(index, item);
}

int MapLoadById(const char* ident, MAP_ITEM* item) {
    if (ident == nullptr || item == nullptr) {
        SysLog("WARNING: Zero pointer passed to MapLoadById()\n");
        return -1;
    }
    char text[9] = {};
    std::strncpy(text, ident, 8);
    std::memset(item, 0, sizeof *item);
    const int32_t index = MapFindIdent(text);
    if (index < 0) return -1;
    const uint8_t raw = G_mapIdentList[index].kindByte;
    int ok = 0;
    switch (MapIdentKind(raw)) {
        case 1: ok = MapLoadAirport(index, item); break;
        case 2: ok = MapLoadNavaid(index, item); break;
        case 3: ok = MapLoadIntersection(index, item); break;
        default: break;
    }
    return ok ? raw : -1;
}

int MapLoadAirportFromSquare(MAP_ITEM* item, const MAP_SQUARE* slot, int32_t index) {
    if (item == nullptr || slot == nullptr) {
        SysLog("WARNING: Zero pointer passed to MapLoadAirportFromSquare()\n");
        return 0;
    }
    if (index < 0 || index > kSqAirports - 1) {
        SysLog("WARNING: invalid index passed to MapLoadAirportFromSquare()\n");
        return 0;
    }
    std::memset(item, 0, sizeof *item);
    item->itemKind = 1;
    item->airport = slot->airports[index];
    item->airportLoaded = 1;
    MAP_AIRPORT& a = item->airport;
    // Copy as far as the slot holds the lists and the item has room.
    auto copy = [](auto* dest, uint32_t room, const auto* src, uint32_t have, uint32_t first, uint32_t count) {
        uint32_t n = 0;
        for (; n < count && n < room && first + n < have; ++n) dest[n] = src[first + n];
        return n;
    };
    a.numRunways = static_cast<uint8_t>(
            copy(item->runways, kItemRunways, slot->runways, slot->numRunways, a.firstRunway, a.numRunways));
    a.numFreqs = static_cast<uint8_t>(
            copy(item->freqs, kItemFreqs, slot->freqs, slot->numFreqs, a.firstFreq, a.numFreqs));
    a.numRemarks = static_cast<uint8_t>(
            copy(item->remarks, kItemRemarks, slot->remarks, slot->numRemarks, a.firstRemark, a.numRemarks));
    item->runwaysLoaded = a.numRunways != 0;
    item->freqsLoaded = a.numFreqs != 0;
    item->remarksLoaded = a.numRemarks != 0;
    return 1;
}

// ---- an airport's runways, frequencies and remarks from the file ----

namespace {
enum SubKind { kRunways, kFreqs, kRemarks };

void LoadSub(MAP_ITEM* item, const MAP_HEADER* header, SubKind kind, const char* name) {
    if (item == nullptr || header == nullptr) {
        SysLog("WARNING: Zero pointer passed to %s()\n", name);
        return;
    }
    MAP_AIRPORT& a = item->airport;
    void* dest;
    uint32_t size, maxCount, first;
    uint8_t* count;
    int32_t* loaded;
    switch (kind) {
        case kRunways:
            dest = item->runways, size = sizeof(MAP_RUNWAY), maxCount = 19, count = &a.numRunways;
            first = a.firstRunway, loaded = &item->runwaysLoaded;
            std::memset(item->runways, 0, sizeof item->runways);
            break;
        case kFreqs:
            dest = item->freqs, size = sizeof(MAP_FREQ), maxCount = 99, count = &a.numFreqs;
            first = a.firstFreq, loaded = &item->freqsLoaded;
            std::memset(item->freqs, 0, sizeof item->freqs);
            break;
        default:
            dest = item->remarks, size = sizeof(MAP_REMARK), maxCount = 69, count = &a.numRemarks;
            first = a.firstRemark, loaded = &item->remarksLoaded;
            std::memset(item->remarks, 0, sizeof item->remarks);
            break;
    }
    *loaded = 0;
    if (!MapUsable()) return;
    MAP_SQUARE_HDR sh;
    if (*count < 1 || *count > maxCount || !MapLoadSquareHeader(MapSquareKey(a.lon), MapSquareKey(a.lat), header, &sh)) {
        *count = 0;
        return;
    }
    // The airport's own entries lie within its square's list.
    const uint32_t listCount = kind == kRunways ? sh.numRunways : kind == kFreqs ? sh.numFrequencies : sh.numRemarks;
    if (first + *count > listCount || sh.dataOffset == 0) {
        *count = 0;
        return;
    }
    uint64_t offset = static_cast<uint64_t>(sh.dataOffset) + sh.numNavaids * 60ull + sh.numIntersections * 26ull +
                      sh.numAirports * 105ull;
    if (kind == kRunways) {
        offset += first * 38ull;
    } else {
        offset += sh.numRunways * 38ull + sh.numAirspaces * 19ull + sh.numAirspacePoints * 22ull +
                  sh.numObstacles * 21ull;
        offset += kind == kRemarks ? first * 5ull : sh.numRemarks * 5ull + first * 9ull;
    }
    const uint32_t bytes = *count * size;
    if (!InFile(offset, bytes) || !MapSeekFile(kSlotMap, static_cast<uint32_t>(offset))) {
        *count = 0;
        return;
    }
    if (MapReadFile(kSlotMap, bytes, dest) == bytes) *loaded = 1;
}
}  // namespace

void MapLoadRunways(MAP_ITEM* item, const MAP_HEADER* header) { LoadSub(item, header, kRunways, "MapLoadRunways"); }
void MapLoadFrequencies(MAP_ITEM* item, const MAP_HEADER* header) {
    LoadSub(item, header, kFreqs, "MapLoadFrequencies");
}
void MapLoadRemarks(MAP_ITEM* item, const MAP_HEADER* header) { LoadSub(item, header, kRemarks, "MapLoadRemarks"); }

void MapLoadRemarkStrings(const MAP_ITEM* item, char* buffer) {
    if (item == nullptr || buffer == nullptr) {
        SysLog("WARNING: Zero pointer passed to MapLoadRemarkStrings()\n");
        return;
    }
    if (!MapUsable()) return;
    const uint32_t count = item->airport.numRemarks;
    if (!item->airportLoaded || !item->remarksLoaded || count > kItemRemarks) {
        SysLog("MAP IO: norfab --> %d, airport:%d, remarks:%d\n", static_cast<int>(count),
               static_cast<int>(item->airportLoaded), static_cast<int>(item->remarksLoaded));
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        char* text = buffer + i * kRemarkTextLen;
        MAP_REMARK_INDEX entry;
        const uint64_t at = G_mapHeader.remarkIndexTable + item->remarks[i].stringIndex * 6ull;
        if (!InFile(at, sizeof entry) || !MapSeekRead(kSlotMap, static_cast<uint32_t>(at), sizeof entry, &entry))
            entry = MAP_REMARK_INDEX{};
        if (entry.length > kRemarkTextLen) {
            text[0] = '\0';
            break;
        }
        MapSeekRead(kSlotMap, entry.offset, entry.length, text);
        // A 310-byte 70th text ends in the buffer's last byte, kept for it.
        text[entry.length] = '\0';
    }
}

int MapNavaidSymbol(const MAP_NAVAID* n) {
    if (n == nullptr) return -1;
    if (n->typeBits & 4) return 11;
    if (n->typeBits & 2) return 12;
    if (n->typeBits & 1) return 10;
    if (n->typeBits & 16) return 17;
    return -1;
}

// ---- string tables ----

namespace {
void MapLoadString(char* cache, int32_t index, int32_t count, int32_t length, uint32_t table) {
    if (index < 0 || index >= count) {
        SysLog("WARNING: Bad Index passed to MapLoadString\n");
        return;
    }
    char* entry = cache + static_cast<size_t>(index) * length;
    if (entry[0] != '\0') return;
    if (!MapUsable()) return;
    MapSeekRead(kSlotMap, table + static_cast<uint32_t>(index) * length, length, entry);
    entry[length - 1] = '\0';
    if (entry[0] == '\0') {
        std::memset(entry, 0, length);
        entry[0] = ' ';
    }
}

void MapLoadOneString(char* buffer, int32_t index, int32_t count, int32_t length, uint32_t table) {
    std::memset(buffer, 0, length + 1);
    if (index < 0 || index >= count) {
        SysLog("WARNING: Bad Index passed to MapLoadOneString\n");
        return;
    }
    if (!MapUsable()) return;
    MapSeekRead(kSlotMap, table + static_cast<uint32_t>(index) * length, length, buffer);
}
}  // namespace

void MapLoadRunwayName(int32_t i) {
    MapLoadString(&G_mapRunwayNames[0][0], i, kRunwayNameCount, kRunwayNameLen, G_mapHeader.runwayNameTable);
}
void MapLoadMarkingName(int32_t i) {
    MapLoadString(&G_mapMarkingNames[0][0], i, kMarkingNameCount, kMarkingNameLen, G_mapHeader.markingTable);
}
void MapLoadIlsName(int32_t i) {
    MapLoadString(&G_mapIlsNames[0][0], i, kIlsNameCount, kIlsNameLen, G_mapHeader.ilsTable);
}
void MapLoadSurfaceName(int32_t i) {
    MapLoadString(&G_mapSurfaceNames[0][0], i, kSurfaceNameCount, kSurfaceNameLen, G_mapHeader.surfaceTable);
}
void MapLoadFreqType(int32_t i) {
    MapLoadString(&G_mapFreqTypes[0][0], i, kFreqTypeCount, kFreqTypeLen, G_mapHeader.freqTypeTable);
}
void MapLoadFreqName(int32_t i) {
    MapLoadString(&G_mapFreqNames[0][0], i, kFreqNameCount, kFreqNameLen, G_mapHeader.freqNameTable);
}
void MapLoadCityName(int32_t i) {
    MapLoadOneString(G_mapCityName, i, kCityNameCount, kCityNameLen, G_mapHeader.cityTable);
}
void MapLoadStateName(int32_t i) {
    MapLoadOneString(G_mapStateName, i, kStateNameCount, kStateNameLen, G_mapHeader.stateTable);
}

// ---- items ----

void MapItemIdent(const MAP_ITEM* item, char out[9]) {
    out[0] = '\0';
    if (item == nullptr) return;
    const char* src = nullptr;
    size_t n = 8;
    if (item->itemKind == 1) src = item->airport.ident;
    else if (item->itemKind == 2) src = item->navaid.ident, n = 5;
    else if (item->itemKind == 3) src = item->intersection.ident, n = 6;
    if (src == nullptr) return;
    size_t i = 0;
    for (; i < n && src[i] != '\0'; ++i) out[i] = src[i];
    out[i] = '\0';
}

void MapItemPosition(const MAP_ITEM* item, int32_t* lat, int32_t* lon) {
    *lat = *lon = 0;
    if (item == nullptr) return;
    if (item->itemKind == 1) *lat = item->airport.lat, *lon = item->airport.lon;
    else if (item->itemKind == 2) *lat = item->navaid.lat, *lon = item->navaid.lon;
    else if (item->itemKind == 3) *lat = item->intersection.lat, *lon = item->intersection.lon;
}

// ---- runways synthetic vision can draw ----

int SVN_RunwayDrawable(const MAP_RUNWAY* runway) {
    if (runway == nullptr) return 0;
    const MAP_RUNWAY& r = *runway;
    return r.lat1 != 0 && r.lon1 != 0 && r.lat2 != 0 && r.lon2 != 0 && (r.lat1 != r.lat2 || r.lon1 != r.lon2) ? 1 : 0;
}

int SVN_RunwaysViewable(const MAP_ITEM* item) {
    if (item == nullptr) {
        SysLog("WARNING: Zero pointer passed to SVN_RunwaysViewable()\n");
        return 0;
    }
    if (item->airportLoaded == 0 || item->airport.numRunways == 0) return 0;
    const int n = std::min<int>(item->airport.numRunways, kItemRunways);
    for (int i = 0; i < n; ++i)
        if (SVN_RunwayDrawable(&item->runways[i])) return 1;
    return 0;
}

// ---- airports of a route ----

int MapLoadRunwayWaypoint(const char* name, const int32_t* position, MAP_ITEM* item) {
    if (name == nullptr || position == nullptr || item == nullptr) {
        SysLog("WARNING: Zero pointer passed to MapLoadRunwayWaypoint()\n");
        return -1;
    }
    const int r = MapLoadById(name, item);
    if (r != -1) return r == 1 ? 1 : -1;
    if (name[0] != 'R' || name[1] != 'W' || name[2] < '0' || name[2] > '9') return -1;
    char wanted[8] = {};
    std::strncpy(wanted, name + 2, sizeof wanted - 1);
    GRID_BOX box;
    GridBoxAroundPoint(&box, position, 1.0f);
    for (int32_t s = 0; s < kMapCacheSlots; ++s) {
        const MAP_SQUARE& slot = G_mapCache[s];
        const uint32_t airports = slot.numAirports < kSqAirports ? slot.numAirports : kSqAirports;
        for (uint32_t a = 0; a < airports; ++a) {
            const MAP_AIRPORT& apt = slot.airports[a];
            const int32_t aptPos[2] = {apt.lat, apt.lon};
            GRID_BOX aptBox;
            GridBoxAroundPoint(&aptBox, aptPos, 1.0f);
            if (GridBoxesDisjoint(&box, &aptBox) || apt.numRunways == 0) continue;
            for (uint32_t k = 0; k < apt.numRunways; ++k) {
                const uint32_t w = static_cast<uint32_t>(apt.firstRunway) + k;
                if (w >= slot.numRunways || w >= static_cast<uint32_t>(kSqRunways)) break;
                const uint8_t nameIndex = slot.runways[w].nameIndex;
                MapLoadRunwayName(nameIndex);
                if (nameIndex >= kRunwayNameCount) continue;
                char designator[kRunwayNameLen + 1] = {};
                std::memcpy(designator, G_mapRunwayNames[nameIndex], kRunwayNameLen);
                if (std::strstr(designator, wanted) == nullptr) continue;
                MapLoadAirportFromSquare(item, &slot, static_cast<int32_t>(a));
                char ident[9];
                MapCopyIdent(ident, apt.ident);
                SysLog("DEBUG: Map Load %s found %s\n", name, ident);
                return 1;
            }
        }
    }
    return -1;
}

int MapLoadRoutedAirport(int32_t navSource, MAP_ITEM* item) {
    if (item == nullptr) {
        SysLog("WARNING: Zero pointer passed to MapLoadRoutedAirport()\n");
        return 0;
    }
    if (navSource >= 0 && navSource < static_cast<int32_t>(sizeof G_Nav.src / sizeof G_Nav.src[0])) {
        const NAV_SOURCE& src = *NavSource(navSource);
        const int count = src.routeCount < 15 ? src.routeCount : 15;
        for (int i = 0; i < count; ++i) {
            const ROUTE_POINT& p = src.route[i];
            if ((p.flags & 1) == 0) continue;
            char ident[7] = {};
            std::memcpy(ident, p.id, 6);
            const float lat = p.lat, lon = p.lon;
            if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0f || std::fabs(lon) > 180.0f) continue;
            const int32_t position[2] = {static_cast<int32_t>(lat * 262144.0f), static_cast<int32_t>(lon * 262144.0f)};
            if (MapLoadRunwayWaypoint(ident, position, item) == 1) {
                char apt[9];
                MapCopyIdent(apt, item->airport.ident);
                SysLog("INFO: Direct To: Found %s in flight Plan loading Airport:%s\n", ident, apt);
                return 1;
            }
        }
    }
    SysLog("INFO: Direct To: Unable to find Airport or RW in flight plan\n");
    return 0;
}

int MapLoadAirportFromFltPlan(MAP_ITEM* item, int32_t navSource) {
    if (item == nullptr) {
        SysLog("WARNING: Zero pointer passed to MapLoadAirportFromFltPlan()\n");
        return 0;
    }
    // The destination: the route's last waypoint (flag bit 2).
    if (navSource >= 0 && navSource < static_cast<int32_t>(sizeof G_Nav.src / sizeof G_Nav.src[0])) {
        const NAV_SOURCE& src = *NavSource(navSource);
        const int count = src.routeCount < 15 ? src.routeCount : 15;
        for (int i = 0; i < count; ++i) {
            if ((src.route[i].flags & 4) == 0) continue;
            char ident[7] = {};
            std::memcpy(ident, src.route[i].id, 6);
            const int32_t e = MapFindIdent(ident);
            if (e >= 0 && MapIdentKind(G_mapIdentList[e].kindByte) == 1) return MapLoadAirport(e, item);
            break;
        }
    }
    return MapLoadRoutedAirport(navSource, item);
}
