// The program: signal handling, the stale weather servers, the fixed start-up
// sequence, the three ends (set-up mode, SIGINT, power-down) and the boot
// defaults.
#pragma once
#include <csignal>
#include <cstdint>

#include "core/netlink.h"
#include "core/version.h"
#include "platform/process.h"


// Value of the command-line argument (0 when missing or not a number) and
// whether one was given.
extern int32_t G_restartArg;
extern int32_t G_haveArg;

// Everything after the root folder has been chosen: the start-up sequence, the
// main loop, the set-up mode and the orderly end. Returns the exit status (0).
int CockpitMain(int argc, char** argv);

// Start-up steps, in this order.
void InstallSignalHandlers();
// The program top's part of the hooks below it: the clock's year and jump, the
// start-up screen's text and region, the display link's items and handlers,
// the flight-data store's columns, the power-down's clean-up and the file
// services' hooks. Run last of the hook list (app/hook_list.h), first thing in
// InitPlatform.
void InstallAppHooks();
void StopStaleServers();
void InitPlatform();
void BootInit();
void InitSysDefaults();
void InitDevices();
void StartServices();
// Steps 9 to 16 of the start-up after StartServices (serial ports to the log
// lines and the restart argument).
void FinishStartup();

// SIGINT: the handler only records the request; the main loop (and the start-
// up sequence between its steps) calls CheckSigInt, which runs the clean-up of
// the SIGINT end and ends the process by the signal.
void OnSigInt(int sig);
extern volatile sig_atomic_t G_sigIntPending;
void CheckSigInt();
// The clean-up of the SIGINT end; ends the process by SIGINT.
[[noreturn]] void SigIntExit();

// Shared by every end: closes the FILE slots (except the heartbeat), the
// playback streams, sends SIGTERM to the weather servers and syncs. Returns 1.
int ShutdownCleanup();

// FindProcess and StopProcessByName: platform/process.h.


