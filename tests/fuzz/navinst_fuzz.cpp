// The navigation instruments over records that devices and the other display
// fill: the input's bytes become the four source records, the selections and
// bugs of the navigation record, the attitude record, the snapshot's floats
// (NaN and infinities included) and the settings these instruments read; then
// the builders run and one frame of the compass arc, the CDI and its panels,
// the map heading box and source box, the flight path marker, the turn
// coordinator, slip ball and G-meter is drawn into the lists (no GL: the lists
// have client memory only), with every traced text checked against its field.
#include <cstdint>
#include <cstring>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "engine/engine.h"
#include "grl2/backend.h"
#include "grl2/grl2.h"
#include "grl2/palette.h"
#include "instruments/instruments.h"
#include "instruments/navinst.h"
#include "map/map_view_writers.h"
#include "svn/flightdata_merge.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/screen.h"

namespace {

void ListsOnce() {
    static bool made = false;
    if (made) return;
    made = true;
    static std::vector<GRL2_VERTEX> verts[5];
    static std::vector<GRL2_TEXVERTEX> text[5];
    GRL2_DRAW_LIST* draw[5] = {&G_drawList, &G_drawList2, &G_drawList3, &G_drawListMap2, &G_drawListMap3};
    GRL2_FONT_LIST* font[5] = {&G_fontList, &G_fontList2, &G_fontList3, &G_fontListMap2, &G_fontListMap3};
    for (int i = 0; i < 5; ++i) {
        verts[i].resize(60000);
        text[i].resize(60000);
        GRL2_CreateDrawList(draw[i], verts[i].data(), 60000, 0, "fuzz");
        GRL2_CreateFontList(font[i], text[i].data(), 60000, 0, "fuzz", 0, GRL2_PROGRAM{});
    }
    InitPalette();
}

float Float(fuzz::Reader& in) {
    const uint32_t bits = in.Le32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    ListsOnce();
    fuzz::Reader in(data, size);
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    ResetNavState();
    ResetFlightData();
    ResetNavInstState();
    G_fpm = {};
    G_Ahrs = {};
    size_t got = 0;
    const uint8_t* nav = in.Take(106, &got);
    std::memcpy(&G_Nav, nav, got);
    for (int n = 0; n < 4; ++n) {
        const uint8_t* src = in.Take(kNavSourceSize, &got);
        std::memcpy(G_Nav.src[n], src, got);
    }
    const uint8_t* ahrs = in.Take(sizeof G_Ahrs, &got);
    std::memcpy(&G_Ahrs, ahrs, got);
    AHRS_CFG cfg{};
    cfg.TARGET_TYPE = 1;
    cfg.G_METER_ON = 1;
    cfg.GMETER_MAX = static_cast<int32_t>(in.Le32());
    cfg.GMETER_MIN = static_cast<int32_t>(in.Le32());
    PutAhrsCfg(cfg);
    G_NVRam.slipSens = in.Byte();
    G_instLimits[AIRSPEED].UNITS = in.Byte() & 3;
    G_AhrsStatus.hdgColor = static_cast<int32_t>(in.Le32());
    G_mapOrient = in.Byte();
    for (auto& xy : G_mapOwnShipXY) {
        xy[0] = static_cast<int16_t>(in.Le16());
        xy[1] = static_cast<int16_t>(in.Le16());
    }
    for (MODULE_CFG& m : G_modules) m.hwMode = (in.Byte() & 1) != 0 ? INTERNAL : OFFLINE;
    SVN_DATA& d = G_FlightData;
    for (float* f : {&d.heading, &d.track, &d.trueTrack, &d.groundSpeed, &d.vs, &d.ias, &d.roll, &d.gpsTrack,
                     &d.gpsSpeed, &d.ahrsYawRate})
        *f = Float(in);
    d.gpsValid = in.Byte() & 1;
    d.gpsFlags = in.Le32();
    const int32_t variant = in.Byte() & 1;

    for (int32_t page : {2, 5, 7, 9}) {
        G_pageId = page;
        SCREEN_REGION& r = G_efisRegion;
        r.x0 = 0, r.y0 = 0, r.x1 = variant ? 384 : 640, r.y1 = 340;
        r.cx = r.x1 / 2, r.cy = 170, r.variant = variant, r.active = 1;
        for (GRL2_DRAW_LIST* l : {&G_drawList, &G_drawList3, &G_drawListMap2, &G_drawListMap3}) GRL2_ClearDrawList(l);
        for (GRL2_FONT_LIST* l : {&G_fontList, &G_fontList3, &G_fontListMap2, &G_fontListMap3}) GRL2_ClearFontList(l);
        GRL2_SetCurFontList(&G_fontList);
        ResetNavInstState();
        BuildCompassArc();
        BuildGMeter();
        BuildSlipIndicator();
        BuildCdi();
        GRL2_SetCurFontList(&G_fontList3);
        DrawCompassArc();
        DrawGMeter();
        DrawSlipBall();
        DrawGpsBrgPanel();
        DrawNavBrgPanel();
        DrawGpsCrsPanel();
        DrawNavCrsPanel();
        CalcFlightPathMarker();
        PlaceFpm();
        DrawMapHeadingBox(0, 0, 640, 460);
        DrawSourceBox();
        GetMapHeading(nullptr);
        // The round-gauge screen's turn coordinator, a layout of its own.
        GRL2_SetCurFontList(&G_fontList);
        BuildTurnCoordinator(141.5f, 255, 85);
        GRL2_SetCurFontList(&G_fontList3);
        DrawTurnCoordinator();
        // Every text fits its field: at most a source name, an identifier
        // of eight characters or a number with its unit.
        for (int32_t i = 0; i < G_navTexts.count && i < kNavTextTrace; ++i)
            if (std::strlen(G_navTexts.item[i].text) > 16) __builtin_trap();
    }
    return 0;
}
