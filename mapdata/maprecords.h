// The records of the map file, in the file's own layout (little-endian,
// packed), the loaded item and the square cache. The database writer
// (tools/mapdb) writes the same structures.
#pragma once
#include <cstddef>
#include <cstdint>

#include "records/mapbox.h"
#include "records/wx_station.h"

#pragma pack(push, 1)

// One square's entry of the square header index.
struct MAP_SQUARE_HDR {
    uint32_t dataOffset;   // the square's records, 0 none
    uint32_t dataOffset2;  // checked, not used
    uint8_t unused8[12];
    uint16_t numIntersections, numNavaids, numObstacles, numAirports, numAirspacePoints, numAirspacesDrawn,
            numAirspaces, numRunways, numFrequencies;
    uint16_t unused38;
    uint16_t numRemarks;
    uint16_t numSpare;
};
static_assert(sizeof(MAP_SQUARE_HDR) == 44);
static_assert(offsetof(MAP_SQUARE_HDR, numIntersections) == 20);
static_assert(offsetof(MAP_SQUARE_HDR, numFrequencies) == 36);
static_assert(offsetof(MAP_SQUARE_HDR, numRemarks) == 40);

struct MAP_AIRPORT {
    MAP_BBOX box;
    int32_t lat, lon;  // 2^-18 degree
    char ident[8];
    char name[43];
    uint16_t cityIndex, stateIndex;
    uint8_t unused71[9];
    uint8_t numFreqs, numRunways;
    uint16_t numExtra;  // bounded on load, not used by the display
    uint8_t numRemarks;
    uint16_t firstFreq, firstRemark, firstRunway;
    uint8_t unused91[4];
    uint16_t longestRunway;  // feet
    int16_t elevation;       // feet
    int16_t patternAlt;      // feet, -10000 none
    uint32_t aptFlags;
};
static_assert(sizeof(MAP_AIRPORT) == 105);
static_assert(offsetof(MAP_AIRPORT, numFreqs) == 80);
static_assert(offsetof(MAP_AIRPORT, numExtra) == 82);
static_assert(offsetof(MAP_AIRPORT, firstRunway) == 89);
static_assert(offsetof(MAP_AIRPORT, longestRunway) == 95);
static_assert(offsetof(MAP_AIRPORT, aptFlags) == 101);

// Airport flag bits.
constexpr uint32_t kAptTowered = 1u << 2;
constexpr uint32_t kAptPrivate = 1u << 3;
// Run-time marks the map's declutter writes (MapDeclutterAirports): drawn at
// the zoom (the nearest list takes only these), and inside the view.
constexpr uint32_t kAptDrawMark = 1u << 14;
constexpr uint32_t kAptInView = 1u << 15;

struct MAP_RUNWAY {
    int32_t lat1, lon1, lat2, lon2;  // thresholds, 0 none
    int16_t elev1, elev2;            // feet, -10000 the field's
    uint16_t trafficSide;
    uint8_t unused22[2];
    uint8_t nameIndex;  // designator table
    uint16_t endFeet1, endFeet2;
    uint8_t marking1, marking2;
    uint8_t ils1, ils2;
    uint16_t width, length;  // feet
    uint8_t surface;         // surface table
};
static_assert(sizeof(MAP_RUNWAY) == 38);
static_assert(offsetof(MAP_RUNWAY, nameIndex) == 24);
static_assert(offsetof(MAP_RUNWAY, width) == 33);

struct MAP_FREQ {
    uint32_t freq;
    uint16_t descIndex;  // frequency description table
    uint16_t typeIndex;  // frequency type table
    uint8_t freqClass;
};
static_assert(sizeof(MAP_FREQ) == 9);

struct MAP_REMARK {
    uint8_t unused0;
    uint32_t stringIndex;  // remark string index
};
static_assert(sizeof(MAP_REMARK) == 5);

struct MAP_NAVAID {
    int32_t lat, lon;
    uint32_t typeBits;  // 0 VOR, 1 DME, 2 TACAN, 3 fan marker, 4 NDB, 5 other
    char ident[8];
    char name[34];
    int16_t elevation;
    uint32_t freq;
};
static_assert(sizeof(MAP_NAVAID) == 60);
static_assert(offsetof(MAP_NAVAID, elevation) == 54);

