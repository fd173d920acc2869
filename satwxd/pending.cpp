// Placeholders of what the data channel of satwxd calls before its
// neighbours exist: the status record and clock of the receiver link, and
// the GRIB decoder of the weather code, whose only caller is satwxd.
#include <sys/time.h>

#include "core/syslog.h"
#include "satwxd/xmstatus.h"
#include "weather/grib.h"

XM_STATUS G_xmStatus;

// No receiver time yet: the server clock.
void XM_SetStatusTime() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    G_xmStatus.time = static_cast<uint32_t>(tv.tv_sec);
    G_xmStatus.usec = static_cast<int32_t>(tv.tv_usec);
}

// No receive loop yet to soft-cycle the receiver.
void XM_NoteNexradArrival() {}

// No GRIB decoder yet: every winds product stops here.
int GribDecode(GRIB_RECORD*, uint8_t*, const uint8_t*, int count) {
    SysLog("WARNING: GRIB decoder not built, winds of %d bytes dropped\n", count);
    return -1;
}
void GribWinds(const GRIB_RECORD*, const GRIB_RECORD*, uint8_t*) {}
