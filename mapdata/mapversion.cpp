#include "mapdata/mapheader.h"

uint32_t GetMapVersion() {
    uint32_t v = MapHeaderVersion();
    return (v == 15 || v == 16) ? v : 0;
}
