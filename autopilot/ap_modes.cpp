// The autopilot's mode bytes and their two state machines, the mode prompts,
// the modes asked by the layers below, the GPS source lookups, and the bug
// synchronisation. Every change is saved at once and told to the other
// displays.
#include <cstdlib>

#include "autopilot/ap_control.h"
#include "autopilot/ap_math.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "netevent/netevent.h"
#include "panel/buttons.h"
#include "records/ahrs.h"
#include "records/airdata.h"
#include "records/engine_values.h"
#include "ui/softkeys.h"

// Keeps the lateral and vertical mode bytes in the settings record, where the guidance picks them
// up, and gives the bugs their synchronised values. Requests from keys, other displays and lower
// layers go through the two setters, which may refuse or replace what was asked; the confirmed
// prompts write the bytes directly after turning on the flag the mode needs. The lateral setter
// has to run before the vertical one, because the vertical mode depends on the lateral byte. A
// mode number indexes this table: 0 to 3 are lateral, 0 and 4 to 7 vertical.
const char G_apModeNames[8][16] = {"OFFLINE", "HDGBUG", "HNAV", "HARM", "ALTBUG", "VNAV", "VARM", "VFPL"};

namespace {

// Both bits lie in the low byte, so they fit the 8-bit copy in the settings record.
constexpr uint16_t kHdgOn = 0x10, kAltOn = 0x20;
constexpr int32_t kBugAltMin = -1000, kBugAltMax = 25000;

bool FlagOn(uint16_t bit) { return (G_Nav.flags & bit) != 0; }
// A G_Nav flag turned on, with its copy in the settings record.
void TurnOn(uint16_t bit) {
    G_Nav.flags = static_cast<uint16_t>(G_Nav.flags | bit);
    G_NVRam.navFlags = static_cast<uint8_t>(G_NVRam.navFlags | bit);
}
// The vertical controller's pitch target back to the present pitch (while it guides).
void PitchReset() {
    AP_VERTICAL& v = G_Autopilot.vert;
    if (v.vertEngaged != 0) v.pitchTarget = static_cast<float>(v.curPitch);
}
const NAV_SOURCE* Source(int32_t index) { return index >= 0 && index <= 4 ? NavSource(index) : nullptr; }

// The whole-ft bug for an altitude: the nearest multiple of 50 (a remainder of
// exactly 25 stays down toward zero), within the bug range.
int32_t AltitudeBugOf(int32_t feet) {
    // 1230 truncates to 1200, and the remainder of 30 moves it to 1250; 1225 stays at 1200, and
    // -1230 becomes -1250. The 64-bit value leaves room for the step near the int32 limits.
    int64_t q = feet / 50 * 50;
    if (q != feet && std::llabs(static_cast<int64_t>(feet) - q) > 25) q += q < feet ? 50 : -50;
    return ap::Sat(q, kBugAltMin, kBugAltMax);
}

void SaveAndSend(int32_t code, int32_t value) {
    WriteNVRam(1);
    SendEvent(code, value, 0, 0, 0, 0);
}

// The common end of the four prompt actions.
void ConfirmedMode() {
    // The caller must have set the mode byte and flag already, since they are saved and sent from
    // here. Only the vertical tick is stamped; the lateral prompts stamp their own.
    G_Autopilot.vert.modeChangeTick = GetNowTicks();
    WriteNVRam(1);
    SendEvent(NET_EV_AP_MODES, G_NVRam.apLatMode, G_NVRam.apVertMode, 0, 0, PrimaryApply());
    UpdateSoftkeys();
    G_softkeyRefresh = 1;
    G_keyEvent = 0;
}

}  // namespace

// With setFlag the mode itself is asked for; without it, mode is the present one and the next in
// the cycle is taken. With the heading bug on the cycle runs 0, 1, 3, 2, 0; with it off, 0, 2, 0.
void SetApLateralMode(int32_t mode, int32_t setFlag) {
    const bool hdgOn = FlagOn(kHdgOn);
    int32_t next = G_NVRam.apLatMode;
    if (setFlag != 0) {
        switch (mode) {
        case 0: next = 0; break;
        // Modes 1 and 3 need the heading bug; without it the present mode stays.
        case 1: if (hdgOn) next = 1; break;
        case 2: next = 2; break;
        case 3: if (hdgOn) next = 3; break;
        default: break;
        }
    } else {
        switch (mode) {
        case 0: next = hdgOn ? 1 : 2; break;
        case 1: next = hdgOn ? 3 : 2; break;
        case 3: next = 2; break;
        default: next = 0; break;
        }
    }
    G_NVRam.apLatMode = static_cast<uint8_t>(next);
    const uint32_t now = GetNowTicks();
    // Starts the 2 s in which the guidance neither follows nor overwrites the byte, even when the
    // mode did not change.
    G_Autopilot.lat.latModeTick = now;
    G_Autopilot.vert.modeChangeTick = now;
    WriteNVRam(1);
    G_softkeyRefresh = 1;
}

