// The vertical half of the autopilot: the internal vertical state that follows
// the vertical mode byte, the glide-path capture and its level-off at the
// minimums, the flight plan's VNAV path, and the vertical-speed and pitch
// commands.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "autopilot/ap_control.h"
#include "autopilot/ap_guidance.h"
#include "autopilot/ap_math.h"
#include "core/clock.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/sim_altitude.h"
#include "mapdata/flight_plans.h"
#include "records/airdata.h"
#include "records/flightdata.h"
#include "ui/softkeys.h"

namespace {

constexpr uint32_t kModeHoldTicks = 0x10000;  // 2 s after a pilot's request
constexpr uint32_t kPathHoldTicks = 0x28000;  // a lost glide path is held 5 s
constexpr uint32_t kLogTicks = 0x8000;
// About 67 ms at 32768 ticks a second, the rate that the 2 s and 5 s values above imply.
constexpr uint32_t kStepTicks = 2195;

// Shared by the logic pass, the control step and the state switch. It sits outside AP_VERTICAL and
// is cleared by ResetApVerticalSteps.
struct VERT_STEP_STATE {
    uint32_t stepTick;
    uint32_t logTick;
    int32_t lostPasses;  // passes without vertical guidance (limits the lost-path log)
};
VERT_STEP_STATE g_vs;

bool AltBugOn() { return (G_Nav.flags & 0x20) != 0; }

using ap::Round;
using ap::Trunc;
// -x that stays an int32 (INT32_MIN gives INT32_MAX).
int32_t Neg(int32_t x) { return x == INT32_MIN ? INT32_MAX : -x; }
// A NaN fails both comparisons and comes back unchanged, so it has to be filtered out beforehand.
double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }
// A controller output that is no number commands nothing.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Moves the vertical mode byte to m unless the pilot asked for a mode within 2 s.
void Follow(AP_VERTICAL& vert, uint8_t m) {
    // The unsigned difference stays right when the tick counter wraps.
    if (G_NVRam.apVertMode != m && GetNowTicks() - vert.modeChangeTick > kModeHoldTicks) {
        G_NVRam.apVertMode = m;
        G_softkeyRefresh = 1;
    }
}
// Clearing gpActive also ends the 5 s hold of a lost path, because ApVerticalLogic tests it first.
void ClearCaptures(AP_VERTICAL& vert) {
    vert.gpActive = 0;
    vert.gpCaptured = 0;
}

// A remaining error of more than 5 ft always commands at least 120 ft/min.
void FloorRule(AP_VERTICAL& vert, int64_t x) {
    // Only vsDemand is raised: an error of 20 ft with a controller output of 40 gives 120, while
    // vsDemandRaw stays 40. ApVerticalStep limits both to vsAllowed afterwards, so a smaller limit
    // still wins.
    if (x < -5 && vert.vsDemand > -120.0f) vert.vsDemand = -120.0f;
    if (x > 5 && vert.vsDemand < 120.0f) vert.vsDemand = 120.0f;
}

// The altitude bug, the minimums and VNAV all step this one controller, so whatever it remembers
// carries over from one law to the next.
float AltStep(AP_VERTICAL& vert, int64_t error) {
    return Finite(ApPidStep(&vert.altPid, static_cast<float>(error), 0.0f, 0.0f));
}

// A positive minsErr allows a climb up to vsLimit, otherwise a descent as far as descentRate.
// ApVerticalStep reads the direction from the sign of vsAllowed, so descentRate has to be negative
// for a descent.
void MinimumsHold(AP_VERTICAL& vert) {
    vert.vsAllowed = vert.minsErr > 0 ? vert.vsLimit : vert.descentRate;
    const float p = AltStep(vert, vert.minsErr);
    vert.vsDemand = vert.vsDemandRaw = p;
    FloorRule(vert, vert.minsErr);
}
void LevelAtMinimums(AP_VERTICAL& vert) {
    // Tested before the latch is set, so minsTick keeps the time of the first pass at the
    // minimums.
    if (vert.minsCapture == 0) vert.minsTick = GetNowTicks();
    vert.minsCapture = 1;
    MinimumsHold(vert);
}

