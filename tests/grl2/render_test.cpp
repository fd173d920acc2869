// Rendering on Mesa, headless: lists drawn, the frame read back and colours
// checked at chosen pixels.
#include <GLES2/gl2.h>
#include <png.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/egl.h"
#include "grl2/grl2_text.h"
#include "tests/grl2/grl2_test_util.h"

using grl2test::AddPixelRect;
using grl2test::AddQuad;
using grl2test::AddRect;
using grl2test::AddShape;
using grl2test::CountLines;
using grl2test::Frame;
using grl2test::kBlack;
using grl2test::kBlue;
using grl2test::kGreen;
using grl2test::kRed;
using grl2test::kWhite;
using grl2test::kYellow;
using grl2test::LogLines;
using grl2test::Near;
using testsupport::TempRoot;

namespace {

// The draw lists, font lists, shader programs and GL state are global and outlive a single test.
// The graphics are started once for the suite, and SetUp empties the lists the tests fill, so a
// test must itself undo other GL state it changes.
class Grl2Render : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::InitGraphicsOnce(); }
    void SetUp() override {
        InitSysLog();
        // Some messages stop after a number of repeats, so the counts start afresh; otherwise an
        // earlier test could use up a line that a later one expects.
        G_grl2LogCounts = GRL2_LOG_COUNTS{};
        for (GRL2_DRAW_LIST* l : {&G_drawList, &G_drawList2, &G_drawList3}) GRL2_ClearDrawList(l);
        for (GRL2_FONT_LIST* l : {&G_fontList, &G_fontList2}) GRL2_ClearFontList(l);
    }
    // Clears the frame, renders the lists, reads the frame back.
    Frame Render(std::initializer_list<GRL2_DRAW_LIST*> lists) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (GRL2_DRAW_LIST* l : lists) GRL2_RenderDrawList(l);
        Frame f;
        // A failed read is reported with EXPECT because ASSERT returns without a value and does
        // not compile in a function that returns a Frame.
        EXPECT_TRUE(f.Read());
        return f;
    }
    Frame RenderFont(GRL2_FONT_LIST* list) {
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderFontList(list);
        Frame f;
        EXPECT_TRUE(f.Read());
        return f;
    }
    std::vector<std::string> Log() const { return LogLines(root_); }

    // As a member it is constructed before SetUp runs, so the root is there when InitSysLog is
    // called.
    TempRoot root_;
};

// A 2x2 texture, nearest filtering: red, green (bottom row), blue, white (top row).
GLuint MakeTexture() {
    // GL takes the bottom row first. The texel centres lie at 0.25 and 0.75, so (0.25, 0.25) gives
    // red, (0.75, 0.25) green and (0.75, 0.75) white.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // The texture is bound through the cache, not with glBindTexture, so that the cache's idea of
    // the bound texture stays true.
    GRL2_BindTexture(0, GL_TEXTURE_2D, tex);
    // GL's default minifying filter needs mipmaps; with only level 0 uploaded the texture would be
    // incomplete without this line.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The caller owns the texture and deletes it at the end of its test.
    return tex;
}

}  // namespace

TEST_F(Grl2Render, TheHeadlessSurfaceIsTheBoardsConfiguration) {
    int r, g, b, a, samples, depth;
    PlatformEglConfigInfo(&r, &g, &b, &a, &samples, &depth);
    EXPECT_EQ(PlatformEglSurfaceKind(), PLATFORM_SURFACE_PBUFFER);
    // With 5, 6 and 5 bits a channel loses its low bits in the frame, so colours read back are
    // compared with Near, not for equality.
    EXPECT_EQ(r, 5);
    EXPECT_EQ(g, 6);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(samples, 4);
    EXPECT_GE(depth, 16);
    // The depth is asked of GL too, since the EGL configuration alone does not tell what the
    // current framebuffer has.
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 16);
    EXPECT_NE(G_listColorProgram.program, 0u);
    EXPECT_NE(G_listTextProgram.program, 0u);
    EXPECT_NE(G_listImageProgram.program, 0u);
    EXPECT_NE(G_listTextProgram.program, G_listImageProgram.program);
    EXPECT_GE(G_listTextProgram.samplerLoc, 0);
    EXPECT_EQ(G_fontList.listNumber, 0u);
    EXPECT_EQ(G_fontListMapTerrain.listNumber, 8u);
    EXPECT_EQ(G_curFontList, &G_fontList);
    // G_drawList has a buffer object, which GRL2_PushDrawList goes with; G_drawList3 has none, and
    // the tests draw it without a push.
    EXPECT_NE(G_drawList.vbo, 0u);
    EXPECT_EQ(G_drawList3.vbo, 0u);
}

