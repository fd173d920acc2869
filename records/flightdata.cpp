// The flight-data snapshot and the readings taken from it.
#include "records/flightdata.h"

#include <cstring>

SVN_DATA G_FlightData = [] {
    SVN_DATA d{};
    d.gpsAlt = kNoGpsAltitude;
    return d;
}();

void ResetFlightData() {
    memset(&G_FlightData, 0, sizeof G_FlightData);
    G_FlightData.gpsAlt = kNoGpsAltitude;
}

int SVN_GetValidByte(unsigned n) {
    if (n > 3) return 0;
    return static_cast<int>((G_FlightData.validMask >> (8 * n)) & 0xFFu);
}

float SVN_GetAltitude() {
    const SVN_DATA& fd = G_FlightData;
    return fd.altMode == 1 && fd.gpsAlt != kNoGpsAltitude ? fd.alt : fd.baroAlt;
}

float SVN_GetTerrainHeight() { return G_FlightData.terrainHeight; }

float SVN_GetEyeAltitude() {
    SVN_DATA& fd = G_FlightData;
    const float a = SVN_GetAltitude();
    if (a < fd.terrainHeight) {
        fd.belowTerrain = 1;
        return fd.terrainHeight;
    }
    fd.belowTerrain = 0;
    return a;
}

float SVN_GetAgl() {
    const SVN_DATA& fd = G_FlightData;
    if (fd.belowTerrain != 0) return 10.0f;
    return fd.altMode == 1 ? fd.aglAlt : fd.aglBaro;
}
