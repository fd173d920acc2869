// The highway in the sky and the vector areas from what other displays and
// the map files may hold: a random flight plan (any count, current leg,
// predecessors, positions and flags), a random course-source record and
// snapshot, and a random vector set in one cache slot, through both builds
// without GL. Every count must stay within its room and every path set within
// its arrays.
//
// Input: a choice byte, the snapshot and modes, the source record, the plan
// header, 15 waypoints, then the vector set (counts, contours, points).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/nvram.h"
#include "devices/navdata.h"
#include "autopilot/ap_control.h"
#include "mapdata/flight_plans.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapqueue.h"
#include "svn/flightdata_merge.h"
#include "svn/svn_build.h"
#include "svn/svn_hits.h"
#include "svn/svn_state.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

float F(fuzz::Reader& in) {
    const uint32_t bits = in.Le32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

constexpr double kRefLat = 44.5 * 262144, kRefLon = -71.5 * 262144;

// A position near the aircraft (offsets of 32 units, about 4 degrees either
// way), or any int32 pair.
void Pos(fuzz::Reader& in, bool raw, int32_t* lat, int32_t* lon) {
    if (raw) {
        *lat = static_cast<int32_t>(in.Le32());
        *lon = static_cast<int32_t>(in.Le32());
    } else {
        *lat = static_cast<int32_t>(kRefLat) + static_cast<int16_t>(in.Le16()) * 32;
        *lon = static_cast<int32_t>(kRefLon) + static_cast<int16_t>(in.Le16()) * 32;
    }
}
void Pos(fuzz::Reader& in, bool raw, GEO_POS* p) { Pos(in, raw, &p->lat, &p->lon); }

constexpr uint32_t kPointsTouched = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    ResetFlightData();
    ResetNavState();
    FltPlanResetAll();
    SVN_ResetBuild();
    const uint8_t choice = in.Byte();
    const bool raw = (choice & 1) != 0;

    // The snapshot, the modes and the mesh frame at the aircraft.
    SVN_DATA& fd = G_FlightData;
    Pos(in, raw, &fd.lat, &fd.lon);
    fd.trueTrack = F(in);
    fd.eyeAltOffset = F(in);
    fd.altMode = 2;
    fd.baroAlt = F(in);
    fd.terrainHeight = F(in);
    G_NVRam.apVertMode = in.Byte() & 7;
    G_NVRam.apLatMode = in.Byte() & 3;
    G_Autopilot.vert.gpCaptured = in.Byte() & 1;
    G_Nav.crsSel = static_cast<int8_t>(in.Byte()) % 7;
    G_Nav.altBug = static_cast<int32_t>(in.Le32());
    G_Nav.minsBug = static_cast<int32_t>(in.Le32());
    SVN_MESH& mesh = G_svn.svn;
    mesh.originLat = static_cast<int32_t>(kRefLat);
    mesh.originLon = static_cast<int32_t>(kRefLon);
    mesh.originCol = mesh.originRow = 1500.0f;
    mesh.lonScale = SVN_LonScale(mesh.originLat);
    mesh.lookupBox = GRID_BOX{static_cast<int16_t>(1400 + in.Byte()), static_cast<int16_t>(1400 + in.Byte()),
                              static_cast<int16_t>(1500 + in.Byte()), static_cast<int16_t>(1500 + in.Byte())};
    const int32_t apex[2] = {fd.lat, fd.lon};
    SVN_WedgeBuild(&mesh.viewWedge, apex, 40.0f, F(in), 73.3333f);
    G_mapQueue.refLat = mesh.originLat;
    G_mapQueue.refLon = mesh.originLon;

    // The course source's record and its plan.
    const int32_t crs = G_Nav.crsSel >= 0 && G_Nav.crsSel < 5 ? G_Nav.crsSel : 0;
    for (size_t i = 0; i < sizeof G_Nav.src[crs]; ++i) G_Nav.src[crs][i] = in.Byte();
    FLT_PLAN& plan = G_Nav.fltPlan.plans[crs];
    plan.valid = in.Byte() & 1;
    plan.count = static_cast<int8_t>(in.Byte());
    plan.curLeg = static_cast<int8_t>(in.Byte());
    if (choice & 2) {
        plan.count = static_cast<int32_t>(in.Le32());
        plan.curLeg = static_cast<int32_t>(in.Le32());
    }
    for (FLT_PLAN_WP& w : plan.wp) {
        for (char& c : w.ident) c = static_cast<char>(in.Byte());
        w.alt = static_cast<int32_t>(in.Le32());
        w.seqFlags = in.Byte();
        w.vnavFlags = in.Byte();
        w.rwyFlags = in.Byte();
        w.setFlags = in.Byte();
        w.prev = static_cast<int8_t>(in.Byte());
        Pos(in, raw, &w.lat, &w.lon);
        Pos(in, raw, &w.todPos);
        Pos(in, raw, &w.crossPos);
        Pos(in, raw, &w.glidePos);
        Pos(in, raw, &w.aimPos);
        w.patternAlt = F(in);
        w.fieldElev = F(in);
    }

    // One vector set in slot 12, over the aircraft.
    MAP_SQUARE& square = G_mapCache[12];
    VECTOR_BLOCK& block = square.vector;
    block.numPoints = in.Le16();
    block.numContours = in.Byte();
    if (choice & 4) block.numContours = in.Le32();
    const uint32_t contours = in.Byte();
    for (uint32_t c = 0; c < contours; ++c) {
        MAP_CONTOUR& rec = block.contours[c];
        rec.box = MAP_BBOX{static_cast<int16_t>(in.Le16()), static_cast<int16_t>(in.Le16()),
                           static_cast<int16_t>(in.Le16()), static_cast<int16_t>(in.Le16())};
        rec.numPoints = in.Byte();
        rec.flags = in.Le16();
    }
    square.vectorBox = MAP_BBOX{-32768, -32768, 32767, 32767};
    uint32_t points = 0;
    for (; points < kPointsTouched && !in.Empty(); ++points) {
        MAP_POINT& p = block.points[points];
        if (choice & 8) Pos(in, false, &p.lat, &p.lon);
        else p = MAP_POINT{static_cast<int32_t>(in.Le32()), static_cast<int32_t>(in.Le32())};
    }

    SVN_buildHits();
    uint32_t segments = 0;
    SVN_HitsSegments(&segments);
    if (segments > kHitsSegments) abort();
    for (const SVN_PATH_SET& set : G_svn.pathSets)
        if (set.numLines > 400 || set.numTextVerts > 480 || set.numLines % 8 != 0) abort();
    SVN_buildVectors(&mesh);
    if (G_svn.numVectorVerts > 9999 || G_svn.numVectorVerts % 3 != 0) abort();
    // The walk over the raw counts, past what the map's check lets through.
    block.numContours = choice & 16 ? 0xFFFFFFFFu : contours;
    block.numPoints = choice & 32 ? 0xFFFFFFFFu : points;
    SVN_addVectorBlock(&mesh, &block, 2);
    if (G_svn.numVectorVerts > 9999 || G_svn.numVectorVerts % 3 != 0) abort();

    // The slot back to empty for the next input.
    memset(block.contours, 0, contours * sizeof block.contours[0]);
    memset(block.points, 0, points * sizeof block.points[0]);
    block.numPoints = block.numContours = 0;
    square.vectorBox = MAP_BBOX{};
    return 0;
}
