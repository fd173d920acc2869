// The periodic tasks of the main loop: which step runs when, under which
// condition and in which order. The work itself lives in the subsystems.
//
// The task table, in the order MainLoopPass calls them (app/mainloop.cpp):
//   TaskSystem     every pass: the serial framers, the AHRS500 discrete's pulse;
//                  50 ms: the supply voltages; 200 ms: the clock, the data-store
//                  record, the card, the battery monitor, device time-outs, the
//                  pan cursor's time-out, the command queue; the serial outputs
//                  by their ports' intervals; 250 ms: the NMEA time-outs;
//                  500 ms: the alerts; the data-store export and the file copy
//                  jobs; each clock second: the AHRS alignment counter, the
//                  autopilot watchdog, the engine timers and trim countdowns,
//                  the settings save (every 37 s), the input timers, the
//                  control head's keep-alive; 500 ms: the VP-X link monitor
//   TaskAhrs       50 ms: the simulated or GPS-derived attitude, the AHRS
//                  status, the scene's attitude, the autopilot's attitude
//                  update; the AHRS items sent on the link
//   TaskAir        once after 6 s: the baro setting and the airspeed curve;
//                  50 ms: the air-data samples and the scene's air data; the
//                  air-data validity count; the air-data and AOA items sent
//   TaskEngine     50 ms: the engine update, the OAT through the air data
//                  when no air-data module is fitted, the fuel endurance, the
//                  VP-X trim and flap positions; the engine data's time-outs;
//                  the engine items sent
//   TaskTraffic    100 ms: the ADS-B traffic block or the TCAS targets' ages;
//                  the traffic items sent
//   TaskNavSrc     50 ms: each navigation source's update and time-outs, the
//                  waypoint look-ups, the scene's GPS, the wind filter, the
//                  fuel range, the map navigation, the flight plan, the
//                  waypoint history's write; the route item sent; the
//                  autopilot's navigation update when a source changed
//   TaskAutopilot  50 ms: the autopilot's vertical step and roll command
//   TaskWeather    from 30 s of run time: the weather status, the products,
//                  the weather servers' supervision (15 s)
// and after them, each pass: the flight-data snapshot (SVN_MergeFlightData),
// one operation of the map load queue and the weather marks it asked for.
// Run by a driver instead, as each packet arrives: the autopilot's attitude
// update after each AHRS packet (G_autopilotHooks.attitudeUpdate, from the
// AHRS500 and 'UU' packet handlers), so that the autopilot
// works on the newest attitude rather than on the next 50 ms step.
#include "app/tasks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "app/datastore_hooks.h"
#include "attitude/ahrs.h"
#include "attitude/ahrs500.h"
#include "attitude/airdata.h"
#include "card/card.h"
#include "core/clock.h"
#include "core/cmdqueue.h"
#include "core/datastore.h"
#include "core/dispatch.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/sdcard.h"
#include "app/startup.h"
#include "weather/wx_servers.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/bio.h"
#include "devices/efis_out.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "instruments/autopilot/autopilot.h"
#include "instruments/instruments.h"
#include "map/mappan.h"
#include "mapdata/flight_plans.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "svn/svn.h"
#include "ui/alerts.h"
#include "panel/discrete.h"
#include "netevent/netevent.h"
#include "panel/power_supervisor.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "vpx/vpx_link.h"
#include "weather/wxstate.h"

TASK_STATE G_taskState = {};

void ResetTaskState() { G_taskState = TASK_STATE{}; }

