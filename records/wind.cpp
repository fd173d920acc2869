// The wind record.
#include "records/wind.h"

WIND_STATE G_wind;
