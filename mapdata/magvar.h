// The magnetic variation model (World Magnetic Model, degree 12), read from
// "/home/root/map/WMM.COF".
#pragma once

// Loads the model at boot and prepares it for its epoch.
void MagvarInit();
// Reads a coefficient file; 1 and its epoch when it ends with its "9999" line.
int MagvarReadCof(const char* path, double* epoch);
// Sets the model's decimal year and rebuilds the time-adjusted coefficients.
void MagvarSetYear(double year);
// Magnetic variation in degrees, west positive (the negative of the
// declination), at a position in degrees on the ellipsoid; 0 without a model,
// at |latitude| >= 89.999 or where the horizontal field is below 100 nT. When
// out is not null it receives the variation, the total intensity (nT) and the
// inclination (degrees).
float MagvarCompute(float lat, float lon, float* out);

// The field of the prepared model at a position (degrees) and a height above
// the ellipsoid (km): north, east, down, horizontal and total intensity (nT),
// inclination and declination (degrees, east positive).
struct MAG_FIELD {
    double x, y, z, h, f;
    double incl, decl;
};
MAG_FIELD MagFieldAt(double lat, double lon, double heightKm);

// No model (tests).
void ResetMagvarState();
