// The air-data records: the air data (G_AirData), the airspeed scale
// (G_airDataScale), the angle of attack's settings and state (G_AoaCfg,
// G_AoaState). The air-data sampling, its files and the display link write
// them (attitude/); the tapes, alerts, engine values and serial outputs read
// them.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// 65 bytes, also the payload of display-link item 1.
struct AIR_DATA {
    int32_t ias;        // indicated airspeed, tenths of a knot (the value of AIRSPEED)
    int32_t tas;        // true airspeed, tenths of a knot
    int32_t altitude;   // feet, pressAlt + baroCorr
    int32_t pressAlt;   // feet (the value of ALTITUDE)
    int32_t densAlt;    // feet
    int32_t baroCorr;   // feet, the correction of the baro setting
    int32_t vs;         // ft/min, -3850..3850
    int32_t vsMean;     // mean of the last 90 vs values
    int32_t wingPres;   // calibrated AOA pressure
    uint8_t reserved36[16];
    int32_t baro;       // thousandths of inHg, 27500..31500 (29.92 is 29921)
    int32_t oat;        // tenths of a degree F
    uint8_t oatValid;
    int32_t validCount; // 40 after a pass or a received item, lowered every 25 ms
};
#pragma pack(pop)
static_assert(sizeof(AIR_DATA) == 65, "AIR_DATA is 65 bytes");
static_assert(offsetof(AIR_DATA, tas) == 4 && offsetof(AIR_DATA, altitude) == 8 &&
              offsetof(AIR_DATA, pressAlt) == 12 && offsetof(AIR_DATA, densAlt) == 16 &&
              offsetof(AIR_DATA, baroCorr) == 20 && offsetof(AIR_DATA, vs) == 24 &&
              offsetof(AIR_DATA, vsMean) == 28 && offsetof(AIR_DATA, wingPres) == 32 &&
              offsetof(AIR_DATA, reserved36) == 36 && offsetof(AIR_DATA, baro) == 52 &&
              offsetof(AIR_DATA, oat) == 56 && offsetof(AIR_DATA, oatValid) == 60 &&
              offsetof(AIR_DATA, validCount) == 61);

extern AIR_DATA G_AirData;

// The air data are valid while validCount is above 0: a sampling pass of this
// display through its installation's files, or a received item, within the
// last second. A display that measures from a refused AIRDATA file keeps it at
// 0. While they are not valid, every reader takes the air data as absent, as
// on a display without them: nothing shown, sent, logged, alerted on or saved
// from them, and the aircraft not taken as moving by its airspeed.
inline bool AirDataValid() { return G_AirData.validCount > 0; }
// The indicated airspeed (tenths of a knot) for the decisions on whether the
// aircraft moves: 0 while the air data are not valid.
inline int32_t AirDataIas() { return AirDataValid() ? G_AirData.ias : 0; }
// Altitude correction in feet of a baro setting (thousandths of inHg), 0 at 29921.
int32_t CalcBaroCorrection(int32_t baro);
// The indicated altitude (feet) for a value taken from it now: 0, as a display
// without air data holds it, while the air data are not valid.
inline int32_t AirDataAltitude() { return AirDataValid() ? G_AirData.altitude : 0; }

// The airspeed scale: the speed unit text and the V-speeds in whole knots.
struct AIRSPEED_SCALE {
    char speedUnit[4];  // "KTS", "MPH" or "KPH"
    int32_t vne, vno, vfe, vs1, vs0;
};
extern AIRSPEED_SCALE G_airDataScale;

// The AOA settings of cfg/AOA.QXC. The five points of each set are pressure
// ratios (see SampleAoa). Memory order; the file lists LANDING_OVERRIDE before
// USE_FLAP_ANGLE_SENSOR.
struct AOA_CFG {
    int32_t ZERO_LIFT_CRUISE, PERFORMANCE_CRUISE, APPROACH_CRUISE, WARNING_CRUISE, CRITICAL_ANGLE_CRUISE;
    int32_t ZERO_LIFT_LANDING, PERFORMANCE_LANDING, APPROACH_LANDING, WARNING_LANDING, CRITICAL_ANGLE_LANDING;
    int32_t AOA_AUDIO;              // audio mode of the AOA alert, 0 off; the AUDIO word of WINGPRES
    int32_t AOA_ENABLE;             // the ENABLE word of WINGPRES
    int32_t USE_FLAP_ANGLE_SENSOR;  // 1: the landing set follows the flaps, 0: discrete input 3
    int32_t LANDING_OVERRIDE;       // wing pressure (tenths of psf) above which the alert may sound
    int32_t CRITICAL_AOA;           // angle at segment 31, tenths of a degree
    int32_t DECLUTTER_SEGMENT;      // the gauge's decluttered form up to this segment
};
static_assert(sizeof(AOA_CFG) == 64 && offsetof(AOA_CFG, USE_FLAP_ANGLE_SENSOR) == 48 &&
              offsetof(AOA_CFG, LANDING_OVERRIDE) == 52 && offsetof(AOA_CFG, DECLUTTER_SEGMENT) == 60);
extern AOA_CFG G_AoaCfg;
// The AOA state; the same 16 bytes, little-endian, are display-link item 8.
#pragma pack(push, 1)
struct AOA_STATE {
    int32_t aoa;         // tenths of a degree: CRITICAL_AOA x aoaSegment / 31, truncated
    int32_t aoaSegment;  // indicator segment 0..31 (12 best performance, 16 approach, 23 warning)
    int32_t aoaLanding;  // 1 while the landing set is in use
    int32_t aoaCapture;  // calibration capture: 0 off, 1 zero lift, 2 warning, 3 approach, 4 performance, 6 save
};
#pragma pack(pop)
static_assert(sizeof(AOA_STATE) == 16 && offsetof(AOA_STATE, aoaSegment) == 4 &&
              offsetof(AOA_STATE, aoaLanding) == 8 && offsetof(AOA_STATE, aoaCapture) == 12);
extern AOA_STATE G_AoaState;
