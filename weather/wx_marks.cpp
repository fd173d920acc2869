// Airport weather marks: the flight category of each cached airport's METAR
// and the presence of its TAF, as bits of the airport record's flags; made
// when the map load queue's weather-marks operation has run.
#include <cctype>

#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "weather/wxstate.h"

namespace {
uint32_t g_marksTaken = 0;  // the queue's count of weather-marks operations acted on

// The worst category of the decoded flags.
uint32_t WorstCategory(uint32_t flags) {
    if ((flags & kMetarLifr) != 0) return kMetarLifr;
    if ((flags & kMetarIfr) != 0) return kMetarIfr;
    if ((flags & kMetarMvfr) != 0) return kMetarMvfr;
    return kMetarVfr;
}

template <typename Fn>
void ForEachCachedAirport(Fn fn) {
    for (MAP_SQUARE& sq : G_mapCache) {
        const uint32_t n = sq.numAirports < kSqAirports ? sq.numAirports : kSqAirports;
        for (uint32_t i = 0; i < n; ++i) fn(sq.airports[i]);
    }
}
}  // namespace

void WX_MarkAirports() {
    ForEachCachedAirport([](MAP_AIRPORT& a) {
        if (a.ident[0] != 'K') return;
        char ident[9];
        MapCopyIdent(ident, a.ident);
        const int32_t station = MapFindIdent(ident);
        if (station < 0) return;
        uint32_t f = a.aptFlags;
        const char* metar = WX_FindStation(station, &G_Wx.metar);
        if (metar != nullptr) {
            METAR_RECORD m;
            WX_DecodeMetar(metar, &m);
            f = (m.flags & kMetarValid) != 0 ? f | kMetarValid : f & ~kMetarValid;
            f = (f & ~kMetarCategories) | WorstCategory(m.flags);
        } else {
            f &= ~kMetarValid;
        }
        const char* taf = WX_FindStation(station, &G_Wx.taf);
        const bool hasTaf = taf != nullptr && G_Wx.taf.valid != 0 && std::isalpha(static_cast<unsigned char>(taf[0]));
        f = hasTaf ? f | kTafPresent : f & ~kTafPresent;
        a.aptFlags = f;
    });
}

void WX_MarksStep() {
    if (G_mapLoadNews.wxMarks == g_marksTaken) return;
    g_marksTaken = G_mapLoadNews.wxMarks;
    WX_MarkAirports();
}

void WX_ClearAirportMarks() {
    ForEachCachedAirport([](MAP_AIRPORT& a) { a.aptFlags &= ~kMetarValid; });
}
