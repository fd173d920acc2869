// The system module of the display link, receiving: the events between
// displays (item 9), the date and time (33) and the CO monitor record (23).
// Sending the events is netevent/'s.
#include "core/netlink.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "engine/link.h"
#include "autopilot/ap_control.h"
#include "autopilot/setters.h"
#include "engine_pages/page.h"
#include "map/fltplan_edit.h"
#include "mapdata/flight_plans.h"
#include "map/map_page.h"
#include "menus/link_setup.h"
#include "panel/buttons.h"
#include "ui/alerts.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace {
constexpr int32_t kBaroHoldSeconds = 6;
constexpr int32_t kSourceNone = 4;
constexpr int32_t kBioAlertSlot = 67;

bool Primary() { return G_netAddr.ownUnit == kUnitPrimary; }
bool ControlHead() { return G_qxcuPort != -1; }

// The checks of what an event would write, made before anything is changed: a
// settings field against the field table, another record's value against the
// range its owner gives. A value out of range drops the event (counted, logged).
bool Setting(const NET_EVENT_MSG& m, size_t offset, double value) {
    return NetSettingOk(NetSite::Event, m.code, offset, value);
}
bool InRange(const NET_EVENT_MSG& m, const char* name, double value, double lo, double hi) {
    return NetValueOk(NetSite::Event, m.code, name, value, lo, hi);
}
#define NV(field) offsetof(NVRAM_RECORD, field)
size_t GainOffset(int controller, int term) {
    return NV(apGains) + 2 * static_cast<size_t>(ApGainIndex(controller, term));
}
constexpr int32_t kCourseMax = 359;  // the course setter's range, degrees

using F = NetField;
// A date another display sends (item 33) is taken only when every field is a
// date's.
constexpr NET_FIELD_RANGE kDateRanges[] = {
    {"year", offsetof(DATE_TIME, year), F::I32, 1970, 2099},
    {"month", offsetof(DATE_TIME, month), F::I32, 1, 12},
    {"day", offsetof(DATE_TIME, day), F::I32, 1, 31},
    {"hour", offsetof(DATE_TIME, hour), F::I32, 0, 23},
    {"minute", offsetof(DATE_TIME, minute), F::I32, 0, 59},
    {"second", offsetof(DATE_TIME, second), F::I32, 0, 60},
    {"tvSec", offsetof(DATE_TIME, tvSec), F::I32, 0, INT32_MAX},
    {"tvUsec", offsetof(DATE_TIME, tvUsec), F::I32, 0, 999999},
};

// The CO and blood-oxygen record (item 23): each reading as many digits as
// its sentence field holds, the pulse and saturation as the monitor's parser
// keeps them, the text ended. The sentence ticks are the sender's.
constexpr NET_FIELD_RANGE kBioRanges[] = {
    {"coPpm", offsetof(BIO_RECORD, coPpm), F::I32, -9999, 99999},
    {"cpValue", offsetof(BIO_RECORD, cpValue), F::I32, -999999, 9999999},
    {"ctValue2", offsetof(BIO_RECORD, ctValue2), F::I32, -99999, 999999},
    {"heartRate", offsetof(BIO_RECORD, heartRate), F::I32, 0, 180},  // beats per minute
    {"spo2", offsetof(BIO_RECORD, spo2), F::I32, 0, 100},            // per cent
    {"hValues", offsetof(BIO_RECORD, hValues), F::I32, -99, 999, 5, 4},
    {"hText end", offsetof(BIO_RECORD, hTextEnd), F::U8, 0, 0},
    {"bioItems", offsetof(BIO_RECORD, bioItems), F::U8, 0, 0x7F},
};

void Course(const NET_EVENT_MSG& m) {
    const int32_t row = m.arg[1];
    if (row == kSourceNone || !InRange(m, "crsSel", row, 0, 3)) return;
    if (m.arg[2] != 1 && m.arg[2] != 2) return;
    if (!InRange(m, "course", m.arg[0], 0, kCourseMax)) return;
    NAV_SOURCE* s = NavSource(row);
    if (m.arg[2] == 1) {
        s->obsCourse = static_cast<int16_t>(m.arg[0]);
    } else if (m.arg[2] == 2) {
        s->obs = static_cast<int16_t>(m.arg[0]);
        SendSl30Course(row);
    } else {
        return;
    }
    s->obsMode = static_cast<uint8_t>(m.arg[2]);
    s->obsTime = GetNowTicks();
    if (ControlHead()) QXCU_SendCourse();
}

