// The task table of the main loop: which step runs when, under which
// condition and in which order, and the walk that runs it. The work itself
// lives in the subsystems; the few steps written here only pick among their
// calls or keep a count of the table's own.
#include "app/tasks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "app/datastore_hooks.h"
#include "attitude/ahrs_drivers.h"
#include "attitude/ahrs500.h"
#include "attitude/airdata_sampling.h"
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
#include "engine_pages/page.h"
#include "weather/wx_servers.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/bio_monitor.h"
#include "devices/efis_out.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "autopilot/ap_control.h"
#include "instruments/instruments.h"
#include "map/mappan.h"
#include "mapdata/flight_plans.h"
#include "mapdata/map_geodesy.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapqueue.h"
#include "mapdata/nearest.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "svn/flightdata_merge.h"
#include "svn/svn.h"
#include "ui/alerts.h"
#include "panel/discrete.h"
#include "netevent/netevent.h"
#include "panel/power_supervisor.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "vpx/vpx_link.h"
#include "weather/wxstate.h"

// Runs the main loop's work from constant tables. RunMainLoopTasks walks the tasks in order and
// RunTask decides for each row, from its due kind, interval stamp and condition, whether its step
// runs. Rows depend on their place: a leading row opens a group and the "then" rows below follow
// it. Steps also pass data downwards, such as the source-changed flags that are set, read and
// finally cleared within one task. Stamps live in the module table, the serial ports or
// G_taskState, and a second table drives the serial outputs.
TASK_STATE G_taskState = {};

// Puts the table's own stamps, counters and once-only marks back to zero. The stamps in G_modules
// and in the serial ports are not touched.
void ResetTaskState() { G_taskState = TASK_STATE{}; }

