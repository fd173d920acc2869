// Weather store: the airport weather marks over the 25 cached squares with
// 2500 stations in the METAR table (target: under 10 % of the 66 ms frame,
// 6.6 ms), and the decoding of one METAR report.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "map/mapview.h"
#include "weather/wxstate.h"

namespace {
constexpr int kStations = 2500;

const char* const kReports[] = {
    "KGSO 272154Z 23004KT 10SM BKN060 BKN075 BKN250 09/02 A2993 RMK AO2 SLP138 T00940022",
    "KHRJ 272210Z AUTO 00000KT 1 1/2SM BR OVC003 08/ A3000 RMK AO2 T0079////",
    "KMBL 272219Z AUTO 25016G22KT 3/4SM -SN BR BKN008 OVC015 01/M01 A2949 RMK AO2 PK WND 23027/2200",
    "KTVC 272153Z 23013G22KT 1/2SM SN BLSN VV007 01/M01 A2940 RMK AO2 PK WND 22028/2057 SLP962",
};

// Station i: "K" and three characters of 0-9A-Z, in sorted order.
void Ident(int i, char out[5]) {
    static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    out[0] = 'K';
    out[1] = kChars[i / (36 * 36)];
    out[2] = kChars[(i / 36) % 36];
    out[3] = kChars[i % 36];
    out[4] = '\0';
}

// 2500 stations known to the map, each with a METAR and every other one with
// a TAF; 100 airports in each of the 25 cached squares.
void SetUpStations() {
    static bool done = false;
    if (done) return;
    done = true;
    G_mapWeatherDevice = 2;
    for (int i = 0; i < kStations; ++i) {
        char id[5];
        Ident(i, id);
        std::memset(&G_mapIdentList[i], 0, sizeof G_mapIdentList[i]);
        std::memcpy(G_mapIdentList[i].ident, id, 4);
    }
    G_mapHeader.identCount = kStations;
    G_mapFileState = 0;
    for (int i = 0; i < kStations; ++i) {
        char id[5], line[200];
        Ident(i, id);
        const char* report = kReports[i % 4];
        std::snprintf(line, sizeof line, "%s%s", id, report + 4);
        WX_StoreStation(i, &G_Wx.metar, line);
        if (i % 2 == 0) WX_StoreStation(i, &G_Wx.taf, line);
    }
    G_Wx.metar.valid = G_Wx.taf.valid = 1;
    for (int s = 0; s < 25; ++s) {
        MAP_SQUARE& sq = G_mapCache[s];
        sq.numAirports = 100;
        for (int a = 0; a < 100; ++a) {
            char id[5];
            Ident(s * 100 + a, id);
            std::memset(&sq.airports[a], 0, sizeof sq.airports[a]);
            std::memcpy(sq.airports[a].ident, id, 4);
        }
    }
}

void WX_MarkAirports25Squares2500Stations(benchmark::State& state) {
    SetUpStations();
    for (auto _ : state) {
        WX_MarkAirports();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(WX_MarkAirports25Squares2500Stations)->Unit(benchmark::kMillisecond);

void WX_DecodeMetarPerReport(benchmark::State& state) {
    G_mapWeatherDevice = 2;
    METAR_RECORD m;
    size_t i = 0;
    for (auto _ : state) {
        WX_DecodeMetar(kReports[i++ % 4], &m);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WX_DecodeMetarPerReport)->Unit(benchmark::kMicrosecond);
}  // namespace
