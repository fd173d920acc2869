// Wind: found from true airspeed and heading against the GPS ground speed and
// track in the navigation task, and shown on both flight screens as an arrow
// relative to the nose with a box of direction, speed and crosswind.
#include <cmath>
#include <cstdlib>

#include "attitude/airdata_sampling.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/drawtext.h"
#include "grl2/lists.h"
#include "grl2/palette.h"
#include "instruments/efis.h"
#include "instruments/efis_draw.h"
#include "instruments/instruments.h"
#include "instruments/navinst_util.h"
#include "records/flightdata.h"
#include "ui/screen.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kSolveTicks = 32735;   // just under a second between filter updates
constexpr uint32_t kStaleTicks = 327680;  // 10 s without a valid pass
constexpr int32_t kStraight = 19;         // tenths of a degree from the means

// Makes the next usable pass of CalcWind seed both mean filters with the current angles.
bool g_firstPass = true;

// Tenths of a degree of a snapshot angle; false for NaN or infinity.
bool Tenths(float deg, int32_t* out) {
    // On failure the output is left untouched, so the caller must not use it. Finite angles are
    // limited before scaling, which keeps the result within 36000 either way.
    if (!std::isfinite(deg)) return false;
    *out = efis::RoundInt(static_cast<double>(navinst::Limit(deg, -3600.0f, 3600.0f)) * 10.0);
    return true;
}

bool InputsValid() {
    const AIR_DATA& a = G_AirData;
    // The record keeps its last tas and oatValid once the air data stop.
    if (a.tas < 251 || a.oatValid == 0 || a.validCount <= 0) return false;
    const int32_t sel = G_Nav.mapSrc;
    // The index is checked before NavSource is called. CalcWind looks up the same source again and
    // relies on this test having passed.
    if (sel < 0 || sel > 4) return false;
    const NAV_SOURCE* s = NavSource(sel);
    // Both flag bits must be set, and the ground speed must be above 5.0 knots.
    return (s->gpsFlags & 0x9u) == 0x9u && s->gndSpeed >= 51;
}

double Radians(int64_t tenths) { return static_cast<double>(tenths) * kPi / 1800.0; }

// Size of the wind component across the nose, without its side: a speed of 200 from 30 degrees off
// the heading gives 100.
int32_t Crosswind(int32_t speed, int32_t direction, int32_t H) {
    return std::abs(efis::RoundInt(speed * std::sin(Radians(static_cast<int64_t>(direction) - H))));
}

}  // namespace

// Clears the wind and has the filters seeded again, so that old means cannot affect the next
// solution.
void ResetWindState() {
    G_wind = {};
    g_firstPass = true;
}

