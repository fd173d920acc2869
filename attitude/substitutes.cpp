// The attitude of the GPS-instruments mode (bank from the track error, pitch
// from the flight-path angle, heading integrated toward the GPS track) and the
// cross-check with the other display's attitude.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "attitude/ahrs_drivers.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "records/angles.h"
#include "records/autopilot.h"
#include "records/flightdata.h"
#include "records/flightpath.h"

namespace {

constexpr uint32_t kTicksStale = 327680;    // 10 s
constexpr uint32_t kTicksLong = 983040;     // 30 s
// At 32768 ticks a second this is about 25 ms, so the remote count falls by at most one per 25 ms
// however often the cross-check is called.
constexpr uint32_t kTicksRemoteStep = 820;  // the remote record's count-down step

// State carried from one CalcGpsAttitude call to the next; while first is set, the next call seeds
// the heading and tick instead of integrating from them.
struct GPS_ATTITUDE {
    int32_t first = 1;
    uint32_t lastTick = 0;
    float heading = 0;      // degrees
    float bankFilt = 0;     // tenths of a degree
    int32_t prevPitch = 0;  // hundredths of a degree
};
// Each log flag is a one-shot: 1 means the next offline or mismatch event is logged and stamps its
// tick, and the flag is set again once that condition ends.
struct CROSS_CHECK {
    uint32_t stepTick = 0;
    int32_t logOffline = 1;
    uint32_t offlineTick = 0;
    int32_t logMismatch = 1;
    uint32_t mismatchTick = 0;
    int32_t mismatchCount = 0;
};
GPS_ATTITUDE g_gps;
CROSS_CHECK g_xc;

// Half away from zero, clamped to int32; NaN gives 0.
int32_t Round(double v) {
    // NaN is the one value unequal to itself; it has to go before std::lround, whose result for it
    // is unspecified.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::lround(v));
}
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
int32_t Limit(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void BroadcastIfSource() {
    if (G_NetLinkOn != 0 && G_modules[MOD_AHRS].netMode == NET_TXD) QXS_fileBroadcast(kNetItemAhrs);
}

// The GPS track as the substitutes take it: degrees, 0 when not a number.
float GpsTrack() {
    const float t = Finite(G_FlightData.gpsTrack);
    return std::fabs(t) > 1e6f ? 0.0f : t;
}

}  // namespace

void ResetAttitudeSubstitutes() {
    g_gps = GPS_ATTITUDE{};
    g_xc = CROSS_CHECK{};
}

void CalcGpsAttitude() {
    const uint32_t now = GetNowTicks();
    const float track = GpsTrack();
    const int32_t w = Round(track * 10.0);
    // Uses the heading left by the previous pass, so it must be taken before G_Ahrs.heading is
    // rewritten below; the error is held to 60 degrees either way.
    const int32_t E = Limit(AngleDiffTenths(w, G_Ahrs.heading), -600, 600);
    if (g_gps.first != 0) {
        g_gps.first = 0;
        g_gps.lastTick = now;
        g_gps.heading = track;
    }
    G_Ahrs.kind = 2;
    G_Ahrs.status = 0;
    const float gs = Finite(G_FlightData.gpsSpeed);
    if (gs > 25.0f) {
        const int32_t src = G_FlightData.gpsSrc;
        const uint32_t gpsTime = src >= 0 && src <= 4 ? NavSource(src)->gpsTime : 0;
        // The unsigned difference stays right when the tick counter wraps.
        const bool stale = now - gpsTime > kTicksStale;
        AP_BANK_INPUTS ap{};
        GetApBankInputs(&ap);
        const float e = static_cast<float>(E);
        // With stale GPS the autopilot's roll command is flown and the PID is not stepped. Finite
        // keeps a NaN from lodging in the filter, where it would persist.
        const float target = stale ? static_cast<float>(ap.rollCmd) * 0.1f : 10.0f * Finite(ApPidStep(&ap.pid, e, e, 0.0f));
        // Each call moves the bank a fifth of the way to the target: from 0 toward 100 it gives
        // 20, 36, 48.8.
        g_gps.bankFilt = Finite((target + 4.0f * g_gps.bankFilt) * 0.2f);
        float bank = g_gps.bankFilt;
        const float lo = static_cast<float>(ap.bankMin) * 0.1f, hi = static_cast<float>(ap.bankMax) * 0.1f;
        if (bank > hi) bank = hi;
        if (bank < lo) bank = lo;
        G_Ahrs.roll = Round(bank);
        const float fpa = Finite(G_fpm.fpa);
        // The value is bounded before the cast, since converting an out-of-range float to an
        // integer is undefined.
        G_Ahrs.pitch = static_cast<int32_t>(std::trunc(std::fmax(-1e6f, std::fmin(1e6f, fpa * 100.0f))));
        double rate = 0;
        if (bank != 0) {
            // Bank is in tenths of a degree, hence the factor pi/1800. Bank 150 at speed 100 gives
            // 2185.9 * 0.268 / 100, about 5.86 degrees per second, just under the cap of 6.
            rate = 2.0 * 1092.95 * std::tan(std::fabs(bank) * 0.0017453292519943296) / gs;
            if (!(rate >= 0)) rate = 0;
            if (rate > 6.0) rate = 6.0;
        }
        const double dt = static_cast<double>(now - g_gps.lastTick) / 32768.0;
        if (bank > 0) {
            g_gps.heading = static_cast<float>(std::fmod(g_gps.heading + 360.0 + dt * rate, 360.0));
            G_Ahrs.yawRate = Round(rate * 10.0);
        } else if (bank < 0) {
            // Adding 360 first keeps the fmod operand positive in a left turn through north.
            g_gps.heading = static_cast<float>(std::fmod(g_gps.heading + 360.0 - dt * rate, 360.0));
            G_Ahrs.yawRate = Round(-10.0 * rate);
        }
    } else {
        g_gps.heading = track;
        G_Ahrs.roll = 0;
        G_Ahrs.pitch = 0;
        G_Ahrs.yawRate = 0;
    }
    // Stamped in the slow branch too, so that the first dt after speeding up spans one pass and
    // not the whole time on the ground.
    g_gps.lastTick = now;
    G_Ahrs.heading = Round(g_gps.heading * 10.0);
    const AHRS_CFG cfg = GetAhrsCfg();
    // Roll, pitch and heading were written afresh above, so offsets do not pile up from pass to
    // pass; g_gps.heading stays free of them.
    ApplyAhrsOffsets(&G_Ahrs, reinterpret_cast<const uint8_t*>(&cfg));
    const int64_t dp = static_cast<int64_t>(G_Ahrs.pitch) - g_gps.prevPitch;
    int64_t lf = G_Ahrs.loadFactor;
    // A pitch change above 0.10 degree per call pushes the load factor by 10; otherwise it steps
    // back toward 100 by 5. Two pull-up passes from 100 give 120, then 115, 110, 105, 100.
    if (dp > 10) lf += 10;
    else if (dp < -10) lf -= 10;
    else if (lf > 100) lf -= 5;
    else if (lf < 100) lf += 5;
    g_gps.prevPitch = G_Ahrs.pitch;
    G_Ahrs.loadFactor = static_cast<int32_t>(lf < -300 ? -300 : lf > 500 ? 500 : lf);
    G_Ahrs.validCount = kAhrsValidCount;
    BroadcastIfSource();
}

// Returns 0 when switched off, in agreement or not yet sure; 2 for a remote that is offline; or 1
// plus 0x20 pitch, 0x40 roll and 0x80 heading for a mismatch. Bit 8 joins either after 30 s.
int32_t CrossCheckAhrs() {
    if (G_AhrsStatus.xcheckOn == 0) return 0;
    const uint32_t now = GetNowTicks();
    if (G_AhrsRemote.validCount <= 0) {
        if (g_xc.logOffline != 0) {
            g_xc.logOffline = 0;
            g_xc.offlineTick = now;
            SysLog("AHRS_XC: Remote Offline @%s\n", GetTimeString(4));
        }
        g_xc.logMismatch = 1;
        return now - g_xc.offlineTick > kTicksLong ? 10 : 2;
    }
    if (now - g_xc.stepTick >= kTicksRemoteStep) {
        g_xc.stepTick = now;
        // Counting down here is what detects a silent remote: unless the count is raised again it
        // reaches 0 and the offline branch takes over.
        --G_AhrsRemote.validCount;
    }
    g_xc.logOffline = 1;
    int32_t bits = 0;
    const AHRS_DATA& a = G_Ahrs;
    const AHRS_DATA& b = G_AhrsRemote;
    // Pitch is in hundredths and roll in tenths of a degree, so both limits are 6 degrees; the
    // heading limit is 25.
    if (std::llabs(static_cast<int64_t>(a.pitch) - b.pitch) > 600) bits |= 0x20;
    if (std::llabs(static_cast<int64_t>(a.roll) - b.roll) > 60) bits |= 0x40;
    if (std::abs(AngleDiffTenths(a.heading, b.heading)) > 250) bits |= 0x80;
    if (bits == 0) {
        g_xc.mismatchCount = 0;
        g_xc.logMismatch = 1;
        return 0;
    }
    if (g_xc.mismatchCount < INT32_MAX) ++g_xc.mismatchCount;
    // The first 100 mismatching calls in a row are swallowed and the 101st reports; one agreeing
    // call starts the count over.
    if (g_xc.mismatchCount <= 100) return 0;
    if (g_xc.logMismatch != 0) {
        g_xc.logMismatch = 0;
        g_xc.mismatchTick = now;
        SysLog("AHRS_XC: Pitch: (%.1f/%.1f), Roll: (%.1f/%.1f), Hdg: (%.1f/%.1f) @%s\n", a.pitch * 0.01, b.pitch * 0.01,
               a.roll * 0.1, b.roll * 0.1, a.heading * 0.1, b.heading * 0.1, GetTimeString(4));
    }
    return bits | 1 | (now - g_xc.mismatchTick > kTicksLong ? 8 : 0);
}
