// 'UU'-packet AHRS input: one "AU" attitude packet through port 0's ring, the
// framer and the packet handler on a settled driver. The target: the unit's
// full rate, a link of 57600 baud filled with attitude packets (5760 bytes a
// second, 117.6 packets of 49 bytes), in under 0.1% of a core; "core_pct" is
// the share of a core that stream takes.
#include <benchmark/benchmark.h>

#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/uu_ahrs.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"

namespace {

constexpr double kPacketsPerSecond = 5760.0 / 49.0;

std::string Be(int v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }

std::string Au() {
    std::string body = "AU";
    body += static_cast<char>(42);
    body += Be(0x0E39) + Be(0x0100) + Be(0x2000) + Be(10) + Be(-10) + Be(20) + Be(30) + Be(-40) + Be(50);
    body += std::string(18, '\0') + Be(0x4000) + std::string(4, '\0');
    const uint16_t crc = CalcAhrs525Crc(reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()));
    return "UU" + body + Be(crc);
}

void BM_UuAttitudePacket(benchmark::State& state) {
    TickUseManualClock(1000);
    ResetSerialState();
    ResetNVRamState();
    ResetAhrsState();
    ResetUuState();
    G_Serial[0].func = 1;
    G_Serial[0].fpFramer = FrameAhrs525Msg;
    G_AhrsPort = 0;
    G_AhrsModel = 2;
    G_UuState.auCount = kUuSettlePackets;
    const std::string msg = Au();
    for (auto _ : state) {
        SerialRxPut(0, reinterpret_cast<const uint8_t*>(msg.data()), static_cast<int32_t>(msg.size()));
        FrameAhrs525Msg(0);
        TickAdvanceManual(279);
    }
    benchmark::DoNotOptimize(G_Ahrs.roll);
    if (G_Ahrs.validCount != 40 || G_Ahrs.roll != 200) state.SkipWithError("the packet was not taken");
    state.counters["packets"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["core_pct"] = benchmark::Counter(1.0 / kPacketsPerSecond / 100.0,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    ResetSerialState();
    ResetUuState();
}
BENCHMARK(BM_UuAttitudePacket);

}  // namespace
