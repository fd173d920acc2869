// The map view's writers: the zoom and orientation, the own-ship points of
// the map region and the FIS-B NEXRAD resolution that follows the zoom. Main
// loop only.
#include "map/map_view_writers.h"

#include <cmath>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "ui/screen.h"
#include "weather/fisb.h"

namespace {

constexpr double kTwo18 = 262144.0;

int32_t ZoomIndex() { return MapZoom < 0 ? 0 : MapZoom > 12 ? 12 : MapZoom; }

int16_t RoundHalfAway16(double v) { return static_cast<int16_t>(std::round(v)); }

}  // namespace

// Rows 0 and 1 take the track-up point, rows 2 and 3 the north-up one. With bottomY 600 the
// track-up y is 490, or 392 with the engine strip.
void MapSetOwnShipPoints(int32_t centreX, int32_t centreY, int32_t bottomY, bool engineStrip) {
    const int16_t trackY = static_cast<int16_t>(RoundHalfAway16(bottomY * 0.817) - (engineStrip ? 98 : 0));
    const int16_t northY = static_cast<int16_t>(centreY - (engineStrip ? 49 : 0));
    for (int i = 0; i < 4; ++i) {
        G_mapOwnShipXY[i][0] = static_cast<int16_t>(centreX);
        G_mapOwnShipXY[i][1] = i < 2 ? trackY : northY;
    }
}

void MapZoomNotifyWx() {
    if (G_modules[MOD_ADSB].hwMode == OFFLINE || G_mapWeatherDevice != 2) return;
    const int32_t low = MapZoom <= 3 ? 1 : 0;
    // Returning when the pair already matches keeps a repeated call from reading the product
    // again. Zoom 3 gives 1, 0 and zoom 4 gives 0, 1.
    if (G_fisbNexradScale[0] == low && G_fisbNexradScale[1] == 1 - low) return;
    G_fisbNexradScale[0] = low;
    G_fisbNexradScale[1] = 1 - low;
    WX_ReadFisbNexradProduct();
}

void MapSetZoom() {
    MapZoom = ZoomIndex();
    MapZoomNotifyWx();
    const float lat = static_cast<float>(G_mapView.centreLat * (1.0 / kTwo18));
    // A degree of longitude shrinks with the cosine of the latitude, so at 60 degrees the 25 count
    // as 12.5.
    const float k25 = static_cast<float>(25.0 * std::cos(static_cast<double>(lat) * (M_PI / 180.0)));
    const auto dataXOf = [k25](int32_t z) { return static_cast<float>(G_mapZoomScale[z]) * (1.0f / 262144.0f) * k25; };
    const float w = static_cast<float>(G_mapRegion.x1 - G_mapRegion.x0);
    const float h = static_cast<float>(G_mapRegion.y1 - G_mapRegion.y0);
    float dataX = dataXOf(MapZoom);
    // The limit of 12 keeps the table index in range, even if the width is still short there.
    while (dataX < 0.8f * w && MapZoom < 12) {
        SysLog("DEBUG: Adjusting ZOOM %d, dataX:%.1f, scrnX:%.1f\n", static_cast<int>(MapZoom), static_cast<double>(dataX),
               static_cast<double>(w));
        ++MapZoom;
        dataX = dataXOf(MapZoom);
    }
    const float d = std::sqrt(w * w + h * h);
    // Half the data width is held against 0.75 of the region's diagonal. A 300 by 400 region has a
    // diagonal of 500, so bit 1 is forced below a dataX of 750; otherwise the stored orientation
    // returns.
    if (dataX * 0.5f < 0.75f * d) G_mapOrient |= 2;
    else G_mapOrient = (G_NVRam.mapView >> 4) & 3;
    // The zoom is at most 12 and fits the low four bits; the high four, with the orientation,
    // stay.
    G_NVRam.mapView = static_cast<uint8_t>((G_NVRam.mapView & 0xF0) | MapZoom);
    if (MapZoom != G_mapLastZoom) SysLog("INFO: MapZoom Level:%d\n", static_cast<int>(MapZoom));
    G_mapLastZoom = MapZoom;
}
