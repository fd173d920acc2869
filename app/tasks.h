// The eight periodic tasks of the main loop, called once per pass in this
// order. Each runs its steps only when their interval has passed: a step is due
// when now minus its stamp, as an unsigned 32-bit value, is more than its
// interval (a few steps: at least 820), and running it sets the stamp to now.
// The per-module stamps are the five tick words of the module's G_modules record.
#pragma once
#include <cstdint>

void TaskSystem();
void TaskAhrs();
void TaskAir();
void TaskEngine();
void TaskTraffic();
void TaskNavSrc();
void TaskAutopilot();
void TaskWeather();

// The interval test.
inline bool IntervalDue(uint32_t now, uint32_t stamp, uint32_t interval) { return now - stamp > interval; }

// Stamps and flags the tasks keep besides the module records.
struct TASK_STATE {
    uint32_t nmeaTick;     // NMEA time-outs
    uint32_t alertTick;    // alert step
    uint32_t apTick;       // autopilot step
    uint32_t xmCheckTick;  // weather-server supervision, XM
    uint32_t fisbCheckTick;  // FIS-B (a stamp of its own)
    int32_t baroDone;      // the 6-second air-data start has run
    int32_t saveCount;     // seconds towards the 37-second settings save
    int32_t engArmed;      // engine-data time-out armed
    int32_t fadecArmed;    // FADEC-data time-out armed
    uint32_t vpxTick;      // VP-X link watch
};
extern TASK_STATE G_taskState;
// Back to the start values (tests).
void ResetTaskState();
