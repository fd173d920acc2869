// GPS helpers: the usable GPS source, the own-ship jump filter, degrees,
// minutes and seconds, the NMEA position text, the current flight-plan leg and
// the test sentences for the log.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/gps.h"
#include "mapdata/flight_plans.h"

namespace {

// Works on positions held as integers of 2^-18 degree, 262144 to a degree, and on the navigation
// and flight-plan records. A new fix passes through FilterGpsJump, which keeps the last accepted
// position in g_jump and holds back a sudden relocation until it has lasted. The DMS and NMEA
// helpers convert whatever latitude, longitude pair they are given and do not consult the filter.
// FilterGpsJump and LatLonToDms can return pointers to storage shared by their callers, so a later
// call may change what an earlier result shows.
constexpr int64_t kUnitsPerDeg = 262144;
// 163840 ticks, so the clock runs at 32768 a second. This time and the fix count below must both
// be exceeded before a relocation is considered.
constexpr uint32_t kHoldTicks = 0x28000;  // 5 s
constexpr int32_t kHoldFixes = 5;
// Where a receiver's built-in test page puts the aircraft.
constexpr int32_t kTestPageLat = 10241325, kTestPageLon = -24876856;

// kept is the last accepted latitude and longitude. holdCount counts the fixes held back since
// then, holdStart is the tick the wait is measured from, and ignoreCount limits the "Ignoring"
// messages to one a hold.
struct JumpFilter {
    int32_t kept[2];
    int32_t first = 1;
    int32_t holdCount;
    uint32_t holdStart;
    int32_t ignoreCount;
};
JumpFilter g_jump;

DMS_POSITION g_dms;

double Deg(int32_t units) { return static_cast<double>(units) / static_cast<double>(kUnitsPerDeg); }

// Longitude difference taken the short way round, across the date line.
int64_t LonDiff(int32_t a, int32_t b) {
    // Widened before subtracting so that no pair of inputs overflows. From 179.5 against -179.5
    // the raw 359 degrees becomes -1; % keeps the sign, hence a correction on either side.
    int64_t d = static_cast<int64_t>(a) - b;
    const int64_t full = 360 * kUnitsPerDeg;
    d %= full;
    if (d > full / 2) d -= full;
    if (d < -full / 2) d += full;
    return d;
}

bool Jumped(const int32_t* kept, const int32_t* fix) {
    // Each axis is judged alone, and a change of exactly one degree is still no jump.
    const int64_t dLat = static_cast<int64_t>(fix[0]) - kept[0];
    return std::llabs(dLat) > kUnitsPerDeg || std::llabs(LonDiff(fix[1], kept[1])) > kUnitsPerDeg;
}

// One coordinate of LatLonToDms.
void ToDms(int32_t units, char pos, char neg, float* deg, char* hemi, int32_t* d, float* m, float* s) {
    // Rounding to five decimals comes before the sign test, so -1 unit becomes zero and gets the
    // positive hemisphere letter.
    const double v = std::round(Deg(units) * 100000.0) / 100000.0;
    *deg = static_cast<float>(v);
    *hemi = v < 0.0 ? neg : pos;
    const double mag = std::fabs(v);
    // The parts come from the magnitude; only deg and hemi carry the sign. 43.62567 gives d 43, m
    // 37.5402 and s 32.41: m keeps its fraction, and s repeats that fraction as seconds.
    const double whole = std::floor(mag);
    *d = static_cast<int32_t>(whole);
    const double minutes = (mag - whole) * 60.0;
    *m = static_cast<float>(minutes);
    *s = static_cast<float>((minutes - std::floor(minutes)) * 60.0);
}

// One coordinate of the NMEA text: whole degrees, minutes and their five
// decimals, all truncated, from the magnitude held to limitDeg.
void NmeaCoordinate(int32_t units, int64_t limitDeg, int64_t* deg, int64_t* min, int64_t* frac) {
    int64_t mag = std::llabs(static_cast<int64_t>(units));
    if (mag > limitDeg * kUnitsPerDeg) mag = limitDeg * kUnitsPerDeg;
    // Truncating once, before the split, means the minutes can never print as 60. 11500000 units
    // give 263214111, which is 43 degrees 52.14111 minutes. The product needs 64 bits.
    const int64_t hundredThousandths = mag * 6000000 / kUnitsPerDeg;  // minutes x 100000
    *deg = hundredThousandths / 6000000;
    *min = hundredThousandths / 100000 % 60;
    *frac = hundredThousandths % 100000;
}

}  // namespace