TEST_F(Grl2Render, RectanglesAndLinesLandOnTheScreenPixels) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_SetColorIndex(l, kColorRed);
    AddPixelRect(l, 100, 100, 200, 150);  // columns 100..199, rows 100..149
    GRL2_SetColorIndex(l, kColorGreen);
    // Column c covers x from c - 0.5 to c + 0.5 and row r covers y from r + 0.5 to r + 1.5. The
    // line therefore colours row 200 and leaves 198 and 202 black.
    AddShape(l, GRL2_LINES, {{300, 201}, {400, 201}});  // y 201 is the centre of row 200
    GRL2_SetColorIndex(l, kColorWhite);
    AddRect(l, 0, 0, 640, 481);  // the whole screen is x -0.5..639.5, y 0.5..480.5 ...
    // A handle is the command's index in the list, so numcmds - 1 is the one just added. If it
    // were drawn, this last white rectangle would cover every probe.
    ChangeSkip(l, static_cast<int>(l->numcmds) - 1, 0);  // ... but hidden
    Frame f = Render({l});

    struct Probe {
        int x, y;
        grl2test::Rgb want;
    };
    // For the red rectangle the probes take two opposite corners, the middle, and then the pixel
    // just outside on the left, right, top and bottom.
    const Probe probes[] = {
        {100, 100, kRed},  {199, 149, kRed},  {150, 125, kRed},   {99, 100, kBlack},
        {200, 100, kBlack}, {100, 99, kBlack}, {100, 150, kBlack}, {350, 200, kGreen},
        {350, 198, kBlack}, {350, 202, kBlack}, {299, 200, kBlack}, {10, 10, kBlack},
    };
    for (const Probe& p : probes) EXPECT_TRUE(Near(f.At(p.x, p.y), p.want)) << p.x << "," << p.y;
}

TEST_F(Grl2Render, RotationTurnsCounterClockwiseAboutTheCentreKeepingProportions) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_SetColorIndex(l, kColorYellow);
    // The transform goes in before the bar because it acts on the commands after it; its handle
    // lets the later frames change it without rebuilding the list.
    int rot = GRL2_TransRot(l, 0, 0, 0);
    AddRect(l, 320, 236, 400, 246);  // a bar from the centre to the right
    Frame level = Render({l});
    EXPECT_TRUE(Near(level.At(390, 240), kYellow));
    EXPECT_TRUE(Near(level.At(320, 170), kBlack));

    // The point 70 pixels right of the centre, (390,240), moves to 70 above it, (320,170). If the
    // turn were made in units of the half screen, 80 of 320 would become 60 of 240 and that probe
    // would be black.
    ChangeRotate(l, rot, static_cast<float>(M_PI / 2));
    Frame up = Render({l});
    EXPECT_TRUE(Near(up.At(390, 240), kBlack));
    EXPECT_TRUE(Near(up.At(320, 170), kYellow));  // 80 pixels long upwards too
    EXPECT_TRUE(Near(up.At(320, 150), kBlack));

    // The last argument sets the angle back to 0 as well, so the level bar's point (390,240) is
    // found at (490,290).
    ChangeTransRot(l, rot, 100, 50, 0);  // the translation follows the rotation
    Frame moved = Render({l});
    EXPECT_TRUE(Near(moved.At(490, 290), kYellow));
    EXPECT_TRUE(Near(moved.At(390, 240), kBlack));
}