// Runs in three stages: check the inputs, solve the wind triangle at intervals in steady flight,
// then refresh the crosswind for the present heading. Unusable inputs clear the valid flag but
// leave the last wind stored.
void CalcWind() {
    WIND_STATE& w = G_wind;
    int32_t H = 0, T = 0;
    if (!Tenths(G_FlightData.headingMag, &H) || !Tenths(G_FlightData.track, &T) || !InputsValid()) {
        w.valid = 0;
        return;
    }
    const uint32_t now = GetNowTicks();
    w.valid = 1;
    w.validTick = now;
    if (H < 0) H += 3600;
    // When the track falls on a whole degree the heading is cut to one as well, so the two are
    // compared at the same resolution: 1237 becomes 1230.
    if (T % 10 == 0) H = H / 10 * 10;
    if (g_firstPass) {
        g_firstPass = false;
        MeanFilterInit(&w.trackFilter, T, 3);
        MeanFilterInit(&w.headingFilter, H, 3);
    }
    bool solved = false;
    if (TicksSince(now, w.solveTick) > kSolveTicks) {
        // Set before the steadiness test, so a pass rejected in a turn also waits a full interval
        // before the next try.
        w.solveTick = now;
        const int32_t mt = MeanFilterAdd(&w.trackFilter, T);
        const int32_t mh = MeanFilterAdd(&w.headingFilter, H);
        // Both angles must lie within 1.9 degrees of their means. In a turn the earlier wind is
        // kept.
        if (std::abs(AngleDiffTenths(mt, T)) <= kStraight && std::abs(AngleDiffTenths(mh, H)) <= kStraight) {
            const double A = G_AirData.tas * 0.1, G = NavSource(G_Nav.mapSrc)->gndSpeed * 0.1;
            const double d = Radians(static_cast<int64_t>(H) - T);
            const double s = std::sin(d / 2);
            // Law of cosines in half-angle form, which stays accurate when heading and track
            // nearly agree. With A = 100, G = 80 and d = 0, the wind is 20 knots.
            const double W = std::sqrt((A - G) * (A - G) + 4 * A * G * s * s);
            // Air vector minus ground vector, measured from the track, points to where the wind
            // comes from. In the example above that is straight along the track, a headwind.
            double D = std::atan2(A * std::sin(d), A * std::cos(d) - G) + Radians(T);
            D = std::fmod(D, 2 * kPi);
            if (D < 0) D += 2 * kPi;
            // Rounding can reach a full circle: 359.97 degrees gives 3600, which wraps to 0.
            w.direction = efis::Wrap(static_cast<int64_t>(efis::RoundInt(D * 1800.0 / kPi)) + 3600, 3600);
            w.speed = efis::RoundInt(W * 10);
            w.crosswind = std::abs(efis::RoundInt(10 * W * std::sin(D - Radians(H))));
            solved = true;
        }
    }
    // Between solutions the stored wind is held against the current heading, so the crosswind
    // follows a turn.
    if (!solved) w.crosswind = Crosswind(w.speed, w.direction, H);
    // A wind abeam the nose cannot be told from a heading error.
    const int32_t off = std::abs(AngleDiffTenths(H, w.direction));
    // Applies strictly between 80 and 100 degrees off the nose. Speed and direction stay stored,
    // so a later pass outside that sector can show them again.
    if (off > 800 && off < 1000) w.valid = 0;
}

// Records the arrow around (320, 240), pointing up, inside a jump and a rotation that DrawWindBox
// controls through the handles.
void BuildWindArrow() {
    EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList2;
    GRL2_TRSOff(l);
    h.windJump = GRL2_Jump(l, 0);
    h.windArrow = GRL2_TransRot(l, 0, 0, 0);
    GRL2_PenWidth(l, 1.5f);
    const float arrow[] = {0, -15, -6, -5, -2, -5, -2, 15, 2, 15, 2, -5, 6, -5};
    GRL2_SetColorIndex(l, kColorBlack);
    GRL2_AddPoints(l, arrow, 2, 7, 320, 240, GRL2_MODE_TRIFAN);
    GRL2_SetColorIndex(l, kColorWhite);
    GRL2_AddPoints(l, arrow, 2, 7, 320, 240, GRL2_MODE_LINE_LOOP);
    GRL2_TRSOff(l);
    JumpEnd(l);
    // CalcWind clears the flag itself when its inputs fail. This covers the case where no pass has
    // succeeded for a while and the flag is still set.
    if (TicksSince(GetNowTicks(), G_wind.validTick) > kStaleTicks) G_wind.valid = 0;
}

namespace {

// The arrow's centre is ax, ay, and the text is set out from tx, ty.
struct WindPlace {
    bool shown;
    float ax, ay, tx, ty;
};

// Pages that are not listed get no wind display. On the six pack page, display option 0x08 moves
// arrow and text up by 60 pixels.
WindPlace Place() {
    const SCREEN_REGION& r = G_efisRegion;
    const float x2 = static_cast<float>(r.x1 / 2), y2 = static_cast<float>(r.y1 / 2);
    const float X1 = static_cast<float>(r.x1), Y1 = static_cast<float>(r.y1), Yc = static_cast<float>(r.cy);
    switch (G_pageId) {
    case kPageEfis:
    case kPageEfisEms: return {true, x2 + 190, y2 + 95, X1 - 126, Y1 - 75};
    case kPageSixPack:
        if ((G_NVRam.displayOpts & 0x08) != 0) return {true, x2 + 280, y2 - 20, X1 - 40, Yc - 20};
        return {true, x2 + 280, y2 + 40, X1 - 40, Yc + 40};
    case kPageEfisMap:
    case kPageCheckFull:
    case kPageCheckEfis: return {true, x2 + 59, y2 + 140, X1 - 126, Y1 - 30};
    case kPageEfisMapEms:
    case kPageCheckEfisEms: return {true, x2 + 59, y2 + 120, X1 - 126, Y1 - 50};
    case kPageEfisEmsUnoffered: return {true, x2 + 160, y2 + 110, X1 - 160, Y1 - 130};
    default: return {false, 0, 0, 0, 0};
    }
}

// Tenths of a knot in the airspeed's display unit.
int32_t SpeedUnits(int32_t tenths) {
    // The factors include the tenth, so the result is in whole units: 200 gives 20 knots, 23 mph
    // or 37 km/h.
    switch (G_instLimits[AIRSPEED].UNITS) {
    case 1: return efis::RoundInt(tenths * 0.11507795);
    case 2: return efis::RoundInt(tenths * 0.1852);
    default: return efis::RoundInt(tenths * 0.1);
    }
}

const char* UnitText() {
    const char* u = G_airDataScale.speedUnit;
    if (u[0] == 'M' && u[1] == 'P' && u[2] == 'H') return " MPH";
    if (u[0] == 'K' && u[1] == 'P' && u[2] == 'H') return " KPH";
    return " KTS";
}

}  // namespace

