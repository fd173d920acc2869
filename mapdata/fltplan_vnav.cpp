// Vertical navigation of the flight plans: the descent each leg needs and
// where it starts, and for the current leg of the active plan the altitude to
// fly now, the captured path with its angle, the vertical speed that holds it
// and the deviation from it.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/geodesy.h"
#include "core/nvram.h"
#include "records/angles.h"
#include "records/autopilot.h"
#include "mapdata/flight_plans.h"
#include "records/flightdata.h"
#include "records/nav.h"

namespace {

constexpr double kFpmPerKnotGradient = 101.26859;   // ft/min per knot per unit of path gradient
constexpr double kAngleMin = 2.5, kAngleMax = 4.0;  // path angles flown as they are, degrees
constexpr double kFpmPerKnot2Deg = 3.5363802;       // the 2-degree gradient, ft/min per knot
constexpr double kNmPerFoot2Deg = 0.0047129168;     // the 2-degree gradient, NM of track per foot
constexpr double kCaptureNm = 0.24686824;           // 1500 ft
constexpr int32_t kRequiredVsMax = 1500;            // ft/min
constexpr double kAltDevLimit = 1000.0;             // feet
constexpr double kNmToRad = 1.0 / kGeoNmPerRad;

GEO_POS Pos(const FLT_PLAN_WP& wp) { return GEO_POS{wp.lat, wp.lon}; }
GEO_POS PresentPos() { return GEO_POS{G_FlightData.lat, G_FlightData.lon}; }
double GroundSpeed() {
    const double gs = G_FlightData.groundSpeed;
    return std::isfinite(gs) ? gs : 0.0;
}
double PresentAlt() {
    const double alt = G_FlightData.airBaroAlt;
    return std::isfinite(alt) ? alt : 0.0;
}
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// The point distanceNm from start along a true course in degrees.
GEO_POS Along(const GEO_POS& start, double distanceNm, double courseDeg) {
    return *CalcDestinationRad(Finite(distanceNm) * kNmToRad, Finite(courseDeg) * kGeoDegToRad, start);
}

// A course in degrees as tenths, rounded, in 0..3599.
int32_t CourseTenths(double courseDeg) {
    const int32_t t = FltRoundInt(Finite(courseDeg) * 10.0) % 3600;
    return t < 0 ? t + 3600 : t;
}

int32_t SpeedTenths() { return FltRoundInt(GroundSpeed() * 10.0); }

bool AngleAccepted(double deg) { return deg >= kAngleMin && deg <= kAngleMax; }

}  // namespace

int32_t FltRoundInt(double v) { return FltSatInt(v < 0.0 ? v - 0.5 : v + 0.5); }

