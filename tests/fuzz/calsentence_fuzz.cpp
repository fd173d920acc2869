// Calibration sentences straight into the parser with the appliers and the
// file writers, in a scratch root. Each line gets its checksum recomputed so
// that mutations reach the actions. The instrument records, the AOA set-up,
// the engine type and the administrator code are put back before every
// input; whatever arrives, every point count stays within its table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "panel/iop.h"
#include "setup/cal_sentence.h"
#include "attitude/syscfg.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr int32_t kPort = 1;

struct Saved {
    INST_CAL cal[INST_COUNT];
    INST_LIMITS limits[INST_COUNT];
    INST_VALUE values[INST_COUNT];
    ANALOG_CHANNEL channels[kAnalogChannelCount];
    AOA_CFG aoa;
    ENGINE_CFG engine;
    int32_t adminCode;
};

Saved& Start() {
    static Saved* s = [] {
        auto* p = new Saved;
        memcpy(p->cal, G_instCal, sizeof p->cal);
        memcpy(p->limits, G_instLimits, sizeof p->limits);
        memcpy(p->values, G_instValue, sizeof p->values);
        memcpy(p->channels, G_analogChannels, sizeof p->channels);
        p->aoa = G_AoaCfg;
        p->engine = G_engineCfg;
        p->adminCode = G_adminCode;
        return p;
    }();
    return *s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    const Saved& s = Start();
    memcpy(G_instCal, s.cal, sizeof s.cal);
    memcpy(G_instLimits, s.limits, sizeof s.limits);
    memcpy(G_instValue, s.values, sizeof s.values);
    memcpy(G_analogChannels, s.channels, sizeof s.channels);
    G_AoaCfg = s.aoa;
    G_engineCfg = s.engine;
    G_adminCode = s.adminCode;
    TickUseManualClock(0x10000000u);
    ResetSerialState();
    G_Serial[kPort].func = 0;  // answers are built but go nowhere

    fuzz::Reader in(data, size);
    const uint8_t seed = in.Byte();
    for (int c = 0; c < kAnalogChannelCount; ++c) G_analogChannels[c].value = (seed * 37 + c * 101) % 4096;
    size_t got = 0;
    const uint8_t* rest = in.Rest(&got);
    for (std::string line : fuzz::Lines(rest, got)) {
        fuzz::FixNmeaChecksum(line);
        line += "\r\n";
        std::vector<uint8_t> copy(line.begin(), line.end());
        copy.push_back(0);
        ParseCalSentence(copy.data(), static_cast<int32_t>(line.size()), kPort);
        TickAdvanceManual(1638);
        for (const INST_CAL& cal : G_instCal)
            if (cal.NUM_CAL_PTS < 0 || cal.NUM_CAL_PTS > kCalMaxPoints) abort();
    }
    return 0;
}
