// The terrain mesh: the region of the terrain grid ahead of the aircraft as
// lookup lines (step 0), airport flattening and vertices (step 1), triangles
// (step 2) and the normals (steps 3 to 5); diagnostic dumps of the mesh.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/syslog.h"
#include "mapdata/mapqueue.h"
#include "map/map_view_writers.h"
#include "svn/svn.h"
#include "svn/svn_build.h"

namespace {

// Turns the aircraft's position and heading into a lit triangle mesh of the terrain ahead.
// SVN_buildMesh runs the stages in order, and each reads what the one before left in the same
// SVN_MESH: marked cell ranges become vertices, neighbouring ranges become triangles, and
// triangles give the normals. Vertices are stored line by line without an index table, so the
// triangle stage recomputes their numbers from the line counts. Airport flattening changes the
// terrain grid itself and must run before the vertices are read to show in that mesh.
void BoxAddCell(GRID_BOX* box, const int16_t* cell) {
    if (cell[0] < box->minCol) box->minCol = cell[0];
    if (cell[0] > box->maxCol) box->maxCol = cell[0];
    if (cell[1] < box->minRow) box->minRow = cell[1];
    if (cell[1] > box->maxRow) box->maxRow = cell[1];
}

int32_t ClampGrid(int32_t v) { return v < 0 ? 0 : v > kTerrainGridSize - 1 ? kTerrainGridSize - 1 : v; }

}  // namespace

// Cosine of the latitude rounded towards zero to a multiple of 5 degrees: 47.6 gives band 45 and
// 0.7071, and -47.3 floors to -48, then also lands on 45 south. The scale thus stays constant
// within a band instead of changing with every small move.
float SVN_LonScale(int32_t lat) {
    const double deg = floor(static_cast<double>(lat) * (1.0 / 262144.0));
    const int32_t band = static_cast<int32_t>(deg) / 5 * 5;
    return cosf(static_cast<float>(band) * 0.0174532925f);
}

void SVN_buildLookupLines(SVN_MESH* mesh, const float* attitude) {
    GridBoxReset(&mesh->lookupBox);
    mesh->numlookuplines = 0;
    memset(mesh->lookup, 0, sizeof mesh->lookup);
    // An empty line starts at the sentinel with end 0, so the first marked cell can pull start
    // down to its own column.
    for (SVN_LOOKUP_LINE& line : mesh->lookup) line.start = kSvnLookupEmptyStart;

    for (int k = 0; k < 3; ++k) mesh->eyeAttitude[k] = attitude[k];
    // The origin has to be stored before any SVN_OffsetCell call, because the corners are measured
    // from it.
    mesh->originLat = G_FlightData.lat;
    mesh->originLon = G_FlightData.lon;
    const int32_t origin[2] = {mesh->originLat, mesh->originLon};
    mesh->originCol = TerrainLonToCol(origin);
    // Uses the same height exaggeration as the vertices, so eye and terrain keep their relation in
    // scene units.
    mesh->eyeHeight =
        static_cast<float>(static_cast<double>(SVN_GetEyeAltitude() * kSvnHeightExaggeration) * kSvnFeetToScene);
    mesh->originRow = TerrainLatToRow(origin);
    mesh->lonScale = SVN_LonScale(mesh->originLat);

    // A heading that is not a number turns nothing.
    float h = mesh->eyeAttitude[2] * 0.0174532925f;
    if (!std::isfinite(h)) h = 0.0f;
    int16_t eye[2], behind[2], left[2], ahead[2], right[2];
    // Distance 0 gives the cell of the aircraft itself.
    SVN_OffsetCell(mesh, eye, h, 0.0f, 0.0f);
    // An offset of pi puts this corner 4 cells behind the aircraft, so the ground just below and
    // behind the eye is covered too.
    SVN_OffsetCell(mesh, behind, h, 3.14159274f, 4.0f);
    // 0.64 radian is 36.67 degrees, half of the 73.3333 given to the view wedge below. The side
    // corners reach only about 87 cells forward (108.65 * cos 0.64), so the middle corner at
    // 102.65 makes the front edge bulge outwards.
    SVN_OffsetCell(mesh, left, h, -0.64f, 108.65f);
    SVN_OffsetCell(mesh, ahead, h, 0.0f, 102.65f);
    SVN_OffsetCell(mesh, right, h, 0.64f, 108.65f);
    // The box must be complete before the first edge is drawn, because lookup lines and columns
    // are counted from its minimum.
    GRID_BOX& box = mesh->lookupBox;
    BoxAddCell(&box, behind);
    BoxAddCell(&box, left);
    BoxAddCell(&box, ahead);
    BoxAddCell(&box, right);

    // The four edges form a closed loop, each starting on the cell the previous one leaves out.
    // Only the outline is marked; the inside is covered because later stages use every column from
    // a line's start to its end.
    SVN_RasterLine(behind, left, &box, mesh);
    SVN_RasterLine(left, ahead, &box, mesh);
    SVN_RasterLine(ahead, right, &box, mesh);
    SVN_RasterLine(right, behind, &box, mesh);
    // The 5 x 5 cells around the aircraft: the walk leaves out its end cell,
    // so each row runs one cell further to include column + 2. An eye far off
    // the grid sits at the edge of the cell range, and so do its neighbours.
    for (int k = -2; k <= 2; ++k) {
        const int16_t a[2] = {SvnSaturate16(eye[0] - 2), SvnSaturate16(eye[1] + k)};
        const int16_t b[2] = {SvnSaturate16(eye[0] + 3), SvnSaturate16(eye[1] + k)};
        SVN_RasterLine(a, b, &box, mesh);
    }

    // The wedge takes the heading in degrees, unlike the radians in h, so the check for a finite
    // number is repeated on the raw value.
    float heading = mesh->eyeAttitude[2];
    if (!std::isfinite(heading)) heading = 0.0f;
    SVN_WedgeBuild(&mesh->viewWedge, origin, 40.0f, heading, 73.3333f);
    for (int k = 0; k < 2; ++k) {
        mesh->wedgePoints[0][k] = mesh->viewWedge.apex[k];
        mesh->wedgePoints[1][k] = mesh->viewWedge.right[k];
        mesh->wedgePoints[2][k] = mesh->viewWedge.left[k];
    }
}

