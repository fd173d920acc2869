// The information pages of the selected item: opening, stepping and closing
// them, the page set of an airport, its remarks wrapped into display lines,
// and the position and frequency texts the pages share.
#include "map/mapinfo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/numeric.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "grl2/grl2_text.h"
#include "map/maplayers.h"
#include "weather/wxstate.h"
#include "map/mappan.h"
#include "ui/knobs.h"
#include "records/menu.h"
#include "ui/screen.h"

MAP_INFO_STATE G_mapInfo = {};
char G_mapRemarkText[kRemarkBufSize] = {};
char G_mapRemarkLines[kMapRemarkLines][kMapRemarkLineLen] = {};
int32_t G_mapRemarkLineCount = 0;

namespace {

constexpr int kLinesPerRemarkPage = 5;
constexpr int kBreakLookBack = 16;       // positions before the end a line may break at
constexpr int kSkipWithoutBreak = 30;    // a line without a break starts 30 characters on
constexpr float kRemarkLineWidth = 244;  // pixels a broken line may take at size 11

bool MapUsable() { return G_mapFileState == 0 && G_mapReady != 0; }

bool IsBreak(char c) { return c == '-' || c == ' ' || c == '/'; }

// Appends one line of length characters of text; false once the lines are full.
bool AddRemarkLine(const char* text, int length) {
    if (G_mapRemarkLineCount >= kMapRemarkLines) return false;
    if (length < 0) length = 0;
    if (length > kMapRemarkLineLen - 1) length = kMapRemarkLineLen - 1;
    char* line = G_mapRemarkLines[G_mapRemarkLineCount++];
    std::memcpy(line, text, static_cast<size_t>(length));
    line[length] = '\0';
    return true;
}

// One remark of n characters (terminated at n) into lines; false once full.
bool WrapOneRemark(const char* t, int n) {
    if (n < kMapRemarkWidth) return AddRemarkLine(t, n);
    int k = 0;
    while (k < n) {
        int s = k;
        while (s < n && t[s] == ' ') ++s;
        const int c = k + kMapRemarkWidth;
        if (c > n) return AddRemarkLine(t + s, n - s < kMapRemarkWidth ? n - s : kMapRemarkWidth);
        int p = c;
        for (; p >= c - kBreakLookBack; --p) {
            if (!IsBreak(t[p])) continue;
            const int before = p - s;
            if (MapTextWidth(t + s, before > 0 ? before : 0, 11.0f) <= kRemarkLineWidth) break;
        }
        if (p >= c - kBreakLookBack) {
            if (!AddRemarkLine(t + s, p - s + 1)) return false;
            k = p + 1;
        } else {
            if (!AddRemarkLine(t + s, n - s < kMapRemarkWidth ? n - s : kMapRemarkWidth)) return false;
            k += kSkipWithoutBreak;
        }
    }
    return true;
}

void FormatCoordinate(char* text, int size, float v, char positive, char negative, int maxDegrees) {
    // Rounded to the 1e-5 degree shown before the degrees are split off, so
    // that 33.999996 reads 34.00000.
    const long long units = std::llround(std::fabs(static_cast<double>(v)) * 100000.0);
    long long degrees = units / 100000;
    if (degrees > maxDegrees) degrees = maxDegrees;
    std::snprintf(text, static_cast<size_t>(size), "%c%3d.%05d", v < 0 ? negative : positive,
                  static_cast<int>(degrees), static_cast<int>(units % 100000));
}

}  // namespace

float MapTextWidth(const char* text, int length, float size) { return GRL2_TextWidth(&G_font, text, length, size); }

void MapFormatFreq(uint32_t value, char* text, int size) {
    if (text == nullptr || size <= 0) return;
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%u", value);
    if (n <= 3) std::snprintf(text, static_cast<size_t>(size), "%s.0", digits);
    else std::snprintf(text, static_cast<size_t>(size), "%.3s.%s", digits, digits + 3);
}

void Map_InfoLatLonString(char* latText, char* lonText, int size, const int32_t* position) {
    if (latText == nullptr || lonText == nullptr || position == nullptr) {
        SysLog("WARNING: Zero pointer passed to Map_InfoLatLonString()\n");
        return;
    }
    if (size <= 0) return;
    FormatCoordinate(latText, size, static_cast<float>(position[0]) / 262144.0f, 'N', 'S', 90);
    FormatCoordinate(lonText, size, static_cast<float>(position[1]) / 262144.0f, 'E', 'W', 180);
}

void MapWrapRemarks(const MAP_ITEM* item) {
    std::memset(G_mapRemarkLines, 0, sizeof G_mapRemarkLines);
    G_mapRemarkLineCount = 0;
    G_mapInfo.remarkPages = 0;
    if (item == nullptr) return;
    int count = item->airport.numRemarks;
    if (count > kItemRemarks) count = kItemRemarks;
    for (int j = 0; j < count; ++j) {
        // A slot holds at most 310 characters; a full one has no terminator of its own.
        char text[kRemarkTextLen + 1];
        const char* slot = G_mapRemarkText + static_cast<size_t>(j) * kRemarkTextLen;
        const int n = static_cast<int>(strnlen(slot, kRemarkTextLen));
        std::memcpy(text, slot, static_cast<size_t>(n));
        text[n] = '\0';
        if (!WrapOneRemark(text, n)) break;
    }
    if (G_mapRemarkLineCount > 0) G_mapInfo.remarkPages = G_mapRemarkLineCount / kLinesPerRemarkPage + 1;
}