// Places the arrow and writes the box on each call. With the gauge on but the wind invalid, the
// box remains with dashes and the arrow is hidden.
void DrawWindBox() {
    const EFIS_HANDLES& h = G_efisHandles;
    GRL2_DRAW_LIST* l = &G_drawList2;
    const WIND_STATE& w = G_wind;
    const float heading = navinst::Finite(G_FlightData.headingMag, 1e6f);
    const int32_t Hd = efis::Wrap(efis::RoundInt(heading), 360);
    const int32_t Dd = efis::RoundInt(w.direction * 0.1);
    const WindPlace p = Place();
    if (!p.shown) {
        navinst::ShowGroup(l, h.windJump, false);
        return;
    }
    const bool on = G_NVRam.windsGaugeOn == 1;
    // The arrow also needs more than 3.0 knots of wind, while the numbers are shown below that
    // too.
    navinst::ShowGroup(l, h.windJump, w.valid == 1 && w.speed > 30 && on);
    if (!on) return;
    // The arrow points where the wind blows to, hence the added 180. Wind from 090 on a heading of
    // 090 gives 360 - 270 + 90 = 180, an arrow pointing down at the aircraft.
    const int32_t turn = efis::Wrap(static_cast<int64_t>(360) - efis::Wrap(static_cast<int64_t>(Dd) + 180, 360) + Hd, 360);
    if (h.windArrow > 0) ChangeTransRot(l, h.windArrow, p.ax - 320, p.ay - 240, static_cast<float>(turn * kPi / 180.0));
    const bool valid = w.valid == 1;
    const float y1 = p.ty + 27, y2 = p.ty + 40;
    constexpr uint32_t kLeft = DT_TEXT_LEFT | DT_VCENTER, kRight = DT_TEXT_RIGHT | DT_VCENTER;
    const char* unit = UnitText();
    if (valid) navinst::Text(kColorWhite, 11, kRight, p.tx - 19, y1, "%03d", static_cast<int>(Dd));
    else navinst::Text(kColorWhite, 11, kRight, p.tx - 19, y1, "---");
    // Each piece starts where the last one ended. The second row is right aligned to the same e1
    // and e2, so the crosswind stands under the speed, and the calls must keep this order.
    const float e1 = static_cast<float>(navinst::Text(kColorWhite, 11, kLeft, p.tx - 15, y1, " /"));
    float e2 = 0;
    if (valid) e2 = static_cast<float>(navinst::Text(kColorWhite, 11, kLeft, e1, y1, " %2d", static_cast<int>(SpeedUnits(w.speed))));
    else e2 = static_cast<float>(navinst::Text(kColorWhite, 11, kLeft, e1, y1, " --"));
    navinst::Text(kColorWhite, 11, kLeft, e2, y1, "%s", unit);
    navinst::Text(kColorWhite, 11, kRight, e1, y2, "XW");
    if (valid) navinst::Text(kColorWhite, 11, kRight, e2, y2, " %2d", static_cast<int>(SpeedUnits(w.crosswind)));
    else navinst::Text(kColorWhite, 11, kRight, e2, y2, " --");
    navinst::Text(kColorWhite, 11, kLeft, e2, y2, "%s", unit);
}
