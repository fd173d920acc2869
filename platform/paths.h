// Path root: every absolute board path (/home/root, /media/card, /dev/..., /sys/...)
// resolves under one root folder. On the board the root is "/"; on a PC it is a
// sandbox folder, so that nothing outside it is ever created or written.
#pragma once
#include <cstddef>

// Chooses the root: "--root=DIR" or "--root DIR" among the arguments (removed
// from argv, argc adjusted), else the environment variable COCKPIT_ROOT, else
// "/" on the board and "./sandbox" on a PC. Creates <root>/home/root when
// missing and makes it the working directory. Returns 1, or 0 when the root
// cannot be made or entered.
int PlatformInitRoot(int* argc, char** argv);

// Sets the root without touching the working directory (tests).
void PlatformSetRoot(const char* root);
const char* PlatformRoot();

// Maps a path as the system names it to the path to use on this machine:
// absolute paths move under the root, except /proc; relative paths stay as they
// are (the working directory is the root's home/root). Returns out.
const char* PlatformPath(const char* path, char* out, size_t outSize);

// Creates a folder and its parents below the root (mode 0755). Returns 1/0.
int PlatformMakeDirs(const char* path);