void Map_InfoSetPageCounts(MAP_ITEM* item) {
    if (item == nullptr) {
        SysLog("WARNING: Zero pointer passed to Map_InfoSetPageCounts()\n");
        return;
    }
    MAP_INFO_STATE& s = G_mapInfo;
    char ident[9];
    MapCopyIdent(ident, item->airport.ident);
    if (ident[0] == '\0') return;
    const int freqs = item->airport.numFreqs < kItemFreqs ? item->airport.numFreqs : kItemFreqs;
    s.freqPages = freqs == 0 ? 0 : (freqs - 1) / 6 + 1;
    const int32_t station = MapFindIdent(ident);
    if (station >= 0) {
        s.metarPages = 1;
        WX_DecodeMetar(WX_FindStation(station, &G_Wx.metar), &item->metar);
        s.tafPages = 1;
        WX_SplitStationLine(WX_FindStation(station, &G_Wx.taf), &item->taf);
    }
    s.runwayPages = item->airport.numRunways < kItemRunways ? item->airport.numRunways : kItemRunways;
    if (s.remarkPages < 0) s.remarkPages = 0;
    const int32_t others = s.freqPages + s.metarPages + s.tafPages + s.runwayPages + 1;
    // The page tables hold 50 pages: the last remark pages give way.
    if (others + s.remarkPages > kMapInfoPages) s.remarkPages = kMapInfoPages - others;
    s.pageCount = others + s.remarkPages;
    std::memset(s.pageKind, 0, sizeof s.pageKind);
    std::memset(s.firstPage, 0, sizeof s.firstPage);
    int32_t next = 0;
    s.pageKind[next++] = 1;
    const int32_t groups[5][2] = {{2, s.freqPages}, {3, s.metarPages}, {4, s.tafPages}, {5, s.runwayPages},
                                  {6, s.remarkPages}};
    for (const auto& g : groups) {
        s.firstPage[g[0]] = next;
        for (int32_t i = 0; i < g[1] && next < kMapInfoPages; ++i) s.pageKind[next++] = g[0];
    }
}

void MapInfoLoadDetails() {
    MAP_ITEM* item = &G_mapSelItem;
    if (item->itemKind == 1) {
        SetKnobFunction(&G_knobRight, KNOB_INFO);
        MapLoadRunways(item, &G_mapHeader);
        MapLoadFrequencies(item, &G_mapHeader);
        MapLoadRemarks(item, &G_mapHeader);
        // Cleared first, so that remarks that cannot be read show nothing of the last airport.
        std::memset(G_mapRemarkText, 0, sizeof G_mapRemarkText);
        MapLoadRemarkStrings(item, G_mapRemarkText);
        MapWrapRemarks(item);
        Map_InfoSetPageCounts(item);
    } else if (item->itemKind == 2) {
        SetKnobFunction(&G_knobRight, KNOB_INFO);
        MapLoadRunways(item, &G_mapHeader);
    }
    G_mapRegion.redraw = 2;
}

void MapInfoOpen() {
    const int32_t kind = G_mapSelItem.itemKind;
    if (kind < 1 || kind > 3 || !MapUsable()) return;
    G_mapPageFlags |= kMapInfoOpen;
    G_menuPath = G_menuPath == kMenuMapFind ? kMenuMapFindInfo : kMenuMapNearestInfo;
    MapInfoLoadDetails();
    G_mapInfo.page = 0;
}

void MapInfoClose() {
    G_menuPath = kMenuMap;
    UpdateKnobMasks();
    G_mapNearest.shown = 0;
    G_mapPageFlags &= ~(kMapInfoOpen | kMapFindOpen | kMapChartShown);
    InitScreenConfig();
    G_mapRegion.redraw = 1;
}

void MapInfoPageStep(int32_t detents) { G_mapInfo.page = WrapIndex(G_mapInfo.page, G_mapInfo.pageCount, detents); }

void MapInfoScroll(int32_t detents) {
    if (detents == 0) return;
    G_mapInfo.findDelta += detents;
    G_mapInfo.page = 0;
}

namespace {
void ShowWeatherPage(int32_t pages, int32_t kind) {
    if (pages == 0 || !MapUsable()) return;
    G_menuPath = G_menuPath == kMenuMapNearest ? kMenuMapNearestInfo : kMenuMapFindInfo;
    G_mapInfo.page = G_mapInfo.firstPage[kind];
}
}  // namespace

void MapInfoShowMetar() { ShowWeatherPage(G_mapInfo.metarPages, 3); }
void MapInfoShowTaf() { ShowWeatherPage(G_mapInfo.tafPages, 4); }

void MapFindDestination() {
    if (MapUsable()) {
        G_menuPath = kMenuMapFind;
        SetKnobFunction(&G_knobRight, KNOB_DIRECT);
        G_mapPageFlags |= kMapFindOpen;
        // Loaded aside: a route without an airport keeps the selected item
        // (the look-ups of its waypoints clear the item they load into).
        static MAP_ITEM destination;
        if (MapLoadAirportFromFltPlan(&destination, G_Nav.mapSrc) == 1) G_mapSelItem = destination;
        G_mapInfo.findCursor = 0;
        MapFindPage();
        G_mapRegion.redraw = 2;
    }
    G_mapPan.active = 0;
}
