// The autopilot's settings check at start-up and its two input updates.
#include <cstdlib>

#include "autopilot/ap_control.h"
#include "autopilot/ap_math.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "mapdata/flight_plans.h"
#include "records/ahrs.h"
#include "records/airdata.h"
#include "records/angles.h"
#include "records/flightdata.h"

namespace {

constexpr uint32_t kLimitStepTicks = 0x8000;  // 1 s

// A stored gain word (the settings record is packed: read and written by value).
struct GainWord {
    int index;
    operator uint16_t() const { return G_NVRam.apGains[index]; }
    // Assigning one gain to another must copy the stored word. The implicit copy would only change
    // the index inside a temporary, and Gain(1, 0) = Gain(2, 0) would leave the settings as they
    // were. The cast selects the overload below instead of calling this one again.
    GainWord& operator=(const GainWord& other) { return *this = static_cast<uint16_t>(other); }
    GainWord& operator=(uint16_t v) {
        G_NVRam.apGains[index] = v;
        return *this;
    }
};
GainWord Gain(int controller, int term) { return GainWord{ApGainIndex(controller, term)}; }
// Only an upper limit is needed, as the words are unsigned. A word within its limit is not
// written.
void LimitGain(int controller, int term, uint16_t max) {
    GainWord g = Gain(controller, term);
    if (g > max) g = max;
}

// Multiplies in 64 bits, so a huge input ends at the int32_t limit instead of overflowing.
int32_t Tenths(int32_t v) { return ap::Sat(static_cast<int64_t>(v) * 10, INT32_MIN, INT32_MAX); }
int32_t Diff(int32_t a, int32_t b) { return ap::Sat(static_cast<int64_t>(a) - b, INT32_MIN, INT32_MAX); }
int32_t LimitPercent(int64_t v) { return ap::Sat(v, -100, 100); }

// The GPS part of the snapshot is valid (its byte of the validity word).
bool SnapshotGpsValid() { return (G_FlightData.validMask & 0x00FF0000u) != 0; }

// The vertical-speed limit's step once a second: pulled down while the speed
// is at a limit and the command would take it further, else moved toward the
// vertical-speed bug.
void StepVsLimit(AP_VERTICAL& v) {
    const int32_t vsBug = G_NVRam.vsBug;
    const float cmd = ap::Finite(v.vsCmd);
    // altErr is the bug minus the altitude, so negative means the bug is below. Too fast counts
    // only while descending toward it, too slow only while climbing toward it.
    const bool fast = v.ias >= G_NVRam.apMaxSpd && v.altErr < 0 && cmd < 0;
    const bool slow = v.ias <= G_NVRam.apMinSpd && v.altErr > 0 && cmd > 0;
    if (fast || slow) {
        const int32_t mag = ap::Round(std::fabs(cmd), 0, INT32_MAX);
        // The limit first drops to the size of the present command, then loses another 100 if
        // still above 120. With a limit of 1000 and a command of -700 it becomes 700, then 600.
        // The test against 120 keeps the subtraction from going below zero.
        if (mag < v.vsLimit) v.vsLimit = mag;
        if (v.vsLimit > 120) v.vsLimit -= 100;
        return;
    }
    // Steps of 100 while the gap is at least 100, then of 10; a gap under 10 is left. From 500
    // toward a bug of 850 the limit goes 600, 700, 800, then 810 up to 850.
    const int64_t up = static_cast<int64_t>(vsBug) - v.vsLimit;
    if (up > 99)
        v.vsLimit += 100;
    else if (up > 9)
        v.vsLimit += 10;
    else if (-up > 99)
        v.vsLimit -= 100;
    else if (-up > 9)
        v.vsLimit -= 10;
}

}  // namespace

