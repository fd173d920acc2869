// The air-data files as the program reads them: cfg/AIRDATA.QXD through the
// key reader and cfg/AIRDATA.QXC through the calibration reader (with the OAT
// conversion and the airspeed repair), then sampling passes on the loaded
// curves and the files written back and read again. The first input byte
// splits the rest into the two files.
#include <cstdint>
#include <cstring>

#include "attitude/airdata.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "engine/calibration.h"
#include "engine/instruments.h"
#include "panel/iop.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    ResetEngineState();
    ResetAirDataState();
    ResetIopState();
    InitAnalogChannels();
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    G_modules[MOD_AIR].netMode = NET_OFF;
    G_modules[MOD_AIR].netState = 0;

    fuzz::Reader in(data, size);
    const size_t split = in.Byte() * 8u;
    size_t qxdLen = 0, qxcLen = 0;
    const uint8_t* qxd = in.Take(split, &qxdLen);
    const uint8_t* qxc = in.Rest(&qxcLen);
    fuzz::WriteFile("cfg/AIRDATA.QXD", qxd, qxdLen);
    fuzz::WriteFile("cfg/AIRDATA.QXC", qxc, qxcLen);

    LoadAirdataConfig();
    LoadAirdataCal();
    for (int32_t inst : {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT})
        if (G_instCal[inst].NUM_CAL_PTS < 0 || G_instCal[inst].NUM_CAL_PTS > kCalMaxPoints) __builtin_trap();
    // The readings at both ends of the converter and beyond.
    for (int32_t raw : {0, 500, 32700, 0x3FFFF, -1}) {
        for (int32_t ch : {0, 1, 3, 6}) G_analogChannels[ch].value = raw;
        InitAirData();
        SampleAirData();
    }
    FixAirspeedCal(0);
    SaveAirdataConfig();
    SaveAirdataCal();
    LoadAirdataConfig();
    LoadAirdataCal();
    SampleAirData();
    return 0;
}