int32_t GetValidGpsSource(int32_t index) {
    if (index < 0 || index > 2) index = 0;
    // Starts at the wanted source and wraps: index 2 tries 2, 0, 1. Both flag bits, 0 and 12, must
    // be set.
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t s = (index + i) % 3;
        if ((NavSource(s)->gpsFlags & 0x1001u) == 0x1001u) return s;
    }
    // No source qualifies, so the wanted one comes back; the result alone does not prove a usable
    // source.
    return index;
}

// The fresh value has first set to 1 and the rest zero, so the next fix is accepted wherever it
// is.
void ResetGpsJumpFilter() { g_jump = JumpFilter{}; }

const int32_t* FilterGpsJump(const int32_t* fix) {
    JumpFilter& f = g_jump;
    const uint32_t now = GetNowTicks();
    // A null fix only reads the kept position, which is 0, 0 until a first fix has arrived.
    if (fix == nullptr) return f.kept;
    if (f.first != 0) {
        f.kept[0] = fix[0];
        f.kept[1] = fix[1];
        f.first = 0;
    } else if (Jumped(f.kept, fix)) {
        // The first six distant fixes in a row are held whatever the time; from the seventh on,
        // more than 5 s must also have passed since holdStart. One fix near the kept position
        // clears the count and ends the hold.
        if (f.holdCount <= kHoldFixes || TicksSince(now, f.holdStart) <= kHoldTicks) {
            if (f.holdCount == 0) {
                SysLog("WARNING: GPS relocate detected Cur(%.4f,%.4f) New(%.4f,%.4f) @%s\n", Deg(f.kept[0]),
                       Deg(f.kept[1]), Deg(fix[0]), Deg(fix[1]), GetTimeString(4));
                f.holdStart = now;
                f.ignoreCount = 0;
            }
            ++f.holdCount;
            return f.kept;  // holding: the hold start stays
        }
        // These two positions are refused even after the wait. holdCount stays up while holdStart
        // is renewed below, so a further distant fix must wait out the 5 s again.
        if (fix[0] == 0 && fix[1] == 0) {
            if (f.ignoreCount == 0) SysLog("INFO: Ignoring Jump to 0.0, 0.0\n");
        } else if (fix[0] == kTestPageLat && fix[1] == kTestPageLon) {
            if (f.ignoreCount == 0) SysLog("INFO: Ignoring Jump to GARMIN Test Page Location\n");
        } else {
            // The relocation is accepted, so the next jump has to begin a hold of its own.
            f.holdCount = 0;
            SysLog("WARNING: GPS relocating from(%.4f,%.4f) to(%.4f,%.4f) @%s\n", Deg(f.kept[0]), Deg(f.kept[1]),
                   Deg(fix[0]), Deg(fix[1]), GetTimeString(4));
            f.kept[0] = fix[0];
            f.kept[1] = fix[1];
        }
        ++f.ignoreCount;
    } else {
        f.kept[0] = fix[0];
        f.kept[1] = fix[1];
        f.holdCount = 0;
    }
    f.holdStart = now;
    return f.kept;
}

DMS_POSITION* LatLonToDms(const int32_t* position, DMS_POSITION* result) {
    // The caller's result is not written in this case; the zeroed shared record is returned
    // instead, so callers should read the returned pointer.
    if (position == nullptr) {
        g_dms = DMS_POSITION{};
        return &g_dms;
    }
    DMS_POSITION* r = result != nullptr ? result : &g_dms;
    r->lat = position[0];
    r->lon = position[1];
    ToDms(position[0], 'N', 'S', &r->latDeg, &r->latHemi, &r->latD, &r->latM, &r->latS);
    ToDms(position[1], 'E', 'W', &r->lonDeg, &r->lonHemi, &r->lonD, &r->lonM, &r->lonS);
    return r;
}

