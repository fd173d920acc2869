// Starting another program of the unit (the weather servers). A started
// program learns which display started it and where that display's files are
// from its environment:
//   COCKPIT_UNIT  the display's unit number (175..179), from which a program
//                 that talks on the display link takes its own address
//   COCKPIT_ROOT  the display's root folder (paths.h), the default root of a
//                 program of this project (PlatformDefaultRoot)
// Both replace what this process's own environment has under these names.
#pragma once
#include <sys/types.h>

// The unit passed to started programs (the display link sets it whenever its
// own unit is settled); 175 until then.
void PlatformSetChildUnit(int unit);
int PlatformChildUnit();
// Starts the program at path (no shell, no search of the program path) with
// the null-terminated argv, this process's environment and the two variables
// above, in a session of its own (setsid). Not waited for. The pid, or -1 when
// it could not be started.
pid_t PlatformStartProgram(const char* path, char* const argv[]);
