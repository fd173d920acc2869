// efis_shots: renders the tape flight display (page 2) and the round-gauge
// screen (page 4) headless from named flight states and writes each frame as
// a PNG file, <OUTDIR>/<screen>-<state>.png.
//
//   efis_shots [OUTDIR [STATE ...]]     (default: the current folder, every state)
//
// States: level (level cruise), bank (30 degrees right bank, climbing),
// approach (descending to the minimums with the bugs set), stall (slow, in the
// stall band), lost (air data and attitude lost), nav (on a GPS leg, half a
// mile right of the course, GPS1 as course and bearing source: the round
// screen shows the HSI there and the DG elsewhere). Every state but lost has a
// wind and an angle of attack on the AOA ladder. The program works in a temporary root of its own; it renders into
// Mesa's surfaceless pbuffer.
#include <GLES2/gl2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/grl2.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "app/hook_list.h"
#include "platform/paths.h"
#include "svn/svn.h"
#include "ui/screen.h"

namespace {

struct State {
    const char* name;
    int32_t ias, tas, altitude, vs, ahrsValid, airValid;
    float roll, pitch, groundSpeed;
    uint16_t navFlags;
    int32_t altBug, minsBug, spdBug;
};

const State kStates[] = {
    {"level", 1200, 1300, 4500, 0, 40, 40, 0, 2.0f, 125, 0x10, 0, 0, 0},
    {"bank", 1050, 1150, 6240, 700, 40, 40, 30, 7.5f, 110, 0x70, 8000, 500, 100},
    {"approach", 780, 800, 740, -520, 40, 40, -4, -2.5f, 75, 0x70, 3000, 700, 75},
    {"stall", 470, 480, 2300, -250, 40, 40, 8, 16.0f, 40, 0x60, 3000, 500, 65},
    {"lost", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0},
    {"nav", 1200, 1290, 3500, 0, 40, 40, 0, 1.5f, 120, 0x10, 3500, 0, 0},
};

// GPS1 (record 0) on a leg to KOLM: desired track 220, half a mile right of
// the course, 3.8 NM and 1:53 to go, flying heading 218 with a track of 220.5.
void NavLeg(bool on) {
    ResetNavState();
    G_Nav.crsSel = G_Nav.brgSel = on ? 0 : 4;
    if (!on) return;
    G_Nav.mapSrc = 0;
    NAV_SOURCE* s = NavSource(0);
    s->present = 1;
    s->kind = 1;
    s->activePart = 1;
    s->nameIdx = 1;
    s->gpsFlags = 0x304F;
    s->dtk = 2200;
    s->xtk = -50;
    s->cdiScale = 200;
    s->brgToWpt = 2193;
    s->trackMag = 2205;
    std::memcpy(s->wptId, "KOLM", 5);
    s->gndSpeed = 1200;
    s->distToWpt = 38;
    s->eteSec = 113;
    G_FlightData.heading = G_FlightData.headingMag = 218;  // no variation here: true and magnetic agree
    G_FlightData.track = 220.5f;
    G_FlightData.trueTrack = 220.5f;
    G_FlightData.vs = 0;
    G_FlightData.ias = 120;
    G_Ahrs.loadFactor = 100;
    G_Ahrs.slip = 20;
    G_AhrsStatus.hdgColor = 31;
}

// The wind each state shows (from, tenths of a degree; speed, tenths of a
// knot); none where the air data are lost.
struct StateWind {
    const char* name;
    int32_t direction, speed;
};
const StateWind kWinds[] = {{"level", 2700, 180}, {"bank", 3100, 250}, {"approach", 2400, 120},
                            {"stall", 2000, 80},  {"nav", 2600, 150}};

void ApplyWind(const State& s) {
    G_NVRam.windsGaugeOn = 1;
    ResetWindState();
    for (const StateWind& w : kWinds) {
        if (std::strcmp(w.name, s.name) != 0) continue;
        G_wind.valid = 1;
        G_wind.direction = w.direction;
        G_wind.speed = w.speed;
        const double off = (w.direction * 0.1 - G_FlightData.headingMag) * 3.14159265358979323846 / 180.0;
        G_wind.crosswind = static_cast<int32_t>(std::lround(std::fabs(w.speed * std::sin(off))));
        G_wind.validTick = GetNowTicks();  // fresh when the screens are built
    }
}

// The angle of attack each state shows (ladder segment, tenths of a degree,
// the landing set); none where the air data are lost.
struct StateAoa {
    const char* name;
    int32_t segment, aoa, landing;
};
const StateAoa kAoas[] = {{"level", 7, 45, 0},     {"bank", 11, 71, 0}, {"approach", 16, 103, 1},
                          {"stall", 26, 167, 0},  {"nav", 8, 51, 0}};

void ApplyAoa(const State& s) {
    G_AoaState = {};
    for (const StateAoa& a : kAoas)
        if (std::strcmp(a.name, s.name) == 0) G_AoaState = {a.aoa, a.segment, a.landing, 0};
    G_modules[MOD_AOA].hwMode = std::strcmp(s.name, "lost") == 0 ? OFFLINE : INTERNAL;
}

void Apply(const State& s) {
    NavLeg(std::strcmp(s.name, "nav") == 0);
    G_Nav.hdgBug = 225;
    G_AirData.ias = s.ias;
    G_AirData.tas = s.tas;
    G_AirData.altitude = s.altitude;
    G_AirData.pressAlt = s.altitude;
    G_AirData.vs = s.vs;
    G_AirData.baro = 29921;
    G_AirData.oatValid = 1;
    G_AirData.validCount = s.airValid;
    G_Ahrs.validCount = s.ahrsValid;
    G_FlightData.roll = s.roll;
    G_FlightData.pitch = s.pitch;
    G_FlightData.groundSpeed = s.groundSpeed;
    G_FlightData.gpsValid = s.ahrsValid != 0 ? 1 : 0;
    G_FlightData.gpsFlags = 0x3001;
    G_Nav.flags = s.navFlags;
    G_Nav.altBug = s.altBug;
    G_Nav.minsBug = s.minsBug;
    G_Nav.spdBug = s.spdBug;
    G_NVRam.vsBug = 500;
    CalcFlightPathMarker();
    ApplyWind(s);
    ApplyAoa(s);
}

bool Render(int32_t page, const std::string& path) {
    G_pageId = page;
    InitScreenConfig();
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_SetCurFontList(&G_fontList3);
    if (page == 4) DrawRoundGauges();
    else DrawTapePfd();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GRL2_RenderDrawList(&G_drawList);
    GRL2_RenderFontList(&G_fontList);
    GRL2_RenderDrawList(&G_drawList2);
    GRL2_RenderFontList(&G_fontList2);
    GRL2_RenderDrawList(&G_drawList3);
    GRL2_RenderFontList(&G_fontList3);
    return GRL2_SaveFramePng(path.c_str()) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return 1;
    std::string out = argc > 1 ? argv[1] : ".";
    if (out[0] != '/') out = std::string(cwd) + "/" + out;
    // The output folder is made when missing (its parent must exist).
    if (mkdir(out.c_str(), 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "efis_shots: cannot make %s: %s\n", out.c_str(), strerror(errno));
        return 1;
    }
    std::vector<std::string> wanted;
    for (int i = 2; i < argc; ++i) wanted.emplace_back(argv[i]);

    char root[] = "/tmp/efis-shots-XXXXXX";
    if (mkdtemp(root) == nullptr) return 1;
    char why[256];
    if (!PlatformEnterRoot(root, why, sizeof why)) {
        fprintf(stderr, "efis_shots: %s\n", why);
        return 1;
    }
    InitNowTimer();
    InitSysLog();
    GRL2_Init();
    InitPalette();
    InstallLinkedHooks();  // the EFIS region's builder among them
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    G_NVRam.displayOpts = 1;  // flight director on
    G_NVRam.svnFlags = static_cast<uint8_t>(G_NVRam.svnFlags & ~0x01);  // no terrain scene: the window's sky and ground
    AHRS_CFG cfg = GetAhrsCfg();
    cfg.TARGET_TYPE = 1;  // the flight path marker
    cfg.G_METER_ON = 1;
    cfg.GMETER_MAX = 180;
    cfg.GMETER_MIN = 60;
    PutAhrsCfg(cfg);
    for (int m : {MOD_AHRS, MOD_AIR}) G_modules[m].hwMode = INTERNAL;
    for (int inst : {AIRSPEED, ALTITUDE}) G_instLimits[inst].ENABLE = 1;
    G_airDataScale = AIRSPEED_SCALE{"KTS", 180, 140, 95, 55, 48};
    G_instLimits[AIRSPEED].MAX = 2000;  // the round dial's full scale: 200 kt
    G_AoaCfg.AOA_ENABLE = 1;            // the AOA ladder, always shown
    G_NVRam.aoaGaugeOn = 1;
    G_NVRam.aoaDeclutterOn = 0;
    ResetNavState();
    G_Nav.crsSel = G_Nav.brgSel = 4;
    ResetFlightData();

    int failed = 0;
    for (const State& s : kStates) {
        if (!wanted.empty()) {
            bool take = false;
            for (const std::string& w : wanted) take = take || w == s.name;
            if (!take) continue;
        }
        Apply(s);
        for (auto [page, screen] : {std::pair{2, "tape"}, std::pair{4, "round"}}) {
            const std::string path = out + "/" + screen + "-" + s.name + ".png";
            if (Render(page, path)) printf("%s\n", path.c_str());
            else {
                fprintf(stderr, "efis_shots: cannot write %s\n", path.c_str());
                failed = 1;
            }
        }
    }
    const std::string rm = std::string("rm -rf ") + root;
    if (system(rm.c_str()) != 0) failed = 1;
    return failed;
}
