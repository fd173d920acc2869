// The AHRS drivers: settings, model and port, the evaluation, the substitutes
// and the units' framers and parsers. The attitude record and the evaluated
// status are records/ahrs.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "records/ahrs.h"

// Annunciation texts by index, and the second lines of 2 and 3 (else "").
extern const char* const G_ahrsAnnTexts[11];
extern const char* const G_ahrsAnnLine2[11];

#pragma pack(push, 1)
// The AHRS and attitude-display settings, bytes 720..851 of the settings record
// and the payload of display-link item 7.
struct AHRS_CFG {
    int32_t PITCH_ADJ;    // tenths of a degree
    int32_t HEADING_ADJ;  // tenths of a degree
    int32_t AHRS_DEBUG;
    int32_t TARGET_TYPE;
    int32_t ROLL_SCALE_ON;
    int32_t HEADING_ON;
    int32_t unnamed24;
    int32_t AOA_GAUGE_ON;
    int32_t AOA_DECLUTTER_ON;
    int32_t ROLL_ADJ;     // tenths of a degree
    int32_t G_METER_ON;
    int32_t GMETER_MAX;   // hundredths of g
    int32_t GMETER_MIN;
    uint8_t autopilot[80];  // the autopilot block of the settings record
};
#pragma pack(pop)
static_assert(sizeof(AHRS_CFG) == 132, "AHRS_CFG is 132 bytes");
static_assert(offsetof(AHRS_CFG, HEADING_ADJ) == 4 && offsetof(AHRS_CFG, ROLL_ADJ) == 36 &&
              offsetof(AHRS_CFG, GMETER_MAX) == 44 && offsetof(AHRS_CFG, GMETER_MIN) == 48 &&
              offsetof(AHRS_CFG, autopilot) == 52);

// The settings record's block as a copy, and back.
AHRS_CFG GetAhrsCfg();
void PutAhrsCfg(const AHRS_CFG& cfg);

// One second of the clock (the system task's once-per-second step): counts
// alignProgress while this display does not receive the attitude from another
// one.
void AhrsAlignSecond();
extern int32_t G_AhrsModel;  // AHRS model 0..5 (SYSTEM key AHRS_TYPE)
extern int32_t G_AhrsPort;
// The attitude records, model, port, alignment step and the evaluation's
// private state as at load (tests).
void ResetAhrsState();

// Substitute attitudes of the demonstration modes (every 1638 ticks).
void CalcGpsAttitude();
void SetSimAttitude();
// The cross-check against the other display's record: bit 0 mismatch, bit 1
// remote offline, bit 3 older than 30 s, bits 5..7 pitch, roll, heading out.
int32_t CrossCheckAhrs();
// The substitutes' and the cross-check's state as at start (tests).
void ResetAttitudeSubstitutes();
// Counts the attitude validity down and sets the annunciations (every 50 ms).
void UpdateAhrsStatus();
// The annunciation of the evaluation on the flight screens, every frame.
void DrawAhrsAnnunciation();
// 1 when the aiding output to a Crossbow AHRS is expected.
int CheckAhrsAidingReport();
// The periodic aiding output to the AHRS on a port, by AHRS model.
void SendAhrsAiding(int32_t port);
// The step of the magnetometer alignment pages (page 17), shared by the
// wizards of every model; the key router sets 0 when it opens the page.
extern int32_t G_MagAlignStep;
// Switches the attitude sensor's power off (the serial output task switches it
// on again after 0.5 s), invalidates the record at once and flushes the port's
// receive ring; the evaluation shows "PLEASE STANDBY" for the next 10 s.
void DisableAhrsPower(int32_t port);
// The heading watch while the attitude is indeterminate on the ground.
void CheckAhrsHdgDrift();

// Framers and parsers of the serial AHRS units, installed by the port set-up
// (the VectorNav's in attitude/vectornav.h). The 'UU'-packet framer dispatches
// its packets itself.
void FrameAhrs525Msg(int32_t port);
void FrameDynonMsg(int32_t port);
void ParseDynonMsg(uint8_t* msg, int32_t length, int32_t port);
void FrameAhrs500Msg(int32_t port);
void ParseAhrs500Msg(uint8_t* msg, int32_t length, int32_t port);
// Fills the port set-up's entries of the AHRS kinds 1, 28, 35 and 36
// (attitude/serial_kinds.cpp; at start).
void InstallAttitudeHooks();
// The other display's attitude (link item 2 from a display that is not the
// source), corrected with that display's mounting offsets, G_AhrsRemoteCfg: a
// 132-byte image of the attitude settings block of the settings record with
// only the offsets and the G-meter extremes filled.
extern AHRS_DATA G_AhrsRemote;
constexpr int kAhrsCfgBlockSize = 132;
constexpr int kAhrsCfgPitchAdj = 0, kAhrsCfgHeadingAdj = 4, kAhrsCfgRollAdj = 36, kAhrsCfgGMax = 44,
              kAhrsCfgGMin = 48;
extern uint8_t G_AhrsRemoteCfg[kAhrsCfgBlockSize];
// Adds the mounting offsets of a settings block (132 bytes, the layout of
// AHRS_CFG) to an attitude record: roll wrapped into -1800..1799, pitch limited
// to -9000..9000, heading wrapped into 0..3599. Any int32 in the record or the
// block is taken.
void ApplyAhrsOffsets(AHRS_DATA* ahrs, const uint8_t* cfgBlock);
static_assert(sizeof(AHRS_CFG) == kAhrsCfgBlockSize && offsetof(AHRS_CFG, PITCH_ADJ) == kAhrsCfgPitchAdj &&
              offsetof(AHRS_CFG, HEADING_ADJ) == kAhrsCfgHeadingAdj && offsetof(AHRS_CFG, ROLL_ADJ) == kAhrsCfgRollAdj &&
              offsetof(AHRS_CFG, GMETER_MAX) == kAhrsCfgGMax && offsetof(AHRS_CFG, GMETER_MIN) == kAhrsCfgGMin);

// The drivers' parts reached from here (driver placeholders until they exist).
void SendAhrs500Aiding(int32_t port);
void SendUuAiding(int32_t port);
void ResetUuPacketCount();
