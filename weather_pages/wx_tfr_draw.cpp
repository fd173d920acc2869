// The XM TFRs on the moving map: each record in view through the map's
// airspace drawing, red while active, yellow and thin from a day before it
// begins; records whose windows have all ended (five minutes' grace) are not
// drawn.
#include <cstring>

#include "records/map_view_record.h"
#include "weather_pages/wxdraw.h"
#include "weather/wxstate.h"

namespace {

constexpr uint32_t kDayAhead = 86400;  // drawn this long before a window begins
constexpr uint32_t kGrace = 300;       // active this close to the start, drawn this long after the end

bool InView(const MAP_BBOX& a, const MAP_BBOX& v) {
    return !(a.lonMax < v.lonMin || a.lonMin > v.lonMax || a.latMax < v.latMin || a.latMin > v.latMax);
}

}  // namespace

void (*G_wxAirspaceDrawer)(MAP_AIRSPACE*, const MAP_AIRSPACE_POINT*, uint32_t, const char*) = nullptr;

void WX_DrawTfrs() {
    const WX_TFR_BLOCK& b = G_Wx.tfr;
    if (b.valid == 0 || b.recordCount == 0) return;
    // Counts beyond the block's room (a damaged store) are held to it.
    const uint32_t records = b.recordCount < kWxTfrRecords ? b.recordCount : kWxTfrRecords;
    const uint32_t points = b.pointCount < kWxTfrPoints ? b.pointCount : kWxTfrPoints;
    const uint32_t now = static_cast<uint32_t>(G_Wx.Time.sec);
    uint32_t first = 0;
    for (uint32_t i = 0; i < records; ++i) {
        WX_TFR_RECORD& rec = G_Wx.tfr.records[i];
        const uint32_t at = first;
        first += rec.airspace.numPoints;
        if (!InView(rec.airspace.box, G_mapView.viewBox)) continue;
        const MAP_AIRSPACE_POINT* elements = at < points ? &G_Wx.tfr.points[at] : nullptr;
        const uint32_t available = at < points ? points - at : 0;
        char type[sizeof rec.type];
        std::memcpy(type, rec.type, sizeof type);
        type[sizeof type - 1] = '\0';
        const char* label = MapZoom > 6 ? type : nullptr;
        const uint32_t windows = rec.windowCount < kWxTfrWindows ? rec.windowCount : kWxTfrWindows;
        if (windows == 0) {
            rec.airspace.label2 &= static_cast<uint8_t>(~kTfrNotActive);
            if (G_wxAirspaceDrawer != nullptr) G_wxAirspaceDrawer(&rec.airspace, elements, available, label);
            continue;
        }
        for (uint32_t w = 0; w < windows; ++w) {
            const uint32_t start = rec.windowStart[w], end = rec.windowEnd[w];
            if (now < start - kDayAhead || now >= end + kGrace) continue;
            if (now < start - kGrace) rec.airspace.label2 |= kTfrNotActive;
            else rec.airspace.label2 &= static_cast<uint8_t>(~kTfrNotActive);
            if (G_wxAirspaceDrawer != nullptr) G_wxAirspaceDrawer(&rec.airspace, elements, available, label);
        }
    }
}
