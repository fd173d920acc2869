// Vector areas in the scene: the area outlines of the map's vector data, laid
// flat in the water colour at the lowest terrain height under each outline,
// from the triangulation stored with them.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "mapdata/mapcache.h"
#include "mapdata/maprecords.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"

namespace {

constexpr uint16_t kContourArea = 0x0004, kContourContinues = 0x0008, kContourTriangles = 0x8000;
constexpr uint32_t kVectorVertexRoom = 9999;

// The grid cell of a position, to the nearest whole cell.
void Cell(const SVN_MESH* mesh, const int32_t* position, int32_t* col, int32_t* row) {
    *col = SvnNearest(SVN_GridCol(mesh, position));
    *row = SvnNearest(SVN_GridRow(mesh, position));
}

bool SpanMeetsBox(int32_t c0, int32_t c1, int32_t r0, int32_t r1, const GRID_BOX& box) {
    return c0 <= box.maxCol && c1 >= box.minCol && r0 <= box.maxRow && r1 >= box.minRow;
}

// A map box (1/180 degree) against the view box, in grid cells.
bool BoxMeetsView(const SVN_MESH* mesh, const MAP_BBOX& b, const GRID_BOX& view) {
    int32_t lo[2], hi[2];
    MapBoxCorners(b, lo, hi);
    int32_t c0, r0, c1, r1;
    Cell(mesh, lo, &c0, &r0);
    Cell(mesh, hi, &c1, &r1);
    return SpanMeetsBox(c0 < c1 ? c0 : c1, c0 < c1 ? c1 : c0, r0 < r1 ? r0 : r1, r0 < r1 ? r1 : r0, view);
}

void Position(const MAP_POINT& p, int32_t* out) {
    out[0] = p.lat;
    out[1] = p.lon;
}

}  // namespace

void SVN_addVectorTriangles(SVN_MESH* mesh, const MAP_POINT* points, uint32_t pointCount, const MAP_POINT* triangles,
                            uint32_t triangleCount, uint32_t outlineCount) {
    SVN_STATE& s = G_svn;
    if (static_cast<uint64_t>(triangleCount) * 3 + s.numVectorVerts > kVectorVertexRoom) return;
    const GRID_BOX view = mesh->viewWedge.wholeBox;
    // The lowest terrain under the outline.
    float lowest = 0.0f;
    const uint32_t outline = outlineCount < pointCount ? outlineCount : pointCount;
    for (uint32_t n = 0; n < outline; ++n) {
        int32_t pos[2];
        Position(points[n], pos);
        const float h = TerrainGridHeightM(pos);
        if (n == 0 || h < lowest) lowest = h;
    }
    const float y = static_cast<float>(static_cast<double>(lowest) * 1.5 * kSvnMetresToScene);
    for (uint32_t t = 0; t < triangleCount; ++t) {
        uint16_t idx[3];
        memcpy(idx, &triangles[t], sizeof idx);
        if (idx[0] >= pointCount || idx[1] >= pointCount || idx[2] >= pointCount) continue;
        if (idx[0] == idx[1] || idx[1] == idx[2] || idx[0] == idx[2]) continue;
        // Each corner's grid column and row once: its cell and its scene x
        // and z (x is the column times the longitude scale) come from them.
        int32_t pos[2], col[3], row[3];
        float gridCol[3], gridRow[3];
        int beyond = 0;
        for (int v = 0; v < 3; ++v) {
            Position(points[idx[v]], pos);
            gridCol[v] = SVN_GridCol(mesh, pos);
            gridRow[v] = SVN_GridRow(mesh, pos);
            col[v] = SvnNearest(gridCol[v]);
            row[v] = SvnNearest(gridRow[v]);
            if (idx[v] > outlineCount) ++beyond;  // a point of a continuation
        }
        int32_t c0 = col[0], c1 = col[0], r0 = row[0], r1 = row[0];
        for (int v = 1; v < 3; ++v) {
            c0 = col[v] < c0 ? col[v] : c0;
            c1 = col[v] > c1 ? col[v] : c1;
            r0 = row[v] < r0 ? row[v] : r0;
            r1 = row[v] > r1 ? row[v] : r1;
        }
        const int64_t limit = beyond >= 2 ? 10 : 15;
        if (int64_t{c1} - c0 > limit || int64_t{r1} - r0 > limit) continue;
        if (!SpanMeetsBox(c0, c1, r0, r1, view)) continue;
        float vert[3][3];
        for (int v = 0; v < 3; ++v) {
            vert[v][0] = gridCol[v] * mesh->lonScale;
            vert[v][1] = y;
            vert[v][2] = gridRow[v];
        }
        if (vert[0][0] == vert[1][0] && vert[1][0] == vert[2][0] && vert[0][2] == vert[1][2] &&
            vert[1][2] == vert[2][2])
            continue;
        // The triangle lies flat: its normal is the y of the corners' cross
        // product, whose sign alone turns the triangle upwards.
        const float u[2] = {vert[0][0] - vert[1][0], vert[0][2] - vert[1][2]};
        const float w[2] = {vert[2][0] - vert[1][0], vert[2][2] - vert[1][2]};
        static constexpr int kForward[3] = {0, 1, 2}, kBackward[3] = {2, 1, 0};
        const int* order = u[0] * w[1] - u[1] * w[0] <= 0.0f ? kBackward : kForward;
        for (int v = 0; v < 3; ++v) {
            float* out = s.vectorVerts[s.numVectorVerts++];
            out[0] = vert[order[v]][0];
            out[1] = vert[order[v]][1];
            out[2] = vert[order[v]][2];
            out[3] = 0.0f;
            out[4] = 1.0f;
            out[5] = 0.0f;
        }
    }
}

