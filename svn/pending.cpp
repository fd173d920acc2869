// Placeholders for synthetic vision until it is built.
#include "svn/svn.h"

// No scene yet: the display lists need nothing of it (GRL2 builds its own
// programs and GL state).
void SVN_Init() {}

// No scene and no flight-data merge yet: synthetic vision is off.
FLIGHT_DATA G_FlightData = {};
int SVN_IsEnabled() { return 0; }
void SVN_buildScene() {}
void SVN_draw() {}
void SVN_MergeFlightData() {}
void SVN_UpdateAttitude() {}
void SVN_UpdateAirData() {}
void SVN_UpdateGps() {}
void SVN_UpdateWind() {}
