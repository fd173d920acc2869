// Terrain elevation queries on the grid: the cell under a position, split into
// two triangles, each corner's elevation code plus its fine detail, and the
// plane through the triangle that holds the position.
#include <cmath>
#include <cstring>

#include "mapdata/mapqueue.h"
#include "mapdata/mapgeometry.h"

namespace {

constexpr float kFeetPerMetre = 3.28084f;
constexpr float kNoTerrain = -32768.0f;

int32_t ClampCell(int32_t v) { return v < 0 ? 0 : v > kTerrainGridSize - 1 ? kTerrainGridSize - 1 : v; }

float CodeMetres(uint8_t code) { return code == 0 ? 0.0f : code * 20.0f - 500.0f; }

// The cell with the fine detail added to its corners; false when the grid has
// no reference.
bool CellWithDetail(const int32_t* position, TERRAIN_CELL* cell) {
    if (G_mapQueue.terrainValid == 0) return false;
    TerrainGetCell(position, cell);
    for (int i = 0; i < 4; ++i) cell->elevation[i] += TerrainFineAt(cell->corner[i][0], cell->corner[i][1]);
    return true;
}

}  // namespace

int TerrainGetCell(const int32_t* position, TERRAIN_CELL* cell) {
    const float col = TerrainLonToCol(position), row = TerrainLatToRow(position);
    if (!(row >= 0.0f && row < 3000.0f && col >= 0.0f && col < 3000.0f)) {
        std::memset(cell, 0, sizeof *cell);
        return 0;
    }
    cell->row = row;
    cell->col = col;
    const float r0 = std::floor(row), c0 = std::floor(col);
    const float fr = row - r0, fc = col - c0;
    const int32_t r = static_cast<int32_t>(r0), c = static_cast<int32_t>(c0);
    const bool upperRight = fr == 0.0f || (fc != 0.0f && fr / fc <= 1.0f);
    const int32_t corners[4][2] = {{r, c},
                                   {r + 1, c + 1},
                                   {upperRight ? r : r + 1, upperRight ? c + 1 : c},
                                   {upperRight ? r + 1 : r, upperRight ? c : c + 1}};
    for (int i = 0; i < 4; ++i) {
        cell->corner[i][0] = ClampCell(corners[i][0]);
        cell->corner[i][1] = ClampCell(corners[i][1]);
        cell->elevation[i] = CodeMetres(G_terrainGrid[cell->corner[i][0]][cell->corner[i][1]]);
    }
    return 1;
}

namespace {
// The plane through corners 0, 1 and 2 at the cell's position.
double PlaneAt(const TERRAIN_CELL& cell) {
    const double z0 = cell.elevation[0], z1 = cell.elevation[1], z2 = cell.elevation[2];
    if (z0 == z1 && z1 == z2) return z0;
    const double r0 = cell.corner[0][0], c0 = cell.corner[0][1];
    const double r1 = cell.corner[1][0], c1 = cell.corner[1][1];
    const double r2 = cell.corner[2][0], c2 = cell.corner[2][1];
    const double area2 = (r1 - r2) * c0 + (r2 - r0) * c1 + (r0 - r1) * c2;
    if (area2 == 0.0) return z0;
    // z = z0 + a (row - r0) + b (col - c0) through the three points.
    const double dr1 = r1 - r0, dc1 = c1 - c0, dz1 = z1 - z0;
    const double dr2 = r2 - r0, dc2 = c2 - c0, dz2 = z2 - z0;
    const double det = dr1 * dc2 - dr2 * dc1;
    const double a = (dz1 * dc2 - dz2 * dc1) / det;
    const double b = (dr1 * dz2 - dr2 * dz1) / det;
    return z0 + a * (cell.row - r0) + b * (cell.col - c0);
}
}  // namespace

float TerrainElevation(const int32_t* position) {
    TERRAIN_CELL cell;
    if (!CellWithDetail(position, &cell)) return kNoTerrain;
    return static_cast<float>(PlaneAt(cell)) * kFeetPerMetre;
}

float TerrainMaxElevation(const int32_t* position) {
    TERRAIN_CELL cell;
    if (!CellWithDetail(position, &cell)) return kNoTerrain;
    float m = 0.0f;
    for (float e : cell.elevation) m = e > m ? e : m;
    return m * kFeetPerMetre;
}

float TerrainHeightAbove(const int32_t* position, float altitude) {
    const float e = TerrainElevation(position);
    return e == kNoTerrain ? -1.0f : altitude - e;
}
