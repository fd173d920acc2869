// The serial framers: bytes framed per CPU second for each framer on typical
// traffic (the target is at least 1000 times a 115,200-baud line, 11.52 MB/s),
// and one idle pass over the five ports' framers.
#include <benchmark/benchmark.h>

#include <string>

#include "core/tick.h"
#include "devices/serial.h"

namespace {
constexpr int kPort = 1;
int g_messages = 0;
void Count(uint8_t*, int32_t, int32_t) { ++g_messages; }

std::string Traffic(SerialFramerFn framer) {
    std::string one;
    if (framer == SerialFrameNmea)
        one = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    else if (framer == SerialFrameStxEtx)
        one = "\x02$A12345678901234567890123456789\r\n\x03";
    else if (framer == SerialFrameNav)
        one = "\x02z01234\r\nA N 47 12 34\r\nB W122 18 99\r\n\x03";
    else
        one = "0123456789abcdef0123456789abcdef";
    std::string s;
    while (s.size() < 4096) s += one;
    return s;
}

void BM_SerialFramer(benchmark::State& state, SerialFramerFn framer) {
    TickUseManualClock(1000);
    ResetSerialState();
    G_Serial[kPort].fpMsgParse = Count;
    const std::string chunk = Traffic(framer);
    for (auto _ : state) {
        SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<int32_t>(chunk.size()));
        framer(kPort);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
    state.counters["x115200"] = benchmark::Counter(static_cast<double>(chunk.size()) / 11520.0,
                                                   benchmark::Counter::kIsIterationInvariantRate);
    ResetSerialState();
}
BENCHMARK_CAPTURE(BM_SerialFramer, Nmea, SerialFrameNmea);
BENCHMARK_CAPTURE(BM_SerialFramer, StxEtx, SerialFrameStxEtx);
BENCHMARK_CAPTURE(BM_SerialFramer, Aviation, SerialFrameNav);
BENCHMARK_CAPTURE(BM_SerialFramer, Raw, SerialFrameRaw);

void BM_PollSerialFramersIdle(benchmark::State& state) {
    ResetSerialState();
    const SerialFramerFn framers[kSerialUartCount] = {SerialFrameRaw, SerialFrameNmea, SerialFrameStxEtx,
                                                      SerialFrameNav, SerialFrameNmea};
    for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].fpFramer = framers[p];
    for (auto _ : state) PollSerialFramers();
    ResetSerialState();
}
BENCHMARK(BM_PollSerialFramersIdle);
}  // namespace