namespace {

constexpr uint32_t kTicks25ms = 819, kTicks50ms = 1638, kTicks67ms = 2195, kTicks100ms = 3277,
                   kTicks125ms = 4096, kTicks200ms = 6554, kTicks250ms = 8192, kTicks500ms = 16384,
                   kTicks1s = 32768, kTicks3s = 98304, kTicks10s = 327680, kTicks15s = 491520,
                   kTicks20s = 655360, kTicks30s = 983040;

// "820 or more".
bool DueAtLeast820(uint32_t now, uint32_t stamp) { return now - stamp >= kTicks25ms + 1; }

bool Transmits(const MODULE_CFG& m) { return G_NetLinkOn != 0 && m.netMode == NET_TXD; }

bool IsNavKind(int32_t func) {
    static constexpr int32_t kNavKinds[] = {kSerialKindNmea4800,    kSerialKindSl30,       kSerialKindArinc,
                                            kSerialKindAvtnChelton, kSerialKindAvtnArnav,  kSerialKindNmeaAvtn,
                                            kSerialKindQxsGps58301, kSerialKindAvtnAvtn,   kSerialKindAvtnIcarus,
                                            kSerialKindNmeaIcarus,  kSerialKindQxsGps58302};
    for (int32_t k : kNavKinds)
        if (k == func) return true;
    return false;
}

// A port's periodic output on its outTick.
bool PortDue(SERIAL_PORT& p, uint32_t now, uint32_t interval) {
    if (!IntervalDue(now, p.outTick, interval)) return false;
    p.outTick = now;
    return true;
}

void SerialOutputs(uint32_t now) {
    for (int32_t port = 0; port <= 4; ++port) {
        if (port == 1 && G_NVRam.serialDebugOn != 0) continue;
        SERIAL_PORT& p = G_Serial[port];
        switch (p.func) {
            case kSerialKindXbowAhrs58212:
            case kSerialKindXbowAhrs58211:
                if (CheckAhrsAidingReport() && PortDue(p, now, kTicks1s)) SendAhrsAiding(port);
                if (p.func == kSerialKindXbowAhrs58212 && G_AhrsStatus.powerOff &&
                    IntervalDue(now, G_AhrsStatus.powerOffTime, kTicks500ms)) {
                    SysLog("INFO: Enable AHRS Power\n");
                    SetGpio(180, 1);
                    G_AhrsStatus.powerOff = 0;
                }
                break;
            case kSerialKindQxsAhrs58210:
                if (PortDue(p, now, kTicks100ms)) SendAhrsAiding(port);
                break;
            case kSerialKindArinc:
                if (PortDue(p, now, kTicks100ms)) SendArincFrame(port);
                break;
            case kSerialKindAvtnArnav:
                if (G_modules[MOD_ENG].hwMode != OFFLINE && PortDue(p, now, kTicks1s))
                    SerialWrite(port, G_fuelOutMsg, sizeof G_fuelOutMsg);
                break;
            case kSerialKindNmeaAvtn:
            case kSerialKindAvtnAvtn:
                if (PortDue(p, now, kTicks1s)) SendAviationData(port);
                break;
            case kSerialKindTrafficIcarus:
            case kSerialKindTrafficShadinAlt:
            case kSerialKindGarminAt:
            case kSerialKindMagellan:
            case kSerialKindNorthstar:
            case kSerialKindAvtnIcarus:
            case kSerialKindNmeaIcarus:
                if (G_modules[MOD_AIR].hwMode != OFFLINE && PortDue(p, now, kTicks1s)) SendAltitudeEncoder(port);
                break;
            case kSerialKindAvtnChelton:
                // Rebuilt every 0.25 s, sent every 0.125 s.
                if (PortDue(p, now, kTicks125ms)) SendEfisOutput();
                break;
            case kSerialKindOpTech:
                if (PortDue(p, now, kTicks50ms)) SendEngineDataLines();
                break;
            case kSerialKindVpx:
                if (G_modules[MOD_VPX].hwMode != OFFLINE && PortDue(p, now, kTicks50ms)) {
                    if (IntervalDue(now, p.outTick2, kTicks200ms)) {
                        p.outTick2 = now;
                        VPX_SendEfisData();
                    } else {
                        VPX_StartupStep();
                    }
                }
                break;
            case kSerialKindQxPilot:
                if (PortDue(p, now, kTicks200ms)) SendNmeaRmc(port);
                break;
            case kSerialKindAdsb57k:
            case kSerialKindAdsb115k:
            case kSerialKindAdsb38k:
                if (PortDue(p, now, kTicks200ms) && p.func != kSerialKindAdsb115k) GDL90_PeriodicOutput(port);
                break;
            case kSerialKindArincTcas:
                if (PortDue(p, now, kTicks1s)) SerialWrite(port, reinterpret_cast<const uint8_t*>("RUN"), 3);
                break;
            default:
                break;
        }
    }
}

// Compared in whole units of 0.0001 degree, so that "more than 2" does not
// depend on how the float of the record rounds; a stored value that is no
// position at all counts as moved.
bool MovedMoreThanTwoUnits(int64_t units, float last) {
    const double d = static_cast<double>(last);
    if (!std::isfinite(d) || std::fabs(d) > 360.0) return true;
    return std::llabs(units - std::llround(d * 10000.0)) > 2;
}

// Settings save every 37th second, with the last position when it moved: the
// count of passes runs 0 to 36 and the save comes when it has passed 35.
void SaveSettingsStep() {
    if (G_taskState.saveCount++ <= 35) return;
    G_taskState.saveCount = 0;
    const SVN_DATA& fd = G_FlightData;
    if (fd.gpsValid != 0 && (fd.gpsFlags & 0x2000) != 0) {
        const int64_t lat = std::llround(fd.lat / 262144.0 * 10000.0);
        const int64_t lon = std::llround(fd.lon / 262144.0 * 10000.0);
        if (MovedMoreThanTwoUnits(lat, G_NVRam.lastLatitude) || MovedMoreThanTwoUnits(lon, G_NVRam.lastLongitude)) {
            G_NVRam.lastLatitude = static_cast<float>(static_cast<double>(lat) / 10000.0);
            G_NVRam.lastLongitude = static_cast<float>(static_cast<double>(lon) / 10000.0);
        }
    }
    WriteNVRam(0);
}

void OncePerSecond() {
    if (TruTrakFindPort() || (G_NVRam.systemMode > 2 && G_netAddr.ownUnit == 175)) TruTrakWatchdog();

    const MODULE_CFG& eng = G_modules[MOD_ENG];
    if (eng.hwMode != OFFLINE) {
        if (!(eng.netState == 3 || eng.netMode == NET_RCV)) {
            UpdateEngineTimers();
            for (int inst : {ELEV_TRIM, AIL_TRIM, FLAP_ANG}) {
                int32_t v = G_instValue[inst].auxValue;
                if (v > 0) G_instValue[inst].auxValue = v - 1;
            }
        }
        LogEngineStartStop();
        // The countdowns may come from the other display: summed in 64 bits.
        bool always = false;
        int64_t sum = 0;
        for (int inst : {ELEV_TRIM, AIL_TRIM, FLAP_ANG}) {
            if (G_instLimits[inst].ENABLE == 2) always = true;
            sum += G_instValue[inst].auxValue;
        }
        G_trimFlapShow = always ? 1 : static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
    }

    SaveSettingsStep();
    UpdateInputTimers();

    if (G_upTime != 0 && G_upTime % 300 == 0) {
        const SVN_DATA& fd = G_FlightData;
        SysLog("ONLINE: %d:%02d Lat:%.4f Lon:%.4f Hdg:%03d Trk:%03d Spd:%d Alt:%d @%s\n", G_upTime / 3600,
               (G_upTime / 60) % 60, fd.lat / 262144.0, fd.lon / 262144.0, static_cast<int>(std::lround(fd.heading)),
               static_cast<int>(std::lround(fd.trueTrack)), static_cast<int>(std::lround(fd.groundSpeed)),
               static_cast<int>(std::lround(fd.altitude)), GetTimeString(4));
    }
    if (G_qxcuPort != -1) QXCU_KeepAlive(G_qxcuPort);
}

// The active waypoint of source s into its map item, when it changed.
void LookUpWaypoint(int s, const NAV_SOURCE& src) {
    MAP_ITEM& item = G_navWptItems[s];
    if (src.activePart == 1 && (src.gpsFlags & 1) != 0) {
        char ident[9];
        memcpy(ident, src.wptId, 8);
        ident[8] = '\0';
        int32_t e = MapFindIdent(ident);
        if (e < 0) return;
        char have[9];
        MapItemIdent(&item, have);
        switch (MapIdentKind(G_mapIdentList[e].kindByte)) {
            case 1:
                if (strncmp(ident, have, 6) != 0) MapLoadAirport(e, &item);
                break;
            case 2:
                if (strncmp(ident, have, 5) != 0) MapLoadNavaid(e, &item);
                break;
            case 3:
                if (strncmp(ident, have, 6) != 0) MapLoadIntersection(e, &item);
                break;
            default:
                break;
        }
    } else if (src.activePart == 2 && (src.navFlags & 1) != 0 && (src.navFlags & 0x1000) != 0) {
        char ident[9];
        memcpy(ident, src.navId, 8);
        ident[8] = '\0';
        int32_t e = MapFindIdent(ident);
        char have[9];
        MapItemIdent(&item, have);
        if (e >= 0 && MapIdentKind(G_mapIdentList[e].kindByte) == 2 && strncmp(ident, have, 5) != 0)
            MapLoadNavaid(e, &item);
    }
}

}  // namespace

