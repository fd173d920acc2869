// Sending the display-link events: the message filled by its sender, or by
// NetSendEvent from the records, and broadcast.
#include "netevent/netevent.h"

#include <cstring>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/tick.h"
#include "records/airdata.h"
#include "records/autopilot.h"
#include "records/engine_values.h"
#include "records/nav.h"

void SendEvent(int32_t code, int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t apply) {
    std::memset(&G_netEvent, 0, sizeof G_netEvent);
    G_netEvent.msg.code = code;
    G_netEvent.msg.arg[0] = a0;
    G_netEvent.msg.arg[1] = a1;
    G_netEvent.msg.arg[2] = a2;
    G_netEvent.msg.arg[3] = a3;
    G_netEvent.msg.apply = apply;
    QXS_fileBroadcast(kNetItemEvent);
}

void SendEventMessage(const NET_EVENT_MSG& msg) {
    std::memset(&G_netEvent, 0, sizeof G_netEvent);
    G_netEvent.msg = msg;
    QXS_fileBroadcast(kNetItemEvent);
}

int32_t PrimaryApply() { return G_netAddr.ownUnit == kUnitPrimary ? 1 : 0; }

void NetSendEvent(NetEventCode code, int32_t flag) {
    memset(&G_netEvent, 0, sizeof G_netEvent);
    NET_EVENT_MSG& m = G_netEvent.msg;
    m.code = code;
    switch (code) {
    case NET_EV_BARO: m.arg[0] = G_AirData.baro; break;
    case NET_EV_FUEL_TOTALS:
        m.arg[0] = static_cast<int32_t>(G_NVRam.galsUsed);
        m.arg[1] = static_cast<int32_t>(G_NVRam.galsRem);
        break;
    case NET_EV_HDG_BUG: m.arg[0] = G_Nav.hdgBug; break;
    case NET_EV_ALT_BUG: m.arg[0] = G_Nav.altBug; break;
    case NET_EV_OLD_TIME_ZONE:
    case NET_EV_TIME_ZONE: m.arg[0] = G_timeZone; break;
    case NET_EV_SPD_BUG: m.arg[0] = G_Nav.spdBug; break;
    case NET_EV_GMETER:
        m.arg[0] = G_NVRam.gMeterMin;
        m.arg[1] = G_NVRam.gMeterMax;
        break;
    case NET_EV_NAV_SOURCES:
        m.arg[0] = G_Nav.crsSel;
        m.arg[1] = G_Nav.brgSel;
        m.apply = flag;
        break;
    case NET_EV_MAP_SOURCE:
        m.arg[0] = G_Nav.mapGps;
        m.arg[1] = G_Nav.mapSrc;
        m.apply = flag;
        break;
    case NET_EV_DIM: m.arg[0] = GetDimLevel() * 100 / 1000; break;
    case NET_EV_VS_BUG: m.arg[0] = G_NVRam.vsBug; break;
    case NET_EV_MINIMUMS: m.arg[0] = G_Nav.minsBug; break;
    case NET_EV_AP_SPEED_LIMITS:
        m.arg[0] = G_NVRam.apMinSpd;
        m.arg[1] = G_NVRam.apMaxSpd;
        break;
    case NET_EV_AP_LAT_GAINS:
    case NET_EV_AP_ALT_GAINS:
    case NET_EV_AP_VS_GAINS:
    case NET_EV_AP_APPROACH_GAINS:
    case NET_EV_AP_PITCH_GAINS: {
        const int c = code - NET_EV_AP_LAT_GAINS;
        m.arg[0] = G_NVRam.apGains[ApGainIndex(c, 1)];
        m.arg[1] = G_NVRam.apGains[ApGainIndex(c, 2)];
        m.arg[2] = G_NVRam.apGains[ApGainIndex(c, 3)];
        m.arg[3] = G_NVRam.apGains[ApGainIndex(c, 0)];
        break;
    }
    case NET_EV_INST_VALUE:
        m.arg[0] = COOL_TEMP;
        m.arg[1] = G_instValue[COOL_TEMP].value;
        m.arg[2] = G_instValue[COOL_TEMP].auxValue;
        m.arg[3] = G_instValue[COOL_TEMP].sensorValid;
        break;
    case NET_EV_AP_MODES:
        m.arg[0] = G_NVRam.apLatMode;
        m.arg[1] = G_NVRam.apVertMode;
        m.apply = flag;
        break;
    case NET_EV_AP_ENGAGE:
        m.arg[0] = G_Autopilot.apEngaged;
        G_Autopilot.apEventTick = GetNowTicks();
        break;
    case NET_EV_AP_TRIM: m.arg[0] = G_Autopilot.apTrim; break;
    case NET_EV_AP_LINK:
        m.arg[0] = G_Autopilot.present;
        m.arg[1] = G_Autopilot.apEngaged;
        m.arg[2] = G_Autopilot.apTrim;
        m.arg[3] = G_Autopilot.apLinkAlive;
        break;
    default: break;
    }
    QXS_fileBroadcast(kNetItemEvent);
}
