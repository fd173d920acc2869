// The simulated attitude of system mode 4: wings level, nose on the horizon,
// heading on the GPS track, so that the instruments and synthetic vision run
// without an AHRS.
#include <cmath>

#include "attitude/ahrs_drivers.h"
#include "core/netlink.h"
#include "records/flightdata.h"

void SetSimAttitude() {
    G_Ahrs.roll = 0;
    G_Ahrs.pitch = 0;
    // Tenths of a degree, halves away from zero; a track that is not a
    // number gives north.
    const double t = static_cast<double>(G_FlightData.gpsTrack) * 10.0;
    const double r = t >= 0 ? std::floor(t + 0.5) : std::ceil(t - 0.5);
    G_Ahrs.heading = r > -2e9 && r < 2e9 ? static_cast<int32_t>(r) : 0;
    G_Ahrs.validCount = 40;
    G_Ahrs.loadFactor = 100;
    if (G_NetLinkOn && G_modules[MOD_AHRS].netMode == NET_TXD) QXS_fileBroadcast(kNetItemAhrs);
}