// Corrects the stored settings in place and then hands them to the controllers. ApApplyGains takes
// the words as they stand, so each controller's limits have to come before its call.
void ApLoadSettings() {
    NVRAM_RECORD& nv = G_NVRam;
    AUTOPILOT& ap = G_Autopilot;
    const uint32_t now = GetNowTicks();
    if (nv.apInitDone == 0) nv.apInitDone = 1;

    // The stored minimum is raised to 1.25 x VS1 but not lowered: a VS1 of 48 gives at least 60.
    // The bound of 255 keeps the result within the byte it is stored in.
    const int32_t minSpd = ap::Round(1.25 * G_airDataScale.vs1, 0, 255);
    if (nv.apMinSpd < minSpd) nv.apMinSpd = static_cast<uint8_t>(minSpd);
    // Without a VNE (no airspeed scale configured) the stored limit stays.
    const int32_t vne = G_airDataScale.vne;
    if (vne > 0 && nv.apMaxSpd > vne) nv.apMaxSpd = static_cast<uint8_t>(ap::Sat(vne, 0, 255));
    // An out-of-range word is replaced by 100 rather than moved to the nearest limit, so a stored
    // 0 does not become 10.
    if (Gain(4, 0) > 500 || Gain(4, 0) < 10) Gain(4, 0) = 100;
    if (nv.vsBug > 1500) nv.vsBug = 1500;
    if (nv.vsBug < 120) nv.vsBug = 120;
    const uint16_t flags = G_Nav.flags;
    if ((flags & 0x20) == 0) nv.apVertMode = 0;
    // Without this flag both modes are cleared, even if the flag for the vertical mode is set. The
    // follow copies below are taken afterwards and so start from the corrected modes.
    if ((flags & 0x10) == 0) {
        nv.apLatMode = 0;
        nv.apVertMode = 0;
    }

    AP_LATERAL& lat = ap.lat;
    lat.latModeFollow = nv.apLatMode;
    lat.latModeTick = now;
    LimitGain(0, 0, 100);
    LimitGain(0, 1, 2000);
    LimitGain(0, 2, 1000);
    LimitGain(0, 3, 1000);
    ApApplyGains(0);
    lat.vorGain = 4.5f;
    lat.gpsGain = 4.5f;
    MeanFilterInit(&lat.hdgErrFilter, 0, 200);

    AP_VERTICAL& vert = ap.vert;
    vert.vertModeFollow = nv.apVertMode;
    vert.modeChangeTick = now;
    // Altitude hold takes the vertical-speed hold's integrator range at every start.
    Gain(1, 0) = Gain(2, 0);
    // The word just copied has not been limited yet, as controller 2's own limit comes later, so
    // it needs its own here.
    LimitGain(1, 0, 1000);
    LimitGain(1, 1, 12000);
    LimitGain(1, 2, 1000);
    Gain(1, 3) = 0;
    ApApplyGains(1);
    LimitGain(2, 0, 1000);
    Gain(2, 1) = 0;
    LimitGain(2, 2, 1000);
    Gain(2, 3) = 0;
    ApApplyGains(2);
    Gain(3, 0) = 0;
    Gain(3, 1) = 0;
    Gain(3, 2) = 0;
    LimitGain(3, 3, 10000);
    ApApplyGains(3);
    LimitGain(4, 0, 500);
    LimitGain(4, 1, 1000);
    LimitGain(4, 2, 1000);
    LimitGain(4, 3, 5000);
    ApApplyGains(4);
    MeanFilterInit(&vert.vsFilter, 0, 500);
    MeanFilterInit(&vert.gsFilter, 0, 100);

    SysLog("INFO: AP Settings SPEED: Max:%d, Min:%d\n", nv.apMaxSpd, nv.apMinSpd);
    SysLog("INFO: AP Settings LATERAL: Roll:%.2f, Loc:%.2f\n", static_cast<double>(lat.pid.kP),
           static_cast<double>(lat.pid.kD));
    SysLog("INFO: AP Settings VERTICAL: Alt:%.2f, GS:%.2f, FD:%.2f\n", static_cast<double>(vert.altPid.kP),
           static_cast<double>(vert.gpPid.kD), static_cast<double>(vert.pitchPid.kD));
}

void ApAttitudeUpdate() {
    AP_LATERAL& lat = G_Autopilot.lat;
    AP_VERTICAL& vert = G_Autopilot.vert;
    // Working on copies keeps roll, pitch and their rates from one reading through the whole pass,
    // even if the global record is updated meanwhile.
    const AHRS_DATA ahrs = G_Ahrs;
    const AIR_DATA air = G_AirData;
    const NAV_DATA& nav = G_Nav;

    lat.latBusy = 1;
    lat.roll = Tenths(ahrs.roll);
    lat.hdgBugX10 = Tenths(nav.hdgBug);
    lat.heading = ap::Round(G_FlightData.ahrsHeading * 10.0, -36000, 36000);
    // The error is held to 60.0 degrees either way before averaging, so one large bug change
    // cannot swamp the mean.
    const int32_t e = ap::Sat(AngleDiffTenths(lat.hdgBugX10, lat.heading), -600, 600);
    lat.hdgErrMean = MeanFilterAdd(&lat.hdgErrFilter, e);
    lat.yawRate = ahrs.yawRate;
    ApLateralGuidance(&lat);
    lat.latBusy = 0;

    vert.vertBusy = 1;
    // Tenths become whole knots, the unit of the stored speed limits that StepVsLimit compares
    // with: 1234 gives 123.
    vert.ias = air.ias / 10;
    vert.vs = air.vs;
    vert.vsMean = MeanFilterAdd(&vert.vsFilter, ap::Sat(vert.vs, -ap::kFilterInputMax, ap::kFilterInputMax));
    vert.curPitch = ahrs.pitch;
    vert.pitchRate = ahrs.pitchRate;

    // The glide path's speed: the ground speed, or without one (25 kt or less)
    // the true airspeed above 25 kt, else 1.25 x VS1.
    double speed = ap::Finite(G_FlightData.gpsSpeed);
    if (ap::Round(speed * 10.0, INT32_MIN, INT32_MAX) <= 250)
        speed = air.tas > 250 ? air.tas * 0.1 : 1.25 * G_airDataScale.vs1;
    // Negative because the path goes down: 100 kt gives -531.
    vert.descentRate = ap::Round(speed * -5.31, -1000000, 1000000);

    vert.altBugCopy = nav.altBug;
    vert.vnavAlt = FltPlanVnav().targetAlt;
    vert.minsCopy = nav.minsBug;
    vert.altitude = air.altitude;
    // Positive when the bug is above the aircraft: 5000 against 4800 gives 200. StepVsLimit below
    // relies on this sign and on the value being fresh.
    vert.altErr = Diff(vert.altBugCopy, vert.altitude);
    vert.minsErr = Diff(vert.minsCopy, vert.altitude);
    vert.vnavDev = ap::Trunc(FltPlanVnav().altDev, INT32_MIN, INT32_MAX);

    const uint32_t now = GetNowTicks();
    // The unsigned difference stays right when the tick counter wraps. The step runs before
    // ApVerticalLogic, so that pass already sees the new limit.
    if (now - vert.limitTick >= kLimitStepTicks) {
        vert.limitTick = now;
        StepVsLimit(vert);
    }
    ApVerticalLogic(&vert);
    vert.vertBusy = 0;
}

