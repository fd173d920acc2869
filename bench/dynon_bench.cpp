// Dynon AHRS input: one line through port 0's ring, the framer and the parser,
// the clock moving with the line. The unit's full rate is taken as the most
// its 115200-baud line can carry: 11520 bytes a second in 53-byte lines, about
// 217 lines a second. The target: under 0.1% of a core; "core_pct" is the
// share of a core that stream takes.
#include <benchmark/benchmark.h>

#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/dynon.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/serial.h"

namespace {

constexpr double kLinesPerSecond = 11520.0 / 53.0;

// Columns 1..51 as the display counts them from the LF before, then CR LF.
std::string Line() {
    std::string msg = "\n1234567+045-02533441205-0250-030+00+110004000000";
    msg += "000\r";  // checksum, spare column, CR
    const uint8_t sum = DynonChecksum(reinterpret_cast<const uint8_t*>(msg.data()));
    const char* hex = "0123456789ABCDEF";
    msg[49] = hex[sum >> 4];
    msg[50] = hex[sum & 15];
    return msg.substr(1) + "\n";
}

void BM_DynonLine(benchmark::State& state) {
    TickUseManualClock(1000);
    ResetSerialState();
    ResetNVRamState();
    ResetAhrsState();
    ResetDynonState();
    G_Serial[0].func = 28;
    G_Serial[0].fpFramer = FrameDynonMsg;
    G_Serial[0].fpMsgParse = ParseDynonMsg;
    G_AhrsPort = 0;
    G_AhrsModel = 1;
    const std::string line = Line();
    if (line.size() != 53) state.SkipWithError("the line is not 53 bytes");
    const uint8_t start[] = {'\r', '\n'};
    SerialRxPut(0, start, 2);
    for (auto _ : state) {
        SerialRxPut(0, reinterpret_cast<const uint8_t*>(line.data()), static_cast<int32_t>(line.size()));
        FrameDynonMsg(0);
        TickAdvanceManual(151);
    }
    benchmark::DoNotOptimize(G_Ahrs.roll);
    if (G_Ahrs.validCount != kAhrsValidCount || G_Ahrs.roll != -253 || G_DynonRun.badChecksums != 0)
        state.SkipWithError("the line was not taken");
    state.counters["lines"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["core_pct"] = benchmark::Counter(1.0 / kLinesPerSecond / 100.0,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    ResetSerialState();
    ResetDynonState();
}
BENCHMARK(BM_DynonLine);

}  // namespace
