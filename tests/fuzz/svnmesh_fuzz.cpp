// The terrain mesh and the view from a snapshot another display may have
// filled: random snapshot fields (position, attitude, altitudes, speed) and
// random terrain codes and fine detail around the aircraft, through the mesh
// build, the rebuild test, terrain awareness, the backdrop and the view
// arithmetic, without GL. Every triangle index must lie below the vertex count.
//
// Input: 64 bytes of snapshot fields (see Fields), then codes and fine bytes
// of a 64 x 64 patch of cells around the aircraft.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/nvram.h"
#include "map/mapqueue.h"
#include "map/mapview.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    ResetFlightData();
    SVN_DATA& fd = G_FlightData;
    const uint8_t choice = in.Byte();
    // Near the grid's reference unless bit 0 asks for any int32 position.
    const int32_t dLat = static_cast<int32_t>(in.Le32()), dLon = static_cast<int32_t>(in.Le32());
    G_mapQueue.refLat = static_cast<int32_t>(44.2 * 262144);
    G_mapQueue.refLon = static_cast<int32_t>(-71.3 * 262144);
    G_mapQueue.terrainValid = (choice & 2) ? 0 : 1;
    if (choice & 1) {
        fd.lat = dLat;
        fd.lon = dLon;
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
    SVN_buildMesh(&mesh, attitude);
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
