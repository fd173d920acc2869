// Display lists without GL: appends, capacities, refusals and their log limits,
// handles, edits by handle and jump groups.
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/grl2/grl2_test_util.h"

using grl2test::AddRect;
using grl2test::AddShape;
using grl2test::CountLines;
using grl2test::LogLines;
using testsupport::TempRoot;

namespace {

GRL2_VERTEX g_verts[200];
GRL2_VERTEX g_verts2[200];
GRL2_TEXVERTEX g_texVerts[200];
GRL2_DRAW_LIST g_list;
GRL2_DRAW_LIST g_list2;
GRL2_FONT_LIST g_font;

// The lists are globals shared by the tests, so SetUp builds them afresh. The palette is set again
// because one test overwrites entry 11, and the refusal counters are cleared because they are
// global too: refusals in one test would use up log lines that another one counts.
class Grl2Lists : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        InitPalette();
        G_grl2LogCounts = GRL2_LOG_COUNTS{};
        // Lists in client memory: set-up, appends and edits need no GL.
        GRL2_CreateDrawList(&g_list, g_verts, 200, 0, "testList");
        GRL2_CreateDrawList(&g_list2, g_verts2, 200, 0, "testList2");
        GRL2_CreateFontList(&g_font, g_texVerts, 200, 0, "testFont", 0, GRL2_PROGRAM{});
    }
    std::vector<std::string> Log() const { return LogLines(root_); }

    // As a member it is built before SetUp runs, so the root stands when InitSysLog is called and
    // each test reads a log of its own.
    TempRoot root_;
};

}  // namespace

// The no-op in slot 0 of a draw list makes 1 the first handle given out, so 0 can mean refused. A
// font list has no such slot: its first handle equals the refusal value, and only numcmds tells
// the two apart.
TEST_F(Grl2Lists, AClearedDrawListHoldsOnlyItsNoopAndIsWhite) {
    ASSERT_EQ(g_list.numcmds, 1u);
    EXPECT_EQ(g_list.cmds[0].type, GRL2_CMD_NOOP);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g_list.color[c], 0.99609375f);
    EXPECT_EQ(GRL2_PenWidth(&g_list, 2.0f), 1);
    EXPECT_EQ(GRL2_SetColorIndex(&g_list, kColorRed), 2);
    EXPECT_EQ(g_font.numcmds, 0u);
    EXPECT_EQ(GRL2_TranslateFont(&g_font, 1, 1), 0);  // a font list's first handle is 0
    EXPECT_EQ(g_font.numcmds, 1u);
}

TEST_F(Grl2Lists, VertexAndCommandCapacitiesRefuseOnlyTheAppendThatDoesNotFit) {
    // Vertices: numverts + 5 + n may reach maxverts exactly.
    GRL2_SetColorIndex(&g_list, kColorGreen);
    int rect = AddRect(&g_list, 0, 0, 10, 10);
    ASSERT_NE(rect, 0);
    // This is 189. One more would need 6 + 190 + 5 = 201 of 200 vertices and is refused, while 189
    // fills the list up to its margin.
    uint32_t room = g_list.maxverts - g_list.numverts - kGrl2Margin;  // 200 - 6 - 5
    uint32_t cmdsBefore = g_list.numcmds, vertsBefore = g_list.numverts;
    EXPECT_EQ(GRL2_AddCommand(&g_list, GRL2_TRIANGLES, GRL2_VERTS, room + 1, "GRL2_AddPolygon"), 0);
    // The refused append leaves everything there, handles included.
    EXPECT_EQ(g_list.numcmds, cmdsBefore);
    EXPECT_EQ(g_list.numverts, vertsBefore);
    EXPECT_EQ(g_list.cmds[rect].type, GRL2_TRIANGLES);
    EXPECT_EQ(g_list.cmds[rect].p[2].u, 6u);
    EXPECT_EQ(ChangeSkip(&g_list, rect, 0), 1);
    // GRL2_AddCommand returns 1 for success and not a handle; the new command is at numcmds - 1,
    // which is how AddShape gets its result.
    EXPECT_EQ(GRL2_AddCommand(&g_list, GRL2_TRIANGLES, GRL2_VERTS, room, "GRL2_AddPolygon"), 1);

    // Commands: the last four slots are never filled.
    int appended = 0;
    while (GRL2_NOOP(&g_list2) != 0) ++appended;
    EXPECT_EQ(g_list2.numcmds, kGrl2MaxCmds - 4);
    EXPECT_EQ(appended, static_cast<int>(kGrl2MaxCmds - 5));
    EXPECT_EQ(g_list2.cmds[1].type, GRL2_CMD_NOOP);
    EXPECT_EQ(ChangeSkip(&g_list2, 1, 0), 1);

    auto log = Log();
    EXPECT_EQ(CountLines(log, "GRL2: testList -- GRL2_AddPolygon out of vertices"), 1u);
    EXPECT_EQ(CountLines(log, "GRL2: testList2 -- GRL2_NOOP out of commands"), 1u);
}

