// The FIND page: a five-character identifier dialled with the knob, one
// character at a time, looked up in the identifier list; the airport, navaid
// or intersection found becomes the selected item and is shown with its kind,
// name, distance and position.
#include <cstring>

#include "core/numeric.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "mapdata/mapdb.h"
#include "map/maplayers.h"
#include "map/mapinfo.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "mapdata/navtypes.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

constexpr int kFindChars = 5;
constexpr int32_t kWheelEnd = 36;           // the wheel index of the end of the text
constexpr uint32_t kNeverListed = 0xC0;     // flag byte 1, bits 6 and 7
constexpr int kFindAttempts = 36;           // one turn of the wheel

int32_t IdentCount() {
    return static_cast<int32_t>(G_mapHeader.identCount <= kIdentMax ? G_mapHeader.identCount : 0);
}

// An identifier as the page shows it: its first five characters, always terminated.
void SetFindIdent(const char* from) {
    char ident[9];
    MapCopyIdent(ident, from);
    std::memset(G_mapInfo.findIdent, 0, sizeof G_mapInfo.findIdent);
    std::memcpy(G_mapInfo.findIdent, ident, strnlen(ident, kFindChars));
}

// The identifier of the selected item: an airport's, an intersection's or a
// navaid's.
void PresetFromSelection() {
    const char* from = nullptr;
    switch (G_mapSelItem.itemKind) {
    case 1: from = G_mapSelItem.airport.ident; break;
    case 2: from = G_mapSelItem.navaid.ident; break;
    case 3: from = G_mapSelItem.intersection.ident; break;
    default: break;
    }
    if (from != nullptr) SetFindIdent(from);
}

// The wheel index of the character under the cursor (36 at the end of the text).
int32_t WheelAtCursor() {
    const int c = G_mapInfo.findCursor;
    if (c >= kFindChars || G_mapInfo.findIdent[c] == '\0') return kWheelEnd;
    return MapIdentCharIndex(G_mapInfo.findIdent[c]);
}

// 1 when the first n characters of entry m are those of the candidate.
bool EntryBegins(int32_t m, const char* candidate, int n) {
    char ident[9] = {};
    std::memcpy(ident, G_mapIdentList[m].ident, 8);
    return std::strncmp(ident, candidate, static_cast<size_t>(n)) == 0;
}

// The search of a knob turn: the wheel under the cursor steps by the detents
// until an identifier with the candidate prefix exists; never-listed airports
// and objects of other kinds are stepped over in the direction of the turn.
// A turn that nets to no detents searches nothing, and the stepping over
// entries ends after as many steps as the list has entries.
void Search() {
    MAP_INFO_STATE& s = G_mapInfo;
    s.findWheel = WheelAtCursor();
    const int32_t delta = s.findDelta;
    const int32_t count = IdentCount();
    if (delta == 0 || count == 0) return;
    const int cursor = s.findCursor < kFindChars ? s.findCursor : kFindChars - 1;
    const int n = cursor + 1;
    static MAP_ITEM scratch;
    int32_t walked = 0;
    for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
        s.findWheel = WrapIndex(s.findWheel, 36, delta);
        char candidate[kFindChars + 1] = {};
        std::memcpy(candidate, s.findIdent, static_cast<size_t>(cursor));
        candidate[cursor] = kMapIdentAlphabet[s.findWheel];
        int32_t m = MapFindIdent(candidate);
        if (m < 0) continue;
        for (;;) {
            SetFindIdent(G_mapIdentList[m].ident);
            const int32_t kind = MapIdentKind(G_mapIdentList[m].kindByte);
            bool walk = false;
            if (kind == 1) {
                MapLoadAirport(m, &scratch);
                if (!EntryBegins(m, candidate, n)) break;  // next attempt
                if ((scratch.airport.aptFlags & kNeverListed) == 0) {
                    G_mapSelItem = scratch;
                    return;
                }
                walk = true;
            } else if (kind == 2) {
                MapLoadNavaid(m, &G_mapSelItem);
                return;
            } else if (kind == 3) {
                MapLoadIntersection(m, &G_mapSelItem);
                return;
            } else {
                if (delta < 0 && m > 0 && !EntryBegins(m - 1, candidate, n)) break;  // next attempt
                walk = true;
            }
            if (!walk) break;
            if (++walked > count) return;  // every entry passed: nothing to find
            m = WrapIndex(m, count, delta);
        }
    }
}

struct PanelRect {
    float x0, y0, x1, y1;
};

// The panel's place: beside the engine strip's space on the full-size map.
PanelRect FindRect() {
    const float shift = (G_mapRegion.variant == 0 && G_mapEngine == 0) ? 203.0f : 0.0f;
    return PanelRect{255.0f + shift, 313.0f, 435.0f + shift, 458.0f};
}

