// The lateral half of the autopilot: the internal lateral state that follows
// the lateral mode byte, the capture of an armed course, the course error and
// the roll command limited to the bank of a standard-rate turn.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "autopilot/ap_control.h"
#include "autopilot/ap_guidance.h"
#include "autopilot/ap_math.h"
#include "core/clock.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "records/ahrs.h"
#include "records/angles.h"
#include "records/flightdata.h"
#include "ui/softkeys.h"

// Bank of a 3-degree-per-second turn in tenths of a degree by true airspeed in
// whole knots: round(10 x atan(v x 0.514444 x 3 pi / 180 / 9.81) in degrees).
const uint16_t G_stdRateBank[kStdRateBankSize] = {
    0,   2,   3,   5,   6,   8,   9,   11,  13,  14,  16,  17,  19,  20,  22,  24,  25,  27,  28,  30,  31,  33,
    35,  36,  38,  39,  41,  42,  44,  46,  47,  49,  50,  52,  53,  55,  56,  58,  60,  61,  63,  64,  66,  67,
    69,  70,  72,  74,  75,  77,  78,  80,  81,  83,  84,  86,  87,  89,  90,  92,  94,  95,  97,  98,  100, 101,
    103, 104, 106, 107, 109, 110, 112, 113, 115, 116, 118, 119, 121, 122, 124, 125, 127, 128, 130, 131, 133, 134,
    136, 137, 139, 140, 142, 143, 145, 146, 148, 149, 151, 152, 154, 155, 156, 158, 159, 161, 162, 164, 165, 167,
    168, 170, 171, 172, 174, 175, 177, 178, 180, 181, 182, 184, 185, 187, 188, 189, 191, 192, 194, 195, 196, 198,
    199, 201, 202, 203, 205, 206, 208, 209, 210, 212, 213, 214, 216, 217, 218, 220, 221, 223, 224, 225, 227, 228,
    229, 231, 232, 233, 235, 236, 237, 238, 240, 241, 242, 244, 245, 246, 248, 249, 250, 252, 253, 254, 255, 257,
    258, 259, 260, 262, 263, 264, 266, 267, 268, 269, 271, 272, 273, 274, 276, 277, 278, 279, 280, 282, 283, 284,
    285, 287, 288, 289, 290, 291, 293, 294, 295, 296, 297, 299, 300, 301, 302, 303, 304, 306, 307, 308, 309, 310,
    311, 313, 314, 315, 316, 317, 318, 319, 320, 322, 323, 324, 325, 326, 327, 328, 329, 331, 332, 333, 334, 335,
    336, 337, 338, 339, 340, 341, 343, 344, 345,
};

namespace {

constexpr uint32_t kModeHoldTicks = 0x10000;  // the guidance leaves the mode byte alone 2 s after a request
constexpr uint32_t kNavHoldTicks = 0x28000;   // a lost GPS course is held 5 s
constexpr uint32_t kStepTicks = 2195;         // one roll command per 67 ms at most

uint32_t g_rollTick;  // the last roll command

// Tests the same 0x10 bit that the heading prompts turn on through TurnOn in the mode code.
bool HdgBugOn() { return (G_Nav.flags & 0x10) != 0; }

using ap::Round;
constexpr int32_t Limit(int64_t v, int32_t lo, int32_t hi) { return ap::Sat(v, lo, hi); }

// With ref, target and intercept all neutral the course error comes out as 0. The engaged and
// navActive flags are left to the caller.
void HeadingReset(AP_LATERAL& lat) {
    lat.rollSteerOn = 0;
    lat.ref = lat.target = lat.heading;
    lat.intercept = 0;
}
// Makes the present track both reference and target, so whatever goes into intercept afterwards is
// the whole error.
void TrackReset(AP_LATERAL& lat) { lat.ref = lat.target = lat.track; }

// The roll-steering offset of a GPS source: its command in tenths.
int32_t Intercept(int32_t deviation, float gain) { return Round(static_cast<double>(deviation) * gain); }

// A capture needs a course within 60 degrees of the track, the deviation
// inside 80 % and more than 25 kt over the ground.
bool CaptureWindow(const AP_LATERAL& lat) {
    // A NaN ground speed fails the comparison below, which keeps the window shut. The limits are
    // exact: 79 passes and 80 does not, 599 tenths pass and 600 do not.
    const double gs = G_FlightData.gpsSpeed;
    return std::llabs(lat.deviation) <= 79 && std::abs(AngleDiffTenths(lat.course, lat.track)) < 600 && gs > 25.0;
}

}  // namespace

