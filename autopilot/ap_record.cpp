// The autopilot record's reset and the controllers' gains.
#include <cstddef>

#include "autopilot/ap_control.h"
#include "core/nvram.h"

// Returns the autopilot record, pending requests and serial link to their starting state, and
// loads controller gains from the settings. The reset also clears the gains, so ApApplyGains has
// to run again for each controller before it can steer.
void ResetAutopilotState() {
    G_Autopilot = {};
    G_Autopilot.apPort = 5;
    G_apRequests = {};
    ResetTruTrakLinkState();
}

AP_PID* ApControllerPid(int32_t controller) {
    AUTOPILOT& ap = G_Autopilot;
    switch (controller) {
    case 0: return &ap.lat.pid;
    case 1: return &ap.vert.altPid;
    case 2: return &ap.vert.vsPid;
    case 3: return &ap.vert.gpPid;
    case 4: return &ap.vert.pitchPid;
    default: return nullptr;
    }
}

void ApApplyGains(int32_t controller) {
    AP_PID* pid = ApControllerPid(controller);
    if (pid == nullptr) return;
    const auto word = [controller](int term) {
        return static_cast<float>(G_NVRam.apGains[ApGainIndex(controller, term)]);
    };
    pid->kP = word(1) * 0.001f;
    pid->kI = word(2) * 0.001f;
    pid->kD = word(3) * 0.001f;
    pid->iMax = word(0);
    pid->iMin = -word(0);
    // The third gain word serves twice for controller 0: 200 gives kD 0.2 and locGain 0.9.
    if (controller == 0) G_Autopilot.lat.locGain = static_cast<float>(word(3) * 0.001 * 4.5);
    if (controller == 3) G_Autopilot.vert.gsGain = word(3) * 0.001f;
}
