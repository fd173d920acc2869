// The wind pass of the navigation task: one CalcWind with valid inputs, a
// second after the last so that every call updates the filters and solves
// the triangle (its dearest path).
#include <benchmark/benchmark.h>

#include "attitude/airdata_sampling.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "instruments/instruments.h"
#include "svn/flightdata_merge.h"

namespace {

void BM_CalcWind(benchmark::State& state) {
    TickUseManualClock(1000000);
    ResetNavState();
    ResetWindState();
    G_AirData.tas = 1200;
    G_AirData.oatValid = 1;
    G_AirData.validCount = 40;
    G_Nav.mapSrc = 0;
    NAV_SOURCE* s = NavSource(0);
    s->gpsFlags = 0x9;
    s->gndSpeed = 1100;
    G_FlightData.headingMag = 355;
    G_FlightData.track = 5;
    for (auto _ : state) {
        TickAdvanceManual(kTicksPerSecond);
        CalcWind();
        benchmark::DoNotOptimize(G_wind.direction);
    }
    if (G_wind.valid != 1) state.SkipWithError("no wind found");
}
BENCHMARK(BM_CalcWind);

}  // namespace