namespace {

// Ticks run at 32768 a second and the values are rounded: 50 ms is 1638.4 ticks and is written
// 1638.
constexpr uint32_t kTicks50ms = 1638, kTicks67ms = 2195, kTicks100ms = 3277, kTicks125ms = 4096,
                   kTicks200ms = 6554, kTicks250ms = 8192, kTicks500ms = 16384, kTicks1s = 32768,
                   kTicks3s = 98304, kTicks15s = 491520, kTicks30s = 983040;
// The validity countdowns step at 820 ticks or more (25 ms).
constexpr uint32_t kTicksCountdown = 820;

// The tick of the walk under way, read when a row first needs it.
uint32_t g_now = 0;
bool g_haveNow = false;

// The clock is read once per walk of a task and the value is reused, so all rows of the task
// compare with and stamp the same moment, however long a step takes. RunTask drops the value at
// its start.
uint32_t TaskNow() {
    if (!g_haveNow) {
        g_now = GetNowTicks();
        g_haveNow = true;
    }
    return g_now;
}

// Gives the address of one stamp word of a module, fixed at compile time. Two rows that use the
// same word would reset each other's interval. Not every word is a time: word 4 of the traffic
// module holds the source kind.
constexpr uint32_t* ModuleStamp(int module, int word) { return &G_modules[module].tick[word]; }

bool Transmits(const MODULE_CFG& m) { return G_NetLinkOn != 0 && m.netMode == NET_TXD; }

// ---- the conditions ----

constexpr TaskCond kNotSettingUp{[] { return G_enterCal == 0; }, "not in the set-up mode"};
// A condition pairs a test with the words the documentation prints for it. Nothing ties the two
// together, so a change of the test needs the same change in the text.
constexpr TaskCond kSettingUp{[] { return G_enterCal != 0; }, "in the set-up mode"};
constexpr TaskCond kDataLogging{[] { return G_logInterval != 0 && DatastoreAircraftActive(); },
                                "data logging on, the engine running or the aircraft moving"};
constexpr TaskCond kMapPanning{[] { return G_mapPan.active != 0; }, "the map's pan cursor active"};
constexpr TaskCond kTimeChanged{[] { return G_timeChanged != 0; }, "the clock or its zone was set"};
constexpr TaskCond kExportToCard{[] { return G_sdCard.state == kSdCardReady && G_datastore.exportActive != 0; },
                                 "the card mounted and a data-store export running"};
constexpr TaskCond kAutopilotWatched{
    [] { return TruTrakFindPort() || (G_NVRam.systemMode > 2 && G_netAddr.ownUnit == 175); },
    "a QX-PILOT port, or a demonstration mode on display 175"};
constexpr TaskCond kEngineFitted{[] { return G_modules[MOD_ENG].hwMode != OFFLINE; }, "an engine module"};
// Timers are stepped here just when the engine values are this unit's own; with netState 3 or
// receive mode they belong to the other display.
constexpr TaskCond kEngineTimersOwn{
    [] {
        const MODULE_CFG& eng = G_modules[MOD_ENG];
        return eng.hwMode != OFFLINE && !(eng.netState == 3 || eng.netMode == NET_RCV);
    },
    "an engine module whose values are not the other display's"};
// The test for 0 keeps the line from being logged at the very start, since 0 is a multiple of 300
// too. The row stands in the new-second group, so a matching second is not tested on every pass.
constexpr TaskCond kFiveMinutes{[] { return G_upTime != 0 && G_upTime % 300 == 0; },
                                "the run time a multiple of 5 minutes"};
constexpr TaskCond kControlHead{[] { return G_qxcuPort != -1; }, "a control head on a port"};
constexpr TaskCond kVpxWatched{
    [] { return G_modules[MOD_VPX].hwMode != OFFLINE && G_NVRam.systemMode != SYSMODE_PLAYBACK; },
    "a VP-X module, not replaying a recording"};

// In receive mode the attitude comes from the other display, and a locally computed one must not
// overwrite it.
constexpr TaskCond kGpsInstrumentsAttitude{
    [] { return G_modules[MOD_AHRS].netMode != NET_RCV && G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS; },
    "GPS INSTRUMENTS mode, the attitude not the other display's"};
constexpr TaskCond kSimulatedAttitude{
    [] { return G_modules[MOD_AHRS].netMode != NET_RCV && G_NVRam.systemMode == SYSMODE_SIMULATION; },
    "the simulation mode, the attitude not the other display's"};
// There is no test to call: its row is marked kByDriver and RunTask never evaluates that kind. The
// null function must not be used with any other due kind.
constexpr TaskCond kAfterAhrsPacket{nullptr, "after each AHRS500 and 'UU' packet, by the AHRS driver"};
constexpr TaskCond kAttitudeSent{[] { return Transmits(G_modules[MOD_AHRS]) && G_Ahrs.validCount > 0; },
                                 "the attitude module transmits, the attitude valid"};
constexpr TaskCond kAttitudeTransmits{[] { return Transmits(G_modules[MOD_AHRS]); },
                                      "the attitude module transmits"};

// InitBaroOnce sets baroDone, so this holds in a single pass. FixAirspeedCal follows as a "then"
// row and so also runs once.
constexpr TaskCond kAirStartDue{[] { return G_taskState.baroDone == 0 && G_upTime > 6; },
                                "once, after more than 6 s of run time"};
constexpr TaskCond kAirOwnInputs{[] { return G_modules[MOD_AIR].netState == 0; },
                                 "air data from this display's inputs"};
constexpr TaskCond kLinkOn{[] { return G_NetLinkOn != 0; }, "the display link on"};
// Refused files hold back the air-data values alone; the settings item uses kAirSends and still
// goes out.
constexpr TaskCond kAirSentGood{
    [] { return G_modules[MOD_AIR].netMode == NET_TXD && !AirDataFilesRefused(); },
    "the air-data module sends, its files not refused"};
constexpr TaskCond kAirSends{[] { return G_modules[MOD_AIR].netMode == NET_TXD; }, "the air-data module sends"};
constexpr TaskCond kAoaSends{[] { return G_modules[MOD_AOA].netMode == NET_TXD; }, "the AOA module sends"};

constexpr TaskCond kEngineLocal{
    [] { return G_modules[MOD_ENG].netState == 0 || G_modules[MOD_ENG].netState == 1; },
    "engine values from this display (netState 0 or 1)"};
// Without an air-data module nobody else would read the temperature input, so the engine task
// takes it over under this condition.
constexpr TaskCond kEngineLocalNoAir{
    [] {
        return (G_modules[MOD_ENG].netState == 0 || G_modules[MOD_ENG].netState == 1) &&
               G_modules[MOD_AIR].hwMode == OFFLINE;
    },
    "engine values from this display, no air-data module"};
constexpr TaskCond kEngineLinkVpx{
    [] { return G_modules[MOD_ENG].netState == 2 && G_modules[MOD_VPX].hwMode != OFFLINE; },
    "engine values from the link (netState 2), a VP-X module"};
constexpr TaskCond kEngineValues{
    [] { return G_modules[MOD_ENG].netState >= 0 && G_modules[MOD_ENG].netState <= 2; },
    "engine values from this display or the link (netState 0 to 2)"};
constexpr TaskCond kFadecLocal{[] { return G_modules[MOD_ENG].netState == 1; }, "engine values from a device (netState 1)"};
constexpr TaskCond kEngineTransmits{[] { return Transmits(G_modules[MOD_ENG]); }, "the engine module transmits"};

constexpr TaskCond kTrafficLocal{[] { return G_modules[MOD_TRAFFIC].netState == 1; },
                                 "traffic from a device (netState 1)"};
// Word 4 of this module's stamps is the kind of traffic source and not a time; SendTrafficItems
// reads it the same way.
constexpr TaskCond kTrafficAdsb{[] { return G_modules[MOD_TRAFFIC].tick[4] == 1; }, "source kind 1 (ADS-B)"};
constexpr TaskCond kTrafficTcas{[] { return G_modules[MOD_TRAFFIC].tick[4] == 2; }, "source kind 2 (TCAS)"};
constexpr TaskCond kTrafficTransmits{[] { return Transmits(G_modules[MOD_TRAFFIC]); },
                                     "the traffic module transmits"};

constexpr TaskCond kNotNavPanelTest{[] { return !(G_enterCal != 0 && G_calPage == kCalPageNavPanelTest); },
                                    "not on the set-up mode's navigation panel test"};
template <int S>
constexpr TaskCond kNavSourceSends{[] { return G_modules[MOD_NAVSRC1 + S].netMode == NET_TXD; },
                                   "the source's module sends"};
// Looks at indices 0 to 3, where 3 stands for the internal flight plan. NavSourceStep sets that
// one too when the map's GPS source changes.
constexpr TaskCond kSourceChanged{
    [] {
        for (int s = 0; s <= 3; ++s)
            if (G_Nav.srcChanged[s] != 0) return true;
        return false;
    },
    "a source or the internal flight plan changed"};
constexpr TaskCond kCourseSourceChanged{
    [] {
        const int32_t crs = G_Nav.crsSel;
        // The selected source is checked against the array's range first, since a selection
        // outside 0 to 4 has no flag to read.
        return crs >= 0 && crs <= 4 && G_Nav.srcChanged[crs] != 0;
    },
    "the course source changed"};
constexpr TaskCond kRouteActive{[] { return G_mapNav.gotoActive != 0 && G_mapNav.routeActive != 0; },
                                "the map's route and direct-to active"};
// Set by NavSourceStep and taken back by ClearSourceChanges at the end of the same task, so
// ApNavUpdate runs once for a change however many sources caused it.
constexpr TaskCond kApNavDue{[] { return G_taskState.navApDue != 0; },
                             "the map's GPS, course or bearing source changed"};

constexpr TaskCond kAutopilotPresent{[] { return G_Autopilot.present != 0; }, "an autopilot present"};

// One of the two modules is enough. The map's weather device must be 1 (XM) or 2 (FIS-B), and
// WeatherClock relies on this when it treats anything but 1 as FIS-B.
bool WeatherRuns() {
    const MODULE_CFG& wx = G_modules[MOD_WX];
    const MODULE_CFG& adsb = G_modules[MOD_ADSB];
    return !(wx.hwMode == OFFLINE && adsb.hwMode == OFFLINE) && G_upTime >= 30 &&
           (G_mapWeatherDevice == 1 || G_mapWeatherDevice == 2);
}
constexpr TaskCond kWeatherRuns{WeatherRuns,
                                "a weather or ADS-B module, 30 s of run time, the map's weather from XM or FIS-B"};
constexpr TaskCond kXmServerOurs{[] { return WeatherRuns() && G_modules[MOD_WX].hwMode == INTERNAL; },
                                 "as the weather clock; the weather module INTERNAL"};
constexpr TaskCond kFisbServerOurs{[] { return WeatherRuns() && G_modules[MOD_ADSB].hwMode == INTERNAL; },
                                   "as the weather clock; the ADS-B module INTERNAL"};

// ---- the steps written here ----

// Compared in whole units of 0.0001 degree, so that "more than 2" does not
// depend on how the float of the record rounds; a stored value that is no
// position at all counts as moved.
bool MovedMoreThanTwoUnits(int64_t units, float last) {
    const double d = static_cast<double>(last);
    if (!std::isfinite(d) || std::fabs(d) > 360.0) return true;
    // With a stored 40.1232, which is 401232 units, a new 401234 differs by 2 and counts as
    // unmoved, while 401235 counts as moved.
    return std::llabs(units - std::llround(d * 10000.0)) > 2;
}

// Settings save every 37th second, with the last position when it moved: the
// count of passes runs 0 to 36 and the save comes when it has passed 35.
void SaveSettingsStep() {
    // The count is compared before it is raised: calls that find 0 to 35 return, and the 37th
    // finds 36 and saves. As the step runs once a second, the first save comes in the 37th second.
    if (G_taskState.saveCount++ <= 35) return;
    G_taskState.saveCount = 0;
    const SVN_DATA& fd = G_FlightData;
    // Without a usable GPS position the settings are still saved, and the stored position stays
    // the last good one.
    if (fd.gpsValid != 0 && (fd.gpsFlags & 0x2000) != 0) {
        // The snapshot holds degrees times 262144, so a raw 10485760 is 40 degrees and becomes
        // 400000 units of 0.0001 degree.
        const int64_t lat = std::llround(fd.lat / 262144.0 * 10000.0);
        const int64_t lon = std::llround(fd.lon / 262144.0 * 10000.0);
        // When either coordinate has moved, both are stored, so the pair describes one place.
        if (MovedMoreThanTwoUnits(lat, G_NVRam.lastLatitude) || MovedMoreThanTwoUnits(lon, G_NVRam.lastLongitude)) {
            G_NVRam.lastLatitude = static_cast<float>(static_cast<double>(lat) / 10000.0);
            G_NVRam.lastLongitude = static_cast<float>(static_cast<double>(lon) / 10000.0);
        }
    }
    WriteNVRam(0);
}

void SendTimeChange() {
    // Cleared before the sends, so that a change flagged while they run is sent on the next pass
    // and not lost.
    G_timeChanged = 0;
    QXS_fileBroadcast(kNetItemDateTime);
    NetSendEvent(NET_EV_TIME_ZONE, 1);
}

void ExportToCardStep() { DatastoreToSDStep(50); }

void FileCopyJobsStep() {
    // Each active job advances by one step a pass, so a long copy is spread over many passes and
    // does not hold up the loop.
    for (FILE_COPY_JOB& job : G_fileCopyJobs)
        if (job.active) FileCopyStep(&job);
}

void EngineTimersSecond() {
    UpdateEngineTimers();
    for (int inst : {ELEV_TRIM, AIL_TRIM, FLAP_ANG}) {
        int32_t v = G_instValue[inst].auxValue;
        // The countdown stops at 0, and a value that is already zero or negative is left alone.
        if (v > 0) G_instValue[inst].auxValue = v - 1;
    }
}

void TrimFlapShowStep() {
    // The countdowns may come from the other display: summed in 64 bits.
    bool always = false;
    int64_t sum = 0;
    for (int inst : {ELEV_TRIM, AIL_TRIM, FLAP_ANG}) {
        // A limit record with ENABLE 2 on any of the three forces the result to 1, whatever the
        // countdowns say.
        if (G_instLimits[inst].ENABLE == 2) always = true;
        sum += G_instValue[inst].auxValue;
    }
    // The sum is clamped before it is narrowed: two countdowns of 2147483647 add up to 4294967294,
    // which as 32 bits would turn into -2 and is stored as 2147483647 instead.
    G_trimFlapShow = always ? 1 : static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

void OnlineLine() {
    const SVN_DATA& fd = G_FlightData;
    // The run time is printed as hours and minutes, so 3900 s read 1:05. The position is scaled
    // back from units of 1/262144 degree.
    SysLog("ONLINE: %d:%02d Lat:%.4f Lon:%.4f Hdg:%03d Trk:%03d Spd:%d Alt:%d @%s\n", G_upTime / 3600,
           (G_upTime / 60) % 60, fd.lat / 262144.0, fd.lon / 262144.0, static_cast<int>(std::lround(fd.heading)),
           static_cast<int>(std::lround(fd.trueTrack)), static_cast<int>(std::lround(fd.groundSpeed)),
           static_cast<int>(std::lround(fd.altitude)), GetTimeString(4));
}

void ControlHeadKeepAlive() { QXCU_KeepAlive(G_qxcuPort); }

// For each port every row of the output table is tried, so a device kind may have several outputs.
// Rows with an interval share the port's outTick: two such rows for one kind would take the
// interval from each other, with the first in the table winning.
void SerialOutputs() {
    const uint32_t now = TaskNow();
    for (int32_t port = 0; port <= 4; ++port) {
        // Port 1 sends nothing from the table while serial debugging is switched on.
        if (port == 1 && G_NVRam.serialDebugOn != 0) continue;
        SERIAL_PORT& p = G_Serial[port];
        for (const PortOutput& out : PortOutputs()) {
            bool serves = false;
            for (int32_t kind : out.kinds)
                if (kind != 0 && kind == p.func) serves = true;
            // The condition is tested before the interval, so an output that may not run leaves
            // the port's stamp alone and does not delay others.
            if (!serves || (out.only != nullptr && !out.only->holds())) continue;
            if (out.ticks != 0) {
                if (!IntervalDue(now, p.outTick, out.ticks)) continue;
                // The stamp is set even for a row that has no function to run.
                p.outTick = now;
            }
            if (out.run != nullptr) out.run(port);
        }
    }
}

void SendAttitudeItem() { QXS_fileBroadcast(kNetItemAhrs); }
void SendAttitudeSettingsItem() { QXS_fileBroadcast(kNetItemAhrsCfg); }

void InitBaroOnce() {
    G_taskState.baroDone = 1;
    InitBaro();
}
void FixAirspeedCalStep() { FixAirspeedCal(G_restartArg); }
void AirDataCountdown() {
    // Counts down to 0 and stays there. The row runs every 820 ticks or more, so a count of 40
    // lasts about one second.
    if (G_AirData.validCount > 0) G_AirData.validCount = G_AirData.validCount - 1;
}
void SendAirDataItem() { QXS_fileBroadcast(kNetItemAirData); }
void SendAirSettingsItem() { QXS_fileBroadcast(kNetItemAirCfg); }
void SendAoaItem() { QXS_fileBroadcast(kNetItemAoa); }

// Without an air-data module the OAT input is still this display's: read with
// the engine values.
void SampleOat() { SampleAirdataChannel(OAT); }
void VpxTrimFlapStep() {
    int32_t pos = 0;
    // The position itself is not used here; the return value alone decides whether the instrument
    // is updated.
    for (int inst : {FLAP_ANG, AIL_TRIM, ELEV_TRIM})
        if (VPX_TrimFlapPosition(inst, &pos)) UpdateInstrument(inst);
}
void HottestColdestStep() {
    G_engineCfg.hottestEgt = GetHottestEgt();
    G_engineCfg.coldestEgt = GetColdestEgt();
    G_engineCfg.hottestCht = GetHottestCht();
    G_engineCfg.coldestCht = GetColdestCht();
}
// Clears the engine values once when data stops. With a freshness of 1, this call lowers it to 0
// and arms the time-out, the next one clears the values and disarms, and later calls do nothing
// until fresh data arms it again. Values set by other means are thus not wiped at each step.
void EngineDataTimeout() {
    if (G_engDataFresh > 0) {
        --G_engDataFresh;
        G_taskState.engArmed = 1;
    } else if (G_taskState.engArmed) {
        G_taskState.engArmed = 0;
        ClearEngineValues();
    }
}
// Works as the engine-data time-out does, with its own counter and arming flag, and clears the
// same engine values.
void FadecDataTimeout() {
    if (G_fadec.freshCount > 0) {
        --G_fadec.freshCount;
        G_taskState.fadecArmed = 1;
    } else if (G_taskState.fadecArmed) {
        G_taskState.fadecArmed = 0;
        ClearEngineValues();
    }
}
void SendEngineValues() {
    QXS_fileBroadcast(kNetItemEngValues);
    NetSendEvent(NET_EV_INST_VALUE, 0);
}
void SendEngineTimesItem() { QXS_fileBroadcast(kNetItemEngTimes); }

void SendTrafficItems() {
    const uint32_t kind = G_modules[MOD_TRAFFIC].tick[4];  // the traffic source kind, not a time
    // The three formats exclude each other. ADS-B takes two items, one of them for the call signs,
    // and any kind other than 1 and 2 goes out as TIS.
    if (kind == 2) {
        QXS_fileBroadcast(kNetItemTcas);
    } else if (kind == 1) {
        QXS_fileBroadcast(kNetItemAdsb);
        QXS_fileBroadcast(kNetItemCallsigns);
    } else {
        QXS_fileBroadcast(kNetItemTis);
    }
}

// The device kinds that can feed a navigation source. A new one must be added here, or
// NavSourceStep passes over its port without updating the source.
bool IsNavKind(int32_t func) {
    static constexpr int32_t kNavKinds[] = {kSerialKindNmea4800,    kSerialKindSl30,       kSerialKindArinc,
                                            kSerialKindAvtnChelton, kSerialKindAvtnArnav,  kSerialKindNmeaAvtn,
                                            kSerialKindQxsGps58301, kSerialKindAvtnAvtn,   kSerialKindAvtnIcarus,
                                            kSerialKindNmeaIcarus,  kSerialKindQxsGps58302};
    for (int32_t k : kNavKinds)
        if (k == func) return true;
    return false;
}

// The active waypoint of source s into its map item, when it changed.
void LookUpWaypoint(int s, const NAV_SOURCE& src) {
    MAP_ITEM& item = G_navWptItems[s];
    if (src.activePart == 1 && (src.gpsFlags & 1) != 0) {
        // The source's identifier is 8 bytes and need not end in a zero, so it is copied into 9
        // bytes and terminated before it is looked up.
        char ident[9];
        memcpy(ident, src.wptId, 8);
        ident[8] = '\0';
        int32_t e = MapFindIdent(ident);
        // An identifier that the map does not know leaves the item as it was.
        if (e < 0) return;
        char have[9];
        // The identifier already held is compared first, so the record is loaded again just when
        // the waypoint differs. Six characters count for airports and intersections, five for
        // navaids.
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
        // For this part a match of another kind is ignored: the identifier belongs to a navaid,
        // and an airport of the same name must not be loaded in its place.
        if (e >= 0 && MapIdentKind(G_mapIdentList[e].kindByte) == 2 && strncmp(ident, have, 5) != 0)
            MapLoadNavaid(e, &item);
    }
}

// Navigation source s (module MOD_NAVSRC1 + s): its update from its port or
// the switch to it, the time-outs of what the link gave it, and what follows
// a change of it.
template <int S>
void NavSourceStep() {
    const int s = S;
    const int m = MOD_NAVSRC1 + S;
    MODULE_CFG& mod = G_modules[m];
    const int32_t port = G_Nav.srcPort[s];
    // A source may have no port, or one beyond the five serial ports; each use of G_Serial as a
    // device below depends on this test.
    const bool serialPort = port >= 0 && port <= 4;
    // The GPS-instrument mode counts every pass as new data; the simulation
    // has no device at all, so its pass stands for the data that would have
    // come (the update fills the simulated GPS).
    if ((G_NVRam.systemMode == SYSMODE_GPS_INSTRUMENTS || G_NVRam.systemMode == SYSMODE_SIMULATION) && port >= 0 &&
        port < kSerialPortCount)
        G_Serial[port].msgParsed = 1;
    if (mod.netState == 1) {
        if (serialPort && IsNavKind(G_Serial[port].func)) {
            UpdateNavSource(port);
            // A source fed by its own port becomes the sender on the display link, whatever mode
            // it had before.
            if (mod.netMode != NET_TXD) mod.netMode = NET_TXD;
        }
        // A device that falls silent leaves parts its update no longer
        // reaches (the route of a GPS without fixes).
        if (G_NVRam.systemMode != SYSMODE_PLAYBACK) NavSourceTimeouts(s, m);
    } else if (mod.netState == 2) {
        // The source was being fed by the link. The first message parsed on its own port takes it
        // back to local data, and the message is used in the same pass.
        if (serialPort && G_Serial[port].msgParsed && IsNavKind(G_Serial[port].func)) {
            mod.netState = 1;
            SysLog("INFO: Serial Data Recvd on Port:%d switch to SERIAL\n", port);
            UpdateNavSource(port);
        } else if (G_NVRam.systemMode != SYSMODE_PLAYBACK) {
            NavSourceTimeouts(s, m);
        }
    }
    // The flag is still set here from this pass; it is cleared at the end of the task, after the
    // later rows have read it.
    if (G_Nav.srcChanged[s]) {
        if (s == G_Nav.mapGps) {
            // The internal flight plan depends on the map's position, so a change of the map's GPS
            // counts as a change of the plan as well.
            G_Nav.srcChanged[3] = 1;
            G_taskState.navApDue = 1;
        }
        if (s == G_Nav.crsSel || s == G_Nav.brgSel) G_taskState.navApDue = 1;
        NAV_SOURCE* src = NavSource(s);
        // A course set on the display is the device's again 3 s after the last change.
        if (src->obsMode != 0 && IntervalDue(TaskNow(), src->obsTime, kTicks3s)) src->obsMode = 0;
        LookUpWaypoint(s, *src);
    }
}
template <int S>
void SendNavSourceItem() {
    // The items of the sources are numbered in a row: S = 2 sends item 16, the third source's.
    QXS_fileBroadcast(kNetItemNavSrc0 + S);
}
// The other display's waypoint edits, a burst in one write.
void WaypointHistoryStep() { FltPlanHistWriteDue(false); }
void SendRouteItem() { QXS_fileBroadcast(kNetItemMapRoute); }
// Must remain the last row of its task. Cleared any earlier, the flags would hide a change from
// the flight plan, snapshot or autopilot steps.
void ClearSourceChanges() {
    for (int s = 0; s < 5; ++s) G_Nav.srcChanged[s] = 0;
    G_taskState.navApDue = 0;
}

// The weather time: the status record's while it is fresh, else its own.
void WeatherClock() {
    const MODULE_CFG& wx = G_modules[MOD_WX];
    const int32_t device = G_mapWeatherDevice;
    const uint32_t now = TaskNow();
    const XM_STATUS& status = device == 1 ? G_Wx.xmStatus : G_Wx.fisbStatus;
    const uint32_t statusTick = device == 1 ? G_Wx.xmStatusTick : G_Wx.fisbStatusTick;
    // A status record older than 30 s no longer sets the time, and the clock then runs on by
    // itself.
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
        // The clock's own time is advanced by the ticks since its stamp, and the stamp moves along
        // so that no tick is counted twice.
        t = G_Wx.Time.sec + G_Wx.Time.usec * 1e-6 + static_cast<double>(now - G_Wx.timeTick) / kTicksPerSecond;
        G_Wx.timeTick = now;
    }
    // Rounding down keeps the microseconds from going negative: 100 s with -250000 microseconds is
    // 99.75 and is stored as 99 s and 750000.
    double whole = std::floor(t);
    G_Wx.Time.sec = static_cast<int32_t>(whole);
    G_Wx.Time.usec = static_cast<int32_t>(static_cast<int64_t>((t - whole) * 1e6) % 1000000);
}
void CheckXmServer() {
    if (FindProcess(kXmServerName) == 0) {
        // The line is logged just when the server was marked as running, so the first start is not
        // reported as a restart.
        if (WxServerField(G_Wx.xmRunning).load()) SysLog("INFO: XM Server not detected, restarting\n");
        WX_StartXmServer();
    }
}
void CheckFisbServer() {
    if (FindProcess(kFisbServerName) == 0) {
        if (WxServerField(G_Wx.fisbRunning).load()) SysLog("INFO: FISB Server not detected, restarting\n");
        WxServerField(G_Wx.fisbRunning).store(0);
        WX_StartFisbServer();
    }
}

// The obstacles of one square of the 5 x 5 cache in order of distance, the
// squares in turn.
void SortObstaclesInTurn() {
    // One square is sorted per call and the index wraps after the last one. With 25 squares at 200
    // ms or more each, a full round takes at least 5 s.
    MapSortObstacles(G_taskState.obstacleSquare);
    G_taskState.obstacleSquare = (G_taskState.obstacleSquare + 1) % kMapCacheSlots;
}

// ---- the table ----

using enum Due;

// A row that names its step by its function: the name and the function from
// the one token, so that the docs name what the code calls.
#define STEP(fn) #fn, fn

// A row with an empty step only opens or closes the group below it. A condition on a "then" row
// affects that row alone, so data logging being off does not stop the card poll after it.
// PollSDCard stands here twice: in the 200 ms group for normal running, and on every pass for the
// set-up mode. The once-a-second steps hang below AhrsAlignSecond, which consumes the new-second
// flag.
constexpr TaskRow kSystemRows[] = {
    // Before the framers answer the control head's commands.
    {STEP(ApTakeHeadRequest), kEveryPass, 0, nullptr, nullptr},
    {STEP(PollSerialFramers), kEveryPass, 0, nullptr, nullptr},
    {STEP(StepAhrs500Pulse), kEveryPass, 0, nullptr, nullptr},
    {STEP(SampleVoltages), kMoreThan, kTicks50ms, ModuleStamp(MOD_SYSTEM, 2), nullptr},
    {STEP(UpdateClock), kMoreThan, kTicks200ms, ModuleStamp(MOD_SYSTEM, 3), nullptr},
    {STEP(WriteDatastoreRec), kThen, 0, nullptr, &kDataLogging},
    {STEP(PollSDCard), kThen, 0, nullptr, nullptr},
    {STEP(BatteryMonitor), kThen, 0, nullptr, nullptr},
    {STEP(UpdateBioTimeouts), kThen, 0, nullptr, nullptr},
    {STEP(MapPanTimeout), kThen, 0, nullptr, &kMapPanning},
    {"ExecSendNext", [] { ExecSendNext(); }, kThen, 0, nullptr, nullptr},
    {STEP(SerialOutputs), kEveryPass, 0, nullptr, &kNotSettingUp},
    {STEP(CheckNmeaTimeouts), kMoreThan, kTicks250ms, &G_taskState.nmeaTick, &kNotSettingUp},
    {"link item 33 (date and time) and event 36", SendTimeChange, kEveryPass, 0, nullptr, &kTimeChanged},
    {STEP(UpdateAlerts), kMoreThan, kTicks500ms, &G_taskState.alertTick, &kNotSettingUp},
    {"DatastoreToSDStep", ExportToCardStep, kEveryPass, 0, nullptr, &kExportToCard},
    {"FileCopyStep of each active copy job", FileCopyJobsStep, kEveryPass, 0, nullptr, nullptr},
    // Settings from the other displays: in the files within a second.
    {STEP(NVRamLinkWriteDue), kEveryPass, 0, nullptr, nullptr},
    {STEP(AhrsAlignSecond), kNewSecond, 0, nullptr, nullptr},
    {STEP(TruTrakWatchdog), kThen, 0, nullptr, &kAutopilotWatched},
    {"UpdateEngineTimers, the trim and flap countdowns", EngineTimersSecond, kThen, 0, nullptr, &kEngineTimersOwn},
    {STEP(LogEngineStartStop), kThen, 0, nullptr, &kEngineFitted},
    {"G_trimFlapShow", TrimFlapShowStep, kThen, 0, nullptr, &kEngineFitted},
    {"WriteNVRam every 37th second, the position when it moved", SaveSettingsStep, kThen, 0, nullptr, nullptr},
    {STEP(UpdateInputTimers), kThen, 0, nullptr, nullptr},
    {"the ONLINE log line", OnlineLine, kThen, 0, nullptr, &kFiveMinutes},
    {"QXCU_KeepAlive", ControlHeadKeepAlive, kThen, 0, nullptr, &kControlHead},
    // The set-up mode's pages follow the card every pass; the mode runs no
    // step of the map's load queue, so the map takes a new card's news here.
    {STEP(PollSDCard), kEveryPass, 0, nullptr, &kSettingUp},
    {STEP(MapTakeCardNews), kThen, 0, nullptr, nullptr},
    // The VP-X link watch, in flight and in the set-up mode (whose pages read
    // the link state); a replay never talks to a live controller.
    {"", nullptr, kEveryPass, 0, nullptr, &kVpxWatched},
    {STEP(VPX_MonitorLink), kThenMoreThan, kTicks500ms, &G_taskState.vpxTick, nullptr},
    {STEP(VPX_RepeatJogs), kThen, 0, nullptr, nullptr},
};

// The computed or simulated attitude comes first in the 50 ms group, so that the status, the
// snapshot and the autopilot steps below it see this pass's values. The two link items keep stamps
// of their own and do not depend on that group.
constexpr TaskRow kAhrsRows[] = {
    {"", nullptr, kMoreThan, kTicks50ms, ModuleStamp(MOD_AHRS, 2), nullptr},
    {STEP(CalcGpsAttitude), kThen, 0, nullptr, &kGpsInstrumentsAttitude},
    {STEP(SetSimAttitude), kThen, 0, nullptr, &kSimulatedAttitude},
    {STEP(UpdateAhrsStatus), kThen, 0, nullptr, nullptr},
    {STEP(SVN_UpdateAttitude), kThen, 0, nullptr, nullptr},
    {STEP(ApAttitudeUpdate), kThen, 0, nullptr, nullptr},
    // The autopilot works on the newest attitude rather than on the next
    // 50 ms step.
    {STEP(ApAttitudeUpdate), kByDriver, 0, nullptr, &kAfterAhrsPacket},
    {"link item 2 (attitude)", SendAttitudeItem, kMoreThan, kTicks67ms, ModuleStamp(MOD_AHRS, 0), &kAttitudeSent},
    {"link item 7 (attitude settings)", SendAttitudeSettingsItem,
     kMoreThan, kTicks250ms, ModuleStamp(MOD_AHRS, 1), &kAttitudeTransmits},
};

// The settings item is tested just when the 67 ms group opens, so its interval is stretched to the
// next opening: with openings every 67 ms it goes out after 268 ms and not after 250. The AOA item
// follows the group itself and so goes at each opening, whether or not the settings went.
constexpr TaskRow kAirRows[] = {
    {"InitBaro", InitBaroOnce, kEveryPass, 0, nullptr, &kAirStartDue},
    {"FixAirspeedCal", FixAirspeedCalStep, kThen, 0, nullptr, nullptr},
    {"", nullptr, kMoreThan, kTicks50ms, ModuleStamp(MOD_AIR, 2), nullptr},
    {STEP(SampleAirData), kThen, 0, nullptr, &kAirOwnInputs},
    {STEP(SVN_UpdateAirData), kThen, 0, nullptr, nullptr},
    {"the air-data validity count down", AirDataCountdown, kAtLeast, kTicksCountdown, ModuleStamp(MOD_AIR, 3), nullptr},
    {"", nullptr, kMoreThan, kTicks67ms, ModuleStamp(MOD_AIR, 0), &kLinkOn},
    {"link item 1 (air data)", SendAirDataItem, kThen, 0, nullptr, &kAirSentGood},
    {"link item 6 (air-data settings)", SendAirSettingsItem,
     kThenMoreThan, kTicks250ms, ModuleStamp(MOD_AIR, 1), &kAirSends},
    {"link item 8 (AOA)", SendAoaItem, kThen, 0, nullptr, &kAoaSends},
};

// The FADEC time-out shares the pace of the engine-data time-out above it. The engine times carry
// no condition of their own, because they follow a row that opens just while the engine module
// transmits.
constexpr TaskRow kEngineRows[] = {
    {"", nullptr, kMoreThan, kTicks50ms, ModuleStamp(MOD_ENG, 2), nullptr},
    {"UpdateInstruments", [] { UpdateInstruments(); }, kThen, 0, nullptr, &kEngineLocal},
    {"SampleAirdataChannel of OAT", SampleOat, kThen, 0, nullptr, &kEngineLocalNoAir},
    {"UpdateInstrument of the VP-X's flap and trim positions", VpxTrimFlapStep, kThen, 0, nullptr, &kEngineLinkVpx},
    {STEP(UpdateFuelEndurance), kThen, 0, nullptr, &kEngineValues},
    {"the hottest and coldest EGT and CHT into G_engineCfg", HottestColdestStep, kEveryPass, 0, nullptr, nullptr},
    {"the engine-data time-out", EngineDataTimeout, kAtLeast, kTicksCountdown, ModuleStamp(MOD_ENG, 3), nullptr},
    {"the FADEC-data time-out", FadecDataTimeout, kThen, 0, nullptr, &kFadecLocal},
    {"link item 3 (engine values), event 33 of COOL_TEMP", SendEngineValues,
     kMoreThan, kTicks200ms, ModuleStamp(MOD_ENG, 0), &kEngineTransmits},
    {"link item 4 (engine times)", SendEngineTimesItem, kThenMoreThan, kTicks250ms, ModuleStamp(MOD_ENG, 1), nullptr},
};

// The building and ageing steps need traffic from a local device. The link row has a stamp and
// condition of its own, so it does not depend on them.
constexpr TaskRow kTrafficRows[] = {
    {"", nullptr, kMoreThan, kTicks100ms, ModuleStamp(MOD_TRAFFIC, 2), &kTrafficLocal},
    {STEP(ADSB_BuildTrafficBlock), kThen, 0, nullptr, &kTrafficAdsb},
    {STEP(TCAS_AgeTargets), kThen, 0, nullptr, &kTrafficTcas},
    {"link item 26 (TCAS), 25 and 43 (ADS-B) or 19 (TIS) by the source kind", SendTrafficItems,
     kMoreThan, kTicks200ms, ModuleStamp(MOD_TRAFFIC, 0), &kTrafficTransmits},
};

// The order matters here. The three sources are updated first and raise their changed flags; the
// snapshot, wind, range and map navigation steps follow a change; then come the autopilot's mode
// request, the flight plan and ApNavUpdate, and the flags are cleared last. On the navigation
// panel test the 50 ms group stays shut, but the rows below it are still tried.
constexpr TaskRow kNavSrcRows[] = {
    {"", nullptr, kMoreThan, kTicks50ms, ModuleStamp(MOD_MAP, 2), &kNotNavPanelTest},
    {"source 1: UpdateNavSource, its time-outs, its waypoint looked up", NavSourceStep<0>, kThen, 0, nullptr, nullptr},
    {"link item 14 (source 1)", SendNavSourceItem<0>,
     kThenMoreThan, kTicks100ms, ModuleStamp(MOD_NAVSRC1, 0), &kNavSourceSends<0>},
    {"source 2: the same", NavSourceStep<1>, kThen, 0, nullptr, nullptr},
    {"link item 15 (source 2)", SendNavSourceItem<1>,
     kThenMoreThan, kTicks100ms, ModuleStamp(MOD_NAVSRC2, 0), &kNavSourceSends<1>},
    {"source 3: the same", NavSourceStep<2>, kThen, 0, nullptr, nullptr},
    {"link item 16 (source 3)", SendNavSourceItem<2>,
     kThenMoreThan, kTicks100ms, ModuleStamp(MOD_NAVSRC3, 0), &kNavSourceSends<2>},
    {STEP(SVN_UpdateGps), kEveryPass, 0, nullptr, &kSourceChanged},
    {STEP(CalcWind), kThen, 0, nullptr, nullptr},
    {STEP(UpdateFuelRange), kThen, 0, nullptr, nullptr},
    {STEP(MapNavUpdate), kThen, 0, nullptr, nullptr},
    {STEP(SVN_UpdateWind), kThen, 0, nullptr, nullptr},
    // Before anything reads the modes the map navigation asked for.
    {STEP(ApTakeModeRequest), kEveryPass, 0, nullptr, nullptr},
    {STEP(FltPlanUpdate), kEveryPass, 0, nullptr, &kCourseSourceChanged},
    {"FltPlanHistWriteDue", WaypointHistoryStep, kEveryPass, 0, nullptr, nullptr},
    {"link item 17 (the internal flight plan)", SendRouteItem,
     kMoreThan, kTicks100ms, ModuleStamp(MOD_MAP, 0), &kRouteActive},
    {STEP(ApNavUpdate), kEveryPass, 0, nullptr, &kApNavDue},
    {"srcChanged of every source cleared", ClearSourceChanges, kEveryPass, 0, nullptr, nullptr},
};

// Both steps share one opening and are skipped without an autopilot. The vertical step comes
// before the roll command.
constexpr TaskRow kAutopilotRows[] = {
    {"", nullptr, kMoreThan, kTicks50ms, &G_taskState.apTick, nullptr},
    {STEP(ApVerticalStep), kThen, 0, nullptr, &kAutopilotPresent},
    {STEP(ApRollCommand), kThen, 0, nullptr, &kAutopilotPresent},
};

// The FIS-B check is tried just when the XM row above did not run in this pass, so one pass looks
// up and starts one server at most.
constexpr TaskRow kWeatherRows[] = {
    {"the weather clock", WeatherClock, kEveryPass, 0, nullptr, &kWeatherRuns},
    {STEP(WX_PollProducts), kThen, 0, nullptr, nullptr},
    {"the XM server restarted when gone", CheckXmServer,
     kMoreThan, kTicks15s, &G_taskState.xmCheckTick, &kXmServerOurs},
    {"the FIS-B server restarted when gone", CheckFisbServer,
     kElseMoreThan, kTicks15s, &G_taskState.fisbCheckTick, &kFisbServerOurs},
};

// After the tasks: the snapshot merged from what they wrote, and the steps
// that read it.
constexpr TaskRow kAfterTasksRows[] = {
    {STEP(SVN_MergeFlightData), kEveryPass, 0, nullptr, nullptr},
    {STEP(MapUpdateNearest), kAtLeast, kTicks1s, &G_taskState.nearestTick, nullptr},
    {STEP(CalcFlightPathMarker), kAtLeast, kTicks50ms, &G_taskState.fpmTick, nullptr},
    {"MapSortObstacles of the next of the 25 cache squares", SortObstaclesInTurn,
     kAtLeast, kTicks200ms, &G_taskState.obstacleTick, nullptr},
    {STEP(MapQueueRun), kEveryPass, 0, nullptr, nullptr},
    {STEP(WX_MarksStep), kEveryPass, 0, nullptr, nullptr},
};

// These three are named because TaskSystem, TaskAir and TaskEngine can run them alone; the full
// list below holds the same rows.
constexpr Task kTaskSystem{"TaskSystem", kSystemRows};
constexpr Task kTaskAir{"TaskAir", kAirRows};
constexpr Task kTaskEngine{"TaskEngine", kEngineRows};

// The order in which a pass runs the tasks. The last entry merges the flight data from what the
// tasks before it wrote, so a task that feeds the snapshot has to stand above it.
constexpr Task kTasks[] = {
    kTaskSystem,
    {"TaskAhrs", kAhrsRows},
    kTaskAir,
    kTaskEngine,
    {"TaskTraffic", kTrafficRows},
    {"TaskNavSrc", kNavSrcRows},
    {"TaskAutopilot", kAutopilotRows},
    {"TaskWeather", kWeatherRows},
    {"after the tasks", kAfterTasksRows},
};


// ---- the serial outputs ----

constexpr TaskCond kAidingReport{[] { return CheckAhrsAidingReport() != 0; }, "CheckAhrsAidingReport"};
constexpr TaskCond kAhrsPowerOffHalfSecond{
    [] { return G_AhrsStatus.powerOff != 0 && IntervalDue(TaskNow(), G_AhrsStatus.powerOffTime, kTicks500ms); },
    "the AHRS power off for more than 16384 ticks (500 ms)"};
constexpr TaskCond kAirModule{[] { return G_modules[MOD_AIR].hwMode != OFFLINE; }, "an air-data module"};
constexpr TaskCond kVpxModule{[] { return G_modules[MOD_VPX].hwMode != OFFLINE; }, "a VP-X module"};

void AhrsPowerOn(int32_t) {
    SysLog("INFO: Enable AHRS Power\n");
    SetGpio(180, 1);
    // Clearing the mark makes the row's condition false again, so the power is switched on once
    // for each power-off although the row has no interval.
    G_AhrsStatus.powerOff = 0;
}
void SendFuelMessage(int32_t port) { SerialWrite(port, G_fuelOutMsg, sizeof G_fuelOutMsg); }
// Rebuilt every 0.25 s, sent every 0.125 s.
void SendEfisOutputStep(int32_t) { SendEfisOutput(); }
void SendEngineDataLinesStep(int32_t) { SendEngineDataLines(); }
// The EFIS data every 0.2 s on the port's second stamp, the start-up
// sequence's next step in the passes between.
void VpxOutput(int32_t port) {
    SERIAL_PORT& p = G_Serial[port];
    // The table calls this after more than 1638 ticks, so at the quickest every 1639. Three such
    // calls make 4917 ticks and run the start-up step; the fourth reaches 6556, passes 6554 and
    // sends the EFIS data.
    if (IntervalDue(TaskNow(), p.outTick2, kTicks200ms)) {
        p.outTick2 = TaskNow();
        VPX_SendEfisData();
    } else {
        VPX_StartupStep();
    }
}
// Three bytes go out, without the string's closing zero.
void SendRun(int32_t port) { SerialWrite(port, reinterpret_cast<const uint8_t*>("RUN"), 3); }


// A row whose interval is 0 is tried on every pass and leaves the port's stamp alone. That is why
// the AHRS power row can share a device kind with the aiding row without upsetting its one-second
// pace.
constexpr PortOutput kPortOutputs[] = {
    {{kSerialKindXbowAhrs58212, kSerialKindXbowAhrs58211}, &kAidingReport, kTicks1s, STEP(SendAhrsAiding)},
    {{kSerialKindXbowAhrs58212}, &kAhrsPowerOffHalfSecond, 0, "the AHRS power on again (GPIO 180)", AhrsPowerOn},
    {{kSerialKindQxsAhrs58210}, nullptr, kTicks100ms, STEP(SendAhrsAiding)},
    {{kSerialKindArinc}, nullptr, kTicks100ms, STEP(SendArincFrame)},
    {{kSerialKindAvtnArnav}, &kEngineFitted, kTicks1s, "G_fuelOutMsg written", SendFuelMessage},
    {{kSerialKindNmeaAvtn, kSerialKindAvtnAvtn}, nullptr, kTicks1s, STEP(SendAviationData)},
    {{kSerialKindTrafficIcarus, kSerialKindTrafficShadinAlt, kSerialKindGarminAt, kSerialKindMagellan,
      kSerialKindNorthstar, kSerialKindAvtnIcarus, kSerialKindNmeaIcarus},
     &kAirModule, kTicks1s, STEP(SendAltitudeEncoder)},
    {{kSerialKindAvtnChelton}, nullptr, kTicks125ms, "SendEfisOutput (the packet rebuilt every other send)",
     SendEfisOutputStep},
    {{kSerialKindOpTech}, nullptr, kTicks50ms, "SendEngineDataLines", SendEngineDataLinesStep},
    {{kSerialKindVpx}, &kVpxModule, kTicks50ms,
     "VPX_SendEfisData when more than 6554 ticks (200 ms) since the port's outTick2, else VPX_StartupStep",
     VpxOutput},
    {{kSerialKindQxPilot}, nullptr, kTicks200ms, STEP(SendNmeaRmc)},
    {{kSerialKindAdsb57k, kSerialKindAdsb38k}, nullptr, kTicks200ms, STEP(GDL90_PeriodicOutput)},
    {{kSerialKindAdsb115k}, nullptr, kTicks200ms, "none: the stamp only", nullptr},
    {{kSerialKindArincTcas}, nullptr, kTicks1s, "\"RUN\" written", SendRun},
};

#undef STEP

}  // namespace

