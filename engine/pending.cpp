// Placeholders of the engine monitor's parts not built yet: fuel flow, tanks,
// horsepower, timers, serial outputs and the engine page.
#include <cstring>

#include "engine/calibration.h"
#include "engine/instruments.h"
#include "ui/screen.h"
#include "devices/serial.h"

// Fuel-flow state: cleared until the fuel computations are built.
FUEL_FLOW_STATE G_fuelFlow;

void ParseTankCal() {}

// Engine start-up: no tank or horsepower file yet.
void LoadTankCalFile() {}
void LoadHorsepowerFile() {}
void InitFuelFlow() {}
void RefreshFuelComputer() {}

// Fuel flow, tanks and horsepower: no computation yet. The tank piece is the
// identity (the tank value is its filtered input), flow and horsepower read 0,
// invalid.
int32_t SelectTankSegment(int32_t inst, int32_t) {
    if (inst >= 0 && inst < INST_COUNT) {
        G_instGauge[inst].slope = 1.0f;
        G_instGauge[inst].offset = 0.0f;
    }
    return 0;
}
void UpdateFuelFlow() {
    G_instValue[FUEL_FLOW].value = 0;
    G_instValue[FUEL_FLOW].sensorValid = 0;
}
HP_RESULT G_hpResult = {};
void ComputeHorsepower() { G_hpResult = {}; }

// Engine task steps.
void UpdateFuelEndurance() {}
void UpdateFuelRange() {}
int32_t GetHottestEgt() { return EGT_1; }
int32_t GetColdestEgt() { return EGT_1; }
int32_t GetHottestCht() { return CHT_1; }
int32_t GetColdestCht() { return CHT_1; }
// Engine timers: the engine never counts as running.
int32_t G_engineRunCount = 0;
void UpdateEngineTimers() {}
void LogEngineStartStop() {}
int32_t G_trimFlapShow = 0;

// Serial outputs of the engine monitor: empty messages.
uint8_t G_fuelOutMsg[13] = {};
EFIS_OUT G_EfisOut = {};
int32_t G_cheltonPort = 0;
void BuildEfisPacket() {}
void SendEngineDataLines() {}

// Engine page: nothing drawn yet.
void DrawEnginePage() {}

// ENG region: its frame only; no trim or flap gauge; no peak detection.
void BuildEngineRegion() { DrawRegionFrame(&G_engRegion); }
void PlaceTrimGauges() {}
void PlaceFlapGauge() {}
int32_t G_egtPeakDetect = 0;
EGT_PEAK G_egtPeak = {};
uint8_t G_egtPeakCyl[kEgtPeakCylSize] = {};
// Tank capacities from the TANK instruments' limits.
int32_t GetMainTanksSize() { return G_instLimits[TANK_1].MAX + G_instLimits[TANK_2].MAX; }
int32_t GetAuxTanksSize() { return G_instLimits[TANK_3].MAX + G_instLimits[TANK_4].MAX; }

int32_t G_EngOutPort = -1;
void ResetPendingEngineState() {
    G_EngOutPort = -1;
    G_fuelFlow = {};
    G_hpResult = {};
    G_engineRunCount = 0;
    G_trimFlapShow = 0;
    memset(G_fuelOutMsg, 0, sizeof G_fuelOutMsg);
    G_EfisOut = {};
    G_cheltonPort = 0;
    G_egtPeakDetect = 0;
    G_egtPeak = {};
    memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
}

// FADEC link and engine data lines on serial ports: not built yet; the framer
// drops what arrives.
void FadecFrameRx(int32_t port) { SerialFlushRx(port); }
void FadecParseMsg(uint8_t*, int32_t, int32_t) {}
void InitEngineDataOutput() {}
