// What the rest of the program reads of the loaded map database's header.
#pragma once
#include <cstdint>

// The version word at the start of the map header (0 when no map is loaded).
uint32_t MapHeaderVersion();