struct MAP_INTERSECTION {
    int32_t lat, lon;
    uint32_t layerBits;
    char ident[13];
    uint8_t typeBits;
};
static_assert(sizeof(MAP_INTERSECTION) == 26);

struct MAP_OBSTACLE {
    int32_t lat, lon;
    uint8_t unused8[8];
    uint16_t height;    // feet above ground
    int16_t elevation;  // top, feet above sea level
    uint8_t unused20;
};
static_assert(sizeof(MAP_OBSTACLE) == 21);

struct MAP_AIRSPACE {
    MAP_BBOX box;
    int16_t floor, ceiling;
    char cls;
    uint8_t label1, label2;
    uint16_t firstPoint, numPoints;
};
static_assert(sizeof(MAP_AIRSPACE) == 19);

struct MAP_AIRSPACE_POINT {
    int32_t lat, lon;
    int32_t a1, a2;
    int32_t radius;
    uint8_t kindBits, colourBits;
};
static_assert(sizeof(MAP_AIRSPACE_POINT) == 22);

// One entry of the sorted identifier list.
struct MAP_IDENT {
    char ident[8];
    uint8_t kindByte;
    uint32_t recordOffset;
};
static_assert(sizeof(MAP_IDENT) == 13);

// One remark string index entry.
struct MAP_REMARK_INDEX {
    uint32_t offset;
    uint16_t length;
};
static_assert(sizeof(MAP_REMARK_INDEX) == 6);

// A contour record of the vector data.
struct MAP_CONTOUR {
    MAP_BBOX box;
    uint16_t numPoints;
    uint16_t flags;
    uint8_t unused12[2];
};
static_assert(sizeof(MAP_CONTOUR) == 14);

// One vector square index entry.
struct VECTOR_INDEX {
    uint32_t dataOffset;
    uint8_t unused4[4];
    uint16_t fineContours;
    uint32_t finePoints;
    uint16_t coarseContours;
    uint32_t coarsePoints;
};
static_assert(sizeof(VECTOR_INDEX) == 20);
#pragma pack(pop)

// Table sizes (entry length, entries).
constexpr int kRunwayNameLen = 10, kRunwayNameCount = 200;
constexpr int kMarkingNameLen = 6, kMarkingNameCount = 10;
constexpr int kIlsNameLen = 11, kIlsNameCount = 16;
constexpr int kSurfaceNameLen = 13, kSurfaceNameCount = 200;
constexpr int kFreqTypeLen = 50, kFreqTypeCount = 500;
constexpr int kFreqNameLen = 40, kFreqNameCount = 15000;
constexpr int kCityNameLen = 17, kCityNameCount = 32000;
constexpr int kStateNameLen = 4, kStateNameCount = 500;
constexpr int kRemarkTextLen = 310;
constexpr int kIdentMax = 80000;

// Per-airport room of a loaded item.
constexpr int kItemRunways = 20, kItemFreqs = 100, kItemRemarks = 70;

// One loaded object.
struct MAP_ITEM {
    int32_t itemKind;  // 1 airport, 2 navaid, 3 intersection, 0 none
    int32_t airportLoaded;
    MAP_AIRPORT airport;
    int32_t runwaysLoaded;
    MAP_RUNWAY runways[kItemRunways];
    int32_t freqsLoaded;
    MAP_FREQ freqs[kItemFreqs];
    int32_t remarksLoaded;
    MAP_REMARK remarks[kItemRemarks];
    METAR_RECORD metar;   // the airport's METAR, decoded for its information page
    WX_STATION_REC taf;   // its TAF line
    int32_t intersectionLoaded;
    MAP_INTERSECTION intersection;
    int32_t navaidLoaded;
    MAP_NAVAID navaid;
};

// The square of a position: whole degrees toward zero, one less when the
// coordinate (2^-18 degree) is negative.
inline int32_t MapSquareKey(int32_t coord) {
    const int32_t deg = coord / 262144;
    return coord < 0 ? deg - 1 : deg;
}

// The identifier of an item's object (airport, navaid or intersection),
// always terminated; empty when nothing is loaded.
void MapItemIdent(const MAP_ITEM* item, char out[9]);
// Its position (2^-18 degree); 0/0 when nothing is loaded.
void MapItemPosition(const MAP_ITEM* item, int32_t* lat, int32_t* lon);

