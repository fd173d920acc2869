// The navigation half of the tape flight display and its small gauges: the
// compass arc with the heading read-out, track pointer and heading bug; the
// map's heading source and heading box; the course pointer, deviation scales,
// bearing pointers and the four data panels; the source box of the map; the
// flight path marker; the turn coordinator, slip ball and G-meter. Each is
// built once per layout into the static lists and moved every frame through
// the handles kept in G_navHandles.
#pragma once
#include <cstddef>
#include <cstdint>

struct NAV_SOURCE;

// The handles of the static builds that the frame updates change.
struct NAV_INST_HANDLES {
    // compass arc (G_drawList)
    int compassClip, roseRot, roseColor, readoutPen, trackRot, bugRot, bugBoxJump, hdgCross;
    int bugBuilt;  // the heading bug was on when the arc was built
    // vertical-deviation scale
    int vdevJump, vdevColor, gpsNeedleJump, gpsNeedle, gpsNeedleColor, navNeedleJump, navNeedle, navNeedleColor;
    // turn coordinator, slip ball (one slot), G-meter
    int tcPlane, ball, tcCross, slipCross, gClip, gLine, gMax, gMin, gCross;
    float tcCx, tcCy;       // turn coordinator centre
    float gX0, gA, gB, gP;  // G-meter place: left x, top, bottom, pixels per g
    // flight path marker of the last frame (G_drawList3)
    int fpmTranslate, fpmColor;
};
extern NAV_INST_HANDLES G_navHandles;

// ---- compass arc and heading source ----
void BuildCompassArc();
void DrawCompassArc();
// Tick of the last GetMapHeading call that found the map source moving.
extern uint32_t G_mapTrackTick;
// The map heading in tenths (a GPS track while moving, else the AHRS
// heading); *isAhrs (when not null) says which.
int32_t GetMapHeading(int32_t* isAhrs);
// The heading arc or box over the map region rectangle; 1 when drawn (a map
// page with a heading arc), 0 on any other page.
int DrawMapHeadingBox(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// The heading read-out of a heading in degrees: 1..360 ("360" for north).
int32_t HeadingReadout(float degrees);

// ---- HSI and CDI ----
void BuildCdi();
void DrawCdiNeedle(int32_t valid, int32_t isGps, float deviation, int32_t scaleColor, int32_t needleColor);
void DrawCoursePointer(int32_t valid, float course, float deviation, int32_t color, int32_t to, int32_t from);
void DrawBrgPointer1(int32_t shown, float bearing, int32_t color);
void DrawBrgPointer2(int32_t shown, float bearing, int32_t color);
void DrawNavCrsPanel();
void DrawGpsCrsPanel();
void DrawNavBrgPanel();
void DrawGpsBrgPanel();
void DrawSourceBox();
// "%02d:%02d " of an ETE in seconds (minutes and seconds below an hour, else
// hours and minutes); "---" for -1 or without a valid GPS.
void FormatEte(int32_t eteSec, bool valid, char* text, size_t size);
// The panel distance of tenths of a nautical mile in the airspeed unit.
void FormatPanelDistance(uint16_t tenths, char* text, size_t size);

// ---- flight path marker ----
void PlaceFpm();
void DrawFpmSymbol(float x, float y, int32_t color);

// ---- turn coordinator, slip indicator, G-meter ----
void BuildTurnCoordinator(float cx, float cy, float r);
void DrawTurnCoordinator();
void BuildSlipIndicator();
void DrawSlipBall();
void BuildGMeter();
void DrawGMeter();

// ---- texts of the last frames (tests read what was written) ----
struct NAV_TEXT {
    char text[40];
    float x, y, size;
    int32_t color;
};
constexpr int kNavTextTrace = 96;
struct NAV_TEXT_TRACE {
    int32_t count;
    NAV_TEXT item[kNavTextTrace];
};
extern NAV_TEXT_TRACE G_navTexts;
void ClearNavTexts();
// The first traced text equal to s, or null.
const NAV_TEXT* FindNavText(const char* s);

// Everything of these instruments back to the start (tests).
void ResetNavInstState();
