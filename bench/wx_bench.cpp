// Weather store: the airport weather marks over the 25 cached squares with
// 2500 stations in the METAR table (target: under 10 % of the 66 ms frame,
// 6.6 ms), the decoding of one METAR report, and the TFR reader on documents
// of malformed TFRs (its time grows with the document, not faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "map/map_view_writers.h"
#include "weather/wxhandlers.h"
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

// A TFR product of the given size in MB: TFRs whose 800 children are never
// closed, each searched to its budget, and a whole TFR every 80 of them.
void WX_TfrMalformedDocument(benchmark::State& state) {
    std::string bad = "<TFR><ID>9999</ID>";
    for (int i = 0; i < 800; ++i) bad += "<C>\n";
    bad += "</TFR>";
    std::string doc = "<TFRSET>";
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    for (int id = 1; doc.size() < bytes; ++id) {
        doc += "<TFR><ID>" + std::to_string(id) + "</ID><NAME>AREA</NAME><BOUND>B L N40.5 W75.0 L N40.6 W75.1 L N40.4 "
               "W75.2</BOUND></TFR>";
        for (int i = 0; i < 80; ++i) doc += bad;
    }
    doc += "</TFRSET>";
    std::vector<uint8_t> product(14, 0);
    product[0] = kWxTypeTfr;
    product[1] = 1;
    product.insert(product.end(), doc.begin(), doc.end());
    for (auto _ : state) {
        WX_TfrHandler(nullptr, product.data(), static_cast<int32_t>(product.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
    state.counters["searched_per_byte"] =
        static_cast<double>(WX_TfrSearchWork()) / static_cast<double>(doc.size());
}
BENCHMARK(WX_TfrMalformedDocument)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
}  // namespace