TEST_F(Grl2Lists, FontListCapacitiesAndDirtyFlag) {
    // A fresh font list owns no vertices, so 200 - 5 = 195 fit. The 1 expected for that append is
    // the success flag; the command itself has index 0.
    uint32_t room = g_font.maxverts - kGrl2Margin;
    EXPECT_EQ(GRL2_AddFontCommand(&g_font, GRL2_FONT_TRIANGLES, room + 1, "GRL2_AddText"), 0);
    EXPECT_EQ(g_font.dirty, 1u);  // set by every attempt on an unlocked list, the refused one too
    EXPECT_EQ(g_font.numcmds, 0u);
    EXPECT_EQ(GRL2_AddFontCommand(&g_font, GRL2_FONT_TRIANGLES, room, "GRL2_AddText"), 1);
    EXPECT_EQ(g_font.cmds[0].p[0].u, 0u);
    EXPECT_EQ(CountLines(Log(), "GRL2: testFont -- GRL2_AddText out of vertices"), 1u);
}

TEST_F(Grl2Lists, RefusalsAreLoggedOnlyFourTimesPerListKind) {
    g_list.locked = 1;
    g_list2.locked = 1;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GRL2_PenWidth(&g_list, 1.0f), 0);
    EXPECT_EQ(GRL2_TRSOff(&g_list2), 0);  // fifth: another list, same kind: silent
    g_font.locked = 1;
    EXPECT_EQ(GRL2_ClipText(&g_font, nullptr), 0);  // font lists count on their own

    auto log = Log();
    EXPECT_EQ(CountLines(log, "GRL2: testList -- GRL2_PenWidth list locked"), 4u);
    EXPECT_EQ(CountLines(log, "GRL2: testList2 -- GRL2_TRSOff list locked"), 0u);
    EXPECT_EQ(CountLines(log, "GRL2: testFont -- GRL2_ClipText (Off)"), 1u);  // its caller name ends a line
    EXPECT_EQ(CountLines(log, " fontlist locked"), 1u);
    // The counter takes in the silent refusal as well: four on testList and one on testList2. The
    // refused font append is not in it.
    EXPECT_EQ(G_grl2LogCounts.drawAppend, 5u);
}

