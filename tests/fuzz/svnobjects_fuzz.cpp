// The obstacle and traffic passes of the scene over outside data: random
// cached squares (counts, boxes, obstacle records, index and distance lists)
// as a map file may hold them, and a traffic block as another display or a
// receiver may send it, without GL. Every list count must stay within its
// capacity and every triangle index below the list's vertex count.
//
// Input: a choice byte, the aircraft's offset, heading and altitude; three
// squares (slot, count, box, then records); the traffic block header and up to
// 32 targets.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/tick.h"
#include "mapdata/mapqueue.h"
#include "mapdata/maprecords.h"
#include "svn/flightdata_merge.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "weather/traffic.h"

namespace {

constexpr int kSquares = 3;
constexpr uint32_t kRecordsRead = 64;  // records taken from the input per square

float F(fuzz::Reader& in) {
    const uint32_t bits = in.Le32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A position near another, wrapping round as the int32 words would.
int32_t Near(int32_t at, int16_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(at) + static_cast<uint32_t>(offset * 8));
}

template <uint32_t kV, uint32_t kT>
void Check(const SVN_OBJECT_LIST<kV, kT>& list, uint32_t maxInstances) {
    if (list.numInstances > maxInstances || list.numVertices > kV || list.numTriangles > kT) abort();
    for (uint32_t t = 0; t < list.numTriangles; ++t)
        for (uint16_t v : list.triangles[t].v)
            if (v >= list.numVertices) abort();
}

void FillSquare(fuzz::Reader& in, int32_t lat, int32_t lon, bool anyPosition) {
    MAP_SQUARE& sq = G_mapCache[in.Byte() % kMapCacheSlots];
    sq.numObstacles = in.Le16();
    if (in.Byte() & 1) sq.numObstacles = in.Le32();
    sq.obstacleBox = MAP_BBOX{static_cast<int16_t>(in.Le16()), static_cast<int16_t>(in.Le16()),
                              static_cast<int16_t>(in.Le16()), static_cast<int16_t>(in.Le16())};
    const uint32_t n = sq.numObstacles < kRecordsRead ? sq.numObstacles : kRecordsRead;
    for (uint32_t i = 0; i < n; ++i) {
        MAP_OBSTACLE& o = sq.obstacles[i];
        const int16_t dLat = static_cast<int16_t>(in.Le16()), dLon = static_cast<int16_t>(in.Le16());
        o.lat = anyPosition ? static_cast<int32_t>(in.Le32()) : Near(lat, dLat);
        o.lon = anyPosition ? static_cast<int32_t>(in.Le32()) : Near(lon, dLon);
        o.height = in.Le16();
        o.elevation = static_cast<int16_t>(in.Le16());
        sq.obstacleOrder[i] = static_cast<int32_t>(in.Le32());
        sq.obstacleDist[i] = static_cast<int32_t>(in.Le32());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool models = (SVN_BuildModels(), true);
    (void)models;
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    ResetFlightData();
    SVN_DATA& fd = G_FlightData;
    const uint8_t choice = in.Byte();
    G_mapQueue.refLat = static_cast<int32_t>(44.2 * 262144);
    G_mapQueue.refLon = static_cast<int32_t>(-71.3 * 262144);
    G_mapQueue.terrainValid = 1;
    const int32_t dLat = static_cast<int32_t>(in.Le32()), dLon = static_cast<int32_t>(in.Le32());
    fd.lat = (choice & 1) ? dLat : G_mapQueue.refLat + dLat % (200 * 2185);
    fd.lon = (choice & 1) ? dLon : G_mapQueue.refLon + dLon % (200 * 2185);
    fd.heading = F(in);
    fd.altMode = 2;
    fd.baroAlt = F(in);
    fd.terrainHeight = F(in);
    const float attitude[3] = {0.0f, 0.0f, fd.heading};
    SVN_buildLookupLines(&G_svn.svn, attitude);

    for (MAP_SQUARE& sq : G_mapCache) sq.numObstacles = 0;
    for (int i = 0; i < kSquares; ++i) FillSquare(in, fd.lat, fd.lon, (choice & 2) != 0);

    ResetTrafficBlocks();
    const uint32_t now = GetNowTicks();
    for (TRAFFIC_BLOCK* b : {&G_trafficTis, &G_trafficTcas, &G_trafficAdsb}) b->time = now - 2 * kTrafficClearTicks;
    TRAFFIC_BLOCK& b = (choice & 4) ? G_trafficTcas : G_trafficAdsb;
    b.time = now;
    b.count = in.Byte();
    b.status1 = in.Byte();
    for (TRAFFIC_TARGET& t : b.targets) {
        if (in.Empty()) break;
        const int16_t tLat = static_cast<int16_t>(in.Le16()), tLon = static_cast<int16_t>(in.Le16());
        t.lat = (choice & 8) ? static_cast<int32_t>(in.Le32()) : Near(fd.lat, tLat);
        t.lon = (choice & 8) ? static_cast<int32_t>(in.Le32()) : Near(fd.lon, tLon);
        t.relAlt = static_cast<int32_t>(in.Le32());
        t.flags = in.Le32();
    }

    SVN_buildObstacles();
    SVN_buildTraffic();
    const SVN_STATE& s = G_svn;
    Check(s.obstacles100, 50);
    Check(s.obstacles600, 50);
    Check(s.obstacles2000, 50);
    Check(s.trafficSpheres, 10);
    Check(s.trafficDiamonds, 10);
    return 0;
}
