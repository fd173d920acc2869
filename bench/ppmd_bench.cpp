// PPMd decoding speed in MB/s: PPMd_uncompress (satwxd's 384 KB arena) on the
// largest public streams it takes, and the decoder core with a 1 MB model on
// the largest 1 MB streams. The process-level comparison with libarchive is
// bench/ppmd_zip.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "satwxd/ppmd.h"

namespace {

struct Stream {
    std::vector<uint8_t> coded;  // without header
    uint32_t size = 0;
    unsigned order = 0, method = 0;
    bool ok = false;
};

std::string TestData() {
    const char* env = getenv("COCKPIT_TESTDATA_DIR");
    return env != nullptr && env[0] != '\0' ? env : COCKPIT_TESTDATA_DIR;
}

// One row of ppmd/vectors.tsv by id.
Stream Load(const std::string& id) {
    Stream s;
    const std::string dir = TestData() + "/ppmd/";
    std::ifstream tsv(dir + "vectors.tsv");
    std::string line;
    while (std::getline(tsv, line)) {
        std::vector<std::string> f;
        size_t at = 0;
        for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) f.push_back(line.substr(at, tab - at));
        f.push_back(line.substr(at));
        if (f.size() < 8 || f[0] != id) continue;
        std::ifstream in(dir + f[1], std::ios::binary);
        s.coded.assign(std::istreambuf_iterator<char>(in), {});
        s.size = static_cast<uint32_t>(std::stoul(f[3]));
        s.order = static_cast<unsigned>(std::stoul(f[5]));
        s.method = static_cast<unsigned>(std::stoul(f[7]));
        s.ok = !s.coded.empty();
    }
    return s;
}

void BM_PpmdUncompress(benchmark::State& state, const char* id) {
    const Stream s = Load(id);
    if (!s.ok) {
        state.SkipWithError("public test data (ppmd/) not found");
        return;
    }
    std::vector<uint8_t> in = {'I', 0, static_cast<uint8_t>((s.order - 1) | (s.method << 4))};
    in.insert(in.end(), s.coded.begin(), s.coded.end());
    std::vector<uint8_t> out(s.size);
    for (auto _ : state) {
        uint32_t len = s.size;
        if (PPMd_uncompress(out.data(), &len, in.data(), static_cast<uint32_t>(in.size())) != kPpmdOk) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.size);
}

void BM_PpmdCore1M(benchmark::State& state, const char* id) {
    const Stream s = Load(id);
    if (!s.ok) {
        state.SkipWithError("public test data (ppmd/) not found");
        return;
    }
    std::vector<uint8_t> arena(1u << 20), out(s.size);
    const PPMD_PARAMS params{s.order, 1u << 20, s.method};
    for (auto _ : state) {
        uint32_t len = s.size;
        if (PPMd_DecodeRaw(params, arena.data(), arena.size(), out.data(), &len, s.coded.data(), s.coded.size()) !=
            kPpmdOk) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.size);
}

}  // namespace

// s12: 100 KB of a repeated pattern; s10: a 64 KB elevation grid that fills
// the model (cut off); s07: 35 KB of text that fills it (restart).
BENCHMARK_CAPTURE(BM_PpmdUncompress, s12_pattern_100k, "s12")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PpmdUncompress, s10_grid_64k_cutoff, "s10")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PpmdUncompress, s07_text_35k_restart, "s07")->Unit(benchmark::kMillisecond);
// s13, s14: 117 KB of METARs at order 8, 1 MB model, cut off and restart.
BENCHMARK_CAPTURE(BM_PpmdCore1M, s13_metar_117k_cutoff, "s13")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PpmdCore1M, s14_metar_117k_restart, "s14")->Unit(benchmark::kMillisecond);
