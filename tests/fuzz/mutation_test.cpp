// Runs every fuzz target in the ordinary test build (g++, AddressSanitizer,
// UndefinedBehaviorSanitizer), where libFuzzer is not at hand: each target gets
// its seed corpus as it is, then a fixed number of random mutations of it from
// a fixed seed, so that every run tries the same inputs. A fault stops the
// program through the sanitizers; the input being tried is kept in
// <build>/tests/fuzz/last-input-<target> to replay with the libFuzzer program.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#define FUZZ_TARGET(name, mutate) extern "C" int FuzzEntry_##name(const uint8_t* data, size_t size);
#include "fuzz_targets.inc"
#undef FUZZ_TARGET

namespace {

struct Target {
    const char* name;
    int (*entry)(const uint8_t* data, size_t size);
    bool mutate;  // false: the corpus only (RUNS 0 in CMakeLists.txt)
};

#define FUZZ_TARGET(name, mutate) Target{#name, FuzzEntry_##name, mutate},
constexpr Target kTargets[] = {
#include "fuzz_targets.inc"
};
#undef FUZZ_TARGET

constexpr int kMutations = 2000;  // inputs a target gets beyond its corpus
constexpr size_t kMaxInput = 1 << 20;

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> Corpus(const std::string& name) {
    const std::string dir = std::string(COCKPIT_FUZZ_CORPUS) + "/" + name;
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    std::vector<Bytes> seeds;
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string s = ss.str();
        seeds.emplace_back(s.begin(), s.end());
    }
    return seeds;
}

// Values that sizes and counts in files tend to break on.
constexpr uint32_t kInteresting[] = {0,          1,          2,          3,          4,          0x7F,
                                     0x80,       0xFF,       0x100,      0x7FFF,     0x8000,     0xFFFF,
                                     0x10000,    0x20000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE};

// One to eight edits of a seed: bit flips, bytes, interesting words, inserted,
// deleted and repeated ranges, a cut, a splice with another seed.
Bytes Mutate(const std::vector<Bytes>& seeds, std::mt19937& rng) {
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    Bytes b = seeds[pick(seeds.size())];
    const int edits = 1 + static_cast<int>(pick(8));
    for (int e = 0; e < edits; ++e) {
        const size_t at = pick(b.size() + 1);
        switch (pick(9)) {
            case 0:
                if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << pick(8));
                break;
            case 1:
                if (!b.empty()) b[pick(b.size())] = static_cast<uint8_t>(rng());
                break;
            case 2: {
                const uint32_t v = kInteresting[pick(std::size(kInteresting))];
                const size_t width = size_t{1} << pick(3);  // 1, 2 or 4 bytes
                if (b.size() >= width) {
                    const size_t p = pick(b.size() - width + 1);
                    for (size_t i = 0; i < width; ++i) b[p + i] = static_cast<uint8_t>(v >> (8 * i));
                }
                break;
            }
            case 3: {
                Bytes ins(1 + pick(16));
                for (uint8_t& x : ins) x = static_cast<uint8_t>(rng());
                b.insert(b.begin() + static_cast<long>(at), ins.begin(), ins.end());
                break;
            }
            case 4:
                if (at < b.size()) b.erase(b.begin() + static_cast<long>(at),
                                           b.begin() + static_cast<long>(std::min(b.size(), at + 1 + pick(64))));
                break;
            case 5:
                if (at < b.size()) {
                    const Bytes part(b.begin() + static_cast<long>(at),
                                     b.begin() + static_cast<long>(std::min(b.size(), at + 1 + pick(64))));
                    b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), part.begin(), part.end());
                }
                break;
            case 6:
                b.resize(at);
                break;
            case 7: {
                const Bytes& other = seeds[pick(seeds.size())];
                const size_t from = pick(other.size() + 1);
                b.resize(at);
                b.insert(b.end(), other.begin() + static_cast<long>(from), other.end());
                break;
            }
            default:
                if (!b.empty()) b[pick(b.size())] = "\n\r, \t0-9\x00"[pick(9)];
                break;
        }
        if (b.size() > kMaxInput) b.resize(kMaxInput);
    }
    return b;
}

class FuzzTargetTest : public ::testing::TestWithParam<Target> {
protected:
    // Feeds one input in a buffer of exactly its size, kept on disk first.
    void Run(const Bytes& input) {
        {
            std::ofstream out(lastInput_, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        }
        std::unique_ptr<uint8_t[]> copy(new uint8_t[input.size() > 0 ? input.size() : 1]);
        if (!input.empty()) std::memcpy(copy.get(), input.data(), input.size());
        ASSERT_EQ(GetParam().entry(copy.get(), input.size()), 0);
    }
    const std::string lastInput_ = std::string(COCKPIT_FUZZ_BUILD) + "/last-input-" + GetParam().name;
};

TEST_P(FuzzTargetTest, SeedCorpusRunsClean) {
    const std::vector<Bytes> seeds = Corpus(GetParam().name);
    ASSERT_FALSE(seeds.empty()) << "no seeds in corpus/" << GetParam().name;
    Run({});
    for (const Bytes& s : seeds) Run(s);
}

TEST_P(FuzzTargetTest, RandomMutationsRunClean) {
    if (!GetParam().mutate) GTEST_SKIP() << GetParam().name << " runs its corpus only";
    const std::vector<Bytes> seeds = Corpus(GetParam().name);
    ASSERT_FALSE(seeds.empty());
    uint32_t seed = 2166136261u;  // FNV-1a of the name: the same inputs on every machine
    for (const char* c = GetParam().name; *c != '\0'; ++c) seed = (seed ^ static_cast<uint8_t>(*c)) * 16777619u;
    std::mt19937 rng(seed);
    for (int i = 0; i < kMutations; ++i) Run(Mutate(seeds, rng));
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzTargetTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