void NavSources(const NET_EVENT_MSG& m) {
    if (!InRange(m, "crsSel", m.arg[0], 0, kSourceNone) || !InRange(m, "brgSel", m.arg[1], 0, kSourceNone)) return;
    if (m.arg[0] == G_Nav.crsSel && m.arg[1] == G_Nav.brgSel) return;
    if (m.apply == 1) {
        G_Nav.crsSel = NextCrsSource(m.arg[0], 1);
        FltPlanSetActive(G_Nav.crsSel);
        MapSetSource(G_Nav.crsSel);
        ApplyCrsSel();
        if (G_Nav.brgSel != kSourceNone) {
            G_Nav.brgSel = NextBrgSource(m.arg[1], 1);
            ApplyBrgSel();
        }
        InitScreenConfig();
    } else if (Primary()) {
        PromptChange(PROMPT_CDI_SOURCE, m.arg, 2);
    }
}

void MapSource(const NET_EVENT_MSG& m) {
    if (!InRange(m, "mapSrc", m.arg[1], 0, kSourceNone)) return;
    if (m.arg[1] == G_Nav.mapSrc) return;
    if (m.apply == 1)
        G_Nav.mapSrc = m.arg[1];
    else if (Primary())
        PromptChange(PROMPT_MAP_SOURCE, m.arg, 2);
}

void ApModes(const NET_EVENT_MSG& m) {
    if (m.arg[0] == G_NVRam.apLatMode && m.arg[1] == G_NVRam.apVertMode) return;
    if (!Setting(m, NV(apLatMode), m.arg[0]) || !Setting(m, NV(apVertMode), m.arg[1])) return;
    if (m.apply == 1) {
        SetApLateralMode(m.arg[0], 1);
        SetApVerticalMode(m.arg[1], 1);
        if (ControlHead()) QXCU_SendModes();
    } else if (Primary()) {
        PromptChange(PROMPT_AP_MODES, m.arg, 2);
    }
}

void Gains(const NET_EVENT_MSG& m) {
    const int controller = m.code - NET_EV_AP_LAT_GAINS;
    // arg 0..3: P, I, D, integrator range (terms 1, 2, 3, 0)
    for (int a = 0; a < 4; ++a)
        if (!Setting(m, GainOffset(controller, (a + 1) % 4), m.arg[a])) return;
    G_NVRam.apGains[ApGainIndex(controller, 1)] = static_cast<uint16_t>(m.arg[0]);
    G_NVRam.apGains[ApGainIndex(controller, 2)] = static_cast<uint16_t>(m.arg[1]);
    G_NVRam.apGains[ApGainIndex(controller, 3)] = static_cast<uint16_t>(m.arg[2]);
    G_NVRam.apGains[ApGainIndex(controller, 0)] = static_cast<uint16_t>(m.arg[3]);
    WriteNVRam(1);
}

void InstValue(const uint8_t* datagram, const NET_EVENT_MSG& m) {
    const MODULE_CFG& eng = G_modules[MOD_ENG];
    if (eng.netState != 2 || eng.netMode != NET_RCV) return;
    // Only from the display this one takes its engine from, as its engine
    // items: another sender's value would drive a gauge, its alert and the
    // stored fuel totals, and its sequence numbers would hold back the
    // source's.
    NET_ITEM* item = &G_netItems[kNetItemEvent];
    if (!NetFromSource(item) || !NetIsNewer(datagram, item)) return;
    const int32_t inst = m.arg[0];
    if (!InRange(m, "instrument", inst, 1, COOL_TEMP)) return;
    // Fuel totals the sender does not know never replace this display's.
    if (inst == FUEL_COMP && m.arg[3] == 0) return;
    if (!NetInstValueOk(NetSite::Event, m.code, inst, m.arg[1], m.arg[2], m.arg[3])) return;
    G_instValue[inst].value = m.arg[1];
    G_instValue[inst].auxValue = m.arg[2];
    G_instValue[inst].sensorValid = static_cast<int8_t>(m.arg[3]);
}