TEST_F(Grl2Lists, ListWithoutVertexArrayRefusesAndKeepsItsCommands) {
    static GRL2_DRAW_LIST noVerts;
    GRL2_CreateDrawList(&noVerts, nullptr, 100, 0, "noVerts");
    // Even a command that owns no vertices is refused while the list has no vertex array. The
    // no-op from creation stays, so numcmds is still 1.
    EXPECT_EQ(GRL2_PenWidth(&noVerts, 1.0f), 0);
    EXPECT_EQ(noVerts.numcmds, 1u);
    // Shapes owning no vertices are refused without a message.
    EXPECT_EQ(GRL2_AddCommand(&g_list, GRL2_TRIANGLES, GRL2_VERTS, 0, "GRL2_AddPoints"), 0);
    auto log = Log();
    EXPECT_EQ(CountLines(log, "GRL2: noVerts -- GRL2_PenWidth no vertices pointer (yet)"), 1u);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Grl2Lists, LoopsAndStripsAreStoredAsLines) {
    int loop = AddShape(&g_list, GRL2_LINE_LOOP, {{0, 0}, {1, 1}});
    int strip = AddShape(&g_list, GRL2_LINE_STRIP, {{0, 0}, {1, 1}});
    EXPECT_EQ(g_list.cmds[loop].type, GRL2_LINES);
    EXPECT_EQ(g_list.cmds[strip].type, GRL2_LINES);
    // p[0] is the index of the first vertex: the loop took 0 and 1, so the strip starts at 2.
    EXPECT_EQ(g_list.cmds[strip].p[0].u, 2u);
    EXPECT_EQ(g_list.cmds[strip].flags, GRL2_VERTS);
    EXPECT_EQ(g_list.most, 4u);
    GRL2_ClearDrawList(&g_list);
    EXPECT_EQ(g_list.most, 4u);  // kept through clearing
    EXPECT_EQ(g_list.numverts, 0u);
}

TEST_F(Grl2Lists, CoordinatesAreStoredAsTheScreenMapsThem) {
    AddShape(&g_list, GRL2_LINES, {{0, 0}, {639, 480}});
    // Points are shifted to the middle of the screen and scaled, with y turned round: x 0 gives
    // -319.5 / 320 = -0.9984 and y 0 gives 240.5 / 240 = 1.0021.
    EXPECT_FLOAT_EQ(g_verts[0].x, static_cast<float>(-319.5 * 0.003125));
    EXPECT_FLOAT_EQ(g_verts[0].y, static_cast<float>(240.5 * 0.004166666666666667));
    EXPECT_FLOAT_EQ(g_verts[1].x, static_cast<float>(319.5 * 0.003125));
    EXPECT_FLOAT_EQ(g_verts[1].y, static_cast<float>(-239.5 * 0.004166666666666667));

    // A translate is an offset and is scaled without the shift of a point: 32 / 320 = 0.1 and 24 /
    // 240 = 0.1.
    int tr = GRL2_Translate(&g_list, 32, 24);
    EXPECT_FLOAT_EQ(g_list.cmds[tr].p[0].f, 0.1f);
    EXPECT_FLOAT_EQ(g_list.cmds[tr].p[1].f, -0.1f);  // positive y moves down
    int rot = GRL2_TransRot(&g_list, 0, 0, 0.5f);
    EXPECT_EQ(g_list.cmds[rot].p[2].f, sinf(0.5f));
    EXPECT_EQ(g_list.cmds[rot].p[3].f, cosf(0.5f));

    // The rectangle holds left, top, right and bottom. The command packs the lower left corner
    // into p[0], with y counted from the bottom of 480 rows, and width and height into p[1]: y is
    // 480 - 340 = 140.
    GRL2_RECT r{0, 0, 640, 340};
    int clip = GRL2_SetClipRect(&g_list, &r);
    EXPECT_EQ(GRL2_LowShort(g_list.cmds[clip].p[0].u), 0);
    EXPECT_EQ(GRL2_HighShort(g_list.cmds[clip].p[0].u), 140);
    EXPECT_EQ(GRL2_LowShort(g_list.cmds[clip].p[1].u), 640);
    EXPECT_EQ(GRL2_HighShort(g_list.cmds[clip].p[1].u), 340);
    EXPECT_EQ(g_list.cmds[GRL2_SetClipRect(&g_list, nullptr)].type, GRL2_CMD_CLIP_OFF);

    // On a font list this call appends a command and stores the four values as given, without
    // turning y. Floats are cut towards zero, so -3.7 becomes -3, and each keeps only 16 bits:
    // 70000 - 65536 = 4464.
    int fclip = GRL2_ChangeClipRect(&g_font, 10.9f, -3.7f, 70000.0f, 20.2f);
    EXPECT_EQ(GRL2_LowShort(g_font.cmds[fclip].p[0].u), 10);
    EXPECT_EQ(GRL2_HighShort(g_font.cmds[fclip].p[0].u), -3);
    EXPECT_EQ(GRL2_LowShort(g_font.cmds[fclip].p[1].u), static_cast<int16_t>(70000));
    EXPECT_EQ(GRL2_HighShort(g_font.cmds[fclip].p[1].u), 20);
}

