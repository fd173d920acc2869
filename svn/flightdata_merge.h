// The writer of the flight-data snapshot (records/flightdata.h): the GPS,
// attitude, air-data and wind steps and the once-per-pass merge.
#pragma once

#include "records/flightdata.h"

void SVN_UpdateGps();
void SVN_UpdateAttitude();
void SVN_UpdateAirData();
void SVN_UpdateWind();
void SVN_MergeFlightData();
