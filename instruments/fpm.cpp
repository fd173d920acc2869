// The flight path marker: drift and flight-path angle from the flight-data
// snapshot every 50 ms, placed in the attitude window each frame.
#include <cmath>

#include "attitude/ahrs_drivers.h"
#include "core/numeric.h"
#include "grl2/grl2_prims.h"
#include "grl2/lists.h"
#include "instruments/instruments.h"
#include "instruments/navinst.h"
#include "instruments/navinst_util.h"
#include "records/flightdata.h"
#include "ui/screen.h"

using namespace navinst;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The vertical term of the last computation: each frame starts from it, so
// that the attitude window's pitch term is never added twice when frames come
// faster than the computation.
float g_offsetY;


// A direction filtered with the discontinuity moved to south, so that it
// crosses north without a jump; degrees 0..360.
float Smooth(SIGNED_LOW_PASS* lp, float degrees) {
    // Works in tenths of a degree about 180: 90.0 degrees becomes 900 - 1800 = -900, and the 1800
    // added after the filter restores 90.0. A filter that is not yet valid is first initialised
    // with the present sample.
    const int32_t v = Wrap(Round(10.0 * Finite(degrees, 1e6f)), 3600) - 1800;
    if (lp->valid == 0) SignedLowPassInit(lp, 8, 4, v);
    const int32_t r = SignedLowPassUpdate(lp, v);
    return static_cast<float>(Wrap(static_cast<int64_t>(r) + 1800, 3600)) * 0.1f;
}

}  // namespace

void CalcFlightPathMarker() {
    FPM_STATE& f = G_fpm;
    const SVN_DATA& d = G_FlightData;
    f.headingFilt = Smooth(&f.headingLp, d.heading);
    // Without valid GPS the track takes the filtered heading, so both inputs of the drift are
    // equal.
    f.trackFilt = d.gpsValid == 0 ? f.headingFilt : Smooth(&f.trackLp, d.trueTrack);
    f.drift = AngleDiff90Deg(f.headingFilt, f.trackFilt);
    if (std::fabs(std::trunc(f.drift)) > 30) f.drift = f.drift > 0 ? 30.0f : -30.0f;
    f.offsetX = 12 * f.drift;
    const float gs = Finite(d.groundSpeed, 1e5f);
    const float vs = Finite(d.vs, 1e6f);
    // Knots become feet per minute, the unit of the vertical speed, so that their ratio gives an
    // angle: 100 kt is 10127 ft/min, and a climb of 500 ft/min makes 2.8 degrees. Zero ground
    // speed gives 0 without dividing.
    f.gsFpm = gs * 101.26859f;
    f.vsUsed = (vs > 50 || vs < -50) ? vs : 0.0f;
    f.fpa = f.gsFpm == 0 ? 0.0f : static_cast<float>(std::atan(f.vsUsed / f.gsFpm) * 180.0 / kPi);
    f.color = 5;
    if (std::abs(Round(f.fpa)) > 30) {
        f.color = 2;
        f.fpa = f.fpa > 0 ? 30.0f : -30.0f;
    }
    // Screen y grows downward, so a climb gives a negative offset: 3 degrees is -54 px.
    f.offsetY = -18 * f.fpa;
    // Both speeds must be under 25.0 before the marker is centred; one alone leaves the offsets as
    // computed.
    if (Round(10.0 * Finite(d.ias, 1e5f)) < 250 && Round(10.0 * gs) < 250) {
        f.color = 5;
        f.offsetX = 0;
        f.offsetY = 0;
    }
    g_offsetY = f.offsetY;
}

void PlaceFpm() {
    FPM_STATE& f = G_fpm;
    const SVN_DATA& d = G_FlightData;
    int32_t color = f.color;
    float ox = f.offsetX, oy = f.offsetY;
    // oy has already taken the value with whatever was added to it; restoring the stored term here
    // lets the next frame start afresh.
    f.offsetY = g_offsetY;
    if (!(Finite(d.groundSpeed, 1e5f) >= 25.0f) || (d.gpsFlags & 0x1001u) != 0x1001u) {
        ox = oy = 0;
        color = 5;
    }
    const int16_t dx = static_cast<int16_t>(Limit(static_cast<float>(Round(Finite(ox, 1e4f))), -32768, 32767));
    const int16_t dy = static_cast<int16_t>(Limit(static_cast<float>(Round(Finite(oy, 1e4f))), -32768, 32767));
    // Both halves pass through uint16_t, so a negative dx cannot spread its sign bits into the dy
    // half.
    const int32_t packed = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(dx)) |
                                                (static_cast<uint32_t>(static_cast<uint16_t>(dy)) << 16));
    const int32_t rot = RotateXY(packed, Wrap(Round(10.0 * Finite(d.roll, 1e6f)), 3600));
    const int16_t rx = static_cast<int16_t>(static_cast<uint32_t>(rot) & 0xFFFF);
    const int16_t ry = static_cast<int16_t>(static_cast<uint32_t>(rot) >> 16);
    // Cleared before the early return, so no handle of an earlier frame survives when the marker
    // is not drawn.
    G_navHandles.fpmTranslate = G_navHandles.fpmColor = 0;
    if (GetAhrsCfg().TARGET_TYPE == 0) return;
    const SCREEN_REGION& r = G_efisRegion;
    float x = static_cast<float>(r.cx + rx), y = static_cast<float>(r.cy + ry);
    const float xl = static_cast<float>(r.x0 + 100), xh = static_cast<float>(r.x1 - 100);
    const float yl = static_cast<float>(r.y0 + 20), yh = static_cast<float>(r.y1 - 20);
    // The marker is held 100 px inside the sides and 20 px inside top and bottom; colour 2 tells
    // that the place shown is a limit.
    if (x < xl || x > xh) {
        x = Limit(x, xl, xh);
        color = 2;
    }
    if (y < yl || y > yh) {
        y = Limit(y, yl, yh);
        color = 2;
    }
    DrawFpmSymbol(x, y, color);
}

void DrawFpmSymbol(float x, float y, int32_t color) {
    GRL2_DRAW_LIST* l = &G_drawList3;
    GRL2_TRSOff(l);
    G_navHandles.fpmTranslate = GRL2_Translate(l, x, y);
    G_navHandles.fpmColor = GRL2_SetColorIndex(l, color >= 0 && color <= 255 ? color : 2);
    GRL2_WideArc(l, 0, 0, 11, 2.5f, 0, static_cast<float>(2 * kPi));
    GRL2_PenWidth(l, 1);
    // The bars begin at 10 px, inside the 11 px ring, so they join it without a gap.
    GRL2_Rect(l, -1.5f, -17.5f, 1.5f, -10, GRL2_MODE_TRIFAN);
    GRL2_Rect(l, -17.5f, -1.5f, -10, 1.5f, GRL2_MODE_TRIFAN);
    GRL2_Rect(l, 10, -1.5f, 17.5f, 1.5f, GRL2_MODE_TRIFAN);
    GRL2_EndColorIndex(l);
    GRL2_TRSOff(l);
}
