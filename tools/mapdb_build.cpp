// mapdb_build: writes the map, vector and terrain files of the US region
// (QX2MAPUS.QXM, QX2VECUS.QXM, QX2TERUS.QXM) from the OurAirports CSV files,
// the terrain from SRTM .hgt tiles (plain or zipped).
//   mapdb_build CSV-FOLDER OUT-FOLDER [--version=15|16] [--box=LATMIN,LATMAX,LONMIN,LONMAX]
//               [--terrain=FILE.hgt[.zip]]... [--obstacle=LAT,LON,AGL,MSL]...
// An --obstacle is a made-up obstacle (degrees, feet above ground, top in feet
// above sea level) for pictures and tests: no public obstacle data is read.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/mapdb/mapwriter.h"

int main(int argc, char** argv) {
    std::string csv, out;
    mapdb::Box box;
    int version = 16;
    std::vector<mapdb::HgtTile> hgts;
    std::vector<MAP_OBSTACLE> obstacles;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--terrain=", 10) == 0) {
            mapdb::HgtTile t;
            if (!mapdb::ReadHgt(argv[i] + 10, &t)) {
                std::fprintf(stderr, "mapdb_build: %s is no SRTM tile\n", argv[i] + 10);
                return 1;
            }
            hgts.push_back(std::move(t));
        } else if (std::strncmp(argv[i], "--obstacle=", 11) == 0) {
            double lat, lon, agl, msl;
            char end;
            if (std::sscanf(argv[i] + 11, "%lf,%lf,%lf,%lf%c", &lat, &lon, &agl, &msl, &end) != 4 ||
                !(lat >= -90 && lat <= 90) || !(lon >= -180 && lon <= 180) || !(agl >= 0 && agl <= 65535) ||
                !(msl >= -32768 && msl <= 32767)) {
                std::fprintf(stderr, "mapdb_build: --obstacle wants LAT,LON,AGL,MSL (degrees, feet)\n");
                return 2;
            }
            MAP_OBSTACLE o{};
            o.lat = static_cast<int32_t>(std::lround(lat * 262144.0));
            o.lon = static_cast<int32_t>(std::lround(lon * 262144.0));
            o.height = static_cast<uint16_t>(std::lround(agl));
            o.elevation = static_cast<int16_t>(std::lround(msl));
            obstacles.push_back(o);
        } else if (std::strncmp(argv[i], "--version=", 10) == 0) {
            version = std::atoi(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--box=", 6) == 0) {
            if (std::sscanf(argv[i] + 6, "%lf,%lf,%lf,%lf", &box.latMin, &box.latMax, &box.lonMin, &box.lonMax) != 4) {
                std::fprintf(stderr, "mapdb_build: --box wants LATMIN,LATMAX,LONMIN,LONMAX\n");
                return 2;
            }
        } else if (csv.empty()) {
            csv = argv[i];
        } else if (out.empty()) {
            out = argv[i];
        } else {
            std::fprintf(stderr, "usage: mapdb_build CSV-FOLDER OUT-FOLDER [--version=15|16] [--box=...] [--terrain=FILE]... [--obstacle=LAT,LON,AGL,MSL]...\n");
            return 2;
        }
    }
    if (csv.empty() || out.empty() || (version != 15 && version != 16)) {
        std::fprintf(stderr, "usage: mapdb_build CSV-FOLDER OUT-FOLDER [--version=15|16] [--box=...] [--terrain=FILE]... [--obstacle=LAT,LON,AGL,MSL]...\n");
        return 2;
    }
    mapdb::Input in;
    mapdb::Stats st;
    in.version = version;
    in.name = "MAPUS OurAirports";  // the whole name fits the about page's map line; the date is its own line
    in.effective = "08/07/2026";
    in.expiry = "NONE";
    if (!mapdb::ImportOurAirports(csv, box, &in, &st)) {
        std::fprintf(stderr, "mapdb_build: cannot read the CSV files in %s\n", csv.c_str());
        return 1;
    }
    in.obstacles.insert(in.obstacles.end(), obstacles.begin(), obstacles.end());
    const std::vector<uint8_t> map = mapdb::WriteMap(in, &st);
    const MAP_HEADER h = mapdb::ReadHeader(map);
    const std::vector<uint8_t> vec = mapdb::WriteVector(h.latMin, h.latMax, h.lonMin, h.lonMax, {});
    const std::vector<mapdb::TerrainBlock> blocks = mapdb::TerrainBlocks(hgts);
    const std::vector<uint8_t> ter = mapdb::WriteTerrain(blocks);
    if (!mapdb::SaveFile(out + "/QX2MAPUS.QXM", map) || !mapdb::SaveFile(out + "/QX2VECUS.QXM", vec) ||
        !mapdb::SaveFile(out + "/QX2TERUS.QXM", ter)) {
        std::fprintf(stderr, "mapdb_build: cannot write into %s\n", out.c_str());
        return 1;
    }
    std::printf("mapdb_build: %d airports, %d navaids, %d obstacles in squares %d..%d N, %d..%d E; left out: %d not airports, "
                "%d bad identifiers, %d duplicates, %d outside the box, %d outside the squares, %d beyond a square's "
                "room, %d runways, %d frequencies, %d table entries\n",
                st.airports, st.navaids, st.obstacles, h.latMin, h.latMax, h.lonMin, h.lonMax, st.notAirports, st.badIdent,
                st.duplicateIdent, st.outsideBox, st.outside, st.squareFull, st.runwaysDropped, st.freqsDropped,
                st.tableFull);
    std::printf("mapdb_build: terrain from %zu SRTM tiles in %zu blocks\n", hgts.size(), blocks.size());
    return 0;
}