TEST_F(Grl2Render, HandleEditsChangeTheNextFrameOnlyWhereTheyShould) {
    // A pushed static layer: edits go to the command array (and colours into
    // the buffer object).
    GRL2_DRAW_LIST* l = &G_drawList;
    int colorA = GRL2_SetColorIndex(l, kColorRed);
    AddPixelRect(l, 10, 10, 60, 60);
    GRL2_EndColorIndex(l);
    // A translation by nothing reserves a command that can be edited after the push. It reaches as
    // far as GRL2_TRSOff, so it moves the green rectangle and not the white or blue one.
    int move = GRL2_Translate(l, 0, 0);
    GRL2_SetColorIndex(l, kColorGreen);
    AddPixelRect(l, 100, 10, 150, 60);
    GRL2_TRSOff(l);
    GRL2_SetColorIndex(l, kColorWhite);
    int hideC = AddPixelRect(l, 200, 10, 250, 60);
    GRL2_SetColorIndex(l, 8);  // blue
    AddPixelRect(l, 300, 10, 350, 60);
    // From here on the list's length is fixed, but the Change functions still work on the handles
    // taken above.
    GRL2_PushDrawList(l);
    EXPECT_EQ(GRL2_PenWidth(l, 2), 0);  // pushed: appends refused

    Frame before = Render({l});
    EXPECT_TRUE(Near(before.At(30, 30), kRed));
    EXPECT_TRUE(Near(before.At(120, 30), kGreen));
    EXPECT_TRUE(Near(before.At(220, 30), kWhite));
    EXPECT_TRUE(Near(before.At(320, 30), kBlue));

    // Only the red rectangle takes the new colour: the green one has a colour command of its own
    // and keeps it.
    ASSERT_EQ(ChangeColorIndex(l, colorA, kColorYellow), 1);
    // The green rectangle moves 100 rows down, so the probe at row 30 finds black and the one at
    // row 130 finds green.
    ASSERT_EQ(ChangeTranslate(l, move, 0, 100), 1);
    ASSERT_EQ(ChangeSkip(l, hideC, 0), 1);
    Frame after = Render({l});
    EXPECT_TRUE(Near(after.At(30, 30), kYellow));
    EXPECT_TRUE(Near(after.At(120, 30), kBlack));
    EXPECT_TRUE(Near(after.At(120, 130), kGreen));
    EXPECT_TRUE(Near(after.At(220, 30), kBlack));
    EXPECT_TRUE(Near(after.At(320, 30), kBlue));  // after the transform-off: not moved
    EXPECT_TRUE(Near(after.At(320, 130), kBlack));
    EXPECT_EQ(CountLines(Log(), "GRL2: G_drawList -- GRL2_PenWidth list locked"), 1u);
}

TEST_F(Grl2Render, ClipRectanglesClip) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_RECT clip{100, 100, 200, 200};
    int h = GRL2_SetClipRect(l, &clip);
    GRL2_SetColorIndex(l, kColorGreen);
    AddPixelRect(l, 0, 0, 300, 300);
    // A null rectangle ends the clipping; without it the red rectangle, wholly outside the clip,
    // would vanish.
    GRL2_SetClipRect(l, nullptr);
    GRL2_SetColorIndex(l, kColorRed);
    AddPixelRect(l, 400, 0, 500, 50);  // after clip off: whole

    Frame f = Render({l});
    // The right and bottom edges of a clip rectangle are exclusive: 199 is drawn and 200 is not.
    EXPECT_TRUE(Near(f.At(100, 100), kGreen));
    EXPECT_TRUE(Near(f.At(199, 199), kGreen));
    EXPECT_TRUE(Near(f.At(99, 150), kBlack));
    EXPECT_TRUE(Near(f.At(150, 99), kBlack));
    EXPECT_TRUE(Near(f.At(200, 150), kBlack));
    EXPECT_TRUE(Near(f.At(150, 200), kBlack));
    EXPECT_TRUE(Near(f.At(450, 25), kRed));

    // The green rectangle itself stays at 0 to 300 in both directions; only the window onto it
    // moves, so (25,275) appears and (150,150) disappears.
    ChangeClipRect(l, h, GRL2_RECT{0, 250, 50, 300});
    Frame moved = Render({l});
    EXPECT_TRUE(Near(moved.At(150, 150), kBlack));
    EXPECT_TRUE(Near(moved.At(25, 275), kGreen));
    EXPECT_TRUE(Near(moved.At(25, 245), kBlack));
    // Every render leaves the scissor test off and no array buffer bound.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // The start value of -1 makes sure that the 0 expected below was written by GL.
    GLint buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
}

