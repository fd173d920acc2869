// The program's start-up sequence, its ends and the boot defaults.
#include "app/startup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "attitude/vectornav.h"
#include "attitude_pages/mag_align.h"
#include "card/card.h"
#include "core/cfgfile.h"
#include "core/clock.h"
#include "core/cmdqueue.h"
#include "app/datastore_hooks.h"
#include "core/datastore.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/gpio.h"
#include "core/service_hooks.h"
#include "app/mainloop.h"
#include "app/nvram_apply.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/recorder.h"
#include "core/sdcard.h"
#include "core/sounds.h"
#include "mapdata/mapdb.h"
#include "setup/aircraft_move.h"
#include "attitude/syscfg.h"
#include "core/syslog.h"
#include "core/threads.h"
#include "core/tick.h"
#include "core/xfer.h"
#include "core/version_info.h"
#include "platform/process.h"
#include "weather/wx_servers.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "autopilot/ap_control.h"
#include "instruments/instruments.h"
#include "mapdata/flight_plans.h"
#include "mapdata/magvar.h"
#include "mapdata/mapheader.h"
#include "map/map_page.h"
#include "app/hook_list.h"
#include "platform/host.h"
#include "setup/setup.h"
#include "ui/alerts.h"
#include "panel/buttons.h"
#include "panel/discrete.h"
#include "grl2/drawtext.h"
#include "grl2/grl2.h"
#include "svn/svn.h"
#include "app/splash.h"
#include "panel/iop.h"
#include "panel/power_supervisor.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"
#include "vpx/vpx_link.h"
#include "weather/gdl90.h"
#include "weather/wxstate.h"


// Brings the unit from process start to the main loop and takes it down again. CockpitMain runs
// the steps in a fixed order: signals and leftover servers, log and timer, defaults and stored
// settings, devices and configuration, then services, serial ports and the loop. Later steps read
// what earlier ones loaded, chiefly the module table, the settings record and the clock. A SIGINT
// is only noted by its handler and acted on at the CheckSigInt calls. The SIGINT end and the
// ordinary end share ShutdownCleanup.
int32_t G_restartArg = 0;
// Kept apart from the value because an argument of 0 and no argument both give G_restartArg 0, yet
// the heartbeat is opened just when an argument was given.
int32_t G_haveArg = 0;
// Written inside a signal handler, hence the volatile sig_atomic_t, a type that a handler may
// store to without tearing.
volatile sig_atomic_t G_sigIntPending = 0;

namespace {

int g_mainLoopRuns = 0;  // set once the start-up is complete

// Indexed by module id, so the order must follow the MOD_ constants; a module added to them needs
// its name at the same place here.
constexpr const char* kModuleNames[MODULE_COUNT] = {
    "MOD_AIR",  "MOD_AHRS",   "MOD_AOA",   "MOD_ENG",  "MOD_NAVSRC1", "MOD_NAVSRC2", "MOD_NAVSRC3",
    "MOD_MAP",  "MOD_TRAFFIC", "MOD_SYSTEM", "MOD_WX", "MOD_VPX",     "MOD_ADSB",
};
constexpr const char* kHwModeNames[3] = {"OFFLINE", "INTERNAL", "EXTERNAL"};
constexpr const char* kNetModeNames[3] = {"OFF", "TXD", "RCV"};

// The modes come from the configuration and may lie outside the table. Such a value is logged as
// "?" instead of indexing past the names.
const char* NameOf(const char* const* names, int count, int32_t v) {
    return v >= 0 && v < count ? names[v] : "?";
}

// Lines of the stale-server stop: it runs before the log is open, so they are
// kept and written once it is.
char g_earlyLog[4][160];
int g_earlyLogCount = 0;

void EarlyLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Each line goes to the standard output at once, and the first four are kept as well for the
// system log. Later lines are printed but not kept, and text beyond 159 characters is cut.
void EarlyLog(const char* fmt, ...) {
    char line[160];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    fputs(line, stdout);
    fflush(stdout);
    if (g_earlyLogCount < 4) snprintf(g_earlyLog[g_earlyLogCount++], sizeof g_earlyLog[0], "%s", line);
}

// The lines are written oldest first, and the count is reset so that a second call writes nothing.
// The log must be open by then.
void FlushEarlyLog() {
    for (int i = 0; i < g_earlyLogCount; ++i) SysLog("%s", g_earlyLog[i]);
    g_earlyLogCount = 0;
}

// Hooks through which the FILE services reach the rest of the program.
void HookShowMessage(int32_t colour, int32_t x, int32_t y, uint32_t ticks, const char* text) {
    ShowMessage(colour, x, y, ticks, "%s", text);
}

// The line is passed as an argument and not as the format, so a percent sign in it is printed as
// it stands.
void LogFromPlatform(const char* line) { SysLog("%s", line); }

}  // namespace