TEST_F(Grl2Lists, ColourAndPenWidthQueries) {
    EXPECT_EQ(GRL2_GetPenWidth(&g_list), 0.0f);
    GRL2_PenWidth(&g_list, 2.5f);
    GRL2_PenWidth(&g_list, 3.0f);
    EXPECT_EQ(GRL2_GetPenWidth(&g_list), 3.0f);

    // The query looks the list's colour up in the palette and cannot tell equal entries apart, so
    // 27 comes back as 0.
    GRL2_SetColorIndex(&g_list, 27);  // black, as entry 0
    EXPECT_EQ(GRL2_GetColorIndex(&g_list), 0);
    GRL2_SetColorIndex(&g_list, 11);
    EXPECT_EQ(GRL2_GetColorIndex(&g_list), 11);
    // The lookup uses the palette as it is now, so a colour set before the change no longer
    // matches an entry.
    GRL2_SetPaletteColor(11, 0x12345678);  // the list keeps its copy
    EXPECT_EQ(GRL2_GetColorIndex(&g_list), kColorNoMatch);

    int end = GRL2_EndColorIndex(&g_list);
    EXPECT_EQ(g_list.cmds[end].p[0].f, g_list.color[0]);
    // An index outside the palette would read past it: refused.
    uint32_t before = g_list.numcmds;
    EXPECT_EQ(GRL2_SetColorIndex(&g_list, 256), 0);
    EXPECT_EQ(GRL2_SetColorIndex(&g_list, -1), 0);
    EXPECT_EQ(g_list.numcmds, before);
}

