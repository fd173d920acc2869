// System log: the one diagnostic record of both programs, "logs/SYSLOG.QLS"
// below the working directory. Callers write their own prefixes ("ERROR: ",
// "INFO: ", "FILE: "...) and line ends.
#pragma once
#include <cstddef>

constexpr const char* kSysLogPath = "logs/SYSLOG.QLS";
constexpr size_t kSysLogMaxSize = 1048576;  // trimmed at start, and by the write that passes it, when larger ...
constexpr size_t kSysLogKeep = 524288;      // ... to its last 512 KB

// Appends the formatted text (at most 1023 characters) in one write. Does
// nothing when the log file does not exist; once InitSysLog has run, a log that
// cannot be written is reported on standard error (once in the run). A write
// that takes the log over kSysLogMaxSize trims it to its newest kSysLogKeep
// bytes, so the log stays bounded however long a cause of lines lasts.
void SysLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Creates the log (and logs/) when missing, trims it when over 1 MB. When it
// can be neither made nor used (logs/ a file, a read-only root) it says so on
// standard error and the program runs on without a log.
void InitSysLog();

// The erase action of the admin page: deletes the log and starts a new one.
void EraseSysLogs();
// Copies the log to the mounted card as "/media/card/YMMDDHHm.QLS" in the
// background (nothing without a ready card).
void CopySysLogToSD();
