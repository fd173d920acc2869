// CPU cost of building text and shapes into the GRL2 lists (no GL: the lists
// live in client memory, as the per-frame lists do).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"

namespace {

struct Lists {
    std::unique_ptr<GRL2_FONT_LIST> text = std::make_unique<GRL2_FONT_LIST>();
    std::unique_ptr<GRL2_TEXVERTEX[]> textVerts = std::make_unique<GRL2_TEXVERTEX[]>(10240);
    std::unique_ptr<GRL2_DRAW_LIST> draw = std::make_unique<GRL2_DRAW_LIST>();
    std::unique_ptr<GRL2_VERTEX[]> drawVerts = std::make_unique<GRL2_VERTEX[]>(7500);
    Lists() {
        InitPalette();
        GRL2_CreateFontList(text.get(), textVerts.get(), 10240, 0, "benchText", 0, GRL2_PROGRAM{});
        GRL2_CreateDrawList(draw.get(), drawVerts.get(), 7500, 0, "benchDraw");
        GRL2_SetCurFontList(text.get());
    }
};

// A page's worth of text: 40 DrawText calls of 15 characters, 600 in all,
// formatted from numbers as the instrument pages do, mixed alignments.
void BM_DrawTextPage(benchmark::State& state) {
    Lists lists;
    const uint32_t flags[4] = {DT_TEXT_LEFT, DT_TEXT_CENTER, DT_TEXT_RIGHT, DT_TEXT_CENTER | DT_VCENTER};
    int frame = 0;
    for (auto _ : state) {
        GRL2_ClearFontList(lists.text.get());
        for (int i = 0; i < 40; ++i) {
            DrawText(kColorWhite, 12.0f + static_cast<float>(i % 4) * 4.0f, flags[i % 4], 20.0f + (i % 4) * 150.0f,
                     10.0f + (i / 4) * 46.0f, "ALT %5d FT %02d", 10000 + (frame + i) % 90000, i);
        }
        benchmark::DoNotOptimize(lists.text->numverts);
        ++frame;
    }
    state.counters["chars/frame"] = static_cast<double>(lists.text->numverts) / 6.0;
    state.SetItemsProcessed(state.iterations() * 600);
}
BENCHMARK(BM_DrawTextPage);

void BM_TextWidth(benchmark::State& state) {
    const char* text = "ALT 12500 FT 07";
    for (auto _ : state) benchmark::DoNotOptimize(GRL2_TextWidth(&G_font, text, 15, 16.0f));
}
BENCHMARK(BM_TextWidth);

// The symbols of a busy map: 200 symbols, a quarter of them turned.
void BM_MapSymbols(benchmark::State& state) {
    Lists lists;
    for (auto _ : state) {
        GRL2_ClearFontList(lists.text.get());
        for (int i = 0; i < 200; ++i) {
            const float x = static_cast<float>((i * 37) % 640), y = static_cast<float>((i * 53) % 480);
            if (i % 4 == 0)
                GRL2_AddSymbolRotated(&G_symbols, lists.text.get(), 18, x, y, 0.3f, 0.01f * i);
            else
                GRL2_AddSymbol(&G_symbols, lists.text.get(), i % 33, x, y, 1.0f);
        }
        benchmark::DoNotOptimize(lists.text->numverts);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_MapSymbols);

// A gauge face: bands, ticks, a dial, a disc, dashed lines.
void BM_GaugeShapes(benchmark::State& state) {
    Lists lists;
    for (auto _ : state) {
        GRL2_ClearDrawList(lists.draw.get());
        GRL2_DRAW_LIST* l = lists.draw.get();
        for (int g = 0; g < 6; ++g) {
            const float cx = 60.0f + 100.0f * g, cy = 240.0f;
            GRL2_SetColorIndex(l, kColorGreen);
            GRL2_WideArc(l, cx, cy, 40, 8, 1.0f, 3.0f);
            GRL2_SetColorIndex(l, kColorRed);
            GRL2_WideArcShaded(l, cx, cy, 40, 8, 3.0f, 4.0f);
            GRL2_SetColorIndex(l, kColorWhite);
            GRL2_Ticks(l, cx, cy, 44, 50, -120, 20, 13);
            GRL2_Circle(l, cx, cy, 5, 6);
            GRL2_Arc(l, cx, cy, 52, 0.5f, 5.5f);
        }
        benchmark::DoNotOptimize(l->numverts);
    }
}
BENCHMARK(BM_GaugeShapes);

}  // namespace
