// Aviation-format input: one second of a navigator's blocks at 9,600 baud
// (960 bytes: two blocks with an 18-waypoint route) framed, parsed and turned
// into the source record by the navigation task's twenty updates of that
// second; "core_pct" is the share of a core that second takes. Also one
// navigation-source update through this path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/avtn.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"

namespace {
// The port number is arbitrary here but must match in every call: the set-up, the ring, the framer
// and the update all use it.
constexpr int kPort = 2;
constexpr size_t kBytesPerSecond = 960;  // 9,600 baud, 10 bits a byte
constexpr int kUpdatesPerSecond = 20;    // the navigation task's 50-ms passes

// Builds one 20-byte route record: 'w', two digits, a number-and-flag byte, a five-character name,
// three latitude bytes, four longitude bytes and a four-byte tail.
std::string RouteItem(int n, double lat, double lon, bool active) {
    std::string s = "w";
    s += static_cast<char>('0' + n / 10);
    s += static_cast<char>('0' + n % 10);
    // The low five bits hold the number, so n may not pass 31; 0x20 marks the active waypoint.
    // Active number 12 gives 0x2C.
    s += static_cast<char>((n & 31) | (active ? 0x20 : 0));
    char id[8];
    snprintf(id, sizeof id, "W%02d  ", n);
    s += std::string(id, 5);
    // Cuts, without rounding, into degrees, minutes and hundredths of a minute. A latitude's sign
    // is bit 7 of its degree byte; longitude degrees can pass 127, so the sign gets its own byte:
    // -121.5 becomes 0x80, 121, 30, 0.
    auto angle = [&](double v, bool lonField) {
        const double a = std::fabs(v), w = std::floor(a), f = a - w;
        if (lonField) s += static_cast<char>(v < 0 ? 0x80 : 0);
        s += static_cast<char>((!lonField && v < 0 ? 0x80 : 0) | static_cast<int>(w));
        s += static_cast<char>(static_cast<int>(f * 60.0));
        s += static_cast<char>(static_cast<int>(f * 6000.0) % 100);
    };
    angle(lat, false);
    angle(lon, true);
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    s += std::string("\x00\x10\r\n", 4);
    return s;
}

// One second on the line: whole blocks up to 9,600 baud (how many in *count).
std::string OneSecond(int64_t* count = nullptr) {
    std::string block = "\x02z04500\r\nAN 37 2700\r\nBW 122 1800\r\nC123\r\nD146\r\nE00123\r\nGR0150\r\nI1234\r\n"
                        "KW12\r\nL1250\r\nQE150\r\nS-----\r\nT---------\r\nl00456\r\n";
    for (int n = 1; n <= 18; ++n) block += RouteItem(n, 37 + n * 0.05, -122 + n * 0.05, n == 12);
    block += "\x03";
    // A block is 117 bytes before the route, 18 records of 20 and an end byte: 478. Two make 956;
    // a third would pass 960.
    std::string s;
    while (s.size() + block.size() <= kBytesPerSecond) s += block;
    if (count != nullptr) *count = static_cast<int64_t>(s.size() / block.size());
    return s;
}

void SetUpNavigator() {
    TickUseManualClock(1000);
    ResetSerialState();
    ResetAvtnState();
    ResetNavUpdateState();
    ClearNavData();
    // Clearing every port first leaves kPort as the only one with a function when the sources are
    // assigned.
    for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
    G_Serial[kPort].func = 22;
    G_Serial[kPort].fpMsgParse = ParseAvaiationMsg;
    AssignNavSources();
    ClearAvtnBlocks();
}

void BM_AvtnSecond(benchmark::State& state) {
    SetUpNavigator();
    int64_t perSecond = 0;
    const std::string second = OneSecond(&perSecond);
    int64_t blocks = 0;
    for (auto _ : state) {
        SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(second.data()), static_cast<int32_t>(second.size()));
        SerialFrameNav(kPort);
        // The second's bytes are all framed before the first update; the clock then moves 20 x
        // 1638 = 32,760 ticks.
        for (int i = 0; i < kUpdatesPerSecond; ++i) {
            UpdateNavSource(kPort);
            TickAdvanceManual(1638);
        }
        blocks += perSecond;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(second.size()));
    state.counters["blocks"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
    // Inverting the rate gives time / (0.01 x iterations), a percentage of one second: 1 ms per
    // iteration reads 0.1.
    state.counters["core_pct"] =
        benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["route_pts"] = static_cast<double>(NavSource(0)->routeCount);
    ResetSerialState();
    ResetNavState();
}
BENCHMARK(BM_AvtnSecond);

void BM_AvtnUpdateNavSource(benchmark::State& state) {
    SetUpNavigator();
    const std::string second = OneSecond();
    SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(second.data()), static_cast<int32_t>(second.size()));
    SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(second.data()), static_cast<int32_t>(second.size()));
    SerialFrameNav(kPort);
    for (auto _ : state) {
        // Nothing is framed inside the loop, so the flag is raised by hand before each update.
        G_Serial[kPort].msgParsed = 1;
        UpdateNavSource(kPort);
        TickAdvanceManual(1638);
        // Restamping after the clock moves keeps the block and its route at age zero for the next
        // update.
        G_AvtnBlk[0].tick = G_AvtnBlk[0].routeTick = GetNowTicks();
    }
    state.counters["updates"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["route_pts"] = static_cast<double>(NavSource(0)->routeCount);
    ResetSerialState();
    ResetNavState();
}
BENCHMARK(BM_AvtnUpdateNavSource);
}  // namespace