TEST_F(Grl2Lists, EditsChangeTheirCommandAndRefuseOtherKindsAndHandles) {
    GRL2_RECT r{0, 0, 100, 100};
    int pen = GRL2_PenWidth(&g_list, 1.0f);
    int clip = GRL2_SetClipRect(&g_list, &r);
    int tr = GRL2_Translate(&g_list, 0, 0);
    int trot = GRL2_TransRot(&g_list, 0, 0, 0);
    int tri = AddRect(&g_list, 0, 0, 1, 1);
    int ftr = GRL2_TranslateFont(&g_font, 0, 0);
    // A second font command is needed because ChangeSkipText refuses handle 0, although
    // ChangeTranslateText takes it; the table below has both cases.
    ftr = GRL2_TranslateFont(&g_font, 0, 0);  // handle 1
    int big = 100;

    EXPECT_EQ(ChangePenWidth(&g_list, pen, 4.0f), 1);
    EXPECT_EQ(g_list.cmds[pen].p[0].f, 4.0f);
    GRL2_RECT r2{10, 20, 110, 70};
    EXPECT_EQ(ChangeClipRect(&g_list, clip, r2), 1);
    // The bottom edge 70 gives y = 480 - 70 = 410; width and height are 110 - 10 and 70 - 20.
    EXPECT_EQ(g_list.cmds[clip].p[0].u, GRL2_PackShorts(10, 410));
    EXPECT_EQ(g_list.cmds[clip].p[1].u, GRL2_PackShorts(100, 50));
    EXPECT_EQ(ChangeTranslate(&g_list, tr, 320, -240), 1);
    EXPECT_FLOAT_EQ(g_list.cmds[tr].p[0].f, 1.0f);
    EXPECT_FLOAT_EQ(g_list.cmds[tr].p[1].f, 1.0f);
    EXPECT_EQ(ChangeTranslate(&g_list, trot, 32, 0), 1);  // translate-and-rotate too
    EXPECT_EQ(ChangeRotate(&g_list, trot, 1.0f), 1);
    EXPECT_EQ(g_list.cmds[trot].p[2].f, sinf(1.0f));
    EXPECT_EQ(ChangeTransRot(&g_list, trot, 0, 24, 2.0f), 1);
    EXPECT_FLOAT_EQ(g_list.cmds[trot].p[1].f, -0.1f);
    EXPECT_EQ(g_list.cmds[trot].p[3].f, cosf(2.0f));
    // Only p[1], the number of vertices drawn, changes. p[2] keeps the 6 vertices the shape owns.
    EXPECT_EQ(ChangeDrawNumPoints(&g_list, tri, 3), 1);
    EXPECT_EQ(g_list.cmds[tri].p[1].u, 3u);
    EXPECT_EQ(g_list.cmds[tri].p[2].u, 6u);
    // The last argument says whether to draw: 0 sets GRL2_SKIP and 1 takes it away, with
    // GRL2_VERTS kept both times.
    EXPECT_EQ(ChangeSkip(&g_list, tri, 0), 1);
    EXPECT_EQ(g_list.cmds[tri].flags, GRL2_VERTS | GRL2_SKIP);
    EXPECT_EQ(ChangeSkip(&g_list, tri, 1), 1);
    EXPECT_EQ(g_list.cmds[tri].flags, GRL2_VERTS);
    EXPECT_EQ(ChangeTranslateText(&g_font, ftr, 64, 48), 1);
    EXPECT_FLOAT_EQ(g_font.cmds[ftr].p[0].f, 0.2f);
    EXPECT_EQ(ChangeSkipText(&g_font, ftr, 0), 1);
    EXPECT_EQ(g_font.cmds[ftr].flags, GRL2_SKIP);

    // Refusals: each leaves the list as it was and logs its own line.
    struct Case {
        // One edit and the exact log lines it must add. No lines mark an edit that succeeds, so
        // the loop then expects 1 instead of 0.
        std::function<int()> change;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {[&] { return ChangeColorIndex(&g_list, big, 2); }, {"GRL2: testList bad handle -- ChangeColorIndex"}},
        {[&] { return ChangeColorIndex(&g_list, pen, 2); }, {"GRL2: testList wrong handle -- ChangeColorIndex"}},
        {[&] { return ChangeColorIndex(&g_list, pen, 256); }, {"GRL2: ChangeColorIndex bad color"}},
        {[&] { return ChangePenWidth(&g_list, -1, 2); }, {"GRL2: testList bad handle -- ChangePenWidth"}},
        {[&] { return ChangePenWidth(&g_list, clip, 2); }, {"GRL2: testList wrong handle -- ChangePenWidth"}},
        {[&] { return ChangeClipRect(&g_list, big, r); }, {"GRL2: testList bad handle -- ChangeClipRect"}},
        {[&] { return ChangeClipRect(&g_list, pen, r); }, {"GRL2: testList wrong handle -- ChangeClipRect"}},
        {[&] { return ChangeTranslate(&g_list, big, 1, 1); }, {"GRL2: testList bad handle:100 -- translate"}},
        {[&] { return ChangeTranslate(&g_list, pen, 1, 1); },
         {"GRL2: testList bad handle:" + std::to_string(pen) + " -- translate"}},
        {[&] { return ChangeRotate(&g_list, big, 1); },
         {"GRL2: testList bad handle ChangeRotate", "GRL2: testList bad handle -- rotate"}},
        {[&] { return ChangeRotate(&g_list, tr, 1); }, {"GRL2: testList invalid handle -- ChangeRotate"}},
        {[&] { return ChangeTransRot(&g_list, big, 1, 1, 1); }, {"GRL2: testList bad handle:100 -- ChangeTransRot"}},
        {[&] { return ChangeTransRot(&g_list, tr, 1, 1, 1); },
         {"GRL2: testList wrong handle:" + std::to_string(tr) + " -- ChangeTransRot"}},
        {[&] { return ChangeSkip(&g_list, big, 0); }, {"GRL2: testList bad handle ChangeSkip"}},
        {[&] { return ChangeSkip(&g_list, 0, 0); }, {"GRL2: testList invalid handle ChangeSkip"}},
        {[&] { return ChangeDrawNumPoints(&g_list, big, 1); }, {"GRL2: testList bad handle ChangeDrawNumPoints"}},
        {[&] { return ChangeDrawNumPoints(&g_list, 0, 1); }, {"GRL2: testList invalid handle ChangeDrawNumPoints"}},
        {[&] { return ChangeDrawNumPoints(&g_list, pen, 1); },
         {"GRL2: testList bad handle ChangeDrawNumPoints", "GRL2: testList numpoints command not draw type"}},
        {[&] { return ChangeTranslateText(&g_font, big, 1, 1); }, {"GRL2: testFont bad font handle (2 100) -- rotate"}},
        {[&] { return ChangeTranslateText(&g_font, 0, 1, 1); }, {}},  // command 0 is a translate too
        {[&] { return ChangeSkipText(&g_font, 0, 0); }, {"GRL2: testFont invalid handle ChangeSkipText"}},
        {[&] { return ChangeSkipText(&g_font, big, 0); }, {"GRL2: testFont bad handle ChangeSkipText"}},
    };
    // Taken after the accepted edits; the six commands of the list lie within these 16. A refused
    // edit that still wrote to a draw command would show in the comparison at the end.
    GRL2_DRAW_CMD before[16];
    memcpy(before, g_list.cmds, sizeof before);
    for (size_t i = 0; i < cases.size(); ++i) {
        // Some refusal lines stop after five, so the counters are cleared before each case;
        // otherwise a case's result would depend on those before it.
        G_grl2LogCounts = GRL2_LOG_COUNTS{};
        size_t logBefore = Log().size();
        int result = cases[i].change();
        auto log = Log();
        std::vector<std::string> added(log.begin() + static_cast<long>(logBefore), log.end());
        EXPECT_EQ(added, cases[i].lines) << "case " << i;
        EXPECT_EQ(result, cases[i].lines.empty() ? 1 : 0) << "case " << i;
    }
    EXPECT_EQ(memcmp(before, g_list.cmds, sizeof before), 0);
}

