// The engine configuration files and the value update: random ENGINE.QXD,
// ENGINE.QXC, EGTCHT.QXC, TANKS.QXC and HORSEPWR.QXD texts are loaded,
// written back and loaded again, then update passes run on random channel
// values and channel words, the tank pieces are chosen for random readings,
// and the horsepower estimate and the fuel computer run on values taken from
// the channel values.
//
// Input: one byte of modes (bits 0-1 netState, bit 2 FADEC in use, bits 3-5
// system mode, bits 6-7 engine type hint), then five texts each led by a
// 16-bit length (ENGINE.QXD, ENGINE.QXC, EGTCHT.QXC, TANKS.QXC,
// HORSEPWR.QXD), the bits of a float altitude, then per pass 48 channel
// values, the RPM channel's shifts, the limits of one channel and a raw
// reading per tank.
#include <cstdint>
#include <cstring>

#include "attitude/airdata_sampling.h"
#include "core/cfgfile.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "engine/calibration.h"
#include "engine/fuel.h"
#include "engine/engine.h"
#include "engine/tanks.h"
#include "engine_pages/page.h"
#include "panel/iop.h"
#include "attitude/syscfg.h"
#include "svn/flightdata_merge.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/messages.h"

namespace {
void PutText(fuzz::Reader& in, const char* path) {
    size_t len = 0;
    const uint8_t* text = in.Take(in.Le16(), &len);
    fuzz::WriteFile(path, text, len);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    // The manual tick clock: a refused write's pause (0.1 s) passes at once.
    static const bool manualClock = (TickUseManualClock(0), true);
    (void)manualClock;
    static MODULE_CFG initialModules[MODULE_COUNT];
    static bool saved = false;
    if (!saved) {
        std::memcpy(initialModules, G_modules, sizeof initialModules);
        saved = true;
    }
    std::memcpy(G_modules, initialModules, sizeof initialModules);
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    ResetEngineState();
    ResetMessageState();
    InitAnalogChannels();

    fuzz::Reader in(data, size);
    const uint8_t modes = in.Byte();
    G_modules[MOD_ENG].netState = modes & 3;
    G_fadec.inUse = (modes >> 2) & 1;
    G_NVRam.systemMode = static_cast<uint8_t>(((modes >> 3) & 7) % 5);
    PutText(in, "cfg/ENGINE.QXD");
    PutText(in, "cfg/ENGINE.QXC");
    PutText(in, "cfg/EGTCHT.QXC");
    PutText(in, "cfg/TANKS.QXC");
    PutText(in, "cfg/HORSEPWR.QXD");
    const uint32_t altBits = in.Le32();
    float altitude;
    std::memcpy(&altitude, &altBits, sizeof altitude);
    G_FlightData.gpsValid = (modes >> 5) & 1;
    G_FlightData.gpsAlt = altitude;
    G_FlightData.airValid = (modes >> 4) & 1;
    G_FlightData.airBaroAlt = G_FlightData.airPressAlt = altitude;
    G_modules[MOD_AIR].hwMode = (modes >> 4) & 1;

    LoadEngineCfgFile();
    LoadEngineCalFile();
    LoadEgtChtCalFile();
    LoadTankCalFile();
    LoadHorsepowerFile();
    if (modes >> 6) G_engineCfg.engineType = 7 + (modes >> 6);  // the nine-cylinder types and beyond
    InitEngineType();
    InitRpmPulse();
    // Written back and read again, as the set-up pages do.
    WriteEngineCfgFile();
    WriteEngineCalFile();
    WriteEgtChtCalFile();
    WriteTankCalFile();
    WriteHorsepowerFile();
    LoadEngineCfgFile();
    LoadEngineCalFile();
    LoadEgtChtCalFile();
    LoadTankCalFile();
    LoadHorsepowerFile();
    if (readdatabyline(CFG_EGTCHT, CFG_EXT_QXC)) ApplyCalKeys(CFG_SET_EGTCHT);

    for (int pass = 0; pass < 8 && !in.Empty(); ++pass) {
        for (ANALOG_CHANNEL& c : G_analogChannels) c.value = static_cast<int32_t>(in.Le32());
        G_analogChannels[RPM].accShift = static_cast<int8_t>(in.Byte());
        G_analogChannels[RPM].filterShift = static_cast<int8_t>(in.Byte());
        const int32_t ch = in.Byte() % kAnalogChannelCount;
        G_analogChannels[ch].lowLimit = static_cast<int32_t>(in.Le32());
        G_analogChannels[ch].highLimit = static_cast<int32_t>(in.Le32());
        UpdateInstruments();
        if (G_modules[MOD_AIR].hwMode == OFFLINE) SampleAirdataChannel(OAT);  // as the engine task does
        for (int32_t inst = 0; inst < INST_COUNT; ++inst) {
            AlarmColor(inst);
            SelectCalSegment(inst, static_cast<int32_t>(in.Le32()), inst & 1);
        }
        for (int32_t t = TANK_1; t <= TANK_4; ++t) SelectTankSegment(t, static_cast<int32_t>(in.Le32()));
        UpdateTankTexts();
        // Horsepower and fuel computer on arbitrary values.
        G_instValue[RPM] = {G_analogChannels[0].value, 0, 1, 0, {}, 0, {}};
        G_instValue[MANIFOLD] = {G_analogChannels[1].value, 0, 1, 0, {}, 0, {}};
        G_instValue[OAT].value = G_analogChannels[2].value;
        ComputeHorsepower();
        G_instValue[HP].value = G_analogChannels[3].value;
        G_instValue[HP].sensorValid = 1;
        G_instValue[FUEL_COMP].auxValue = G_analogChannels[4].value;
        G_instValue[FUEL_FLOW].value = G_analogChannels[5].value;
        G_NVRam.galsRem = G_analogChannels[6].value * 1e30;
        G_instLimits[FUEL_FLOW].UNITS = G_analogChannels[7].value & 1;
        UpdateFuelEndurance();
        uint8_t link[kEngLinkSize];
        PackEngineLinkValues(link);
        UnpackEngineLinkValues(link);
    }
    ClearEngineValues();
    return 0;
}