void TaskSystem() {
    PollSerialFramers();
    StepAhrs500Pulse();  // the alignment discrete's pulse, on the clock
    MODULE_CFG& sys = G_modules[MOD_SYSTEM];
    uint32_t now = GetNowTicks();
    if (IntervalDue(now, sys.tick[2], kTicks50ms)) {
        sys.tick[2] = now;
        SampleVoltages();
    }
    if (IntervalDue(now, sys.tick[3], kTicks200ms)) {
        sys.tick[3] = now;
        UpdateClock();
        if (G_logInterval != 0 && DatastoreAircraftActive()) WriteDatastoreRec();
        PollSDCard();
        BatteryMonitor();
        UpdateBioTimeouts();
        if (G_mapPan.active) MapPanTimeout();
        ExecSendNext();
    }
    if (!G_enterCal) SerialOutputs(now);
    if (!G_enterCal && IntervalDue(now, G_taskState.nmeaTick, kTicks250ms)) {
        G_taskState.nmeaTick = now;
        CheckNmeaTimeouts();
    }
    if (G_timeChanged) {
        G_timeChanged = 0;
        QXS_fileBroadcast(kNetItemDateTime);
        NetSendEvent(NET_EV_TIME_ZONE, 1);
    }
    if (!G_enterCal && IntervalDue(now, G_taskState.alertTick, kTicks500ms)) {
        G_taskState.alertTick = now;
        UpdateAlerts();
    }
    if (G_sdCard.state == kSdCardReady && G_datastore.exportActive) DatastoreToSDStep(50);
    for (FILE_COPY_JOB& job : G_fileCopyJobs)
        if (job.active) FileCopyStep(&job);
    if (G_newSecond) {
        G_newSecond = 0;
        AhrsAlignSecond();  // the clock's second, seen in the pass that stepped it
        OncePerSecond();
    }
    // The VP-X link watch, in flight and in the set-up mode (whose pages read
    // the link state); a replay never talks to a live controller.
    if (G_modules[MOD_VPX].hwMode != OFFLINE && G_NVRam.systemMode != SYSMODE_PLAYBACK) {
        if (IntervalDue(now, G_taskState.vpxTick, kTicks500ms)) {
            G_taskState.vpxTick = now;
            VPX_MonitorLink();
        }
        VPX_RepeatJogs();
    }
}

