// The flight-data snapshot G_FlightData: position, altitudes, attitude,
// headings, speeds, track and variation gathered from the navigation source,
// G_Ahrs, G_AirData and the wind record, merged once per main-loop pass. Only
// the five steps of svn/flightdata_merge.h write it; everyone else reads.
#pragma once
#include <cstdint>

#include "core/numeric.h"

constexpr float kNoGpsAltitude = 32767.0f;

struct SVN_DATA {
    // GPS group (SVN_UpdateGps)
    int32_t gpsSrc;          // navigation-source record 0..4 used for the map and the scene (G_Nav.mapGps)
    int32_t gpsNum;          // GPS number 1..3 of that record, 0 for any other
    int32_t gpsValid;        // bit 0 of its GPS flag word
    int32_t gpsTestPage;     // 1 while the GPS shows its built-in test page
    uint32_t gpsFlags;       // the record's GPS flag word (0 valid, 12 integrity, 13 position valid)
    int32_t gpsLat, gpsLon;  // 2^-18 degree, after the jump filter
    float gpsAlt;            // feet; kNoGpsAltitude: none
    float gpsSpeed;          // knots
    float gpsTrack;          // degrees magnetic, 0 <= x < 360
    float gpsTrueTrack;      // degrees true
    float gpsMagVar;         // degrees, west positive
    float gpsSpeedFilt;      // knots, low-pass filtered
    LOW_PASS gpsSpeedFilter;
    uint32_t gpsTime;
    // AHRS group (SVN_UpdateAttitude)
    int32_t ahrsValid;
    float ahrsRoll, ahrsPitch;  // four-sample averages, degrees
    float ahrsHeading;          // degrees magnetic, 0 <= x < 360
    float ahrsRollRate, ahrsPitchRate, ahrsYawRate, ahrsSlip, ahrsLoadFactor;  // G_Ahrs units
    FIR_FILTER rollFilter, pitchFilter, headingFilter;
    uint32_t ahrsTime;
    // Air-data group (SVN_UpdateAirData)
    int32_t airValid;
    float airBaroAlt;   // feet
    float airPressAlt;  // feet
    float airVs;        // ft/min
    float airTas;       // knots
    int32_t airOatValid;
    float airIas;       // knots
    uint32_t airTime;
    // Wind group (SVN_UpdateWind)
    int32_t windValid;
    float windDir;    // degrees
    float windCross;  // knots
    uint32_t windTime;
    // Merged group (SVN_MergeFlightData): what most readers use
    int32_t srcIndex, srcNum;
    char altLabel[4];   // "G1".."G3", "B1".."B3" or "??"
    uint32_t validMask; // byte 0 AHRS, 1 air data, 2 GPS
    float headingMag;
    float headingTrue;
    float roll, pitch;  // degrees, right wing down and nose up positive
    float heading;      // true heading (magnetic without a GPS)
    float altitude;     // baro-corrected altitude, feet
    int32_t altMode;    // 1 GPS, 2 barometric
    int32_t belowTerrain;
    float vs, tas, ias;
    int32_t lat, lon;   // smoothed, dead-reckoned position, 2^-18 degree
    float alt;          // smoothed, dead-reckoned altitude of the selected source
    float aglAlt;
    float baroAlt;
    float aglBaro;
    float eyeAltOffset;
    LOW_PASS eyeOffsetFilter;
    float terrainElev;
    float terrainHeight;
    float groundSpeed, track, trueTrack, variation;
    // Merge state
    uint32_t drTime;
    double posTarget[3];    // latitude, longitude degrees, altitude feet
    double posEstimate[3];
    int32_t lastFixLat, lastFixLon;
    double lastFixAlt;
    double selAlt;
    uint32_t altFixTime, posFixTime;
    // The once-only starts.
    int32_t terrainSeen;
    int32_t drStarted;
};
extern SVN_DATA G_FlightData;

// The record as at start: all zero, no GPS altitude.
void ResetFlightData();

// Byte n (0 AHRS, 1 air data, 2 GPS) of validMask; 0 for n > 2.
int SVN_GetValidByte(unsigned n);
// alt with the GPS as altitude source and a GPS altitude, else baroAlt.
float SVN_GetAltitude();
float SVN_GetTerrainHeight();
// SVN_GetAltitude raised to at least the terrain height (sets belowTerrain).
float SVN_GetEyeAltitude();
// Height above the terrain; 10 while below it.
float SVN_GetAgl();
