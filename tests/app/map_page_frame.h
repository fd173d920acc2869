// The map page's saved frame in process tests: a map database of a few
// airports for the display's root, where a position lands on the full-screen
// page (own ship at 320, 230, north-up), and how many pixels of a colour lie
// around a point of the 640 x 480 frame.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "grl2/palette.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/mapdb.h"
#include "map/map_view_writers.h"
#include "tools/mapdb/mapwriter.h"

namespace mappageframe {

// Writes into `mapDir` a US map set of the airports `idents` only (so that no
// other airport's marks come near theirs), read from the OurAirports files in
// `airportsDir` within `box`; the airports written, none on failure.
inline std::vector<mapdb::Airport> WriteAirportMap(const std::string& airportsDir, const mapdb::Box& box,
                                                   std::initializer_list<const char*> idents,
                                                   const std::string& mapDir) {
    mapdb::Input all, in;
    mapdb::Stats st;
    if (!mapdb::ImportOurAirports(airportsDir, box, &all, &st)) return {};
    in.name = "MAPUS test";
    in.effective = "01/01/2026";
    in.expiry = "02/01/2026";
    for (const mapdb::Airport& a : all.airports)
        for (const char* ident : idents)
            if (std::strncmp(a.rec.ident, ident, sizeof a.rec.ident) == 0) in.airports.push_back(a);
    if (!mapdb::SaveUsSet(mapDir, mapdb::WriteMap(in, &st))) return {};
    return in.airports;
}

// The pixel of (lat, lon) (2^-18 degree) on the page centred on (centreLat,
// centreLon) degrees at `zoom`.
inline void Project(double centreLat, double centreLon, int zoom, int32_t lat, int32_t lon, double xy[2]) {
    G_mapView.centreLat = static_cast<int32_t>(std::lround(centreLat * 262144.0));
    G_mapView.centreLon = static_cast<int32_t>(std::lround(centreLon * 262144.0));
    G_mapLonScale = static_cast<int32_t>(std::cos(centreLat * M_PI / 180.0) * 262144.0);
    MapZoom = zoom;
    G_mapOrient = 2;
    G_mapRotation = 0;
    MapSetOwnShipPoints(320, 230, 460, false);
    MapLatLonToScreen(GEO_POS{lat, lon}, xy);
}

inline int32_t Fixed(double degrees) { return static_cast<int32_t>(std::lround(degrees * 262144.0)); }

struct Rgb {
    int r, g, b;
};

// A palette entry as the frame holds it (InitPalette first).
inline Rgb PaletteRgb(int index) {
    return Rgb{static_cast<int>(std::lround(G_palette[index][0] * 256.0f)),
               static_cast<int>(std::lround(G_palette[index][1] * 256.0f)),
               static_cast<int>(std::lround(G_palette[index][2] * 256.0f))};
}

// Pixels within 40 of `want` in the window of `half` around (x, y).
inline int ColourPixels(const std::vector<uint8_t>& rgba, int x, int y, int half, Rgb want) {
    int n = 0;
    for (int py = std::max(0, y - half); py <= std::min(479, y + half); ++py)
        for (int px = std::max(0, x - half); px <= std::min(639, x + half); ++px) {
            const uint8_t* p = &rgba[(static_cast<size_t>(py) * 640 + static_cast<size_t>(px)) * 4];
            n += std::abs(p[0] - want.r) <= 40 && std::abs(p[1] - want.g) <= 40 && std::abs(p[2] - want.b) <= 40;
        }
    return n;
}

// Polls `pred` every 200 ms until it holds or `boundMs` have passed.
template <typename Pred>
bool WaitFor(Pred pred, int boundMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return pred();
}

}  // namespace mappageframe
