// The display link's ties to the subsystems, installed at start: each module's
// receive handler, each item's record, and the blocks built before sending.
#include "app/link_setup.h"

#include "attitude/ahrs.h"
#include "attitude/airdata.h"
#include "core/netlink.h"
#include "devices/bio.h"
#include "devices/navdata.h"
#include "engine/link.h"
#include "mapdata/flight_plans.h"
#include "vpx/vpx_link.h"
#include "weather/wxstate.h"

namespace {
// For items that need no packing: one record serves as both of the item's data pointers.
void Same(int32_t type, void* record) { NetSetItemData(type, record, record); }

// Types 29 to 32 are flight plans 0 to 3, so type 31 packs plan 2. The four share G_netPlanBuf, so
// the block has to be packed anew before each send or it would carry another plan.
void RefreshBeforeSend(int32_t type) {
    if (type == kNetItemEngValues) NetRefreshEngValues();
    if (type >= 29 && type <= 32) NetBuildPlanBlock(type - 29, G_netPlanBuf);
}
}  // namespace

void InstallLinkHooks() {
    // Indexed by module id, so the order must follow the module numbering; a module added without
    // an entry at the end would get a null handler.
    static constexpr NetRecvFn kHandlers[MODULE_COUNT] = {
        NetRxAir,    NetRxAhrs,    NetRxAoa,    NetRxEngine, NetRxNavSrc, NetRxNavSrc, NetRxNavSrc,
        NetRxNavSrc, NetRxTraffic, NetRxSystem, NetRxWx,     NetRxVpx,    NetRxWx,
    };
    for (int32_t id = 0; id < MODULE_COUNT; ++id) NetSetRxHandler(id, kHandlers[id]);
    Same(1, &G_AirData);
    Same(2, &G_Ahrs);
    Same(8, &G_AoaState);
    for (int n = 0; n < 4; ++n) Same(14 + n, G_Nav.src[n]);
    Same(19, &G_trafficTis);
    Same(23, &G_Bio);
    Same(24, G_Vpx.msg);
    Same(25, &G_trafficAdsb);
    Same(26, &G_trafficTcas);
    Same(27, &G_Wx.xmStatus);
    Same(28, &G_Wx.fisbStatus);
    // Unlike the items above, a plan has two different pointers: the shared packed block and the
    // plan itself.
    for (int n = 0; n < 4; ++n) NetSetItemData(29 + n, G_netPlanBuf, &G_Nav.fltPlan.plans[n]);
    Same(43, &G_adsbCallsigns);
    Same(kNetRemoteAhrsItem, &G_AhrsRemote);
    NetSetTxRefresh(RefreshBeforeSend);
}