void TaskAhrs() {
    MODULE_CFG& m = G_modules[MOD_AHRS];
    uint32_t now = GetNowTicks();
    if (IntervalDue(now, m.tick[2], kTicks50ms)) {
        m.tick[2] = now;
        if (m.netMode != NET_RCV) {
            if (G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS) CalcGpsAttitude();
            else if (G_NVRam.systemMode == SYSMODE_SIMULATION) SetSimAttitude();
        }
        UpdateAhrsStatus();
        SVN_UpdateAttitude();
        ApAttitudeUpdate();
    }
    if (Transmits(m)) {
        if (G_Ahrs.validCount > 0 && IntervalDue(now, m.tick[0], kTicks67ms)) {
            QXS_fileBroadcast(kNetItemAhrs);
            m.tick[0] = now;  // what sending item 2 does; kept here as well
        }
        if (IntervalDue(now, m.tick[1], kTicks250ms)) {
            m.tick[1] = now;
            QXS_fileBroadcast(kNetItemAhrsCfg);
        }
    }
}

void TaskAir() {
    MODULE_CFG& m = G_modules[MOD_AIR];
    if (!G_taskState.baroDone && G_upTime > 6) {
        G_taskState.baroDone = 1;
        InitBaro();
        FixAirspeedCal(G_restartArg);
    }
    uint32_t now = GetNowTicks();
    if (IntervalDue(now, m.tick[2], kTicks50ms)) {
        m.tick[2] = now;
        if (m.netState == 0) SampleAirData();
        SVN_UpdateAirData();
    }
    if (DueAtLeast820(now, m.tick[3])) {
        m.tick[3] = now;
        if (G_AirData.validCount > 0) G_AirData.validCount = G_AirData.validCount - 1;
    }
    if (G_NetLinkOn != 0 && IntervalDue(now, m.tick[0], kTicks67ms)) {
        m.tick[0] = now;
        if (m.netMode == NET_TXD) {
            if (!AirDataFilesRefused()) QXS_fileBroadcast(kNetItemAirData);  // failed air data are not sent as good
            if (IntervalDue(now, m.tick[1], kTicks250ms)) {
                m.tick[1] = now;
                QXS_fileBroadcast(kNetItemAirCfg);
            }
        }
        if (G_modules[MOD_AOA].netMode == NET_TXD) QXS_fileBroadcast(kNetItemAoa);
    }
}

