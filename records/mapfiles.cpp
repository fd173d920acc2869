// The states of the map data files.
#include "records/mapfiles.h"

int32_t G_mapFileState = 3, G_vectorFileState = 3, G_terrainFileState = 3;