// ---- signals ----

void OnSigInt(int) { G_sigIntPending = 1; }

void InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnSigInt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a blocking wait returns and the loop sees the request
    sigaction(SIGINT, &sa, nullptr);
    // Writing to a socket or pipe whose other end has closed now fails with an error code; by
    // default the signal would end the program.
    signal(SIGPIPE, SIG_IGN);
    // With SIGCHLD ignored the kernel discards children as they end, so a weather server that
    // exits leaves no zombie. In exchange, nobody can wait for a child's exit status.
    if (signal(SIGCHLD, SIG_IGN) == SIG_ERR) {
        printf("QX40: Cannot ignore SIGCHLD signal");
        fflush(stdout);
    }
}

// Runs in the ordinary flow of the program, because the clean-up writes files and closes the
// graphics, which a signal handler may not do. It does not return when a request is pending.
void CheckSigInt() {
    if (G_sigIntPending) SigIntExit();
}

void SigIntExit() {
    // 6554 ticks are 200 ms at 32768 ticks a second.
    BlockingDelay(6554);
    // What the pilot changed since the last save (the periodic one comes every
    // 37 s) is kept, as at a power-down; before the main loop nothing is.
    if (g_mainLoopRuns && NVRamChanged()) WriteNVRam(1);
    // The frame has to be captured while the graphics are still up, so this stands before
    // GRL2_Close.
    CaptureFrameNow();
    GRL2_Close();
    ShutdownCleanup();
    // With the default action back in place the raised signal really ends the process, and the
    // parent sees a death by SIGINT. With the handler still installed, raise would just set the
    // flag again.
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
    // SIGINT may be blocked by whoever started the process: end the same way.
    _exit(128 + SIGINT);
}

// ---- processes ----

void StopStaleServers() {
    const ProcessLog log = [](const char* line) { EarlyLog("%s", line); };
    StopProcessByName(kXmServerName, kStopLimits, log);
    StopProcessByName(kFisbServerName, kStopLimits, log);
}


// ---- clean-up ----

int ShutdownCleanup() {
    FlushSerialCaptures();  // the bytes after the last whole ring image
    FltPlanHistWriteDue(true);  // waypoint edits from the link not yet written
    // Slot 0 is left out by the start index and the heartbeat by the test below. A slot in the
    // error state is closed too, provided it holds a descriptor above 0. The fsync comes before
    // the close so that the file's data reaches the storage.
    for (int slot = 1; slot < kFileSlotCount; ++slot) {
        if (slot == kSlotHeartbeat) continue;
        FILE_SLOT& f = G_files[slot];
        if ((f.flags & (kFileOpen | kFileError)) == 0 || f.fd <= 0) continue;
        fsync(f.fd);
        close(f.fd);
    }
    RecorderClosePlayback();
    for (int32_t* field : {&G_Wx.xmPid, &G_Wx.fisbPid}) {
        const int32_t pid = WxServerField(*field).load();
        // Just a positive pid is signalled: kill with 0 would reach the program's own process
        // group, and with -1 every process it may signal.
        if (pid > 0) kill(pid, SIGTERM);
    }
    sync();
    return 1;
}

// ---- start-up ----

void InstallAppHooks() {
    G_serviceHooks.clockYear = [](int32_t year) { MagvarSetYear(static_cast<double>(year)); };
    // After a jump of the clock both weather servers are stopped. The weather task starts the one
    // it needs again when its next check finds no such process.
    G_serviceHooks.clockJump = [] {
        WX_KillXmServer();
        WX_KillFisbServer();
    };
    G_serviceHooks.startupText = [](const char* text) { DrawText(31, 17, DT_TEXT_CENTER, 320, 420, "%s", text); };
    G_regionBuilders[kRegionSlotStartup].build = DrawLiabilityScreen;
    InstallDatastoreHooks();
    G_shutdownCleanup = ShutdownCleanup;
    G_fileHooks.showMessage = HookShowMessage;
}

