// Helpers shared by the parts of the FILE layer (files, sockets, serial ports).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/files.h"

// A failure on a slot: counts it in errCount and writes the message while the
// count before the failure was at most 4 (five messages per slot per run).
void FileSlotFail(int slot, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Slot number test of the operations that check it. Out-of-range messages are
// limited to five per operation (the counter) for the whole run.
bool FileSlotInRange(int slot, int* counter, const char* fmt);

// The descriptor of a slot in state open or error, or -1.
int FileHeldFd(int slot);

// Board path -> path on this machine; 0 when it does not fit.
bool FileMapPath(const char* path, char* out, size_t outSize);

// Copies a path or host text into the slot's name; false when it is longer
// than the name field (such paths are not supported, and a cut name would
// name another file).
bool FileSetName(int slot, const char* text);
