// The navigation-source accessors: every reader of G_Nav's source records for
// display and guidance goes through these.
#include "devices/navsource.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/geodesy.h"
#include "core/numeric.h"
#include "records/engine_values.h"

namespace {
// Turns the selected CDI and bearing records into the flags, deviations, courses and texts that
// display and guidance read. The accessors fetch the selected record afresh and mostly branch on
// NavSourceKind, because a GPS source keeps its state in gpsFlags and a NAV source in navFlags.
// The CDI checks build on each other: vertical valid requires vertical present, which requires
// lateral valid, and the deviations return 0 when their check fails. Record bearings and dtk are
// in tenths of a degree, while obs and obsCourse are whole degrees, so the two must be brought to
// one unit before they are compared.
constexpr uint32_t kGpsValid = 1u << 0, kGpsWptId = 1u << 1, kGpsVdevValid = 1u << 2, kGpsWptPos = 1u << 5,
                   kGpsDtk = 1u << 6, kGpsVdevUsable = 1u << 11, kGpsIntegrity = 1u << 12, kGpsUsable = 1u << 13,
                   kGpsGlidePath = 1u << 17;
constexpr uint16_t kNavValid = 1u << 0, kNavLoc = 1u << 2, kNavFrom = 1u << 3, kNavTo = 1u << 4, kNavGs = 1u << 6,
                   kNavDev = 1u << 8, kNavBrg = 1u << 10;

// True only when every bit asked for is set; a plain & test would accept any one of them.
bool All(uint32_t flags, uint32_t bits) { return (flags & bits) == bits; }

// The selected records, or null.
NAV_SOURCE* Cdi() {
    // Starts as null so that a lookup that stores nothing gives a null record; the lookup's own
    // result is not used.
    NAV_SOURCE* s = nullptr;
    GetCdiSource(&s);
    return s;
}
NAV_SOURCE* Brg() {
    NAV_SOURCE* s = nullptr;
    GetBrgSource(&s);
    return s;
}

// Bits 7 and 8 of gpsFlags. GetCdiApproachText labels 1 as terminal, 2 as approach and the other
// values as en route.
int32_t Phase(const NAV_SOURCE* s) { return static_cast<int32_t>((s->gpsFlags >> 7) & 3); }

// The cast drops the fraction toward zero, so the half must carry the sign: 12.5 gives 13 and
// -12.5 gives -13.
int32_t RoundHalfAway(double v) { return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5); }

// Degrees as 2^-18 degree units; a record from the link may hold anything,
// which counts as no position.
GEO_POS Units(float lat, float lon) {
    // Written as a negated range test so that NaN, which fails every comparison, is rejected as
    // well.
    if (!(std::fabs(lat) <= 90.0f && std::fabs(lon) <= 180.0f)) return {0, 0};
    // 45.5 degrees becomes 11927552 units.
    return {static_cast<int32_t>(lat * 262144.0f), static_cast<int32_t>(lon * 262144.0f)};
}

// Deviations are scaled so that 100 is full scale; the limit leaves 20 percent beyond it.
float Clamp120(float v) { return v > 120.0f ? 120.0f : v < -120.0f ? -120.0f : v; }

// "%03d" of whole degrees: absolute value, modulo 360, 0 shown as 360.
void FormatDegrees(char* text, size_t size, int32_t degrees) {
    // 720 therefore shows as "360" and -5 as "005".
    int32_t d = std::abs(degrees) % 360;
    if (d == 0) d = 360;
    snprintf(text, size, "%03d", static_cast<int>(d));
}

void Dashes(char* text, size_t size) { snprintf(text, size, "---"); }

void SourceName(const NAV_SOURCE* s, char* text, size_t size) {
    // The index is checked before the table is read, so an index past its end shows the NONE
    // entry.
    const int idx = s == nullptr || s->nameIdx >= kNavSrcNameCount ? kNavSrcNameNone : s->nameIdx;
    snprintf(text, size, "%s", s == nullptr ? "NONE" : G_NavSrcNames[idx]);
}

// The bearing of a record as whole degrees for display; false when it has none.
bool BearingDegrees(const NAV_SOURCE* s, int32_t* degrees) {
    switch (NavSourceKind(s)) {
        case kSrcKindGps:
            // Only the bit for the bearing itself is asked for, not the source's valid bit, so a
            // text can appear while BrgValid returns 0.
            if ((s->gpsFlags & kGpsWptId) == 0) return false;
            *degrees = RoundHalfAway(s->brgToWpt * 0.1);
            return true;
        case kSrcKindNav:
            if ((s->navFlags & kNavBrg) == 0) return false;
            *degrees = RoundHalfAway(s->brgToStation * 0.1);
            return true;
        default:
            return false;
    }
}

