// The periodic work of the main loop as one table that every pass walks: the
// eight tasks TaskSystem ... TaskWeather and the steps after them, each a list
// of rows that name a step, when it is due and under which condition. The work
// itself lives in the subsystems; the rates and the order live here, and
// docs/architecture.md lists the table as written from it (tools/task_table).
//
// A timed step is due when now minus its stamp, as an unsigned 32-bit value,
// is more than its interval (a few: at least), and running it sets the stamp to
// now. The per-module stamps are the five tick words of the module's G_modules
// record; the others are in G_taskState and the serial ports' records.
#pragma once
#include <cstdint>
#include <span>

// When a row runs. A leading row (every kind but the kThen ones and
// kByDriver) opens when its condition holds and it is due; the kThen rows
// after it run only in a pass in which it opened, each under its own
// condition. A condition is tested before the interval: a row whose condition
// fails keeps its stamp.
enum class Due : uint8_t {
    kEveryPass,     // every pass
    kMoreThan,      // more than `ticks` since its stamp
    kAtLeast,       // `ticks` or more since its stamp
    kNewSecond,     // in the pass that sees the clock's new second (G_newSecond, which it clears)
    kElseMoreThan,  // more than `ticks` since its stamp, in a pass in which the leading row above did not open
    kThen,          // when the leading row above opened
    kThenMoreThan,  // when the leading row above opened and more than `ticks` have passed since its own stamp
    kByDriver,      // not walked: a driver runs the step as a packet arrives (named so that every place is here)
};

// A condition of a row, and the words the docs say it in.
struct TaskCond {
    bool (*holds)();  // nullptr: only words (the trigger of a kByDriver row)
    const char* text;
};

struct TaskRow {
    const char* step;      // the function it calls, or what it does
    void (*run)();         // nullptr: a row that only opens for the kThen rows after it
    Due due;
    uint32_t ticks;        // the interval of the timed kinds
    uint32_t* stamp;       // their stamp, set to now when the row runs
    const TaskCond* only;  // nullptr: no condition
};

struct Task {
    const char* name;
    std::span<const TaskRow> rows;
};

// A serial port's periodic output, by the port's device kind.
struct PortOutput {
    int32_t kinds[8];          // the device kinds it serves (0 ends the list)
    const TaskCond* only;      // tested before the interval
    uint32_t ticks;            // more than this since the port's outTick, which it then sets; 0: every pass
    const char* step;
    void (*run)(int32_t port);  // nullptr: the row only keeps the port's stamp
};

// The eight tasks and the steps after them, in the order of a pass.
std::span<const Task> MainLoopTasks();
// The outputs SerialOutputs sends on each port 0..4, in the order tried.
std::span<const PortOutput> PortOutputs();

// One walk of a task's rows; every task of the table in order.
void RunTask(const Task& task);
void RunMainLoopTasks();

// The tasks the set-up mode runs alone: the system, air-data and engine tasks.
void TaskSystem();
void TaskAir();
void TaskEngine();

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
    int32_t navApDue;      // a source the autopilot follows changed in this pass
    uint32_t nearestTick;  // the nearest-airport lists
    uint32_t fpmTick;      // the flight-path marker
    uint32_t obstacleTick;  // the obstacle order of one cache square
    int32_t obstacleSquare;  // the square whose turn it is, 0..24
};
extern TASK_STATE G_taskState;
// Back to the start values (tests).
void ResetTaskState();