void FltPlanComputeLegs(FLT_PLAN* plan, FLT_PLAN_WP* wp) {
    if (wp == nullptr) return;
    const FLT_PLAN_WP* p = FltPlanPrev(plan, wp);
    if (p == nullptr) return;
    const double gs = GroundSpeed();
    const int32_t vsBug = G_NVRam.vsBug;
    const double legAngle = wp->legAngle;
    const double altDiff = Finite(wp->altDiff);

    // 1-3: the rate this leg needs and where its descent starts.
    wp->todPos = Pos(*p);
    wp->vnavFlags = static_cast<uint8_t>(wp->vnavFlags & ~(kVnavTodInLeg | kVnavTooSteep | kVnavAngleOk));
    if (AngleAccepted(legAngle)) {
        wp->vnavFlags |= kVnavAngleOk;
        wp->reqVs = FltSatInt(std::fabs(gs * kFpmPerKnotGradient * std::tan(legAngle * kGeoDegToRad)) + 0.5);
    } else {
        wp->reqVs = FltSatInt(std::fabs(gs * kFpmPerKnot2Deg) + 0.5);
        const double need = std::fabs(altDiff) * kNmPerFoot2Deg;
        const double room = CalcDistanceNm(Pos(*p), wp->crossPos);
        if (need < room) {
            wp->todPos = Along(Pos(*p), room - need, wp->legCourse);
            wp->vnavFlags |= kVnavTodInLeg;
        } else {
            wp->reqVs = vsBug;
            const uint8_t kind = wp->vnavFlags & kVnavKindMask;
            if (kind == kVnavAt || (altDiff > 0 && kind != kVnavBelow) || (altDiff < 0 && kind != kVnavAbove))
                wp->vnavFlags |= kVnavTooSteep;
        }
    }

    // 4-5: distance from the aircraft and the desired track where it is.
    const GEO_POS here = PresentPos();
    const double distToWp = CalcDistanceNm(here, Pos(*wp));
    wp->distToWp = static_cast<float>(distToWp);
    const GEO_POS along = Along(Pos(*p), Finite(wp->legDist) - distToWp, wp->legCourse);
    const double dtk = std::fmod(CalcBearingTenths(along, Pos(*wp)) * 0.1 + Finite(G_FlightData.variation) + 360.0, 360.0);
    wp->dtk = static_cast<float>(dtk < 0.0 ? dtk + 360.0 : dtk);

    // 6: the rate needed from here on.
    const int32_t c = CourseTenths(wp->legCourse);
    const double crossBefore = Finite(wp->crossBefore);
    if (distToWp < crossBefore || std::abs(AngleDiffTenths(CalcBearingTenths(here, wp->crossPos), c)) > 90) {
        wp->vsFromHere = -1;
    } else {
        double angle;  // radians
        if (wp->seqFlags & kSeqActive) {
            const double remaining = distToWp - crossBefore;
            const double climb = std::fabs(static_cast<double>(wp->alt) - PresentAlt());
            angle = remaining > 0.0 && climb != 0.0 ? std::atan(climb / (remaining * kFeetPerNm)) : 0.0;
        } else {
            angle = Finite(legAngle) * kGeoDegToRad;
        }
        wp->vsFromHere = FltSatInt(gs * kFpmPerKnotGradient * std::tan(angle));
    }

    // 7: steeper than the bug or the autopilot allow.
    if (wp->vsFromHere > vsBug || static_cast<int64_t>(wp->vsFromHere) > std::llabs(G_Autopilot.vert.vsLimit))
        wp->vnavFlags |= kVnavTooSteep;

    // 8: leg time.
    wp->ete = CalcTimeToGo(Pos(*p), Pos(*wp), SpeedTenths());
}

void FltPlanVnavUpdate() {
    FLT_PLAN* plan = FltPlanGet(G_Nav.fltPlan.activePlan);
    if (plan == nullptr || !plan->valid || plan->count <= 0 || plan->count > kFltPlanWpts) return;
    if (plan->curLeg <= 0 || plan->curLeg >= plan->count) return;
    FLT_PLAN_WP& w = plan->wp[plan->curLeg];
    const FLT_PLAN_WP& p = *FltPlanPrev(plan, &w);
    FLT_VNAV& v = FltPlanVnav();
    const GEO_POS here = PresentPos();

    v.legValid = 1;
    const int32_t c = CourseTenths(w.legCourse);
    const int32_t d = std::abs(AngleDiffTenths(c, CalcBearingTenths(here, w.todPos)));
    if (d > 900 || (d < 100 && CalcDistanceNm(here, w.todPos) < kCaptureNm)) {
        // The descent point is behind the aircraft or under it.
        v.targetAlt = w.alt;
        if (w.altDiff != 0.0f && std::abs(AngleDiffTenths(CalcBearingTenths(here, w.crossPos), c)) < 90) {
            if (!v.pathActive || v.changed) {
                v.changed = 0;
                v.pathActive = 1;
                const GEO_POS start = w.todPos;
                v.pathStart = start;
                v.startAlt = p.alt;
                v.endAlt = w.alt;
                const double len = CalcDistanceNm(start, w.crossPos);
                v.pathLen = static_cast<float>(len);
                v.vnavAngle = len == 0.0 ? 0.0f
                                         : static_cast<float>(std::fabs(std::atan(std::fabs(Finite(w.altDiff)) /
                                                                                  (len * kFeetPerNm))) *
                                                              kGeoRadToDeg);
            }
        } else {
            v.vnavAngle = 0.0f;
            v.pathActive = 0;
        }
    } else if (d < 900) {
        // The descent point is still ahead.
        v.targetAlt = p.alt;
        v.vnavAngle = 0.0f;
        v.pathActive = 0;
    }

    int32_t vs = 0;
    if (v.pathActive)
        vs = FltSatInt(std::fabs(GroundSpeed() * kFpmPerKnotGradient * std::tan(Finite(v.vnavAngle) * kGeoDegToRad)) +
                       0.5);
    v.requiredVs = vs < 0 ? 0 : vs > kRequiredVsMax ? kRequiredVsMax : vs;

    w.ete = CalcTimeToGo(here, Pos(w), SpeedTenths());
    FltPlanXtkFt();
    FltPlanVnavCompute();
}

