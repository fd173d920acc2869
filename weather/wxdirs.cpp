// The weather product folders.
#include "core/files.h"
#include "core/syslog.h"
#include "weather/wxstate.h"

void RemoveOldWeather() {
    SysLog("INFO: Removing old weather...\n");
    DeleteAll("wx/xm/srv");
    DeleteAll("wx/xm");
    DeleteAll("wx/fisb/srv");
    DeleteAll("wx/fisb");
    SysLog("INFO: Complete.\n");
}
