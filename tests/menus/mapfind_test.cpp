// The FIND page: knob scripts (turns, pushes, refreshes) over the identifier
// list of the real US database and over small crafted ones, checked against a
// scan of the list; the page's texts read back from its font list, and the
// page rendered on Mesa.
#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "grl2/grl2.h"
#include "grl2/grl2_text.h"
#include "map/maplayers.h"
#include "map/map_view_writers.h"
#include "tests/map/mapdb_fixture.h"
#include "menus/knob_actions.h"
#include "ui/knobs.h"
#include "menus/router.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {

constexpr const char* kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// One text of a font list: its characters, the left and top of its first glyph.
struct ShownText {
    std::string text;
    float x, y;
};

// The texts of a font list, read back from its glyph quads: quads on one line
// that follow each other make one text.
std::vector<ShownText> ReadTexts(const GRL2_FONT_LIST& list) {
    std::vector<ShownText> out;
    float lastRight = -1e9f, lastTop = -1e9f;
    for (uint32_t q = 0; q + 6 <= list.numverts; q += 6) {
        const GRL2_TEXVERTEX& tl = list.vertaddr[q];
        const GRL2_TEXVERTEX& tr = list.vertaddr[q + 2];
        char c = '?';
        for (int g = 0; g < kGrl2Glyphs; ++g)
            if (G_font.glyphs[g].uLeft == tl.u && G_font.glyphs[g].vTop == tl.v) c = static_cast<char>(kGrl2FirstChar + g);
        const float x = tl.x / 0.003125f + 319.5f, y = tl.y / -0.004166666666666667f + 240.6f;
        if (out.empty() || std::fabs(tl.x - lastRight) > 1e-5f || tl.y != lastTop) out.push_back({"", x, y});
        out.back().text += c;
        lastRight = tr.x;
        lastTop = tl.y;
    }
    return out;
}

bool Shows(const std::vector<ShownText>& texts, const std::string& what) {
    for (const ShownText& t : texts)
        if (t.text == what) return true;
    return false;
}
bool ShowsStart(const std::vector<ShownText>& texts, const std::string& start) {
    for (const ShownText& t : texts)
        if (t.text.rfind(start, 0) == 0) return true;
    return false;
}

std::string Ident(int32_t m) {
    char id[9];
    MapCopyIdent(id, G_mapIdentList[m].ident);
    return id;
}

class MapFind : public MapDbTest {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        MapDbTest::SetUp();
        ResetKnobState();
        ResetScreenState();
        G_mapRegion.variant = 1;  // the panel at 255..435
        G_mapEngine = 0;
    }

    // The page open on the identifier of a loaded object, the cursor on a character.
    void Open(const std::string& ident, int cursor) {
        ASSERT_GE(MapLoadById(ident.c_str(), &G_mapSelItem), 0) << ident;
        G_mapInfo.findIdent[0] = '\0';
        G_mapInfo.findCursor = static_cast<uint16_t>(cursor);
        G_menuPath = 63;
        G_mapPageFlags |= 0x02;
        SetKnobFunction(&G_knobRight, KNOB_DIRECT);
        Refresh();
        ASSERT_EQ(Shown(), ident.substr(0, 5));
    }
    static void Turn(int32_t detents) {
        G_knobRight.detents = detents;
        KnobRotate(0);
    }
    static void Push() { KnobPush(0); }
    // One panel refresh: the page drawn into emptied per-frame lists.
    static int32_t Refresh() {
        GRL2_ClearDrawList(&G_drawList4);
        GRL2_ClearFontList(&G_fontList4);
        GRL2_SetCurFontList(&G_fontList4);
        return MapFindPage();
    }
    static std::string Shown() { return G_mapInfo.findIdent; }

    // The list scan: from the character under the cursor (the end of the text
    // counts as 36) the wheel steps by `step` until some identifier begins
    // with the prefix; that first identifier, -1 when a whole turn finds none.
    static int32_t Expected(const std::string& ident, int cursor, int32_t step) {
        int32_t wheel = cursor < static_cast<int>(ident.size()) ? MapIdentCharIndex(ident[cursor]) : 36;
        for (int k = 0; k < 36; ++k) {
            wheel = WrapIndex(wheel, 36, step);
            const std::string prefix = ident.substr(0, cursor) + kAlphabet[wheel];
            for (int32_t m = 0; m < static_cast<int32_t>(G_mapHeader.identCount); ++m)
                if (Ident(m).compare(0, prefix.size(), prefix) == 0) return m;
        }
        return -1;
    }
};

