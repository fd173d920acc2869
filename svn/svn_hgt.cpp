// An SRTM tile straight into the terrain grid (see svn_hgt.h).
#include "svn/svn_hgt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mapdata/mapqueue.h"
#include "svn/svn_state.h"

int SVN_LoadHgtGrid(const char* path, int32_t refLat, int32_t refLon) {
    const char* name = strrchr(path, '/');
    name = name != nullptr ? name + 1 : path;
    char ns = 0, ew = 0;
    int lat = 0, lon = 0;
    if (sscanf(name, "%c%2d%c%3d", &ns, &lat, &ew, &lon) != 4) return 0;
    if (ns == 'S') lat = -lat;
    if (ew == 'W') lon = -lon;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return 0;
    constexpr int kN = 1201;
    std::vector<uint8_t> raw(static_cast<size_t>(kN) * kN * 2);
    const size_t got = fread(raw.data(), 1, raw.size(), f);
    fclose(f);
    if (got != raw.size()) return 0;
    memset(G_terrainGrid, 0, sizeof G_terrainGrid);
    memset(G_terrainFine, 0, sizeof G_terrainFine);
    G_mapQueue.refLat = refLat;
    G_mapQueue.refLon = refLon;
    G_mapQueue.terrainValid = 1;
    // Cell of the tile's north-west corner.
    const int row0 = 1500 - static_cast<int>(std::lround((lat + 1 - refLat / 262144.0) * 120));
    const int col0 = 1500 + static_cast<int>(std::lround((lon - refLon / 262144.0) * 120));
    for (int i = 0; i <= 120; ++i)
        for (int j = 0; j <= 120; ++j) {
            const int row = row0 + i, col = col0 + j;
            if (row < 0 || row >= kTerrainGridSize || col < 0 || col >= kTerrainGridSize) continue;
            const size_t k = (static_cast<size_t>(10 * i) * kN + static_cast<size_t>(10 * j)) * 2;
            const int h = static_cast<int16_t>(raw[k] << 8 | raw[k + 1]);
            if (h == -32768) continue;
            const int m = h < -480 ? 20 : h > 4600 ? 4600 : h + 500;  // codes 1 .. 255
            G_terrainGrid[row][col] = static_cast<uint8_t>(h == 0 ? 0 : m / 20);
            if (uint8_t* fine = TerrainFineCell(row, col)) *fine = static_cast<uint8_t>(h == 0 ? 0 : m % 20);
        }
    return 1;
}
