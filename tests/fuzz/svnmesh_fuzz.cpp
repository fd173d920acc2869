// The terrain mesh and the view from a snapshot another display may have
// filled: random snapshot fields (position, attitude, altitudes, speed) and
// random terrain codes and fine detail around the aircraft, through the mesh
// build, the rebuild test, terrain awareness, the backdrop and the view
// arithmetic, without GL. Every triangle index must lie below the vertex count.
// The mesh covers the whole view only when the first byte's bits 3 and 7 ask
// for it; else its lookup lines are cut to the patch below. Bit 0 asks for a
// far position: any latitude, a longitude offset near the int32 limits as it
// is and any other within 30000 cells of the grid's reference.
//
// Input: 54 bytes of snapshot fields (a choice byte, two position offsets,
// eleven floats, the awareness speed), then codes and fine bytes of a 64 x 64
// patch of cells around the aircraft.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/nvram.h"
#include "mapdata/mapqueue.h"
#include "map/map_view_writers.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

float F(fuzz::Reader& in) {
    const uint32_t bits = in.Le32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

constexpr int kPatch = 64;

// The lookup lines cut to the rows and columns of the patch, so that the
// vertex, triangle and normal steps work on the cells the input filled rather
// than on the whole view (some ten thousand cells of no data).
void CutToPatch(SVN_MESH* mesh, int32_t r0, int32_t c0) {
    GRID_BOX& box = mesh->lookupBox;
    const int32_t lines = static_cast<int32_t>(mesh->numlookuplines < kSvnLookupLines ? mesh->numlookuplines
                                                                                       : kSvnLookupLines);
    const int32_t first = r0 - box.minRow < 0 ? 0 : r0 - box.minRow;
    const int32_t last = r0 + kPatch - box.minRow < lines ? r0 + kPatch - box.minRow : lines;
    if (first >= last) {
        mesh->numlookuplines = 0;
        return;
    }
    std::memmove(&mesh->lookup[0], &mesh->lookup[first], static_cast<size_t>(last - first) * sizeof mesh->lookup[0]);
    box.minRow = static_cast<int16_t>(box.minRow + first);
    mesh->numlookuplines = static_cast<uint32_t>(last - first);
    const int32_t lo = c0 - box.minCol, hi = c0 + kPatch - 1 - box.minCol;
    for (uint32_t i = 0; i < mesh->numlookuplines; ++i) {
        SVN_LOOKUP_LINE& line = mesh->lookup[i];
        if (line.count == 0) continue;
        const int32_t start = line.start > lo ? line.start : lo, end = line.end < hi ? line.end : hi;
        if (start > end) {
            line.count = line.end = 0;
            line.start = kSvnLookupEmptyStart;
            continue;
        }
        line.start = static_cast<uint16_t>(start);
        line.end = static_cast<uint16_t>(end);
        line.count = static_cast<uint16_t>(end + 1 - start);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    ResetFlightData();
    SVN_DATA& fd = G_FlightData;
    const uint8_t choice = in.Byte();
    // Near the grid's reference unless bit 0 asks for a far position.
    const int32_t dLat = static_cast<int32_t>(in.Le32()), dLon = static_cast<int32_t>(in.Le32());
    G_mapQueue.refLat = static_cast<int32_t>(44.2 * 262144);
    G_mapQueue.refLon = static_cast<int32_t>(-71.3 * 262144);
    G_mapQueue.terrainValid = (choice & 2) ? 0 : 1;
    if (choice & 1) {
        // Any latitude. A longitude offset within 2^24 of the int32 limits is
        // taken as it is; any other one is kept within 30000 cells of the
        // reference. Beyond 16-bit columns the rows around the aircraft wrap
        // and each walks all 65536 columns, which cost more than the rest of
        // the input together and reach nothing new past the first such input.
        fd.lat = dLat;
        const bool extreme = dLon > INT32_MAX - (1 << 24) || dLon < INT32_MIN + (1 << 24);
        fd.lon = extreme ? dLon : G_mapQueue.refLon + dLon % (30000 * 2185);
    } else {
        fd.lat = G_mapQueue.refLat + dLat % (200 * 2185);
        fd.lon = G_mapQueue.refLon + dLon % (200 * 2185);
    }
    fd.roll = F(in);
    fd.pitch = F(in);
    fd.heading = F(in);
    fd.altMode = (choice & 4) ? 1 : 2;
    fd.alt = F(in);
    fd.baroAlt = F(in);
    fd.aglAlt = F(in);
    fd.aglBaro = F(in);
    fd.terrainHeight = F(in);
    fd.terrainElev = F(in);
    fd.ias = F(in);
    fd.gpsAlt = F(in);
    G_NVRam.svnFlags = static_cast<uint8_t>(choice >> 4 & 3);
    G_NVRam.svnTawsMinSpd = in.Byte();

    // Codes and fine detail around the aircraft's cell.
    const int32_t pos[2] = {fd.lat, fd.lon};
    const int32_t c0 = SvnNearest(TerrainLonToCol(pos)) - kPatch / 2;
    const int32_t r0 = SvnNearest(TerrainLatToRow(pos)) - kPatch / 2;
    for (int r = 0; r < kPatch && !in.Empty(); ++r)
        for (int c = 0; c < kPatch && !in.Empty(); ++c) {
            const int32_t row = r0 + r, col = c0 + c;
            const uint8_t code = in.Byte();
            if (row < 0 || row >= kTerrainGridSize || col < 0 || col >= kTerrainGridSize) continue;
            G_terrainGrid[row][col] = code;
            if (uint8_t* fine = TerrainFineCell(row, col)) *fine = code;
        }

    SVN_MESH& mesh = G_svn.svn;
    const float attitude[3] = {fd.roll, fd.pitch, fd.heading};
    if ((choice & 0x88) == 0x88) {
        SVN_buildMesh(&mesh, attitude);
    } else {
        SVN_buildLookupLines(&mesh, attitude);
        CutToPatch(&mesh, r0, c0);
        SVN_buildVerticesList(&mesh);
        SVN_buildTriangleList(&mesh);
        SVN_buildFaceNormals(&mesh);
        SVN_buildSurfaceNormals(&mesh);
        SVN_normalizeVertexNormals(&mesh);
    }
    if (mesh.numvertices > kSvnMaxVertices || mesh.numtriangles > kSvnMaxTriangles) abort();
    for (uint32_t t = 0; t < mesh.numtriangles; ++t)
        for (uint16_t v : mesh.triangles[t].v)
            if (v >= mesh.numvertices) abort();
    G_svn.built = choice >> 6 & 1;
    (void)SVN_NeedRebuild();
    SVN_SetupView();
    SVN_TawsCheck();
    SVN_buildSky();
    char text[40];
    SVN_FormatAglText(text, sizeof text);

    // The patch back to no data for the next input.
    for (int r = 0; r < kPatch; ++r)
        for (int c = 0; c < kPatch; ++c) {
            const int32_t row = r0 + r, col = c0 + c;
            if (row < 0 || row >= kTerrainGridSize || col < 0 || col >= kTerrainGridSize) continue;
            G_terrainGrid[row][col] = 0;
            if (uint8_t* fine = TerrainFineCell(row, col)) *fine = 0;
        }
    return 0;
}