void InitPlatform() {
    InstallLinkedHooks();
    InitSysLog();
    // The kept lines can be written from here on, as the log has just been opened.
    FlushEarlyLog();
    // Lines of the platform layer go to the system log once it is open.
    PlatformSetLogHook(LogFromPlatform);
    InitNowTimer();
    ClockSetMainThread();
}

void InitSysDefaults() {
    // The whole module table is overwritten, so this must run before the configuration is applied
    // to it in InitDevices.
    memcpy(G_modules, G_moduleDefaults, sizeof G_modules);
    // Every byte becomes 0xFF, so no pin starts out with a stored value of 0 or 1.
    memset(G_gpioValues, 255, sizeof G_gpioValues);
    G_AhrsStatus.aidingOn = 1;
    G_AhrsStatus.annunciation = 0;
    G_AhrsStatus.annColor = 0;
    G_AhrsStatus.magAnn = 0;
    G_AhrsStatus.hdgColor = 0;
    G_AhrsStatus.xcheckOn = 0;
    G_AhrsStatus.powerOff = 0;
    G_AhrsStatus.powerOffTime = 0;
    G_AhrsStatus.vnAidState = 0;
    memset(&G_fpm, 0, sizeof G_fpm);
    ExecQueueInit();
}

void BootInit() {
    InitSysDefaults();
    GRL2_Init();
    InitPalette();
    ReadNVRam();
    InitBacklight();
    MagvarInit();
    InitClock();
    // Logged after InitClock, as the line prints G_dateTime.
    SysLog("**** SYSTEM BOOT %02d-%02d-%02d at %02d:%02d:%02d (ZULU) ****\n", G_dateTime.month, G_dateTime.day,
           G_dateTime.year, G_dateTime.hour, G_dateTime.minute, G_dateTime.second);
    InitSounds();
    InitAnalogChannels();
    InitPsocLink();
    InitSDCard();
    SetHdgBugOn();
}

void InitDevices() {
    SendHeartbeat(0);
    // Files a kill left half written or half moved, before anything reads cfg/.
    RemoveCfgLeftovers();
    CompleteAircraftMove();
    InitDatastore();
    UpgradeSettings();
    ClearNavData();
    ApplySystemConfig();
    const bool airdataCalRead = LoadSystemCal();
    ReadNVClock();
    ExportNVRam();
    SendHeartbeat(0);

    InitVersionInfo();
    InitInputs();
    memset(&G_instLimits[0], 0, sizeof G_instLimits[0]);  // the 56-byte limit record of instrument 0
    // When the set-up mode is asked for, the checklist, aircraft and maintenance files are not
    // loaded.
    if (!G_enterCal) {
        LoadChecklistFile();
        LoadAircraftFile();
        LoadMaintFile();
    }
    PrimeVoltages();
    LoadAirdataConfig();
    // Read once a start: a missing SYSTEM.QXC had it read already (for the
    // voltage curves an old one holds), and its refusal logged.
    if (!airdataCalRead) LoadAirdataCal();
    LoadAoaCal();
    if (G_modules[MOD_AIR].hwMode != OFFLINE) InitAirData();
    if (G_modules[MOD_AHRS].hwMode != OFFLINE) ApLoadSettings();
    if (G_modules[MOD_ENG].hwMode != OFFLINE) {
        StartEngineMonitor();
        // The outside air temperature is sampled along with the engine values when there is no
        // air-data module, so the scaling is needed even though InitAirData was skipped.
        if (G_modules[MOD_AIR].hwMode == OFFLINE) InitAirdataScaling();
    }
    // When the card gives no log configuration, one is written and read back, so the program runs
    // on what the file holds. A failure of the second read does not stop the start-up.
    if (!ReadLogCfgSD()) {
        WriteLogCfgSD();
        ReadLogCfgSD();
    }
    InitNavSources();
}