void TaskEngine() {
    MODULE_CFG& m = G_modules[MOD_ENG];
    uint32_t now = GetNowTicks();
    if (IntervalDue(now, m.tick[2], kTicks50ms)) {
        m.tick[2] = now;
        if (m.netState == 0 || m.netState == 1) {
            UpdateInstruments();
            // Without an air-data module the OAT input is still this
            // display's: read with the engine values.
            if (G_modules[MOD_AIR].hwMode == OFFLINE) SampleAirdataChannel(OAT);
            UpdateFuelEndurance();
        } else if (m.netState == 2) {
            if (G_modules[MOD_VPX].hwMode != OFFLINE) {
                int32_t pos = 0;
                for (int inst : {FLAP_ANG, AIL_TRIM, ELEV_TRIM})
                    if (VPX_TrimFlapPosition(inst, &pos)) UpdateInstrument(inst);
            }
            UpdateFuelEndurance();
        }
    }
    G_engineCfg.hottestEgt = GetHottestEgt();
    G_engineCfg.coldestEgt = GetColdestEgt();
    G_engineCfg.hottestCht = GetHottestCht();
    G_engineCfg.coldestCht = GetColdestCht();
    if (DueAtLeast820(now, m.tick[3])) {
        m.tick[3] = now;
        if (G_engDataFresh > 0) {
            --G_engDataFresh;
            G_taskState.engArmed = 1;
        } else if (G_taskState.engArmed) {
            G_taskState.engArmed = 0;
            ClearEngineValues();
        }
        if (m.netState == 1) {
            if (G_fadec.freshCount > 0) {
                --G_fadec.freshCount;
                G_taskState.fadecArmed = 1;
            } else if (G_taskState.fadecArmed) {
                G_taskState.fadecArmed = 0;
                ClearEngineValues();
            }
        }
    }
    if (Transmits(m) && IntervalDue(now, m.tick[0], kTicks200ms)) {
        m.tick[0] = now;
        QXS_fileBroadcast(kNetItemEngValues);
        memset(&G_netEvent, 0, sizeof G_netEvent);
        G_netEvent.msg.code = NET_EV_INST_VALUE;
        G_netEvent.msg.arg[0] = COOL_TEMP;
        G_netEvent.msg.arg[1] = G_instValue[COOL_TEMP].value;
        G_netEvent.msg.arg[2] = G_instValue[COOL_TEMP].auxValue;
        G_netEvent.msg.arg[3] = G_instValue[COOL_TEMP].sensorValid;
        QXS_fileBroadcast(kNetItemEvent);
        if (IntervalDue(now, m.tick[1], kTicks250ms)) {
            m.tick[1] = now;
            QXS_fileBroadcast(kNetItemEngTimes);
        }
    }
}