TEST_F(Grl2Render, PenWidthChangesSplitLineRuns) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_SetColorIndex(l, kColorWhite);
    AddShape(l, GRL2_LINES, {{100, 101}, {300, 101}});
    GRL2_PenWidth(l, 1.0f);  // the current width: the run goes on
    AddShape(l, GRL2_LINES, {{100, 151}, {300, 151}});
    // Seven pixels centred on row 200 reach from 197 to 203, so rows 198 and 202 are white here
    // and row 202 is black again at width 1.
    int pen = GRL2_PenWidth(l, 7.0f);
    AddShape(l, GRL2_LINES, {{100, 201}, {300, 201}});
    Frame f = Render({l});
    EXPECT_TRUE(Near(f.At(200, 100), kWhite));
    EXPECT_TRUE(Near(f.At(200, 102), kBlack));
    EXPECT_TRUE(Near(f.At(200, 150), kWhite));
    EXPECT_TRUE(Near(f.At(200, 152), kBlack));
    EXPECT_TRUE(Near(f.At(200, 202), kWhite));
    EXPECT_TRUE(Near(f.At(200, 198), kWhite));
    ChangePenWidth(l, pen, 1.0f);
    Frame thin = Render({l});
    EXPECT_TRUE(Near(thin.At(200, 202), kBlack));
}

TEST_F(Grl2Render, LoweredCountsSkippedCommandsAndJumpGroups) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_SetColorIndex(l, kColorGreen);
    int half = AddPixelRect(l, 10, 10, 60, 60);  // its second triangle is cut off below
    int next = AddPixelRect(l, 70, 10, 120, 60);
    int skipped = AddPixelRect(l, 130, 10, 180, 60);
    AddPixelRect(l, 190, 10, 240, 60);
    // The commands up to JumpEnd form one group, which a single edit of this jump can pass over.
    int jump = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, kColorRed);
    AddPixelRect(l, 10, 100, 60, 150);
    AddPixelRect(l, 70, 100, 120, 150);
    JumpEnd(l);
    GRL2_SetColorIndex(l, kColorWhite);
    int strip = AddShape(l, GRL2_TRISTRIP, {{249.5f, 10.5f}, {299.5f, 10.5f}, {249.5f, 60.5f}, {299.5f, 60.5f}});
    // A rectangle is two triangles of three vertices each, so a count of 3 keeps the first:
    // (55,15) lies inside it and (15,55) in the half that is dropped.
    ChangeDrawNumPoints(l, half, 3);  // the triangle (10,10) (60,10) (60,60): upper right
    ChangeSkip(l, skipped, 0);
    ChangeDrawNumPoints(l, strip, 1);  // strips draw every committed vertex
    (void)next;

    Frame f = Render({l});
    EXPECT_TRUE(Near(f.At(55, 15), kGreen));
    EXPECT_TRUE(Near(f.At(15, 55), kBlack));
    EXPECT_TRUE(Near(f.At(95, 35), kGreen));
    EXPECT_TRUE(Near(f.At(155, 35), kBlack));
    EXPECT_TRUE(Near(f.At(215, 35), kGreen));
    EXPECT_TRUE(Near(f.At(35, 125), kRed));  // a group started drawn
    EXPECT_TRUE(Near(f.At(95, 125), kRed));
    // Both strip probes lie in its second triangle: their offsets from the corner are 5.5 and
    // 45.5, which add up to 51, past the diagonal at 50. They would be black if the count of 1 had
    // been obeyed.
    EXPECT_TRUE(Near(f.At(255, 55), kWhite));
    EXPECT_TRUE(Near(f.At(295, 15), kWhite));

    // The value has the opposite effect on a jump and on a shape: 0 hides a shape, while on a jump
    // 1 hides the group and 0 shows it.
    ChangeSkip(l, jump, 1);  // the jump acts: its group is passed over
    Frame hidden = Render({l});
    EXPECT_TRUE(Near(hidden.At(35, 125), kBlack));
    EXPECT_TRUE(Near(hidden.At(95, 125), kBlack));
    EXPECT_TRUE(Near(hidden.At(255, 55), kWhite));  // what follows the group is drawn
    ChangeSkip(l, jump, 0);
    Frame shown = Render({l});
    EXPECT_TRUE(Near(shown.At(95, 125), kRed));
}

