// The fuel-flow set-up page: the limits, audio, units, the sensor type and
// the K factor of FUEL_FLOW.
#include "core/numeric.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "engine_pages/engine_setup_pages.h"
#include "engine_pages/setup_page.h"
#include "ui/calpage.h"

namespace {

// The selected item persists here between calls, until ResetFuelFlowPageState restores the
// default.
SetupPageCursor g_flowCursor;

// The K factor is kept in SHIFT_ADJ, so the knob and the held push can treat item 11 like a limit
// word. FlowKnob needs null for items 7 to 10 to reach its switch.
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
    // This changes the record itself, not just the label: a stored 5 becomes 0 as soon as the page
    // is drawn.
    if (l.GAUGE_TYPE != 1) l.GAUGE_TYPE = 0;
    SetupPageItem(172.0f, "10. Sensor Type", l.GAUGE_TYPE == 1 ? "INJECTOR PULSE" : "FLOW SENSOR", item == 10);
    // Only the shown figure is scaled; a stored 1000 reads about 264 in units 1, and the word
    // stays 1000.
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
        // A stored value outside 0 to 2 counts as 0 first, and the setting then moves one step by
        // direction, however many detents came.
        case 7: l.AUDIO = WrapIndex(l.AUDIO < 0 || l.AUDIO > 2 ? 0 : l.AUDIO, 3, d > 0 ? 1 : -1); break;
        case 8:
            // Detents toggle in pairs: 3 or -1 flips the setting, 2 leaves it as it was.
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
    // Drawing comes before the event and the detents, so an edit shows on the next call.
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
    // FlowKnob reads the cursor again, so the detents go to the item selected after the event.
    if (const int32_t d = SetupPageTakeDetents(); d != 0) FlowKnob(d);
}