void StartServices() {
    SendHeartbeat(0);
    InitKnobs();
    UpdateKnobMasks();
    CalcAvailScreens();

    // The stored screen may not be available with the present modules. The page that
    // CheckScreenAvail returns replaces it in the settings and is kept in G_savedPageId while the
    // start-up page is shown.
    int32_t page = CheckScreenAvail(G_NVRam.screenConfig);
    G_NVRam.screenConfig = page;
    G_savedPageId = page;
    G_pageId = kPageStartup;

    // The states are set to 4 before the card is polled. If the map's state is still 4 after the
    // news has been taken, MapInit is called here; otherwise it is skipped.
    G_mapFileState = 4;
    G_vectorFileState = 4;
    G_terrainFileState = 4;
    PollSDCard();
    MapTakeCardNews();
    WX_Init();
    if (G_mapFileState == 4) MapInit();

    SysLog("INFO: Starting File Transfer Server\n");
    // A thread that cannot be created is logged and the start-up goes on without file transfer in
    // that direction.
    if (StartThread(THREAD_XFER_SRV, XferServ, &G_netAddr, -1) != 0) SysLog("ERROR: Creating XferServ Thread\n");
    SysLog("INFO: Starting File Transfer Client\n");
    if (StartThread(THREAD_XFER_REQ, XferReq, &G_netAddr, -1) != 0) SysLog("ERROR: Creating XferReq Thread\n");

    InitScreenConfig();
    SetGpio(181, 0);
}

void FinishStartup() {
    InitSerialPorts();
    if (G_modules[MOD_VPX].hwMode != OFFLINE) VPX_Init();
    PollSDCard();
    MapTakeCardNews();

    PulseIopReset(1638);  // 50 ms

    // Wake-up of every ARINC adapter port that serves a navigation source.
    for (int n = 0; n < 5; ++n) {
        int32_t port = NavSource(n)->port;
        if (port < 0 || port > 4 || G_Serial[port].func != kSerialKindArinc) continue;
        SerialPrintf(port, "x");
        // 655 ticks, about 20 ms, separate the two commands.
        BlockingDelay(655);
        SerialPrintf(port, "R");
    }

    UpdateSoftkeys();
    RequestSoftkeyUpdate();
    // Keys and knob turns that gathered during the start-up are dropped, so they do not act on the
    // first page.
    G_keyEvent = 0;
    G_knobRight.detents = 0;
    G_knobLeft.detents = 0;

    SysLog("INFO: Software Version  S%d.%d.%d-MV%d %s - built on %s\n", kSwMajor, kSwMinor, kSwBuild,
           static_cast<int>(GetMapVersion()), kSwSuffix, kSwBuildDate);
    SysLog("INFO: OS Version:  %s\n", G_versionText[kVersionOs]);
    SysLog("INFO: FS Version:  %s\n", G_versionText[kVersionFs]);
    SysLog("INFO: IP Address: %s\n", G_versionText[kVersionIp]);
    SysLog("INFO: Unit S/N: %s\n", G_versionText[kVersionSerial]);
    for (int id = 0; id < MODULE_COUNT; ++id) {
        SysLog("CONFIG: %s: HW:%s, NET:%s\n", kModuleNames[id], NameOf(kHwModeNames, 3, G_modules[id].hwMode),
               NameOf(kNetModeNames, 3, G_modules[id].netMode));
    }

    if (G_restartArg != 0) {
        SysLog("INFO: Not first run of power cycle, skipping Liability screen\n");
        // Must stay after the clearing of G_keyEvent above, which would wipe it out.
        G_keyEvent = 3;
    }
}

int CockpitMain(int argc, char** argv) {
    G_haveArg = argc > 1 ? 1 : 0;
    // The number is read in base 10 up to the first other character: "12ab" gives 12 and "ab"
    // gives 0.
    G_restartArg = G_haveArg ? static_cast<int32_t>(strtol(argv[1], nullptr, 10)) : 0;

    InstallSignalHandlers();
    if (G_haveArg) OpenHeartbeat();
    StopStaleServers();
    CheckSigInt();
    InitPlatform();
    BootInit();
    CheckSigInt();
    InitDevices();
    InitAlerts();
    StartServices();
    FinishStartup();
    CheckSigInt();

    // From here on SigIntExit also saves changed settings; before this the record may not have
    // been fully read and applied.
    g_mainLoopRuns = 1;
    MainLoop();

    // The loop also ends when the set-up mode is requested. That mode runs here on its own page
    // with old key and knob input cleared, and then the program ends like any other run.
    if (G_enterCal) {
        G_keyEvent = 0;
        G_knobRight.detents = 0;
        G_pageId = kPageSetupSelect;
        RequestSoftkeyUpdate();
        RunCalibrationMode();
        G_enterCal = 0;
    }
    CheckSigInt();
    // Sent before the clean-up; the clean-up itself leaves the heartbeat's slot open.
    SendHeartbeat(2);
    ShutdownCleanup();
    CaptureFrameNow();
    GRL2_Close();
    return 0;
}