TEST_F(Grl2Render, CommandsPastTheVerticesAreNotDrawnAndLoggedFiveTimes) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_SetColorIndex(l, kColorRed);
    int bad = AddPixelRect(l, 10, 10, 60, 60);
    GRL2_PenWidth(l, 3.0f);  // another width: the next one is a call of its own
    AddPixelRect(l, 100, 10, 150, 60);
    // The two rectangles give the list 12 vertices, so 13 starting from 0 is one too many. The
    // whole command is dropped, not shortened to what fits.
    ChangeDrawNumPoints(l, bad, 13);
    // The sixth frame shows that the limit applies to the log alone: the bad command is still left
    // out and the good one still drawn, while the count stays at 5.
    for (int i = 0; i < 6; ++i) {
        Frame f = Render({l});
        EXPECT_TRUE(Near(f.At(35, 35), kBlack));
        EXPECT_TRUE(Near(f.At(125, 35), kRed));
    }
    EXPECT_EQ(CountLines(Log(), "ERROR: G_drawList3 out-of-bounds GRL2_TRIANGLES start:0 num:13 list:12"), 5u);
}

TEST_F(Grl2Render, FontListsDrawTexturedQuadsAndTranslate) {
    GLuint tex = MakeTexture();
    GRL2_FONT_LIST* l = &G_fontList2;
    GRL2_ChangeTextureText(l, tex);
    // It comes before the quads so that the later change of this command moves them.
    int tr = GRL2_TranslateFont(l, 0, 0);
    // All four corners use the same texture point, so the quad has one flat colour, that of a
    // single texel.
    int quad = AddQuad(l, 9.5f, 10.5f, 59.5f, 60.5f, 0.25f, 0.25f, 0.25f, 0.25f);  // red texel
    AddQuad(l, 69.5f, 10.5f, 119.5f, 60.5f, 0.75f, 0.75f, 0.75f, 0.75f);           // white texel
    GRL2_RECT clip{0, 0, 640, 40};
    GRL2_ClipText(l, &clip);
    AddQuad(l, 129.5f, 10.5f, 179.5f, 60.5f, 0.75f, 0.25f, 0.75f, 0.25f);  // green, clipped at row 40
    Frame f = RenderFont(l);
    EXPECT_TRUE(Near(f.At(30, 30), kRed));
    EXPECT_TRUE(Near(f.At(90, 30), kWhite));
    EXPECT_TRUE(Near(f.At(150, 30), kGreen));
    EXPECT_TRUE(Near(f.At(150, 50), kBlack));

    // The quads move down by 100, so the red one leaves row 30 and is found at row 130.
    ChangeTranslateText(l, tr, 0, 100);
    ChangeSkipText(l, quad + 1, 0);  // the second quad's command
    Frame moved = RenderFont(l);
    EXPECT_TRUE(Near(moved.At(30, 30), kBlack));
    EXPECT_TRUE(Near(moved.At(30, 130), kRed));
    EXPECT_TRUE(Near(moved.At(90, 130), kBlack));
    glDeleteTextures(1, &tex);
}

