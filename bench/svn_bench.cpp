// Synthetic vision: one merge pass of the flight-data snapshot without and with
// a valid terrain grid (the terrain step then queries 100 elevations), and the
// start-up time of the scene's GL objects (five programs, buffers, ground
// texture with mipmaps).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/nvram.h"
#include "core/tick.h"
#include "grl2/grl2.h"
#include "mapdata/mapqueue.h"
#include "svn/svn.h"
#include "svn/svn_state.h"

namespace {

void Grl2Up() {
    static bool up = false;
    if (up) return;
    GRL2_Init();
    InitPalette();
    up = true;
}

// An aircraft at 44.5 N 71.5 W with GPS, attitude and air data.
void Aircraft() {
    ResetFlightData();
    SVN_DATA& fd = G_FlightData;
    fd.gpsValid = 1;
    fd.ahrsValid = 1;
    fd.airValid = 1;
    fd.gpsLat = static_cast<int32_t>(44.5 * 262144);
    fd.gpsLon = static_cast<int32_t>(-71.5 * 262144);
    fd.gpsAlt = 4500.0f;
    fd.gpsSpeed = 120.0f;
    fd.gpsTrueTrack = 30.0f;
    fd.airBaroAlt = 4480.0f;
    fd.airVs = 500.0f;
    fd.ahrsHeading = 32.0f;
}

void BM_SvnMergeFlightDataNoGrid(benchmark::State& state) {
    Aircraft();
    for (auto _ : state) {
        SVN_MergeFlightData();
        benchmark::DoNotOptimize(G_FlightData.lat);
    }
}
BENCHMARK(BM_SvnMergeFlightDataNoGrid);

// The same with the grid valid: a flat 507 m around the aircraft.
void BM_SvnMergeFlightDataGrid(benchmark::State& state) {
    Aircraft();
    memset(G_terrainGrid, 50, sizeof G_terrainGrid);
    memset(G_terrainFine, 7, sizeof G_terrainFine);
    G_mapQueue.refLat = G_FlightData.gpsLat;
    G_mapQueue.refLon = G_FlightData.gpsLon;
    G_mapQueue.terrainValid = 1;
    for (auto _ : state) {
        SVN_MergeFlightData();
        benchmark::DoNotOptimize(G_FlightData.terrainHeight);
    }
    G_mapQueue.terrainValid = 0;
}
BENCHMARK(BM_SvnMergeFlightDataGrid);

// Start-up of the scene's GL objects; the objects of each run are deleted
// outside the timing.
void BM_SvnInit(benchmark::State& state) {
    Grl2Up();
    for (auto _ : state) {
        SVN_Init();
        glFinish();
        state.PauseTiming();
        const SVN_STATE& s = G_svn;
        for (uint32_t p : {s.terrainProgram.program, s.litProgram.program, s.colorProgram.program,
                           s.flatProgram.program, s.sceneTextureProgram.program})
            glDeleteProgram(p);
        const GLuint buffers[2] = {s.vertBuf, s.triBuf};
        glDeleteBuffers(2, buffers);
        glDeleteTextures(1, &s.groundTex);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SvnInit)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
