// Starting another program of the unit (the weather servers). A started
// program learns which display started it and where that display's files are
// from its environment:
//   COCKPIT_UNIT  the display's unit number (175..179), from which a program
//                 that talks on the display link takes its own address
//   COCKPIT_ROOT  the display's root folder (paths.h), the default root of a
//                 program of this project (PlatformDefaultRoot)
// Both replace what this process's own environment has under these names.
#pragma once
#include <signal.h>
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

// A tool of the system (tar) looked up on the program path (posix_spawnp),
// started with argv and this process's environment, not waited for. 0 with
// *pid set, else the error number.
int PlatformSpawnSearch(const char* file, char* const argv[], pid_t* pid);
// True while the started child runs. When it has ended and its status could
// be collected, *status is its exit status (128 + the signal when killed);
// else -1 (the program ignores SIGCHLD, so an ended child is gone at once).
bool PlatformChildRunning(pid_t pid, int* status);

// While one lives, ended children wait to be collected, so that
// PlatformChildRunning can give a child's exit status; at its end the
// program's earlier SIGCHLD handling is back and, where children were
// ignored before, any that ended meanwhile are collected.
class PlatformChildStatusScope {
public:
    PlatformChildStatusScope();
    ~PlatformChildStatusScope();
    PlatformChildStatusScope(const PlatformChildStatusScope&) = delete;
    PlatformChildStatusScope& operator=(const PlatformChildStatusScope&) = delete;

private:
    bool restore_ = false;
    bool ignored_ = false;
    struct sigaction old_ {};
};