void SVN_addVectorBlock(SVN_MESH* mesh, VECTOR_BLOCK* block, int32_t kind) {
    SVN_VECTOR_WORK& work = G_svn.vectorWork;
    work.kind = static_cast<uint32_t>(kind);
    const GRID_BOX view = work.viewBox;
    const uint32_t numPoints = block->numPoints < uint32_t{kVectorPoints} ? block->numPoints : kVectorPoints;
    const uint32_t numContours =
        block->numContours < uint32_t{kVectorContours} ? block->numContours : kVectorContours;
    // first[c]: index of the first point of contour c; a contour running past
    // the points ends the walk.
    uint64_t first = 0;
    uint32_t c = 0;
    auto fits = [&](uint32_t n, uint64_t start) { return start + block->contours[n].numPoints <= numPoints; };
    while (c < numContours) {
        const MAP_CONTOUR& area = block->contours[c];
        if (!fits(c, first)) return;
        if (!(area.flags & kContourArea) || !BoxMeetsView(mesh, area.box, view)) {
            first += area.numPoints;
            ++c;
            continue;
        }
        const uint64_t areaFirst = first;
        const uint32_t outline = area.numPoints;
        uint64_t areaPoints = outline;
        first += area.numPoints;
        ++c;
        // The contours after the outline: continuations, then the triangle list.
        while (c < numContours) {
            const MAP_CONTOUR& next = block->contours[c];
            if (!fits(c, first)) return;
            if (next.flags & kContourTriangles) {
                SVN_addVectorTriangles(mesh, &block->points[areaFirst], static_cast<uint32_t>(areaPoints),
                                       &block->points[first], next.numPoints, outline);
                first += next.numPoints;
                ++c;
                break;
            }
            first += next.numPoints;
            ++c;
            if (!(next.flags & kContourContinues)) break;  // no triangles: the area is dropped
            areaPoints += next.numPoints;
        }
    }
}

void SVN_buildVectors(SVN_MESH* mesh) {
    SVN_STATE& s = G_svn;
    s.numVectorVerts = 0;
    s.vectorWork.viewBox = mesh->viewWedge.wholeBox;
    for (uint32_t slot = 0; slot < uint32_t{kMapCacheSlots}; ++slot) {
        s.vectorWork.slot = slot;
        MAP_VECTOR5& coarse = G_mapVector5Deg[slot];
        if (BoxMeetsView(mesh, coarse.box, s.vectorWork.viewBox) && MapCheckVector(&coarse.block, 1))
            SVN_addVectorBlock(mesh, &coarse.block, 1);
        MAP_SQUARE& square = G_mapCache[slot];
        if (BoxMeetsView(mesh, square.vectorBox, s.vectorWork.viewBox) && MapCheckVector(&square.vector, 2))
            SVN_addVectorBlock(mesh, &square.vector, 2);
    }
}
