// The map database writer: map files (versions 16 and 15), the vector file
// (version 3) and the terrain file (version 4) in the layout the display reads
// (mapdata/maprecords.h, mapdata/mapheader.h), and the import of the OurAirports CSV
// files into its input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/mapheader.h"
#include "mapdata/maprecords.h"

namespace mapdb {

struct Airport {
    MAP_AIRPORT rec{};  // its first-index and count fields are set by the writer
    std::vector<MAP_RUNWAY> runways;
    std::vector<MAP_FREQ> freqs;
    std::vector<uint32_t> remarks;  // numbers of remark strings (Input::remarks)
};

// An airspace with its elements (segments, circles, arcs); it goes into the
// square of its first element. Its first-element index is set by the writer.
struct Airspace {
    MAP_AIRSPACE rec{};
    std::vector<MAP_AIRSPACE_POINT> points;
};

struct Input {
    int32_t version = 16;
    std::string name, effective, expiry;
    std::vector<Airport> airports;
    std::vector<MAP_NAVAID> navaids;
    std::vector<MAP_INTERSECTION> intersections;
    std::vector<MAP_OBSTACLE> obstacles;
    std::vector<Airspace> airspaces;
    // String tables; only the entries given are written (entries past the end
    // of a table read as empty).
    std::vector<std::string> runwayNames, markingNames, ilsNames, surfaceNames, freqTypes, freqNames, cities, states;
    std::vector<std::string> remarks;
    // Square bounds; when not given they are those of the objects, with one
    // empty column east so that no square of data shares its ordinal with the
    // first square of the next row.
    bool haveBounds = false;
    int32_t latMin = 0, latMax = 0, lonMin = 0, lonMax = 0;
};

// What was left out, and why.
struct Stats {
    int airports = 0, navaids = 0, intersections = 0, obstacles = 0, airspaces = 0;  // kept
    int badIdent = 0;        // identifier not [A-Z0-9]{1,8}
    int duplicateIdent = 0;  // a second object of the same kind and identifier
    int outside = 0;         // outside the square bounds
    int squareFull = 0;      // objects beyond a square's room
    int runwaysDropped = 0, freqsDropped = 0, remarksDropped = 0;  // beyond an airport's or a square's room
    int tableFull = 0;       // strings beyond a table's size, sent to the empty entry (import)
    int outsideBox = 0;      // rows outside the bounding box (import)
    int notAirports = 0;     // heliports, closed airports, balloonports (import)
};

// True when the text is a usable identifier: [A-Z0-9]{1,8}.
bool ValidIdent(const std::string& s);

// The whole map file.
std::vector<uint8_t> WriteMap(const Input& in, Stats* stats);

// The vector file: the index over the map's square bounds and, for the squares
// given, their contours and points.
struct VectorSquare {
    int32_t lon = 0, lat = 0;
    std::vector<MAP_CONTOUR> fine, coarse;
    std::vector<MAP_POINT> finePoints, coarsePoints;
};
std::vector<uint8_t> WriteVector(int32_t latMin, int32_t latMax, int32_t lonMin, int32_t lonMax,
                                 const std::vector<VectorSquare>& squares);
// The terrain file: header and an empty tile index (no tiles).
std::vector<uint8_t> WriteTerrain();

// Terrain from SRTM: one .hgt tile (1201 x 1201 big-endian metres, row 0 the
// north edge, corner-registered), named like N44W072.hgt, plain or as the
// first member of a .zip; lat and lon are its south-west corner.
struct HgtTile {
    int32_t lat = 0, lon = 0;
    std::vector<int16_t> heights;
};
bool ReadHgt(const std::string& path, HgtTile* out);
// Elevation code (metres = code x 20 - 500 + fine; 0 for sea and voids, else
// kept within 5..255) and fine detail of a height in metres.
void TerrainCode(int32_t h, uint8_t* code, uint8_t* fine);
// The 720000-byte tile of the 5-degree block with south edge south and east
// edge east: 600 x 600 codes, then 600 x 600 fine values; cell (i, j) is SRTM
// row and column 10 (i % 120), 10 (j % 120) of the tile that holds it.
std::vector<uint8_t> TerrainTile(const std::vector<HgtTile>& hgts, int32_t south, int32_t east);
std::vector<uint8_t> CompressTile(const std::vector<uint8_t>& tile);
struct TerrainBlock {
    int32_t south = 0, east = 0;
    std::vector<uint8_t> compressed;
};
// The blocks that hold the given SRTM tiles, converted and compressed.
std::vector<TerrainBlock> TerrainBlocks(const std::vector<HgtTile>& hgts);
// File offset of the index entry of a block.
int64_t TerrainEntryOffset(int32_t south, int32_t east);
// The terrain file with these tiles.
std::vector<uint8_t> WriteTerrain(const std::vector<TerrainBlock>& blocks);

// The bounds that WriteMap put in a file's header.
MAP_HEADER ReadHeader(const std::vector<uint8_t>& file);

// Reads the OurAirports files (us-airports.csv, us-runways.csv,
// us-airport-frequencies.csv, us-navaids.csv) of a folder. With a box, only
// objects inside latitudes latMin..latMax and longitudes lonMin..lonMax
// (degrees). False when a file cannot be read.
struct Box {
    double latMin = -90, latMax = 90, lonMin = -180, lonMax = 180;
};
bool ImportOurAirports(const std::string& folder, const Box& box, Input* in, Stats* stats);

// Writes bytes to a file; false on failure.
bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes the US set into a folder: the map file as QX2MAPUS.QXM with an empty
// vector file over its bounds (QX2VECUS.QXM) and an empty terrain file
// (QX2TERUS.QXM); false when one cannot be written.
bool SaveUsSet(const std::string& folder, const std::vector<uint8_t>& map);

}  // namespace mapdb