TEST_F(Grl2Render, AFontListRefusesAppendsAfterItsPushAndStaysDrawn) {
    GLuint tex = MakeTexture();
    for (GRL2_FONT_LIST* l : {&G_fontList, &G_fontList2}) {
        GRL2_ClearFontList(l);
        GRL2_ChangeTextureText(l, tex);
        AddQuad(l, 9.5f, 10.5f, 59.5f, 60.5f, 0.25f, 0.25f, 0.25f, 0.25f);
        GRL2_PushFontList(l);
        EXPECT_TRUE(Near(RenderFont(l).At(30, 30), kRed)) << l->name;
        // The push locks G_fontList, which answers 0. G_fontList2 still takes the command and
        // returns its handle, 2.
        EXPECT_EQ(GRL2_TranslateFont(l, 1, 1), l == &G_fontList ? 0 : 2);
    }
    // A stray text into the pushed list is refused; the list is drawn as pushed.
    const uint32_t cmds = G_fontList.numcmds, verts = G_fontList.numverts;
    EXPECT_EQ(GRL2_AddText(&G_font, &G_fontList, "STRAY", 100.0f, 100.0f, 23.0f, 1.2f), 0);
    EXPECT_EQ(G_fontList.numcmds, cmds);
    EXPECT_EQ(G_fontList.numverts, verts);
    EXPECT_TRUE(Near(RenderFont(&G_fontList).At(30, 30), kRed));
    EXPECT_TRUE(Near(RenderFont(&G_fontList2).At(30, 30), kRed));
    // A refused append must not mark the pushed list as changed either, or it would no longer be
    // drawn.
    EXPECT_EQ(CountLines(Log(), "fontList0 is dirty"), 0u);
    EXPECT_EQ(CountLines(Log(), "GRL2: G_fontList -- GRL2_TranslateFont fontlist locked"), 1u);

    // Cleared and rebuilt but not pushed yet: the buffer object still holds the
    // old vertices, so the list is not drawn from it ...
    GRL2_ClearFontList(&G_fontList);
    GRL2_ChangeTextureText(&G_fontList, tex);
    AddQuad(&G_fontList, 9.5f, 10.5f, 59.5f, 60.5f, 0.75f, 0.75f, 0.75f, 0.75f);
    // Black shows that the list was left out: drawing from the buffer object would give the old
    // red, and the new vertices would give white.
    EXPECT_TRUE(Near(RenderFont(&G_fontList).At(30, 30), kBlack));
    EXPECT_EQ(CountLines(Log(), "fontList0 is dirty"), 1u);
    // ... until it is pushed.
    GRL2_PushFontList(&G_fontList);
    EXPECT_TRUE(Near(RenderFont(&G_fontList).At(30, 30), kWhite));
    glDeleteTextures(1, &tex);
}

TEST_F(Grl2Render, TheCacheCallsGlOnlyOnChanges) {
    GLuint tex[2];
    glGenTextures(2, tex);
    GRL2_BindTexture(0, GL_TEXTURE_2D, tex[0]);
    // The cache still believes tex[0] is bound, so the next request for tex[0] does nothing and GL
    // goes on reporting tex[1].
    glBindTexture(GL_TEXTURE_2D, tex[1]);  // behind the cache's back
    GRL2_BindTexture(0, GL_TEXTURE_2D, tex[0]);  // the same again: no GL call
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), tex[1]);
    // The cache holds tex[0], so it takes a request for another texture first to make the
    // following one for tex[0] reach GL.
    GRL2_BindTexture(0, GL_TEXTURE_2D, tex[1]);
    GRL2_BindTexture(0, GL_TEXTURE_2D, tex[0]);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), tex[0]);

    GRL2_LineWidth(3.0f);
    // The same trick with the line width: the cache remembers 3, so the repeated request leaves GL
    // at 1.
    glLineWidth(1.0f);
    GRL2_LineWidth(3.0f);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
    // This brings the cache and GL back to the same width for the tests that follow.
    GRL2_LineWidth(1.0f);
    glDeleteTextures(2, tex);
    // Deleting a bound texture makes GL fall back to 0 without the cache knowing. Binding 0 brings
    // the two together; otherwise a new texture that gets the same name could pass for one already
    // bound.
    GRL2_BindTexture(0, GL_TEXTURE_2D, 0);
}