void DrawIdentAndCursor(const PanelRect& r) {
    for (int i = 0; i < kFindChars; ++i)
        DrawText(31, 27.0f, DT_CENTER | DT_BOTTOM, r.x0 + 13.0f + 20.0f * static_cast<float>(i), r.y0 + 44.0f, "%c",
                 G_mapInfo.findIdent[i]);
    const float c = static_cast<float>(G_mapInfo.findCursor);
    const float line[4] = {r.x0 + 6.0f + 20.0f * c, r.y0 + 43.0f, r.x0 + 22.0f + 20.0f * c, r.y0 + 43.0f};
    const float width = GRL2_GetPenWidth(&G_drawList4);
    GRL2_SetColorIndex(&G_drawList4, 14);
    GRL2_PenWidth(&G_drawList4, 4.0f);
    GRL2_AddPoints(&G_drawList4, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
    GRL2_PenWidth(&G_drawList4, width);  // the knob list drawn later keeps its lines
}

void DrawKindLines(const PanelRect& r) {
    const MAP_ITEM& item = G_mapSelItem;
    constexpr uint32_t kLeft = DT_LEFT | DT_BOTTOM, kRight = DT_RIGHT | DT_BOTTOM;
    switch (item.itemKind) {
    case 1:
        DrawText(31, 27.0f, kRight, r.x1 - 5.0f, r.y1 - 30.0f, "AIRPORT");
        DrawText(14, 11.5f, kLeft, r.x0 + 3.0f, r.y0 + 60.0f, "%.23s", item.airport.name);
        break;
    case 2: {
        DrawText(31, 27.0f, kRight, r.x1 - 5.0f, r.y1 - 30.0f, "NAVAID");
        char name[sizeof item.navaid.name + 1] = {};
        std::memcpy(name, item.navaid.name, sizeof item.navaid.name);
        DrawText(14, 11.5f, kLeft, r.x0 + 3.0f, r.y0 + 60.0f, "%.23s", name);
        char types[64];
        MapNavTypeText(item.navaid.typeBits, 5, types, sizeof types);
        DrawText(14, 11.5f, kLeft, r.x0 + 3.0f, r.y0 + 76.0f, "%.20s", types);
        char freq[16];
        MapFormatFreq(item.navaid.freq, freq, sizeof freq);
        DrawText(14, 11.5f, kLeft, r.x0 + 3.0f, r.y0 + 92.0f, "%.10sMhz", freq);
        break;
    }
    case 3: {
        DrawText(31, 27.0f, kRight, r.x1 - 5.0f, r.y1 - 30.0f, "FIX");
        int k = 0;
        for (int j = 0; j < 8 && k < 3; ++j) {
            if ((item.intersection.typeBits & (1u << j)) == 0) continue;
            DrawText(14, 11.5f, kLeft, r.x0 + 3.0f, r.y0 + 60.0f + 16.0f * static_cast<float>(k), "%.20s",
                     MapFixTypeName(j));
            ++k;
        }
        break;
    }
    default: break;
    }
}

}  // namespace

void MapFindCursorMove(int32_t count) {
    MAP_INFO_STATE& s = G_mapInfo;
    s.findCursor = static_cast<uint16_t>(WrapIndex(s.findCursor, kFindChars, count));
    s.findWheel = WheelAtCursor();
    G_mapRegion.redraw = 2;
}

int32_t MapFindPage() {
    MAP_INFO_STATE& s = G_mapInfo;
    if (s.findIdent[0] == '\0') PresetFromSelection();
    const PanelRect r = FindRect();
    const int16_t frame[4] = {static_cast<int16_t>(r.x0), static_cast<int16_t>(r.y0), static_cast<int16_t>(r.x1),
                              static_cast<int16_t>(r.y1)};
    MapDrawPanelFrame(frame, "FIND");
    if ((G_mapPageFlags & kMapFindPending) != 0) {
        Search();
        G_softkeyRefresh = 1;
        G_mapPageFlags &= ~kMapFindPending;
    } else {
        PresetFromSelection();
    }
    DrawIdentAndCursor(r);
    DrawKindLines(r);
    const int32_t kind = G_mapSelItem.itemKind;
    if (kind < 1 || kind > 3) {
        s.findDelta = 0;
        G_softkeyRefresh = 1;
        return 0;
    }
    const int32_t* pos = MapItemPos(&G_mapSelItem);
    const MAP_LATLON own{G_mapHeader.ownLat, G_mapHeader.ownLon}, at{pos[0], pos[1]};
    const int32_t d = MapDistanceTo(&own, &at);
    DrawText(31, 19.0f, DT_LEFT | DT_BOTTOM, r.x0 + 5.0f, r.y1 - 3.0f, "%d.%dNM", d / 10, d % 10);
    char lat[32], lon[32];
    Map_InfoLatLonString(lat, lon, sizeof lat, pos);
    DrawText(14, 11.5f, DT_RIGHT | DT_BOTTOM, r.x1 - 5.0f, r.y1 - 18.0f, "%s", lat);
    DrawText(14, 11.5f, DT_RIGHT | DT_BOTTOM, r.x1 - 5.0f, r.y1 - 3.0f, "%s", lon);
    G_softkeyRefresh = 1;
    s.findDelta = 0;
    return kind == 1 ? 0 : 1;
}
