// Information page tests: an airport, navaid or intersection in the selected
// item, the panels drawn into the per-frame lists, their texts read back from
// the glyph quads of the font list and their pixels rendered on Mesa.
#pragma once
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "grl2/drawtext.h"
#include "map/mapinfo.h"
#include "tests/map/maplayers_fixture.h"

class MapInfoTest : public MapLayersTest {
protected:
    void SetUp() override {
        MapLayersTest::SetUp();
        G_mapEngine = 0;
        G_navUnits = 0;
        G_mapRegion.variant = kRegionFull;
    }

    // An airport in the selected item with the lists of its pages counted.
    static MAP_ITEM& Airport(const char* ident, double lat, double lon) {
        MAP_ITEM& item = G_mapSelItem;
        item = {};
        item.itemKind = 1;
        item.airportLoaded = 1;
        std::strncpy(item.airport.ident, ident, sizeof item.airport.ident);
        std::strncpy(item.airport.name, "TEST FIELD", sizeof item.airport.name);
        item.airport.lat = Fixed(lat);
        item.airport.lon = Fixed(lon);
        item.airport.patternAlt = -10000;
        return item;
    }
    // The identifier list holds these identifiers (sorted), so that they are stations.
    static void Stations(std::initializer_list<const char*> idents) {
        int i = 0;
        for (const char* id : idents) {
            G_mapIdentList[i] = {};
            std::strncpy(G_mapIdentList[i].ident, id, sizeof G_mapIdentList[i].ident);
            ++i;
        }
        G_mapHeader.identCount = static_cast<uint32_t>(i);
    }
    static void SetRemark(int slot, const std::string& text) {
        std::memcpy(G_mapRemarkText + static_cast<size_t>(slot) * kRemarkTextLen, text.data(), text.size());
        if (text.size() < kRemarkTextLen) G_mapRemarkText[static_cast<size_t>(slot) * kRemarkTextLen + text.size()] = 0;
    }

    // The panels drawn afresh: the information page open on `page`.
    static void DrawPage(int32_t page) {
        GRL2_ClearDrawList(&G_drawList4);
        GRL2_ClearFontList(&G_fontList4);
        GRL2_SetCurFontList(&G_fontList4);
        G_mapPageFlags |= kMapInfoOpen;
        G_mapInfo.page = page;
        MapInfoDraw();
    }

    // A text of a font list with the screen columns of its first glyph's left
    // end and its last glyph's right end, and the row of its top.
    struct PlacedText {
        std::string text;
        float left, right, top;
    };
    // The texts of a font list in drawing order: a text ends where the next
    // glyph does not follow on from the last one.
    static std::vector<PlacedText> Placed(const GRL2_FONT_LIST& list = G_fontList4) {
        std::map<std::pair<float, float>, char> glyphs;
        for (int c = kGrl2LastChar; c >= kGrl2FirstChar; --c) {
            const GRL2_GLYPH& g = G_font.glyphs[c - kGrl2FirstChar];
            glyphs[{g.uLeft, g.vTop}] = static_cast<char>(c);
        }
        // Normalised device x to screen columns, as the text quads are placed.
        const auto column = [](float x) { return static_cast<float>(x / 0.003125 + 319.5); };
        const auto row = [](float y) { return static_cast<float>(y / -0.004166666666666667 + 240.6); };
        std::vector<PlacedText> out;
        float lastRight = 0, lastTop = 0;
        for (uint32_t v = 0; v + 6 <= list.numverts; v += 6) {
            const GRL2_TEXVERTEX& tl = list.vertaddr[v];
            const GRL2_TEXVERTEX& tr = list.vertaddr[v + 2];
            const auto it = glyphs.find({tl.u, tl.v});
            const char c = it != glyphs.end() ? it->second : '?';
            if (out.empty() || std::fabs(tl.x - lastRight) > 1e-4f || tl.y != lastTop)
                out.push_back({"", column(tl.x), 0, row(tl.y)});
            out.back().text += c;
            out.back().right = column(tr.x);
            lastRight = tr.x;
            lastTop = tl.y;
        }
        return out;
    }
    static std::vector<std::string> Texts(const GRL2_FONT_LIST& list = G_fontList4) {
        std::vector<std::string> out;
        for (const PlacedText& t : Placed(list)) out.push_back(t.text);
        return out;
    }
    // The first text that holds `want`; an empty one at column -1 when none does.
    static PlacedText Find(const std::string& want) {
        for (const PlacedText& t : Placed())
            if (t.text.find(want) != std::string::npos) return t;
        return {"", -1, -1, -1};
    }
    static bool HasText(const std::string& want) {
        for (const std::string& t : Texts())
            if (t == want) return true;
        return false;
    }
    static bool Contains(const std::string& want) {
        for (const std::string& t : Texts())
            if (t.find(want) != std::string::npos) return true;
        return false;
    }
    static std::string AllTexts() {
        std::string all;
        for (const std::string& t : Texts()) all += "[" + t + "]";
        return all;
    }

    // The per-frame panel lists on black, read back.
    static Frame RenderPanels() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderDrawList(&G_drawList4);
        GRL2_RenderFontList(&G_fontList4);
        Frame f;
        EXPECT_EQ(GRL2_ReadFrame(f.rgba.data(), f.rgba.size()), 1);
        return f;
    }
};
