// The information panel of the selected item over the lower left of the map:
// the navaid and intersection pages, and an airport's header with the body of
// its current page (general, frequencies, METAR, TAF, runway, remarks), the
// runway diagram and the page number.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "grl2/drawtext.h"
#include "grl2/grl2_text.h"
#include "map/mapinfo.h"
#include "mapdata/navtypes.h"
#include "map/maplayers.h"
#include "map/map_view_writers.h"
#include "weather/wxstate.h"

namespace {

constexpr int kWhite = 31, kYellow = 14, kGreen = 5, kRed = 2, kVfrColor = 11;
constexpr float kText = 11.5f;
constexpr uint32_t kLeft = DT_TEXT_LEFT, kRight = DT_TEXT_RIGHT, kCentre = DT_TEXT_CENTER;

// Airport flag bits (flag bytes 101 to 103 of the record).
constexpr uint32_t kFuel100LL = 1u << 4, kFuelMogas = 1u << 5, kFuelJetA = 1u << 10;
constexpr uint32_t kWxMetarKnown = 1u << 21;


// Entry index of a name table loaded from the file; "" for an index the table
// does not hold.
template <int N, int L>
const char* TableName(const char (&table)[N][L], int32_t index) {
    if (index < 0 || index >= N) return "";
    return table[index][L - 1] == '\0' ? table[index] : "";
}
// A loaded name holding something but blanks.
bool HasName(const char* name) {
    for (; *name != '\0'; ++name)
        if (*name != ' ') return true;
    return false;
}

// Characters of the text (at most maxChars) that fit into width at the size
// (give or take a thousandth of a pixel: a size fitted to the width rounds).
int FitChars(const char* text, int maxChars, float width, float size) {
    int n = static_cast<int>(strnlen(text, static_cast<size_t>(maxChars)));
    while (n > 0 && GRL2_TextWidth(&G_font, text, n, size) > width + 0.001f) --n;
    return n;
}
// Left-aligned text at x cut to end before `right`: our font is wider than the
// field widths the pages give, so a long value is cut, never run into its neighbour.
int DrawFitted(int color, float size, uint32_t flags, float x, float y, float right, const char* text,
               int maxChars) {
    return DrawText(color, size, flags, x, y, "%.*s", FitChars(text, maxChars, right - x, size), text);
}

// The smallest size a text of the panel is drawn at to fit its room whole.
constexpr float kMinFitSize = 10.0f;
// The size at which a text `width` pixels wide at `size` fits into `room`: the
// size itself when it does, else smaller, but never below kMinFitSize.
float FitSize(float size, float width, float room) {
    if (width <= room || width <= 0.0f) return size;
    const float fitted = size * room / width;
    return fitted > kMinFitSize ? fitted : kMinFitSize;
}
// The top of a text drawn at `fitted` in a line of `size` whose top is y: the
// smaller text keeps the line's middle (lines 1.2 times the size high).
float MiddleTop(float y, float size, float fitted) { return y + (size - fitted) * 0.6f; }
// Left-aligned text at x ending before `right`: whole at its size when it fits,
// else drawn smaller, and cut only where the smallest size does not hold it.
int DrawFittedSmaller(int color, float size, float x, float y, float right, const char* text, int maxChars) {
    const int n = static_cast<int>(strnlen(text, static_cast<size_t>(maxChars)));
    const float fitted = FitSize(size, GRL2_TextWidth(&G_font, text, n, size), right - x);
    return DrawFitted(color, fitted, kLeft, x, MiddleTop(y, size, fitted), right, text, maxChars);
}

int32_t Metres(int32_t feet) { return static_cast<int32_t>(std::lround(feet * 0.3048)); }

int FreqCount(const MAP_ITEM& item) {
    return item.airport.numFreqs < kItemFreqs ? item.airport.numFreqs : kItemFreqs;
}

void DrawPosition(const int32_t* position, float x, float y0, float step) {
    char lat[64], lon[64];
    Map_InfoLatLonString(lat, lon, sizeof lat, position);
    DrawText(kWhite, 12, kLeft, x, y0, "%s", lat);
    DrawText(kWhite, 12, kLeft, x, y0 + step, "%s", lon);
}

void DrawNavaid(const MAP_ITEM& item, const GRL2_RECT& r) {
    const MAP_NAVAID& n = item.navaid;
    MapDrawPanelFrame(&r, nullptr);
    DrawText(kWhite, 20, kLeft, r.x0 + 5, r.y0 + 2, "%.5s", n.ident);
    char freq[24];
    MapFormatFreq(n.freq, freq, sizeof freq);
    DrawText(kWhite, 20, kLeft, r.x0 + 125, r.y0 + 2, "%.10sMhz", freq);
    DrawText(kWhite, 12, kLeft, r.x0 + 5, r.y0 + 30, "Name: %.23s", n.name);
    char types[96];
    MapNavTypeText(n.typeBits, 6, types, sizeof types);
    DrawText(kWhite, 12, kLeft, r.x0 + 5, r.y0 + 46, "Type : %.25s", types);
    if (n.elevation > 0) DrawText(kWhite, 12, kLeft, r.x0 + 5, r.y0 + 62, "AMSL : %d", n.elevation);
    else DrawText(kWhite, 12, kLeft, r.x0 + 5, r.y0 + 62, "AMSL : -");
    const int32_t pos[2] = {n.lat, n.lon};
    DrawPosition(pos, r.x0 + 5, r.y0 + 78, 16);
}

void DrawIntersection(const MAP_ITEM& item, const GRL2_RECT& r) {
    const MAP_INTERSECTION& x = item.intersection;
    MapDrawPanelFrame(&r, nullptr);
    DrawText(kWhite, 20, kLeft, r.x0 + 5, r.y0 + 2, "%.5s", x.ident);
    float y = r.y0 + 30;
    for (int bit = 0; bit < 8; ++bit) {
        if ((x.typeBits & (1u << bit)) == 0) continue;
        DrawText(kWhite, 12, kLeft, r.x0 + 5, y, " %.24s", MapFixTypeName(bit));
        y += 16;
    }
    const int32_t pos[2] = {x.lat, x.lon};
    DrawPosition(pos, r.x0 + 5, y, 16);
}

// The pattern altitude at the header's right end: "TPA: ", the value and its
// unit, laid out from the panel's right edge so that the unit stays inside it.
struct PatternAltitude {
    char value[16];
    const char* unit;
    float valueLeft, unitLeft;
    float labelLeft;  // where "TPA: " begins
};

PatternAltitude LayOutPatternAltitude(const MAP_ITEM& item, const GRL2_RECT& r) {
    const MAP_AIRPORT& a = item.airport;
    const int32_t h = a.patternAlt == -10000 ? 1000 : a.patternAlt;
    const int32_t feet = a.elevation + h;
    const bool metric = G_navUnits == 2;
    PatternAltitude p{};
    p.unit = metric ? "M" : "FT";
    std::snprintf(p.value, sizeof p.value, "%5d", metric ? Metres(feet) : feet);
    p.unitLeft = r.x1 - 3 - GRL2_TextWidth(&G_font, p.unit, 2, kText);
    p.valueLeft = p.unitLeft - 4 - GRL2_TextWidth(&G_font, p.value, sizeof p.value, 14);
    p.labelLeft = p.valueLeft + 3 - GRL2_TextWidth(&G_font, "TPA: ", 5, 14);
    return p;
}

void DrawPatternAltitude(const PatternAltitude& p, const GRL2_RECT& r) {
    DrawText(kYellow, 14, kRight, p.valueLeft + 3, r.y0 + 6, "TPA: ");
    DrawText(kWhite, 14, kLeft, p.valueLeft, r.y0 + 6, "%s", p.value);
    DrawText(kWhite, kText, kLeft, p.unitLeft, r.y0 + 8, "%s", p.unit);
}

// The first tower, CTAF or UNICOM frequency (classes 4 to 6) beside the
// identifier, ending before `right`: the type name, a blank, the frequency and
// "MHz". Our font is wider than the room the pattern altitude leaves them, so
// they are drawn smaller where they do not fit, and where even the smallest
// size does not hold them "MHz" and then the frequency's end are left off.
void DrawHeaderFreq(const MAP_ITEM& item, const GRL2_RECT& r, float right) {
    const int n = FreqCount(item);
    for (int i = 0; i < n; ++i) {
        const MAP_FREQ& f = item.freqs[i];
        if (f.freqClass < 4 || f.freqClass > 6) continue;
        MapLoadFreqType(f.typeIndex);
        char type[6] = {};
        std::strncpy(type, TableName(G_mapFreqTypes, f.typeIndex), 5);
        char freq[24], text[16];
        MapFormatFreq(f.freq, freq, sizeof freq);
        std::snprintf(text, sizeof text, "%.8s ", freq);
        // The frequency stands a blank and 2 pixels after the type name.
        const float typeWidth = GRL2_TextWidth(&G_font, type, 5, kText) + GRL2_TextWidth(&G_font, " ", 1, kText) + 2;
        const float freqWidth = GRL2_TextWidth(&G_font, text, sizeof text, kText);
        const float mhzWidth = GRL2_TextWidth(&G_font, "MHz", 3, 11);
        const float x = r.x0 + 70, y = r.y0 + 8;
        const float k = FitSize(kText, typeWidth + freqWidth + mhzWidth, right - x) / kText;
        DrawText(kYellow, kText * k, kLeft, x, MiddleTop(y, kText, kText * k), "%s", type);
        const float freqLeft = x + typeWidth * k;
        DrawFitted(kWhite, kText * k, kLeft, freqLeft, MiddleTop(y, kText, kText * k), right, text, sizeof text);
        const float mhzLeft = freqLeft + freqWidth * k;
        if (mhzLeft + mhzWidth * k <= right) DrawText(kWhite, 11 * k, kLeft, mhzLeft, MiddleTop(y, 11, 11 * k), "MHz");
        return;
    }
}

void DrawAirport(MAP_ITEM& item, const GRL2_RECT& r) {
    if (item.airport.numFreqs > 200) item.airport.numFreqs = 0;
    MapDrawPanelFrame(&r, nullptr);
    DrawText(kWhite, 20, kLeft, r.x0 + 5, r.y0 + 2, "%.5s", item.airport.ident);
    // The header frequency ends a blank of the altitude's size before "TPA: ".
    const PatternAltitude tpa = LayOutPatternAltitude(item, r);
    DrawHeaderFreq(item, r, tpa.labelLeft - GRL2_TextWidth(&G_font, " ", 1, 14));
    DrawPatternAltitude(tpa, r);
    const MAP_INFO_STATE& s = G_mapInfo;
    const int32_t page = s.page;
    const int32_t kind = page >= 0 && page < kMapInfoPages ? s.pageKind[page] : 0;
    if (kind < 1 || kind > 6) return;
    const int32_t within = page - s.firstPage[kind];
    const int32_t y = r.y0 + 27;
    switch (kind) {
    case 1: MapDrawAirportInfo(within, &r, y); break;
    case 2: MapDrawFreqPage(within, &r, y); break;
    case 3: MapDrawMetar(within, &r, y); break;
    case 4: MapDrawTaf(within, &r, y); break;
    case 5: MapDrawRunwayInfo(within, &r, y); break;
    default: MapDrawRemarkPage(within, &r, y); break;
    }
    MapDrawRunwayDiagram(&item, page - s.firstPage[5]);
    DrawText(kYellow, 11, DT_RIGHT | DT_BOTTOM, r.x1 - 10, r.y1 - 2, "%2d/%2d", page + 1, s.pageCount);
}

// The station's line stored under the airport's identifier, when the record
// holds another station.
bool SameStation(const char* station, const char* ident) { return std::strncmp(station, ident, 4) == 0; }
int32_t StationOf(const char* ident) {
    char text[9];
    MapCopyIdent(text, ident);
    return text[0] != '\0' ? MapFindIdent(text) : -1;
}

}  // namespace

