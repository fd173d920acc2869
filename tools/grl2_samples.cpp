// grl2_samples: draws every glyph of the text font, every map symbol, each
// primitive kind and a BMP picture through the GRL2 lists, and writes the frame
// as a PNG file.
//
//   grl2_samples [OUT.png [PICTURE.bmp]]     (default grl2_samples.png)
//
// Without a picture file it writes a small 24-bit BMP of its own to a temporary
// file and loads that, so the picture goes through LoadBitmap either way.
// Headless (no DISPLAY, or EGL_PLATFORM=surfaceless) it renders into Mesa's
// surfaceless pbuffer; with DISPLAY set the frame is also shown for a moment.
#include <GLES2/gl2.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/egl.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_tex.h"
#include "grl2/grl2_text.h"

namespace {

constexpr float kPi = 3.14159265f;

// A 24-bit picture: a sky-to-ground gradient with a sun, 128 x 96.
bool WritePicture(const char* path) {
    const int w = 128, h = 96, stride = (3 * w + 3) & ~3;
    std::vector<unsigned char> s(54 + static_cast<size_t>(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    };
    s[0] = 'B';
    s[1] = 'M';
    put32(2, static_cast<uint32_t>(s.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    s[26] = 1;
    s[28] = 24;
    put32(34, static_cast<uint32_t>(stride * h));
    for (int row = 0; row < h; ++row) {  // row 0 is the bottom of the picture
        for (int col = 0; col < w; ++col) {
            unsigned char* p = &s[54 + static_cast<size_t>(row) * stride + 3 * static_cast<size_t>(col)];
            int r, g, b;
            if (row < 36) {  // ground
                r = 120 - row;
                g = 80 + row;
                b = 20;
            } else {  // sky
                r = 40 + row / 2;
                g = 90 + row;
                b = 255 - (95 - row);
            }
            const int dx = col - 92, dy = row - 70;
            if (dx * dx + dy * dy < 12 * 12) r = 255, g = 230, b = 60;
            if (col < 3 || col >= w - 3 || row < 3 || row >= h - 3) r = g = b = 255;  // a frame
            p[0] = static_cast<unsigned char>(b);
            p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(r);
        }
    }
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = fwrite(s.data(), 1, s.size(), f) == s.size();
    return fclose(f) == 0 && ok;
}

void Glyphs() {
    char line[40];
    for (int k = 0; k < 3; ++k) {
        int n = 0;
        for (int c = 32 + 32 * k; c < 64 + 32 * k && c <= 126; ++c) line[n++] = static_cast<char>(c);
        line[n] = '\0';
        DrawText(kColorWhite, 23.0f, DT_TEXT_LEFT, 8.0f, 4.0f + 24.0f * static_cast<float>(k), "%s", line);
    }
    float x = 8.0f;
    for (float size : {12.0f, 16.0f, 20.0f}) {
        x = static_cast<float>(DrawText(kColorWhite, size, DT_TEXT_LEFT, x, 80.0f, "Size %.0f: ALT 12500 FT", size)) + 12.0f;
    }
    DrawText(kColorRed, 16.0f, DT_TEXT_LEFT | DT_BOX, 8.0f, 102.0f, " BOXED ");
    DrawText(kColorGreen, 16.0f, DT_TEXT_LEFT | DT_BOX, 80.0f, 102.0f, " GREEN BOX ");
    DrawTextOutlined(&G_drawList, kColorYellow, 16.0f, DT_TEXT_LEFT, 190.0f, 102.0f, "OUTLINED");
    DrawText(kColorWhite, 30.0f, DT_TEXT_LEFT | DT_TALL, 290.0f, 96.0f, "Tall 30 gjpq");
    DrawEditText(kColorWhite, kColorOrange, 16.0f, "N12345", 8, 630, 104, 3, 104);
}

void Symbols() {
    // Twelve to a row, numbered.
    auto at = [](int slot, float* x, float* y) {
        *x = 30.0f + static_cast<float>(slot % 12) * 50.0f;
        *y = 140.0f + static_cast<float>(slot / 12) * 38.0f;
    };
    float x, y;
    for (int s = 0; s < G_symbols.numsymbols; ++s) {
        at(s, &x, &y);
        GRL2_AddSymbol(&G_symbols, &G_fontListMapSymbols, s, x, y, s == 18 ? 0.25f : 1.0f);
        DrawText(kColorGrey, 11.0f, DT_TEXT_CENTER, x, y + 15.0f, "%d", s);
    }
    // Turned: the own ship by 30 degrees, the heading bug and an arrow by -45.
    at(33, &x, &y);
    GRL2_AddSymbolRotated(&G_symbols, &G_fontListMapSymbols, 18, x, y, 0.25f, kPi / 6.0f);
    DrawText(kColorGrey, 11.0f, DT_TEXT_CENTER, x, y + 15.0f, "18 +30");
    at(34, &x, &y);
    GRL2_AddSymbolRotated(&G_symbols, &G_fontListMapSymbols, 28, x, y, 1.0f, -kPi / 4.0f);
    DrawText(kColorGrey, 11.0f, DT_TEXT_CENTER, x, y + 15.0f, "28 -45");
    at(35, &x, &y);
    GRL2_AddSymbolRotated(&G_symbols, &G_fontListMapSymbols, 30, x, y, 1.5f, -kPi / 4.0f);
    DrawText(kColorGrey, 11.0f, DT_TEXT_CENTER, x, y + 15.0f, "30 -45");
}

// One primitive kind per cell of 75 x 100 pixels; returns the cell's centre.
void Cell(int i, float* cx, float* cy, const char* label) {
    *cx = 40.0f + static_cast<float>(i % 6) * 75.0f;
    *cy = 305.0f + static_cast<float>(i / 6) * 95.0f;
    DrawText(kColorGrey, 11.0f, DT_TEXT_CENTER, *cx, *cy + 36.0f, "%s", label);
}

void Primitives() {
    GRL2_DRAW_LIST* l = &G_drawList3;
    float cx, cy;

    Cell(0, &cx, &cy, "AddPoints");
    const float zig[] = {cx - 30, cy + 20, 1, 0, 0, 1, cx - 10, cy - 25, 0, 1, 0, 1,
                         cx + 10, cy + 20, 0, 0.5f, 1, 1, cx + 30, cy - 25, 1, 1, 0, 1};
    GRL2_PenWidth(l, 2.0f);
    GRL2_AddPoints(l, zig, 6, 4, 0, 0, GRL2_MODE_LINE_STRIP);
    GRL2_PenWidth(l, 1.0f);

    Cell(1, &cx, &cy, "loop, triangles");
    GRL2_SetColorIndex(l, 11);
    const float tri[] = {cx - 30, cy + 10, cx - 5, cy - 30, cx + 5, cy + 10};
    GRL2_AddPoints(l, tri, 2, 3, 0, 0, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l, 17);
    GRL2_AddPoints(l, tri, 2, 3, 25, 20, GRL2_MODE_TRIANGLES);

    Cell(2, &cx, &cy, "Rect");
    GRL2_SetColorIndex(l, kColorGreen);
    GRL2_Rect(l, cx - 30, cy - 28, cx + 5, cy + 5, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_Rect(l, cx - 10, cy - 10, cx + 30, cy + 25, GRL2_MODE_LINE_LOOP);

    Cell(3, &cx, &cy, "Circle");
    GRL2_SetColorIndex(l, kColorYellow);
    GRL2_Circle(l, cx - 10, cy - 8, 20, GRL2_MODE_LINE_LOOP);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_Circle(l, cx + 14, cy + 12, 12, GRL2_MODE_TRIFAN);

    Cell(4, &cx, &cy, "ELLIPSELINE");
    GRL2_SetColorIndex(l, 10);
    GRL2_ELLIPSELINE(l, cx, cy, 30, 14, 30);

    Cell(5, &cx, &cy, "RoundRect");
    GRL2_SetColorIndex(l, 20);
    GRL2_RoundRect(l, cx, cy, 30, 12, GRL2_MODE_TRIFAN);

    Cell(6, &cx, &cy, "CircleMap");
    GRL2_SetColorIndex(l, 7);
    GRL2_CircleMap(l, cx, cy, 30, 1);
    GRL2_CircleMap(l, cx, cy, 16, 0);

    Cell(7, &cx, &cy, "ArcMap, Arc");
    GRL2_SetColorIndex(l, 16);
    GRL2_ArcMap(l, cx, cy, 30, 0.5f, 4.5f, 1);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_Arc(l, cx, cy, 18, 4.0f, 1.0f);

    Cell(8, &cx, &cy, "Hemisphere");
    GRL2_SetColorIndex(l, 24);
    GRL2_Hemisphere(l, cx, cy + 5, 28, kPi / 2, 3 * kPi / 2, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, 23);
    GRL2_Hemisphere(l, cx, cy + 5, 28, 3 * kPi / 2, kPi / 2 + 2 * kPi, GRL2_MODE_TRIFAN);

    Cell(9, &cx, &cy, "WideArc(Shaded)");
    GRL2_SetColorIndex(l, kColorGreen);
    GRL2_WideArc(l, cx, cy + 8, 28, 8, kPi / 2, kPi);
    GRL2_SetColorIndex(l, kColorYellow);
    GRL2_WideArc(l, cx, cy + 8, 28, 8, kPi, 1.25f * kPi);
    GRL2_SetColorIndex(l, kColorRed);
    GRL2_WideArcShaded(l, cx, cy + 8, 28, 12, 1.25f * kPi, 1.5f * kPi);

    Cell(10, &cx, &cy, "Ticks, labels");
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_Ticks(l, cx, cy, 24, 31, -120, 30, 9);
    for (int i = 0; i < 5; ++i) snprintf(GRL2_GetDialLabels(i, nullptr), kGrl2DialLabelSize, "%d", 2 * i);
    GRL2_DrawDialLabels(11.0f, 5, cx, cy, 15, 120, 60, 5);

    Cell(11, &cx, &cy, "DrawDashLine");
    const float a[2] = {cx - 32, cy - 25}, b[2] = {cx + 32, cy + 25}, c[2] = {cx - 32, cy + 25},
                d[2] = {cx + 32, cy - 25};
    GRL2_DrawDashLine(l, a, b, 6, 4, 14, 2.0f);
    GRL2_DrawDashLine(l, c, d, 3, 3, 11, 1.0f);
}

bool Picture(const char* bmp) {
    uint8_t info[36];
    if (LoadBitmap(bmp, G_pictureBuf, kPictureBufSize, info) != 0) return false;
    const int w = static_cast<int>(info[0] | info[1] << 8), h = static_cast<int>(info[4] | info[5] << 8);
    G_pictureTex.content = GRL2_PICTURE_AIRCRAFT;
    G_pictureTex.uploadPending = 1;
    GRL2_UploadTexture(&G_pictureTex, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    const float u = static_cast<float>(w) / 1024.0f, v = static_cast<float>(h) / 1024.0f;
    // Upright, top of the picture at v (its last row), then as a turned free quad.
    GRL2_AddBitmap(&G_fontListMapTerrain, 0.0f, v, u, 0.0f, 486.0f, 266.0f, 486.0f + w, 266.0f + h, 0);
    const float t[8] = {0.0f, 0.0f, 0.0f, v, u, v, u, 0.0f};  // T1..T4: bottom left, top left, top right, bottom right
    const float s[8] = {480.0f, 385.0f, 496.0f, 472.0f, 590.0f, 368.0f, 606.0f, 455.0f};  // S1..S4: TL, BL, TR, BR
    GRL2_AddBitmapQuad(&G_fontListMapTerrain, t, s, 0);
    DrawText(kColorGrey, 11.0f, DT_TEXT_CENTER, 550.0f, 252.0f, "LoadBitmap %dx%d", w, h);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "grl2_samples.png";
    std::string bmp = argc > 2 ? argv[2] : "";
    char tmp[] = "/tmp/grl2_samples_XXXXXX";
    if (bmp.empty()) {
        int fd = mkstemp(tmp);
        if (fd < 0 || close(fd) != 0 || !WritePicture(tmp)) {
            fprintf(stderr, "grl2_samples: cannot write a picture to %s\n", tmp);
            return 1;
        }
        bmp = tmp;
    }
    GRL2_Init();  // ends the program when there is no display
    InitPalette();
    GRL2_SetCurFontList(&G_fontList2);

    Glyphs();
    Symbols();
    Primitives();
    const bool pictured = Picture(bmp.c_str());
    if (argc <= 2) unlink(tmp);

    GRL2_PushDrawList(&G_drawList);  // the static layer draws from its buffer object
    glClearColor(0.05f, 0.07f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList);
    GRL2_RenderDrawList(&G_drawList3);
    GRL2_RenderFontList(&G_fontListMapTerrain);
    GRL2_RenderFontList(&G_fontList2);
    GRL2_RenderFontList(&G_fontListMapSymbols);
    const int ok = GRL2_SaveFramePng(out);
    GRL2_SwapBuffers();
    if (ok && PlatformEglSurfaceKind() == PLATFORM_SURFACE_X11_WINDOW) sleep(2);
    GRL2_Close();
    if (!ok) {
        fprintf(stderr, "grl2_samples: cannot write %s\n", out);
        return 1;
    }
    if (!pictured) fprintf(stderr, "grl2_samples: the picture %s was refused\n", bmp.c_str());
    printf("%s\n", out);
    return pictured ? 0 : 1;
}