// Shared result of ApproachModeText; eight bytes hold the longest text, "L/VNAV" or "LNAV+V", and
// its terminator.
char g_approachMode[8] = "NONE";
}  // namespace

int32_t GetSourceNameIndex(const NAV_SOURCE* s) {
    // present must be exactly 1 here, while GetSourceClass accepts any nonzero value.
    if (s == nullptr || s->nameIdx == kNavSrcNameNone || s->present != 1) return kNavSrcNameNone;
    return s->nameIdx;
}

int32_t GetSourceClass(const NAV_SOURCE* s) {
    if (s == nullptr || s->nameIdx == kNavSrcNameNone || s->present == 0) return 0;
    const int32_t name = s->nameIdx;
    const int32_t kind = s->kind;
    // The first nine names run in threes, one set for each of three units. A GNAV name takes its
    // class from the record's kind, 0, 1 or 2 giving 1, 2 or 3.
    if (name == 0 || name == 3 || name == 6) return kind == 0 ? 1 : kind == 1 ? 2 : kind == 2 ? 3 : 0;  // GNAV
    if (name == 2 || name == 5 || name == 8) return kind == 0 || kind == 1 ? 2 : 0;                     // NAV
    // Reached by names 1, 4, 7 and 9 to 12, as the others have returned above.
    if (name <= 12) return kind == 0 ? 1 : 0;                                                           // GPS, INTFP
    return 0;
}

int32_t CdiLatValid() {
    const NAV_SOURCE* s = Cdi();
    if (s == nullptr || s->kind == 0) return 0;
    switch (NavSourceKind(s)) {
        // A valid GPS is not enough: it must also have a desired track and be flagged usable, or
        // the deviation has no course to refer to.
        case kSrcKindGps: return All(s->gpsFlags, kGpsValid | kGpsDtk | kGpsUsable) ? 1 : 0;
        case kSrcKindNav: return All(s->navFlags, kNavValid | kNavDev) ? 1 : 0;
        default: return 0;
    }
}

int32_t CdiVertPresent() {
    if (!CdiLatValid()) return 0;
    const NAV_SOURCE* s = Cdi();
    switch (NavSourceKind(s)) {
        // Present means the source offers vertical guidance at all; whether it can be followed now
        // is left to CdiVertValid. GetCdiVertLabel needs only this weaker test, so its label can
        // stay while the deviation is 0.
        case kSrcKindGps: return All(s->gpsFlags, kGpsVdevUsable | kGpsVdevValid) ? 1 : 0;
        case kSrcKindNav: return (s->navFlags & kNavLoc) != 0 ? 1 : 0;
        default: return 0;
    }
}

int32_t CdiVertValid() {
    if (!CdiVertPresent()) return 0;
    const NAV_SOURCE* s = Cdi();
    switch (NavSourceKind(s)) {
        case kSrcKindGps: return All(s->gpsFlags, kGpsValid | kGpsIntegrity) ? 1 : 0;
        case kSrcKindNav: return (s->navFlags & kNavGs) != 0 ? 1 : 0;
        default: return 0;
    }
}

namespace {
// 1 TO, 0 FROM, -1 no flag.
int32_t ToFrom() {
    if (!CdiLatValid()) return -1;
    const NAV_SOURCE* s = Cdi();
    // The course leads toward the waypoint when the bearing to it lies within 90 degrees of the
    // desired track.
    if (NavSourceKind(s) == kSrcKindGps) return AngleWithin90(s->dtk, s->brgToWpt) ? 1 : 0;
    const uint16_t nav = s->navFlags;
    // The receiver's own flags decide unless obsMode is 2 without kNavLoc. TO wins if both are
    // set, and neither gives -1.
    if (s->obsMode != 2 || (nav & kNavLoc) != 0) return (nav & kNavTo) ? 1 : (nav & kNavFrom) ? 0 : -1;
    // obs is in whole degrees, so it is multiplied by 10 to match the bearing's tenths.
    return AngleWithin90(s->obs * 10, s->brgToStation) ? 1 : 0;
}
}  // namespace

int32_t CdiToFlag() { return ToFrom() == 1 ? 1 : 0; }

int32_t CdiFromFlag() {
    if (!CdiLatValid()) return 0;
    const NAV_SOURCE* s = Cdi();
    // A receiver reports both flags; only the computed cases are one or the other.
    if (NavSourceKind(s) == kSrcKindNav && (s->obsMode != 2 || (s->navFlags & kNavLoc) != 0))
        return (s->navFlags & kNavFrom) != 0 ? 1 : 0;
    // ToFrom's -1 for no flag must not count as FROM, hence the test for exactly 0.
    return ToFrom() == 0 ? 1 : 0;
}

