// Fuel flow: from a flow transducer's pulse rate (smoothed by two running
// means, the short one while leaning) or from injector pulses (metered volume
// over at least a second, smoothed by an 8-tap average).
#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "panel/iop.h"
#include "ui/calpage.h"

int32_t G_egtPeakDetect = 0;

namespace {

constexpr uint32_t kTicksPerSecond = 32768;
// The mean filters sum their window in 32 bits: a sample is held so that a
// full window cannot overflow.
constexpr int32_t kFlowSampleMax = INT32_MAX / kFilterSamples;

int32_t RoundHalfAway(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::lround(v));
}

bool InjectorPulse() { return G_instLimits[FUEL_FLOW].GAUGE_TYPE == 1; }

void AddClamped(MEAN_FILTER& mf, int32_t f, int64_t top) {
    MeanFilterAdd(&mf, f);
    if (mf.mean > top) mf.mean = static_cast<int32_t>(top);
    if (mf.mean < 0) mf.mean = 0;
}

}  // namespace

void InitFuelFlow() {
    G_fuelFlow = {};
    const bool injector = InjectorPulse();
    MeanFilterInit(&G_fuelFlow.longFilter, 0, injector ? 10 : 50);
    MeanFilterInit(&G_fuelFlow.shortFilter, 0, injector ? 4 : 20);
}

void UpdateFuelFlow() {
    FUEL_FLOW_STATE& s = G_fuelFlow;
    INST_VALUE& v = G_instValue[FUEL_FLOW];
    if (InjectorPulse()) {
        if (s.ticksAcc >= kTicksPerSecond) {
            const float volume = static_cast<float>(117964800.0 * s.volumeAcc);
            const int32_t f = RoundHalfAway(static_cast<double>(volume / static_cast<float>(s.ticksAcc)));
            s.volumeAcc = 0.0;
            s.ticksAcc = 0;
            if (s.smoother.valid == 0) {
                FirFilterInit(&s.smoother, 8, 0, f);
                v.value = f;
            } else {
                v.value = RoundHalfAway(static_cast<double>(static_cast<float>(FirFilterUpdate(&s.smoother, f))));
            }
        }
    } else {
        const int32_t p = G_analogChannels[FUEL_FLOW].value;
        const int32_t k = G_instLimits[FUEL_FLOW].SHIFT_ADJ;
        int32_t f = 0;
        if (k != 0) {
            const float rate = static_cast<float>((p * 0.01) * 36000);
            f = RoundHalfAway(static_cast<double>(rate) / (k * 100.0));
        }
        f = f > kFlowSampleMax ? kFlowSampleMax : f < -kFlowSampleMax ? -kFlowSampleMax : f;
        const int64_t top = 10 * int64_t{G_instLimits[FUEL_FLOW].MAX};
        AddClamped(s.longFilter, f, top);
        AddClamped(s.shortFilter, f, top);
        v.value = G_egtPeakDetect == 1 ? s.shortFilter.mean : s.longFilter.mean;
    }
    v.sensorValid = 1;
}
