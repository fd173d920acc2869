// The CO monitor record's freshness: the hold count that clears the record a
// few seconds after its data stops, the items of a local monitor that go
// stale one by one, and the local record's broadcast to the other display.
#include <cstdint>

#include "core/netlink.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"

namespace {

constexpr uint32_t kItemStaleTicks = 0x50000;  // 10 s
constexpr uint32_t kBroadcastTicks = 0x4000;   // 0.5 s
constexpr int32_t kBioItem = 23;               // the record's link item

uint32_t g_lastBroadcast = 0;

}  // namespace

void UpdateBioTimeouts() {
    if (G_BioRemoteHold == 0) return;
    if (--G_BioRemoteHold == 0) {
        G_Bio = BIO_RECORD{};
        return;
    }
    if (G_BioSource != 1) return;
    const uint32_t now = GetNowTicks();
    // bioItems bits 1 to 6: CP, CT, CO, SN, SW, H.
    const uint32_t ticks[6] = {G_Bio.cpTick, G_Bio.ctTick, G_Bio.coTick, G_Bio.snTick, G_Bio.swTick, G_Bio.hTick};
    for (int i = 0; i < 6; ++i) {
        if (now - ticks[i] <= kItemStaleTicks) continue;
        G_Bio.bioItems = static_cast<uint8_t>(G_Bio.bioItems & ~(1u << (i + 1)));
        if (i == 2) G_Bio.bioAlarms = static_cast<uint8_t>(G_Bio.bioAlarms & ~kBioAlarmCoNormal);
    }
    if (now - g_lastBroadcast >= kBroadcastTicks) {
        g_lastBroadcast = now;
        QXS_fileBroadcast(kBioItem);
    }
}