void MapInfoDraw() {
    if ((G_mapPageFlags & kMapInfoOpen) == 0) return;
    const GRL2_RECT r = kMapInfoPanel;
    MAP_ITEM& item = G_mapSelItem;
    if (item.itemKind == 2) DrawNavaid(item, r);
    else if (item.itemKind == 3) DrawIntersection(item, r);
    else DrawAirport(item, r);
}

void MapDrawFreqRow(const MAP_FREQ* f, int32_t x, int32_t y) {
    if (f == nullptr) return;
    MapLoadFreqName(f->descIndex);
    MapLoadFreqType(f->typeIndex);
    DrawText(kYellow, kText, kLeft, x, y, "%.11s", TableName(G_mapFreqTypes, f->typeIndex));
    char freq[24];
    MapFormatFreq(f->freq, freq, sizeof freq);
    DrawText(kWhite, kText, kLeft | DT_TALL, x + 80, y - 2, "%.15s", freq);
    DrawFittedSmaller(kWhite, kText, x + 130, y, kMapInfoPanel.x1 - 3, TableName(G_mapFreqNames, f->descIndex), 20);
}

void MapDrawAirportInfo(int32_t, const GRL2_RECT* rect, int32_t y) {
    const GRL2_RECT& r = *rect;
    const MAP_ITEM& item = G_mapSelItem;
    const MAP_AIRPORT& a = item.airport;
    MapLoadStateName(a.stateIndex);
    MapLoadCityName(a.cityIndex);
    DrawText(kYellow, kText, kLeft, r.x0 + 5, y, "NAME:");
    char elev[32];
    if (G_navUnits == 2) std::snprintf(elev, sizeof elev, "ELEV: %5d M", Metres(a.elevation));
    else std::snprintf(elev, sizeof elev, "ELEV: %5d FT", a.elevation);
    DrawText(kYellow, kText, kRight, r.x1 - 15, y, "%s", elev);
    const float elevLeft = r.x1 - 15 - GRL2_TextWidth(&G_font, elev, sizeof elev, kText);
    DrawFitted(kWhite, kText, kLeft, r.x0 + 55, y, elevLeft - 4, a.name, 15);

    DrawText(kYellow, kText, kLeft, r.x0 + 5, y + 15, "CITY,ST:");
    char city[32];
    std::snprintf(city, sizeof city, "%s, %s", G_mapCityName, G_mapStateName);
    DrawFitted(kWhite, kText, kLeft, r.x0 + 55, y + 15, r.x1 - 75, city, sizeof city);
    if (G_Wx.metar.valid != 0 && G_mapInfo.metarPages != 0 && (a.aptFlags & kWxMetarKnown) != 0) {
        DrawText(kYellow, kText, kRight, r.x1 - 45, y + 15, "WX: ");
        struct Category {
            uint32_t bit;
            int color;
            const char* name;
        };
        constexpr Category kCategories[4] = {
            {1u << 17, kVfrColor, "VFR"}, {1u << 18, kGreen, "MVFR"}, {1u << 19, kYellow, "IFR"}, {1u << 20, kRed, "LIFR"}};
        for (const Category& c : kCategories) {
            if ((a.aptFlags & c.bit) == 0) continue;
            DrawText(c.color, kText, kLeft, r.x1 - 45, y + 15, "%s", c.name);
            break;
        }
    }

    DrawText(kYellow, kText, kLeft, r.x0 + 5, y + 30, "FUEL:");
    char fuel[32] = {};
    if ((a.aptFlags & kFuel100LL) != 0) std::strncat(fuel, "100LL ", sizeof fuel - std::strlen(fuel) - 1);
    if ((a.aptFlags & kFuelMogas) != 0) std::strncat(fuel, "MOGAS ", sizeof fuel - std::strlen(fuel) - 1);
    if ((a.aptFlags & kFuelJetA) != 0) std::strncat(fuel, "JETA", sizeof fuel - std::strlen(fuel) - 1);
    if (fuel[0] == '\0') {
        DrawText(kWhite, kText, kLeft, r.x0 + 55, y + 30, "NONE");
    } else {
        const int fit = TextFitChars(11, static_cast<float>(r.x1 - r.x0 - 55), fuel);
        DrawText(kWhite, kText, kLeft, r.x0 + 55, y + 30, "%.*s", fit, fuel);
    }
    const int n = FreqCount(item);
    for (int i = 0; i < n && i < 3; ++i) MapDrawFreqRow(&item.freqs[i], r.x0 + 5, y + 45 + 15 * i);
}

