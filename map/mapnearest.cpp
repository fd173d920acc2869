// The NEAREST AIRPORTS panel of the nearest list (mapdata/nearest.h) and the
// frame shared by the map's panels.
#include <cmath>

#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "mapdata/nearest.h"
#include "map/maplayers.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "ui/screen.h"

namespace {
bool InUse(const MAP_APT_LIST& list, int i) { return list.items[i].airportLoaded != 0; }
}  // namespace

void MapDrawPanelFrame(const int16_t rect[4], const char* title) {
    const float l = rect[0], t = rect[1], r = rect[2], b = rect[3];
    GRL2_SetColorIndex(&G_drawList4, 0);
    GRL2_Rect(&G_drawList4, l - 1, t - 1, r + 1, b + 1, 6);
    GRL2_SetColorIndex(&G_drawList4, 31);
    GRL2_PenWidth(&G_drawList4, 1.0f);
    const float outline[8] = {l, t, r, t, r, b, l, b};
    GRL2_AddPoints(&G_drawList4, outline, 2, 4, 0, 0, 2);
    const float y = title != nullptr ? t + 20 : t + 24;
    if (title != nullptr) DrawText(31, 17.0f, 2, l + (r - l) / 2, t + 1, "%.40s", title);
    const float rule[4] = {l, y, r, y};
    GRL2_AddPoints(&G_drawList4, rule, 2, 2, 0, 0, 1);
}

void MapDrawNearestList(const MAP_APT_LIST* list) {
    if (list == nullptr) return;
    const int16_t shift = G_mapRegion.variant == 0 && G_mapEngine == 0 ? 203 : 0;
    const int16_t rect[4] = {static_cast<int16_t>(255 + shift), 313, static_cast<int16_t>(435 + shift), 458};
    const float left = rect[0], top = rect[1], right = rect[2];
    MapDrawPanelFrame(rect, "NEAREST AIRPORTS");
    constexpr float kSize = 11.5f;
    DrawText(14, kSize, 0, left + 3, top + 24, "APT");
    DrawText(14, kSize, 0, left + 44, top + 24, "BRG");
    DrawText(14, kSize, 0, left + 72, top + 24, "DIST");
    DrawText(14, kSize, 0, left + 127, top + 24, "LENGTH");
    GRL2_SetColorIndex(&G_drawList4, 14);
    GRL2_PenWidth(&G_drawList4, 1.0f);
    const float rule[4] = {left, top + 36, right, top + 36};
    GRL2_AddPoints(&G_drawList4, rule, 2, 2, 0, 0, 1);
    if (list->count <= 0 || !InUse(*list, 0)) return;
    static const char* const kUnits[3] = {"NM", "SM", "KM"};
    static const double kPerTenth[3] = {0.1, 0.11507794857025147, 0.18519999980926516};
    const int units = G_navUnits >= 0 && G_navUnits <= 2 ? G_navUnits : 0;
    for (int i = 0; i < list->count && i < kAptListMax && InUse(*list, i); ++i) {
        const MAP_AIRPORT& a = list->items[i].airport;
        const float y = top + 39 + 13.0f * static_cast<float>(i);
        if (i == list->selected) {
            GRL2_SetColorIndex(&G_drawList4, 6);
            GRL2_Rect(&G_drawList4, left, top + 38 + 13.0f * i, right, top + 51 + 13.0f * i, 6);
        }
        DrawText(14, kSize, 4, left + 34, y, "%.5s", a.ident);
        DrawText(14, kSize, 0, left + 44, y, "%03d", static_cast<int>(std::lround(list->brg[i] * 0.1)));
        const double distance = static_cast<double>(list->dist[i]) * kPerTenth[units];
        DrawText(14, kSize, 0, left + 72, y, "%4.1f %s", distance, kUnits[units]);
        if (a.longestRunway == 0) {
            DrawText(14, kSize, 0, left + 127, y, "unknown");
        } else if (units == 2) {
            DrawText(14, kSize, 0, left + 127, y, "%5d M", static_cast<int>(a.longestRunway * 0.3048 + 0.5));
        } else {
            DrawText(14, kSize, 0, left + 127, y, "%5d FT", static_cast<int>(a.longestRunway));
        }
    }
}