int32_t BrgValid() {
    const NAV_SOURCE* s = Brg();
    switch (NavSourceKind(s)) {
        case kSrcKindGps: return All(s->gpsFlags, kGpsValid | kGpsWptId) ? 1 : 0;
        case kSrcKindNav: return All(s->navFlags, kNavValid | kNavBrg) ? 1 : 0;
        default: return 0;
    }
}

int32_t GetCdiColor() {
    switch (GetCdiSourceKind()) {
        case kSrcKindGps: return kCdiColorGps;
        case kSrcKindNav: return kCdiColorNav;
        default: return kCdiColorNone;
    }
}

float GetCdiCourse() {
    const NAV_SOURCE* s = Cdi();
    switch (NavSourceKind(s)) {
        case kSrcKindGps:
            // fmod turns 360 into 0, where FormatCdiCourse shows "360", and it keeps the sign of a
            // negative track. Without a desired track this returns obsCourse, while the text shows
            // dashes.
            if (s->gpsFlags & kGpsDtk) return std::fmod(s->dtk * 0.1f, 360.0f);
            return std::fmod(static_cast<float>(s->obsCourse), 360.0f);
        case kSrcKindNav: return std::fmod(static_cast<float>(s->obs), 360.0f);
        default: return 0.0f;
    }
}

float GetBrgBearing() {
    const NAV_SOURCE* s = Brg();
    switch (NavSourceKind(s)) {
        case kSrcKindGps:
            // 0 stands both for no bearing and for north, so a caller has to check validity
            // separately.
            return (s->gpsFlags & kGpsWptId) ? std::fmod(s->brgToWpt * 0.1f, 360.0f) : 0.0f;
        case kSrcKindNav:
            return (s->navFlags & kNavBrg) ? std::fmod(s->brgToStation * 0.1f, 360.0f) : 0.0f;
        default: return 0.0f;
    }
}

float GetCdiLatDev() {
    if (!CdiLatValid()) return 0.0f;
    const NAV_SOURCE* s = Cdi();
    if (NavSourceKind(s) == kSrcKindNav) {
        // Same choice as in ToFrom: the receiver's deviation is used unless the course is computed
        // from obs and the bearing to the station.
        if (s->obsMode != 2 || (s->navFlags & kNavLoc) != 0) return Clamp120(s->cdiDev);
        return Clamp120(static_cast<float>(AngleDiff90(s->obs * 10, s->brgToStation)));
    }
    float dist = s->xtk;
    if (s->obsMode == 1 && (s->gpsFlags & kGpsWptPos) != 0) {
        // Cross-track from the selected course through the active waypoint.
        const GEO_POS wpt = Units(s->wptLat, s->wptLon);
        const GEO_POS here = Units(s->lat, s->lon);
        // Adding 1800 reverses the course, so that the line's start lies behind the waypoint. %
        // can leave a negative remainder, hence the second step: a dtk of -3000 with no variation
        // gives -1200, then 2400.
        const int32_t bearing = ((s->dtk - s->magVar + 1800) % 3600 + 3600) % 3600;
        const GEO_POS from = *CalcDestination(6000, bearing, wpt);
        dist = static_cast<float>(CalcCrossTrack(from, wpt, here));
    }
    // A scale given by the source wins over the default for its phase. With a scale of 200, a
    // distance of 50 gives 25, a quarter of full scale.
    const int32_t scale = s->cdiScale != 0 ? s->cdiScale : GetCdiFullScale(Phase(s));
    return Clamp120(dist * 100.0f / static_cast<float>(scale));
}

float GetCdiVertDev() {
    if (!CdiVertValid()) return 0.0f;
    const NAV_SOURCE* s = Cdi();
    if (NavSourceKind(s) == kSrcKindGps) {
        // A missing or negative scale counts as 100, which passes vdev through unchanged and
        // avoids a division by zero.
        const int32_t scale = s->vdevScale > 0 ? s->vdevScale : 100;
        return Clamp120(s->vdev * 100.0f / static_cast<float>(scale));
    }
    return Clamp120(static_cast<float>(s->gsDev * 100 / 100));
}

void GetCdiSourceName(char* text, size_t size) { SourceName(Cdi(), text, size); }
void GetBrgSourceName(char* text, size_t size) { SourceName(Brg(), text, size); }

void FormatCdiCourse(char* text, size_t size) {
    const NAV_SOURCE* s = Cdi();
    switch (NavSourceKind(s)) {
        case kSrcKindGps:
            if (s->gpsFlags & kGpsDtk) return FormatDegrees(text, size, RoundHalfAway(s->dtk * 0.1));
            break;
        case kSrcKindNav: return FormatDegrees(text, size, s->obs);
        default: break;
    }
    Dashes(text, size);
}

