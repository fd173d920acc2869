// The diagnostics menu's two pictures: the table of map symbols and the chart
// of the terrain elevation colours.
#include <cstring>

#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_tex.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "mapdata/terrain_colors.h"
#include "setup/diagnostics.h"

namespace {

constexpr int kPanelColour = 21, kGridColour = 20, kTickColour = 31;
constexpr float kLeft = 260.0f, kRight = 620.0f, kPitch = 30.0f;
constexpr int kSymbolCount = 33, kLoneSymbol = 18, kPerRow = 6;
constexpr uint32_t kGlRgb = 0x1907, kGlUnsignedByte = 0x1401;

// Tick marks: (band row, colour) pairs, one every 1000 feet of terrain code.
struct ELEV_TICK {
    int bandRow;  // 0, 30, 60, 90 from the first tick row
    int colour;
};
constexpr ELEV_TICK kTicks[] = {{0, 25},  {0, 40},  {0, 55},  {30, 70}, {30, 86}, {30, 101}, {30, 116}, {60, 4},
                                {60, 19}, {60, 34}, {60, 49}, {90, 1},  {90, 16}, {90, 31},  {90, 46}};
// The ticks stand in the five rows just above their band.
constexpr int kTickRows = 5, kFirstTickRow = kElevBandFirstRow - kTickRows;
constexpr int kChartBands = 4, kBandColours = 64, kRowBytes = kPictureTexels * 3;

bool g_elevationFilled = false;

void Line(float x0, float y0, float x1, float y1) {
    const float p[4] = {x0, y0, x1, y1};
    GRL2_AddPoints(&G_drawList3, p, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
}

}  // namespace

void SymbolTableCell(int32_t symbol, float y, float* x, float* cy) {
    if (symbol == kLoneSymbol) {
        *x = 530.0f;
        *cy = y + 120.0f;
        return;
    }
    const int32_t k = symbol < kLoneSymbol ? symbol : symbol - 1;
    *x = 290.0f + kPitch * static_cast<float>(k % kPerRow);
    *cy = y + 60.0f + kPitch * static_cast<float>(k / kPerRow);
}

void DrawSymbolTable(float y) {
    GRL2_PenWidth(&G_drawList3, 0.5f);
    GRL2_SetColorIndex(&G_drawList3, kPanelColour);
    GRL2_Rect(&G_drawList3, kLeft, y + 30.0f, kRight, y + 240.0f, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(&G_drawList3, kGridColour);
    for (int i = 0; i < 6; ++i) Line(kLeft, y + 60.0f + kPitch * i, kRight, y + 60.0f + kPitch * i);
    for (int i = 0; i < 8; ++i) Line(290.0f + kPitch * i, y + 30.0f, 290.0f + kPitch * i, y + 240.0f);
    for (float x : {530.0f, 560.0f, 590.0f}) Line(x, y + 30.0f, x, y + 240.0f);
    for (int32_t s = 0; s < kSymbolCount; ++s) {
        float x = 0.0f, cy = 0.0f;
        SymbolTableCell(s, y, &x, &cy);
        GRL2_AddSymbol(&G_symbols, &G_fontListMapSymbols, s, x, cy, 1.0f);
    }
}

void FillElevationPicture(uint8_t* rgb, size_t size) {
    std::memset(rgb, 0, size);
    const auto put = [&](int row, int column, const uint8_t* colour) {
        const size_t at = static_cast<size_t>(row) * kRowBytes + static_cast<size_t>(column) * 3;
        if (at + 3 <= size) std::memcpy(rgb + at, colour, 3);
    };
    for (int band = 0; band < kChartBands; ++band) {
        for (int c = 0; c < kBandColours; ++c) {
            const uint8_t* colour = G_terrainColors[static_cast<size_t>(band * kBandColours + c)].data();
            for (int r = 0; r < kElevBandRows; ++r)
                for (int px = 0; px < kElevColourWidth; ++px)
                    put(kElevBandFirstRow + kElevBandStep * band + r, c * kElevColourWidth + px, colour);
        }
    }
    const uint8_t white[3] = {255, 255, 255};
    for (const ELEV_TICK& t : kTicks)
        for (int r = 0; r < kTickRows; ++r)
            put(kFirstTickRow + t.bandRow + r, (t.colour % kBandColours) * kElevColourWidth, white);
}

void ForgetElevationPicture() { g_elevationFilled = false; }

void DrawElevationColours() {
    if (!g_elevationFilled || G_pictureTex.content != GRL2_PICTURE_STARTUP) {
        FillElevationPicture(G_pictureBuf, kPictureBufSize);
        G_pictureTex.uploadPending = 1;
        G_pictureTex.content = GRL2_PICTURE_STARTUP;
        GRL2_UploadTexture(&G_pictureTex, kGlRgb, kGlUnsignedByte);
        g_elevationFilled = true;
    }
    // The picture goes first, so that the caption inside it stays on top.
    constexpr float kTex = static_cast<float>(kPictureTexels);
    GRL2_ChangeTextureText(G_curFontList, G_pictureTex.glName);
    GRL2_AddBitmap(G_curFontList, 0.0f, 0.0f, 320.0f / kTex, 180.0f / kTex, 300.0f, 239.0f, 620.0f, 399.0f, 0);
    GRL2_ChangeTextureText(G_curFontList, G_fontTex.glName);
    DrawText(kTickColour, 11.0f, DT_TEXT_LEFT, 300.0f, 360.0f, "Ticks every 1000 feet");
    DrawText(kTickColour, 11.0f, DT_TEXT_LEFT, 425.0f, 235.0f, "0");
    DrawText(kTickColour, 11.0f, DT_TEXT_LEFT, 490.0f, 270.0f, "5");
    DrawText(kTickColour, 11.0f, DT_TEXT_LEFT, 550.0f, 295.0f, "10");
}
