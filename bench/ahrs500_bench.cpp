// Crossbow AHRS500 input: one 26-byte attitude message through port 0's
// ring, the framer (which hands it on at the next message's preamble) and the
// parser with its filters. The target: the unit's full rate at 9600 baud,
// 9600 / 10 / 26 = 36.9 messages a second, in under 0.1% of a core;
// "core_pct" is the share of a core that stream takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "attitude/ahrs500.h"
#include "attitude/ahrs_drivers.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"

namespace {

constexpr double kMessagesPerSecond = 9600.0 / 10.0 / kAhrs500MsgSize;

void BM_Ahrs500Message(benchmark::State& state) {
    TickUseManualClock(1000);
    ResetSerialState();
    ResetNVRamState();
    ResetAhrsState();
    ResetAhrs500State();
    G_Serial[0].func = 36;
    G_Serial[0].fpFramer = FrameAhrs500Msg;
    G_Serial[0].fpMsgParse = ParseAhrs500Msg;
    G_AhrsPort = 0;
    G_AhrsModel = 0;
    uint8_t msg[kAhrs500MsgSize] = {0xAA, 0x55, 0x05, 0x55, 0x01, 0x00, 0xF0, 0x00, 0x00, 0x10, 0xFF, 0xF0, 0x00,
                                    0x20, 0x00, 0x42, 0xFF, 0xBE, 0x08, 0x89, 0x00, 0x00, 0x00, 0x00};
    const uint16_t sum = Ahrs500Checksum(msg, kAhrs500MsgSize);
    msg[24] = static_cast<uint8_t>(sum >> 8);
    msg[25] = static_cast<uint8_t>(sum & 0xFF);
    // One message ahead: each put dispatches the one before it.
    SerialRxPut(0, msg, kAhrs500MsgSize);
    for (auto _ : state) {
        SerialRxPut(0, msg, kAhrs500MsgSize);
        FrameAhrs500Msg(0);
        TickAdvanceManual(887);  // 27 ms
    }
    benchmark::DoNotOptimize(G_Ahrs.roll);
    if (G_Ahrs.validCount != 40 || G_Ahrs.roll != 74) {
        char why[96];
        snprintf(why, sizeof why, "the message was not taken: valid %d, roll %d, bad sums %u", G_Ahrs.validCount,
                 G_Ahrs.roll, G_Ahrs500Run.badChecksum);
        state.SkipWithError(why);
    }
    state.counters["messages"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["core_pct"] = benchmark::Counter(1.0 / kMessagesPerSecond / 100.0,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    ResetSerialState();
    ResetAhrs500State();
}
BENCHMARK(BM_Ahrs500Message);

}  // namespace
