// Placeholders for the engine monitor until it is built: the instrument tables
// exist (zeroed) so that the unit conversions and the core can read them.
#include <cstring>

#include "engine/calibration.h"
#include "engine/instruments.h"
#include "ui/screen.h"
#include "devices/serial.h"

INST_VALUE G_instValue[INST_COUNT];
INST_LIMITS G_instLimits[INST_COUNT];

// Engine configuration, calibration and fuel-flow state: cleared until the
// engine monitor loads them.
ENGINE_CFG G_engineCfg;
INST_CAL G_instCal[INST_COUNT];
FUEL_FLOW_STATE G_fuelFlow;

// Instrument names, configuration and calibration: the names are fixed; the
// engine files are not applied and no curve is built yet.
const char G_instKeys[INST_COUNT][16] = {
    "ALTITUDE",  "SENSORTEMP", "WINGPRES",   "AIRSPEED",   "BATVOLTS",  "VOLTS",      "OAT",
    "BACKVOLTS", "VERTSPEED",  "FUEL_COMP",  "RPM",        "MANIFOLD",  "FUEL_PSI",   "FUEL_FLOW",
    "AMPS_SHUNT", "AMPS_HALL", "OIL_PSI",    "OIL_TEMP",   "CARB_TEMP", "TANK_1",     "TANK_2",
    "TANK_3",    "TANK_4",     "ELEV_TRIM",  "AIL_TRIM",   "FLAP_ANG",  "EGT_1",      "EGT_2",
    "EGT_3",     "EGT_4",      "EGT_5",      "EGT_6",      "TIT_1",     "TIT_2",      "CHT_1",
    "CHT_2",     "CHT_3",      "CHT_4",      "CHT_5",      "CHT_6",     "HP",         "HOBBS_TIME",
    "TACH_TIME", "TODAY_TIME", "THRMCPL_TEMP", "CLOCK",    "FLIGHT_TIME", "COOL_TEMP",
};
void BuildCalCurve(int32_t) {}

// Calibration segments: the instrument's own points when it has two or more
// (the segment holding the value, the end segments extended); without points
// the voltage inputs (BATVOLTS, VOLTS, BACKVOLTS) read 1/20 of a volt per A/D
// count, so a reading of 2800 is 14.0 V, and every other input its raw count.
INST_GAUGE G_instGauge[INST_COUNT];
void SelectCalSegment(int32_t inst, int32_t value, int32_t mode) {
    if (inst < 0 || inst >= INST_COUNT) return;
    INST_GAUGE& g = G_instGauge[inst];
    const INST_CAL& cal = G_instCal[inst];
    const int32_t n = cal.pointCount < kCalMaxPoints ? cal.pointCount : kCalMaxPoints;
    if (n < 2) {
        const bool volts = inst == BATVOLTS || inst == VOLTS || inst == BACKVOLTS;
        g.slope = volts ? 0.05f : 1.0f;
        g.offset = 0.0f;
        return;
    }
    int32_t k = 0;
    while (k < n - 2) {
        const int32_t edge = mode == 1 ? cal.points[k + 1].adValue : cal.points[k + 1].displayValue;
        if (value < edge) break;
        ++k;
    }
    const float x0 = static_cast<float>(cal.points[k].adValue), x1 = static_cast<float>(cal.points[k + 1].adValue);
    const float y0 = static_cast<float>(cal.points[k].displayValue);
    const float y1 = static_cast<float>(cal.points[k + 1].displayValue);
    g.slope = x1 != x0 ? (y1 - y0) / (x1 - x0) : 0.0f;
    if (g.slope == 0.0f) g.slope = 1.0f;
    g.offset = y0 - g.slope * x0;
}
void ParseEngineCfg() {}
void ParseEgtChtCal() {}
void ParseTankCal() {}

// Engine start-up: no engine files loaded yet.
void LoadEngineCfgFile() {}
void LoadEngineCalFile() {}
void LoadTankCalFile() {}
void LoadEgtChtCalFile() {}
void LoadHorsepowerFile() {}
void InitEngineType() {}
void InitRpmPulse() {}
void InitFuelFlow() {}
void RefreshFuelComputer() {}

// Engine task steps: values stay as the link or the tests set them.
int UpdateInstruments() { return 1; }
void UpdateInstrument(int32_t) {}
void UpdateFuelEndurance() {}
void UpdateFuelRange() {}
int32_t GetHottestEgt() { return EGT_1; }
int32_t GetColdestEgt() { return EGT_1; }
int32_t GetHottestCht() { return CHT_1; }
int32_t GetColdestCht() { return CHT_1; }
void ClearEngineValues() {}
int32_t G_engDataFresh = 0;
int32_t G_engineRunCount = 0;
FADEC_STATE G_fadec = {};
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
void ResetEngineState() {
    G_EngOutPort = -1;
    memset(G_instValue, 0, sizeof G_instValue);
    memset(G_instLimits, 0, sizeof G_instLimits);
    memset(G_instCal, 0, sizeof G_instCal);
    G_engineCfg = {};
    G_fuelFlow = {};
    G_engDataFresh = 0;
    G_fadec = {};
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
