// The record of calls into subsystems that are not built yet: each stand-in
// (the pending.cpp of its folder) notes its name and arguments here, so that
// the menu and knob tests can see which neighbour an action called and with
// what. A fixed ring of the last 128 calls, 96 characters each; main loop only.
#pragma once

// Notes one call, e.g. NotePendingCall("MapInfoOpen") or
// NotePendingCall("CheckScreenKey %d", event).
void NotePendingCall(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Calls noted since the last clear (at most the last 128 are kept).
int PendingCallCount();
// The i-th kept call, oldest first ("" outside the range).
const char* PendingCallAt(int i);
void ClearPendingCalls();
// 1 when a kept call reads exactly text.
int PendingCallMade(const char* text);
