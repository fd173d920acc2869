// The air-data files as the program reads them: cfg/AIRDATA.QXD through the
// key reader and cfg/AIRDATA.QXC through the calibration reader (with the OAT
// conversion and the airspeed repair), then sampling passes on the loaded
// curves and the files written back and read again; cfg/AOA.QXC with the AOA
// samples and a whole calibration capture on the same curves. The first input
// byte splits the rest into the two files; a NUL byte in the second ends
// AIRDATA.QXC and starts AOA.QXC.
#include <cstdint>
#include <cstring>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "engine/calibration.h"
#include "engine/engine.h"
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
    const uint8_t* nul = qxcLen > 0 ? static_cast<const uint8_t*>(std::memchr(qxc, 0, qxcLen)) : nullptr;
    const size_t aoaLen = nul != nullptr ? qxcLen - static_cast<size_t>(nul - qxc) - 1 : 0;
    if (nul != nullptr) qxcLen = static_cast<size_t>(nul - qxc);
    fuzz::WriteFile("cfg/AIRDATA.QXD", qxd, qxdLen);
    fuzz::WriteFile("cfg/AIRDATA.QXC", qxc, qxcLen);
    fuzz::WriteFile("cfg/AOA.QXC", nul != nullptr ? nul + 1 : qxc, aoaLen);

    LoadAirdataConfig();
    LoadAirdataCal();
    LoadAoaCal();
    for (int32_t inst : {ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED, OAT})
        if (G_instCal[inst].NUM_CAL_PTS < 0 || G_instCal[inst].NUM_CAL_PTS > kCalMaxPoints) __builtin_trap();
    // The readings at both ends of the converter and beyond.
    for (int32_t raw : {0, 500, 32700, 0x3FFFF, -1}) {
        for (int32_t ch : {0, 1, 3, 6}) G_analogChannels[ch].value = raw;
        for (int32_t wing : {raw, 0, -raw, 0x3FFFF}) {
            G_analogChannels[WINGPRES].value = wing;
            InitAirData();
            SampleAirData();
            const AOA_STATE& a = G_AoaState;
            if (a.aoaSegment < 0 || a.aoaSegment > 31) __builtin_trap();
        }
    }
    // A whole capture, both sets, on the last readings (step 6 writes the file).
    for (int32_t landing : {0, 1}) {
        G_AoaState.aoaLanding = landing;
        G_AoaState.aoaCapture = 0;
        for (int k = 0; k < 6; ++k) {
            CaptureAoaCal(2);
            CaptureAoaCal(3);
        }
    }
    LoadAoaCal();
    SampleAirData();
    FixAirspeedCal(0);
    SaveAirdataConfig();
    SaveAirdataCal();
    LoadAirdataConfig();
    LoadAirdataCal();
    SampleAirData();
    return 0;
}
