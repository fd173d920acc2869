// Placeholders for the flight instruments and autopilot until they are built.
#include "core/nvram.h"
#include "devices/navdata.h"
#include "instruments/autopilot.h"
#include "instruments/instruments.h"
#include "ui/screen.h"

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

// Autopilot: not present until the instruments are built.
AUTOPILOT_STATE G_Autopilot = {};
int32_t G_qxcuPort = -1;
void ApLoadSettings() {}
void ApAttitudeUpdate() {}
void ApNavUpdate() {}
void ApVerticalStep() {}
void ApRollCommand() {}
void SetApLateralMode(int32_t, int32_t) {}
void SetApVerticalMode(int32_t, int32_t) {}
int TruTrakFindPort() { return 0; }
void TruTrakWatchdog() {}
void QXCU_KeepAlive(int32_t) {}
void SendAllBugs() {}
void SendNavSelections() {}

// Flight instruments: the heading-bug bit at boot, the CDI scale; nothing drawn yet.
FPM_STATE G_fpm = {};
void SetHdgBugOn() { G_Nav.flags = static_cast<uint16_t>(G_Nav.flags | 0x10); }
void CalcWind() {}
int32_t GetCdiFullScale(int32_t phase) { return phase == 1 ? 100 : phase == 2 ? 30 : 200; }
void DrawRoundGauges() {}
void DrawTapePfd() {}

// EFIS region: its frame only.
void BuildEfisRegion() { DrawRegionFrame(&G_efisRegion); }
