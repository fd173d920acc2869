// VectorNav VN-100 input: one "$VNYMR" sentence with its status and time
// fields through port 0's ring, framer and parser on a configured driver, the
// clock moving 40 ms a sentence. The target: the unit's 25-Hz stream in under
// 0.1% of a core; "core_pct" is the share of a core that stream takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/vectornav.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"

namespace {

constexpr double kSentencesPerSecond = 25.0;

std::string Ymr() {
    const std::string body =
        "VNYMR,+045.123,+001.234,-002.345,+0.1000,+0.2000,+0.3000,+0.123,-0.456,-9.807,+0.0100,-0.0200,+0.0300,"
        "S0000,T123456";
    char sum[8];
    snprintf(sum, sizeof sum, "*%02X\r\n", VnChecksum8(body.data(), body.size()));
    return "$" + body + sum;
}

void BM_VnYmrSentence(benchmark::State& state) {
    TickUseManualClock(1000);
    ResetSerialState();
    ResetNVRamState();
    ResetAhrsState();
    ResetVnState();
    G_Serial[0].func = 35;
    G_Serial[0].fpFramer = FrameVnMsg;
    G_Serial[0].fpMsgParse = ParseVnMsg;
    G_AhrsPort = 0;
    G_AhrsModel = 5;
    VN_STATE& s = G_VnState;
    s.statusAndTimeSeen = s.rate5Set = s.modelRead = s.serialRead = s.ironCalRead = 1;
    s.firmwareRead = s.asyncTypeOk = s.vpeOk = s.magModeOk = s.rate25Ok = 1;
    const std::string msg = Ymr();
    for (auto _ : state) {
        SerialRxPut(0, reinterpret_cast<const uint8_t*>(msg.data()), static_cast<int32_t>(msg.size()));
        FrameVnMsg(0);
        TickAdvanceManual(1311);
    }
    benchmark::DoNotOptimize(G_Ahrs.roll);
    if (G_Ahrs.validCount != 40 || G_Ahrs.heading != 451) state.SkipWithError("the sentence was not taken");
    state.counters["sentences"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["core_pct"] = benchmark::Counter(1.0 / kSentencesPerSecond / 100.0,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    ResetSerialState();
    ResetVnState();
}
BENCHMARK(BM_VnYmrSentence);

}  // namespace
