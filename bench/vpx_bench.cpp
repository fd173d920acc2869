// The VP-X link: one second of the controller's traffic (57,600 bps, about
// 5,760 bytes of status, currents, flap and trim state, output status and
// query answers) framed and dispatched through a port's ring, and the load of
// a full settings file, and the CHECK screen's VP-X page with every output in
// use. "pct_frame" is the share of a 66-ms display frame one iteration takes:
// at most 1 % for the traffic and the page, at most 5 % for the file.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ui_setup.h"
#include "core/cfgfile.h"
#include "core/netlink.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "grl2/lists.h"
#include "platform/paths.h"
#include "vpx/vpx_link.h"
#include "vpx_pages/vpx_status_page.h"

namespace {

constexpr int kPort = 3;

void Frame(std::vector<uint8_t>& out, uint8_t major, uint8_t minor, std::vector<uint8_t> p) {
    std::vector<uint8_t> f = {0xE7, 0x7E, major, minor, 0, 1, 0, static_cast<uint8_t>(p.size())};
    f.insert(f.end(), p.begin(), p.end());
    uint8_t x = 0;
    for (uint8_t b : f) x = static_cast<uint8_t>(x ^ b);
    f.push_back(static_cast<uint8_t>(x ^ 0xFF));
    out.insert(out.end(), f.begin(), f.end());
}

// The share of a 66-ms frame that one iteration takes, in percent.
benchmark::Counter PctOfFrame() {
    return benchmark::Counter(0.066 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VpxSecondOfTraffic(benchmark::State& state) {
    TickUseManualClock(1000);
    ResetSerialState();
    ResetVpxState();
    G_modules[MOD_VPX] = G_moduleDefaults[MOD_VPX];
    G_modules[MOD_VPX].hwMode = 1;
    G_modules[MOD_VPX].netState = 0;
    G_Serial[kPort].func = 23;
    G_Serial[kPort].fpFramer = VPX_FrameRx;
    G_Serial[kPort].fpMsgParse = VPX_ParseMsg;
    std::vector<uint8_t> second;
    std::vector<uint8_t> currents(66, 0);
    for (int k = 0; k < 31; ++k) currents[static_cast<size_t>(5 + 2 * k)] = static_cast<uint8_t>(k);
    int pin = 0;
    while (second.size() < 5700) {
        Frame(second, 0x12, 0, {0, 120, 0, 140, 0, 139, 0, 0, 0, 0, 0, 0});
        Frame(second, 0x12, 1, currents);
        Frame(second, 0x12, 2, std::vector<uint8_t>(18, 9));
        Frame(second, 0x12, 3, std::vector<uint8_t>(35, 0));
        Frame(second, 0x11, 0, {static_cast<uint8_t>(pin), 5, 11, 1});
        std::vector<uint8_t> label(17, 'A');
        label[0] = static_cast<uint8_t>(pin);
        Frame(second, 0x11, 7, label);
        pin = (pin + 1) % 31;
    }
    for (auto _ : state) {
        for (size_t at = 0; at < second.size(); at += 512) {  // reads as the file dispatcher makes them
            const size_t n = std::min<size_t>(512, second.size() - at);
            SerialRxPut(kPort, second.data() + at, static_cast<int32_t>(n));
            VPX_FrameRx(kPort);
        }
        TickAdvanceManual(32768);
    }
    if (G_vpxCounters.badCheck != 0 || G_vpxCounters.good == 0) state.SkipWithError("the frames were not taken");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(second.size()));
    state.counters["bytes"] = static_cast<double>(second.size());
    state.counters["pct_frame"] = PctOfFrame();
    ResetSerialState();
    ResetVpxState();
}
BENCHMARK(BM_VpxSecondOfTraffic);

// A full file: every key of the writer with a long label, and unknown keys up
// to the 1024 lines the reader takes.
void BM_VpxLoadCfgFile(benchmark::State& state) {
    char tmpl[] = "/tmp/cockpit-vpx-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    PlatformSetRoot(dir.c_str());
    PlatformMakeDirs("/home/root/cfg");
    if (chdir((dir + "/home/root").c_str()) != 0) abort();
    ResetVpxState();
    for (int k = 0; k < kVpxDevices; ++k) snprintf(G_Vpx.dev[k].name, sizeof G_Vpx.dev[k].name, "OUTPUT %02d", k);
    const int pairs = VPX_WriteCfg();
    FILE* f = fopen("cfg/QXSVPX.QXC", "w");
    if (f == nullptr) abort();
    for (int i = 0; i < pairs; ++i) fprintf(f, "%s, %s\n", G_cfgKeys[i], G_cfgValues[i]);
    for (int i = pairs; i < 1024; ++i) fprintf(f, "SPARE.KEY_%04d, %d\n", i, i);
    fclose(f);
    for (auto _ : state) VPX_LoadCfgFile();
    state.counters["pct_frame"] = PctOfFrame();
    unlink((dir + "/home/root/cfg/QXSVPX.QXC").c_str());
    rmdir((dir + "/home/root/cfg").c_str());
    rmdir((dir + "/home/root").c_str());
    rmdir((dir + "/home").c_str());
    rmdir(dir.c_str());
}
BENCHMARK(BM_VpxLoadCfgFile);

// The VP-X page's drawing in one frame: 31 outputs and the wig-wag in both
// columns, online, the selection on an output with its details, in the
// CHECK region of page 10.
void BM_VpxDrawStatusPage(benchmark::State& state) {
    BenchUiUp(1);
    ResetVpxState();
    G_pageId = 10;
    InitScreenConfig();
    G_Vpx.status.totalCurrent = 312;
    G_Vpx.status.mainVolts = 139;
    G_Vpx.status.auxVolts = 138;
    G_Vpx.wigwagCfg = {6, 7, 10, 80};
    for (int k = 0; k < kVpxDevices; ++k) {
        VPX_DEVICE& d = G_Vpx.dev[k];
        snprintf(d.name, sizeof d.name, "OUTPUT %02d", k);
        d.enable = 1;
        d.flags = k % 5 == 0 ? 0x06 : 0x01;
        d.current = 1.5f + static_cast<float>(k);
        d.breakerAmps = 5;
        d.switchId = k % 14;
        d.statusCode = static_cast<uint8_t>(k % 18);
    }
    G_vpxSelDevice = 9;
    for (auto _ : state) {
        GRL2_ClearFontList(&G_fontList2);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_ClearDrawList(&G_drawList3);
        VPX_DrawStatusPage();
        benchmark::DoNotOptimize(G_fontList2.numverts);
    }
    state.counters["pct_frame"] = PctOfFrame();
    GRL2_ClearFontList(&G_fontList2);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_ClearDrawList(&G_drawList3);
    ResetVpxState();
}
BENCHMARK(BM_VpxDrawStatusPage)->Unit(benchmark::kMicrosecond);

}  // namespace
