// The air-data sampling and derived values, the air-data configuration and
// calibration files, the angle of attack. The records are records/airdata.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "records/airdata.h"

// ---- Files (cfg/AIRDATA.QXD, cfg/AIRDATA.QXC) ----
// A file of the air data (AOA.QXC among them) that could not be read whole at
// its last load is refused: logged with the file and the line, not applied,
// never written back from that read, and what it feeds shows as failed.
struct AIRDATA_FILES {
    int32_t qxdRefused, qxcRefused, aoaRefused;
};
extern AIRDATA_FILES G_airFiles;
// The pair check of one file: the line of the first fault with its text in
// why, 0 when every pair is good.
using CfgPairsCheck = int32_t (*)(char* why, size_t whySize);
// After readdatabyline of "cfg/<file>": false (the file refused, its line
// logged) when the file is there but holds no pair, is not text, was cut
// inside its last line or is refused by the reader otherwise, or fails `check`
// (may be null). An absent file is no fault.
bool CfgReadWhole(const char* file, CfgPairsCheck check);
// True while this display's AIRDATA.QXD or AIRDATA.QXC is refused: its
// sampling leaves the air data invalid and their values 0 (as on a display
// without air data), the tapes, dials, VSI and OAT show their failure pictures.
bool AirDataFilesRefused();
// True while this display's AOA.QXC is refused: the AOA gauge shows its
// failure picture.
bool AoaCalRefused();
// Whether the air-data instrument ALTITUDE (altitude tape or dial, VSI, AGL),
// AIRSPEED (speed tape or dial) or OAT (its box) is drawn: as AIRDATA.QXD
// enables it, and each of them while that file is refused, so that the pilot
// meets its failure picture rather than an empty place.
bool AirInstrumentShown(int32_t inst);
// Applies the staged AIRDATA.QXD pairs to the air-data instrument limits and
// the airspeed scale.
void ReadAirdataConfig();
// Writes cfg/AIRDATA.QXD from the tables.
bool SaveAirdataConfig();  // false when the file could not be written
// Unit defaults, then cfg/AIRDATA.QXD (marks the air module present when it
// held a pair).
void LoadAirdataConfig();
// Loads AIRDATA.QXC (calibration set 2); the OAT points of a file written for
// the four-times coarser converter are converted once.
void LoadAirdataCal();
// Stages calibration set 2 and writes AIRDATA.QXC.
bool SaveAirdataCal();  // false when the file could not be written
// Applies the staged AOA.QXC pairs to G_AoaCfg (keys in any case; missing
// keys 0) and copies AOA_ENABLE and AOA_AUDIO to the WINGPRES words.
void ApplyAoaCal();
// The word of G_AoaCfg an AOA.QXC key names (any case); null for any other key.
int32_t* AoaCfgWord(const char* key);
// Repairs the 0 kt and 40 kt points of the airspeed curve, once, 6 s after
// start; a restart within the power cycle (non-zero argument) skips it, since
// the aircraft may be moving.
void FixAirspeedCal(int32_t restartArg);

// ---- Start-up and sampling ----
// cfg/AOA.QXC: applied, and the AOA module marked installed, when it held a pair.
void LoadAoaCal();
void InitAirData();
void InitAirdataScaling();
// Once, 6 s after start: the baro setting, restored from the field altitude.
void InitBaro();
// One air-data pass (every 1638 ticks): instruments 0, 1, 2, 3 and 6.
void SampleAirData();
// One air-data instrument: 0 altitude, 1 and 6 temperatures, 2 AOA, 3 airspeed.
// While a file is refused it writes the instrument's value, its valid flag and
// its fields of G_AirData (and of the AOA state) as a display without air data
// holds them: 0 and not valid.
void SampleAirdataChannel(int32_t inst);
// The live value of an instrument for the set-up pages and the calibration
// sentences: its value in G_instValue, and, while this display's AIRDATA file
// is refused (no record takes one), what the curve in memory makes of the
// channel's current reading for ALTITUDE, SENSORTEMP, WINGPRES, AIRSPEED and
// OAT, so that the curves can be set up and checked.
int32_t AirLiveValue(int32_t inst);
void SampleAltitude();
void SampleAirspeed();
// Clears the vertical-speed history and its mean; the next altitude sampled
// starts the history again (a steady altitude, no climb).
void ClearVsHistory();
// Settles the filters at start.
void PrimeAirData();
// The altitude-encoder sentence of the port's device kind.
void SendAltitudeEncoder(int32_t port);

// ---- Derived values ----
void CalcTrueAirspeed();
void CalcDensityAlt();
void CalcVertSpeed();
// The whole-hundredth baro setting that makes the altitude match a field altitude.
int32_t CalcBaroFromFieldAlt(int32_t fieldAlt);

// 745 / (A/D of the third - A/D of the first airspeed point): the pitot
// pressure normalised to 745 at 40 kt. Not finite when the two are equal.
extern float G_aoaSpeedNorm;
// One AOA sample of the air-data pass: the wing pressure, the set in use, the
// pressure ratio, the segment and the angle.
void SampleAoa();
// The WINGPRES value of a channel-2 reading through its curve.
int32_t WingPressureValue(int32_t raw);
// The pressure ratio of the current readings as the AOA set-up page shows it:
// 0 when channel 3 reads the first airspeed point's A/D value and whenever
// the quotient is no finite number.
int32_t AoaLiveRatio();
// The installation check, last in InitAirData.
void InitAoa();
// Writes cfg/AOA.QXC from G_AoaCfg and posts the result; false when it failed.
bool WriteAoaCal();
// The air data, its scale, the AOA records and the sampling state as at load (tests).
void ResetAirDataState();
// AOA calibration capture from the softkeys: event 2 moves to the next point,
// 3 records the current ratio as that point (or saves the file at step 6).
void CaptureAoaCal(int32_t event);