void VnavLaw(AP_VERTICAL& vert) {
    const FLT_VNAV& v = FltPlanVnav();
    const int32_t required = v.requiredVs;  // packed: by value
    const int64_t e = static_cast<int64_t>(vert.vnavAlt) - vert.altitude;
    const double p = AltStep(vert, e);
    // The deviation scales the required rate. With vnavDev 50, required -500 and gain 1, q is -250
    // and a descent gets f = -250 - 500 = -750; with vnavDev -50, f is -250. The bound at 0 below
    // stops the correction from reversing the direction.
    const double q = static_cast<double>(vert.vnavDev) * required * 0.01 * Finite(vert.gsGain);
    const double req = required;
    const double f = e < 0 ? std::min(q - std::fabs(req), 0.0) : std::max(q + req, 0.0);
    // The smaller magnitude wins and a tie goes to the path. With f at -750, a controller output
    // of -900 flies the path, and -300 near the target altitude hands over to the controller for
    // the level-off.
    const bool takePath = required != 0 && std::llabs(static_cast<int64_t>(Trunc(p))) >= std::llabs(static_cast<int64_t>(Trunc(f)));
    vert.vsVnav = takePath ? Round(f) : Round(p);
    vert.vsAllowed = vert.vsVnav;
    // The cap takes its sign from the altitude error: a vsVnav of -750 with vsLimit 500 and the
    // target below becomes -500.
    if (std::llabs(static_cast<int64_t>(vert.vsVnav)) > std::llabs(static_cast<int64_t>(vert.vsLimit)))
        vert.vsAllowed = e <= 0 ? Neg(vert.vsLimit) : vert.vsLimit;
    vert.vsDemand = vert.vsDemandRaw = static_cast<float>(vert.vsAllowed);
    FloorRule(vert, e);
}

// A mode that can be flown follows it in the given internal state; one that
// cannot drops the guidance to off.
void EngageOrOff(AP_VERTICAL& vert, bool can, uint8_t mode, uint8_t state) {
    // State and engagement change at once, but Follow may leave the mode byte as it is for 2 s
    // after a pilot's request.
    Follow(vert, can ? mode : 0);
    vert.state = can ? state : 0;
    vert.vertEngaged = can ? 1 : 0;
}

}  // namespace

// ApVerticalLogic repeats its request on nearly every pass, so repeating one must do no harm.
// Request 6 is flown as state 4, the altitude bug, while the mode byte keeps showing 6.
void ApSetVerticalState(AP_VERTICAL* vertp, int32_t request) {
    AP_VERTICAL& vert = *vertp;
    const uint32_t now = GetNowTicks();
    const uint8_t before = vert.state;
    switch (request) {
        case 4:
            vert.minsCapture = 0;
            ClearCaptures(vert);
            vert.state = AltBugOn() ? 4 : 0;
            vert.vertEngaged = AltBugOn() ? 1 : 0;
            break;
        case 5:
            vert.state = 5;
            Follow(vert, 5);
            vert.vertEngaged = 1;
            vert.gpActive = 1;
            // Stamped on each request, so the 5 s hold counts from the last pass with good
            // guidance. minsCapture is left alone, or a level-off at the minimums would be undone
            // by the next pass.
            vert.gpTick = now;
            break;
        case 6:
            vert.minsCapture = 0;
            ClearCaptures(vert);
            EngageOrOff(vert, AltBugOn(), 6, 4);
            break;
        case 7:
            // minsCapture is kept here too; in this mode ApVerticalStep decides when to clear it.
            ClearCaptures(vert);
            EngageOrOff(vert, AltBugOn() && FltPlanVnavValid(), 7, 7);
            break;
        default:
            vert.minsCapture = 0;
            vert.vertEngaged = 0;
            vert.state = 0;
            ClearCaptures(vert);
            break;
    }
    if (vert.state != before) {
        // The new state starts from the present pitch instead of the old state's target.
        vert.pitchTarget = static_cast<float>(vert.curPitch);
        if (now - g_vs.logTick >= kLogTicks) {
            g_vs.logTick = now;
            SysLog("INFO: AP Vertical Mode switch from %s to %s @%s\n", ApModeName(vert.state), ApModeName(request),
                   GetTimeString(4));
        }
    }
}