// An identifier the history keeps; otherwise false, counted and logged with
// the first byte that no identifier holds there.
bool IdentOk(const NET_EVENT_MSG& m, const char* ident) {
    if (FltHistIdentOk(ident)) return true;
    size_t i = 0;
    while (i < 8 && ident[i] >= 0x20 && ident[i] <= 0x7E) ++i;
    if (i == 0 || (i < 8 && ident[i] != '\0'))
        return InRange(m, "ident", static_cast<unsigned char>(ident[i < 8 ? i : 0]), 0x20, 0x7E);
    while (i < 8 && ident[i] == '\0') ++i;
    return InRange(m, "ident padding", static_cast<unsigned char>(ident[i < 8 ? i : 7]), 0, 0);
}

void Waypoint(const NET_EVENT_MSG& m) {
    const int32_t plan = m.arg[0], wpt = m.arg[1];
    if (!InRange(m, "plan", plan, 0, 3) || !InRange(m, "waypoint", wpt, 0, kFltPlanWpts - 1)) return;
    // The waypoint goes into the plan and the history file; the crossing
    // distance and the path angle come in hundredths.
    char ident[8];
    memcpy(ident, &m.arg[5], 4);
    memcpy(ident + 4, &m.arg[6], 4);
    if (!InRange(m, "alt", m.arg[2], kFltAltLowest, kFltAltNone) ||
        !InRange(m, "crossBefore", m.arg[3], 0, kFltCrossBeforeMax * 100) ||
        !InRange(m, "pathAngle", m.arg[7], 0, kFltPathAngleMax * 100))
        return;
    // A waypoint without a name is not one the history keeps (a free entry
    // has none); any other name must be one.
    static constexpr char kUnnamed[8] = {};
    const bool named = memcmp(ident, kUnnamed, sizeof ident) != 0;
    if (named && !IdentOk(m, ident)) return;
    FLT_PLAN& p = G_Nav.fltPlan.plans[plan];
    FLT_PLAN_WP& w = p.wp[wpt];
    w.alt = m.arg[2];
    w.crossBefore = static_cast<float>(m.arg[3] * 0.01);
    uint32_t flags = static_cast<uint32_t>(m.arg[4]);
    memcpy(&w.seqFlags, &flags, 4);
    memcpy(w.ident, ident, sizeof ident);
    w.pathAngle = static_cast<float>(m.arg[7] * 0.01);
    p.changed = 1;
    // Into the ring now, into the file with the next due write: a burst of
    // edits from the link costs one write.
    if (named) FltPlanHistStore(&w);
    FltPlanMarkChanged(plan);
}

void FuelTotals(const NET_EVENT_MSG& m) {
    if (G_modules[MOD_ENG].netMode == NET_RCV) return;
    if (!NetFuelTotalsOk(NetSite::Event, m.code, m.arg[0], m.arg[1])) return;
    G_NVRam.galsUsed = m.arg[0];
    G_NVRam.galsRem = m.arg[1];
    G_instValue[FUEL_COMP].value = m.arg[0];
    G_instValue[FUEL_COMP].auxValue = m.arg[1];
    WriteNVRam(1);
}

void GMeter(const NET_EVENT_MSG& m) {
    if (!Setting(m, NV(gMeterMin), m.arg[0]) || !Setting(m, NV(gMeterMax), m.arg[1])) return;
    G_NVRam.gMeterMin = m.arg[0];
    G_NVRam.gMeterMax = m.arg[1];
    WriteNVRam(1);
}

void EgtPeak(const NET_EVENT_MSG& m) {
    if (!InRange(m, "egtPeakDetect", m.arg[0], 0, 1)) return;
    G_egtPeakDetect = m.arg[0];
    if (G_egtPeakDetect == 1) {
        G_egtPeak = EGT_PEAK_ORDER{};
        G_egtPeak.reserved = 9999;
        memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
    }
    InitScreenConfig();
}

