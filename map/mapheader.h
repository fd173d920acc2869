// What the rest of the program reads of the loaded map database's header.
#pragma once
#include <cstdint>

// The version word at the start of the map header (0 when no map is loaded).
uint32_t MapHeaderVersion();
// The map database version, 15 or 16, or 0 when no usable database is loaded.
uint32_t GetMapVersion();

// The fields of the loaded map database's header that the start-up screen shows.
struct MAP_HEADER {
    uint32_t version;
    char name[32];
    char effective[16];
    char expires[16];
};
extern MAP_HEADER G_mapHeader;
