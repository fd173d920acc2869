// Placeholders of the engine monitor's parts not built yet: fuel flow, tanks,
// horsepower, timers, serial outputs and the parts of the engine page they draw.
#include <cstring>

#include "engine/calibration.h"
#include "engine/instruments.h"
#include "engine/page.h"
#include "ui/screen.h"
#include "devices/serial.h"
#include "engine/config_pages.h"
#include "setup/setup_pages.h"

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
// Engine timers: the engine never counts as running.
int32_t G_engineRunCount = 0;
void UpdateEngineTimers() {}
void LogEngineStartStop() {}
int32_t G_trimFlapShow = 0;

// The fuel message to an aviation-format navigator: empty.
uint8_t G_fuelOutMsg[13] = {};

// Parts of the engine page owned by the fuel, FADEC, trim and flap work: they
// draw nothing yet. A tank gauge takes its origin only, so that the TANK(S)
// label follows whatever anchors its layout holds.
void PlaceTrimGauges() {}
void PlaceFlapGauge() {}
void PlaceTankGauge(int32_t n) {
    if (n < TANK_1 || n > TANK_4) return;
    G_instGauge[n].x = G_instPosTable[G_engLayout == 1 ? 1 : 0][n].x;
    G_instGauge[n].y = G_instPosTable[G_engLayout == 1 ? 1 : 0][n].y;
    G_instGauge[n].units = G_instLimits[n].UNITS;
    G_instGauge[n].enable = G_instLimits[n].ENABLE;
}
void UpdateTankTexts() {}
void DrawFuelComputerBox() {}
void DrawFlapGauge() {}
void DrawTrimGauges() {}
void DrawFadecStatusLines() {}
void DrawHorsepowerBox() {}
// Tank capacities from the TANK instruments' limits.
int32_t GetMainTanksSize() { return G_instLimits[TANK_1].MAX + G_instLimits[TANK_2].MAX; }
int32_t GetAuxTanksSize() { return G_instLimits[TANK_3].MAX + G_instLimits[TANK_4].MAX; }

void ResetPendingEngineState() {
    G_fuelFlow = {};
    G_hpResult = {};
    G_engineRunCount = 0;
    G_trimFlapShow = 0;
    memset(G_fuelOutMsg, 0, sizeof G_fuelOutMsg);
    G_egtPeakDetect = 0;
    G_egtPeak = {};
    memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
    memset(&G_egtGraphRect, 0, sizeof G_egtGraphRect);
    ClearGaugeStates();
    G_engineTextHook = nullptr;
}

// FADEC link: not built yet; the framer drops what arrives.
void FadecFrameRx(int32_t port) { SerialFlushRx(port); }
void FadecParseMsg(uint8_t*, int32_t, int32_t) {}

// Engine set-up pages: stand-ins that paint their area, draw their title and
// go back to the menu on RETURN.
void ConfigRpmPage() { PendingCalPage("Configure RPM"); }
void ConfigFuelFlowPage() { PendingCalPage("Configure Fuel Flow"); }
void ConfigFuelComputerPage() { PendingCalPage("Configure Fuel Computer"); }
void ConfigHorsepowerPage() { PendingCalPage("Configure Horsepower"); }
void ConfigFlapPage() { PendingCalPage("Configure Flap Position"); }
void ConfigEngineTimersPage() { PendingCalPage("Set Tach and Hobbs Time"); }
void ConfigEgtChtPage(int32_t inst) {
    PendingCalPage(inst == CHT_1 ? "Configure CHT" : inst == TIT_1 ? "Configure TIT" : "Configure EGT");
}
void ConfigFuelTankPage(int32_t inst) {
    static constexpr const char* kTitles[] = {"Configure Tank 1", "Configure Tank 2", "Configure Tank 3",
                                              "Configure Tank 4"};
    const int32_t tank = inst - TANK_1;
    PendingCalPage(tank >= 0 && tank < 4 ? kTitles[tank] : "Configure Tank");
}
void ConfigTrimPage(int32_t inst) {
    PendingCalPage(inst == AIL_TRIM ? "Configure Aileron Trim" : "Configure Elevator Trim");
}
