// The two weather servers (satwxd for XM, uatwxd for FIS-B): started and
// watched by a supervisor thread each, stopped within a bound. The running
// flags and pids in G_Wx are written by the supervisor threads and read by
// the main loop: both go through WxServerField.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/threads.h"

// One running flag or pid of G_Wx, read and written atomically in place.
inline std::atomic_ref<int32_t> WxServerField(int32_t& field) { return std::atomic_ref<int32_t>(field); }

// Fixed names of the servers.
constexpr const char* kXmServerProgram = "/home/root/satwxd.QXE";
constexpr const char* kFisbServerProgram = "/home/root/uatwxd.QXE";
constexpr const char* kXmServerFifo = "/home/root/xmfifo";
constexpr const char* kFisbServerFifo = "/home/root/fisbfifo";

// The bound of a stop: rounds of SIGTERM, each followed by this wait, before
// SIGKILL.
constexpr int kServerStopRounds = 20;
constexpr int kServerStopWaitMs = 50;
// Pids above this are no pid of this system (the kernel's upper limit).
constexpr int32_t kMaxServerPid = 4194304;

// Reads a PID line "<server> PID <pid> [...]" (tokens split at blanks and line
// feeds; the text need not be terminated within length). 1 with the pid when
// the first token is server, the second "PID" and the third a decimal pid in
// 1..kMaxServerPid; else 0 and the pid untouched.
int WX_ParsePidLine(const char* text, size_t length, const char* server, int32_t* pid);

// Supervisor thread bodies; data is the command text of the start functions.
void* WX_XmServerThread(THREAD_SLOT* slot);
void* WX_FisbServerThread(THREAD_SLOT* slot);

// One text read from the XM pipe: a PID line sets the server's pid as the
// supervisor does; every other line (split at line feeds or NUL bytes) is
// logged as "satwxd: <line>".
void WX_XmServerLine(const char* text, size_t length);