TEST_F(Grl2Lists, EditRefusalsAreLoggedFiveTimesExceptTheEveryTimeLines) {
    // Seven rounds pass the limit of five. ChangeRotate writes two lines for one bad handle, one
    // limited and one written each time, so they end at 5 and 7. The limited lines of the three
    // calls each reach 5 although the calls alternate, so they do not share one count.
    for (int i = 0; i < 7; ++i) {
        ChangeRotate(&g_list, 50, 1.0f);
        ChangeClipRect(&g_list, 50, GRL2_RECT{});
        ChangeSkip(&g_list, 0, 1);
        ChangeDrawNumPoints(&g_list, 0, 1);
    }
    auto log = Log();
    EXPECT_EQ(CountLines(log, "GRL2: testList bad handle ChangeRotate"), 5u);
    EXPECT_EQ(CountLines(log, "GRL2: testList bad handle -- rotate"), 7u);
    EXPECT_EQ(CountLines(log, "GRL2: testList bad handle -- ChangeClipRect"), 7u);
    EXPECT_EQ(CountLines(log, "GRL2: testList invalid handle ChangeSkip"), 5u);
    EXPECT_EQ(CountLines(log, "GRL2: testList invalid handle ChangeDrawNumPoints"), 5u);
}

TEST_F(Grl2Lists, ChangeColorIndexRecoloursItsRangeOnly) {
    // Colour A, a shape, a vertex of its own colour, a shaded edge, end colour,
    // then a shape after the end that keeps colour A.
    int color = GRL2_SetColorIndex(&g_list, kColorGreen);
    int rect = AddRect(&g_list, 0, 0, 10, 10);
    int own = AddShape(&g_list, GRL2_LINES, {{0, 0}, {1, 1}});
    // Recolouring goes vertex by vertex: this one no longer matches the old colour and is left
    // alone, while the other end of the same line changes.
    g_verts[g_list.cmds[own].p[0].u].r = 0.25f;  // a colour of its own
    int shaded = AddShape(&g_list, GRL2_TRIANGLES, {{0, 0}, {1, 1}, {2, 2}});
    GRL2_VERTEX& edge = g_verts[g_list.cmds[shaded].p[0].u];
    // A shaded vertex holds the colour times its alpha. The edit has to recognise green at half
    // strength, write red times the same 0.5 and leave the alpha as it is.
    edge.r = G_palette[kColorGreen][0] * 0.5f;
    edge.g = G_palette[kColorGreen][1] * 0.5f;
    edge.b = G_palette[kColorGreen][2] * 0.5f;
    edge.a = 0.5f;
    GRL2_PenWidth(&g_list, 2.0f);
    GRL2_SetColorIndex(&g_list, kColorGreen);  // a later colour command does not stop the walk
    int inside = AddRect(&g_list, 0, 0, 5, 5);
    GRL2_EndColorIndex(&g_list);
    int after = AddRect(&g_list, 0, 0, 5, 5);

    ASSERT_EQ(ChangeColorIndex(&g_list, color, kColorRed), 1);
    const float* red = G_palette[kColorRed];
    const float* green = G_palette[kColorGreen];
    EXPECT_EQ(g_list.cmds[color].p[0].f, red[0]);
    // The edit works on stored vertices and the colour command only, so shapes appended after it
    // would still be green.
    EXPECT_EQ(g_list.color[1], green[1]);  // the list's own colour stays
    // The pointer to r is read as an array of four floats, so this relies on r, g, b and a
    // following one another in GRL2_VERTEX.
    auto colourOf = [&](int handle, int k) { return &g_verts[g_list.cmds[handle].p[0].u + k].r; };
    for (int k = 0; k < 6; ++k) EXPECT_EQ(colourOf(rect, k)[0], red[0]) << k;  // the rectangle
    EXPECT_EQ(colourOf(own, 0)[0], 0.25f);
    EXPECT_EQ(colourOf(own, 1)[0], red[0]);
    EXPECT_EQ(edge.r, red[0] * 0.5f);
    EXPECT_EQ(edge.g, 0.0f);
    EXPECT_EQ(edge.a, 0.5f);
    EXPECT_EQ(colourOf(inside, 0)[0], red[0]);
    EXPECT_EQ(colourOf(after, 0)[1], green[1]);
    EXPECT_EQ(colourOf(after, 0)[0], green[0]);

    // To the colour it already has: nothing changes.
    colourOf(inside, 0)[3] = 0.125f;
    EXPECT_EQ(ChangeColorIndex(&g_list, color, kColorRed), 1);
    EXPECT_EQ(colourOf(inside, 0)[3], 0.125f);
}

