// Traffic: GDL 90 framing and parsing of a receiver's stream (the target is at
// least 1000 times a 115,200-baud line, x115200 >= 1000), the ADS-B block build
// over 256 fresh entries (under 1 % of its 0.1 s period: 1 ms), and the map's
// traffic layer with 32 targets (under 1 % of the 66 ms frame: 0.66 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/ui_setup.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "map/map_view_writers.h"
#include "svn/flightdata_merge.h"
#include "ui/screen.h"
#include "weather/gdl90.h"
#include "weather/traffic.h"
#include "weather_pages/traffic_draw.h"

namespace {
constexpr int kPort = 1;

std::vector<uint8_t> Report(uint32_t address, double lat, double lon) {
    std::vector<uint8_t> r(27, 0);
    r[1] = static_cast<uint8_t>(address >> 16), r[2] = static_cast<uint8_t>(address >> 8), r[3] = static_cast<uint8_t>(address);
    const int32_t la = static_cast<int32_t>(std::lround(lat * 8388608.0 / 180.0));
    const int32_t lo = static_cast<int32_t>(std::lround(lon * 8388608.0 / 180.0));
    r[4] = static_cast<uint8_t>(la >> 16), r[5] = static_cast<uint8_t>(la >> 8), r[6] = static_cast<uint8_t>(la);
    r[7] = static_cast<uint8_t>(lo >> 16), r[8] = static_cast<uint8_t>(lo >> 8), r[9] = static_cast<uint8_t>(lo);
    r[10] = 0x0F, r[11] = 0x09, r[12] = 0xA9, r[13] = 0x07, r[14] = 0xB0, r[15] = 0x01, r[16] = 0x20, r[17] = 1;
    std::memcpy(&r[18], "N825V   ", 8);
    return r;
}

std::string Frame(uint8_t id, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> raw{id};
    raw.insert(raw.end(), payload.begin(), payload.end());
    const uint16_t crc = GDL90_Crc(raw.data(), static_cast<int32_t>(raw.size()));
    raw.push_back(static_cast<uint8_t>(crc)), raw.push_back(static_cast<uint8_t>(crc >> 8));
    std::vector<uint8_t> out(2 * raw.size());
    const int n = GDL90_Stuff(raw.data(), static_cast<int32_t>(raw.size()), out.data(), static_cast<int32_t>(out.size()));
    std::string frame(1, '\x7E');
    frame.append(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n > 0 ? n : 0));
    frame.push_back('\x7E');
    return frame;
}

void BM_Gdl90FrameAndParse(benchmark::State& state) {
    TickUseManualClock(1000);
    ResetSerialState();
    GDL90_Init();
    G_Serial[kPort].func = 25;
    G_Serial[kPort].fpMsgParse = GDL90_Parse;
    std::string chunk;
    for (uint32_t a = 0; chunk.size() < 4000; ++a) {
        chunk += Frame(0, {0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02});
        chunk += Frame(20, Report(a % 40, 44.0 + a * 0.001, -71.0));
    }
    for (auto _ : state) {
        SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<int32_t>(chunk.size()));
        GDL90_FindFrame(kPort);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
    state.counters["x115200"] = benchmark::Counter(static_cast<double>(chunk.size()) / 11520.0,
                                                   benchmark::Counter::kIsIterationInvariantRate);
    ResetSerialState();
    ResetGdl90State();
}
BENCHMARK(BM_Gdl90FrameAndParse);

void BM_AdsbBuildTrafficBlock(benchmark::State& state) {
    TickUseManualClock(1000);
    ResetGdl90State();
    ResetTrafficBlocks();
    G_mapReady = 1;
    G_adsbLink.ownLat = 44 * 262144;
    G_adsbLink.ownLon = -71 * 262144;
    for (uint32_t a = 0; a < 256; ++a) ADSB_UpdateTarget(Report(a, 44.0 + (a % 64) * 0.005, -71.0 + a * 0.001).data());
    for (auto _ : state) ADSB_BuildTrafficBlock();
    state.counters["count"] = G_trafficAdsb.count;
    G_mapReady = 0;
    ResetGdl90State();
}
BENCHMARK(BM_AdsbBuildTrafficBlock)->Unit(benchmark::kMicrosecond);

void BM_TrafficDrawPage32(benchmark::State& state) {
    BenchUiUp(0);
    TickUseManualClock(1000);
    ResetTrafficBlocks();
    SCREEN_REGION& r = G_mapRegion;
    r.x0 = 0, r.y0 = 0, r.x1 = 640, r.y1 = 460, r.active = 1;
    G_mapReady = 1;
    G_mapView.centreLat = 44 * 262144;
    G_mapView.centreLon = -71 * 262144;
    G_mapLonScale = static_cast<int32_t>(std::cos(44.0 * M_PI / 180.0) * 262144.0);
    G_mapLonScaleInv = static_cast<int32_t>(262144.0 / std::cos(44.0 * M_PI / 180.0));
    MapZoom = 9;
    G_mapOrient = 2;
    MapBuildStatic();
    TRAFFIC_BLOCK& b = G_trafficAdsb;
    b.status1 = 4;
    b.count = 32;
    for (int i = 0; i < 32; ++i) {
        TRAFFIC_TARGET& t = b.targets[i];
        t.lat = 44 * 262144 + (i % 8 - 4) * 2000;
        t.lon = -71 * 262144 + (i / 8 - 2) * 3000;
        t.track = i * 110;
        t.relAlt = (i - 16) * 150;
        t.flags = 0x04u | (i % 3 == 0 ? 0x10u : i % 3 == 1 ? 0x80u : 0x40u) | static_cast<uint32_t>(i % 3);
        std::memcpy(G_adsbCallsigns.reports[i] + 18, "DAL1234\0", 8);
    }
    for (auto _ : state) {
        b.time = GetNowTicks();
        GRL2_ClearDrawList(&G_drawListMap3);
        GRL2_ClearFontList(&G_fontListMap3);
        Traffic_DrawPage();
    }
    G_mapReady = 0;
    ResetTrafficBlocks();
}
BENCHMARK(BM_TrafficDrawPage32)->Unit(benchmark::kMicrosecond);
}  // namespace
