// SL30 receiver: one second of its sentences at 9600 baud framed, parsed and
// turned into the NAV source by the twenty navigation passes of that second,
// and one navigation-source update through the SL30 path. "core_pct" is the
// share of a core that second of traffic takes.
#include <benchmark/benchmark.h>

#include <string>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "devices/sl30.h"

namespace {
constexpr int kPort = 3;
constexpr int kBytesPerSecond = 960;  // 9600 baud, 10 bits a character
constexpr uint32_t kPass = 1638;      // the navigation task's 50 ms

std::string Sl30(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    std::string s = "$PMRRV" + body;
    s += static_cast<char>(((sum >> 4) & 15) | 0x30);
    s += static_cast<char>((sum & 15) | 0x30);
    return s + "\r\n";
}

// A receiver tuned to a VOR, its sentences round and round until the line is full.
std::string OneSecond(int* sentences) {
    const std::string cycle[] = {Sl30("21?00001"), Sl30("22V045"), Sl30("23V0900"),
                                 Sl30("24N0100"),  Sl30("25VABC  "), Sl30("28AT<0A")};
    std::string s;
    *sentences = 0;
    for (size_t i = 0;; ++i) {
        const std::string& next = cycle[i % 6];
        if (s.size() + next.size() > kBytesPerSecond) break;
        s += next;
        ++*sentences;
    }
    return s;
}

void SetUpSl30() {
    TickUseManualClock(1000);
    ResetSerialState();
    ResetNVRamState();
    ResetSl30State();
    ResetNavUpdateState();
    ClearNavData();
    for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
    G_Serial[kPort].func = 4;
    G_Serial[kPort].fpMsgParse = ParseSl30Msg;
    AssignNavSources();
}

void BM_Sl30Second(benchmark::State& state) {
    SetUpSl30();
    int sentences = 0;
    const std::string second = OneSecond(&sentences);
    const size_t piece = second.size() / 20 + 1;
    for (auto _ : state) {
        // As the port delivers it: a piece of the line per 50 ms pass.
        for (size_t at = 0; at < second.size(); at += piece) {
            const size_t n = second.size() - at < piece ? second.size() - at : piece;
            SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(second.data() + at), static_cast<int32_t>(n));
            SerialFrameNmea(kPort);
            UpdateNavSource(kPort);
            TickAdvanceManual(kPass);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(second.size()));
    state.counters["sentences"] =
        benchmark::Counter(static_cast<double>(sentences) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["core_pct"] =
        benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ResetSerialState();
    ResetNavState();
}
BENCHMARK(BM_Sl30Second);

void BM_Sl30UpdateNavSource(benchmark::State& state) {
    SetUpSl30();
    int sentences = 0;
    const std::string second = OneSecond(&sentences);
    SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(second.data()), static_cast<int32_t>(second.size()));
    SerialFrameNmea(kPort);
    SL30_BLOCK& b = G_Sl30Blk[0];
    for (auto _ : state) {
        G_Serial[kPort].msgParsed = 1;
        UpdateNavSource(kPort);
        TickAdvanceManual(kPass);
        b.v21Tick = b.v22Tick = b.v23Tick = b.v24Tick = b.v25Tick = b.v28Tick = GetNowTicks();
    }
    state.counters["updates"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ResetSerialState();
    ResetNavState();
}
BENCHMARK(BM_Sl30UpdateNavSource);
}  // namespace
