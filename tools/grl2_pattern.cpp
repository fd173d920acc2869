// grl2_pattern: draws a test pattern through the GRL2 display lists and writes
// the frame as a PNG file.
//
//   grl2_pattern [OUT.png]        (default grl2_pattern.png)
//
// Headless (no DISPLAY, or EGL_PLATFORM=surfaceless) it renders into Mesa's
// surfaceless pbuffer; with DISPLAY set the frame is also shown in a window for
// a moment. The pattern: the 256 palette entries, pen widths 1 to 6, the four
// alarm colours, a rotated needle on a dial, a clipped disc, the graded scales,
// a group hidden by its jump and a recoloured bar.
#include <GLES2/gl2.h>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "platform/egl.h"
#include "grl2/grl2.h"

namespace {

int AddPoints(GRL2_DRAW_LIST* list, int kind, const float* xy, uint32_t n) {
    if (!GRL2_AddCommand(list, kind, GRL2_VERTS, n, "grl2_pattern")) return 0;
    for (uint32_t i = 0; i < n; ++i) {
        list->vertaddr[list->numverts + i] = GRL2_VERTEX{GRL2_NdcX(xy[2 * i]), GRL2_NdcY(xy[2 * i + 1]),
                                                         list->color[0], list->color[1], list->color[2],
                                                         list->color[3]};
    }
    GRL2_CommitVertices(list, n);
    return static_cast<int>(list->numcmds) - 1;
}

int Rect(GRL2_DRAW_LIST* list, float x0, float y0, float x1, float y1) {
    const float xy[] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
    return AddPoints(list, GRL2_TRIANGLES, xy, 6);
}

int Line(GRL2_DRAW_LIST* list, float x0, float y0, float x1, float y1) {
    const float xy[] = {x0, y0, x1, y1};
    return AddPoints(list, GRL2_LINES, xy, 2);
}

int Disc(GRL2_DRAW_LIST* list, float cx, float cy, float r) {
    float xy[2 * 42];
    xy[0] = cx;
    xy[1] = cy;
    for (int i = 0; i <= 40; ++i) {
        float a = static_cast<float>(i) * 2.0f * static_cast<float>(M_PI) / 40.0f;
        xy[2 + 2 * i] = cx + r * cosf(a);
        xy[3 + 2 * i] = cy + r * sinf(a);
    }
    return AddPoints(list, GRL2_TRIFAN, xy, 42);
}

// The static layer: built once, pushed into its buffer object.
void BuildStatic(GRL2_DRAW_LIST* l) {
    GRL2_ClearDrawList(l);
    // Palette: 16 x 16 swatches, index = row * 16 + column.
    for (int i = 0; i < 256; ++i) {
        float x = 16.0f + static_cast<float>(i % 16) * 19.0f;
        float y = 16.0f + static_cast<float>(i / 16) * 19.0f;
        GRL2_SetColorIndex(l, i);
        Rect(l, x, y, x + 18.0f, y + 18.0f);
    }
    // Frame of the palette and the screen border.
    GRL2_SetColorIndex(l, kColorWhite);
    // Through the centres of the outermost pixels: x 0 and 639, y 1 and 480.
    const float border[] = {0.0f, 1.0f, 639.0f, 1.0f, 639.0f, 1.0f, 639.0f, 480.0f,
                            639.0f, 480.0f, 0.0f, 480.0f, 0.0f, 480.0f, 0.0f, 1.0f};
    AddPoints(l, GRL2_LINES, border, 8);
    // Pen widths 1 to 6.
    for (int w = 1; w <= 6; ++w) {
        GRL2_PenWidth(l, static_cast<float>(w));
        float y = 24.0f + static_cast<float>(w - 1) * 16.0f;
        Line(l, 344.0f, y, 624.0f, y);
    }
    GRL2_PenWidth(l, 1.0f);
    // The alarm colours.
    const int alarms[] = {kColorRed, kColorGreen, kColorYellow, kColorWhite};
    for (int i = 0; i < 4; ++i) {
        GRL2_SetColorIndex(l, alarms[i]);
        float x = 344.0f + static_cast<float>(i) * 72.0f;
        Rect(l, x, 124.0f, x + 64.0f, 148.0f);
    }
    // Graded scales below the palette.
    for (int i = 0; i < 8; ++i) {
        GRL2_SetColorIndex(l, 96 + i);
        Rect(l, 16.0f + static_cast<float>(i) * 38.0f, 340.0f, 52.0f + static_cast<float>(i) * 38.0f, 360.0f);
    }
    for (int i = 128; i <= 254; ++i) {
        GRL2_SetColorIndex(l, i);
        float x = 16.0f + static_cast<float>(i - 128) * 2.4f;
        Rect(l, x, 370.0f, x + 2.4f, 390.0f);
    }
    // A dial: a ring of ticks around (480, 260).
    GRL2_SetColorIndex(l, kColorWhite);
    for (int d = 0; d < 360; d += 30) {
        float a = static_cast<float>(d) * static_cast<float>(M_PI) / 180.0f;
        Line(l, 480.0f + 54.0f * cosf(a), 260.0f - 54.0f * sinf(a), 480.0f + 64.0f * cosf(a),
             260.0f - 64.0f * sinf(a));
    }
}

// The per-frame layer: rotated needle, clipped disc, hidden group, recoloured bar.
void BuildFrame(GRL2_DRAW_LIST* l) {
    GRL2_ClearDrawList(l);
    // The needle is built pointing right from the screen centre, then turned and
    // moved onto the dial.
    int needle = GRL2_TransRot(l, 0.0f, 0.0f, 0.0f);
    GRL2_SetColorIndex(l, kColorOrange);
    const float xy[] = {319.5f, 236.5f, 369.5f, 240.5f, 319.5f, 244.5f};
    AddPoints(l, GRL2_TRIANGLES, xy, 3);
    GRL2_TRSOff(l);
    ChangeTransRot(l, needle, 160.0f, 20.0f, static_cast<float>(M_PI) / 3.0f);  // 60 degrees, counter-clockwise

    // A disc cut by a clip rectangle.
    GRL2_RECT clip{440, 380, 560, 440};
    GRL2_SetClipRect(l, &clip);
    GRL2_SetColorIndex(l, 11);  // cyan
    Disc(l, 500.0f, 410.0f, 50.0f);
    GRL2_SetClipRect(l, nullptr);

    // A group hidden by its jump: a red cross over everything.
    int jump = GRL2_Jump(l, GRL2_SKIP);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_PenWidth(l, 5.0f);
    Line(l, 0.0f, 0.0f, 640.0f, 480.0f);
    Line(l, 640.0f, 0.0f, 0.0f, 480.0f);
    JumpEnd(l);
    ChangeSkip(l, jump, 1);

    // A bar built red and recoloured green by handle.
    int color = GRL2_SetColorIndex(l, kColorRed);
    Rect(l, 344.0f, 168.0f, 624.0f, 184.0f);
    GRL2_EndColorIndex(l);
    ChangeColorIndex(l, color, kColorGreen);
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "grl2_pattern.png";
    GRL2_Init();  // ends the program when there is no display
    InitPalette();

    BuildStatic(&G_drawList);
    GRL2_PushDrawList(&G_drawList);
    BuildFrame(&G_drawList3);

    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList);
    GRL2_RenderDrawList(&G_drawList3);
    int ok = GRL2_SaveFramePng(out);
    GRL2_SwapBuffers();
    if (ok && PlatformEglSurfaceKind() == PLATFORM_SURFACE_X11_WINDOW) sleep(2);
    GRL2_Close();
    if (!ok) {
        fprintf(stderr, "grl2_pattern: cannot write %s\n", out);
        return 1;
    }
    printf("%s\n", out);
    return 0;
}
