// The attitude record and the evaluated AHRS state.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
// 66 bytes, also the payload of display-link item 2.
struct AHRS_DATA {
    int32_t kind;        // source that wrote the record
    int32_t roll;        // tenths of a degree
    int32_t pitch;       // hundredths of a degree
    int32_t heading;     // tenths of a degree
    int32_t reserved;
    int32_t rollRate;
    int32_t pitchRate;
    int32_t yawRate;
    int32_t accX;
    int32_t accY;
    int32_t accZ;
    int32_t prevStatus;
    int32_t status;
    int32_t slip;
    int32_t loadFactor;  // hundredths of g
    int32_t validCount;
    uint16_t alignProgress;
};
#pragma pack(pop)
static_assert(sizeof(AHRS_DATA) == 66, "AHRS_DATA is 66 bytes");

struct AHRS_STATUS {
    int32_t aidingOn;
    uint8_t annunciation;
    int32_t annColor;
    uint8_t magAnn;
    int32_t hdgColor;
    int32_t xcheckOn;
    int32_t powerOff;
    uint32_t powerOffTime;
    int32_t vnAidState;
};

extern AHRS_DATA G_Ahrs;
// The clock's second step: counts alignProgress while this display does not
// receive the attitude from another one.
void AhrsAlignSecond();
extern AHRS_STATUS G_AhrsStatus;
extern int32_t G_AhrsModel;  // AHRS model 0..5 (SYSTEM key AHRS_TYPE)
extern int32_t G_AhrsPort;
// The attitude records, model, port and alignment step as at load (tests).
void ResetAhrsState();

// Substitute attitudes of the demonstration modes (every 1638 ticks).
void CalcGpsAttitude();
void SetSimAttitude();
// Counts the attitude validity down and sets the annunciations.
void UpdateAhrsStatus();
// Non-zero when the aiding status may be reported to the AHRS.
int CheckAhrsAidingReport();
// The periodic aiding output to the AHRS on a port.
void SendAhrsAiding(int32_t port);
// The magnetometer alignment page (page 17), every frame.
void AhrsMagAlignPage();
// The step of the magnetometer alignment pages (page 17).
extern int32_t G_MagAlignStep;
// Switches the attitude sensor's power off (it comes on again later) and
// flushes the receive ring of the port.
void DisableAhrsPower(int32_t port);
// Sends the reset command to the VectorNav sensor on the port.
void SendVnReset(int32_t port);

// Framers and parsers of the serial AHRS units, installed by the port set-up.
// The 'UU'-packet framer dispatches its packets itself.
void FrameAhrs525Msg(int32_t port);
void FrameDynonMsg(int32_t port);
void ParseDynonMsg(uint8_t* msg, int32_t length, int32_t port);
void FrameVnMsg(int32_t port);
void ParseVnMsg(uint8_t* msg, int32_t length, int32_t port);
void FrameAhrs500Msg(int32_t port);
void ParseAhrs500Msg(uint8_t* msg, int32_t length, int32_t port);
// The other display's attitude (link item 2 from a display that is not the
// source), corrected with that display's mounting offsets, G_AhrsRemoteCfg: a
// 132-byte image of the attitude settings block of the settings record with
// only the offsets and the G-meter extremes filled.
extern AHRS_DATA G_AhrsRemote;
constexpr int kAhrsCfgBlockSize = 132;
constexpr int kAhrsCfgPitchAdj = 0, kAhrsCfgHeadingAdj = 4, kAhrsCfgRollAdj = 36, kAhrsCfgGMax = 44,
              kAhrsCfgGMin = 48;
extern uint8_t G_AhrsRemoteCfg[kAhrsCfgBlockSize];
// Applies the mounting offsets of a settings block (132 bytes) to an attitude record.
void ApplyAhrsOffsets(AHRS_DATA* ahrs, const uint8_t* cfgBlock);
