// The alert manager's periodic step with every slot evaluated, and the power
// monitor: their share of a 66 ms frame (the budget is 1%, 660 us).
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "app/hook_list.h"
#include "panel/discrete.h"
#include "panel/iop.h"
#include "panel/power_supervisor.h"
#include "platform/counter.h"
#include "ui/alerts.h"
#include "vpx/vpx_link.h"

namespace {

void BM_UpdateAlertsAndBatteryMonitor(benchmark::State& state) {
    TickUseManualClock(1000000);
    InitAnalogChannels();
    ResetPowerMonitor();
    ResetAlertState();
    // Every instrument enabled with sound, inside its limits; the inputs in
    // use; a VP-X configured and online: all 101 slots are looked at.
    for (int inst = 0; inst < INST_COUNT; ++inst) {
        G_instLimits[inst] = INST_LIMITS{5000, 4500, 4000, 1000, 500, 0, 0, 0, 0, 0, 1, 1, 0, 0};
        G_instValue[inst].value = 2000;
    }
    for (INPUT_CFG& in : G_inputs) {
        in.usage = INPUT_GENERIC;
        in.audio = 1;
    }
    G_modules[MOD_VPX].hwMode = INTERNAL;
    G_Vpx.status.totalCurrent = 1;
    G_NVRam.aoaGaugeOn = 1;
    InstallLinkedHooks();
    InitAlerts();
    for (auto _ : state) {
        TickAdvanceManual(6554);
        FilterAnalogChannel(VOLTS, 2800);
        FilterAnalogChannel(BACKVOLTS, 2800);
        UpdateAlerts();
        BatteryMonitor();
        benchmark::DoNotOptimize(G_currentAlert);
    }
    G_modules[MOD_VPX].hwMode = OFFLINE;
    PlatformUseManualCounter(false);
}
BENCHMARK(BM_UpdateAlertsAndBatteryMonitor);

}  // namespace
