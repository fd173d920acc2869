// The own-ship airplane symbol the map pages and the synthetic-vision page
// draw, and the heading it turns to on a north-up map.
#include "instruments/ownship.h"

#include <cmath>

#include "attitude/ahrs_drivers.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "grl2/texture.h"
#include "mapdata/mapgeometry.h"
#include "records/flightdata.h"

namespace {

constexpr int32_t kSlowTenthsKt = 49;       // at or below: the heading, not the track
constexpr int kAirplaneSymbol = 18;
constexpr float kAirplaneScale = 0.4f;

int32_t FoldTenths(int64_t tenths) {
    const int64_t r = tenths % 3600;
    return static_cast<int32_t>(r < 0 ? r + 3600 : r);
}

}  // namespace

int32_t MapOwnShipHeading() {
    const int32_t src = G_Nav.mapSrc >= 0 && G_Nav.mapSrc < 5 ? G_Nav.mapSrc : 0;
    const NAV_SOURCE* nav = NavSource(src);
    const int32_t speed = nav->gndSpeed;
    const int32_t variation = nav->magVar;
    const bool ahrsValid = G_AhrsStatus.hdgColor != 2 && G_modules[MOD_AHRS].hwMode != OFFLINE;
    const double heading = std::round(static_cast<double>(G_FlightData.ahrsHeading) * 10.0);
    if (speed <= kSlowTenthsKt && ahrsValid && std::isfinite(heading) && std::fabs(heading) < 1.0e9)
        return FoldTenths(static_cast<int64_t>(heading) + 3600 - variation);
    return FoldTenths(nav->trackTrue);
}

void DrawAirplane(int32_t northUp, int32_t x, int32_t y) {
    if (!MapPointInView(x, y)) {
        SysLog("DrawAirplane Bad XY:%d,%d\n", x, y);
        return;
    }
    const int32_t h = northUp != 0 ? MapOwnShipHeading() : 0;
    const float angle = static_cast<float>(h) * -0.1f * static_cast<float>(M_PI / 180.0);
    GRL2_ChangeTextureText(&G_fontListMap3, G_symbolTex.glName);
    GRL2_AddTextRotated(&G_symbols, &G_fontListMap3, kAirplaneSymbol, static_cast<float>(x), static_cast<float>(y),
                        kAirplaneScale, angle);
    GRL2_ChangeTextureText(&G_fontListMap3, G_fontTex.glName);
}
