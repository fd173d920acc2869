// The simulated I/O processor's raw readings at start (tools/iop_sim): a
// healthy engine at cruise, with line power, as the engine configuration that
// ./run.sh gives a fresh root reads them (scripts/samples/ENGINE.QXD, no
// ENGINE.QXC so the sensor curves are 1:1, tools/cfg/EGTCHT.QXC,
// tools/cfg/TANKS.QXC). Every value the engine page shows is inside its green
// band and raises no alarm; a recipe or test that wants an alarm sets the
// channel itself ("analog CH VALUE"). RPM and fuel flow are pulse channels and
// start at 0 (no engine run counted, no fuel burned): "pulse 10 HZ" and
// "pulse 13 HZ" set them.
#pragma once

#include <array>

namespace iopsim {

constexpr int kChannels = 48;

// A channel and its reading.
struct RawDefault {
    int channel;
    int raw;
};

// What each reading shows is said beside it.
constexpr RawDefault kRawDefaults[] = {
    // Selected inputs (15-bit).
    {0, 16000},   // ALTITUDE (also the 18-bit input)
    {1, 16000},   // SENSORTEMP (>> 3 = 2000)
    {2, 1000},    // WINGPRES
    {3, 1000},    // AIRSPEED
    {4, 1480},    // BATVOLTS: 7.4 V (1/20 V a count), green 7.0..7.8 V, four bars
    {5, 2800},    // VOLTS: 14.0 V line power (above 1499)
    {6, 19000},   // OAT (>> 1 = 9500, inside 8000..11500)
    {7, 2800},    // BACKVOLTS: 14.0 V line power
    // Groups (12-bit); without an ENGINE.QXC a count is one unit of the value.
    {11, 240},    // MANIFOLD: 24.0 inHg, green 10.0..30.0
    {12, 50},     // FUEL_PSI: 5.0 psi, green 1.0..7.0
    {14, 50},     // AMPS_SHUNT: 5.0 A charging, green -5.0..50.0
    {16, 750},    // OIL_PSI: 75 psi, green 55..95
    {17, 1900},   // OIL_TEMP: 190 F, green 140..230
    {18, 800},    // CARB_TEMP: 80 F, green 70..90
    {19, 3000},   // TANK_1: 18.4 gal on the ground column (18.2 in flight) of 25.0, green above 6.0
    {20, 3000},   // TANK_2: the same
    {21, 3000},   // TANK_3: the same (not in the sample's two-tank aircraft)
    {22, 3000},   // TANK_4: the same
    // EGT 1..6: half a degree F a count on the EGTCHT.QXC curve: 1340, 1360, 1350, 1330 F
    // (green 900..1600; 5 and 6 are off on a four-cylinder engine).
    {26, 2680},
    {27, 2720},
    {28, 2700},
    {29, 2660},
    {30, 2700},
    {31, 2700},
    {32, 3000},   // TIT_1: 1500 F (off unless the engine type has a turbo)
    {33, 3000},   // TIT_2: the same
    // CHT 1..6: 0.1 F a count: 350, 355, 345, 360 F (green 200..435).
    {34, 3500},
    {35, 3550},
    {36, 3450},
    {37, 3600},
    {38, 3500},
    {39, 3500},
    {44, 2000},   // THRMCPL_TEMP: the cold-junction reference
};

// The readings of all channels: kRawDefaults, 1000 on every other one.
constexpr std::array<int, kChannels> RawDefaults() {
    std::array<int, kChannels> raw{};
    for (int& r : raw) r = 1000;
    for (const RawDefault& d : kRawDefaults) raw[static_cast<size_t>(d.channel)] = d.raw;
    return raw;
}

}  // namespace iopsim
