// Scene geometry routines: positions in the mesh frame, boxes of grid cells and
// their overlap, point and angle comparisons, 3-float vector rotations and
// normals, and the view wedge. None keeps state.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/geodesy.h"
#include "mapdata/mapqueue.h"
#include "map/map_view_writers.h"
#include "svn/svn_state.h"

namespace {

constexpr float kUnitToDeg = 3.814697265625e-06f;  // 2^-18

// The cell of a position in the frame of the mesh under construction.
void PositionCell(const int32_t* position, int16_t* col, int16_t* row) {
    *col = SvnSaturate16(SvnNearest(SVN_GridCol(&G_svn.svn, position)));
    *row = SvnSaturate16(SvnNearest(SVN_GridRow(&G_svn.svn, position)));
}

void BoxAddCell(GRID_BOX* box, int16_t col, int16_t row) {
    if (col < box->minCol) box->minCol = col;
    if (col > box->maxCol) box->maxCol = col;
    if (row < box->minRow) box->minRow = row;
    if (row > box->maxRow) box->maxRow = row;
}

bool InBox(const GRID_BOX& b, int16_t col, int16_t row) {
    return col >= b.minCol && col <= b.maxCol && row >= b.minRow && row <= b.maxRow;
}

// The destination formula on finite numbers only: a distance or bearing that is
// not a number stays at the start.
void Destination(double distance, double bearing, const int32_t* start, int32_t* out) {
    out[0] = start[0];
    out[1] = start[1];
    if (!std::isfinite(distance) || !std::isfinite(bearing)) return;
    const GEO_POS* p = CalcDestinationRad(distance, bearing, GEO_POS{start[0], start[1]});
    out[0] = p->lat;
    out[1] = p->lon;
}

}  // namespace

// ---- the mesh frame -----------------------------------------------------------

float SVN_GridCol(const SVN_MESH* mesh, const int32_t* position) {
    const float d = static_cast<float>(position[1]) * kUnitToDeg - static_cast<float>(mesh->originLon) * kUnitToDeg;
    return static_cast<float>(static_cast<double>(mesh->originCol) + static_cast<double>(d) * 120.0);
}

float SVN_GridRow(const SVN_MESH* mesh, const int32_t* position) {
    const float d = static_cast<float>(position[0]) * kUnitToDeg - static_cast<float>(mesh->originLat) * kUnitToDeg;
    return static_cast<float>(static_cast<double>(mesh->originRow) - static_cast<double>(d) * 120.0);
}

float SVN_SceneX(const SVN_MESH* mesh, const int32_t* position) {
    return SVN_GridCol(mesh, position) * mesh->lonScale;
}

// ---- grid boxes -----------------------------------------------------------------

void GridBoxReset(GRID_BOX* box) { *box = GRID_BOX{10000, 10000, -10000, -10000}; }

void GridBoxFromPosition(GRID_BOX* box, const int32_t* position) {
    int16_t col, row;
    PositionCell(position, &col, &row);
    *box = GRID_BOX{col, row, col, row};
}

void GridBoxAddPosition(GRID_BOX* box, const int32_t* position) {
    int16_t col, row;
    PositionCell(position, &col, &row);
    BoxAddCell(box, col, row);
}

void GridBoxAddCell(GRID_BOX* box, const int16_t* cell) { BoxAddCell(box, cell[0], cell[1]); }

void GridBoxFromTwoPositions(GRID_BOX* box, const int32_t* a, const int32_t* b) {
    GridBoxFromPosition(box, a);
    GridBoxAddPosition(box, b);
}

void GridBoxFromThreePositions(GRID_BOX* box, const int32_t* a, const int32_t* b, const int32_t* c) {
    GridBoxFromTwoPositions(box, a, b);
    GridBoxAddPosition(box, c);
}

void GridBoxPrint(const GRID_BOX* box) { printf("(%d,%d,%d,%d)\n", box->minCol, box->minRow, box->maxCol, box->maxRow); }

void GridCellPrint(const int16_t* cell) { printf("(%d,%d)\n", cell[0], cell[1]); }

// ---- vectors ------------------------------------------------------------------------