// The US database written once from the OurAirports files.
class MapFindUs : public MapFind {
protected:
    static void SetUpTestSuite() {
        MapFind::SetUpTestSuite();
        const std::string data = testsupport::TestDataDir();
        if (data.empty()) return;
        mapdb::Input in;
        mapdb::Stats stats;
        if (!mapdb::ImportOurAirports(data + "/airports", mapdb::Box{}, &in, &stats)) return;
        in.name = "MAPUS OurAirports";
        map_ = new std::vector<uint8_t>(mapdb::WriteMap(in, &stats));
    }
    static void TearDownTestSuite() {
        delete map_;
        map_ = nullptr;
    }
    void SetUp() override {
        MapFind::SetUp();
        if (map_ == nullptr) GTEST_SKIP() << "the shared test data is absent (COCKPIT_TESTDATA_DIR)";
        Load(*map_);
    }
    void Load(const std::vector<uint8_t>& map) {
        ResetMapState();
        Install(map);
        ASSERT_EQ(MapInit(), 1);
        ASSERT_EQ(G_mapReady, 1);
    }
    // The database with the airport of entry m flagged never to be listed.
    void NeverList(int32_t m) {
        std::vector<uint8_t> map = *map_;
        map[G_mapIdentList[m].recordOffset + offsetof(MAP_AIRPORT, aptFlags)] |= 0x40;
        Load(map);
    }
    static std::vector<uint8_t>* map_;
};
std::vector<uint8_t>* MapFindUs::map_ = nullptr;

TEST_F(MapFindUs, OneDetentFindsTheNextPrefixThatExists) {
    struct Case {
        const char* ident;
        int cursor;
        int32_t detents;
    };
    const Case cases[] = {
        {"KBML", 1, 1}, {"KBML", 1, -1}, {"KBML", 0, 1}, {"KBML", 0, -1}, {"KBOS", 2, 1},
        {"KBOS", 3, -1}, {"BML", 2, 1},  {"CON", 1, -1}, {"MPV", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ident) + " cursor " + std::to_string(c.cursor) + " by " + std::to_string(c.detents));
        Open(c.ident, c.cursor);
        const int32_t want = Expected(c.ident, c.cursor, c.detents);
        ASSERT_GE(want, 0);
        G_softkeyRefresh = 0;
        Turn(c.detents);
        EXPECT_NE(G_mapPageFlags & 0x04, 0u) << "a search is pending";
        const int32_t navaidOrFix = Refresh();
        EXPECT_EQ(G_mapPageFlags & 0x04, 0u);
        EXPECT_EQ(G_softkeyRefresh, 1);
        EXPECT_EQ(G_mapInfo.findDelta, 0);
        EXPECT_EQ(Shown(), Ident(want).substr(0, 5));
        const int32_t kind = MapIdentKind(G_mapIdentList[want].kindByte);
        EXPECT_EQ(G_mapSelItem.itemKind, kind);
        EXPECT_EQ(navaidOrFix, kind == 1 ? 0 : 1);
        // The whole identifier, its kind and its distance from the own position.
        const std::vector<ShownText> texts = ReadTexts(G_fontList4);
        for (size_t i = 0; i < Shown().size(); ++i) EXPECT_TRUE(Shows(texts, std::string(1, Shown()[i])));
        EXPECT_TRUE(Shows(texts, kind == 1 ? "AIRPORT" : kind == 2 ? "NAVAID" : "FIX"));
        const int32_t* at = MapItemPos(&G_mapSelItem);
        const MAP_LATLON own{G_mapHeader.ownLat, G_mapHeader.ownLon}, pos{at[0], at[1]};
        const int32_t d = MapDistanceTo(&own, &pos);
        EXPECT_TRUE(Shows(texts, std::to_string(d / 10) + "." + std::to_string(d % 10) + "NM")) << d;
    }
}

