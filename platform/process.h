// Other processes of the unit, found by name in the process table and stopped
// within a bound: the start-up's stop of stale weather servers and the weather
// server control share these.
#pragma once

// The pid of a running process whose name (the command name of its stat line)
// is exactly name, 0 when none. Low-numbered (below 128) and zombie processes
// are never candidates. Under a root other than "/" (a PC's sandbox) only the
// processes working in the root's home count: the unit's own. Safe from any
// thread.
int FindProcess(const char* name);
// True while the process exists and is not a zombie.
bool ProcessAlive(int pid);
// Waits up to ms milliseconds of real time for the process to go; true when
// it has.
bool WaitProcessGone(int pid, int ms);

// Receives each line a stop has to report (formatted, with its line feed).
using ProcessLog = void (*)(const char* line);

// Stops every running process of that name that FindProcess finds: up to termTries SIGTERMs, each
// followed by a wait of waitMsPerTry for the process to go, then SIGKILL and
// one more wait; gives up with a log line when even that does not end it.
// Returns 1 when none is left. The waits are in real time (the tick clock may
// not run yet).
struct STOP_PROCESS_LIMITS {
    int termTries;     // SIGTERMs before SIGKILL
    int waitMsPerTry;  // wait after each signal
};
constexpr STOP_PROCESS_LIMITS kStopLimits = {3, 500};
int StopProcessByName(const char* name, const STOP_PROCESS_LIMITS& limits, ProcessLog log);
