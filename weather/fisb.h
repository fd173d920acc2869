// FIS-B weather: what the map uses of it.
#pragma once
#include <cstdint>

// The resolution of the FIS-B NEXRAD blocks to use: the first flag the
// low-resolution blocks, the second the high-resolution ones.
extern int32_t G_fisbNexradScale[2];
// Reads the FIS-B NEXRAD product file again (after a resolution change).
void WX_ReadFisbNexradProduct();