// Sets all cells under an airport's box to one height, split into a 20 m code counted from -500 m
// and a remainder in metres. For 1000 ft, or 304.8 m, the code is trunc(804.8 / 20) = 40, which
// stands for 300 m, and the remainder is 4.
void SVN_flattenAirport(const MAP_BBOX* box, float feet) {
    const float m = static_cast<float>(0.3048);
    const double codeD = std::trunc((500.0 + static_cast<double>(feet) * static_cast<double>(m)) * 0.05);
    // The range test comes before the cast because converting NaN or an oversized double to an
    // integer is undefined; such values become code 0.
    const int32_t codeI = codeD > -2147483648.0 && codeD < 2147483648.0 ? static_cast<int32_t>(codeD) : 0;
    const uint8_t code = static_cast<uint8_t>(codeI & 0xFF);
    const float rest = std::trunc(feet * m - static_cast<float>(static_cast<int32_t>(code) * 20 - 500));
    const uint8_t residual =
        rest > 0.0f && rest < 2147483648.0f ? static_cast<uint8_t>(static_cast<int32_t>(rest) & 0xFF) : 0;

    int32_t sw[2], ne[2];
    MapBoxCorners(*box, sw, ne);
    const int32_t nw[2] = {ne[0], sw[1]}, se[2] = {sw[0], ne[1]};
    // One extra cell on each side keeps the slope to the surrounding terrain outside the airport
    // box. Rows grow southwards, so the north-west corner supplies the low row and column.
    int32_t row1 = ClampGrid(SvnNearest(TerrainLatToRow(nw)) - 1);
    int32_t col1 = ClampGrid(SvnNearest(TerrainLonToCol(nw)) - 1);
    int32_t row2 = ClampGrid(SvnNearest(TerrainLatToRow(se)) + 1);
    int32_t col2 = ClampGrid(SvnNearest(TerrainLonToCol(se)) + 1);
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    for (int32_t row = row1; row <= row2; ++row)
        for (int32_t col = col1; col <= col2; ++col) {
            // Overwrites the shared grid in place, so the former height is no longer available
            // from it.
            G_terrainGrid[row][col] = code;
            // Outside the fine plane there is no cell for the remainder, and the height stays at
            // the 20 m step.
            if (uint8_t* fine = TerrainFineCell(row, col)) *fine = residual;
        }
}

