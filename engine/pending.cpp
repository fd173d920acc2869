// Placeholders of the engine monitor's parts not built yet: fuel computer,
// horsepower, timers, serial outputs and the parts of the engine page they draw.
#include <cstring>

#include "engine/calibration.h"
#include "engine/instruments.h"
#include "engine/page.h"
#include "ui/screen.h"
#include "devices/serial.h"
#include "engine/config_pages.h"
#include "setup/setup_pages.h"

// Engine start-up: no horsepower file yet.
void LoadHorsepowerFile() {}
void RefreshFuelComputer() {}

// Horsepower reads 0, invalid, until it is computed.
HP_RESULT G_hpResult = {};
void ComputeHorsepower() { G_hpResult = {}; }

// Engine task steps.
void UpdateFuelEndurance() {}
void UpdateFuelRange() {}
// Engine timers: the engine never counts as running.
int32_t G_engineRunCount = 0;
void UpdateEngineTimers() {}
void LogEngineStartStop() {}

// Serial outputs of the engine monitor: empty messages.
uint8_t G_fuelOutMsg[13] = {};
void SendEngineDataLines() {}

// Parts of the engine page owned by the fuel and FADEC work: they draw nothing
// yet.
void DrawFuelComputerBox() {}
void DrawFadecStatusLines() {}
void DrawHorsepowerBox() {}
// Tank capacities from the TANK instruments' limits.
int32_t GetMainTanksSize() { return G_instLimits[TANK_1].MAX + G_instLimits[TANK_2].MAX; }
int32_t GetAuxTanksSize() { return G_instLimits[TANK_3].MAX + G_instLimits[TANK_4].MAX; }

int32_t G_EngOutPort = -1;
void ResetPendingEngineState() {
    G_EngOutPort = -1;
    G_hpResult = {};
    G_engineRunCount = 0;
    memset(G_fuelOutMsg, 0, sizeof G_fuelOutMsg);
    G_egtPeakDetect = 0;
    G_egtPeak = {};
    memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
    memset(&G_egtGraphRect, 0, sizeof G_egtGraphRect);
    ClearGaugeStates();
    G_engineTextHook = nullptr;
}

// FADEC link and engine data lines on serial ports: not built yet; the framer
// drops what arrives.
void FadecFrameRx(int32_t port) { SerialFlushRx(port); }
void FadecParseMsg(uint8_t*, int32_t, int32_t) {}
void InitEngineDataOutput() {}

// Engine set-up pages: stand-ins that paint their area, draw their title and
// go back to the menu on RETURN.
void ConfigRpmPage() { PendingCalPage("Configure RPM"); }
void ConfigFuelComputerPage() { PendingCalPage("Configure Fuel Computer"); }
void ConfigHorsepowerPage() { PendingCalPage("Configure Horsepower"); }
void ConfigEngineTimersPage() { PendingCalPage("Set Tach and Hobbs Time"); }
void ConfigEgtChtPage(int32_t inst) {
    PendingCalPage(inst == CHT_1 ? "Configure CHT" : inst == TIT_1 ? "Configure TIT" : "Configure EGT");
}
void ConfigTrimPage(int32_t inst) {
    PendingCalPage(inst == AIL_TRIM ? "Configure Aileron Trim" : "Configure Elevator Trim");
}
