// The flight-data snapshot: the GPS, attitude, air-data and wind steps and the
// once-per-pass merge with its smoothed, dead-reckoned position.
#include "svn/flightdata_merge.h"

#include <cmath>
#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/gps.h"
#include "devices/navdata.h"
#include "devices/sim_altitude.h"
#include "autopilot/ap_control.h"
#include "mapdata/magvar.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "records/wind.h"
#include "map/map_page.h"
#include "svn/svn.h"

namespace {

// Gathers raw GPS, attitude, air-data and wind records into G_FlightData, scaled to display units
// and partly filtered. Each SVN_Update step owns its own group of fields and stamps it with the
// time. SVN_MergeFlightData then builds the common values from whatever the steps last left, so it
// sees new data only if they ran before it. Between fixes it carries the position forward by
// speed, track and vertical speed, and pulls it gently towards each new fix. Filters, last fixes
// and timers live in the same structure, so it must be kept from pass to pass.
constexpr uint32_t kTicks1s = 32768;
// About 10 ms at 32768 ticks a second.
constexpr uint32_t kTicksDeadReckon = 328;
// A knot is one minute of latitude an hour, hence 1 / (60 * 3600 * 32768) degrees a tick.
constexpr double kKnotsToDegPerTick = 1.4128508391203704e-10;
// Feet per minute to feet per tick: 1 / (60 * 32768).
constexpr double kFpmToFtPerTick = 5.086263020833333e-07;
constexpr double kDegToRad = 0.017453292519943295;

// x mod m in [0, m); non-finite input gives 0.
double PositiveMod(double x, double m) {
    if (!std::isfinite(x)) return 0.0;
    double r = std::fmod(x, m);
    if (r < 0.0) r += m;
    // Adding m to a tiny negative remainder can round up to m itself; that becomes 0 so that the
    // result stays below m.
    return r >= m ? 0.0 : r;
}

// Truncation of degrees x 262144 to an int32, false for a value that is no
// position at all (not finite, or beyond 360 degrees).
bool DegreesToFixed(float deg, int32_t* out) {
    // There are 262144 (2 to the 18th) units to a degree: 45.5 becomes 11927552. The 360-degree
    // bound also keeps the cast within int32. On failure out is left unchanged.
    const float v = deg * 262144.0f;
    if (!std::isfinite(v) || std::fabs(v) > 360.0f * 262144.0f) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// A double too large for a float has no defined conversion, so it is clamped first; NaN becomes 0.
float ClampToFloat(double v) {
    if (std::isnan(v)) return 0.0f;
    if (v > 3.0e38) return 3.0e38f;
    if (v < -3.0e38) return -3.0e38f;
    return static_cast<float>(v);
}

int32_t RoundToInt32(double v) {
    // Written as a negated comparison so that NaN, which fails every comparison, is caught here
    // and gives INT32_MIN.
    if (!(v > -2147483648.0)) return v > 0 ? INT32_MAX : INT32_MIN;  // NaN too
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(std::lround(v));
}

// GPS number 1..3 of a record named GNAVn or GPSn, else 0.
int32_t GpsNumberOf(int32_t src) { return GetGpsSourceNumber(src); }

const char* SourceName(int32_t src) {
    const int32_t i = NavSource(src)->nameIdx;
    return i >= 0 && i < kNavSrcNameCount ? G_NavSrcNames[i] : "NONE";
}

void OwnShipPosition(SVN_DATA& fd) {
    MapOwnShipPosition(&fd.gpsLat, &fd.gpsLon);
}

// Highest terrain sampled on a 10 x 10 grid around the position, at least 0.
float SampleTerrainMax(int32_t lat, int32_t lon) {
    const float latDeg = static_cast<float>(lat) / 262144.0f;
    const float lonDeg = static_cast<float>(lon) / 262144.0f;
    // Half the width of the grid, narrowing with latitude: 0.0055 degrees at the equator, about
    // 0.0041 at 60 degrees.
    const float h = 0.00275f + 0.00275f * std::cos(latDeg * static_cast<float>(kDegToRad));
    float m = 0.0f;
    for (int i = 0; i < 10; ++i) {
        const float rowLat = std::fmod(latDeg + 0.00275f - static_cast<float>(i) * 0.00055f, 90.0f);
        for (int j = 0; j < 10; ++j) {
            const float colLon = std::fmod(lonDeg - h + static_cast<float>(j) * (2.0f * h / 10.0f), 180.0f);
            int32_t qLat = 0, qLon = 0;
            if (!DegreesToFixed(rowLat, &qLat) || !DegreesToFixed(colLon, &qLon)) continue;
            const int32_t q[2] = {qLat, qLon};
            const float e = TerrainElevation(q);
            // Starting from 0 means terrain below sea level never lowers the result.
            if (e > m) m = e;
        }
    }
    return m;
}

}  // namespace

void SVN_UpdateGps() {
    SVN_DATA& fd = G_FlightData;
    const uint32_t now = GetNowTicks();
    const int32_t src = GetValidGpsSource(0);
    // Either record being out of step triggers the change, so the snapshot, G_Nav and G_NVRam
    // agree afterwards. Record 3 takes over the port of the chosen source.
    if (src != fd.gpsSrc || src != G_Nav.mapGps) {
        SysLog("INFO: Changing Map/SVN Gps Source to %s\n", SourceName(src));
        fd.gpsSrc = src;
        G_Nav.mapGps = src;
        G_NVRam.mapGps = static_cast<uint8_t>(src);
        NavSource(3)->port = NavSource(src)->port;
    }
    NAV_SOURCE* rec = NavSource(src);
    const uint32_t flags = rec->gpsFlags;
    fd.gpsNum = GpsNumberOf(src);
    fd.gpsValid = (flags & 1u) != 0 ? 1 : 0;
    fd.gpsFlags = flags;

    if (fd.gpsValid != 0) {
        if (G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS) {
            const float sim = GetSimGpsAltitude();
            // The negated test sends NaN to the lower bound too; an out-of-range cast to int16
            // would be undefined. The result goes into the record, from which gpsAlt is read
            // further down.
            const float clamped = !(sim > -32768.0f) ? -32768.0f : sim > 32767.0f ? 32767.0f : sim;
            rec->gpsAlt = static_cast<int16_t>(clamped);
        }
        // Comparing 6 bytes includes the terminator, so the name must match exactly. The speed is
        // in tenths, making 1500 a speed of 150.0. The log line is written on the first pass that
        // sees the page, not on each one.
        const bool testPage = (flags & 0x1000u) != 0 && memcmp(rec->wptId, "GARMN", 6) == 0 &&
                              static_cast<int16_t>(rec->gndSpeed) == 1500;
        if (testPage) {
            if (fd.gpsTestPage == 0) {
                const float wLat = rec->wptLat, wLon = rec->wptLon;
                SysLog("INFO: Garmin Test Page Detected at lat/lon: %.5f,%.5f\n", static_cast<double>(wLat),
                       static_cast<double>(wLon));
            }
            fd.gpsTestPage = 1;
        } else {
            fd.gpsTestPage = 0;
        }
        fd.gpsAlt = static_cast<float>(rec->gpsAlt);
        int32_t fix[2];
        const float recLat = rec->lat, recLon = rec->lon;
        // A valid GPS is not enough: the position has its own flag and must convert. Otherwise the
        // own-ship position of the map is used, so gpsLat and gpsLon are filled on every path.
        if ((flags & 0x2000u) != 0 && DegreesToFixed(recLat, &fix[0]) && DegreesToFixed(recLon, &fix[1])) {
            const int32_t* kept = FilterGpsJump(fix);
            fd.gpsLat = kept[0];
            fd.gpsLon = kept[1];
        } else {
            OwnShipPosition(fd);
        }
    } else {
        fd.gpsAlt = kNoGpsAltitude;
        OwnShipPosition(fd);
    }
    // Needs the position chosen above, and the true track below needs this variation, so the order
    // matters.
    const float var = MagvarCompute(static_cast<float>(fd.gpsLat / 262144.0), static_cast<float>(fd.gpsLon / 262144.0),
                                    nullptr);
    fd.gpsMagVar = std::isfinite(var) ? var : 0.0f;
    const int16_t speedTenths = static_cast<int16_t>(rec->gndSpeed);
    fd.gpsSpeed = static_cast<float>(speedTenths * 0.1);
    // The first pass only sets the filter up and reports 0; samples go in from the second pass on,
    // in tenths.
    if (fd.gpsSpeedFilter.valid == 0) {
        LowPassInit(&fd.gpsSpeedFilter, 8, 4, 0);
        fd.gpsSpeedFilt = 0.0f;
    } else {
        fd.gpsSpeedFilt = static_cast<float>(LowPassUpdate(&fd.gpsSpeedFilter, speedTenths) * 0.1);
    }
    if (G_NVRam.systemMode == SYSMODE_SIMULATION)
        fd.gpsTrack = static_cast<float>(PositiveMod(static_cast<double>(G_Nav.hdgBug), 360.0));
    else
        fd.gpsTrack = static_cast<float>(PositiveMod(360.0 + rec->trackMag * 0.1, 360.0));
    // Variation is subtracted to get true from magnetic: a track of 5 with a variation of 10 gives
    // 355.
    fd.gpsTrueTrack = static_cast<float>(PositiveMod(static_cast<double>(fd.gpsTrack) - fd.gpsMagVar + 360.0, 360.0));
    fd.gpsTime = now;
    MapUpdateCenter();
}

void SVN_UpdateAttitude() {
    SVN_DATA& fd = G_FlightData;
    const AHRS_DATA& a = G_Ahrs;
    fd.ahrsValid = a.validCount != 0 ? 1 : 0;
    // Roll arrives in tenths of a degree and is shifted by 180 so that level flight lies
    // mid-range, far from the wrap: -50 becomes 175, and -5.0 again after the filter. Pitch, in
    // hundredths, is shifted by 90 in the same way.
    const double roll = PositiveMod(180.0 + a.roll * 0.1, 360.0);
    // Seeded with the first reading, so the output does not have to climb from 0.
    if (fd.rollFilter.valid == 0) FirFilterInit(&fd.rollFilter, 4, 360, roll);
    fd.ahrsRoll = static_cast<float>(PositiveMod(FirFilterUpdate(&fd.rollFilter, roll), 360.0) - 180.0);
    const double pitch = PositiveMod(90.0 + a.pitch * 0.01, 180.0);
    if (fd.pitchFilter.valid == 0) FirFilterInit(&fd.pitchFilter, 4, 180, pitch);
    fd.ahrsPitch = static_cast<float>(PositiveMod(FirFilterUpdate(&fd.pitchFilter, pitch), 180.0) - 90.0);
    const double heading = PositiveMod(a.heading * 0.1, 360.0);
    if (fd.headingFilter.valid == 0) FirFilterInit(&fd.headingFilter, 4, 360, heading);
    fd.ahrsHeading = static_cast<float>(PositiveMod(FirFilterUpdate(&fd.headingFilter, heading), 360.0));
    fd.ahrsRollRate = static_cast<float>(a.rollRate);
    fd.ahrsPitchRate = static_cast<float>(a.pitchRate);
    fd.ahrsYawRate = static_cast<float>(a.yawRate);
    fd.ahrsSlip = static_cast<float>(a.slip);
    fd.ahrsLoadFactor = static_cast<float>(a.loadFactor);
    fd.ahrsTime = GetNowTicks();
    // Has to follow the assignments above. The filters are still fed while the data are invalid;
    // it is the published values that are cleared.
    if (fd.ahrsValid == 0) {
        fd.ahrsRoll = fd.ahrsPitch = fd.ahrsHeading = 0.0f;
        fd.ahrsRollRate = fd.ahrsPitchRate = fd.ahrsYawRate = fd.ahrsSlip = fd.ahrsLoadFactor = 0.0f;
    }
}

// Altitudes and vertical speed are copied unscaled, while the two airspeeds arrive in tenths: 1234
// becomes 123.4. The time is stamped even when the data are invalid, so it doesn't tell whether
// they are usable.
void SVN_UpdateAirData() {
    SVN_DATA& fd = G_FlightData;
    const AIR_DATA& a = G_AirData;
    fd.airValid = a.validCount != 0 ? 1 : 0;
    fd.airBaroAlt = static_cast<float>(a.altitude);
    fd.airPressAlt = static_cast<float>(a.pressAlt);
    fd.airVs = static_cast<float>(a.vs);
    fd.airTas = static_cast<float>(a.tas * 0.1);
    fd.airOatValid = a.oatValid;
    fd.airIas = static_cast<float>(a.ias * 0.1);
    fd.airTime = GetNowTicks();
    // Like the attitude: nothing from air data that are not valid (a record
    // the link stopped refreshing, say), as on a display without them: the
    // scene's barometric eye altitude, the GDL 90 own altitude, VNAV, the
    // control head's reply, the terrain warning, the flight director and the
    // dead reckoning read these.
    if (fd.airValid == 0) fd.airBaroAlt = fd.airPressAlt = fd.airVs = fd.airTas = fd.airIas = 0.0f;
}

// Direction and crosswind are copied whether valid or not; a reader has to look at windValid.
void SVN_UpdateWind() {
    SVN_DATA& fd = G_FlightData;
    fd.windValid = G_wind.valid;
    fd.windDir = static_cast<float>(G_wind.direction * 0.1);
    fd.windCross = static_cast<float>(G_wind.crosswind * 0.1);
    fd.windTime = GetNowTicks();
}

void SVN_MergeFlightData() {
    SVN_DATA& fd = G_FlightData;
    const uint32_t now = GetNowTicks();
    // One byte per source: attitude in bit 0, air data in bit 8, GPS in bit 16. All three together
    // give 0x10101.
    fd.validMask = static_cast<uint32_t>(fd.ahrsValid != 0) | static_cast<uint32_t>(fd.airValid != 0) << 8 |
                   static_cast<uint32_t>(fd.gpsValid != 0) << 16;
    fd.altitude = fd.airBaroAlt;
    fd.vs = fd.airVs;
    fd.tas = fd.airTas;
    fd.ias = fd.airIas;
    fd.srcIndex = fd.gpsSrc;
    fd.srcNum = fd.gpsNum;
    fd.groundSpeed = fd.gpsSpeed;
    fd.track = fd.gpsTrack;
    fd.trueTrack = fd.gpsTrueTrack;
    fd.variation = fd.gpsMagVar;
    fd.roll = fd.ahrsRoll;
    fd.pitch = fd.ahrsPitch;
    fd.heading = fd.ahrsHeading;
    // The variation is known from the GPS step, so without a valid GPS heading and headingTrue
    // keep the magnetic value.
    if (fd.gpsValid != 0)
        fd.heading = static_cast<float>(PositiveMod(static_cast<double>(fd.ahrsHeading) - fd.gpsMagVar + 360.0, 360.0));
    fd.headingMag = fd.ahrsHeading;
    fd.headingTrue = fd.heading;
    fd.baroAlt = fd.airBaroAlt;

    const uint8_t mode = G_NVRam.svnAltMode;
    // Mode 0 chooses by itself: 1 for GPS altitude when there is one, else 2 for barometric. Any
    // other setting is passed on unchanged.
    if (mode == 0)
        fd.altMode = fd.gpsValid != 0 && fd.gpsAlt != kNoGpsAltitude ? 1 : 2;
    else
        fd.altMode = mode;
    // The GPS altitude only when there is one: with the source forced to GPS and
    // no GPS altitude, the barometric one (and its label), never the 32767 of
    // "none", which would put the aircraft miles above the terrain.
    const bool gpsAltSource = fd.altMode == 1 && fd.gpsAlt != kNoGpsAltitude;
    memset(fd.altLabel, 0, sizeof fd.altLabel);
    if (fd.srcNum >= 1 && fd.srcNum <= 3) {
        fd.altLabel[0] = gpsAltSource ? 'G' : 'B';
        fd.altLabel[1] = static_cast<char>('0' + fd.srcNum);
    } else {
        fd.altLabel[0] = fd.altLabel[1] = '?';
    }
    fd.selAlt = gpsAltSource ? fd.gpsAlt : fd.baroAlt;

    double* target = fd.posTarget;
    double* estimate = fd.posEstimate;
    if (fd.selAlt != fd.lastFixAlt || TicksSince(now, fd.altFixTime) > kTicks1s) {
        fd.altFixTime = now;
        // More than 20 feet from the target, or NaN, jumps straight to the new altitude. Otherwise
        // the target goes halfway: altitude 1010 with an estimate of 1000 gives 1005.
        if (!(std::fabs(target[2] - fd.selAlt) <= 20.0)) {
            target[2] = estimate[2] = fd.selAlt;
        } else {
            target[2] = (fd.selAlt + estimate[2]) / 2.0;
        }
        fd.lastFixAlt = fd.selAlt;
    }
    if (fd.gpsLat != fd.lastFixLat || fd.gpsLon != fd.lastFixLon || TicksSince(now, fd.posFixTime) > kTicks1s) {
        fd.posFixTime = now;
        const double fixLat = static_cast<float>(fd.gpsLat) * (1.0f / 262144.0f);
        const double fixLon = static_cast<float>(fd.gpsLon) * (1.0f / 262144.0f);
        // The same idea for the position, measured from the estimate. If either axis is off by
        // more than 0.005 degrees, both jump, so that latitude and longitude come from the same
        // fix.
        if (!(std::fabs(fixLat - estimate[0]) <= 0.005) || !(std::fabs(fixLon - estimate[1]) <= 0.005)) {
            target[0] = estimate[0] = fixLat;
            target[1] = estimate[1] = fixLon;
        } else {
            target[0] = (fixLat + estimate[0]) / 2.0;
            target[1] = (fixLon + estimate[1]) / 2.0;
        }
        fd.lastFixLat = fd.gpsLat;
        fd.lastFixLon = fd.gpsLon;
    }
    // The first step only starts the clock, and a pass after a long stall
    // reckons one second at most: time since start-up or a stall is no flight.
    uint32_t dt = TicksSince(now, fd.drTime);
    const bool first = fd.drStarted == 0;
    if (first) {
        fd.drStarted = 1;
        dt = 0;
    }
    if (dt > kTicks1s) dt = kTicks1s;
    // drTime moves only when a step is taken, so the time of shorter passes adds up until it
    // exceeds the limit. The first pass runs with dt = 0 to publish a position at once.
    if (first || dt > kTicksDeadReckon) {
        fd.drTime = now;
        // At 120 knots one second gives 120 / 216000 = 0.00056 degrees.
        const double d = dt * static_cast<double>(fd.gpsSpeed) * kKnotsToDegPerTick;
        const double track = fd.gpsTrueTrack * kDegToRad;
        // Near a pole the longitude step is bounded rather than infinite.
        const double cosLat = std::fmax(std::cos(estimate[0] * kDegToRad), 1e-3);
        // North, east and up. The east step is divided by the cosine because degrees of longitude
        // shrink: at 60 degrees latitude it doubles. 600 feet a minute for one second adds 10
        // feet.
        const double inc[3] = {d * std::cos(track), d * std::sin(track) / cosLat, dt * static_cast<double>(fd.airVs) * kFpmToFtPerTick};
        for (int k = 0; k < 3; ++k) {
            target[k] += inc[k];
            // Both points move by the same step, then the estimate closes a quarter of its gap to
            // the target. With no climb, target 1005 and estimate 1000 give 1001.25, so a new fix
            // is blended in without a visible jump.
            estimate[k] = (target[k] + 3.0 * (estimate[k] + inc[k])) / 4.0;
        }
        // A position that left the globe or stopped being a number starts again at the fix.
        for (int k = 0; k < 2; ++k) {
            const double lim = k == 0 ? 90.0 : 180.0;
            if (!std::isfinite(estimate[k]) || !std::isfinite(target[k]) || std::fabs(estimate[k]) > lim) {
                estimate[k] = target[k] = (k == 0 ? fd.gpsLat : fd.gpsLon) / 262144.0;
            }
        }
        if (!std::isfinite(estimate[2]) || !std::isfinite(target[2])) estimate[2] = target[2] = fd.selAlt;
        // Published after the checks above, which keep these casts within int32. Between steps the
        // last position stands.
        fd.lat = static_cast<int32_t>(estimate[0] * 262144.0);
        fd.lon = static_cast<int32_t>(estimate[1] * 262144.0);
        fd.alt = ClampToFloat(estimate[2]);
    }

    if (TerrainGridValid()) {
        const int32_t here[2] = {fd.lat, fd.lon};
        fd.aglAlt = TerrainHeightAbove(here, fd.alt);
        fd.aglBaro = TerrainHeightAbove(here, fd.baroAlt);
        fd.terrainElev = TerrainElevation(here);
        const float m = SampleTerrainMax(fd.lat, fd.lon);
        if (fd.terrainSeen == 0) {
            fd.terrainSeen = 1;
            fd.terrainHeight = m + 10.0f;
        }
        // Moves one eleventh of the way towards m + 10 on each pass: 110 with a sampled maximum of
        // 210 becomes 1320 / 11 = 120. The seed above is already m + 10, which this formula leaves
        // unchanged.
        fd.terrainHeight = (10.0f * fd.terrainHeight + 10.0f + m) / 11.0f;
    }

    if (fd.eyeOffsetFilter.valid == 0) {
        LowPassInit(&fd.eyeOffsetFilter, 8, 4, 0);
        fd.eyeAltOffset = 0.0f;
    } else {
        // The filter works on integers, so feet go in as hundredths and are scaled back after it:
        // 12.34 enters as 1234. The first pass only sets the filter up and gives 0.
        const double diff = (static_cast<double>(SVN_GetEyeAltitude()) - fd.baroAlt) * 100.0;
        fd.eyeAltOffset = static_cast<float>(LowPassUpdate(&fd.eyeOffsetFilter, RoundToInt32(diff)) * 0.01);
    }
}