void SVN_flattenAirports() {
    const MAP_APT_LIST& list = G_svnAirports;
    // The count is limited to 0 to 8 before it is used to index the list.
    const int32_t n = list.count < 0 ? 0 : list.count > 8 ? 8 : list.count;
    for (int32_t i = 0; i < n; ++i) {
        const MAP_ITEM& item = list.items[i];
        if (item.airportLoaded == 0) continue;
        SVN_flattenAirport(&item.airport.box, static_cast<float>(item.airport.elevation));
    }
}

// Emits one vertex for each column from start to end of each line. A vertex's number is the sum of
// the earlier lines' counts plus its column minus start, and SVN_buildTriangleList depends on that
// order.
void SVN_buildVerticesList(SVN_MESH* mesh) {
    uint32_t& warnings = G_svnBuild.vertexWarnings;
    if (mesh->numlookuplines > kSvnLookupLines) {
        // The counter lives in G_svnBuild and outlasts a build, so the log gets the first five
        // warnings rather than five per frame.
        if (warnings++ <= 4)
            SysLog("WARNING: svn->numlookuplines %u > %d\n", mesh->numlookuplines, static_cast<int>(kSvnLookupLines));
        mesh->numlookuplines = kSvnLookupLines;
    }
    mesh->numvertices = 0;
    const GRID_BOX& box = mesh->lookupBox;
    for (uint32_t i = 0; i < mesh->numlookuplines; ++i) {
        const SVN_LOOKUP_LINE& line = mesh->lookup[i];
        if (line.count == 0) continue;
        const int32_t row = box.minRow + static_cast<int32_t>(i);
        const int32_t c0 = box.minCol + static_cast<int32_t>(line.start);
        // A line that starts outside the fine plane takes coarse heights only.
        const uint8_t* fine = TerrainFineCell(row, c0);
        const bool rowInGrid = row >= 0 && row < kTerrainGridSize;
        for (uint32_t j = 0; j < line.count; ++j) {
            const int32_t c = c0 + static_cast<int32_t>(j);
            // Cells outside the grid (a far-away or corrupt position) read as no data.
            const bool inGrid = rowInGrid && c >= 0 && c < kTerrainGridSize;
            const uint8_t code = inGrid ? G_terrainGrid[row][c] : 0;
            SVN_VERTEX& v = mesh->vertices[mesh->numvertices];
            // One scene unit is one grid row; columns are narrowed by the longitude scale because
            // they cover less ground away from the equator.
            v.x = static_cast<float>(c) * mesh->lonScale;
            v.z = static_cast<float>(row);
            if (code == 0) {
                v.y = 0.0f;
            } else {
                // Reverses the split made in SVN_flattenAirport: code 40 with remainder 4 gives
                // 304 m.
                float metres = static_cast<float>(code * 20 - 500);
                if (fine != nullptr && inGrid) metres += static_cast<float>(fine[j] & 0x1F);
                v.y = static_cast<float>(static_cast<double>(metres * kSvnHeightExaggeration) * kSvnMetresToScene);
            }
            // Must start at zero, since SVN_buildSurfaceNormals adds to these fields.
            v.nx = v.ny = v.nz = 0.0f;
            // Coordinates alternate between 0 and 1 from cell to cell, so neighbouring cells
            // mirror the texture and its dark border shows on every second grid line. Adding 2
            // keeps the result at 0 or 1 for negative columns, where % gives -1.
            v.u = static_cast<float>(((c + 1) % 2 + 2) % 2);
            v.v = static_cast<float>((row % 2 + 2) % 2);
            // Stored as a float because the shader receives it as the float attribute fColor and
            // converts it back to an index.
            v.code = static_cast<float>(code);
            if (++mesh->numvertices >= kSvnMaxVertices) {
                if (warnings++ <= 4) SysLog("WARNING: SVN_buildVerticesList too many vertices\n");
                return;
            }
        }
    }
}

