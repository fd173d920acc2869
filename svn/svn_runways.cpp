// Which airports have runways the scene can draw.
#include "core/syslog.h"
#include "map/maprecords.h"
#include "svn/svn.h"

int SVN_RunwaysViewable(const MAP_ITEM* item) {
    if (item == nullptr) {
        SysLog("WARNING: Zero pointer passed to SVN_RunwaysViewable()\n");
        return 0;
    }
    const int n = item->airport.numRunways < kItemRunways ? item->airport.numRunways : kItemRunways;
    for (int i = 0; i < n; ++i) {
        const MAP_RUNWAY& r = item->runways[i];
        if (r.lat1 != r.lat2 || r.lon1 != r.lon2) return 1;
    }
    return 0;
}
