// The VP-X firmware file: a 128-KB image as objcopy writes it (16 bytes a
// line, an extended linear address record at 64 KB) read and checked whole by
// VPX_LoadHexFile. "pct_pass" is the share of one 33-ms set-up pass an
// iteration takes: it must stay under 100 %, as the check runs in one step.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/paths.h"
#include "vpx/vpx_link.h"

namespace {

void Record(FILE* f, unsigned type, unsigned addr, const uint8_t* d, unsigned n) {
    unsigned sum = n + (addr >> 8) + (addr & 0xFF) + type;
    fprintf(f, ":%02X%04X%02X", n, addr & 0xFFFF, type);
    for (unsigned i = 0; i < n; ++i) {
        fprintf(f, "%02X", d[i]);
        sum += d[i];
    }
    fprintf(f, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
}

void BM_VpxLoadHexFile128K(benchmark::State& state) {
    char tmpl[] = "/tmp/cockpit-vpxhex-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    PlatformSetRoot(dir.c_str());
    const std::string path = dir + "/VPXHW01.HEX";
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr) abort();
    uint8_t line[16];
    for (unsigned a = 0; a < 131072; a += 16) {
        if (a == 65536) {
            const uint8_t upper[2] = {0, 1};
            Record(f, 4, 0, upper, 2);
        }
        for (unsigned i = 0; i < 16; ++i) line[i] = static_cast<uint8_t>((a + i) * 13 >> 3);
        Record(f, 0, a, line, 16);
    }
    Record(f, 1, 0, nullptr, 0);
    fclose(f);
    static VPX_IMAGE image;
    for (auto _ : state)
        if (VPX_LoadHexFile("/VPXHW01.HEX", &image) != 1) state.SkipWithError("the file was refused");
    state.counters["pct_pass"] =
        benchmark::Counter(0.033 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    unlink(path.c_str());
    rmdir(dir.c_str());
}
BENCHMARK(BM_VpxLoadHexFile128K)->Unit(benchmark::kMillisecond);

}  // namespace