TEST_F(Grl2Render, TheFrameIsSavedAsPng) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_SetColorIndex(l, kColorRed);
    AddPixelRect(l, 0, 0, 320, 240);
    GRL2_SetColorIndex(l, 8);
    AddPixelRect(l, 320, 240, 640, 480);
    Frame f = Render({l});
    std::string path = root_.Path("frame.png");
    ASSERT_EQ(GRL2_SaveFramePng(path.c_str()), 1);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3];
        return grl2test::Rgb{p[0], p[1], p[2]};
    };
    // The four corners and the two pixels on either side of the middle must be equal, not just
    // near, because PNG is lossless and both pictures come from the same frame. A picture saved
    // upside down would fail here.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{319, 239}, std::pair{320, 240}, std::pair{639, 479},
                        std::pair{639, 0}, std::pair{0, 479}}) {
        EXPECT_EQ(at(x, y), f.At(x, y)) << x << "," << y;
    }
    EXPECT_TRUE(Near(at(10, 10), kRed));
    EXPECT_TRUE(Near(at(630, 470), kBlue));
    EXPECT_TRUE(Near(at(630, 10), kBlack));

    // A folder that does not exist makes the save return 0.
    EXPECT_EQ(GRL2_SaveFramePng(root_.Path("no/such/folder/x.png").c_str()), 0);
}

namespace {

// The file's bytes as they are now; empty when it cannot be opened.
std::string Slurp(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

// The colour of the top left pixel of a whole PNG held in memory; false when the
// bytes are not a whole 640 x 480 picture.
bool DecodeCorner(const std::string& bytes, grl2test::Rgb* corner) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // libpng reads from the caller's memory without taking it over, so bytes must live until the
    // reading is finished.
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGB;
    if (image.width != 640 || image.height != 480) {
        // Leaving before png_image_finish_read means freeing the reader's state by hand; that call
        // frees it itself, whether it succeeds or fails.
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // Only one pixel is wanted, but all rows are decoded, so that a file cut short is noticed.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    *corner = grl2test::Rgb{rgb[0], rgb[1], rgb[2]};
    return true;
}

}  // namespace

// Scripts and viewers copy the picture while the program runs: whoever reads the
// file gets one whole frame, the one before a save or the one after, never an
// empty or cut file, and a reader that opened the old picture keeps it whole.
TEST_F(Grl2Render, ASavedFrameReplacesTheOldOneWhole) {
    const std::string path = root_.Path("shots/latest.png");
    std::filesystem::create_directories(root_.Path("shots"));
    GRL2_DRAW_LIST* l = &G_drawList3;
    // Each save fills the whole screen with one colour, so the corner pixel is enough to tell
    // which save a picture came from.
    auto save = [&](int color) {
        GRL2_ClearDrawList(l);
        GRL2_SetColorIndex(l, color);
        AddPixelRect(l, 0, 0, 640, 480);
        Render({l});
        return GRL2_SaveFramePng(path.c_str());
    };
    ASSERT_EQ(save(kColorRed), 1);

    // The stream is opened before the second save but read after it. If the save wrote into the
    // same file, the stream would find blue or cut data instead of the red picture.
    std::ifstream held(path, std::ios::binary);
    ASSERT_TRUE(held.is_open());
    ASSERT_EQ(save(8), 1);
    grl2test::Rgb corner{};
    EXPECT_TRUE(DecodeCorner(Slurp(held), &corner)) << "the picture opened before the save was cut";
    EXPECT_TRUE(Near(corner, kRed));

    std::atomic<bool> done{false};
    // Plain integers are enough: only the reader touches them while it runs, and the main thread
    // looks at them after join.
    int copies = 0, bad = 0;
    // The thread works on the file alone; drawing and saving stay on the main thread, where the GL
    // context is current.
    std::thread reader([&] {
        while (!done.load()) {
            std::ifstream in(path, std::ios::binary);
            grl2test::Rgb c{};
            ++copies;
            if (!in.is_open() || !DecodeCorner(Slurp(in), &c) || !(Near(c, kRed) || Near(c, kBlue))) ++bad;
        }
    });
    // The picture is blue at this point and the loop starts with red, so every one of the 60 saves
    // changes the colour.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(save(i % 2 ? 8 : kColorRed), 1);
    done = true;
    reader.join();
    // Having no bad copies means little if the reader hardly ran, so it must have made more copies
    // than there were saves.
    EXPECT_GT(copies, 60);
    EXPECT_EQ(bad, 0) << "of " << copies << " copies";

    // Nothing is left beside the picture.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_.Path("shots")))
        names.push_back(e.path().filename().string());
    // Comparing the whole list of names also catches a temporary file that a save failed to clear
    // away.
    EXPECT_EQ(names, std::vector<std::string>{"latest.png"});
}