// The range test keeps a mode byte from outside 0 to 7 from indexing past the eight names.
const char* ApModeName(int32_t mode) { return mode >= 0 && mode <= 7 ? G_apModeNames[mode] : "?"; }

// Turns a requested mode into state, engaged and navActive, and corrects the saved mode byte where
// the result differs from it. An unknown request changes nothing. Course, target and intercept for
// mode 2 are the caller's job.
void ApSetLateralState(AP_LATERAL* latp, int32_t request) {
    AP_LATERAL& lat = *latp;
    const uint32_t now = GetNowTicks();
    const uint8_t before = lat.state;
    switch (request) {
        case 0:
            lat.rollSteerOn = 0;
            lat.navActive = 0;
            lat.ref = lat.target = lat.heading;
            lat.engaged = 0;
            lat.state = 0;
            // SetApLateralMode stamps latModeTick, so a request less than 2 s old is not
            // overwritten here. The unsigned difference stays right when the tick counter wraps.
            if (G_NVRam.apLatMode != 0 && now - lat.latModeTick > kModeHoldTicks) {
                G_NVRam.apLatMode = 0;
                G_softkeyRefresh = 1;
            }
            break;
        case 1:
        // An armed course flies the heading bug just as mode 1 does, until the capture in
        // ApLateralGuidance asks for mode 2.
        case 3:
            lat.rollSteerOn = 0;
            lat.navActive = 0;
            if (HdgBugOn()) {
                lat.state = 1;
                lat.engaged = 1;
            } else {
                // Without the bug there is nothing to steer to. The mode byte is kept, so turning
                // the bug on engages at a later pass.
                lat.ref = lat.target = lat.heading;
                lat.engaged = 0;
                lat.state = 0;
            }
            break;
        case 2:
            lat.state = 2;
            lat.engaged = 1;
            lat.navActive = 1;
            // Each pass with a usable course restamps this, and the 5 s hold after a loss is
            // counted from the last stamp.
            lat.navTick = now;
            // After a capture this moves the byte from 3 to 2, so the next pass follows the course
            // branch instead of arming again.
            if (G_NVRam.apLatMode != 2 && now - lat.latModeTick > kModeHoldTicks) {
                G_NVRam.apLatMode = 2;
                G_softkeyRefresh = 1;
            }
            break;
        default: return;
    }
    if (lat.state != before)
        SysLog("INFO: AP Lateral Mode switch from %s to %s @%s\n", ApModeName(lat.state), ApModeName(request),
               GetTimeString(4));
}

