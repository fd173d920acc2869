// The simulated GPS altitude of the simulation and GPS-instruments modes: it
// starts at the altitude bug and climbs or sinks at the autopilot's
// vertical-speed command while the ground speed is 25 kt or more.
#include "devices/sim_altitude.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/tick.h"
#include "devices/navdata.h"
#include "records/autopilot.h"
#include "records/flightdata.h"

namespace {
struct SIM_ALTITUDE_STATE {
    int32_t started;
    float alt;
    uint32_t tick;
};
SIM_ALTITUDE_STATE g_sim;

// A command that is no number commands nothing.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

float GetSimGpsAltitude() {
    const uint32_t now = GetNowTicks();
    if (!g_sim.started) {
        g_sim.started = 1;
        g_sim.alt = static_cast<float>(G_Nav.altBug);
        G_FlightData.gpsAlt = g_sim.alt;
        g_sim.tick = now;
        return g_sim.alt;
    }
    const uint32_t dt = now - g_sim.tick;
    if (dt > 1638) {
        if (dt < 0x8000) {
            const float gs = G_FlightData.gpsSpeed;
            if (!(gs >= 25.0f)) {
                g_sim.alt = static_cast<float>(G_Nav.altBug);
            } else {
                const double grown = g_sim.alt + static_cast<double>(Finite(G_Autopilot.vert.vsCmd)) * dt * 5.0862633e-7;
                g_sim.alt = static_cast<float>(std::clamp(grown, -1e6, 1e6));
            }
        }
        g_sim.tick = now;
    }
    return g_sim.alt;
}

void ResetSimGpsAltitude() { g_sim = SIM_ALTITUDE_STATE{}; }
