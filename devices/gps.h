// GPS helpers and NMEA 0183 output.
//
// Helpers: the choice of a usable GPS source, the own-ship jump filter
// (FilterGpsJump, declared with the navigation record in devices/navdata.h),
// degrees/minutes/seconds of a position, the NMEA position text, the current
// leg of the flight plan and a generator of test sentences for the log.
//
// Output: the sentence builders read the flight-data snapshot G_FlightData;
// each writes into a 182-byte buffer, adds the checksum after the '*' and CR
// LF, and returns the length (CR LF counted). The autopilot port (kind 31)
// gets RMC every 0.2 s; the others are offered for the peers that need them.
//
// Positions are pairs of int32, latitude first, in 2^-18 degree.
#pragma once
#include <cstddef>
#include <cstdint>

#include "devices/navdata.h"

constexpr int kNmeaOutSize = 182;

// ---- GPS helpers ----

// The first navigation source from index (0..2, anything else counts as 0),
// cycling 0, 1, 2, whose GPS part is valid and has integrity (gpsFlags bits
// 0 and 12); the (normalised) index when none has.
int32_t GetValidGpsSource(int32_t index);
// The jump filter back to its first call (tests).
void ResetGpsJumpFilter();

struct DMS_POSITION {
    int32_t lat, lon;        // the position converted
    float latDeg, lonDeg;    // degrees, rounded to 5 decimals
    char latHemi;            // 'N' or 'S'
    int32_t latD;
    float latM, latS;
    char lonHemi;            // 'E' or 'W'
    int32_t lonD;
    float lonM, lonS;
};
// Converts a position; a null position clears the module's own record and
// returns it, a null result fills that own record.
DMS_POSITION* LatLonToDms(const int32_t* position, DMS_POSITION* result);
// "ddmm.mmmmm,N,dddmm.mmmmm,E" (minutes truncated to five decimals); the
// latitude is held to 90 degrees and the longitude to 180, so that no field
// grows. Returns the length written (snprintf's).
int FormatNmeaLatLon(const int32_t* position, char* text, size_t size);

// The waypoint of the current leg of the plan that the vertical navigation
// follows (G_Nav.fltPlan.activePlan); null when there is no such plan.
FLT_PLAN_WP* FltPlanLegWpt();
// 1 when that plan is valid, has waypoints, its current leg is 1..count-1 and
// the vertical target is set; else 0.
int32_t FltPlanLegActive();

// Writes three scenarios (approach, terminal, en route) of 21 steps each to
// the system log, each step an RMC, an RMB and a BOD sentence with their
// checksums. Not called in normal operation.
void LogNmeaTestSentences();
// The cross-track errors of the test sentences, hundredths of a nautical mile.
constexpr int kNmeaTestSteps = 21;
extern const int16_t G_nmeaTestXtk[3 * kNmeaTestSteps];

// ---- NMEA output ----

// Writes the XOR of the characters after the '$' up to the first '*' (or
// length) as two upper-case hexadecimal characters directly after the '*';
// the buffer must hold them. Returns the checksum; 0 and nothing written
// unless the sentence starts with '$'.
uint8_t CalcNmeaCrc(char* sentence, int32_t length);

// Builders: the sentence into out (at least kNmeaOutSize bytes), its length.
int32_t BuildNmeaRmc(char* out);
int32_t BuildNmeaVtg(char* out);
int32_t BuildNmeaGll(char* out);
int32_t BuildNmeaGsa(char* out);
int32_t BuildNmeaGga(char* out);
int32_t BuildNmeaRmb(char* out);

// Senders: build into the sentence's own buffer and SerialWrite it to port.
void SendNmeaRmc(int32_t port);
void SendNmeaVtg(int32_t port);
void SendNmeaGll(int32_t port);
void SendNmeaGsa(int32_t port);
void SendNmeaGga(int32_t port);
void SendNmeaRmb(int32_t port);