void MapDrawFreqPage(int32_t page, const GRL2_RECT* rect, int32_t y) {
    const int n = FreqCount(G_mapSelItem);
    for (int i = 0; i < 6; ++i) {
        const int64_t index = static_cast<int64_t>(page) * 6 + i;
        if (index < 0 || index >= n) break;
        MapDrawFreqRow(&G_mapSelItem.freqs[index], rect->x0 + 5, y + 15 * i);
    }
}

void MapDrawRemarkPage(int32_t page, const GRL2_RECT* rect, int32_t y) {
    for (int i = 0; i < 6; ++i) {
        const int64_t line = static_cast<int64_t>(page) * 5 + i;
        if (line < 0 || line >= G_mapRemarkLineCount || line >= kMapRemarkLines) break;
        DrawFitted(kWhite, 11, kLeft | DT_TALL, rect->x0 + 5, y + 13 * i, rect->x1 - 3, G_mapRemarkLines[line], 80);
    }
}

void MapDrawMetar(int32_t, const GRL2_RECT* rect, int32_t y) {
    const GRL2_RECT& r = *rect;
    MAP_ITEM& item = G_mapSelItem;
    METAR_RECORD& m = item.metar;
    if (!SameStation(m.icao, item.airport.ident)) {
        const int32_t station = StationOf(item.airport.ident);
        if (station >= 0) WX_DecodeMetar(WX_FindStation(station, &G_Wx.metar), &m);
    }
    const float mid = r.x0 + (r.x1 - r.x0) / 2;
    if (m.icao[0] == '\0') {
        DrawText(kWhite, 16, kCentre | DT_TALL, mid, y + 26, "METAR NOT AVAILABLE");
        return;
    }
    DrawText(kYellow, kText, kLeft, r.x0 + 5, y, "Wind:");
    DrawText(kYellow, kText, kLeft, r.x0 + 120, y, "Visibility:");
    DrawText(kYellow, kText, kLeft, r.x0 + 5, y + 33, "Baro:");
    DrawText(kYellow, kText, kLeft, r.x0 + 120, y + 33, "Temp/Dew:");
    DrawText(kYellow, kText, kLeft, r.x0 + 5, y + 73, "Clouds:");

    char day[3] = {}, hour[3] = {}, minute[3] = {};
    std::memcpy(day, m.time, 2);
    std::memcpy(hour, m.time + 2, 2);
    std::memcpy(minute, m.time + 4, 2);
    const char last = day[1] != '\0' ? day[1] : day[0];
    const char* suffix = last == '1' ? "st" : last == '2' ? "nd" : last == '3' ? "rd" : "th";
    DrawText(kWhite, kText, kRight, r.x1 - 5, y, "%s%s at %s:%sZ", day, suffix, hour, minute);

    DrawFitted(kWhite, 19, kLeft, r.x0 + 5, y + 15, r.x0 + 117, m.wind, sizeof m.wind);
    DrawFitted(kWhite, 19, kLeft, r.x0 + 120, y + 15, r.x1 - 3, m.visi, 19);
    if (m.baro[0] == 'A') DrawText(kWhite, 19, kLeft, r.x0 + 5, y + 48, "%.2s.%.2s\"", m.baro + 1, m.baro + 3);
    else if (m.baro[0] == 'Q') DrawText(kWhite, 19, kLeft, r.x0 + 5, y + 48, "%.4sMB", m.baro + 1);
    DrawFitted(kWhite, 19, kLeft, r.x0 + 120, y + 48, r.x1 - 3, m.temp, 19);
    DrawFitted(kWhite, 19, kLeft, r.x0 + 45, y + 71, r.x1 - 3, m.clds, 19);
}