// One guidance pass: the followed mode chooses ref, target and intercept, and the common end turns
// them into error and the bank limits. ApRollCommand reads the results, so this has to run for its
// command to stay current.
void ApLateralGuidance(AP_LATERAL* latp) {
    AP_LATERAL& lat = *latp;
    const uint32_t now = GetNowTicks();
    // A new mode byte is taken up only once it has stood for 2 s, so stepping through the modes
    // with a key does not fly each one on the way.
    if (now - lat.latModeTick > kModeHoldTicks) lat.latModeFollow = G_NVRam.apLatMode;
    const int32_t crsSel = G_Nav.crsSel;
    const bool haveSrc = crsSel >= 0 && crsSel <= 3;
    const NAV_SOURCE* r = haveSrc ? NavSource(crsSel) : nullptr;
    // Without a source the part and flags read as 0, so the branches that dereference r cannot be
    // reached with a null pointer.
    const uint8_t part = r != nullptr ? r->activePart : 0;
    const uint32_t gpsFlags = r != nullptr ? r->gpsFlags : 0;
    const uint16_t navFlags = r != nullptr ? r->navFlags : 0;
    const float navGain = (navFlags & 0x04) != 0 ? lat.locGain : lat.vorGain;

    bool headingBlock = true;
    switch (lat.latModeFollow) {
        // Off is set directly rather than through ApSetLateralState, which leaves the mode byte
        // unwritten and the log silent.
        case 0:
            HeadingReset(lat);
            lat.engaged = 0;
            lat.state = 0;
            headingBlock = false;
            break;
        case 1: ApSetLateralState(&lat, 1); break;
        case 2:
            // Set before the calls below, so they see no change of state and log nothing. It also
            // stays 2 while disengaged, which lets ApLateralColor show a course mode that is not
            // steering.
            lat.state = 2;
            if (!haveSrc) {
                HeadingReset(lat);
                lat.engaged = 0;
                lat.navActive = 0;
            } else if (part == 1) {
                lat.navKind = 1;
                const bool valid = (gpsFlags & 0x01) != 0;
                // navActive is cleared when the hold runs out, so a wrapped tick difference cannot
                // revive an old course.
                const bool inTime = lat.navActive && now - lat.navTick < kNavHoldTicks;
                // The GPS choices go from best to worst: its own roll steering, then course and
                // deviation, then holding the present track.
                if (valid && r->rollSteerValid) {
                    lat.rollSteerOn = 1;
                    lat.rollSteer = r->rollSteer;
                    lat.rollSteerWord = r->rollSteerWord;
                    TrackReset(lat);
                    // The roll steering is in hundredths of a degree and intercept in tenths: 1500
                    // becomes 150. This only feeds the error; ApRollCommand uses rollSteer itself.
                    lat.intercept = Round(static_cast<double>(lat.rollSteer) * 0.1);
                    ApSetLateralState(&lat, 2);
                } else if (valid && (gpsFlags & 0x40) != 0) {
                    lat.rollSteerOn = 0;
                    lat.ref = lat.track;
                    lat.target = lat.course;
                    // The offset grows with the deviation: 40 at a gain of 4.5 gives 180, an
                    // 18-degree cut toward the course, before the common limit of 60 degrees.
                    lat.intercept = Intercept(lat.deviation, lat.gpsGain);
                    ApSetLateralState(&lat, 2);
                } else if (valid) {
                    lat.rollSteerOn = 0;
                    lat.ref = lat.track;
                    lat.intercept = 0;
                    // With target equal to track the error is 0, so the hold keeps the present
                    // track for up to 5 s and then lets go.
                    if (inTime) {
                        lat.engaged = 1;
                        lat.target = lat.track;
                    } else {
                        lat.engaged = 0;
                        lat.navActive = 0;
                    }
                } else {
                    lat.rollSteerOn = 0;
                    TrackReset(lat);
                    lat.intercept = 0;
                    if (inTime) {
                        lat.engaged = 1;
                    } else {
                        lat.engaged = 0;
                        lat.navActive = 0;
                    }
                }
            } else if (part == 2) {
                lat.navKind = 2;
                lat.rollSteerOn = 0;
                lat.ref = lat.track;
                lat.target = lat.course;
                lat.intercept = 0;
                ApSetLateralState(&lat, 2);
                lat.engaged = 1;
                // Without the 0x01 flag the selected course is still flown, only without a
                // deviation term; the 5 s hold does not apply to this kind of source.
                if ((navFlags & 0x01) != 0) lat.intercept = Intercept(lat.deviation, navGain);
            } else {
                HeadingReset(lat);
                lat.engaged = 0;
                lat.navActive = 0;
            }
            break;
        case 3: {
            lat.rollSteerOn = 0;
            // Comparing with the whole mask demands both bits; one of them alone does not allow a
            // capture.
            const bool gps = part == 1 && (gpsFlags & 0x41) == 0x41;
            const bool nav = part == 2 && (navFlags & 0x101) == 0x101;
            if (haveSrc && (gps || nav) && CaptureWindow(lat)) {
                // The course values are set in the capturing pass itself, so the error already
                // belongs to the new course when the state becomes 2.
                lat.ref = lat.track;
                lat.target = lat.course;
                lat.intercept = Intercept(lat.deviation, gps ? lat.gpsGain : navGain);
                ApSetLateralState(&lat, 2);
            } else {
                // Still armed: the state becomes 1 with the bug on, and the heading block below
                // does the steering.
                ApSetLateralState(&lat, 3);
            }
            break;
        }
        // A mode byte outside 0 to 3 ends as off, and 0 is written back.
        default: ApSetLateralState(&lat, 0); break;
    }

    if (headingBlock && lat.state == 1) {
        if (lat.engaged) {
            TrackReset(lat);
            // The mean heading error is laid on the track as an offset: a mean of 120 with ref
            // equal to target gives an error of 12 degrees.
            lat.intercept = lat.hdgErrMean;
        } else {
            lat.ref = lat.target = lat.heading;
            lat.intercept = 0;
        }
    }

    lat.intercept = Limit(lat.intercept, -600, 600);
    // A lost attitude leaves the mode as it is but commands nothing until the
    // attitude comes back: the next pass engages again.
    if (G_Ahrs.validCount <= 0) lat.engaged = 0;
    if (lat.engaged) {
        // Brings the sum into 0 to 3599, in 64 bits so that it cannot overflow. Target 3500 with
        // intercept 300 gives 7400, which leaves 200. The second modulo matters for a target far
        // below zero.
        const int64_t aim = ((static_cast<int64_t>(lat.target) + lat.intercept + 3600) % 3600 + 3600) % 3600;
        lat.error = Limit(AngleDiffTenths(static_cast<int32_t>(aim), lat.ref), -600, 600);
    } else {
        lat.error = 0;
    }

    const double tas = G_FlightData.airTas;
    // The clamp keeps the index inside the 251 entries. A NaN airspeed counts as 80 kt, the
    // smallest bank limit this can give.
    const int32_t v = std::isnan(tas) ? 80 : Limit(Round(tas), 80, 250);
    // The table is in tenths and the command in hundredths: 80 kt reads 124 and allows 1240, or
    // 12.4 degrees.
    lat.bankMax = G_stdRateBank[v] * 10;
    lat.bankMin = -lat.bankMax;
}