// Room of a square cache slot.
constexpr int kSqIntersections = 350, kSqNavaids = 20, kSqAirports = 300, kSqRunways = 500, kSqObstacles = 3500,
              kSqAirspaces = 100, kSqAirspacePoints = 2500, kSqFreqs = 200, kSqRemarks = 800;
constexpr int kVectorPoints = 86000, kVectorContours = 6700;

struct MAP_POINT {
    int32_t lat, lon;
};

struct VECTOR_BLOCK {
    uint32_t numPoints;
    uint32_t numContours;
    MAP_POINT points[kVectorPoints];
    MAP_CONTOUR contours[kVectorContours];
};

// One slot of the square cache.
struct MAP_SQUARE {
    int32_t lonKey, latKey;
    int32_t airportOrder[kSqAirports];
    int32_t obstacleOrder[kSqObstacles];
    int32_t airportDist[kSqAirports];
    int32_t obstacleDist[kSqObstacles];
    uint32_t numIntersections;
    MAP_INTERSECTION intersections[kSqIntersections];
    uint32_t numNavaids;
    MAP_NAVAID navaids[kSqNavaids];
    uint32_t numAirports;
    MAP_AIRPORT airports[kSqAirports];
    uint32_t numRunways;
    MAP_RUNWAY runways[kSqRunways];
    uint32_t numObstacles;
    MAP_OBSTACLE obstacles[kSqObstacles];
    uint32_t numAirspacesDrawn;
    uint32_t numAirspaces;
    MAP_AIRSPACE airspaces[kSqAirspaces];
    uint32_t numAirspacePoints;
    MAP_AIRSPACE_POINT airspacePoints[kSqAirspacePoints];
    uint32_t numFreqs;
    MAP_FREQ freqs[kSqFreqs];
    uint32_t numRemarks;
    MAP_REMARK remarks[kSqRemarks];
    VECTOR_BLOCK vector;
    MAP_BBOX vectorBox;
    MAP_BBOX obstacleBox;
};

// The 5 x 5 squares around the map position: slot 5 i + j for longitude index
// i (0 west) and latitude index j (0 south).
constexpr int kMapCacheSlots = 25;
extern MAP_SQUARE G_mapCache[kMapCacheSlots];

// Boxes (positions are latitude, longitude pairs in 2^-18 degree): each
// coordinate as degrees x 180, truncated.
inline int16_t MapBoxCoord(int32_t c) { return static_cast<int16_t>(static_cast<int64_t>(c) * 180 / 262144); }
inline void MapBoxFromPoints(MAP_BBOX* box, const MAP_POINT* p1, const MAP_POINT* p2) {
    const int16_t la1 = MapBoxCoord(p1->lat), la2 = MapBoxCoord(p2->lat);
    const int16_t lo1 = MapBoxCoord(p1->lon), lo2 = MapBoxCoord(p2->lon);
    box->latMin = la1 < la2 ? la1 : la2;
    box->latMax = la1 < la2 ? la2 : la1;
    box->lonMin = lo1 < lo2 ? lo1 : lo2;
    box->lonMax = lo1 < lo2 ? lo2 : lo1;
}
// Widens the box to hold the position.
inline void MapBoxAddPoint(MAP_BBOX* box, const MAP_POINT* p) {
    const int16_t la = MapBoxCoord(p->lat), lo = MapBoxCoord(p->lon);
    if (la < box->latMin) box->latMin = la;
    else if (la > box->latMax) box->latMax = la;
    if (lo < box->lonMin) box->lonMin = lo;
    else if (lo > box->lonMax) box->lonMax = lo;
}
// Widens the box to the union of both.
inline void MapBoxMerge(MAP_BBOX* box, const MAP_BBOX* o) {
    if (o->lonMin < box->lonMin) box->lonMin = o->lonMin;
    if (o->latMin < box->latMin) box->latMin = o->latMin;
    if (o->lonMax > box->lonMax) box->lonMax = o->lonMax;
    if (o->latMax > box->latMax) box->latMax = o->latMax;
}
// The box of a square's obstacles (empty without).
inline void MapObstacleBox(MAP_BBOX* box, const MAP_OBSTACLE* obstacles, uint32_t count) {
    *box = MAP_BBOX{};
    for (uint32_t i = 0; i < count; ++i) {
        const MAP_POINT p{obstacles[i].lat, obstacles[i].lon};
        if (i == 0) MapBoxFromPoints(box, &p, &p);
        else MapBoxAddPoint(box, &p);
    }
}