// Works like the lateral setter, but first requires the altitude bug and a lateral mode other than
// 0; failing either, any request ends in 0. The cycle runs 0, 4, 6, then 7 if available, then 0.
void SetApVerticalMode(int32_t mode, int32_t setFlag) {
    int32_t next = G_NVRam.apVertMode;
    bool pitchReset = false;
    if (!FlagOn(kAltOn) || G_NVRam.apLatMode == 0) {
        next = 0;
    } else if (setFlag != 0) {
        switch (mode) {
        case 0: next = 0; break;
        case 4: next = 4; pitchReset = true; break;
        case 5: case 6: case 7: next = mode; break;
        default: break;
        }
    } else {
        switch (mode) {
        case 0: next = 4; pitchReset = true; break;
        case 4: next = 6; break;
        case 6:
            // Mode 7 is offered only with a valid vertical plan and the lateral mode on 2;
            // otherwise the cycle closes at 0.
            if (FltPlanVnavValid() != 0 && G_NVRam.apLatMode == 2) {
                next = 7;
                pitchReset = true;
            } else {
                next = 0;
            }
            break;
        default: next = 0; break;
        }
    }
    G_NVRam.apVertMode = static_cast<uint8_t>(next);
    if (pitchReset) PitchReset();
    G_Autopilot.vert.modeChangeTick = GetNowTicks();
    WriteNVRam(1);
}

void ApTakeModeRequest() {
    AP_REQUESTS& r = G_apRequests;
    if (r.modesAsked == 0) return;
    // Cleared before the modes are applied, so one request is carried out once.
    r.modesAsked = 0;
    // Lateral first: the vertical setter tests the lateral byte this call has just stored.
    SetApLateralMode(r.latMode, 1);
    SetApVerticalMode(r.vertMode, 1);
}

void SetApModesAction(const int32_t* args, int32_t count) {
    if (args != nullptr && count >= 2) {
        SetApLateralMode(args[0], 1);
        SetApVerticalMode(args[1], 1);
        if (G_qxcuPort != -1) QXCU_SendModes();
    }
    // Sends the bytes as they now stand, not the arguments, since the setters may have refused
    // them. Without arguments the call just announces the present modes.
    SendNavSelectionChange(NET_EV_AP_MODES, G_NVRam.apLatMode, G_NVRam.apVertMode);
}

void ApConfirmVarm(const int32_t*, int32_t) {
    G_NVRam.apVertMode = 6;
    // Without this flag the next SetApVerticalMode call would drop the mode to 0.
    TurnOn(kAltOn);
    PitchReset();
    ConfirmedMode();
}
void ApConfirmAltHold(const int32_t*, int32_t) {
    G_NVRam.apVertMode = 4;
    TurnOn(kAltOn);
    PitchReset();
    ConfirmedMode();
}
void ApConfirmHarm(const int32_t*, int32_t) {
    G_NVRam.apLatMode = 3;
    TurnOn(kHdgOn);
    // Stamped here because ConfirmedMode leaves the lateral tick alone, and the guidance would
    // otherwise skip the 2 s wait.
    G_Autopilot.lat.latModeTick = GetNowTicks();
    ConfirmedMode();
}
void ApConfirmHdg(const int32_t*, int32_t) {
    G_NVRam.apLatMode = 1;
    TurnOn(kHdgOn);
    G_Autopilot.lat.latModeTick = GetNowTicks();
    ConfirmedMode();
}

// Tries the other three sources in turn and the starting one last: from 3 the order is 0, 1, 2, 3.
// If none qualifies, index comes back unchanged, even when it was outside 0 to 3.
int32_t NextGpsSource(int32_t index) {
    const int32_t base = (index % 4 + 4) % 4;
    for (int32_t n = 1; n <= 4; ++n) {
        const NAV_SOURCE* s = NavSource((base + n) % 4);
        switch (s->nameIdx) {
        case 0: case 1: case 3: case 4: case 6: case 7: case 9:
            if (s->present != 0) return (base + n) % 4;
            break;
        default: break;
        }
    }
    return index;
}

