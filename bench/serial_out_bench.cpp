// The periodic serial outputs of one second, built and written to a
// pseudo-terminal as the ports do: 5 RMC sentences to the autopilot, 8 EFIS
// data packets and one altitude encoder sentence. "core_pct" is the share of
// a core they take (the target: below 0.05 %).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "attitude/airdata_sampling.h"
#include "core/files.h"
#include "core/tick.h"
#include "devices/efis_out.h"
#include "devices/gps.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "platform/paths.h"
#include "svn/flightdata_merge.h"

namespace {

constexpr int kRmcPort = 1, kAltPort = 3, kEfisPort = 4;

void BM_SerialOutputsOneSecond(benchmark::State& state) {
    TickUseManualClock(1000);
    // One pseudo-terminal linked in a scratch root takes all three ports'
    // bytes; the benchmark drains it between seconds.
    const std::string savedRoot = PlatformRoot();
    char tmpl[] = "/tmp/cockpit-serial-out-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) abort();
    PlatformSetRoot(tmpl);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) abort();
    PlatformMakeDirs("/dev");
    char link[512];
    PlatformPath("/dev/serial_out_bench", link, sizeof link);
    unlink(link);
    if (symlink(ptsname(master), link) != 0) abort();
    const int slot = kSlotSerial0 + kRmcPort;
    if (!FileOpenSerial("/dev/serial_out_bench", 5, slot, 0x362, nullptr)) abort();
    ResetSerialState();
    for (int port : {kRmcPort, kAltPort, kEfisPort}) G_Serial[port].fileSlot = slot;
    G_Serial[kRmcPort].func = 31;
    G_Serial[kAltPort].func = 16;
    G_Serial[kEfisPort].func = 6;
    G_cheltonPort = kEfisPort;
    ResetEfisOutput();

    // A good fix in flight, air data and a running engine.
    G_FlightData.gpsValid = 1;
    G_FlightData.gpsFlags = 0x3009;
    G_FlightData.gpsLat = 11599872;
    G_FlightData.gpsLon = -18743296;
    G_FlightData.gpsSpeed = 142.5f;
    G_FlightData.gpsTrueTrack = 271.3f;
    G_FlightData.gpsMagVar = 15.2f;
    G_AirData.validCount = 40;
    G_AirData.pressAlt = 8500;
    G_AirData.ias = 1420;
    G_AirData.baro = 29921;
    G_instValue[ALTITUDE].sensorValid = 1;
    for (int32_t inst = CHT_1; inst <= CHT_6; ++inst) G_instValue[inst].value = 3550 + inst;
    for (int32_t inst = EGT_1; inst <= EGT_6; ++inst) G_instValue[inst].value = 13500 + inst;
    G_instValue[RPM].value = 24000;

    char drain[4096];
    for (auto _ : state) {
        for (int tenth = 0; tenth < 8; ++tenth) SendEfisOutput();
        for (int fifth = 0; fifth < 5; ++fifth) SendNmeaRmc(kRmcPort);
        SendAltitudeEncoder(kAltPort);
        state.PauseTiming();
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0 || read(master, drain, sizeof drain) <= 0) break;
        }
        state.ResumeTiming();
    }
    // One iteration is one second of output.
    state.counters["core_pct"] =
        benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FileClose(slot);
    close(master);
    unlink(link);
    const std::string cleanup = std::string("rm -rf '") + tmpl + "'";
    if (system(cleanup.c_str()) != 0) abort();
    PlatformSetRoot(savedRoot.c_str());
    ResetSerialState();
    ResetEfisOutputState();
    ResetFlightData();
    G_AirData = AIR_DATA{};
}
BENCHMARK(BM_SerialOutputsOneSecond);

}  // namespace
