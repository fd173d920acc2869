// NMEA input: sentences framed and parsed per CPU second, and navigation-
// source updates per CPU second. The target: the sentences of five ports at
// 115,200 baud (57,600 bytes a second) in under 1% of a core; "core_pct" is
// the share of a core that traffic takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/nmea.h"
#include "devices/serial.h"

namespace {
constexpr int kPort = 1;
constexpr double kFivePortsBytesPerSecond = 5 * 11520.0;

std::string Sentence(const std::string& body) {
    unsigned x = 0;
    for (unsigned char c : body) x ^= c;
    char sum[8];
    snprintf(sum, sizeof sum, "*%02X\r\n", x & 0xFF);
    return "$" + body + sum;
}

// One second of a GPS with an active route: the sentences this display reads
// and a few it does not.
std::string OneSecond() {
    const char* bodies[] = {
        "GPRMC,225308,A,4527.458,S,16709.165,E,112.0,094.5,060601,024.1,E",
        "GPRMB,A,0.66,L,003,004,4517.24,S,16719.57,E,011.3,052.5,110.5,V",
        "GPGGA,225308,4527.458,S,16709.165,E,1,05,2.1,14.7,M,1.1,M,,",
        "GPGSA,A,3,01,,,,13,20,22,,,,28,,3.1,2.1,2.0",
        "GPGSV,3,1,11,01,78,221,47,03,09,042,00,04,05,242,00,06,04,149,00",
        "PGRMZ,48,f,3",
        "GPBOD,097.0,T,103.2,M,004,003",
        "GPRTE,1,1,c,0,003,004",
    };
    std::string s;
    for (const char* b : bodies) s += Sentence(b);
    return s;
}

void SetUpGps() {
    TickUseManualClock(1000);
    ResetSerialState();
    ResetNmeaState();
    ResetNavUpdateState();
    ClearNavData();
    for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
    G_Serial[kPort].func = 14;
    G_Serial[kPort].fpMsgParse = ParseNmeaMsg;
    AssignNavSources();
}

void BM_NmeaSentences(benchmark::State& state) {
    SetUpGps();
    const std::string second = OneSecond();
    int64_t sentences = 0;
    for (auto _ : state) {
        SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(second.data()), static_cast<int32_t>(second.size()));
        SerialFrameNmea(kPort);
        sentences += 8;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(second.size()));
    state.counters["sentences"] = benchmark::Counter(static_cast<double>(sentences), benchmark::Counter::kIsRate);
    state.counters["core_pct"] =
        benchmark::Counter(static_cast<double>(second.size()) / kFivePortsBytesPerSecond / 100.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ResetSerialState();
}
BENCHMARK(BM_NmeaSentences);

void BM_UpdateNavSource(benchmark::State& state) {
    SetUpGps();
    const std::string second = OneSecond();
    SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(second.data()), static_cast<int32_t>(second.size()));
    SerialFrameNmea(kPort);
    for (auto _ : state) {
        G_Serial[kPort].msgParsed = 1;
        UpdateNavSource(kPort);
        TickAdvanceManual(1638);
        G_NmeaBlk[0].rmc.tick = G_NmeaBlk[0].rmb.tick = GetNowTicks();
    }
    state.counters["updates"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ResetSerialState();
    ResetNavState();
}
BENCHMARK(BM_UpdateNavSource);
}  // namespace