void Vec3RotateX(float* v, float s, float angle) {
    const float sa = static_cast<float>(s * sin(static_cast<double>(angle)));
    const float ca = static_cast<float>(s * cos(static_cast<double>(angle)));
    const float y = v[1], z = v[2];
    v[1] = ca * y - sa * z;
    v[2] = sa * y + ca * z;
}

void Vec3RotateY(float* v, float s, float angle) {
    const float sa = static_cast<float>(s * sin(static_cast<double>(angle)));
    const float ca = static_cast<float>(s * cos(static_cast<double>(angle)));
    const float x = v[0], z = v[2];
    v[0] = ca * x + sa * z;
    v[2] = ca * z - sa * x;
}

void Vec3RotateZ(float* v, float s, float angle) {
    const float sa = static_cast<float>(s * sin(static_cast<double>(angle)));
    const float ca = static_cast<float>(s * cos(static_cast<double>(angle)));
    const float x = v[0], y = v[1];
    v[0] = ca * x - sa * y;
    v[1] = sa * x + ca * y;
}

float* Vec3Normalize(float* v) {
    const float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0f) return v;
    const float inv = 1.0f / len;
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
    return v;
}

void TriangleNormal(float* out, const float* a, const float* b, const float* c) {
    const float u[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const float w[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    out[0] = u[2] * w[1] - u[1] * w[2];
    out[1] = u[0] * w[2] - u[2] * w[0];
    out[2] = u[1] * w[0] - u[0] * w[1];
    Vec3Normalize(out);
}

// ---- terrain ----------------------------------------------------------------------------

float TerrainGridHeightM(const int32_t* position) {
    auto cell = [](float x) {
        const int32_t n = SvnNearest(x);
        return n < 0 ? 0 : n > kTerrainGridSize - 1 ? kTerrainGridSize - 1 : n;
    };
    const int32_t col = cell(TerrainLonToCol(position)), row = cell(TerrainLatToRow(position));
    return static_cast<float>(G_terrainGrid[row][col]) * 20.0f - 500.0f;
}

// ---- the view wedge ----------------------------------------------------------------

void SVN_WedgeBuild(SVN_WEDGE* wedge, const int32_t* apex, float rangeNm, float headingDeg, float widthDeg) {
    memset(wedge, 0, sizeof *wedge);
    wedge->apex[0] = apex[0];
    wedge->apex[1] = apex[1];
    const double distance = static_cast<double>(rangeNm) * 0.0002908882086657216;
    const double half = static_cast<double>(widthDeg) * 0.5;
    Destination(distance, (headingDeg + half) * 0.017453292519943295, apex, wedge->right);
    Destination(distance, (headingDeg - half) * 0.017453292519943295, apex, wedge->left);
    wedge->rangeNm = rangeNm;
    wedge->widthDeg = widthDeg;
    wedge->headingDeg = headingDeg;
    int16_t ac, ar, rc, rr, lc, lr;
    PositionCell(wedge->apex, &ac, &ar);
    PositionCell(wedge->right, &rc, &rr);
    PositionCell(wedge->left, &lc, &lr);
    wedge->wholeBox = GRID_BOX{ac, ar, ac, ar};
    BoxAddCell(&wedge->wholeBox, rc, rr);
    BoxAddCell(&wedge->wholeBox, lc, lr);
    wedge->farBox = GRID_BOX{rc, rr, rc, rr};
    BoxAddCell(&wedge->farBox, lc, lr);
    wedge->leftBox = GRID_BOX{ac, ar, ac, ar};
    BoxAddCell(&wedge->leftBox, lc, lr);
    wedge->rightBox = GRID_BOX{ac, ar, ac, ar};
    BoxAddCell(&wedge->rightBox, rc, rr);
}

int SVN_WedgeOutside(const SVN_WEDGE* wedge, const int32_t* position) {
    int16_t col, row;
    PositionCell(position, &col, &row);
    if (!InBox(wedge->wholeBox, col, row)) return 1;
    if (InBox(wedge->rightBox, col, row) || InBox(wedge->leftBox, col, row) || InBox(wedge->farBox, col, row))
        return CalcDistanceNm(GEO_POS{wedge->apex[0], wedge->apex[1]}, GEO_POS{position[0], position[1]}) >=
                       wedge->rangeNm
                   ? 1
                   : 0;
    return 1;
}
