// The AHRS500's alignment discrete (GPIO 92): the page of the magnetometer
// alignment (attitude_pages/ahrs500_align.cpp) ends a phase that overruns its
// count-down with a pulse on it, 0, 1, 0 a second apart (twice in a row for the
// leveling time-out). The pulse runs on the clock, stepped by the system task
// on every pass and by the page; the page's own writes to the pin wait for its
// end.
#include "attitude/ahrs500.h"

#include "core/gpio.h"
#include "core/tick.h"
#include "ui/screen.h"

namespace {

constexpr int kAlignPin = 92;
constexpr uint32_t kTicksEdge = 32768;  // 1 s between the pulse's edges

// The pulse: its edges written so far of pulseEdges, the last one's time, and
// the page's write waiting for its end (-1 none).
struct AlignPulse {
    int pulseEdges, pulseNext;
    uint32_t lastEdge;
    int pendingPin;
};
AlignPulse g_pulse = {0, 0, 0, -1};

// The pin's values a second apart: 0, 1, 0 once; 0, 1, 0, 1, 0 twice.
constexpr uint8_t kPulseEdges[5] = {0, 1, 0, 1, 0};

}  // namespace

bool Ahrs500PulseRunning() { return g_pulse.pulseNext < g_pulse.pulseEdges; }

void StartAhrs500Pulse(int times) {
    AlignPulse& p = g_pulse;
    if (Ahrs500PulseRunning()) return;
    p.pulseEdges = times == 2 ? 5 : 3;
    SetGpio(kAlignPin, kPulseEdges[0]);
    p.pulseNext = 1;
    p.lastEdge = GetNowTicks();
}

void StepAhrs500Pulse() {
    AlignPulse& p = g_pulse;
    if (!Ahrs500PulseRunning()) return;
    if (G_pageId != kPageMagAlign) {
        EndAhrs500Pulse();
        return;
    }
    const uint32_t now = GetNowTicks();
    if (TicksSince(now, p.lastEdge) < kTicksEdge) return;
    // One edge a call, each a full second after the one before, so that a late
    // pass stretches the pulse rather than dropping part of it.
    SetGpio(kAlignPin, kPulseEdges[p.pulseNext]);
    p.lastEdge = now;
    ++p.pulseNext;
    if (!Ahrs500PulseRunning() && p.pendingPin >= 0) {
        SetGpio(kAlignPin, p.pendingPin);
        p.pendingPin = -1;
    }
}

void EndAhrs500Pulse() {
    AlignPulse& p = g_pulse;
    if (!Ahrs500PulseRunning()) return;
    p.pulseNext = p.pulseEdges = 0;
    p.pendingPin = -1;
    SetGpio(kAlignPin, 0);
}

void SetAhrs500AlignPin(int value) {
    if (Ahrs500PulseRunning())
        g_pulse.pendingPin = value;
    else
        SetGpio(kAlignPin, value);
}

void ResetAhrs500State() {
    g_pulse = {0, 0, 0, -1};
    G_Ahrs500Run = {};
}
