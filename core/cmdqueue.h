// Command queue to the command runner: an outside service on the same unit
// (TCP PlatformLocalHost, 127.0.0.1; port 31020 through PlatformPort) that
// executes one command line per connection and answers with the pid of the
// started process.
//
// Queued commands (the sound clips) run one after the other under nice: the
// next line is sent only when the previous process has ended (its /proc entry
// is gone). Immediate commands are sent at once and their replies ignored.
//
// Request lines (at most 127 characters, longer ones are cut):
//   queued     "QXEXEC <own pid> /bin/nice nice <command>\n"
//   immediate  "QXEXEC <own pid> <command>\n"
// Replies: "QXEXEC PID <n>", "QXEXEC EXIT", "QXEXEC ERROR <text>".
#pragma once
#include <cstdint>

constexpr int kExecQueueLines = 30;  // a ring: at most 29 lines wait
constexpr int kExecLineSize = 128;
constexpr uint16_t kExecRunnerPort = 31020;
// How long a sent line may wait for the runner's PID (or ERROR) reply before
// the queue gives it up and goes on.
constexpr uint32_t kExecAnswerTicks = 5 * 32768;

// Start-up defaults: no line waiting, nothing sent, no pid.
void ExecQueueInit();
// Queued: 1 sent at once, 0 waiting in the queue, -1 queue full.
// Immediate: 1 sent, 0 the connection or the send failed.
// -1 in both modes when the text is missing or the length is not positive.
int ExecRun(const char* command, int length, int queued);
// Sends the line at the head of the queue when the previous one has ended.
// 1 when a line was sent. Called every 200 ms by the periodic system task.
int ExecSendNext();
// 1 while the last queued command is taken to be running.
int ExecIsRunning();
int ExecQueueFull();
int ExecQueueEmpty();
// Receive callback of the runner connection (FILE slot 84).
void ExecParseReply(const uint8_t* data, int length);
