// Traffic drawn as a layer of the moving map and over a georeferenced chart
// page: the source label, and per target its box, class symbol, trend arrow,
// track line, relative altitude and call sign.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/chars.h"
#include "core/numeric.h"
#include "core/syslog.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/texture.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/mapgeometry.h"
#include "ui/screen.h"
#include "weather/traffic.h"
#include "weather_pages/traffic_draw.h"

TRAFFIC_DRAW_STATS G_trafficDrawStats = {};

namespace {
constexpr int kColorBlack = 0, kColorRed = 2, kColorGreen = 5, kColorLabel = 6, kColorYellow = 14;
constexpr int kColorWhite = 31, kColorBox = 52;
constexpr uint32_t kLabelFlags = 0x609;
constexpr uint32_t kTargetTextFlags = 0x48A;
constexpr float kLabelTextSize = 13.0f;
constexpr float kLabelWidthSize = 11.5f;
constexpr float kCallsignSize = 9.75f;

int64_t Fold3600(int64_t v) {
    const int64_t r = v % 3600;
    return r < 0 ? r + 3600 : r;
}

// Draws the source label box and text; returns the box's right x.
float DrawLabel(GRL2_DRAW_LIST* list, int boxColor, float x, float y, const char* text) {
    const float w = GRL2_TextWidth(&G_font, text, static_cast<int>(std::strlen(text)), kLabelWidthSize);
    GRL2_SetColorIndex(list, boxColor);
    GRL2_PenWidth(list, 1.0f);
    GRL2_Rect(list, x, y, x + w + 2.0f, y + 13.5f, GRL2_MODE_TRIFAN);
    DrawText(kColorWhite, kLabelTextSize, kLabelFlags, x, y - 1.0f, "%s", text);
    return x + w + 2.0f;
}

// The count of a block, or -1 (logged) when it is beyond 32.
bool CountOk(const TRAFFIC_BLOCK* block, bool chart) {
    if (block->count <= kTrafficTargets) return true;
    if (chart) {
        if (++G_trafficDrawStats.chartBadCount <= 4)
            SysLog("WARNING: TRAFFIC numThreats out of bounds --> %d\n", block->count);
    } else if (++G_trafficDrawStats.mapBadCount <= 5) {
        SysLog("TRAFFIC: numThreats out of bounds --> %d\n", block->count);
    }
    return false;
}

}  // namespace

int Traffic_TargetSymbol(uint32_t flags) {
    if ((flags & kTrafficResolution) != 0) return 21;
    if ((flags & kTrafficAdvisory) != 0) return 22;
    if ((flags & kTrafficProximate) != 0) return 23;
    return 24;
}

void Traffic_RelAltText(int32_t relAlt, char* out, size_t size) {
    const int64_t rel = relAlt;
    if (rel >= 32768 || rel <= -32768) {
        snprintf(out, size, "---");
        return;
    }
    const int32_t u = relAlt / 100;
    if (u == 0) snprintf(out, size, "00");
    else if (u > 0) snprintf(out, size, "+%02d", u);
    else snprintf(out, size, "-%02d", -u);
}

