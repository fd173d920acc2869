#include "core/threads.h"

#include <cstring>

#include "core/syslog.h"

THREAD_SLOT G_threads[kThreadCount];

const char G_threadNames[kThreadCount][32] = {
    "THREAD_NET_AIR", "THREAD_NET_AHRS", "THREAD_NET_AOA", "THREAD_NET_ENG",
    "THREAD_NET_NAVSRC1", "THREAD_NET_NAVSRC2", "THREAD_NET_NAVSRC3", "THREAD_NET_MAP",
    "THREAD_NET_TRAFFIC", "THREAD_NET_SYSTEM", "THREAD_NET_WX", "THREAD_NET_VPX",
    "THREAD_NET_ADSB", "THREAD_NET_SPARE1", "THREAD_NET_SPARE2", "THREAD_NET_SPARE3",
    "THREAD_SERIAL_RX0", "THREAD_SERIAL_RX1", "THREAD_SERIAL_RX2", "THREAD_SERIAL_RX3",
    "THREAD_SERIAL_RX4", "THREAD_SERIAL_RX5",
    "THREAD_SERIAL_TX0", "THREAD_SERIAL_TX1", "THREAD_SERIAL_TX2", "THREAD_SERIAL_TX3",
    "THREAD_SERIAL_TX4", "THREAD_SERIAL_TX5",
    "THREAD_NOW_TIMER", "THREAD_XFER_SRV", "THREAD_XFER_REQ", "THREAD_NXP_PARSER",
    "THREAD_EXEC_CMD0", "THREAD_EXEC_CMD1", "THREAD_EXEC_CMD2", "THREAD_EXEC_CMD3",
    "THREAD_EXEC_CMD4", "THREAD_EXEC_CMD5", "THREAD_EXEC_CMD6", "THREAD_EXEC_CMD7",
    "THREAD_EXEC_CMD8", "THREAD_EXEC_CMD9", "THREAD_EXEC_CMD10", "THREAD_EXEC_CMD11",
    "THREAD_EXEC_CMD12", "THREAD_EXEC_CMD13", "THREAD_EXEC_CMD14", "THREAD_EXEC_CMD15",
    "THREAD_EXEC_CMD16", "THREAD_EXEC_CMD17", "THREAD_EXEC_CMD18", "THREAD_EXEC_CMD19",
    "THREAD_XMWX_SERV", "THREAD_ADSB_SERV",
    "THREAD_FILE_COPY", "THREAD_SCREEN_SHOT", "THREAD_COPY_CHARTS", "THREAD_COPY_MAPS",
    "THREAD_BACKUP_FILES", "THREAD_RESTORE_FILES", "THREAD_BACKUP_SOUNDS", "THREAD_RESTORE_SOUNDS",
    "THREAD_INSTALL_NXP", "THREAD_INSTALL_UPDATE", "THREAD_FLIGHT_GUIDE", "THREAD_SECTIONAL_LOAD",
    "",
};

namespace {
constexpr size_t kMinStack = 32768;

void* Trampoline(void* arg) {
    auto* slot = static_cast<THREAD_SLOT*>(arg);
    void* result = slot->entry(slot);
    slot->alive.store(0, std::memory_order_release);
    return result;
}
}  // namespace

size_t ThreadStackSize(int requested) {
    return requested < static_cast<int>(kMinStack) ? kMinStack : static_cast<size_t>(requested);
}

int StartThread(uint32_t id, ThreadEntry entry, void* data, int stackSize) {
    if (id >= static_cast<uint32_t>(kThreadCount)) {
        SysLog("ERROR: Cannot Start Thread with invalid id:%d\n", static_cast<int>(id));
        return -1;
    }
    if (IsThreadRunning(id)) {
        SysLog("ERROR: %s already running\n", G_threadNames[id]);
        return -1;
    }
    THREAD_SLOT& slot = G_threads[id];
    slot.handle = 0;
    slot.id = id;
    slot.running.store(0);
    slot.data = data;
    slot.entry = entry;

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return -1;
    // Threads are never joined: they end by themselves and free their resources.
    if (pthread_attr_setstacksize(&attr, ThreadStackSize(stackSize)) != 0 ||
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0) {
        pthread_attr_destroy(&attr);
        return -1;
    }
    slot.alive.store(1, std::memory_order_release);
    pthread_t handle;
    if (pthread_create(&handle, &attr, Trampoline, &slot) != 0) {
        slot.alive.store(0);
        pthread_attr_destroy(&attr);
        return -1;
    }
    slot.handle = handle;
    pthread_attr_destroy(&attr);
    return 0;
}

int SetThreadRunning(THREAD_SLOT* slot) {
    if (slot != nullptr) slot->running.store(1);
    return 0;
}

int ClearThreadRunning(THREAD_SLOT* slot) {
    if (slot != nullptr) slot->running.store(0);
    return 0;
}

int IsThreadRunning(uint32_t id) {
    if (id >= static_cast<uint32_t>(kThreadCount)) return 0;
    THREAD_SLOT& slot = G_threads[id];
    if (slot.running.load() != 0) return 1;
    if (slot.handle != 0 && slot.alive.load(std::memory_order_acquire) != 0) return 1;
    slot.running.store(0);
    slot.handle = 0;
    return 0;
}