void FormatBrgBearing(char* text, size_t size) {
    int32_t degrees = 0;
    if (BearingDegrees(Brg(), &degrees)) return FormatDegrees(text, size, degrees);
    Dashes(text, size);
}

void FormatHdgBug(char* text, size_t size) {
    // Without this bit hdgBug is not shown, whatever it holds.
    if ((G_Nav.flags & 0x10) == 0) return Dashes(text, size);
    FormatDegrees(text, size, G_Nav.hdgBug);
}

void FormatNavFreq(char* text, size_t size) {
    const NAV_SOURCE* s = Cdi();
    // A frequency of 0 means none is known. 110 and 5 print as "110,05", with a comma as the
    // decimal mark.
    if (NavSourceKind(s) == kSrcKindNav && s->freqMhz != 0) {
        snprintf(text, size, "%03d,%02d", static_cast<int>(s->freqMhz), static_cast<int>(s->freqKhz));
        return;
    }
    Dashes(text, size);
}

void FormatWptDistance(char* text, size_t size) {
    const NAV_SOURCE* s = Cdi();
    if (NavSourceKind(s) != kSrcKindGps || (s->gpsFlags & kGpsWptId) == 0) return Dashes(text, size);
    const double dist = s->distToWpt;
    double value;
    const char* unit;
    // distToWpt is in tenths of a nautical mile, and the unit follows the airspeed setting: 250
    // shows as 25.0NM, 28.8SM or 46.3KM.
    switch (G_instLimits[AIRSPEED].UNITS) {
        case 1: value = dist * 0.11507794857025147, unit = "SM"; break;
        case 2: value = dist * 0.18519999980926516, unit = "KM"; break;
        default: value = dist * 0.1, unit = "NM"; break;
    }
    // Capped at 999, and the decimal is dropped from 100 up, to keep the text short.
    if (value > 999.0) snprintf(text, size, "%.0f%s", 999.0, unit);
    else if (value >= 100.0) snprintf(text, size, "%.0f%s", value, unit);
    else snprintf(text, size, "%.1f%s", value, unit);
}

float GetCdiApproachText(char* text, size_t size) {
    const NAV_SOURCE* s = Cdi();
    // Any other source gets a blank label and the full scale of phase 0.
    if (NavSourceKind(s) != kSrcKindGps) {
        snprintf(text, size, " ");
        return static_cast<float>(GetCdiFullScale(0)) * 0.01f;
    }
    const int32_t phase = Phase(s);
    const char* label = "ENR";
    if (phase == 1) {
        label = "TRM";
    } else if (phase == 2) {
        // Bits 14 to 16 name the approach type and are read only in the approach phase; a value
        // not listed here shows as "APR".
        switch ((s->gpsFlags >> 14) & 7) {
            case 1: label = "LNAV"; break;
            case 2: label = "L/VNAV"; break;
            case 4: label = "LP"; break;
            case 5: label = "LPV"; break;
            case 6: label = "LNAV+V"; break;
            default: label = "APR"; break;
        }
    }
    snprintf(text, size, "%s", label);
    // The same choice of scale as in GetCdiLatDev, so the returned figure matches the needle's
    // deflection.
    const int32_t scale = s->cdiScale != 0 ? s->cdiScale : GetCdiFullScale(phase);
    return static_cast<float>(scale) * 0.01f;
}

void GetCdiVertLabel(char* text, size_t size) {
    const char* label = " ";
    if (CdiVertPresent()) {
        const NAV_SOURCE* s = Cdi();
        if (NavSourceKind(s) == kSrcKindGps) label = (s->gpsFlags & kGpsGlidePath) ? "GP" : "VS";
        else label = "GS";
    }
    snprintf(text, size, "%s", label);
}

const char* ApproachModeText(uint8_t flags) {
    const char* mode = "NONE";
    // Bit 0x40 gates the rest: without it the mode is "NONE". 0x70 gives "LPV", 0x60 "LP", 0x58
    // "L/VNAV", 0x50 "LNAV+V" and 0x40 alone "LNAV".
    if (flags & 0x40) {
        if (flags & 0x20) mode = (flags & 0x10) ? "LPV" : "LP";
        else if (flags & 0x10) mode = (flags & 0x08) ? "L/VNAV" : "LNAV+V";
        else mode = "LNAV";
    }
    // The next call overwrites this buffer, so a caller that keeps the text must copy it.
    snprintf(g_approachMode, sizeof g_approachMode, "%s", mode);
    return g_approachMode;
}
