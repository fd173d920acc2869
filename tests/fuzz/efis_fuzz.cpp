// The flight screens over records that another display fills on the link: the
// input's bytes become the air-data, attitude and navigation records, the
// snapshot's floats, the AOA record, the settings the screens read and the
// round airspeed dial's full scale and V-speeds; the snapshot steps and a wind
// pass run and one frame of the tape screen, of the round-gauge screens (pages
// 4 and 14, DG or HSI by the selections) and of the map's AOA inset is built
// and drawn into the display lists (no GL: the lists have client memory only).
#include <cstdint>
#include <cstring>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/backend.h"
#include "grl2/grl2.h"
#include "grl2/palette.h"
#include "autopilot/ap_control.h"
#include "instruments/efis.h"
#include "instruments/instruments.h"
#include "svn/svn.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/knobs.h"
#include "ui/screen.h"

namespace {

void ListsOnce() {
    static bool made = false;
    if (made) return;
    made = true;
    static std::vector<GRL2_VERTEX> verts[3];
    static std::vector<GRL2_TEXVERTEX> text[3];
    GRL2_DRAW_LIST* draw[3] = {&G_drawList, &G_drawList2, &G_drawList3};
    GRL2_FONT_LIST* font[3] = {&G_fontList, &G_fontList2, &G_fontList3};
    for (int i = 0; i < 3; ++i) {
        verts[i].resize(60000);
        text[i].resize(60000);
        GRL2_CreateDrawList(draw[i], verts[i].data(), 60000, 0, "fuzz");
        GRL2_CreateFontList(font[i], text[i].data(), 60000, 0, "fuzz", 0, GRL2_PROGRAM{});
    }
    InitPalette();
}

template <typename T>
void Fill(fuzz::Reader& in, T* record) {
    size_t got = 0;
    const uint8_t* p = in.Take(sizeof *record, &got);
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    std::memcpy(static_cast<void*>(record), p, got);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    ListsOnce();
    fuzz::Reader in(data, size);
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    ResetNavState();
    ResetFlightData();
    ResetEfisState();
    Fill(in, &G_AirData);
    Fill(in, &G_Ahrs);
    // The bugs, flags and selections of the navigation record and its first source.
    size_t got = 0;
    const uint8_t* nav = in.Take(106, &got);
    std::memcpy(&G_Nav, nav, got);
    const uint8_t* src = in.Take(kNavSourceSize, &got);
    std::memcpy(G_Nav.src[0], src, got);
    G_NVRam.vsBug = in.Le16();
    G_NVRam.displayOpts = in.Byte();
    G_NVRam.ahrsDebug = in.Byte() & 1;
    G_NVRam.svnAltMode = in.Byte() & 3;
    G_Autopilot.vert.vsLimit = static_cast<int32_t>(in.Le32());
    for (int inst : {AIRSPEED, ALTITUDE}) {
        G_instLimits[inst].ENABLE = 1;
        G_instLimits[inst].UNITS = in.Byte() & 3;
    }
    for (MODULE_CFG& m : G_modules) m.hwMode = (in.Byte() & 1) != 0 ? INTERNAL : OFFLINE;

    SVN_UpdateGps();
    SVN_UpdateAttitude();
    SVN_UpdateAirData();
    SVN_UpdateWind();
    SVN_MergeFlightData();
    // Then raw floats over the snapshot's attitude and speeds, NaN and infinities included.
    float f[4];
    for (float& v : f) {
        const uint32_t bits = in.Le32();
        std::memcpy(&v, &bits, sizeof v);
    }
    G_FlightData.roll = f[0];
    G_FlightData.pitch = f[1];
    G_FlightData.groundSpeed = f[2];
    G_FlightData.heading = f[3];
    // The round dials' full scale and V-speeds, and the knob that sets a bug.
    G_instLimits[AIRSPEED].MAX = static_cast<int32_t>(in.Le32());
    for (int32_t* v : {&G_airDataScale.vne, &G_airDataScale.vno, &G_airDataScale.vfe, &G_airDataScale.vs1, &G_airDataScale.vs0})
        *v = static_cast<int32_t>(in.Le32());
    G_knobLeft.function = in.Byte() % 8;
    // The heading dial's and the wind's inputs as raw bits too, then a wind
    // pass and a wind record of any values.
    for (float* v : {&G_FlightData.headingMag, &G_FlightData.track}) {
        const uint32_t bits = in.Le32();
        std::memcpy(v, &bits, sizeof *v);
    }
    G_FlightData.lat = static_cast<int32_t>(in.Le32());
    G_FlightData.lon = static_cast<int32_t>(in.Le32());
    G_NVRam.windsGaugeOn = in.Byte() & 1;
    ResetWindState();
    CalcWind();
    if ((in.Byte() & 1) != 0) {
        G_wind.valid = static_cast<int32_t>(in.Le32());
        G_wind.speed = static_cast<int32_t>(in.Le32());
        G_wind.direction = static_cast<int32_t>(in.Le32());
        G_wind.crosswind = static_cast<int32_t>(in.Le32());
    }
    // The AOA record as item 8 brings it, and the gauge's settings.
    Fill(in, &G_AoaState);
    const uint8_t aoaBits = in.Byte();
    G_AoaCfg.AOA_ENABLE = aoaBits & 1;
    G_NVRam.aoaGaugeOn = (aoaBits >> 1) & 1;
    G_NVRam.aoaDeclutterOn = (aoaBits >> 2) & 1;
    G_AoaCfg.DECLUTTER_SEGMENT = static_cast<int32_t>(in.Le32());

    for (int32_t page : {2, 4, 14}) {
        G_pageId = page;
        InitScreenConfig();
        GRL2_ClearDrawList(&G_drawList3);
        GRL2_ClearFontList(&G_fontList3);
        GRL2_SetCurFontList(&G_fontList3);
        if (page != 2) DrawRoundGauges();
        else DrawTapePfd();
    }
    // The map inset's AOA ladder, built and drawn in the per-frame lists.
    G_pageId = 7;
    GRL2_ClearDrawList(&G_drawList3);
    GRL2_ClearFontList(&G_fontList3);
    BuildAoaGauge();
    DrawAoaGauge();
    return 0;
}
