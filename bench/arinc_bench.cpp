// ARINC adapter input: one second of adapter frames at 57,600 baud (5,760
// bytes: V1, G1, G2 and G3 frames over and over) framed, parsed and turned
// into the GNAV record by the 20 updates of that second; "core_pct" is the
// share of a core that second takes. And one update of the GNAV record.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/arinc.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "platform/paths.h"

namespace {
constexpr int kPort = 4;
constexpr size_t kBytesPerSecond = 5760;  // 57,600 baud, 10 bits a byte

uint32_t Bnr(uint8_t label, int32_t value, int32_t n) {
    const uint32_t mask = (1u << (n + 1)) - 1;
    return (static_cast<uint32_t>(value) & mask) << (31 - n) | 3u << 9 | label;
}

std::string Frame(char type, int number, const std::vector<uint32_t>& words, const std::string& tail = "") {
    std::string data;
    for (uint32_t w : words)
        for (int i = 3; i >= 0; --i) data += static_cast<char>((w >> (8 * i)) & 0xFF);
    data += tail;
    std::string f = "\x02$";
    f += type;
    f += static_cast<char>('0' + number);
    f += static_cast<char>(data.size());
    uint8_t sum = 0;
    for (char c : data) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    return f + data + static_cast<char>(sum) + "\r\n\x03";
}

// The frames of a navigator on a leg, repeated to one second at line rate.
std::string OneSecond() {
    const std::string v1 = Frame('V', 1, {1u << 29 | 5u << 21 | 3u << 9 | 034, Bnr(0100, 1024, 12),
                                          Bnr(0173, 100, 12), Bnr(0174, -256, 12), Bnr(0222, 2048, 12),
                                          3u << 9 | 0371});
    const std::string g1 = Frame('G', 1, {2u << 27 | 1u << 19 | 3u << 9 | 0261, Bnr(0100, 0, 12) | 1u << 14 | 1u << 13,
                                          Bnr(0114, 1024, 12), Bnr(0115, 2048, 12), Bnr(0116, 256, 15),
                                          Bnr(0117, 40, 14), Bnr(0326, 0, 15), Bnr(0327, 1600, 15),
                                          Bnr(0121, 1000, 14)});
    const std::string g2 = Frame('G', 2, {Bnr(0310, 276480, 20), Bnr(0311, -711680, 20), Bnr(0320, 8192, 15),
                                          Bnr(0312, 960, 15), Bnr(0313, 1024, 12), Bnr(0251, 400, 15),
                                          Bnr(0252, 5, 9)});
    const uint32_t date = 1u << 30 | 5u << 26 | 1u << 25 | 2u << 21 | 2u << 17 | 6u << 13 | 3u << 9 | 0260;
    const uint32_t time = 2u << 29 | 3u << 25 | 4u << 21 | 3u << 9 | 0125;
    const std::string g3 = Frame('G', 3, {date, time, 3u << 9 | 0371, Bnr(0147, 228, 12)}, "V2.1");
    const std::string cycle = v1 + g1 + g2 + g3;
    std::string s;
    while (s.size() + cycle.size() <= kBytesPerSecond) s += cycle;
    return s;
}

// A scratch root: the adapter's date and time set the clock, which saves the
// settings record (in the working folder, as on the board), and that must
// not land in the folder the benchmark was started in.
struct ScratchRoot {
    std::string dir;
    ScratchRoot() {
        char tmpl[] = "/tmp/cockpit-bench-arinc-XXXXXX";
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();  // the settings files are relative
    }
    ~ScratchRoot() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void SetUpGnav() {
    static ScratchRoot root;
    PlatformSetRoot(root.dir.c_str());
    TickUseManualClock(1000);
    ResetSerialState();
    ResetArincState();
    ResetNavUpdateState();
    ResetNVRamState();
    ClearNavData();
    for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
    G_Serial[kPort].func = 5;
    G_Serial[kPort].fpMsgParse = ParseArincMsg;
    AssignNavSources();
    G_Nav.crsSel = 0;
}

void Put(const std::string& bytes) {
    SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

void BM_ArincSecond(benchmark::State& state) {
    SetUpGnav();
    const std::string second = OneSecond();
    // Twenty 50-ms slices: the bytes of each, the framer, one update.
    const size_t slice = second.size() / 20;
    std::vector<std::string> slices;
    for (size_t i = 0; i < 20; ++i) slices.push_back(second.substr(slice * i, i == 19 ? std::string::npos : slice));
    for (auto _ : state) {
        for (const std::string& bytes : slices) {
            Put(bytes);
            SerialFrameStxEtx(kPort);
            UpdateNavSource(kPort);
            TickAdvanceManual(1638);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(second.size()));
    // One iteration is one second of traffic: the share of a core in percent.
    state.counters["core_pct"] =
        benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ResetSerialState();
    ResetNavState();
}
BENCHMARK(BM_ArincSecond);

void BM_ArincUpdateNavSource(benchmark::State& state) {
    SetUpGnav();
    Put(OneSecond() + "\x02$");
    SerialFrameStxEtx(kPort);
    for (auto _ : state) {
        G_Serial[kPort].msgParsed = 1;
        UpdateNavSource(kPort);
        TickAdvanceManual(1638);
        // Keep the labels fresh, as the adapter would.
        ARINC_BLOCK& b = G_Arinc[0];
        b.vorTick = b.gpsTick = GetNowTicks();
        for (ARINC_LABEL* e : {&b.vorFreq, &b.locDev, &b.gsDev, &b.vorBearing, &b.gpsCourse, &b.desiredTrack,
                               &b.wptBearing, &b.crossTrack, &b.vertDev, &b.rollSteer, &b.latitude, &b.longitude,
                               &b.trackTrue, &b.distToGo, &b.gpsDate, &b.utcTime})
            e->tick = GetNowTicks();
    }
    state.counters["updates"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ResetSerialState();
    ResetNavState();
}
BENCHMARK(BM_ArincUpdateNavSource);
}  // namespace