TEST_F(MapFindUs, ThreeDetentsBeforeARefreshStepTheWheelByThreeInOneSearch) {
    Open("KBML", 1);
    const int32_t want = Expected("KBML", 1, 3);
    ASSERT_GE(want, 0);
    Turn(1);
    Turn(1);
    EXPECT_NE(G_mapPageFlags & 0x04, 0u) << "a second turn keeps the search pending";
    Turn(1);
    EXPECT_EQ(G_mapInfo.findDelta, 3);
    Refresh();
    EXPECT_EQ(Shown(), Ident(want).substr(0, 5));
    EXPECT_NE(Ident(want).substr(0, 2), Ident(Expected("KBML", 1, 1)).substr(0, 2)) << "not one detent's prefix";
}

TEST_F(MapFindUs, TwoTurnsInOneFrameStillSearch) {
    // Turns reach the page one knob pass at a time; an even number of them
    // before a refresh asks for a search as an odd one does.
    Open("KBML", 1);
    const int32_t want = Expected("KBML", 1, 2);
    Turn(1);
    Turn(1);
    Refresh();
    EXPECT_EQ(Shown(), Ident(want).substr(0, 5));
}

TEST_F(MapFindUs, NeverListedAirportsAreSteppedOverInTheDirectionOfTheTurn) {
    // Forward: the first "KC" identifier is flagged; the next entry is shown.
    const int32_t first = Expected("KBML", 1, 1);
    ASSERT_EQ(MapIdentKind(G_mapIdentList[first].kindByte), 1);
    ASSERT_EQ(Ident(first + 1).substr(0, 2), Ident(first).substr(0, 2));
    NeverList(first);
    Open("KBML", 1);
    Turn(1);
    Refresh();
    EXPECT_EQ(Shown(), Ident(first + 1).substr(0, 5));
    EXPECT_EQ(G_mapSelItem.itemKind, MapIdentKind(G_mapIdentList[first + 1].kindByte));
    // Backward from "KD": the flagged "KC" entry steps back into "KB", another
    // prefix, so the wheel goes on to "KB" and its first identifier.
    const int32_t kd = Expected("KC", 1, 1);
    Open(Ident(kd), 1);
    Turn(-1);
    Refresh();
    const int32_t kb = Expected("KC", 1, -1);
    EXPECT_EQ(Shown(), Ident(kb).substr(0, 5));
}

TEST_F(MapFindUs, OppositeDetentsBeforeARefreshEndTheSearch) {
    // The current prefix's first entry is flagged never to be listed: a search
    // without detents would step over it by nothing, for ever.
    const int32_t kc = Expected("KBML", 1, 1);
    NeverList(kc);
    Open("KBML", 1);
    Turn(1);
    Turn(-1);
    ASSERT_EQ(G_mapInfo.findDelta, 0);
    G_mapInfo.findIdent[1] = 'C';  // as a refresh between the detents would have left it
    const std::string before = Shown();
    Refresh();
    EXPECT_EQ(G_mapPageFlags & 0x04, 0u);
    EXPECT_EQ(Shown(), before);
    char sel[9];
    MapItemIdent(&G_mapSelItem, sel);
    EXPECT_STREQ(sel, "KBML") << "the selection stays";
}

TEST_F(MapFindUs, CursorMovesByPushesAndArrowsAndWraps) {
    Open("KBML", 0);
    struct Step {
        int kind;  // 0 push, 8 right arrow, 9 left arrow
        int cursor;
    };
    const Step steps[] = {{0, 1}, {0, 2}, {8, 3}, {8, 4}, {0, 0}, {9, 4}, {9, 3}};
    for (const Step& s : steps) {
        G_mapRegion.redraw = 0;
        if (s.kind == 0) Push();
        else AuxKeyAction(s.kind);
        EXPECT_EQ(G_mapInfo.findCursor, s.cursor);
        EXPECT_EQ(G_mapRegion.redraw, 2);
        EXPECT_EQ(G_mapInfo.findWheel, s.cursor < 4 ? MapIdentCharIndex("KBML"[s.cursor]) : 36);
    }
}

// Crafted lists: identifiers in one square, some flagged never to be listed.
class MapFindCrafted : public MapFind {
protected:
    void LoadIdents(const std::vector<std::pair<const char*, uint32_t>>& idents) {
        mapdb::Input in;
        in.name = "MAPUS find";
        for (size_t i = 0; i < idents.size(); ++i) {
            mapdb::Airport a = Airport(idents[i].first, 44.1 + 0.001 * static_cast<double>(i), -71.5);
            a.rec.aptFlags = idents[i].second;
            in.airports.push_back(a);
        }
        Install(mapdb::WriteMap(in, nullptr));
        MapInit();
        ASSERT_EQ(G_mapFileState, 0);
        G_mapReady = 1;
    }
};