void Traffic_DrawTarget(GRL2_DRAW_LIST* drawList, GRL2_FONT_LIST* fontList, const TRAFFIC_TARGET* target,
                        const char* callsign, int usable, float x, float y, int32_t rotation) {
    if (target == nullptr || drawList == nullptr) return;
    GRL2_FONT_LIST* const remembered = G_curFontList;
    if (fontList != nullptr) GRL2_SetCurFontList(fontList);
    const float cx = x + 3.0f, cy = y - 5.0f;
    if (target->track != -1) {
        const int64_t d = Fold3600(int64_t{target->track} + 6300 - rotation);
        const float c = static_cast<float>(G_cosTable[d]) / 262144.0f;
        const float s = static_cast<float>(G_sinTable[d]) / 262144.0f;
        const float line[4] = {cx + 15.0f * c, cy + 15.0f * s, cx + 30.0f * c, cy + 30.0f * s};
        GRL2_PenWidth(drawList, 3.0f);
        GRL2_SetColorIndex(drawList, kColorBlack);
        GRL2_AddPoints(drawList, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
        GRL2_PenWidth(drawList, 1.0f);
        GRL2_SetColorIndex(drawList, kColorWhite);
        GRL2_AddPoints(drawList, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
    }
    GRL2_SetColorIndex(drawList, kColorBox);
    GRL2_PenWidth(drawList, 1.0f);
    GRL2_Rect(drawList, cx - 15.0f, cy - 15.0f, cx + 15.0f, cy + 15.0f, GRL2_MODE_TRIFAN);
    const bool withCallsign = callsign != nullptr && IsAlphaNum(static_cast<uint8_t>(callsign[0]));
    const int callsignLength = withCallsign ? static_cast<int>(strnlen(callsign, 8)) : 0;
    if (withCallsign) {
        const float w = GRL2_TextWidth(&G_font, callsign, callsignLength < 7 ? callsignLength : 7, kCallsignSize);
        GRL2_Rect(drawList, cx - w / 2.0f, cy + 15.0f, cx + w / 2.0f, cy + 28.0f, GRL2_MODE_TRIFAN);
    }
    if (usable == 0 || (target->flags & kTrafficDegraded) != 0) {
        GRL2_SetColorIndex(drawList, usable == 0 ? kColorRed : kColorYellow);
        GRL2_Rect(drawList, cx - 15.0f, cy - 15.0f, cx + 15.0f, cy + 15.0f, GRL2_MODE_LINE_LOOP);
    }
    if (fontList != nullptr) {
        GRL2_ChangeTextureText(fontList, G_symbolTex.glName);
        GRL2_AddSymbol(&G_symbols, fontList, Traffic_TargetSymbol(target->flags), cx - 5.0f, cy + 5.0f, 1.0f);
        if ((target->flags & kTrafficClimbing) != 0) GRL2_AddSymbol(&G_symbols, fontList, 25, cx + 10.0f, cy + 5.0f, 1.0f);
        else if ((target->flags & kTrafficDescending) != 0)
            GRL2_AddSymbol(&G_symbols, fontList, 26, cx + 10.0f, cy + 5.0f, 1.0f);
        GRL2_ChangeTextureText(fontList, G_fontTex.glName);
        char rel[8];
        Traffic_RelAltText(target->relAlt, rel, sizeof rel);
        DrawText(kColorWhite, kLabelTextSize, kTargetTextFlags, cx, cy - 15.0f, "%s", rel);
        if (withCallsign) DrawText(kColorWhite, kCallsignSize, kTargetTextFlags, cx, cy + 16.0f, "%.*s", callsignLength, callsign);
    }
    GRL2_SetCurFontList(remembered);
}

void Traffic_DrawPage() {
    TRAFFIC_BLOCK* const block = Traffic_FreshestBlock();
    if (block == nullptr) return;
    const int usable = Traffic_BlockUsable(block);
    if (!CountOk(block, false) || block->status1 < 2) return;
    GRL2_FONT_LIST* const remembered = G_curFontList;
    GRL2_SetCurFontList(&G_fontListMap3);
    const SCREEN_REGION& r = G_mapRegion;
    const GRL2_RECT clip{static_cast<int16_t>(r.x0), static_cast<int16_t>(r.y0), static_cast<int16_t>(r.x1),
                         static_cast<int16_t>(r.y1)};
    GRL2_SetClipRect(&G_drawListMap3, &clip);
    GRL2_ClipText(&G_fontListMap3, &clip);

    const char* name = block == &G_trafficTcas ? " TCAS:%d  " : block == &G_trafficAdsb ? " ADSB:%d  " : " TIS:%d  ";
    char label[24];
    snprintf(label, sizeof label, name, block->count);
    const float x = static_cast<float>(r.x0 + 1 + (MapTapesShown() ? 90 : 0));
    const float y = static_cast<float>(r.y1 - 25 - (G_engRegion.active != 0 ? 120 : 0));
    const float right = DrawLabel(&G_drawListMap3, kColorLabel, x, y, label);
    if (MapZoom <= 5) {
        GRL2_SetColorIndex(&G_drawListMap3, kColorYellow);
        GRL2_PenWidth(&G_drawListMap3, 2.0f);
        GRL2_Rect(&G_drawListMap3, x, y, right, y + 13.5f, GRL2_MODE_LINE_LOOP);
    } else {
        for (int i = 0; i < block->count; ++i) {
            const TRAFFIC_TARGET& t = block->targets[i];
            double xy[2];
            MapLatLonToScreen(GEO_POS{t.lat, t.lon}, xy);
            const bool inView = r.active != 0 && xy[0] >= r.x0 - 50 && xy[0] <= r.x1 + 50 && xy[1] >= r.y0 - 50 &&
                                xy[1] <= r.y1 + 50;
            if (!inView) continue;
            const char* callsign =
                block == &G_trafficAdsb ? reinterpret_cast<const char*>(G_adsbCallsigns.reports[i] + kAdsbCallsignAt)
                                        : nullptr;
            Traffic_DrawTarget(&G_drawListMap3, &G_fontListMap3, &t, callsign, usable, static_cast<float>(xy[0]),
                               static_cast<float>(xy[1]), G_mapRotation);
        }
    }
    GRL2_SetClipRect(&G_drawListMap3, nullptr);
    GRL2_ClipText(&G_fontListMap3, nullptr);
    GRL2_SetCurFontList(remembered);
}

void Traffic_DrawMap(const CHART_GEOREF* geo, const int16_t* clip, int32_t scrollY) {
    if (geo == nullptr || clip == nullptr) return;
    TRAFFIC_BLOCK* const block = Traffic_FreshestBlock();
    if (block == nullptr) return;
    const int usable = Traffic_BlockUsable(block);
    if (!CountOk(block, true) || block->status1 < 2) return;
    GRL2_FONT_LIST* const remembered = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);
    const GRL2_RECT rect{clip[0], clip[1], clip[2], clip[3]};
    GRL2_SetClipRect(&G_drawList3, &rect);
    GRL2_ClipText(&G_fontList3, &rect);
    DrawLabel(&G_drawList3, kColorGreen, static_cast<float>(clip[0] + 1), static_cast<float>(clip[3] - 25), " TRFC  ");
    const double rot = geo->rotation * M_PI / 180.0;
    const double cr = std::cos(rot), sr = std::sin(rot);
    const double turn = std::round(-10.0 * static_cast<double>(geo->rotation));
    const int32_t rotation = std::isfinite(turn) && std::fabs(turn) < 1e15 ? static_cast<int32_t>(Fold3600(static_cast<int64_t>(turn) + 3600)) : 0;
    for (int i = 0; i < block->count; ++i) {
        const TRAFFIC_TARGET& t = block->targets[i];
        double x = geo->xOffset + geo->xScale * (t.lon / 262144.0);
        double y = geo->yOffset + geo->yScale * (t.lat / 262144.0);
        if (geo->rotation != 0.0f) {
            const double xr = x * cr - y * sr, yr = x * sr + y * cr;
            x = xr;
            y = yr;
        }
        y -= scrollY;
        if (!(x > clip[0] && x < clip[2] && y > clip[1] && y < clip[3])) continue;
        Traffic_DrawTarget(&G_drawList3, &G_fontList3, &t, nullptr, usable, static_cast<float>(std::round(x)),
                           static_cast<float>(std::round(y)), rotation);
    }
    GRL2_SetClipRect(&G_drawList3, nullptr);
    GRL2_ClipText(&G_fontList3, nullptr);
    GRL2_SetCurFontList(remembered);
}
