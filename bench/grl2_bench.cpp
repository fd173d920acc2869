// GRL2 display lists: building a list of 2000 commands, rendering it (our walk
// and Mesa's work apart where the timers tell them apart), and a frame in which
// only handle edits change.
//
// CPU time is the benchmark thread's: our code and Mesa's command submission on
// that thread. Mesa's llvmpipe rasterises in threads of its own; the benchmarks
// that end with glFinish include that in their real time only.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "grl2/grl2.h"

namespace {

void Grl2Up() {
    static bool up = false;
    if (up) return;
    GRL2_Init();
    InitPalette();
    up = true;
}

void Rect(GRL2_DRAW_LIST* l, float x0, float y0, float x1, float y1) {
    if (!GRL2_AddCommand(l, GRL2_TRIANGLES, GRL2_VERTS, 6, "bench")) return;
    const float xy[12] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
    GRL2_VERTEX* v = &l->vertaddr[l->numverts];
    for (int i = 0; i < 6; ++i)
        v[i] = GRL2_VERTEX{GRL2_NdcX(xy[2 * i]), GRL2_NdcY(xy[2 * i + 1]), l->color[0], l->color[1], l->color[2],
                           l->color[3]};
    GRL2_CommitVertices(l, 6);
}

// 2000 commands as a page builds them: 500 groups of colour, translation and two
// small rectangles (500 draw calls once merged). Returns the translate handles.
void Build2000(GRL2_DRAW_LIST* l, int* handles) {
    GRL2_ClearDrawList(l);
    for (int i = 0; i < 500; ++i) {
        float x = static_cast<float>((i % 25) * 25);
        float y = static_cast<float>((i / 25) * 22);
        GRL2_SetColorIndex(l, 1 + i % 30);
        int h = GRL2_Translate(l, static_cast<float>(i % 3), 0.0f);
        if (handles != nullptr) handles[i] = h;
        Rect(l, x, y, x + 10.0f, y + 10.0f);
        Rect(l, x + 11.0f, y, x + 21.0f, y + 10.0f);
    }
}

void BM_Grl2Build2000Commands(benchmark::State& state) {
    Grl2Up();
    for (auto _ : state) {
        Build2000(&G_drawList3, nullptr);
        benchmark::DoNotOptimize(G_drawList3.numcmds);
    }
    state.counters["cmds"] = static_cast<double>(G_drawList3.numcmds);
    state.counters["verts"] = static_cast<double>(G_drawList3.numverts);
}
BENCHMARK(BM_Grl2Build2000Commands);

// Walk and submission only: no wait for the rasteriser.
void BM_Grl2Render2000Submit(benchmark::State& state) {
    Grl2Up();
    Build2000(&G_drawList3, nullptr);
    glFinish();
    for (auto _ : state) {
        GRL2_RenderDrawList(&G_drawList3);
    }
    glFinish();
}
BENCHMARK(BM_Grl2Render2000Submit);

// The whole frame including Mesa's rasterising: clear, build, render, finish.
void BM_Grl2FrameRebuild2000(benchmark::State& state) {
    Grl2Up();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        Build2000(&G_drawList3, nullptr);
        GRL2_RenderDrawList(&G_drawList3);
        glFinish();
    }
}
BENCHMARK(BM_Grl2FrameRebuild2000)->UseRealTime();

// A frame of a built and pushed page whose values change: 500 translations
// edited by handle, then clear, render, finish.
void BM_Grl2FrameHandleEdits2000(benchmark::State& state) {
    Grl2Up();
    static int handles[500];
    Build2000(&G_drawList, handles);
    GRL2_PushDrawList(&G_drawList);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < 500; ++i)
            ChangeTranslate(&G_drawList, handles[i], static_cast<float>((i + frame) % 5), 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GRL2_RenderDrawList(&G_drawList);
        glFinish();
    }
    GRL2_ClearDrawList(&G_drawList);
}
BENCHMARK(BM_Grl2FrameHandleEdits2000)->UseRealTime();

// The edits alone: 500 translations by handle.
void BM_Grl2HandleEdits500(benchmark::State& state) {
    Grl2Up();
    static int handles[500];
    Build2000(&G_drawList3, handles);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < 500; ++i)
            ChangeTranslate(&G_drawList3, handles[i], static_cast<float>((i + frame) % 5), 0.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Grl2HandleEdits500);

}  // namespace
