// FADEC input: SBC-250 frames through a port's ring, the framer, the frame
// check and the parser, 16 frames (1568 bytes) an iteration with the clock
// moving as a 19200-baud line carries them. "x_115200_line" is how many
// 115,200-baud lines (11,520 bytes a second) of frames one core takes; the
// target is at least 1,000.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "tools/fadec_sim/fadec_frame.h"

namespace {

constexpr int kPort = 3;
constexpr int kFrames = 16;

void BM_FadecFramerParser(benchmark::State& state) {
    TickUseManualClock(1000);
    ResetSerialState();
    ResetNVRamState();
    ResetEngineState();
    G_fadec.inUse = 1;
    G_fadec.kind = kFadecSbc250;
    G_Serial[kPort].func = kFadecSbc250;
    G_Serial[kPort].fpFramer = FadecFramer;
    G_Serial[kPort].fpMsgParse = ParseFadecMsg;
    fadecframe::Values v;
    v.rpm = 2400;
    v.fuelFlow = 10;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kFrames; ++i) {
        v.egt[0] = 1300 + i;
        uint8_t f[fadecframe::kFrameSize];
        fadecframe::Build(fadecframe::kSbc250, v, f);
        bytes.insert(bytes.end(), f, f + sizeof f);
    }
    const uint32_t ticks = static_cast<uint32_t>(bytes.size() * 10 * 32768 / 19200);
    for (auto _ : state) {
        SerialRxPut(kPort, bytes.data(), static_cast<int32_t>(bytes.size()));
        FadecFramer(kPort);
        TickAdvanceManual(ticks);
    }
    int32_t rpm = G_instValue[RPM].value;
    benchmark::DoNotOptimize(rpm);
    if (rpm != 24000 || G_fadecCrcErrors != 0) state.SkipWithError("the frames were not taken");
    const double bytesPerIteration = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
    state.counters["x_115200_line"] = benchmark::Counter(bytesPerIteration / 11520.0,
                                                         benchmark::Counter::kIsIterationInvariantRate);
    ResetSerialState();
    ResetEngineState();
}
BENCHMARK(BM_FadecFramerParser);

}  // namespace
