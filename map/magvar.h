// The magnetic variation model (World Magnetic Model).
#pragma once

// Loads the model at boot.
void MagvarInit();
// Sets the model's decimal year and rebuilds the time-adjusted coefficients.
void MagvarSetYear(double year);
// Magnetic variation in degrees, west positive, at a position in degrees; also
// stored through out when it is not null.
float MagvarCompute(float lat, float lon, float* out);
