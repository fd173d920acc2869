// The air-data record, its sampling and derived values, and the air-data
// configuration and calibration files.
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

// ---- Files (cfg/AIRDATA.QXD, cfg/AIRDATA.QXC) ----
// Applies the staged AIRDATA.QXD pairs to the air-data instrument limits and
// the airspeed scale.
void ReadAirdataConfig();
// Writes cfg/AIRDATA.QXD from the tables.
bool SaveAirdataConfig();  // false when the file could not be written
// Unit defaults, then cfg/AIRDATA.QXD (marks the air module present when it
// held a pair).
void LoadAirdataConfig();
// Loads AIRDATA.QXC (calibration set 2); the OAT points of a file written for
// the four-times coarser converter are converted once.
void LoadAirdataCal();
// Stages calibration set 2 and writes AIRDATA.QXC.
bool SaveAirdataCal();  // false when the file could not be written
// Applies the staged AOA.QXC pairs.
void ApplyAoaCal();
// Repairs the 0 kt and 40 kt points of the airspeed curve, once, 6 s after
// start; a restart within the power cycle (non-zero argument) skips it, since
// the aircraft may be moving.
void FixAirspeedCal(int32_t restartArg);

// ---- Set-up pages (set-up mode); their RETURN goes back to the menu ----
void AltitudeConfigPage();
void AirspeedConfigPage();
void AoaConfigPage();
void OatConfigPage();

// ---- Start-up and sampling ----
void LoadAoaCal();
void InitAirData();
void InitAirdataScaling();
// Once, 6 s after start: the baro setting, restored from the field altitude.
void InitBaro();
// One air-data pass (every 1638 ticks): instruments 0, 1, 2, 3 and 6.
void SampleAirData();
// One air-data instrument: 0 altitude, 1 and 6 temperatures, 2 AOA, 3 airspeed.
void SampleAirdataChannel(int32_t inst);
void SampleAltitude();
void SampleAirspeed();
// Clears the vertical-speed history and its mean.
void ClearVsHistory();
// Settles the filters at start.
void PrimeAirData();
// The OAT readout of the flight, map and engine pages.
void DrawOatBox();
// The altitude-encoder sentence of the port's device kind.
void SendAltitudeEncoder(int32_t port);

// ---- Derived values ----
void CalcTrueAirspeed();
void CalcDensityAlt();
void CalcVertSpeed();
// Altitude correction in feet of a baro setting (thousandths of inHg), 0 at 29921.
int32_t CalcBaroCorrection(int32_t baro);
// The whole-hundredth baro setting that makes the altitude match a field altitude.
int32_t CalcBaroFromFieldAlt(int32_t fieldAlt);

// The airspeed scale: the speed unit text and the V-speeds in whole knots.
struct AIRSPEED_SCALE {
    char speedUnit[4];  // "KTS", "MPH" or "KPH"
    int32_t vne, vno, vfe, vs1, vs0;
};
extern AIRSPEED_SCALE G_airDataScale;

// The AOA configuration file's settings.
struct AOA_CFG {
    int32_t ZERO_LIFT_CRUISE, PERFORMANCE_CRUISE, APPROACH_CRUISE, WARNING_CRUISE, CRITICAL_ANGLE_CRUISE;
    int32_t ZERO_LIFT_LANDING, PERFORMANCE_LANDING, APPROACH_LANDING, WARNING_LANDING, CRITICAL_ANGLE_LANDING;
    int32_t AOA_AUDIO, AOA_ENABLE, LANDING_OVERRIDE, USE_FLAP_ANGLE_SENSOR, CRITICAL_AOA, DECLUTTER_SEGMENT;
};
extern AOA_CFG G_AoaCfg;
// The AOA state (display-link item 8).
#pragma pack(push, 1)
struct AOA_STATE {
    int32_t value;
    int32_t segment;  // indicator segment 0..31
    int32_t landing;  // 1 in the landing configuration
    int32_t calStep;  // calibration step 0..6
};
#pragma pack(pop)
static_assert(sizeof(AOA_STATE) == 16);
extern AOA_STATE G_AoaState;
// The AOA pressure channel and the AOA installation check.
void SampleAoa();
void InitAoa();
// The air data, its scale, the AOA records and the sampling state as at load (tests).
void ResetAirDataState();
// AOA calibration: operation 2 steps to the next calibration point, 3 records
// the current step's value (or saves the file at step 6).
void CaptureAoaCal(int32_t operation);