std::span<const Task> MainLoopTasks() { return kTasks; }

std::span<const PortOutput> PortOutputs() { return kPortOutputs; }

// Walks the rows from top to bottom. Leading kinds decide anew whether the group is open; the
// "then" kinds read that state and leave it unchanged, so one skipped follower does not stop the
// next. Rows with an interval must have a stamp, since it is read without a test for null.
void RunTask(const Task& task) {
    g_haveNow = false;
    bool open = false;  // the leading row above opened in this pass
    for (const TaskRow& row : task.rows) {
        // Evaluated when the row's turn comes, so a condition sees what the rows above it have
        // just changed.
        const auto holds = [&row] { return row.only == nullptr || row.only->holds(); };
        const auto due = [&row] {
            // The unsigned difference stays right when the tick counter wraps: a stamp of
            // 4294967000 and a present tick of 1704 give 2000 ticks.
            const uint32_t since = TaskNow() - *row.stamp;
            return row.due == kAtLeast ? since >= row.ticks : since > row.ticks;
        };
        bool run = false;
        switch (row.due) {
            case kEveryPass:
                open = run = holds();
                break;
            case kMoreThan:
            case kAtLeast:
                // The condition comes first and a failed one leaves the stamp as it is. A row held
                // back for longer than its interval therefore runs in the first pass in which its
                // condition holds.
                open = run = holds() && due();
                break;
            case kNewSecond:
                open = run = G_newSecond != 0;
                // The flag is consumed even when the row's own condition fails, and the group
                // stays open for its followers. A second row of this kind later in the same pass
                // would find the flag already cleared.
                if (open) G_newSecond = 0;
                run = run && holds();
                break;
            case kElseMoreThan:
                // Reads the state left by the leading row above before replacing it, so it must
                // stand directly below the row it is the alternative to.
                open = run = !open && holds() && due();
                break;
            case kThen:
                run = open && holds();
                break;
            case kThenMoreThan:
                // Needs both the open group and its own interval, so it can run no more often than
                // the group opens.
                run = open && holds() && due();
                break;
            case kByDriver:
                // The driver calls such a step itself; the row is there for the documentation and
                // is never run from here.
                break;
        }
        if (!run) continue;
        // Stamped before the step runs and with the walk's own tick, so the step's duration counts
        // towards the next interval. After a delay the row runs once and missed turns are not made
        // up.
        if (row.stamp != nullptr) *row.stamp = TaskNow();
        if (row.run != nullptr) row.run();
    }
}

void RunMainLoopTasks() {
    for (const Task& task : kTasks) RunTask(task);
}

// Runs the system rows alone, outside the full walk. The stamps are shared with that walk, so the
// intervals hold across both callers.
void TaskSystem() { RunTask(kTaskSystem); }
void TaskAir() { RunTask(kTaskAir); }
void TaskEngine() { RunTask(kTaskEngine); }
