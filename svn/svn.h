// Synthetic vision: what the rest of the display calls.
#pragma once
#include <cstdint>

// Builds the scene's GL objects once the EGL context is current; called by
// GRL2_Init after its own list programs and before it looks up their uniforms.
void SVN_Init();


// The flight-data snapshot merged once per main-loop pass.
struct FLIGHT_DATA {
    int32_t gpsValid;  // non-zero with a GPS position
    uint32_t flags;    // 0x2000: position valid
    int32_t lat, lon;  // 2^-18 degree
    float groundSpeed; // knots
    float trackTrue, trackMag;
    float heading;
    float altitude;    // feet
    float gpsAlt = 32767.0f;  // GPS altitude, feet; 32767 none (also the demonstration modes' altitude)
    float pitch;       // smoothed pitch, degrees, nose up positive
};
extern FLIGHT_DATA G_FlightData;

int SVN_IsEnabled();
void SVN_buildScene();
void SVN_draw();
void SVN_MergeFlightData();
void SVN_UpdateAttitude();
void SVN_UpdateAirData();
void SVN_UpdateGps();
void SVN_UpdateWind();

// Terrain-grid cell boxes (minimum column, minimum row, maximum column, maximum
// row) of plus or minus halfSize cells around a position (latitude, longitude
// in 2^-18 degree), and whether two boxes do not overlap (1) or do (0).
void GridBoxAroundPoint(int16_t* box, const int32_t* position, int32_t halfSize);
int GridBoxesDisjoint(const int16_t* a, const int16_t* b);
