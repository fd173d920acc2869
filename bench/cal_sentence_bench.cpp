// Calibration sentences parsed and applied per CPU second: a SET of a point's
// display value, a REC of its A/D reading and a GET of a stored point, in
// turn. The target: 1000 times the sentences a 9600-baud line carries (960
// bytes a second); "x_line_rate" is how many such lines one core keeps up with.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devices/serial.h"
#include "engine/engine.h"
#include "setup/cal_sentence.h"

namespace {
constexpr int kPort = 1;
constexpr double kLineBytesPerSecond = 960.0;

std::string Sentence(const std::string& body) {
    const std::string s = "QXSCAL," + body;
    unsigned x = 0;
    for (unsigned char c : s) x ^= c;
    char sum[8];
    snprintf(sum, sizeof sum, "*%02X\r\n", x & 0xFF);
    return "$" + s + sum;
}

void BM_ParseCalSentence(benchmark::State& state) {
    ResetSerialState();
    G_Serial[kPort].func = 0;  // the answers are built, not sent
    const INST_CAL saved = G_instCal[AIRSPEED];
    G_instCal[AIRSPEED].NUM_CAL_PTS = 16;
    const std::vector<std::string> sentences = {
        Sentence("AIRSPEED.DISPLAY_VALUE_7,SET,800"),
        Sentence("AIRSPEED.AD_VALUE_7,REC,"),
        Sentence("AIRSPEED.AD_VALUE_7,GET,"),
    };
    double bytes = 0;
    for (const std::string& s : sentences) bytes += static_cast<double>(s.size());
    size_t n = 0;
    for (auto _ : state) {
        const std::string& s = sentences[n % sentences.size()];
        std::vector<uint8_t> copy(s.begin(), s.end());
        copy.push_back(0);
        ParseCalSentence(copy.data(), static_cast<int32_t>(s.size()), kPort);
        ++n;
    }
    G_instCal[AIRSPEED] = saved;
    const double perLine = kLineBytesPerSecond / (bytes / static_cast<double>(sentences.size()));
    state.counters["sentences_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
    state.counters["x_line_rate"] =
        benchmark::Counter(static_cast<double>(n) / perLine, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseCalSentence);

}  // namespace