TEST_F(MapFindCrafted, AtTheEndOfTheTextForwardTriesOneAndBackwardZ) {
    LoadIdents({{"AB", 0}, {"AB0", 0}, {"AB1", 0}, {"AB2", 0}, {"ABY", 0}, {"ABZ", 0}});
    for (const auto& [detents, want] : {std::pair<int32_t, const char*>{1, "AB1"}, {-1, "ABZ"}, {2, "AB2"}, {-2, "ABY"}}) {
        Open("AB", 2);
        Turn(detents);
        Refresh();
        EXPECT_EQ(Shown(), want) << detents;
    }
}

TEST_F(MapFindCrafted, AListOfNeverListedAirportsEndsTheWalk) {
    // Only "B" exists: the wheel comes round to it and the walk over its
    // entries, all never listed, would go round the list for ever.
    LoadIdents({{"BA", 0xC0}, {"BB", 0x40}, {"BC", 0x80}});
    Open("BA", 0);
    Turn(1);
    Refresh();
    char sel[9];
    MapItemIdent(&G_mapSelItem, sel);
    EXPECT_STREQ(sel, "BA") << "the selection stays";
    EXPECT_EQ(G_mapPageFlags & 0x04, 0u);
}

TEST_F(MapFindCrafted, NoDetentsAndNoSearchShowTheSelection) {
    LoadIdents({{"AA", 0}, {"AB", 0}});
    Open("AA", 1);
    ASSERT_GE(MapLoadById("AB", &G_mapSelItem), 0);
    Refresh();
    EXPECT_EQ(Shown(), "AB") << "the identifier follows the selection";
    G_mapSelItem = {};
    EXPECT_EQ(Refresh(), 0);
    EXPECT_EQ(Shown(), "AB") << "nothing selected keeps the text";
}

// The page on Mesa: the panel, the identifier cells with the cursor under one
// of them, and the navaid's lines.
TEST_F(MapFindUs, PageDrawsOnMesa) {
    Open("BML", 1);
    const std::vector<ShownText> texts = ReadTexts(G_fontList4);
    const float x0 = 255, y0 = 313, x1 = 435, y1 = 458;
    for (const char* want : {"FIND", "B", "M", "L", "NAVAID", "Berlin", "VOR-DME", "110.400Mhz"})
        EXPECT_TRUE(Shows(texts, want)) << want;
    EXPECT_TRUE(ShowsStart(texts, "N 44.633"));
    EXPECT_TRUE(ShowsStart(texts, "W 71.186"));
    for (const ShownText& t : texts) {
        EXPECT_GE(t.x, x0) << t.text;
        EXPECT_LE(t.x, x1) << t.text;
        EXPECT_GE(t.y, y0) << t.text;
        EXPECT_LE(t.y, y1) << t.text;
    }
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList4);
    GRL2_RenderFontList(&G_fontList4);
    std::vector<uint8_t> rgba(640 * 480 * 4);
    ASSERT_EQ(GRL2_ReadFrame(rgba.data(), rgba.size()), 1);
    const auto at = [&](int x, int y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_NEAR(at(200, 400)[0], 128, 8) << "outside the panel";
    EXPECT_EQ(at(static_cast<int>(x0) + 90, 440), (std::array<int, 3>{0, 0, 0})) << "the panel is black";
    // The cursor: yellow under the second cell, nothing under the first.
    const auto yellow = [](const std::array<int, 3>& c) { return c[0] > 200 && c[1] > 200 && c[2] < 80; };
    int under = 0, beside = 0;
    for (int y = 354; y <= 358; ++y) {
        for (int x = 281; x <= 295; ++x) under += yellow(at(x, y)) ? 1 : 0;
        for (int x = 261; x <= 275; ++x) beside += yellow(at(x, y)) ? 1 : 0;
    }
    EXPECT_GT(under, 30);
    EXPECT_EQ(beside, 0);
    // The white outline at the panel's left edge, below the title.
    int white = 0;
    for (int x = 253; x <= 257; ++x) white += at(x, 420)[0] > 200 && at(x, 420)[2] > 200 ? 1 : 0;
    EXPECT_GT(white, 0);
}

}  // namespace