void ApVerticalLogic(AP_VERTICAL* vertp) {
    AP_VERTICAL& vert = *vertp;
    const uint32_t now = GetNowTicks();
    // Until the 2 s are over the logic goes on with the previous vertModeFollow, so a pilot
    // stepping through modes does not engage each one on the way.
    if (now - vert.modeChangeTick > kModeHoldTicks) {
        if (G_NVRam.apLatMode == 0) G_NVRam.apVertMode = 0;
        vert.vertModeFollow = G_NVRam.apVertMode;
    }
    const int32_t crsSel = G_Nav.crsSel;
    // Source 4 has a record that can be read, but modes 6 and 7 capture a glide path only from
    // sources 0 to 3.
    const bool haveSrc = crsSel >= 0 && crsSel <= 3;
    const NAV_SOURCE* r = crsSel >= 0 && crsSel <= 4 ? NavSource(crsSel) : nullptr;
    const uint8_t part = r != nullptr ? r->activePart : 0;
    const uint32_t gpsFlags = r != nullptr ? r->gpsFlags : 0;
    const uint16_t navFlags = r != nullptr ? r->navFlags : 0;
    const bool latNav = G_Autopilot.lat.state == 2;
    const bool inTime = vert.gpActive && now - vert.gpTick < kPathHoldTicks;

    switch (vert.vertModeFollow) {
        case 4:
            ApSetVerticalState(&vert, 4);
            g_vs.lostPasses = 0;
            break;
        case 5:
            vert.state = 5;
            if (part == 1) {
                vert.navKind = 1;
                if (latNav && (gpsFlags & 0x05) == 0x05) {
                    vert.gpCaptured = 1;
                    ApSetVerticalState(&vert, 5);
                    g_vs.lostPasses = 0;
                } else if (inTime) {
                    // No request is made, so state 5 and its engagement stand. gpTick is not
                    // renewed either, so after 5 s the branch below falls back to the altitude
                    // bug.
                    ++g_vs.lostPasses;
                } else {
                    g_vs.lostPasses = 0;
                    ApSetVerticalState(&vert, 6);
                }
            } else if (part == 2) {
                vert.navKind = 2;
                vert.gpCaptured = 0;
                if (latNav && (navFlags & 0x41) == 0x41) {
                    ApSetVerticalState(&vert, 5);
                    g_vs.lostPasses = 0;
                } else if (inTime) {
                    // Logs the first four passes of a loss, counts 0 to 3.
                    if (g_vs.lostPasses < 4) SysLog("Lost VOR Vertical@%s\n", GetTimeString(4));
                    if (g_vs.lostPasses < INT32_MAX) ++g_vs.lostPasses;
                } else {
                    ApSetVerticalState(&vert, 6);
                    g_vs.lostPasses = 0;
                }
            } else {
                ApSetVerticalState(&vert, 6);
                g_vs.lostPasses = 0;
            }
            break;
        case 6:
        case 7: {
            g_vs.lostPasses = 0;
            // Capture waits until the deviation is small: 79 either way captures and 80 does not.
            // The other kind of source has its own limit of 4.
            const bool gps = part == 1 && (gpsFlags & 0x05) == 0x05 && std::llabs(vert.vdev) <= 79;
            const bool nav = part == 2 && (navFlags & 0x41) == 0x41 && std::llabs(vert.vdev) <= 4;
            // Without a capture the mode's own request is repeated, so losing the altitude bug or
            // the VNAV path drops the guidance to off.
            int32_t request = vert.vertModeFollow;
            if (haveSrc && latNav && (gps || nav)) {
                if (gps) vert.gpCaptured = 1;
                request = 5;
            }
            ApSetVerticalState(&vert, request);
            break;
        }
        default:
            ApSetVerticalState(&vert, 0);
            g_vs.lostPasses = 0;
            break;
    }
    // Without air data the mode stays and nothing is commanded until it returns.
    if (G_AirData.validCount <= 0) vert.vertEngaged = 0;
}

