#include "attitude/ahrs.h"
#include "core/netlink.h"

void AhrsAlignSecond() {
    if (G_modules[MOD_AHRS].netMode != NET_RCV) G_Ahrs.alignProgress = static_cast<uint16_t>(G_Ahrs.alignProgress + 1);
}
