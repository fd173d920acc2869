// Command queue to the command runner.
#include "core/cmdqueue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/files.h"
#include "core/log_sites.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/net.h"

namespace {
char g_lines[kExecQueueLines][kExecLineSize];
int g_put = 0;
int g_get = 0;
int g_sent = 0;        // a queued line was sent and its process is not known to have ended
int g_pid = -1;        // process of the last queued line: -1 at start, 0 ended
uint32_t g_sentTick = 0;

int OpenRunner(FileReadFn callback) {
    return FileOpenSocket(PlatformLocalHost(), PlatformPort(kExecRunnerPort), kSlotExec, kFileTcp | kFileNonblock,
                          callback);
}

int SendLine(const char* line) {
    int len = static_cast<int>(strlen(line));
    return FileSendTo(kSlotExec, PlatformLocalHost(), line, static_cast<size_t>(len)) == len;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next word of text[pos..end): its start and length; false when none.
bool NextWord(const char* text, int end, int* pos, const char** word, int* len) {
    while (*pos < end && IsBlank(text[*pos])) ++*pos;
    if (*pos >= end) return false;
    *word = text + *pos;
    int start = *pos;
    while (*pos < end && !IsBlank(text[*pos])) ++*pos;
    *len = *pos - start;
    return true;
}

bool WordIs(const char* word, int len, const char* text) {
    return len == static_cast<int>(strlen(text)) && memcmp(word, text, static_cast<size_t>(len)) == 0;
}

// One reply line of the runner.
void ParseReplyLine(const char* line, int end) {
    int pos = 0;
    const char* w1;
    const char* w2;
    int n1, n2;
    if (!NextWord(line, end, &pos, &w1, &n1) || !WordIs(w1, n1, "QXEXEC")) return;
    if (!NextWord(line, end, &pos, &w2, &n2)) return;
    if (WordIs(w2, n2, "PID")) {
        const char* w3;
        int n3;
        if (!NextWord(line, end, &pos, &w3, &n3) || n3 > 10) return;
        char digits[12];
        memcpy(digits, w3, static_cast<size_t>(n3));
        digits[n3] = '\0';
        char* stop = nullptr;
        long pid = strtol(digits, &stop, 10);
        if (stop == digits || *stop != '\0' || pid <= 0 || pid > 0x7FFFFFFF) return;
        g_pid = static_cast<int>(pid);
    } else if (WordIs(w2, n2, "EXIT")) {
        FileClose(kSlotExec);
    } else if (WordIs(w2, n2, "ERROR")) {
        SysLog("ERROR: %.*s\n", end, line);
        // The runner did not start the command: nothing to wait for.
        if (g_pid <= 0) g_sent = 0;
    }
}
}  // namespace

void ExecQueueInit() {
    memset(g_lines, 0, sizeof g_lines);
    g_put = 0;
    g_get = 0;
    g_sent = 0;
    g_pid = -1;
    g_sentTick = 0;
}

int ExecQueueFull() { return (g_put + 1) % kExecQueueLines == g_get ? 1 : 0; }
int ExecQueueEmpty() { return g_put == g_get ? 1 : 0; }

int ExecRun(const char* command, int length, int queued) {
    if (command == nullptr || length <= 0) return -1;
    if (queued) {
        if (ExecQueueFull()) {
            if (LogSiteDue(kLogSiteExecQueueFull)) SysLog("WARNING: Exec Queue Full\n");
            return -1;
        }
        snprintf(g_lines[g_put], kExecLineSize, "QXEXEC %d /bin/nice nice %.*s\n", static_cast<int>(getpid()),
                 length, command);
        g_put = (g_put + 1) % kExecQueueLines;
        return ExecSendNext();
    }
    char line[kExecLineSize];
    snprintf(line, sizeof line, "QXEXEC %d %.*s\n", static_cast<int>(getpid()), length, command);
    // This replaces any connection still open in the slot, a queued one's too.
    if (OpenRunner(nullptr) && SendLine(line)) return 1;
    SysLog("WARNING: Unable to run %s", line);
    return 0;
}

int ExecSendNext() {
    if (ExecQueueEmpty() || ExecIsRunning()) return 0;
    if (!OpenRunner(ExecParseReply) || !SendLine(g_lines[g_get])) return 0;  // tried again next time
    g_sent = 1;
    g_sentTick = GetNowTicks();
    g_get = (g_get + 1) % kExecQueueLines;
    return 1;
}

int ExecIsRunning() {
    if (g_pid <= 0) {
        // A runner that never answers must not hold the queue for the rest of the run.
        if (g_sent && TicksSince(GetNowTicks(), g_sentTick) > kExecAnswerTicks) {
            SysLog("WARNING: Exec no answer from the command runner, going on\n");
            g_sent = 0;
        }
        return g_sent;
    }
    char proc[32];
    snprintf(proc, sizeof proc, "/proc/%d", g_pid);
    if (FileExists(proc)) return 1;
    g_pid = 0;
    g_sent = 0;
    return 0;
}

void ExecParseReply(const uint8_t* data, int length) {
    if (data == nullptr || length <= 0) return;
    const char* text = reinterpret_cast<const char*>(data);
    // Replies that arrive together in one chunk are read line by line.
    int start = 0;
    while (start < length) {
        const void* nl = memchr(text + start, '\n', static_cast<size_t>(length - start));
        int end = nl ? static_cast<int>(static_cast<const char*>(nl) - text) : length;
        ParseReplyLine(text + start, end - start);
        start = end + 1;
    }
}
