// The control head's lines through its framer and parser on port 3. The first
// byte chooses the baro unit, the page and the bugs that are on; three floats
// become the snapshot's heading, altitude and vertical speed; the rest arrives
// in pieces whose sizes the input also gives. Whatever arrives, the values the
// commands set stay inside their setters' ranges and the repeat still runs.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "autopilot/ap_control.h"
#include "autopilot/qxcu.h"
#include "instruments/instruments.h"
#include "svn/flightdata_merge.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/screen.h"

namespace {
constexpr int32_t kPort = 3;

float Float(fuzz::Reader& in) {
    const uint32_t bits = in.Le32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void Check() {
    const int32_t hdg = G_Nav.hdgBug, alt = G_Nav.altBug, baro = G_AirData.baro, dim = G_NVRam.dimLevel;
    const int32_t vs = G_NVRam.vsBug;
    if (hdg < 0 || hdg > 359 || alt < -1000 || alt > 25000) abort();
    if (baro < 27500 || baro > 31500 || dim < 0 || dim > 1000 || vs > 1500) abort();
    if (G_NVRam.apLatMode > 3 || G_NVRam.apVertMode > 7) abort();
    if (G_qxcu.framerState[kPort] != 0 && G_qxcu.framerState[kPort] != 1) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    TickUseManualClock(0x20000000u);
    ResetSerialState();
    ResetNVRamState();
    ResetNavState();
    ResetAirDataState();
    ResetFlightData();
    ResetInstrumentState();
    G_AirData.baro = 29921;
    G_NVRam.dimLevel = 500;
    G_instLimits[ALTITUDE].UNITS = mode & 3;
    G_Nav.flags = static_cast<uint16_t>(mode & 0x70);
    G_Nav.crsSel = G_Nav.brgSel = (mode >> 7) ? 0 : 4;
    G_pageId = 1;
    G_FlightData.heading = Float(in);
    G_FlightData.altitude = Float(in);
    G_FlightData.vs = Float(in);
    // No device behind the port: the senders build their lines, nothing is written.
    G_Serial[kPort].func = 0;
    G_Serial[kPort].fpFramer = QXCU_FrameMsg;
    G_Serial[kPort].fpMsgParse = QXCU_ParseMsg;
    G_qxcuPort = kPort;

    while (!in.Empty()) {
        const size_t piece = 1 + in.Byte() % 64;
        size_t got = 0;
        const uint8_t* p = in.Take(piece, &got);
        SerialRxPut(kPort, p, static_cast<int32_t>(got));
        QXCU_FrameMsg(kPort);
        Check();
        TickAdvanceManual(0x8000);
        QXCU_KeepAlive(kPort);
    }
    // The parser alone, with the whole input as one message.
    uint8_t line[300];
    const size_t n = size < sizeof line - 1 ? size : sizeof line - 1;
    std::memcpy(line, data, n);
    line[n] = 0;
    QXCU_ParseMsg(line, static_cast<int32_t>(n), kPort);
    Check();
    G_Serial[kPort].fpMsgParse = nullptr;
    G_Serial[kPort].fpFramer = nullptr;
    ResetQxcuState();
    return 0;
}
