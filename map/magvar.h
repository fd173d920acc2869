// The magnetic variation model (World Magnetic Model).
#pragma once

// Loads the model at boot.
void MagvarInit();
// Sets the model's decimal year and rebuilds the time-adjusted coefficients.
void MagvarSetYear(double year);
