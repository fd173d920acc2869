// Placeholder of what the data channel of satwxd calls before its neighbour
// exists: the GRIB decoder of the weather code, whose only caller is satwxd.
#include "core/syslog.h"
#include "weather/grib.h"

// No GRIB decoder yet: every winds product stops here.
int GribDecode(GRIB_RECORD*, uint8_t*, const uint8_t*, int count) {
    SysLog("WARNING: GRIB decoder not built, winds of %d bytes dropped\n", count);
    return -1;
}
void GribWinds(const GRIB_RECORD*, const GRIB_RECORD*, uint8_t*) {}