void TaskTraffic() {
    MODULE_CFG& m = G_modules[MOD_TRAFFIC];
    uint32_t now = GetNowTicks();
    const uint32_t kind = m.tick[4];  // the traffic source kind, not a time
    if (m.netState == 1 && IntervalDue(now, m.tick[2], kTicks100ms)) {
        m.tick[2] = now;
        if (kind == 1) ADSB_BuildTrafficBlock();
        else if (kind == 2) TCAS_AgeTargets();
    }
    if (Transmits(m) && IntervalDue(now, m.tick[0], kTicks200ms)) {
        m.tick[0] = now;
        if (kind == 2) {
            QXS_fileBroadcast(kNetItemTcas);
        } else if (kind == 1) {
            QXS_fileBroadcast(kNetItemAdsb);
            QXS_fileBroadcast(kNetItemCallsigns);
        } else {
            QXS_fileBroadcast(kNetItemTis);
        }
    }
}

void TaskNavSrc() {
    uint32_t now = GetNowTicks();
    MODULE_CFG& map = G_modules[MOD_MAP];
    bool apDue = false;
    if (IntervalDue(now, map.tick[2], kTicks50ms) && !(G_enterCal && G_calPage == kCalPageNavPanelTest)) {
        map.tick[2] = now;
        for (int m = MOD_NAVSRC1; m <= MOD_NAVSRC3; ++m) {
            const int s = m - MOD_NAVSRC1;
            MODULE_CFG& mod = G_modules[m];
            const int32_t port = G_Nav.srcPort[s];
            const bool serialPort = port >= 0 && port <= 4;
            // The GPS-instrument mode counts every pass as new data; the
            // simulation has no device at all, so its pass stands for the
            // data that would have come (the update fills the simulated GPS).
            if ((G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS || G_NVRam.systemMode == SYSMODE_SIMULATION) &&
                port >= 0 && port < kSerialPortCount)
                G_Serial[port].msgParsed = 1;
            if (mod.netState == 1) {
                if (serialPort && IsNavKind(G_Serial[port].func)) {
                    UpdateNavSource(port);
                    if (mod.netMode != NET_TXD) mod.netMode = NET_TXD;
                }
                // A device that falls silent leaves parts its update no
                // longer reaches (the route of a GPS without fixes).
                if (G_NVRam.systemMode != SYSMODE_PLAYBACK) NavSourceTimeouts(s, m);
            } else if (mod.netState == 2) {
                if (serialPort && G_Serial[port].msgParsed && IsNavKind(G_Serial[port].func)) {
                    mod.netState = 1;
                    SysLog("INFO: Serial Data Recvd on Port:%d switch to SERIAL\n", port);
                    UpdateNavSource(port);
                } else if (G_NVRam.systemMode != SYSMODE_PLAYBACK) {
                    NavSourceTimeouts(s, m);
                }
            }
            if (G_Nav.srcChanged[s]) {
                if (s == G_Nav.mapGps) {
                    G_Nav.srcChanged[3] = 1;
                    apDue = true;
                }
                if (s == G_Nav.crsSel || s == G_Nav.brgSel) apDue = true;
                NAV_SOURCE* src = NavSource(s);
                // A course set on the display is the device's again 3 s after the last change.
                if (src->obsMode != 0 && IntervalDue(now, src->obsTime, kTicks3s)) src->obsMode = 0;
                LookUpWaypoint(s, *src);
            }
            if (mod.netMode == NET_TXD && IntervalDue(now, mod.tick[0], kTicks100ms)) {
                mod.tick[0] = now;
                QXS_fileBroadcast(kNetItemNavSrc0 + s);
            }
        }
    }
    bool anyChanged = false;
    for (int s = 0; s <= 3; ++s) anyChanged = anyChanged || G_Nav.srcChanged[s] != 0;
    if (anyChanged) {
        SVN_UpdateGps();
        CalcWind();
        UpdateFuelRange();
        MapNavUpdate();
        SVN_UpdateWind();
    }
    const int32_t crs = G_Nav.crsSel;
    if (crs >= 0 && crs <= 4 && G_Nav.srcChanged[crs]) FltPlanUpdate();
    FltPlanHistWriteDue(false);  // the other display's waypoint edits, a burst in one write
    if (G_mapNav.gotoActive && G_mapNav.routeActive && IntervalDue(now, map.tick[0], kTicks100ms)) {
        map.tick[0] = now;
        QXS_fileBroadcast(kNetItemMapRoute);
    }
    if (apDue) ApNavUpdate();
    for (int s = 0; s < 5; ++s) G_Nav.srcChanged[s] = 0;
}