TEST_F(Grl2Lists, JumpGroupsCountTheirCommands) {
    int jump = GRL2_Jump(&g_list, GRL2_SKIP);
    AddRect(&g_list, 0, 0, 1, 1);
    GRL2_PenWidth(&g_list, 2);
    AddRect(&g_list, 0, 0, 1, 1);
    JumpEnd(&g_list);
    // JumpEnd writes the number of commands since the jump into it: rectangle, pen width and
    // rectangle make 3, whatever their kind or vertex count.
    EXPECT_EQ(g_list.cmds[jump].p[0].u, 3u);
    EXPECT_EQ(g_list.cmds[jump].flags, GRL2_SKIP);  // starts drawn
    // No group is open any more, so this call has to leave the 3 in place and log its line.
    JumpEnd(&g_list);
    EXPECT_EQ(g_list.cmds[jump].p[0].u, 3u);
    EXPECT_EQ(CountLines(Log(), "GRL2: testList JumpEnd No Start"), 1u);

    // A jump inside an open group: the earlier one can no longer be closed.
    int outer = GRL2_Jump(&g_list, 0);
    GRL2_NOOP(&g_list);
    // The second start takes the place of the first as the open group, so the one JumpEnd counts a
    // single no-op for inner and outer keeps its 0.
    int inner = GRL2_Jump(&g_list, 0);
    GRL2_NOOP(&g_list);
    JumpEnd(&g_list);
    EXPECT_EQ(g_list.cmds[outer].p[0].u, 0u);
    EXPECT_EQ(g_list.cmds[inner].p[0].u, 1u);
}
