// Runways and airport signs of airport items a map file or another display may
// have filled: random airport and runway records (positions near the aircraft
// or anywhere, elevations, widths, lengths, displaced thresholds, name and
// marking indices), random designator and marking texts, a random eye
// altitude and far plane, through the viewable test, the check, the build and
// the sign, and through the builder's object step with a random count of
// airports ahead. Every list count must stay within its room.
//
// Input: a choice byte, the eye altitude and far plane (floats), the own-ship
// offset, the name caches, then per airport its record and its runway records.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/nvram.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "mapdata/mapqueue.h"
#include "map/map_page.h"
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_runways.h"
#include "svn/svn_state.h"
#include "svn/svn_text3d.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/screen.h"

namespace {

float F(fuzz::Reader& in) {
    const uint32_t bits = in.Le32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

const int32_t kRefLat = static_cast<int32_t>(44.2 * 262144), kRefLon = static_cast<int32_t>(-71.3 * 262144);

// A flat grid and a mesh heading north at the reference, once.
void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    memset(G_terrainGrid, 25, sizeof G_terrainGrid);
    G_mapQueue.refLat = kRefLat;
    G_mapQueue.refLon = kRefLon;
    G_mapQueue.terrainValid = 1;
    ResetFlightData();
    G_FlightData.lat = kRefLat;
    G_FlightData.lon = kRefLon;
    const float attitude[3] = {0, 0, 0};
    SVN_buildMesh(&G_svn.svn, attitude);
}

void Check() {
    const SVN_STATE& s = G_svn;
    if (s.numOverlayVerts > 2000 || s.numOverlayLines > 200 || s.numSceneTextVerts > 360 ||
        s.numRunwayVerts > 720 || s.numRunwayTextVerts > 720)
        abort();
}

// A coordinate within 2^15 units of base, wrapping as 32 bits.
int32_t Near(int32_t base, int32_t raw) {
    return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(static_cast<int16_t>(raw & 0xFFFF)));
}

void FillItem(fuzz::Reader& in, uint8_t choice, MAP_ITEM* item) {
    *item = MAP_ITEM{};
    uint8_t airport[sizeof(MAP_AIRPORT)];
    for (uint8_t& b : airport) b = in.Byte();
    std::memcpy(&item->airport, airport, sizeof airport);
    const uint8_t flags = in.Byte();
    item->itemKind = (flags & 1) ? 1 : flags >> 1 & 3;
    item->airportLoaded = (flags & 8) ? 0 : 1;
    item->runwaysLoaded = (flags & 16) ? 0 : 1;
    if ((choice & 1) == 0) {
        item->airport.lat = kRefLat + static_cast<int32_t>(static_cast<int16_t>(in.Le16())) * 8;
        item->airport.lon = kRefLon + static_cast<int32_t>(static_cast<int16_t>(in.Le16())) * 8;
    }
    const int n = in.Byte() % (kItemRunways + 1);
    for (int i = 0; i < n && !in.Empty(); ++i) {
        uint8_t record[sizeof(MAP_RUNWAY)];
        for (uint8_t& b : record) b = in.Byte();
        MAP_RUNWAY r;
        std::memcpy(&r, record, sizeof r);
        if ((choice & 2) == 0) {
            // Ends near the field, as real records have them.
            r.lat1 = Near(item->airport.lat, r.lat1);
            r.lon1 = Near(item->airport.lon, r.lon1);
            r.lat2 = Near(item->airport.lat, r.lat2);
            r.lon2 = Near(item->airport.lon, r.lon2);
        }
        item->runways[i] = r;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    Setup();
    fuzz::Reader in(data, size);
    const uint8_t choice = in.Byte();
    SVN_DATA& fd = G_FlightData;
    fd.altMode = 2;
    fd.baroAlt = F(in);
    fd.terrainHeight = (choice & 4) ? F(in) : 0.0f;
    G_svn.horizonDistance = F(in);
    const int32_t dLat = static_cast<int32_t>(static_cast<int16_t>(in.Le16())) * 16;
    const int32_t dLon = static_cast<int32_t>(static_cast<int16_t>(in.Le16())) * 16;
    fd.lat = G_mapHeader.ownLat = kRefLat + dLat;
    fd.lon = G_mapHeader.ownLon = kRefLon + dLon;
    G_mapReady = 1;
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < kRunwayNameLen; ++k) G_mapRunwayNames[i][k] = static_cast<char>(in.Byte());
    for (int i = 0; i < kMarkingNameCount; ++i)
        for (int k = 0; k < kMarkingNameLen; ++k) G_mapMarkingNames[i][k] = static_cast<char>(in.Byte());

    // One item through every entry, a full overlay list first when asked.
    static MAP_ITEM item;
    FillItem(in, choice, &item);
    (void)SVN_RunwaysViewable(&item);
    (void)SVN_buildCheckRunways(&item);
    SVN_ResetOverlays();
    G_svn.numRunwayVerts = (choice & 8) ? 700 : 0;
    G_svn.numRunwayTextVerts = 0;
    if (choice & 16) G_svn.numOverlayVerts = 1990;
    SVN_buildSelectedRunways(&item);
    Check();
    SVN_buildAirportSign(&item);
    Check();

    // The airports ahead through the builder's object step.
    G_svnAirports = MAP_APT_LIST{};
    const int count = in.Byte() % 9;
    for (int i = 0; i < count && !in.Empty(); ++i) FillItem(in, choice, &G_svnAirports.items[i]);
    G_svnAirports.count = (choice & 32) ? static_cast<int32_t>(in.Le32()) : count;
    G_efisRegion.active = 1;
    G_NVRam.svnFlags = 1;
    G_svn.built = 1;
    G_svnBuild.step = 7;
    G_svnStepsPerCall = 1;
    SVN_buildScene();
    Check();
    G_svnAirports = MAP_APT_LIST{};
    memset(G_mapRunwayNames, 0, sizeof G_mapRunwayNames);
    memset(G_mapMarkingNames, 0, sizeof G_mapMarkingNames);
    return 0;
}
