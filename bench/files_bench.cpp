// FILE services: a dispatcher pass, and the packed-file container against
// calling liblzf directly on the same data.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lzf.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/files.h"
#include "core/pack.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/counter.h"
#include "platform/paths.h"

namespace {
// A scratch root for the benchmark's files and log.
struct FilesBenchRoot {
    std::string dir;
    // Changes the working directory of the whole process to home/root under the scratch directory,
    // so the benchmarks that follow run there too. Any failure of chdir aborts, because files
    // would otherwise land in the caller's directory.
    FilesBenchRoot() {
        char tmpl[] = "/tmp/cockpit-files-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();
        InitSysLog();
    }
    ~FilesBenchRoot() {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) abort();
    }
};
FilesBenchRoot& Root() {
    // Built on the first call and shared by the later ones, so the benchmarks use one scratch
    // root. As a function-local static it is destroyed at normal exit, which removes the
    // directory.
    static FilesBenchRoot root;
    return root;
}

// Running total of the bytes handed to Count. BM_DispatchBusyPty zeroes it before its loop and
// reports it afterwards.
size_t g_bytes = 0;
void Count(const uint8_t*, int length) { g_bytes += static_cast<size_t>(length); }

// Ten UDP slots on loopback ports that nobody sends to.
void OpenIdleSlots(int count) {
    for (int i = 0; i < count; ++i)
        FileOpenSocket("idle", 0, kSlotLinkFirst + i, kFileNonblock | kFileUdp | kFileLoopback, Count);
}
void CloseSlots() {
    // A slot marked with an error is closed as well as an open one, so neither kind is left for
    // the next benchmark.
    for (int s = 0; s < kFileSlotCount; ++s)
        if (G_files[s].flags & (kFileOpen | kFileError)) FileClose(s);
}

// The generator has a fixed seed, so equal arguments give identical bytes and the container and
// raw liblzf figures compare like with like. Compressible data steps through the 77 characters of
// kText by three, shifted by a random 0 or 1: byte 0 is 'M' or 'E', byte 1 is 'A' or 'R'. The
// shift of one more place every 1000 bytes varies the pattern. Otherwise each byte is the low byte
// of a random draw.
std::vector<uint8_t> Product(size_t n, bool compressible) {
    std::vector<uint8_t> v(n);
    std::mt19937 rng(1);
    static const char kText[] = "METAR KOSH 161453Z 27012G18KT 10SM FEW045 BKN250 08/M03 A2994 RMK AO2 SLP145 ";
    for (size_t i = 0; i < n; ++i)
        v[i] = compressible ? static_cast<uint8_t>(kText[(i * 3 + i / 1000 + (rng() & 1)) % (sizeof kText - 1)])
                            : static_cast<uint8_t>(rng());
    return v;
}
// Must stay a multiple of kPackChunk, since the raw loops read a whole chunk at every step: 32
// pieces of 131072 bytes.
constexpr size_t kProductSize = 4 * 1024 * 1024;
}  // namespace

// Every slot due (the manual clock moves 820 ticks per pass): the select waits
// its whole 100 microseconds because nothing arrives.
static void BM_DispatchIdle10Due(benchmark::State& state) {
    Root();
    TickUseManualClock(1);
    OpenIdleSlots(10);
    for (auto _ : state) {
        // The manual clock moves only here. Without this step the slots would not come due again
        // and the loop would time the idle case below.
        TickAdvanceManual(kDispatchRearmTicks + 1);
        benchmark::DoNotOptimize(QXS_fileDispatch());
    }
    CloseSlots();
    PlatformUseManualCounter(false);
}
BENCHMARK(BM_DispatchIdle10Due);

// The usual main-loop pass: no slot due yet (each is added every 25 ms only).
static void BM_DispatchIdle10NotDue(benchmark::State& state) {
    Root();
    TickUseManualClock(1);
    OpenIdleSlots(10);
    // One untimed pass deals with the slots that are due after opening. The clock then stands
    // still, so the timed passes find none due.
    QXS_fileDispatch();
    for (auto _ : state) benchmark::DoNotOptimize(QXS_fileDispatch());
    CloseSlots();
    PlatformUseManualCounter(false);
}
BENCHMARK(BM_DispatchIdle10NotDue);

