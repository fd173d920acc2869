// Checking the ARINC adapter's software file before it is sent: 256 KB of
// Intel HEX text (16-byte data records, CR LF) read in the 4096-byte pieces
// the load page reads the card in. The check runs inside one set-up pass, so
// the budget is one 1080-tick pass (33 ms); the counter "pass_share" is the
// share of that pass one check takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "devices/intel_hex.h"

namespace {

constexpr double kPassSeconds = 1080.0 / 32768.0;

std::string HexText(size_t textBytes) {
    std::string out;
    uint32_t x = 1;
    for (uint32_t addr = 0; out.size() < textBytes; addr += 16) {
        char line[64];
        uint8_t sum = static_cast<uint8_t>(16 + (addr >> 8 & 0xFF) + (addr & 0xFF));
        int n = std::snprintf(line, sizeof line, ":10%04X00", addr & 0xFFFF);
        for (int i = 0; i < 16; ++i) {
            x = x * 1103515245u + 12345u;
            const uint8_t b = static_cast<uint8_t>(x >> 16);
            sum = static_cast<uint8_t>(sum + b);
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%02X", b);
        }
        std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%02X\r\n", static_cast<uint8_t>(-sum));
        out += line;
    }
    return out + ":00000001FF\r\n";
}

void BM_IntelHexCheck256K(benchmark::State& state) {
    const std::string text = HexText(256 * 1024);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (auto _ : state) {
        INTEL_HEX_CHECK c;
        IntelHexBegin(&c);
        for (size_t at = 0; at < text.size(); at += 4096)
            IntelHexFeed(&c, bytes + at, text.size() - at < 4096 ? text.size() - at : 4096);
        if (!IntelHexFinish(&c)) state.SkipWithError("the text is refused");
        benchmark::DoNotOptimize(c.dataRecords);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["pass_share"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPassSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IntelHexCheck256K);

}  // namespace
