// The autopilot over what devices, files and the other display hand it: the
// input's bytes become the stored gains, speeds, modes and bugs, the air-data
// and attitude records, the navigation record's bugs and selections, the five
// source records, the snapshot's floats and the vertical target; the start-up
// check runs, then both input updates on the manual clock, mode requests, the
// selections, the syncs and the full-state broadcast. Then raw floats over the
// controllers' gains and any autopilot-link state; both steps and the
// simulated GPS altitude run a few passes, and one annunciator frame is drawn
// into the display lists (no GL: client memory).
#include <cstdint>
#include <cstring>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/sim_altitude.h"
#include "engine/engine.h"
#include "grl2/grl2.h"
#include "grl2/palette.h"
#include "autopilot/ap_guidance.h"
#include "autopilot/ap_control.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "mapdata/flight_plans.h"
#include "svn/flightdata_merge.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/screen.h"

namespace {

template <typename T>
void Fill(fuzz::Reader& in, T* record) {
    size_t got = 0;
    const uint8_t* p = in.Take(sizeof *record, &got);
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    std::memcpy(static_cast<void*>(record), p, got);
}
float Float(fuzz::Reader& in) {
    const uint32_t bits = in.Le32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
int32_t Int(fuzz::Reader& in) { return static_cast<int32_t>(in.Le32()); }

void ListsOnce() {
    static bool made = false;
    if (made) return;
    made = true;
    static std::vector<GRL2_VERTEX> verts(4000);
    static std::vector<GRL2_TEXVERTEX> text(4000);
    GRL2_CreateDrawList(&G_drawList3, verts.data(), 4000, 0, "fuzz");
    GRL2_CreateFontList(&G_fontList3, text.data(), 4000, 0, "fuzz", 0, GRL2_PROGRAM{});
    InitPalette();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    TickUseManualClock(0x40000000);
    fuzz::Reader in(data, size);
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    ResetNavState();
    ResetFlightData();
    ResetInstrumentState();

    NVRAM_RECORD& nv = G_NVRam;
    nv.apInitDone = in.Byte();
    nv.apVertMode = in.Byte();
    nv.apLatMode = in.Byte();
    nv.apMinSpd = in.Byte();
    nv.apMaxSpd = in.Byte();
    nv.vsBug = in.Le16();
    for (int i = 0; i < 20; ++i) nv.apGains[i] = in.Le16();
    nv.dimLevel = Int(in);
    G_instLimits[ALTITUDE].UNITS = in.Byte() & 3;
    G_airDataScale.vs1 = Int(in);
    G_airDataScale.vne = Int(in);
    Fill(in, &G_AirData);
    Fill(in, &G_Ahrs);
    // The bugs, flags and selections of the navigation record, then its five sources.
    size_t got = 0;
    const uint8_t* nav = in.Take(66, &got);
    std::memcpy(&G_Nav, nav, got);
    for (int s = 0; s < 5; ++s) {
        const uint8_t* src = in.Take(kNavSourceSize, &got);
        std::memcpy(G_Nav.src[s], src, got);
    }
    G_FlightData.validMask = in.Le32();
    G_FlightData.ahrsHeading = Float(in);
    G_FlightData.gpsTrack = Float(in);
    G_FlightData.gpsSpeed = Float(in);
    G_FlightData.gpsLat = Int(in);
    G_FlightData.gpsLon = Int(in);
    FltPlanVnav().targetAlt = Int(in);
    FltPlanVnav().altDev = Float(in);

    ApLoadSettings();
    G_Autopilot.vert.vsLimit = Int(in);
    G_Autopilot.vert.vsCmd = Float(in);
    for (int pass = 0; pass < 4; ++pass) {
        TickAdvanceManual(in.Le16() * 4u);
        ApAttitudeUpdate();
        ApNavUpdate();
    }
    SetApLateralMode(Int(in), in.Byte() & 1);
    SetApVerticalMode(Int(in), in.Byte() & 1);
    G_Nav.crsSel = NextCrsSource(Int(in), in.Byte() & 1);
    ApplyCrsSel();
    G_Nav.brgSel = NextBrgSource(Int(in), in.Byte() & 1);
    ApplyBrgSel();
    G_Nav.mapSrc = NextGpsSource(Int(in));
    (void)GetGpsSourceNumber(Int(in));
    ApNavUpdate();
    SyncHdgBug();
    SyncAltBug();
    SyncMinsBug();
    SyncSpdBug();
    SendAllBugs();
    SendNavSelections();
    (void)RoundAltitude(Int(in));

    // Gains as the other display or the knobs might leave them, any link state.
    AP_LATERAL& lat = G_Autopilot.lat;
    AP_VERTICAL& vert = G_Autopilot.vert;
    for (AP_PID* pid : {&lat.pid, &vert.altPid, &vert.pitchPid}) {
        pid->kP = Float(in);
        pid->kI = Float(in);
        pid->kD = Float(in);
    }
    lat.locGain = Float(in);
    lat.vorGain = Float(in);
    lat.gpsGain = Float(in);
    vert.gsGain = Float(in);
    vert.pitchTarget = Float(in);
    FltPlanVnav().requiredVs = Int(in);
    G_FlightData.airTas = Float(in);
    G_Autopilot.apLinkAlive = Int(in);
    G_Autopilot.apEngaged = Int(in);
    G_Autopilot.apTrim = Int(in);
    G_NVRam.displayOpts = in.Byte();
    G_pageId = in.Byte() & 1 ? 4 : 2;
    const int passes = 1 + (in.Byte() & 7);
    for (int i = 0; i < passes; ++i) {
        ApAttitudeUpdate();
        ApNavUpdate();
        TickAdvanceManual(in.Byte() & 1 ? 0x30000 : 2196);
        ApVerticalStep();
        ApRollCommand();
        (void)GetSimGpsAltitude();
    }
    FD_INPUTS fd;
    GetFdInputs(&fd);
    (void)ApVerticalColor(ApLateralColor());

    ListsOnce();
    G_efisRegion.x1 = 640;
    G_efisRegion.y1 = 340;
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_SetCurFontList(&G_fontList3);
    DrawApAnnunciator();
    return 0;
}