// Joins each pair of neighbouring lines with two triangles per shared column step. Columns present
// in only one of the lines get none.
void SVN_buildTriangleList(SVN_MESH* mesh) {
    uint32_t& warnings = G_svnBuild.triangleWarnings;
    mesh->numtriangles = 0;
    if (mesh->numlookuplines < 2) return;
    if (mesh->numlookuplines > kSvnLookupLines) {
        if (warnings++ <= 4)
            SysLog("WARNING: svn->numlookuplines %u > %d\n", mesh->numlookuplines, static_cast<int>(kSvnLookupLines));
        mesh->numlookuplines = kSvnLookupLines;
    }
    uint32_t base = 0;
    for (uint32_t i = 0; i + 1 < mesh->numlookuplines; ++i) {
        const SVN_LOOKUP_LINE& p = mesh->lookup[i];
        const SVN_LOOKUP_LINE& q = mesh->lookup[i + 1];
        const uint32_t next = base + p.count;
        const uint32_t from = p.start > q.start ? p.start : q.start;
        const uint32_t to = p.end < q.end ? p.end : q.end;
        for (uint32_t c = from; c < to; ++c) {
            // With p covering columns 10 to 14 from base 100, and q covering 12 to 20, next is
            // 105. Column 12 gives P = 102 and Q = 105, hence the triangles (102, 105, 103) and
            // (103, 105, 106).
            const uint32_t P = base + c - p.start, Q = next + c - q.start;
            const uint32_t n = mesh->numvertices;
            const uint32_t tris[2][3] = {{P, Q, P + 1}, {P + 1, Q, Q + 1}};
            for (const auto& t : tris) {
                // The vertex stage may have stopped at its limit, leaving lines without vertices;
                // triangles that would refer to them are dropped.
                if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
                if (mesh->numtriangles >= kSvnMaxTriangles) {
                    if (warnings++ <= 4) SysLog("SVN: SVN_buildTriangleList triangle limit reached\n");
                    return;
                }
                SVN_TRIANGLE& tri = mesh->triangles[mesh->numtriangles++];
                for (int k = 0; k < 3; ++k) tri.v[k] = static_cast<uint16_t>(t[k]);
            }
        }
        // Advances by the whole line even if it shared no column with the next, or later vertex
        // numbers would be wrong.
        base = next;
    }
}

