// Engine timers: the Hobbs, tach, today's and last flight's hours in the
// engine-time block of the settings record, advanced once a second while the
// engine runs, and the start and shutdown log lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/engine.h"

namespace {

// Above 400.0 RPM the engine runs; above 1500.0 RPM the tach meter counts.
constexpr int32_t kEngineRunsAbove = 4000, kTachCountsAbove = 15000;
constexpr double kHoursPerTick = 1.0 / (32768.0 * 3600.0);

// A float32 hour meter of the record summed in double precision: at 1000 h a
// second is less than five units of the float's last place, and from 8192 h
// it is less than half of one, so a float sum would run fast and then stop.
// The double is taken from the record again whenever the record no longer
// holds its float (a page edit, a received engine-time item).
struct HourSum {
    double hours = 0.0;
    bool taken = false;
};

struct TimerState {
    uint32_t stamp = 0;
    HourSum hobbs, tach, today, lastFlight;
};
TimerState g_timers;

double& Sum(HourSum& s, float record) {
    if (!s.taken || static_cast<float>(s.hours) != record) {
        s.hours = static_cast<double>(record);
        s.taken = true;
    }
    return s.hours;
}

int32_t Hundredths(float hours) { return EngRound(static_cast<double>(hours) * 100.0); }

void PublishTimes() {
    const NVRAM_RECORD& nv = G_NVRam;
    G_instValue[HOBBS_TIME].value = Hundredths(nv.hobbsTime);
    G_instValue[TACH_TIME].value = Hundredths(nv.tachTime);
    G_instValue[TODAY_TIME].value = Hundredths(nv.todayTime);
    G_instValue[FLIGHT_TIME].value = Hundredths(nv.lastFlight);
}

bool EngineRunning() { return G_instValue[RPM].value > kEngineRunsAbove; }

}  // namespace

void UpdateEngineTimers() {
    NVRAM_RECORD& nv = G_NVRam;
    const uint32_t now = GetNowTicks();
    double dt = static_cast<double>(now - g_timers.stamp) * kHoursPerTick;
    g_timers.stamp = now;
    if (!EngineRunning()) {
        if (G_engineRunCount != 0)
            SysLog("INFO: Engine Shutdown @%02d:%02d:%02d Tach: %.2f, Hobbs: %.2f\n", G_dateTime.hour,
                   G_dateTime.minute, G_dateTime.second, static_cast<double>(nv.tachTime),
                   static_cast<double>(nv.hobbsTime));
        G_engineRunCount = 0;
    } else {
        if (G_engineRunCount == 0) {
            SysLog("INFO: Engine Started @%02d:%02d:%02d Tach: %.2f, Hobbs: %.2f\n", G_dateTime.hour,
                   G_dateTime.minute, G_dateTime.second, static_cast<double>(nv.tachTime),
                   static_cast<double>(nv.hobbsTime));
            nv.lastFlight = 0.0f;
            const int32_t day = GetDayOfYear();
            if (day != nv.todayDate) {
                SysLog("INFO: Engine Timers, New day (%d != %d), Resetting today time\n", day,
                       static_cast<int32_t>(nv.todayDate));
                nv.todayTime = 0.0f;
                nv.todayDate = day;
                WriteNVRam(1);
            }
            dt = 0.0;
        }
        G_engineRunCount += 1;
        double& hobbs = Sum(g_timers.hobbs, nv.hobbsTime);
        hobbs += dt;
        nv.hobbsTime = static_cast<float>(hobbs);
        double& today = Sum(g_timers.today, nv.todayTime);
        today += dt;
        nv.todayTime = static_cast<float>(today);
        double& flight = Sum(g_timers.lastFlight, nv.lastFlight);
        flight += dt;
        nv.lastFlight = static_cast<float>(flight);
        if (G_instValue[RPM].value > kTachCountsAbove) {
            double& tach = Sum(g_timers.tach, nv.tachTime);
            tach += dt;
            nv.tachTime = static_cast<float>(tach);
        }
    }
    PublishTimes();
}

void LogEngineStartStop() {
    if (EngineRunning()) {
        if (G_engineRunCount == 0)
            SysLog("Engine Started @%02d:%02d:%02d\n", G_dateTime.hour, G_dateTime.minute, G_dateTime.second);
        G_engineRunCount += 1;
    } else {
        if (G_engineRunCount != 0)
            SysLog("Engine Shutdown @%02d:%02d:%02d\n", G_dateTime.hour, G_dateTime.minute, G_dateTime.second);
        G_engineRunCount = 0;
    }
}

void ResetEngineTimerState() {
    G_engineRunCount = 0;
    g_timers = TimerState{};
}
