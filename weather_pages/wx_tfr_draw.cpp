// The XM TFRs on the moving map: the outlines the map's TFR layer draws with
// its airspace drawing, each record in view red while active, yellow and thin
// from a day before it begins; records whose windows have all ended (five
// minutes' grace) are not drawn.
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

WX_TFR_WALK WX_StartTfrWalk() {
    WX_TFR_WALK walk{};
    const WX_TFR_BLOCK& b = G_Wx.tfr;
    if (b.valid == 0 || b.recordCount == 0) return walk;
    // Counts beyond the block's room (a damaged store) are held to it.
    walk.records = b.recordCount < kWxTfrRecords ? b.recordCount : kWxTfrRecords;
    walk.points = b.pointCount < kWxTfrPoints ? b.pointCount : kWxTfrPoints;
    walk.now = static_cast<uint32_t>(G_Wx.Time.sec);
    return walk;
}

bool WX_NextTfrOutline(WX_TFR_WALK* walk, WX_TFR_OUTLINE* outline) {
    for (;;) {
        if (walk->inRecord) {
            MAP_AIRSPACE& airspace = *walk->outline.record;
            bool give = false;
            if (walk->windows == 0) {
                walk->inRecord = false;
                airspace.label2 &= static_cast<uint8_t>(~kTfrNotActive);
                give = true;
            }
            const WX_TFR_RECORD& rec = G_Wx.tfr.records[walk->next - 1];
            while (!give && walk->window < walk->windows) {
                const uint32_t w = walk->window++;
                const uint32_t start = rec.windowStart[w], end = rec.windowEnd[w];
                if (walk->now < start - kDayAhead || walk->now >= end + kGrace) continue;
                if (walk->now < start - kGrace) airspace.label2 |= kTfrNotActive;
                else airspace.label2 &= static_cast<uint8_t>(~kTfrNotActive);
                give = true;
            }
            if (give) {
                *outline = walk->outline;
                outline->label = walk->labelled ? walk->label : nullptr;
                return true;
            }
            walk->inRecord = false;
        }
        if (walk->next >= walk->records) return false;
        WX_TFR_RECORD& rec = G_Wx.tfr.records[walk->next++];
        const uint32_t at = walk->first;
        walk->first += rec.airspace.numPoints;
        if (!InView(rec.airspace.box, G_mapView.viewBox)) continue;
        walk->inRecord = true;
        walk->window = 0;
        walk->windows = rec.windowCount < kWxTfrWindows ? rec.windowCount : kWxTfrWindows;
        walk->outline.record = &rec.airspace;
        walk->outline.elements = at < walk->points ? &G_Wx.tfr.points[at] : nullptr;
        walk->outline.available = at < walk->points ? walk->points - at : 0;
        std::memcpy(walk->label, rec.type, sizeof walk->label);
        walk->label[sizeof walk->label - 1] = '\0';
        walk->labelled = MapZoom > 6;
    }
}