int FormatNmeaLatLon(const int32_t* position, char* text, size_t size) {
    if (text == nullptr || size == 0) return 0;
    const int32_t lat = position != nullptr ? position[0] : 0;
    const int32_t lon = position != nullptr ? position[1] : 0;
    int64_t latD, latM, latF, lonD, lonM, lonF;
    NmeaCoordinate(lat, 90, &latD, &latM, &latF);
    NmeaCoordinate(lon, 180, &lonD, &lonM, &lonF);
    // Returns the length the whole text needs, which can reach or exceed size when the text was
    // cut. The casts match %d to the 64-bit parts.
    return snprintf(text, size, "%02d%02d.%05d,%c,%03d%02d.%05d,%c", static_cast<int>(latD), static_cast<int>(latM),
                    static_cast<int>(latF), lat < 0 ? 'S' : 'N', static_cast<int>(lonD), static_cast<int>(lonM),
                    static_cast<int>(lonF), lon < 0 ? 'W' : 'E');
}

FLT_PLAN_WP* FltPlanLegWpt() {
    FLT_PLAN* plan = FltPlanGet(G_Nav.fltPlan.activePlan);
    if (plan == nullptr) return nullptr;
    const int32_t leg = plan->curLeg;
    // The leg is checked against the array, not against count; an index outside the array falls
    // back to the first waypoint.
    return leg >= 0 && leg < kFltPlanWpts ? &plan->wp[leg] : &plan->wp[0];
}

int32_t FltPlanLegActive() {
    const FLT_PLAN* plan = FltPlanGet(G_Nav.fltPlan.activePlan);
    if (plan == nullptr || plan->valid == 0 || plan->count <= 0) return 0;
    // A leg needs a waypoint before it, so a plan with fewer than two waypoints is never active.
    if (plan->curLeg < 1 || plan->curLeg >= plan->count) return 0;
    const int32_t target = G_Nav.fltPlan.vnav.targetAlt;  // packed: by value
    // Even a valid leg counts as active only while a VNAV target altitude is set.
    return target != kFltAltNone ? 1 : 0;
}

// ---- test sentences ----

// Approach, terminal, en route: the cross-track errors of the 21 steps.
const int16_t G_nmeaTestXtk[3 * kNmeaTestSteps] = {
    30, 27, 24, 21, 18, 15, 12, 9,  6,  3,  1,  2,   4,   6,   8,   10,  12,  14,  16,  18,  20,
    100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 5,  10,  20,  30,  40,  50,  60,  70,  80,  90,  100,
    200, 180, 160, 140, 120, 100, 80, 60, 40, 20, 10, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200,
};

namespace {
// Logs one sentence that ends in '*' with its checksum.
void LogTestSentence(const char* sentence) {
    // The checksum is taken over this copy but the log prints the original, so a sentence must fit
    // in kNmeaOutSize for the two to agree.
    char buf[kNmeaOutSize];
    snprintf(buf, sizeof buf, "%s", sentence);
    const uint8_t crc = CalcNmeaCrc(buf, static_cast<int32_t>(strlen(buf)));
    SysLog("%s%02X\n", sentence, crc);
}
}  // namespace

void LogNmeaTestSentences() {
    static constexpr const char* kBanners[3] = {"**** NMEA TEST APROACH TEST DATA ****",
                                                "**** NMEA TEST TERMINAL TEST DATA ****",
                                                "**** NMEA TEST ENROUTE TEST DATA ****"};
    // Lebanon Municipal (KLEB), runway 25 from the east.
    static constexpr const char* kRmc = "$GPRMC,120000.00,A,4338.52000,N,07216.70000,W,90.0,250.0,010125,15.0,W,A*";
    // 265.0 magnetic is the 250.0 true course plus the 15.0 west variation given in the RMC
    // sentence.
    static constexpr const char* kBod = "$GPBOD,250.0,T,265.0,M,KLEB,PPOS*";
    for (int scenario = 0; scenario < 3; ++scenario) {
        SysLog("%s\n", kBanners[scenario]);
        for (int step = 0; step < kNmeaTestSteps; ++step) {
            // Hundredths: 30 prints as 0.30 and 200 as 2.00. Steps 0 to 10 close in on the course
            // from one side, and steps 11 to 20 move away on the other, while the distance falls
            // from 5.0 to 1.0.
            const int xtk = G_nmeaTestXtk[scenario * kNmeaTestSteps + step];
            char rmb[kNmeaOutSize];
            snprintf(rmb, sizeof rmb, "$GPRMB,A,%d.%02d,%c,PPOS,KLEB,4337.56000,N,07218.26000,W,%.1f,250.0,90.0,V,A*",
                     xtk / 100, xtk % 100, step < 11 ? 'R' : 'L', 5.0 - step * 0.2);
            LogTestSentence(kRmc);
            LogTestSentence(rmb);
            LogTestSentence(kBod);
        }
    }
}