// Takes the cross product of the edges from the second corner, ordered so that flat ground gives a
// normal pointing to +y. The result is not scaled to unit length: it is twice the triangle's area,
// which weights it in the vertex sums.
void SVN_buildFaceNormals(SVN_MESH* mesh) {
    if (mesh->numtriangles > kSvnMaxTriangles) {
        SysLog("WARNING: svn->numtriangles %u > %d\n", mesh->numtriangles, static_cast<int>(kSvnMaxTriangles));
        mesh->numtriangles = kSvnMaxTriangles;
    }
    for (uint32_t t = 0; t < mesh->numtriangles; ++t) {
        const SVN_TRIANGLE& tri = mesh->triangles[t];
        float* n = mesh->faceNormals[t];
        if (tri.v[0] >= kSvnMaxVertices || tri.v[1] >= kSvnMaxVertices || tri.v[2] >= kSvnMaxVertices) {
            n[0] = n[1] = n[2] = 0.0f;
            continue;
        }
        const SVN_VERTEX& a = mesh->vertices[tri.v[0]];
        const SVN_VERTEX& b = mesh->vertices[tri.v[1]];
        const SVN_VERTEX& c = mesh->vertices[tri.v[2]];
        const float u[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
        const float v[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
        n[0] = u[2] * v[1] - u[1] * v[2];
        n[1] = u[0] * v[2] - u[2] * v[0];
        n[2] = u[1] * v[0] - u[0] * v[1];
    }
}

// Adds each face normal to its three corners, so larger triangles count for more. It needs
// vertices fresh from SVN_buildVerticesList, because a second run would add on top of the first.
void SVN_buildSurfaceNormals(SVN_MESH* mesh) {
    uint32_t& warnings = G_svnBuild.surfaceWarnings;
    memset(mesh->useCount, 0, sizeof mesh->useCount);
    if (mesh->numtriangles > kSvnMaxTriangles) {
        if (warnings++ <= 4)
            SysLog("WARNING: svn->numtriangles %u > %d\n", mesh->numtriangles, static_cast<int>(kSvnMaxTriangles));
        mesh->numtriangles = kSvnMaxTriangles;
    }
    for (uint32_t t = 0; t < mesh->numtriangles; ++t) {
        const SVN_TRIANGLE& tri = mesh->triangles[t];
        if (tri.v[0] >= kSvnMaxVertices || tri.v[1] >= kSvnMaxVertices || tri.v[2] >= kSvnMaxVertices) {
            if (warnings++ <= 9) SysLog("WARNING: SVN_buildSurfaceNormals triangle index out-of-range\n");
            continue;
        }
        const float* n = mesh->faceNormals[t];
        for (uint16_t index : tri.v) {
            SVN_VERTEX& v = mesh->vertices[index];
            v.nx += n[0];
            v.ny += n[1];
            v.nz += n[2];
            ++mesh->useCount[index];
        }
    }
}

void SVN_normalizeVertexNormals(SVN_MESH* mesh) {
    uint32_t& warnings = G_svnBuild.normalizeWarnings;
    if (mesh->numvertices > kSvnMaxVertices) {
        if (warnings++ <= 4)
            SysLog("WARNING: svn->numvertices %u > %u\n", mesh->numvertices, static_cast<unsigned>(kSvnMaxVertices));
        mesh->numvertices = kSvnMaxVertices;
    }
    for (uint32_t i = 0; i < mesh->numvertices; ++i) {
        SVN_VERTEX& v = mesh->vertices[i];
        const float len = sqrtf(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
        // A vertex that belongs to no triangle keeps its zero normal; the test avoids dividing by
        // zero.
        if (len != 0.0f) {
            const float k = 1.0f / len;
            v.nx *= k;
            v.ny *= k;
            v.nz *= k;
        }
    }
}

void SVN_buildMesh(SVN_MESH* mesh, const float* attitude) {
    SVN_buildLookupLines(mesh, attitude);
    SVN_buildVerticesList(mesh);
    SVN_buildTriangleList(mesh);
    SVN_buildFaceNormals(mesh);
    SVN_buildSurfaceNormals(mesh);
    SVN_normalizeVertexNormals(mesh);
}

// ---- diagnostic dumps on standard output --------------------------------------------

namespace {

// Limits a stored count to the array size, so a dump can't read past the end of the array.
uint32_t Used(uint32_t count, uint32_t limit) { return count < limit ? count : limit; }

}  // namespace

void SVN_DumpFaceNormals(const SVN_MESH* mesh) {
    const uint32_t n = Used(mesh->numtriangles, kSvnMaxTriangles);
    for (uint32_t i = 0; i < n; ++i) {
        const float* f = mesh->faceNormals[i];
        printf("%6d - (%f,%f,%f)\n", static_cast<int>(i), static_cast<double>(f[0]), static_cast<double>(f[1]),
               static_cast<double>(f[2]));
    }
}

void SVN_DumpTriangles(const SVN_MESH* mesh) {
    const uint32_t n = Used(mesh->numtriangles, kSvnMaxTriangles);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t* t = mesh->triangles[i].v;
        printf("%6d - (%d,%d,%d)\n", static_cast<int>(i), t[0], t[1], t[2]);
    }
}

// The number in parentheses is how many triangles use the vertex, which is current only after
// SVN_buildSurfaceNormals has run for this mesh.
void SVN_DumpVertices(const SVN_MESH* mesh) {
    const uint32_t n = Used(mesh->numvertices, kSvnMaxVertices);
    for (uint32_t i = 0; i < n; ++i) {
        const SVN_VERTEX& v = mesh->vertices[i];
        printf("%6d (%d) - (%f,%f,%f)(%f,%f,%f)\n", static_cast<int>(i), mesh->useCount[i], static_cast<double>(v.x),
               static_cast<double>(v.y), static_cast<double>(v.z), static_cast<double>(v.nx),
               static_cast<double>(v.ny), static_cast<double>(v.nz));
    }
}