void ApNavUpdate() {
    AP_LATERAL& lat = G_Autopilot.lat;
    AP_VERTICAL& vert = G_Autopilot.vert;
    const int32_t crsSel = G_Nav.crsSel;
    lat.latBusy = 1;
    vert.vertBusy = 1;

    // Roll steering from the first of the records 0..2, starting at the CDI
    // source's, that offers it.
    lat.rollSteerAvail = 0;
    // The search wraps round: source 2 tries 2, 0, 1. Any selection outside 0..2, including 3,
    // starts at 0. If no record offers steering, the old values stay but rollSteerAvail is 0.
    const int32_t first = crsSel >= 0 && crsSel <= 2 ? crsSel : 0;
    for (int32_t n = 0; n < 3; ++n) {
        const NAV_SOURCE* s = NavSource((first + n) % 3);
        if (s->rollSteerValid == 0) continue;
        lat.rollSteer = s->rollSteer;
        lat.rollSteerWord = s->rollSteerWord;
        lat.rollSteerAvail = 1;
        break;
    }

    lat.hdgBugX10 = Tenths(G_Nav.hdgBug);
    if (SnapshotGpsValid()) {
        lat.track = ap::Round(G_FlightData.gpsTrack * 10.0, -36000, 36000);
        lat.posLat = G_FlightData.gpsLat;
        lat.posLon = G_FlightData.gpsLon;
    } else {
        // Without GPS the heading last set by ApAttitudeUpdate stands in for the track, and the
        // position keeps its previous value.
        lat.track = lat.heading;
    }
    // Neutral values first: a source with no usable guidance then leaves the bug as the course and
    // no deviation, instead of those of an earlier pass.
    lat.course = lat.hdgBugX10;
    lat.deviation = 0;
    vert.vdev = 0;
    vert.gs = ap::Round(G_FlightData.gpsSpeed * 10.0, -ap::kFilterInputMax, ap::kFilterInputMax);
    vert.gsMean = MeanFilterAdd(&vert.gsFilter, vert.gs);

    if (crsSel >= 0 && crsSel <= 3) {
        const NAV_SOURCE r = *NavSource(crsSel);
        const bool gpsValid = (r.gpsFlags & 1) != 0;
        if (gpsValid) {
            lat.track = r.trackMag;
            // Degrees become fixed point with 18 fraction bits: 45.5 gives 11927552.
            lat.posLat = ap::Round(r.lat * 262144.0, INT32_MIN, INT32_MAX);
            lat.posLon = ap::Round(r.lon * 262144.0, INT32_MIN, INT32_MAX);
        }
        if (r.activePart == 1 && gpsValid) {
            lat.course = r.dtk;
            // A cross-track value of 30 is full scale, so 15 gives 50 percent and anything beyond
            // 30 stays at 100.
            lat.deviation = LimitPercent(r.xtk * 100 / 30);
            // A missing scale counts as 100, which also avoids dividing by zero. The sign is
            // turned: a vdev of 50 on a scale of 200 gives -25.
            const int32_t scale = r.vdevScale > 0 ? r.vdevScale : 100;
            vert.vdev = LimitPercent(static_cast<int64_t>(r.vdev) * -100 / scale);
        } else if (r.activePart == 2) {
            lat.course = r.obs * 10;
            // The course follows the selected OBS, whole degrees turned into tenths, even without
            // this flag; the deviations then stay at zero.
            if ((r.navFlags & 1) != 0) {
                lat.deviation = LimitPercent(r.cdiDev);
                vert.vdev = LimitPercent(-static_cast<int64_t>(r.gsDev));
            }
        }
    }
    // The guidance runs last, once course, track and deviations all belong to this pass. The busy
    // flags stay set until both passes are done.
    ApLateralGuidance(&lat);
    ApVerticalLogic(&vert);
    lat.latBusy = 0;
    vert.vertBusy = 0;
}
