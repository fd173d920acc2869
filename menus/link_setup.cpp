// The display link's ties to the subsystems, installed at start: each module's
// receive handler, where each item comes from and lands (the records of the
// drivers and the flight plans), and the blocks built before sending.
#include "menus/link_setup.h"

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "attitude/attitude_link.h"
#include "core/netlink.h"
#include "devices/bio_monitor.h"
#include "devices/navdata.h"
#include "engine/link.h"
#include "mapdata/flight_plans.h"
#include "vpx/vpx_link.h"
#include "weather/traffic.h"
#include "weather/wxstate.h"

namespace {
// An item sent from and received into one record (an array: its bytes).
template <class T>
void Same(int32_t type, T& record) {
    NetSetItemData(type, &record, &record, sizeof record);
}

void RefreshBeforeSend(int32_t type) {
    if (type == kNetItemEngValues) NetRefreshEngValues();
    if (NetFltPlanItem(type)) NetBuildPlanBlock(type - kNetItemFltPlan0, G_netPlanBuf);
}
}  // namespace

void InstallLinkHooks() {
    static constexpr NetRecvFn kHandlers[MODULE_COUNT] = {
        NetRxAir,    NetRxAhrs,    NetRxAoa,    NetRxEngine, NetRxNavSrc, NetRxNavSrc, NetRxNavSrc,
        NetRxNavSrc, NetRxTraffic, NetRxSystem, NetRxWx,     NetRxVpx,    NetRxWx,
    };
    for (int32_t id = 0; id < MODULE_COUNT; ++id) NetSetRxHandler(id, kHandlers[id]);
    Same(kNetItemAirData, G_AirData);
    Same(kNetItemAhrs, G_Ahrs);
    Same(kNetItemAoa, G_AoaState);
    for (int n = 0; n < 4; ++n) Same(kNetItemNavSrc0 + n, G_Nav.src[n]);
    Same(kNetItemTis, G_trafficTis);
    Same(kNetItemBio, G_Bio);
    Same(kNetItemVpx, G_Vpx.msg);
    Same(kNetItemAdsb, G_trafficAdsb);
    Same(kNetItemTcas, G_trafficTcas);
    Same(kNetItemXmStatus, G_Wx.xmStatus);
    Same(kNetItemFisbStatus, G_Wx.fisbStatus);
    for (int n = 0; n < 4; ++n)
        NetSetItemData(kNetItemFltPlan0 + n, G_netPlanBuf, &G_Nav.fltPlan.plans[n], sizeof(FLT_PLAN));
    Same(kNetItemCallsigns, G_adsbCallsigns);
    Same(kNetRemoteAhrsItem, G_AhrsRemote);
    NetSetTxRefresh(RefreshBeforeSend);
}
