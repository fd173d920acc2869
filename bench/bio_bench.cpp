// CO and blood-oxygen monitor: one second of its sentences at 9600 baud cut
// out of the ring and parsed, a piece per 50 ms pass. "x_line" is how many
// times the line's own rate that is (it must stay far above 1000).
#include <benchmark/benchmark.h>

#include <string>

#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "devices/serial.h"

namespace {
constexpr int kPort = 2;
constexpr size_t kBytesPerSecond = 960;  // 9600 baud, 10 bits a character
constexpr uint32_t kPass = 1638;         // 50 ms

// Every kind of sentence, round and round until the line is full.
std::string OneSecond() {
    const std::string cycle[] = {
        "$PCOG452CO,0100061\r\n",
        "$PCOGH1,00101072085001002003004005OK  ,0\r\n",
        "$PCOG452CP,00000123\r\n",
        "$PCOG452CT,0021 00450\r\n",
        "$PCOG452SN,00012345\r\n",
        "$PCOG452SW,V1.02\r\n",
    };
    std::string s;
    for (size_t i = 0;; ++i) {
        const std::string& next = cycle[i % 6];
        if (s.size() + next.size() > kBytesPerSecond) break;
        s += next;
    }
    return s;
}

void BM_BioSecond(benchmark::State& state) {
    TickUseManualClock(1000);
    ResetSerialState();
    ResetBioState();
    G_Serial[kPort].func = 24;
    G_Serial[kPort].fpMsgParse = ParseBioMsg;
    const std::string second = OneSecond();
    const size_t piece = second.size() / 20 + 1;
    for (auto _ : state) {
        for (size_t at = 0; at < second.size(); at += piece) {
            const size_t n = second.size() - at < piece ? second.size() - at : piece;
            SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(second.data() + at), static_cast<int32_t>(n));
            FrameBioMsg(kPort);
            TickAdvanceManual(kPass);
        }
    }
    benchmark::DoNotOptimize(G_Bio);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(second.size()));
    state.counters["x_line"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ResetSerialState();
    ResetBioState();
}
BENCHMARK(BM_BioSecond);
}  // namespace
