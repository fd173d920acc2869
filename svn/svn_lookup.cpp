// The lookup-line rasteriser of the terrain mesh: polygon corners at a bearing
// and distance from the mesh origin, the Bresenham walk along an edge, and the
// marking of one cell in its lookup line.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "svn/svn_state.h"

void SVN_OffsetCell(const SVN_MESH* mesh, int16_t* cell, float heading, float offset, float distance) {
    const int32_t origin[2] = {mesh->originLat, mesh->originLon};
    const int32_t c0 = SvnNearest(SVN_GridCol(mesh, origin));
    const int32_t r0 = SvnNearest(SVN_GridRow(mesh, origin));
    const float latRad = static_cast<float>(mesh->originLat) * 3.814697265625e-06f * 0.0174532925f;
    const float cosLat = cosf(latRad);
    const float k = cosLat == 0.0f ? 1.0f : 1.0f / cosLat;
    // 6.28318 lies just below two pi: at heading 0 the sine is slightly negative.
    const float a = static_cast<float>(static_cast<double>(heading) + 6.28318 + static_cast<double>(offset));
    const double col = c0 + sin(static_cast<double>(a)) * k * static_cast<double>(distance);
    const double row = r0 - cos(static_cast<double>(a)) * static_cast<double>(distance);
    cell[0] = SvnSaturate16(col);
    cell[1] = SvnSaturate16(row);
}

void SVN_RasterLine(const int16_t* from, const int16_t* to, const GRID_BOX* box, SVN_MESH* mesh) {
    int32_t x = from[0] - box->minCol, y = from[1] - box->minRow;
    const int32_t x1 = to[0] - box->minCol, y1 = to[1] - box->minRow;
    const int32_t dx = x1 - x, dy = y1 - y;
    const int32_t sx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    const int32_t sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    const int32_t adx = abs(dx), ady = abs(dy);
    const bool rows = ady >= adx;  // ties step rows
    const int32_t major = rows ? ady : adx, minor = rows ? adx : ady;
    if (major == 0) return;
    int32_t err = 2 * minor - major;
    // Offsets below the box's minimum never occur for a box built from the
    // edges' corners; as unsigned numbers they fall into the last column or
    // line, never outside the lines.
    for (int32_t n = 0; n < major; ++n) {
        SVN_MarkLookupCell(mesh, static_cast<uint32_t>(x), static_cast<uint32_t>(y), 5);
        if (err > 0) {
            if (rows)
                x += sx;
            else
                y += sy;
            err += 2 * minor - 2 * major;
        } else {
            err += 2 * minor;
        }
        if (rows)
            y += sy;
        else
            x += sx;
    }
}

void SVN_MarkLookupCell(SVN_MESH* mesh, uint32_t x, uint32_t y, uint8_t value) {
    if (x > kSvnLookupColumns - 1) x = kSvnLookupColumns - 1;
    if (y > kSvnLookupLines - 1) y = kSvnLookupLines - 1;
    if (y >= mesh->numlookuplines) mesh->numlookuplines = y + 1;
    SVN_LOOKUP_LINE& line = mesh->lookup[y];
    line.marks[x] = value;
    if (x < line.start) line.start = static_cast<uint16_t>(x);
    if (x > line.end) line.end = static_cast<uint16_t>(x);
    line.count = static_cast<uint16_t>(line.end + 1 - line.start);
}
