// The moving map's page state that other folders read.
#include "records/map_page_state.h"

uint32_t G_mapPageFlags = 0;
MAP_PAN G_mapPan = {};
MAP_TEX_JOB G_mapTexJob = {};
