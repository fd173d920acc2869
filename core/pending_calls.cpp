// The record of calls into subsystems that are not built yet.
#include "core/pending_calls.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kCalls = 128;
constexpr int kCallText = 96;

char g_calls[kCalls][kCallText];
uint32_t g_total = 0;  // calls noted since the last clear (stops at INT32_MAX)
uint32_t g_next = 0;   // slot of the next call
int Kept() { return g_total < kCalls ? static_cast<int>(g_total) : kCalls; }

}  // namespace

void NotePendingCall(const char* fmt, ...) {
    char* slot = g_calls[g_next];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(slot, kCallText, fmt, ap);
    va_end(ap);
    g_next = (g_next + 1) % kCalls;
    if (g_total < INT32_MAX) ++g_total;
}

int PendingCallCount() { return static_cast<int>(g_total); }

const char* PendingCallAt(int i) {
    const int kept = Kept();
    if (i < 0 || i >= kept) return "";
    const uint32_t first = (g_next + kCalls - static_cast<uint32_t>(kept)) % kCalls;
    return g_calls[(first + static_cast<uint32_t>(i)) % kCalls];
}

void ClearPendingCalls() { g_total = g_next = 0; }

int PendingCallMade(const char* text) {
    const int kept = Kept();
    for (int i = 0; i < kept; ++i)
        if (std::strcmp(PendingCallAt(i), text) == 0) return 1;
    return 0;
}
