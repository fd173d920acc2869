// Path root: every absolute board path (/home/root, /media/card, /dev/..., /sys/...)
// resolves under one root folder. On the board the root is "/"; on a PC it is a
// sandbox folder, so that nothing outside it is ever created or written.
#pragma once
#include <cstddef>

// Chooses the root: "--root=DIR" or "--root DIR" among the arguments (removed
// from argv, argc adjusted), else PlatformDefaultRoot(), and enters it
// (PlatformEnterRoot). Returns 1, or 0 with the reason in why: the option
// without a folder (a following "--..." is no folder), or the root unusable.
int PlatformInitRoot(int* argc, char** argv, char* why, size_t whySize);

// The root when none is asked for: the environment variable COCKPIT_ROOT, else
// "/" on the board and "./sandbox" on a PC.
const char* PlatformDefaultRoot();

// Makes root (PlatformDefaultRoot() when null or empty) and <root>/home/root
// when missing, and makes <root>/home/root the working directory. Returns 1, or
// 0 with the reason in why, naming the root asked for, the folder that failed
// and the system's reason.
int PlatformEnterRoot(const char* root, char* why, size_t whySize);

// Takes the lock of the root (<root>/home/root/cockpit.lock, holding the pid)
// for the life of the process, so that a second display program on the same
// root refuses to start. Returns 1 when taken; 0 when another process holds it
// (why says so and names its pid); -1 when no lock can be taken here (a
// read-only root without the file): why says so, the program may run on.
int PlatformLockRoot(char* why, size_t whySize);

// Sets the root without touching the working directory (tests).
void PlatformSetRoot(const char* root);
const char* PlatformRoot();

// Maps a path as the system names it to the path to use on this machine:
// absolute paths move under the root, except /proc; relative paths stay as they
// are (the working directory is the root's home/root). Returns out.
const char* PlatformPath(const char* path, char* out, size_t outSize);

// Creates a folder and its parents below the root (mode 0755). Returns 1/0.
int PlatformMakeDirs(const char* path);
