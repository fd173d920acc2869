// The flight-instrument screens of the EFIS region: the tape screen (attitude
// window, speed, altitude and vertical-speed tapes) and the round-gauge
// screen. Each instrument is built once per layout into the static lists and
// moved every frame through the handles it keeps in G_efisHandles.
#pragma once
#include <cstdint>

struct GRL2_DRAW_LIST;

// The handles of the static builds that the frame updates change.
struct EFIS_HANDLES {
    int32_t screen;  // 1 tape screen, 2 round gauges: which one the lists hold
    int32_t anchor;  // the first command the builder appended to G_drawList
    // attitude window
    int attTransform, horizonColor, ladderClip, rollPointer;
    int fdJump, fdTransform, fdUpperColor, fdLowerColor, fdOutlineColor;
    int bankMarkJump, bankMark[2];  // in G_drawList2
    int attDialCross;
    // speed tape
    int spdTape, spdLabels, spdTitleBox, spdBug, spdBoxPen, spdInvalid;
    // altitude tape
    int altTape, altLabels, altBugBox, altMinsBox, altBaroBox, altBugColor, altBugSmallColor, altBug;
    int altMinsColor, altMinsSmallColor, altMins, altVnav, altBoxPen, altInvalid;
    // AOA gauge (in G_drawList3 on the map pages)
    int aoaGroup, aoaRed, aoaYellow, aoaGreen, aoaDot, aoaInvalid;
    // vertical speed tape
    int vsiClip, vsiMark[4], vsiInvalid;
    // vertical speed dial
    int vsiNeedle, vsiShadow, vsiDialInvalid;
    // round airspeed dial (needles in G_drawList2, cross in G_drawList)
    int asiNeedle, asiShadow, asiInvalid;
    // round altimeter: 10,000 pointer, 1,000 and 100 hands with their shadows
    // and the baro window outline (G_drawList2), the cross (G_drawList)
    int altHand[3], altHandShadow[3], altBaroOutline, altDialInvalid;
    // heading dial: which form the lists hold (0 none, 1 DG, 2 HSI) and its parts
    int32_t headingDial;
    int dgRose, dgCross;
    int hsiRose, hsiBrg, hsiBrgJump, hsiCrs, hsiCrsColor, hsiBar, hsiBarJump, hsiBarColor;
    int hsiTo, hsiToJump, hsiFrom, hsiFromJump;
    int hsiVertJump, hsiVertFlagColor, hsiVertPtr, hsiVertColor, hsiTrack, hsiCross;
    // wind arrow (in G_drawList2)
    int windJump, windArrow;
};
extern EFIS_HANDLES G_efisHandles;

// The round attitude dial's place, kept by its builder.
struct ATT_DIAL {
    float cx, cy, r;
};
extern ATT_DIAL G_attDial;

// The round airspeed dial's geometry, kept by its builder (speeds in the
// display unit, angles in degrees clockwise from 12 o'clock).
struct AIRSPEED_DIAL {
    float cx, cy, r;
    float k;      // degrees per unit: 330 / (M - 20)
    float stop;   // 20: the speed at the 12 o'clock mark
    float live;   // 25 kt in the display unit: slower rests the needle at the top
    float M;      // full-scale speed, at 330 degrees
};
extern AIRSPEED_DIAL G_airspeedDial;
// The heading dial's place (DG or HSI), kept by its builder.
struct DG_DIAL {
    float cx, cy, r;
};
extern DG_DIAL G_dgDial;

// The screens.
void BuildTapePfd();
void BuildRoundGauges();

// The round-gauge screen's grid: dial radius, column centres x and row centres y.
struct ROUND_GAUGE_LAYOUT {
    int32_t columns;
    float r;
    float col[3];
    float row[2];
};
ROUND_GAUGE_LAYOUT RoundGaugeLayout();


// Attitude window of the tape screen, and the round attitude dial.
void BuildAttitudeWindow();
void DrawAttitudeWindow();
void DrawAircraftSymbol();
void BuildAttitudeDial(float cx, float cy, float r);
void DrawAttitudeDial();

// Speed tape.
void BuildSpeedTape();
void DrawSpeedTape();
// Altitude tape with the altitude alerter and the minimums.
void BuildAltTape();
void DrawAltTape();
// The synthetic-vision height read-out at (x, y), as the scene wrote it this
// frame (G_svnAgl, records/synvision.h); nothing while synthetic vision is off.
void DrawAglText(float x, float y);
// A bug altitude (feet) as the displays show it: feet to tens, or metres to a
// multiple of metreStep (20 for the altitude bug, 10 for the minimums).
int32_t AltBugDisplayValue(int32_t feet, int32_t metreStep);
// Vertical speed tape and dial.
void BuildVsiTape();
void DrawVsiTape();
void BuildVsiDial(float cx, float cy, float r);
void DrawVsiBug();
// A large vertical-speed read-out (feet or metres per minute) at the middle of
// the EFIS region, 300 px below its top; no screen of this system shows it.
void DrawVsiDigits();

// The altitude alerter's state: armed flag and the last colours of the bug and
// the minimums (start: disarmed, 0).
struct ALT_ALERTER {
    int32_t armed;
    int32_t bugColor;
    int32_t minsColor;
};
extern ALT_ALERTER G_altAlerter;

// Everything of these screens back to the start (tests).
void ResetEfisState();

// The round airspeed dial and altimeter; instruments of the screens that are
// drawn elsewhere or not yet: the DG and HSI dials, turn coordinator, AOA
// indicator, wind arrow and box, autopilot annunciator, compass arc, CDI
// panels, G-meter, slip ball and flight path marker.
void BuildAirspeedDial(float cx, float cy, float r);
void DrawAirspeedDial();
void BuildAltimeterDial(float cx, float cy, float r);
void DrawAltimeterDial();
void BuildDgDial(float cx, float cy, float r);
void DrawDgDial();
void BuildHsiDial(float cx, float cy, float r);
void DrawHsiDial();
void BuildTurnCoordinator(float cx, float cy, float r);
void DrawTurnCoordinator();
void BuildWindArrow();
void DrawWindBox();
void DrawApAnnunciator();
void BuildCompassArc();
void DrawCompassArc();
void BuildCdiPanels();
void DrawBearingPanel(int32_t kind);  // 1 GPS, 2 NAV, 0 invisible
void DrawCoursePanel(int32_t kind);
void BuildGMeter();
void DrawGMeter();
void BuildSlipIndicator();
void DrawSlipBall();
void PlaceFpm();

// The autopilot's part of the flight director: engagement, commands, bank
// limits and the mode colours.
struct FD_INPUTS {
    int32_t latEngaged, vertEngaged;
    int32_t rollCmd;   // hundredths of a degree
    int32_t pitchCmd;  // hundredths of a degree
    int32_t bankMin, bankMax;  // hundredths of a degree
    int32_t ias;       // whole knots
};
void GetFdInputs(FD_INPUTS* out);

// The autopilot annunciator's text and palette colour of one mode box.
struct AP_ANNUNCIATION {
    const char* text;
    int32_t colour;
};
AP_ANNUNCIATION ApLateralAnnunciation();
AP_ANNUNCIATION ApVerticalAnnunciation();
// The "AP" box's centre and corner colours by the autopilot link.
struct AP_LINK_COLOURS {
    int32_t centre, corner;
};
AP_LINK_COLOURS ApLinkColours();
// A static backing behind the two mode boxes in G_drawList2 (no screen uses
// it); the handles of its two colours (vertical 0 lateral, 1 vertical).
void BuildApAnnunciatorBacking();
int ApBackingColorHandle(int vertical);