void ApRollCommand() {
    const uint32_t now = GetNowTicks();
    // Between steps the previous rollCmd stands, and the controller is stepped no faster than this
    // gate allows.
    if (now - g_rollTick <= kStepTicks) return;
    g_rollTick = now;
    AP_LATERAL& lat = G_Autopilot.lat;
    // Attitude is tested again here, as it can be lost after the last guidance pass.
    if (lat.engaged != 1 || G_Ahrs.validCount <= 0) {
        lat.rollCmd = 0;
    } else if (lat.rollSteerOn) {
        lat.rollCmd = lat.rollSteer;  // the GPS's own roll steering, not limited
    } else {
        const float p = ApPidStep(&lat.pid, static_cast<float>(lat.error), static_cast<float>(lat.error), 0.0f);
        // Round turns a NaN from the controller into 0, so a bad step commands wings level.
        lat.rollCmd = Limit(Round(static_cast<double>(p) * 100.0), lat.bankMin, lat.bankMax);
    }
}

// Chooses the colour number from state, source part and engagement; 21 is the answer whenever no
// lateral mode applies.
int32_t ApLateralColor() {
    const AP_LATERAL& lat = G_Autopilot.lat;
    // The bug flag is read afresh, since it can be turned off before the next guidance pass
    // changes the state.
    if (lat.state == 1) return HdgBugOn() ? 14 : 21;
    if (lat.state != 2) return 21;
    const int32_t crsSel = G_Nav.crsSel;
    const uint8_t part = crsSel >= 0 && crsSel <= 4 ? NavSource(crsSel)->activePart : 0;
    if (part == 1) return lat.engaged ? 17 : 2;
    if (part == 2) return lat.engaged ? 5 : 2;
    return 21;
}

void ResetApLateralSteps() { g_rollTick = 0; }
