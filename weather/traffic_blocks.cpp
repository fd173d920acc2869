// The traffic blocks of the three sources and the choice of the one to show.
#include <cstring>

#include "core/tick.h"
#include "weather/traffic.h"

TRAFFIC_BLOCK G_trafficTis;
TRAFFIC_BLOCK G_trafficAdsb;
TRAFFIC_BLOCK G_trafficTcas;
ADSB_CALLSIGNS G_adsbCallsigns;

void ResetTrafficBlocks() {
    G_trafficTis = TRAFFIC_BLOCK{};
    G_trafficAdsb = TRAFFIC_BLOCK{};
    G_trafficTcas = TRAFFIC_BLOCK{};
    G_adsbCallsigns = ADSB_CALLSIGNS{};
}

bool Traffic_BlockFresh(const TRAFFIC_BLOCK* block) {
    return block != nullptr && GetNowTicks() - block->time < kTrafficFreshTicks;
}

TRAFFIC_BLOCK* Traffic_FreshestBlock() {
    TRAFFIC_BLOCK* const order[3] = {&G_trafficTcas, &G_trafficAdsb, &G_trafficTis};
    TRAFFIC_BLOCK* firstFresh = nullptr;
    for (TRAFFIC_BLOCK* b : order) {
        if (!Traffic_BlockFresh(b)) continue;
        if (b->count != 0) return b;
        if (firstFresh == nullptr) firstFresh = b;
    }
    return firstFresh;
}

int Traffic_BlockUsable(TRAFFIC_BLOCK* block) {
    if (block == nullptr) return 0;
    const uint32_t age = GetNowTicks() - block->time;
    if (age > kTrafficClearTicks) {
        Traffic_ClearBlock(block);
        return 0;
    }
    if (age < kTrafficFreshTicks) return block->status1 == 3 && block->status2 >= 6 ? 0 : 1;
    return 0;
}

void Traffic_ClearBlock(TRAFFIC_BLOCK* block) {
    if (block == nullptr) return;
    std::memset(block, 0, sizeof *block);
    block->time = GetNowTicks();
}
