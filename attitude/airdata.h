// The air-data record and the air-data configuration and calibration files.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
// 65 bytes, also the payload of display-link item 1.
struct AIR_DATA {
    int32_t ias;        // tenths of a knot
    int32_t tas;
    int32_t altitude;   // feet, pressAlt + baroCorr
    int32_t pressAlt;
    int32_t densAlt;
    int32_t baroCorr;
    int32_t vs;         // ft/min
    int32_t vsMean;
    int32_t wingPres;
    uint8_t reserved36[16];
    int32_t baro;       // thousandths of inHg
    int32_t oat;        // tenths of a degree F
    uint8_t oatValid;
    int32_t validCount;
};
#pragma pack(pop)
static_assert(sizeof(AIR_DATA) == 65, "AIR_DATA is 65 bytes");

extern AIR_DATA G_AirData;

// Applies the staged AIRDATA.QXD pairs to the air-data instrument limits.
void ReadAirdataConfig();
// Loads AIRDATA.QXC (applied as calibration set 2).
void LoadAirdataCal();
// Stages calibration set 2 and writes AIRDATA.QXC.
void SaveAirdataCal();
// Applies the staged AOA.QXC pairs.
void ApplyAoaCal();

// Start-up.
void LoadAirdataConfig();
void LoadAoaCal();
void InitAirData();
void InitAirdataScaling();
// Once, 6 s after start.
void InitBaro();
void FixAirspeedCal();
// One air-data pass (every 1638 ticks).
void SampleAirData();
// Samples one air-data instrument (OAT: into G_instValue and the air-data
// record); the engine task uses it while the air-data module is offline.
void SampleAirdataChannel(int32_t inst);
// The altitude-encoder sentence of the port's device kind.
void SendAltitudeEncoder(int32_t port);

// Altitude correction in feet of a baro setting (thousandths of inHg), 0 at 29921.
int32_t CalcBaroCorrection(int32_t baro);

// The airspeed scale: speeds in the airspeed display unit.
struct AIRSPEED_SCALE {
    int32_t vne, vno, vs1, vfe, vs0;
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
// The air data, its scale and the AOA records as at load (tests).
void ResetAirDataState();
// AOA calibration: operation 2 steps to the next calibration point, 3 records
// the current step's value (or saves the file at step 6).
void CaptureAoaCal(int32_t operation);