// Each pair of name indices shares one number. Index 9, which NextGpsSource accepts, has none and
// gives 0, as does a source out of range.
int32_t GetGpsSourceNumber(int32_t index) {
    const NAV_SOURCE* s = Source(index);
    if (s == nullptr) return 0;
    switch (s->nameIdx) {
    case 0: case 1: return 1;
    case 3: case 4: return 2;
    case 6: case 7: return 3;
    default: return 0;
    }
}

int32_t ApHeadingBugOf(int32_t headingTenths) {
    const int32_t h = (headingTenths % 3600 + 3600) % 3600;
    // Rounds to the nearest degree, halves up: 3594 gives 359, while 3597 gives 360, which is
    // folded to 0.
    const int32_t bug = (h + 5) / 10;
    return bug == 360 ? 0 : bug;
}

void SyncHdgBug() {
    // G_Ahrs.heading already carries the heading adjustment.
    const int32_t bug = ApHeadingBugOf(G_Ahrs.heading);
    G_Nav.hdgBug = bug;
    G_NVRam.hdgBug = static_cast<int16_t>(bug);
    SaveAndSend(NET_EV_HDG_BUG, bug);
}

// The altitude, minimums and speed bugs are synchronised only to valid air
// data: a bug set and saved from them would carry a value nobody measured.
void SyncAltBug() {
    if (!AirDataValid()) return;
    const int32_t bug = AltitudeBugOf(G_AirData.altitude);
    G_Nav.altBug = bug;
    // The bug range of -1000 to 25000 fits int16_t, so the cast loses nothing.
    G_NVRam.altBug = static_cast<int16_t>(bug);
    SaveAndSend(NET_EV_ALT_BUG, bug);
}

void SyncMinsBug() {
    if (!AirDataValid()) return;
    const int32_t bug = AltitudeBugOf(G_AirData.altitude);
    G_Nav.minsBug = bug;
    G_NVRam.minsBug = static_cast<int16_t>(bug);
    SaveAndSend(NET_EV_MINIMUMS, bug);
}

void SyncSpdBug() {
    if (!AirDataValid()) return;
    // Tenths of a knot to the nearest 5 kt, halves away from zero.
    const int64_t tenths = G_AirData.ias;
    // 1225 tenths give 1250 / 50 = 25 steps, or 125 kt; 1224 give 24 steps, or 120 kt. A negative
    // speed ends at 0 through the limit below.
    const int64_t steps = (tenths >= 0 ? tenths + 25 : tenths - 25) / 50;
    const int32_t bug = ap::Sat(steps * 5, 0, 500);
    G_Nav.spdBug = bug;
    G_NVRam.spdBug = static_cast<int16_t>(bug);
    SaveAndSend(NET_EV_SPD_BUG, bug);
}

void SendAllBugs() {
    SendEvent(NET_EV_BARO, G_AirData.baro);
    SendEvent(NET_EV_HDG_BUG, G_Nav.hdgBug);
    SendEvent(NET_EV_ALT_BUG, G_Nav.altBug);
    SendEvent(NET_EV_MINIMUMS, G_Nav.minsBug);
    SendEvent(NET_EV_SPD_BUG, G_Nav.spdBug);
    SendEvent(NET_EV_VS_BUG, G_NVRam.vsBug);
    int32_t* level = nullptr;
    GetDimLevel(&level);
    // Without a level only the dim event is left out; the bugs have already been sent.
    if (level == nullptr) return;
    *level = ap::Sat(*level, 0, 1000);
    // The level of 0 to 1000 goes out as a whole percentage, cut downward: 755 is sent as 75.
    SendEvent(NET_EV_DIM, *level * 100 / 1000);
}

// Rounds in the unit the altimeter shows but returns feet either way. With metres and a step of
// 20, 5000 ft is 1524 m, rounds to 1520 m and returns 4987 ft.
int32_t RoundAltitudeStep(int32_t feet, int32_t feetStep, int32_t metreStep) {
    const auto toStep = [](double x, int32_t step) -> int64_t {
        // A step of 0 or less would divide by zero or turn the sign, so it means rounding to whole
        // units.
        if (step <= 0) return std::llround(x);
        return std::llround(x / step) * step;
    };
    if ((G_instLimits[ALTITUDE].UNITS & 1) == 0) return ap::Sat(toStep(feet, feetStep), INT32_MIN, INT32_MAX);
    const int64_t metres = toStep(feet * 0.3048, metreStep);
    return ap::Round(static_cast<double>(metres) * 3.28084, INT32_MIN, INT32_MAX);
}

int32_t RoundAltitude(int32_t feet) { return RoundAltitudeStep(feet, 100, 20); }
