// Airport charts: the load of a page as full as the page buffer allows
// (1000 x 654 pixels, 655,078 bytes decompressed): read, decompression,
// checks, palette and the upload into the picture texture, against the
// 66-ms frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ui_setup.h"
#include "core/syslog.h"
#include "map/chart.h"
#include "platform/paths.h"
#include "tools/chartlib.h"
#include "tools/mapdb/mapwriter.h"

namespace {

void BM_ChartLoadPage(benchmark::State& state) {
    char tmpl[] = "/tmp/cockpit-chart-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    PlatformSetRoot(dir.c_str());
    std::filesystem::create_directories(dir + "/home/root/logs");
    std::filesystem::create_directories(dir + "/media/card/CHARTS");
    if (chdir((dir + "/home/root").c_str()) != 0) abort();
    InitSysLog();
    BenchUiUp(0);
    // A page with detail (the diagram's grid and text) rather than one colour,
    // so that the decompression has work of a real page.
    chartlib::Canvas c(1000, 654);
    for (int x = 0; x < 1000; x += 20) c.FillRect(x, 0, x, 653, chartlib::kGrid);
    for (int y = 0; y < 654; y += 20) c.Text(4, y + 4, "KBML RUNWAY 18/36 5200 X 100 " + std::to_string(y), 2, chartlib::kInk);
    chartlib::Page page;
    page.data = chartlib::Compress(chartlib::EncodeBmp(c, chartlib::ChartPalette()));
    chartlib::SetTitle(&page.rec, "BENCH");
    mapdb::SaveFile(dir + "/media/card/CHARTS/KBML.QCH", chartlib::WriteChart("KBML.QCH", {page}));
    if (MapLoadAirportCharts("KBML") != 1) {
        state.SkipWithError("chart file not loaded");
        return;
    }
    for (auto _ : state) {
        G_chart.pageLoaded = 0;  // load the same page anew
        ChartLoadPage(0);
        benchmark::DoNotOptimize(G_chart.pageLoaded);
    }
    state.counters["compressed"] = static_cast<double>(page.data.size());
    ChartClose();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ChartLoadPage)->Unit(benchmark::kMillisecond);

}  // namespace
