#include "records/nav.h"

NAV_DATA G_Nav;
uint32_t G_gpsSimTick = 0;