void MapDrawTaf(int32_t, const GRL2_RECT* rect, int32_t y) {
    const GRL2_RECT& r = *rect;
    MAP_ITEM& item = G_mapSelItem;
    WX_STATION_REC& t = item.taf;
    if (!SameStation(t.station, item.airport.ident)) {
        const int32_t station = StationOf(item.airport.ident);
        if (station >= 0) WX_SplitStationLine(WX_FindStation(station, &G_Wx.taf), &t);
    }
    if (t.text[0] == '\0') {
        DrawText(kWhite, 16, kCentre | DT_TALL, r.x0 + (r.x1 - r.x0) / 2, y + 26, "TAF NOT AVAILABLE");
        return;
    }
    constexpr int kTafChars = 179;
    char text[kTafChars + 1];
    const size_t n = strnlen(t.text, kTafChars);
    std::memcpy(text, t.text, n);
    text[n] = '\0';
    DrawText(kWhite, 12, kLeft | DT_TALL, r.x0 + 5, y, "TAF");
    float x = r.x0 + 5;
    float line = y + 13;
    char* rest = text;
    while (*rest != '\0') {
        while (*rest == ' ' || *rest == '\n') ++rest;
        if (*rest == '\0') break;
        char* end = rest;
        while (*end != '\0' && *end != ' ' && *end != '\n') ++end;
        const char saved = *end;
        *end = '\0';
        const float w = GRL2_TextWidth(&G_font, rest, static_cast<int>(end - rest) + 1, 11);
        if (w > r.x1 - r.x0) break;
        if (x + w > r.x1 - 5) {
            x = r.x0 + 5;
            line += 13;
        }
        x = static_cast<float>(DrawText(kWhite, 11, kLeft | DT_TALL, x, line, "%s ", rest));
        *end = saved;
        rest = end;
    }
}

