#include "core/log_sites.h"

#include <atomic>

namespace {
constexpr bool TableInSiteOrder() {
    for (int i = 0; i < kLogSiteCount; ++i)
        if (kLogSiteLimits[i].site != i) return false;
    return true;
}
static_assert(TableInSiteOrder(), "kLogSiteLimits lists every site once, in the order of LogSite");

std::atomic<uint32_t> g_logged[kLogSiteCount];
}  // namespace

int LogSiteDue(LogSite site) {
    if (site >= kLogSiteCount) return 0;
    std::atomic<uint32_t>& n = g_logged[site];
    uint32_t seen = n.load(std::memory_order_relaxed);
    while (seen < kLogSiteLimits[site].limit) {
        if (n.compare_exchange_weak(seen, seen + 1, std::memory_order_relaxed)) return 1;
    }
    return 0;
}

uint32_t LogSiteCount(LogSite site) {
    return site < kLogSiteCount ? g_logged[site].load(std::memory_order_relaxed) : 0;
}

void ResetLogSites() {
    for (auto& n : g_logged) n.store(0, std::memory_order_relaxed);
}
