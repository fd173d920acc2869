#include "records/airdata.h"

AIR_DATA G_AirData;
AIRSPEED_SCALE G_airDataScale = {};
AOA_CFG G_AoaCfg = {};
AOA_STATE G_AoaState = {};
