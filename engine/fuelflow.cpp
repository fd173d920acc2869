// Fuel flow: from a flow transducer's pulse rate (smoothed by two running
// means, the short one while leaning) or from injector pulses (metered volume
// over at least a second, smoothed by an 8-tap average), and its set-up page.
#include <cmath>
#include <cstdio>

#include "engine/calibration.h"
#include "engine/instruments.h"
#include "engine/setup_page.h"
#include "engine/units.h"
#include "panel/iop.h"
#include "panel/power.h"
#include "setup/setup_pages.h"

FUEL_FLOW_STATE G_fuelFlow;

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

// ---------------------------------------------------------------- set-up page

namespace {

SetupPageCursor g_flowCursor;

int32_t* FlowWord(INST_LIMITS& l, int32_t item) {
    return item == 11 ? &l.SHIFT_ADJ : SetupPageLimitWord(l, item);
}

void DrawFlowPage(bool live) {
    INST_LIMITS& l = G_instLimits[FUEL_FLOW];
    const int32_t item = g_flowCursor.item;
    SetupPageClear();
    SetupPageTitle("Configure Fuel Flow");
    static constexpr const char* kLabels[6] = {"1. Max (Top of Gauge)", "2. Red High At", "3. Yellow High At",
                                               "4. Yellow Low At",      "5. Red Low At",  "6. Min (Bottom of Gauge)"};
    char text[48];
    for (int32_t i = 1; i <= 6; ++i) {
        SetupPageQuantityText(FUEL_FLOW, *FlowWord(l, i), l.UNITS, text, sizeof text);
        SetupPageItem(static_cast<float>(55 + 13 * (i - 1)), kLabels[i - 1], text, item == i);
    }
    SetupPageItem(133.0f, "7. Audio OFF/ON/etc", SetupPageAudio(l.AUDIO), item == 7);
    SetupPageItem(146.0f, "8. Instrument OFF/ON", SetupPageOnOff(l.ENABLE), item == 8);
    SetupPageItem(159.0f, "9. Display Units", SetupPageFuelUnits(l.UNITS), item == 9);
    if (l.GAUGE_TYPE != 1) l.GAUGE_TYPE = 0;
    SetupPageItem(172.0f, "10. Sensor Type", l.GAUGE_TYPE == 1 ? "INJECTOR PULSE" : "FLOW SENSOR", item == 10);
    const int32_t k = l.UNITS == 1 ? SetupPageRound(l.SHIFT_ADJ * 0.26417205) : l.SHIFT_ADJ;
    SetupPageItemF(185.0f, "11. K Factor", item == 11, "%d", static_cast<int>(k));
    if (live) DrawCalLiveValue(FUEL_FLOW, 590, 41);
    SetupPageMark(g_flowCursor);
}

void FlowKnob(int32_t d) {
    INST_LIMITS& l = G_instLimits[FUEL_FLOW];
    const int32_t item = g_flowCursor.item;
    if (int32_t* w = FlowWord(l, item)) {
        *w = SetupPageAddDisplay(FUEL_FLOW, *w, int64_t{l.UNITS == 1 ? 10 : G_instEditStep[FUEL_FLOW]} * d);
        return;
    }
    switch (item) {
        case 7: l.AUDIO = WrapIndex(l.AUDIO < 0 || l.AUDIO > 2 ? 0 : l.AUDIO, 3, d > 0 ? 1 : -1); break;
        case 8:
            if (d % 2 != 0) l.ENABLE = l.ENABLE == 0 ? 1 : 0;
            break;
        case 9: l.UNITS = l.UNITS == 1 ? 0 : 1; break;
        case 10:
            l.GAUGE_TYPE = l.GAUGE_TYPE == 1 ? 0 : 1;
            InitFuelFlow();
            break;
        default: break;
    }
}

}  // namespace

void ResetFuelFlowPageState() { g_flowCursor = SetupPageCursor{}; }

void ConfigFuelFlowPage() {
    SetupPageBegin();
    const bool live = SetupPageLive();
    SetupPageItems items;
    items.count = 11;
    DrawFlowPage(live);
    switch (SetupPageTakeEvent(g_flowCursor, items)) {
        case kCalKeySave: {
            static constexpr SetupPageWriter kWriters[] = {{WriteEngineCfgFile}, {WriteEngineCalFile}};
            static constexpr void (*kLoads[])() = {LoadEngineCfgFile, LoadEngineCalFile};
            SetupPageSave(kWriters, 2, kLoads, 2);
            break;
        }
        case kSetupPageHeldPush:
            if (int32_t* w = FlowWord(G_instLimits[FUEL_FLOW], g_flowCursor.item)) *w = 0;
            break;
        default: break;
    }
    if (const int32_t d = SetupPageTakeDetents(); d != 0) FlowKnob(d);
}