void ApVerticalStep() {
    const uint32_t now = GetNowTicks();
    if (now - g_vs.stepTick <= kStepTicks) return;
    g_vs.stepTick = now;
    AP_VERTICAL& vert = G_Autopilot.vert;
    if (G_AirData.validCount <= 0) {
        vert.vertEngaged = 0;
        vert.vsCmd = vert.vsCmdRaw = 0.0f;
    }
    if (vert.vertEngaged == 0) {
        vert.pitchTarget = 0.0f;
        vert.pitchCmd = 0;
        return;
    }

    const int64_t alt = vert.altitude;
    const int64_t minsBand = static_cast<int64_t>(vert.minsCopy) + 200;
    switch (vert.state) {
        case 5:
            // With minimums of 500 ft the path is flown at 701 ft and the level-off starts at 700.
            // Once latched, climbing back above the band does not resume the path.
            if (vert.minsCapture == 0 && alt > minsBand) {
                const double rate = vert.descentRate;
                // With a rate of -500 and gain 1, a vdev of 20 gives -400 and -20 gives -600. The
                // clamp below keeps the result from ever asking for a climb.
                double v = rate + Round(static_cast<double>(vert.vdev) * rate * -0.01 * Finite(vert.gsGain));
                v = Clamp(v, -1500.0, 0.0);
                vert.vsAllowed = static_cast<int32_t>(v);
                vert.vsDemand = vert.vsDemandRaw = static_cast<float>(v);
            } else {
                LevelAtMinimums(vert);
            }
            break;
        case 7:
            if (vert.vnavAlt <= vert.minsCopy && alt < minsBand) {
                LevelAtMinimums(vert);
            } else {
                // Exactly on the band edge the latch is left as it was.
                if (!(vert.vnavAlt <= vert.minsCopy && alt == minsBand)) vert.minsCapture = 0;
                VnavLaw(vert);
            }
            break;
        case 4: {
            const int32_t e = vert.altErr;
            vert.vsAllowed = e > 0 ? vert.vsLimit : Neg(vert.vsLimit);
            const float p = AltStep(vert, e);
            vert.vsDemand = vert.vsDemandRaw = p;
            FloorRule(vert, e);
            break;
        }
        default:
            vert.vsAllowed = 0;
            vert.vsDemand = vert.vsDemandRaw = 0.0f;
            break;
    }

    const float allowed = static_cast<float>(vert.vsAllowed);
    // The limit works on one side only: an allowed 500 cuts a demand of 800 to 500 but lets -100
    // through. Zero allows no vertical speed at all.
    if (vert.vsAllowed == 0) {
        vert.vsCmd = vert.vsCmdRaw = 0.0f;
    } else if (vert.vsAllowed > 0) {
        vert.vsCmd = std::min(allowed, Finite(vert.vsDemand));
        vert.vsCmdRaw = std::min(allowed, Finite(vert.vsDemandRaw));
    } else {
        vert.vsCmd = std::max(allowed, Finite(vert.vsDemand));
        vert.vsCmdRaw = std::max(allowed, Finite(vert.vsDemandRaw));
    }

    // The filter takes whole numbers, so the command goes in tenfold to keep one decimal; the 0.1
    // below undoes it.
    if (!vert.vsLowPass.valid) LowPassInit(&vert.vsLowPass, 8, 3, 0);
    else LowPassUpdate(&vert.vsLowPass, Round(static_cast<double>(vert.vsCmdRaw) * 10.0));

    const double cur = vert.curPitch;
    const double err = static_cast<double>(vert.vs) - vert.vsCmdRaw;
    vert.vsErr = static_cast<float>(err);
    // The target may lie at most 0.4 of the speed error from the present pitch: an error of 200
    // gives 80 either way. The band closes as the error shrinks.
    const double m = std::fabs(0.4 * err);
    vert.pitchMax = static_cast<float>(cur + 150);
    vert.pitchMin = static_cast<float>(cur - 150);
    vert.pitchHi = static_cast<float>(cur + m);
    vert.pitchLo = static_cast<float>(cur - m);
    double t = std::isfinite(vert.pitchTarget) ? vert.pitchTarget : cur;
    if (t > vert.pitchHi) {
        t = vert.pitchHi;
    } else if (t < vert.pitchLo) {
        t = vert.pitchLo;
    } else {
        const double k = Finite(vert.pitchPid.kD);
        const double lp = 0.1 * vert.vsLowPass.output;
        // Inside the band the target is nudged by the command's lead over its filtered value and
        // against the speed error. With a steady command, an error of 30 moves it by -2 times kD.
        t += k * (Clamp((vert.vsCmdRaw - lp) / 15.0, -10.0, 10.0) + Clamp(-err / 15.0, -3.0, 3.0));
    }
    t = Clamp(t, vert.pitchMin, vert.pitchMax);
    vert.pitchTarget = static_cast<float>(t);
    // Only the command is held to -1500..2000; pitchTarget keeps the wider value for the next
    // step.
    vert.pitchCmd = t > 2000.0 ? 2000 : Trunc(std::max(t, -1500.0));
}

int32_t ApVerticalColor(int32_t colour) {
    // These two values pass through unchanged; for any other the result depends on the state
    // alone.
    if (colour == 21 || colour == 2) return colour;
    const AP_VERTICAL& vert = G_Autopilot.vert;
    switch (vert.state) {
        case 5: {
            const int32_t crsSel = G_Nav.crsSel;
            const uint8_t part = crsSel >= 0 && crsSel <= 4 ? NavSource(crsSel)->activePart : 0;
            if (part != 1 && part != 2) return 21;
            if (!vert.vertEngaged) return 2;
            if (vert.minsCapture) return 22;
            return part == 1 ? 17 : 5;
        }
        case 7:
            if (!FltPlanVnavValid()) return 2;
            return vert.minsCapture ? 22 : 17;
        case 4: return AltBugOn() ? 14 : 21;
        default: return 21;
    }
}

void ResetApVerticalSteps() {
    // With stepTick at 0 the next step runs once the tick counter is past 2195.
    g_vs = VERT_STEP_STATE{};
    ResetSimGpsAltitude();
}
