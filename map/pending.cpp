// Placeholders for the moving map until it is built.
#include "map/mapheader.h"

uint32_t MapHeaderVersion() { return 0; }  // no map database loaded