float FltPlanXtkFt() {
    FLT_VNAV& v = FltPlanVnav();
    const int32_t n = G_Nav.fltPlan.activePlan;
    if (n < 0 || n >= kFltPlanCount) return v.xtkFt;
    const int16_t xtk = NavSource(n)->xtk;
    v.xtkFt = static_cast<float>(xtk * kFeetPerNm * 0.01);
    return v.xtkFt;
}

float FltPlanVnavCompute() {
    FLT_VNAV& v = FltPlanVnav();
    double pathAlt;
    if (v.pathActive) {
        const GEO_POS start = v.pathStart;  // packed: copied out
        const double feet = CalcDistanceNm(start, PresentPos()) * kFeetPerNm;
        const double h = std::fabs(static_cast<double>(FltRoundInt(feet * std::tan(Finite(v.vnavAngle) * kGeoDegToRad))));
        pathAlt = v.startAlt < v.endAlt ? v.startAlt + h : v.startAlt - h;
    } else {
        pathAlt = v.targetAlt;
    }
    const double dev = pathAlt - PresentAlt();
    v.altDev = static_cast<float>(dev < -kAltDevLimit ? -kAltDevLimit : dev > kAltDevLimit ? kAltDevLimit : dev);
    return v.altDev;
}

int FltPlanVnavValid() {
    const FLT_PLAN* plan = FltPlanGet(G_Nav.fltPlan.activePlan);
    if (plan == nullptr || !plan->valid || plan->count <= 0) return 0;
    if (plan->curLeg == 0 || plan->curLeg >= plan->count) return 0;
    return FltPlanVnav().targetAlt != kFltAltNone ? 1 : 0;
}

int32_t FltPlanTargetAlt(const FLT_PLAN_WP* wp, float x) {
    const int32_t alt = wp != nullptr ? wp->alt : kFltAltNone;
    const int32_t altBug = G_Nav.altBug, minsBug = G_Nav.minsBug;  // packed: read by value
    switch (G_NVRam.apVertMode) {
        case 0: return FltSatInt(x);
        case 4:
        case 6: return altBug;
        case 5:
        case 7: return G_Autopilot.vert.gpCaptured ? minsBug : alt;
        default: return alt;
    }
}

float FltPlanTargetAltDelta() {
    switch (G_NVRam.apVertMode) {
        case 4:
        case 6: return static_cast<float>(G_Nav.altBug - PresentAlt());
        case 5:
        case 7:
            return G_Autopilot.vert.gpCaptured ? static_cast<float>(G_Nav.minsBug - PresentAlt()) : FltPlanVnavCompute();
        default: return 0.0f;
    }
}

float FltPlanVnavDistFt() {
    if (G_NVRam.apLatMode != 2) return 0.0f;
    const int32_t src = G_Nav.crsSel;
    if (src < 0 || src >= 5) return 0.0f;
    NAV_SOURCE rec;
    memcpy(&rec, G_Nav.src[src], sizeof rec);
    // The distance field is in tenths of a nautical mile.
    return static_cast<float>(static_cast<double>(rec.distToWpt) * (kFeetPerNm / 10.0));
}

float FltPlanPathXtkFt() { return G_NVRam.apLatMode == 2 ? FltPlanXtkFt() : 0.0f; }

int MapVnavTarget(int32_t* targetAlt) {
    const FLT_VNAV& v = FltPlanVnav();
    const int32_t t = v.targetAlt;
    const bool ok = v.legValid && t != kFltAltNone;
    if (targetAlt != nullptr) *targetAlt = ok ? t : kFltAltNone;
    return ok ? 1 : 0;
}
