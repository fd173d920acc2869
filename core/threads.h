// Thread table: every thread of the programs is started through a fixed thread
// id (0..66) naming one slot of G_threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

constexpr int kThreadCount = 67;

enum ThreadId : uint32_t {
    THREAD_NOW_TIMER = 28,
    THREAD_XFER_SRV = 29,
    THREAD_XFER_REQ = 30,
    THREAD_EXEC_CMD0 = 32,
    THREAD_XMWX_SERV = 52,
    THREAD_ADSB_SERV = 53,
    THREAD_FILE_COPY = 54,
    THREAD_SCREEN_SHOT = 55,
};

struct THREAD_SLOT;
using ThreadEntry = void* (*)(THREAD_SLOT* slot);

struct THREAD_SLOT {
    pthread_t handle;               // 0 when nothing was started or the slot was found dead
    uint32_t id;                    // the slot's own index
    std::atomic<int32_t> running;   // 1 while the body declares itself running
    void* data;                     // the data pointer given to StartThread
    // Kept by the table itself: the body to call, and whether the thread still
    // exists (cleared by the thread on its way out, so no probe of a handle
    // that may already be gone is needed).
    ThreadEntry entry;
    std::atomic<int32_t> alive;
};

extern THREAD_SLOT G_threads[kThreadCount];
extern const char G_threadNames[kThreadCount][32];

// Starts entry as a new thread in the slot of id; 0 on success, -1 on failure.
// Stack sizes below 32768 bytes (0, -1 ...) give 32768.
int StartThread(uint32_t id, ThreadEntry entry, void* data, int stackSize);
int SetThreadRunning(THREAD_SLOT* slot);
int ClearThreadRunning(THREAD_SLOT* slot);
// 1 while the slot's thread declares itself running or still exists.
int IsThreadRunning(uint32_t id);
// The stack size a request gives (tests).
size_t ThreadStackSize(int requested);
