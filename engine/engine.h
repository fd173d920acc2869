// The engine module: the display link's engine-value block, the start-up
// loads, the engine task's steps, the FADEC link, the timers and the serial
// outputs. The records they write are records/engine_values.h.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "records/engine_values.h"

// Arithmetic on limits and values from files: saturated to the int32 range.
inline int32_t EngSat(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}
inline int32_t EngSatD(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
// Half away from zero, saturated.
inline int32_t EngRound(double v) { return EngSatD(std::round(v)); }

// The engine values of the display link (item 3): InstNum 9..40 in order, each
// {int32 value, int32 auxValue, int8 sensorValid}, little-endian.
constexpr int32_t kEngLinkFirst = FUEL_COMP;
constexpr int32_t kEngLinkLast = HP;
constexpr size_t kEngLinkEntrySize = 9;
constexpr size_t kEngLinkSize = (kEngLinkLast - kEngLinkFirst + 1) * kEngLinkEntrySize;
static_assert(kEngLinkSize == 288);
// Packs the 32 entries into out (kEngLinkSize bytes).
void PackEngineLinkValues(uint8_t* out);
// Copies a received block (kEngLinkSize bytes) into G_instValue and reloads
// G_engDataFresh.
void UnpackEngineLinkValues(const uint8_t* in);

// Start-up, in this order, when the engine module is on.
void LoadEngineCfgFile();
void LoadEngineCalFile();
void LoadTankCalFile();
void LoadEgtChtCalFile();
void LoadHorsepowerFile();
void InitEngineType();
void InitRpmPulse();
void InitFuelFlow();
// FUEL_COMP from the stored totals, marked valid: the fuel box and the
// engine values sent to the other display carry them from the start, before
// any fuel-flow pulse. Also after the engine data stopped (ClearEngineValues).
void FuelCompFromTotals();
void RefreshFuelComputer();
// The engine module's part of the program's start: the instrument values and
// the link's engine block cleared, then every step above in order.
void StartEngineMonitor();

// The engine task's steps. UpdateInstruments: one pass over instruments 10..47
// by the system mode and the engine module's netState; returns 1. (While the
// air-data module is off line, the engine task samples the OAT after it:
// SampleAirdataChannel, attitude/airdata_sampling.h.)
int UpdateInstruments();
void UpdateInstrument(int32_t inst);
// Clears the engine values after the engine data stopped (records 10..40 and
// 47, FUEL_COMP back to the stored totals; with a FADEC in use only what the
// FADEC supplies).
void ClearEngineValues();
// The RPM smoothing state (whole revolutions per minute, accumulator scaled by
// the accumulator shift of analog channel 10).
struct RPM_PULSE {
    int32_t acc;
    int32_t smoothed;
};
extern RPM_PULSE G_rpmPulse;
// The tank inputs' mean filters are the inputFilter of G_tankCal
// (engine/tanks.h; window 100, re-seeded for the first 10 s after start).
// The tank calibration's piece for a filtered reading: stores the piece's
// slope and offset in G_instGauge[inst]; 1 when the reading lies on the
// calibration's plateau.
int32_t SelectTankSegment(int32_t inst, int32_t raw);
// The fuel flow of FUEL_FLOW from the pulse channel.
void UpdateFuelFlow();
// Percent horsepower (engine/fuel.h): the value update copies the result of
// G_hp into HP.
void ComputeHorsepower();
// The alarm colour of an instrument's value against its limits: palette 2 red,
// 14 yellow, 5 green or 31 white; also stored in its alarmColor.
int32_t AlarmColor(int32_t inst);
enum : int32_t { ALARM_RED = 2, ALARM_GREEN = 5, ALARM_YELLOW = 14, ALARM_WHITE = 31 };
void UpdateFuelEndurance();
void UpdateFuelRange();
// Framer state per serial port: 1 while looking for a sync pattern, and the
// bytes of the current frame seen so far; the check errors of the run.
extern int32_t G_fadecSearching[9];
extern int32_t G_fadecCount[9];
extern int32_t G_fadecCrcErrors;
// The framer (the port's fpFramer), the parser (its fpMsgParse) and the frame
// check: 1 for a good 98-byte frame of the kind in use, else 0.
void FadecFramer(int32_t port);
void ParseFadecMsg(uint8_t* msg, int32_t length, int32_t port);
int32_t CalcFadecCrc(const uint8_t* msg, int32_t length);
// G_fadec, the framer states and the error count back to their start.
void ResetFadecState();
// The builder of the engine data lines (their port is G_EngOutPort).
void InitEngineDataOutput();
// Fills the port set-up's entries of the FADEC kinds 9, 10 and the engine data
// output, kind 13 (engine/serial_kinds.cpp; at start).
void InstallEngineHooks();
// Once a second: the engine timers of the settings record and the engine
// start and shutdown lines.
void UpdateEngineTimers();
void LogEngineStartStop();
// The run count and the timers' tick stamp and sums.
void ResetEngineTimerState();

// Serial outputs: the fuel message to an aviation-format navigator, the engine
// data lines (the EFIS data packet is devices/efis_out.h).
extern uint8_t G_fuelOutMsg[13];
void SendEngineDataLines();

// EGT peak detection on or off (0 or 1): the engine's, read by the fuel-flow
// smoothing; the engine pages keep the peaks (engine_pages/page.h).
extern int32_t G_egtPeakDetect;
// Every instrument table, the engine configuration and the engine monitor's
// state back to their start, as at load (tests; the engine pages' state is
// ResetEnginePagesState, engine_pages/page.h).
void ResetEngineState();
// Capacity in tenths of a gallon of tanks 1 and 2 together, and of tanks 3
// and 4 (the MAX limits of the TANK instruments), saturated.
int32_t GetMainTanksSize();
int32_t GetAuxTanksSize();