void TaskAutopilot() {
    uint32_t now = GetNowTicks();
    if (!IntervalDue(now, G_taskState.apTick, kTicks50ms)) return;
    G_taskState.apTick = now;
    if (G_Autopilot.present) {
        ApVerticalStep();
        ApRollCommand();
    }
}

void TaskWeather() {
    const MODULE_CFG& wx = G_modules[MOD_WX];
    const MODULE_CFG& adsb = G_modules[MOD_ADSB];
    if ((wx.hwMode == OFFLINE && adsb.hwMode == OFFLINE) || G_upTime < 30) return;
    const int32_t device = G_mapWeatherDevice;
    if (device != 1 && device != 2) return;

    uint32_t now = GetNowTicks();
    const XM_STATUS& status = device == 1 ? G_Wx.xmStatus : G_Wx.fisbStatus;
    const uint32_t statusTick = device == 1 ? G_Wx.xmStatusTick : G_Wx.fisbStatusTick;
    if (G_Wx.statusValid && IntervalDue(now, statusTick, kTicks30s)) G_Wx.statusValid = 0;
    double t;
    if (G_Wx.statusValid) {
        // The status time is seconds and microseconds (the latter may be negative).
        t = static_cast<double>(static_cast<uint32_t>(status.time)) + status.usec * 1e-6 +
            static_cast<double>(now - statusTick) / kTicksPerSecond;
        if (device == 1 && wx.hwMode == INTERNAL) {
            // The receiver's time as it is now, to the nearest second.
            int32_t receiverTime = static_cast<int32_t>(std::llround(t));
            CheckXmTime(&receiverTime);
        }
    } else {
        t = G_Wx.Time.sec + G_Wx.Time.usec * 1e-6 + static_cast<double>(now - G_Wx.timeTick) / kTicksPerSecond;
        G_Wx.timeTick = now;
    }
    double whole = std::floor(t);
    G_Wx.Time.sec = static_cast<int32_t>(whole);
    G_Wx.Time.usec = static_cast<int32_t>(static_cast<int64_t>((t - whole) * 1e6) % 1000000);

    WX_PollProducts();

    if (wx.hwMode == INTERNAL && IntervalDue(now, G_taskState.xmCheckTick, kTicks15s)) {
        G_taskState.xmCheckTick = now;
        if (FindProcess(kXmServerName) == 0) {
            if (WxServerField(G_Wx.xmRunning).load()) SysLog("INFO: XM Server not detected, restarting\n");
            WX_StartXmServer();
        }
    } else if (adsb.hwMode == INTERNAL && IntervalDue(now, G_taskState.fisbCheckTick, kTicks15s)) {
        G_taskState.fisbCheckTick = now;
        if (FindProcess(kFisbServerName) == 0) {
            if (WxServerField(G_Wx.fisbRunning).load()) SysLog("INFO: FISB Server not detected, restarting\n");
            WxServerField(G_Wx.fisbRunning).store(0);
            WX_StartFisbServer();
        }
    }
}