void ApSpeedLimits(const NET_EVENT_MSG& m) {
    // Each a byte of its field; the lowest speed never above the highest,
    // as the autopilot's speed protection takes them.
    if (!Setting(m, NV(apMinSpd), m.arg[0]) || !Setting(m, NV(apMaxSpd), m.arg[1]) ||
        !InRange(m, "apMinSpd", m.arg[0], 0, m.arg[1]))
        return;
    G_NVRam.apMinSpd = static_cast<uint8_t>(m.arg[0]);
    G_NVRam.apMaxSpd = static_cast<uint8_t>(m.arg[1]);
    G_softkeyRefresh = 1;
    WriteNVRam(1);
}

void FlightPlanAutopilot(const NET_EVENT_MSG& m) {
    if (!InRange(m, "plan", m.arg[0], 0, kFltPlanCount - 1)) return;
    if (m.arg[1] == 1)
        FltPlanSetApFollow(m.arg[0]);
    else if (m.arg[1] == 2)
        FltPlanSetApHold(m.arg[0]);
}

void TimeZone(const NET_EVENT_MSG& m) {
    if (!Setting(m, NV(timeZone), m.arg[0])) return;
    G_timeZone = static_cast<int8_t>(m.arg[0]);
    G_NVRam.timeZone = static_cast<int8_t>(m.arg[0]);
    WriteNVRam(1);
}

// The autopilot link's state from the display that has the autopilot port:
// engaged (38), trim (39), the whole state (62).
void AutopilotLink(const NET_EVENT_MSG& m) {
    const uint32_t now = GetNowTicks();
    switch (m.code) {
    case NET_EV_AP_ENGAGE:
        if (!InRange(m, "apEngaged", m.arg[0], 0, 2)) break;
        if (TruTrakFindPort()) {
            TruTrakRequestEngage(m.arg[0]);
        } else {
            G_Autopilot.apEngaged = m.arg[0];
            G_Autopilot.apMsgTick = now;
        }
        break;
    case NET_EV_AP_TRIM:
        if (TruTrakFindPort() || !InRange(m, "apTrim", m.arg[0], -1, 1)) break;
        G_Autopilot.apTrim = m.arg[0];
        G_Autopilot.apMsgTick = now;
        break;
    case NET_EV_AP_LINK:
        if (TruTrakFindPort() || !InRange(m, "present", m.arg[0], 0, 1) || !InRange(m, "apEngaged", m.arg[1], 0, 2) ||
            !InRange(m, "apTrim", m.arg[2], -1, 1) || !InRange(m, "apLinkAlive", m.arg[3], 0, 1))
            break;
        G_Autopilot.present = static_cast<uint8_t>(m.arg[0]);
        G_Autopilot.apEngaged = m.arg[1];
        G_Autopilot.apTrim = m.arg[2];
        G_Autopilot.apLinkAlive = m.arg[3];
        G_Autopilot.apMsgTick = now;
        break;
    default: break;
    }
}

