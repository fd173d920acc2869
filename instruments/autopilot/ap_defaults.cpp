#include "core/nvram.h"
#include "instruments/autopilot/autopilot.h"

// The autopilot defaults of the settings record.
void ApSetDefaults() {
    static constexpr uint16_t kGains[20] = {
        50,  100, 0,   500,   // lateral: integrator range, P, I, D
        500, 5000, 0,  0,     // altitude hold
        10,  0,   0,   0,     // vertical-speed hold
        0,   0,   0,   3000,  // approach
        100, 400, 300, 500,   // pitch
    };
    G_NVRam.apVertMode = 6;
    G_NVRam.apLatMode = 3;
    G_NVRam.apMinSpd = 80;
    G_NVRam.apMaxSpd = 250;
    for (int i = 0; i < 20; ++i) G_NVRam.apGains[i] = kGains[i];
    G_NVRam.apInitDone = 1;
}
