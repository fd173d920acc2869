// The autopilot over records that devices, files and the other display fill:
// the input's bytes become the attitude and air data, the snapshot, the bugs
// and selections with the five source records, the flight plan's vertical
// target, the stored modes and gains and then raw floats over the
// controllers' gains; the settings check, both input updates, both steps and
// the simulated GPS altitude run a few passes on the manual clock, and one
// annunciator frame is drawn into the display lists (no GL: client memory).
#include <cstdint>
#include <cstring>
#include <vector>

#include "attitude/ahrs.h"
#include "attitude/airdata.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "grl2/grl2.h"
#include "grl2/palette.h"
#include "instruments/autopilot/ap_guidance.h"
#include "instruments/autopilot/autopilot.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "map/fltplan.h"
#include "svn/flightdata.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/screen.h"

namespace {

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

template <typename T>
void Fill(fuzz::Reader& in, T* record) {
    size_t got = 0;
    const uint8_t* p = in.Take(sizeof *record, &got);
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    std::memcpy(static_cast<void*>(record), p, got);
}

float RawFloat(fuzz::Reader& in) {
    const uint32_t bits = in.Le32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    ListsOnce();
    TickUseManualClock(1000000);
    fuzz::Reader in(data, size);
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    ResetNavState();
    ResetFlightData();
    ResetInstrumentState();

    Fill(in, &G_AirData);
    Fill(in, &G_Ahrs);
    // The snapshot's fields the autopilot reads, raw floats and words.
    G_FlightData.validMask = in.Le32();
    G_FlightData.gpsLat = static_cast<int32_t>(in.Le32());
    G_FlightData.gpsLon = static_cast<int32_t>(in.Le32());
    G_FlightData.gpsSpeed = RawFloat(in);
    G_FlightData.gpsTrack = RawFloat(in);
    G_FlightData.ahrsHeading = RawFloat(in);
    G_FlightData.airTas = RawFloat(in);
    // The bugs, flags and selections, then the five source records.
    size_t got = 0;
    const uint8_t* nav = in.Take(offsetof(NAV_DATA, src), &got);
    std::memcpy(&G_Nav, nav, got);
    for (int s = 0; s < 5; ++s) {
        const uint8_t* src = in.Take(kNavSourceSize, &got);
        std::memcpy(G_Nav.src[s], src, got);
    }
    const uint8_t* vnav = in.Take(sizeof(FLT_VNAV), &got);
    std::memcpy(&FltPlanVnav(), vnav, got);
    // The stored modes, speed limits, bug and gains.
    G_NVRam.apVertMode = in.Byte();
    G_NVRam.apLatMode = in.Byte();
    G_NVRam.apMinSpd = in.Byte();
    G_NVRam.apMaxSpd = in.Byte();
    G_NVRam.vsBug = in.Le16();
    for (int i = 0; i < 20; ++i) G_NVRam.apGains[i] = in.Le16();
    G_NVRam.displayOpts = in.Byte();
    G_pageId = in.Byte() & 1 ? 4 : 2;
    ApLoadSettings();
    // Gains as the other display or the knobs might leave them: any float.
    if (in.Byte() & 1) {
        AP_LATERAL& lat = G_Autopilot.lat;
        AP_VERTICAL& vert = G_Autopilot.vert;
        for (AP_PID* pid : {&lat.pid, &vert.altPid, &vert.pitchPid}) {
            pid->kP = RawFloat(in);
            pid->kI = RawFloat(in);
            pid->kD = RawFloat(in);
        }
        lat.locGain = RawFloat(in);
        lat.vorGain = RawFloat(in);
        lat.gpsGain = RawFloat(in);
        vert.gsGain = RawFloat(in);
        vert.vsLimit = static_cast<int32_t>(in.Le32());
        vert.pitchTarget = RawFloat(in);
    }
    G_Autopilot.apLinkAlive = static_cast<int32_t>(in.Le32());
    G_Autopilot.apEngaged = static_cast<int32_t>(in.Le32());
    G_Autopilot.apTrim = static_cast<int32_t>(in.Le32());

    const int passes = 1 + (in.Byte() & 7);
    for (int i = 0; i < passes; ++i) {
        ApAttitudeUpdate();
        ApNavUpdate();
        TickAdvanceManual(in.Byte() & 1 ? 0x30000 : 2196);
        ApVerticalStep();
        ApRollCommand();
        GetSimGpsAltitude();
    }
    FD_INPUTS fd;
    GetFdInputs(&fd);
    ApLateralColor();
    ApVerticalColor(ApLateralColor());

    G_efisRegion.x1 = 640;
    G_efisRegion.y1 = 340;
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    GRL2_SetCurFontList(&G_fontList3);
    DrawApAnnunciator();
    return 0;
}