// An event another display sent (item 9), checked and applied by its code.
void ApplyReceivedEvent(const uint8_t* datagram, const NET_EVENT_MSG& m) {
    switch (m.code) {
    case NET_EV_ALERT_ACK:
        if (m.arg[0] == G_currentAlert && G_currentAlert >= 0)
            AckAlert(2);
        else if (InRange(m, "alert", m.arg[0], 0, kAlertSlots - 1))
            ClearAlertSlot(m.arg[0]);
        break;
    case NET_EV_BARO:
        if (G_modules[MOD_AIR].netMode == NET_RCV || G_upTime <= kBaroHoldSeconds) break;
        if (!Setting(m, NV(baro), m.arg[0])) break;
        SetBaro(m.arg[0], 1);
        if (ControlHead()) QXCU_SendBaro();
        break;
    case NET_EV_FUEL_TOTALS: FuelTotals(m); break;
    case NET_EV_COURSE: Course(m); break;
    case NET_EV_HDG_BUG:
        if (!Setting(m, NV(hdgBug), m.arg[0])) break;
        SetHdgBug(m.arg[0], 1);
        if (ControlHead()) QXCU_SendHdgBug();
        break;
    case NET_EV_ALT_BUG:
        if (!Setting(m, NV(altBug), m.arg[0])) break;
        SetAltBug(m.arg[0], 1);
        if (ControlHead()) QXCU_SendAltBug();
        break;
    case NET_EV_SPD_BUG:
        if (Setting(m, NV(spdBug), m.arg[0])) SetSpdBug(m.arg[0], 1);
        break;
    case NET_EV_STARTUP_ACCEPTED:
        if (G_pageId == kPageStartup) {
            G_keyEvent = 3;
        } else if (Primary()) {
            SendAllBugs();
            SendNavSelections();
        }
        break;
    case NET_EV_GMETER: GMeter(m); break;
    case NET_EV_EGT_PEAK: EgtPeak(m); break;
    case NET_EV_CLEAR_ROUTE: MapClearNav(nullptr, 0); break;
    case NET_EV_NAV_SOURCES: NavSources(m); break;
    case NET_EV_MAP_SOURCE: MapSource(m); break;
    case NET_EV_DIM: {
        // Percent to the level in 64 bits: any percent a datagram carries fits.
        const int64_t level = int64_t{m.arg[0]} * 1000 / 100;
        if (!Setting(m, NV(dimLevel), static_cast<double>(level))) break;
        SetDim(static_cast<int32_t>(level), 1);
        if (ControlHead()) QXCU_SendDim();
        break;
    }
    case NET_EV_VS_BUG:
        if (!Setting(m, NV(vsBug), m.arg[0])) break;
        SetVsBug(m.arg[0], 1);
        if (ControlHead()) QXCU_SendVsBug();
        break;
    case NET_EV_MINIMUMS:
        if (Setting(m, NV(minsBug), m.arg[0])) SetMinimums(m.arg[0], 1);
        break;
    case NET_EV_AP_SPEED_LIMITS: ApSpeedLimits(m); break;
    case NET_EV_AP_LAT_GAINS:
    case NET_EV_AP_ALT_GAINS:
    case NET_EV_AP_VS_GAINS:
    case NET_EV_AP_APPROACH_GAINS:
    case NET_EV_AP_PITCH_GAINS: Gains(m); break;
    case NET_EV_INST_VALUE: InstValue(datagram, m); break;
    case NET_EV_FPL_WAYPOINT: Waypoint(m); break;
    case NET_EV_FPL_AP: FlightPlanAutopilot(m); break;
    case NET_EV_TIME_ZONE: TimeZone(m); break;
    case NET_EV_AP_MODES: ApModes(m); break;
    case NET_EV_AP_ENGAGE:
    case NET_EV_AP_TRIM:
    case NET_EV_AP_LINK: AutopilotLink(m); break;
    case NET_EV_OLD_TIME_ZONE: case 19: case 32: case 40: case 41: case 42: case 43: case 44:
    case 46: case 47: case 48: case 49:
        break;
    default:
        ++G_netStats.unlistedEvents;
        break;
    }
}
}  // namespace

void NetRxSystem(const uint8_t* datagram, int32_t) {
    if (!NetCheckHeader(datagram)) return;
    const int32_t type = NetItemType(datagram);
    const uint8_t* p = NetPayload(datagram);
    if (type != kNetItemEvent && type != kNetItemDateTime && type != kNetItemBio) return;
    const NET_ITEM& item = G_netItems[type];
    if (type == kNetItemEvent) {
        // The event message (G_netEvent.msg) is handled where it lands and
        // cleared after.
        NetTakeItem(item, p);
        G_softkeyRefresh = 1;
        const NET_EVENT_MSG m = G_netEvent.msg;
        ApplyReceivedEvent(datagram, m);
        memset(&G_netEvent.msg, 0, sizeof G_netEvent.msg);
    } else if (type == kNetItemDateTime) {
        if (!NetRecordOk(NetSite::Item, kNetItemDateTime, p, item.len, kDateRanges)) return;
        NetTakeItem(item, p);
        SetSysTime(DateTimeToTime(G_dateTime), 1);
        G_softkeyRefresh = 1;
    } else if (type == kNetItemBio) {
        if (G_BioSource != 2 || !NetRecordOk(NetSite::Item, kNetItemBio, p, item.len, kBioRanges) ||
            !NetTakeItem(item, p))
            return;
        G_BioRemoteHold = 40;
        if (G_bioPresent == 0) {
            G_bioPresent = 1;
            ArmAlert(kBioAlertSlot, 1, 14);
        }
        G_softkeyRefresh = 1;
    }
}
