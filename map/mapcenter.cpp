// The map follows the aircraft: once per navigation step the own position, the
// view centre and its longitude scales, the view box, the square cache and the
// map rotation are brought up to date.
#include <cmath>

#include "attitude/ahrs_drivers.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "mapdata/mapcache.h"
#include "mapdata/mapdb.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "records/flightdata.h"

namespace {

// The rotation from a heading (degrees) less the variation (tenths, west
// positive); false when the heading is no number to turn by.
bool HeadingRotation(float heading, int32_t magVar, int32_t* rotation) {
    if (!std::isfinite(heading) || std::fabs(heading) > 100000.0f) return false;
    *rotation = (static_cast<int32_t>(std::lround(heading * 10.0f)) - magVar + 3600) % 3600;
    return true;
}

void UpdateCenter(int32_t lat, int32_t lon) {
    const int32_t src = G_Nav.mapSrc >= 0 && G_Nav.mapSrc < 5 ? G_Nav.mapSrc : 0;
    const NAV_SOURCE* rec = NavSource(src);
    const uint32_t flags = rec->gpsFlags;
    if ((flags & 1u) != 0 && (flags & 0x2000u) != 0) {
        if (lat != G_mapHeader.ownLat || lon != G_mapHeader.ownLon) {
            G_mapHeader.ownLat = lat;
            G_mapHeader.ownLon = lon;
            G_mapHeader.posSet = 1;
        }
        G_mapView.centreLat = G_mapHeader.ownLat;
        G_mapView.centreLon = G_mapHeader.ownLon;
        const float deg = static_cast<float>(G_mapView.centreLat * (1.0 / 262144.0));
        const float c = static_cast<float>(std::cos(static_cast<double>(deg) * (M_PI / 180.0)));
        MapSetLonScales(c);
    }
    MapUpdateViewBox();
    const int32_t centre[2] = {G_mapView.centreLat, G_mapView.centreLon};
    MapPopulateCache(centre, &G_mapHeader, G_mapCache, G_mapVector5Deg);

    if (G_mapOrient & 2) {
        G_mapRotation = 0;
        G_mapRotationRad = 0.0f;
        return;
    }
    int32_t rotation = 0;
    const bool slow = rec->gndSpeed <= 49;
    const bool ahrs = G_AhrsStatus.hdgColor != 2 && G_modules[MOD_AHRS].hwMode != OFFLINE;
    if (!(slow && ahrs && HeadingRotation(G_FlightData.ahrsHeading, rec->magVar, &rotation)))
        rotation = rec->trackTrue % 3600;
    G_mapRotationRad = static_cast<float>(rotation * M_PI / 1800.0);
    G_mapRotation = rotation < 0 ? rotation + 3600 : rotation;
}

}  // namespace

void MapUpdateCenter() { UpdateCenter(G_FlightData.gpsLat, G_FlightData.gpsLon); }