void MapSplitRunwayName(int32_t index, char* first, char* second) {
    first[0] = second[0] = '\0';
    MapLoadRunwayName(index);
    char name[10] = {};
    std::strncpy(name, TableName(G_mapRunwayNames, index), 9);
    const char* slash = std::strchr(name, '/');
    if (slash == nullptr) {
        std::snprintf(first, 11, "%s", name);
        return;
    }
    std::snprintf(first, 11, "%.*s", static_cast<int>(slash - name), name);
    std::snprintf(second, 11, "%s", slash + 1);
}

void MapDrawRunwayInfo(int32_t runway, const GRL2_RECT* rect, int32_t y) {
    const GRL2_RECT& r = *rect;
    const MAP_ITEM& item = G_mapSelItem;
    const int count = item.airport.numRunways;
    if (runway < 0 || runway > kItemRunways - 1 || runway >= count) {
        DrawText(kYellow, 14, kCentre, r.x0 + (r.x1 - r.x0) / 2, r.y0 + 15, "RUNWAYS NOT AVAILABLE");
        return;
    }
    const MAP_RUNWAY& w = item.runways[runway];
    MapLoadSurfaceName(w.surface);
    MapLoadMarkingName(w.marking1);
    MapLoadMarkingName(w.marking2);
    MapLoadIlsName(w.ils1);
    MapLoadIlsName(w.ils2);
    char first[11], second[11];
    MapSplitRunwayName(w.nameIndex, first, second);
    const bool metric = G_navUnits == 2;
    const auto metres = [](int32_t feet) { return static_cast<int32_t>(feet * 0.3048 + 0.5); };

    int x = DrawText(kYellow, kText, kLeft, r.x0 + 5, y, "Runway: ");
    DrawFitted(kWhite, kText, kLeft, x, y, r.x0 + 117, TableName(G_mapRunwayNames, w.nameIndex), 11);
    x = DrawText(kYellow, kText, kLeft, r.x0 + 120, y, "Surface: ");
    DrawFitted(kWhite, kText, kLeft, x, y, r.x1 - 3, TableName(G_mapSurfaceNames, w.surface), 13);

    x = DrawText(kYellow, kText, kLeft, r.x0 + 5, y + 15, "Width: ");
    if (metric) DrawText(kWhite, kText, kLeft, x, y + 15, "%3d M", metres(w.width));
    else DrawText(kWhite, kText, kLeft, x, y + 15, "%3d FT", w.width);
    x = DrawText(kYellow, kText, kLeft, r.x0 + 120, y + 15, "Length: ");
    if (w.length == 0) DrawText(kWhite, kText, kLeft, x, y + 15, "unknown");
    else if (metric) DrawText(kWhite, kText, kLeft, x, y + 15, "%5d M", metres(w.length));
    else DrawText(kWhite, kText, kLeft, x, y + 15, "%5d FT", w.length);

    const char* marking[2] = {TableName(G_mapMarkingNames, w.marking1), TableName(G_mapMarkingNames, w.marking2)};
    const char* ils[2] = {TableName(G_mapIlsNames, w.ils1), TableName(G_mapIlsNames, w.ils2)};
    if (!HasName(marking[0]) && !HasName(marking[1]) && !HasName(ils[0]) && !HasName(ils[1])) return;
    DrawText(kWhite, kText, kLeft, r.x0 + 25, y + 30, "--%.5s--", first);
    DrawText(kWhite, kText, kLeft, r.x0 + 140, y + 30, "--%.5s--", second);
    const int columns[2] = {r.x0 + 15, r.x0 + 130};
    for (int end = 0; end < 2; ++end) {
        const int after = DrawText(kYellow, kText, kLeft, columns[end], y + 45, "Markings: ");
        DrawText(kWhite, kText, kLeft, after, y + 45, "%.6s", marking[end]);
        DrawText(kYellow, kText, kLeft, columns[end], y + 60, "ILS:");
        DrawFitted(kWhite, kText, kLeft, after, y + 60, end == 0 ? r.x0 + 127 : r.x1 - 3, ils[end], 11);
    }
}