// Nine idle slots and one pseudo-terminal with 1024 bytes waiting in each pass.
static void BM_DispatchBusyPty(benchmark::State& state) {
    Root();
    TickUseManualClock(1);
    OpenIdleSlots(9);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The terminal's other side cannot be opened until grantpt and unlockpt have succeeded.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) abort();
    PlatformMakeDirs("/dev");
    std::string link = Root().dir + "/dev/ttyS1";
    // The library may call this function several times to settle the iteration count, and symlink
    // fails if the name is still there from an earlier call.
    unlink(link.c_str());
    if (symlink(ptsname(master), link.c_str()) != 0) abort();
    if (!FileOpenSerial("/dev/ttyS1", 0, kSlotSerial0 + 1, 0x362, Count)) abort();
    std::vector<uint8_t> chunk(1024, 0x55);
    // Drops what earlier calls of this function counted, which would otherwise inflate the rate.
    g_bytes = 0;
    for (auto _ : state) {
        // Writing, waiting for the data to become readable and moving the clock are kept out of
        // the timing, so only the dispatcher pass is measured.
        state.PauseTiming();
        if (write(master, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) abort();
        pollfd p{FileGetFd(kSlotSerial0 + 1), POLLIN, 0};
        poll(&p, 1, 1000);
        TickAdvanceManual(kDispatchRearmTicks + 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(QXS_fileDispatch());
    }
    // Uses the bytes that reached Count, not iterations times 1024, so data that was not delivered
    // does not raise the rate.
    state.SetBytesProcessed(static_cast<int64_t>(g_bytes));
    CloseSlots();
    close(master);
    PlatformUseManualCounter(false);
}
BENCHMARK(BM_DispatchBusyPty);

static void BM_FilePack(benchmark::State& state) {
    Root();
    const auto product = Product(kProductSize, state.range(0) == 0);
    const uint8_t time[8] = {};
    for (auto _ : state) {
        if (!FilePack("bench.qxp", 1, 2, 0, time, product.data(), static_cast<uint32_t>(product.size()))) abort();
    }
    // The rate counts unpacked bytes, as in the unpack and raw benchmarks, so the figures can be
    // compared directly whatever the compression ratio.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * product.size()));
    state.SetLabel(state.range(0) == 0 ? "compressible" : "incompressible");
}
BENCHMARK(BM_FilePack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_FileUnpack(benchmark::State& state) {
    Root();
    const auto product = Product(kProductSize, state.range(0) == 0);
    const uint8_t time[8] = {};
    // Packs its own input outside the timing, so this benchmark also works when a filter leaves
    // BM_FilePack out.
    if (!FilePack("bench.qxp", 1, 2, 0, time, product.data(), static_cast<uint32_t>(product.size()))) abort();
    std::vector<uint8_t> buffer(kPackHeaderSize + kProductSize + kPackChunk);
    for (auto _ : state) {
        int n = FileUnpack("bench.qxp", 0, buffer.data(), static_cast<uint32_t>(buffer.size()));
        // The expected result counts the header as well as the product, which is why the buffer
        // has room for both.
        if (n != static_cast<int>(kPackHeaderSize + kProductSize)) abort();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * product.size()));
    state.SetLabel(state.range(0) == 0 ? "compressible" : "incompressible");
}
BENCHMARK(BM_FileUnpack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// liblzf alone on the same 131072-byte pieces, in memory.
static void BM_LzfCompressRaw(benchmark::State& state) {
    const auto product = Product(kProductSize, state.range(0) == 0);
    std::vector<uint8_t> out(kPackChunk);
    for (auto _ : state) {
        // With an output limit one byte below the input size, lzf_compress returns 0 unless it
        // saves at least one byte.
        for (size_t at = 0; at < product.size(); at += kPackChunk)
            benchmark::DoNotOptimize(lzf_compress(product.data() + at, kPackChunk, out.data(), kPackChunk - 1));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * product.size()));
    state.SetLabel(state.range(0) == 0 ? "compressible" : "incompressible");
}
BENCHMARK(BM_LzfCompressRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_LzfDecompressRaw(benchmark::State& state) {
    const auto product = Product(kProductSize, state.range(0) == 0);
    // Compressed pieces (or the piece itself where LZF cannot shorten it).
    std::vector<std::vector<uint8_t>> pieces;
    for (size_t at = 0; at < product.size(); at += kPackChunk) {
        std::vector<uint8_t> p(kPackChunk);
        unsigned n = lzf_compress(product.data() + at, kPackChunk, p.data(), kPackChunk - 1);
        // A piece that does not shrink is kept as it is, at full length. Compressed pieces have at
        // most kPackChunk - 1 bytes, so a size of exactly kPackChunk marks a raw one in the timed
        // loop.
        if (n == 0) {
            std::copy(product.begin() + static_cast<long>(at), product.begin() + static_cast<long>(at + kPackChunk),
                      p.begin());
            n = kPackChunk;
        }
        p.resize(n);
        pieces.push_back(std::move(p));
    }
    std::vector<uint8_t> out(kProductSize);
    for (auto _ : state) {
        size_t at = 0;
        for (const auto& p : pieces) {
            if (p.size() == kPackChunk) {
                std::copy(p.begin(), p.end(), out.begin() + static_cast<long>(at));
                at += kPackChunk;
            } else {
                // lzf_decompress returns the number of bytes it wrote, which places the next piece
                // directly behind this one.
                at += lzf_decompress(p.data(), static_cast<unsigned>(p.size()), out.data() + at, kPackChunk);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * product.size()));
    state.SetLabel(state.range(0) == 0 ? "compressible" : "incompressible");
}
BENCHMARK(BM_LzfDecompressRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
