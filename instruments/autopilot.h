// What the rest of the program uses of the autopilot.
#pragma once
#include <cstdint>

// Writes the autopilot defaults (modes, speed limits, gains) into the settings record.
void ApSetDefaults();


// The autopilot run-time record: the fields the core touches.
struct AUTOPILOT_STATE {
    uint8_t present;      // 1 when the attitude module is installed
    int32_t engaged;      // autopilot link: 0 disengaged, 1 and 2 engaged
    int32_t vertState;    // internal vertical state (kApVertStateAltHold: altitude hold)
    int32_t altitude;     // its copy of the current altitude, feet
    float altHoldTarget;  // altitude-hold target, feet
    int32_t vsLimit;      // working vertical-speed limit, ft/min
    float gains[20];      // the apGains words x 0.001, by controller and term
    float locTerm;        // lateral localiser term: lateral D word x 0.001 x 4.5
    // 1 while the autopilot holds a captured vertical path; the flight plans'
    // vertical navigation reads it. Stays 0 until the autopilot's vertical
    // modes are built.
    uint8_t vertCapture;
};
constexpr int32_t kApVertStateAltHold = 4;
extern AUTOPILOT_STATE G_Autopilot;

// What the substitute attitude of the GPS-instruments mode takes from the
// lateral controller: its proportional gain, the bank limits and the roll
// command (hundredths of a degree).
struct AP_BANK_INPUTS {
    float kP;
    int32_t bankMin, bankMax;
    int32_t rollCmd;
};
void GetApBankInputs(AP_BANK_INPUTS* out);

// Start-up: range-checks the stored autopilot settings and takes the gains.
void ApLoadSettings();
// Attitude and air data into the autopilot (every 1638 ticks).
void ApAttitudeUpdate();
// Navigation inputs and lateral guidance.
void ApNavUpdate();
// Vertical guidance and the roll command (every 1638 ticks).
void ApVerticalStep();
void ApRollCommand();
// Modes: lateral 0 OFFLINE, 1 HDGBUG, 2 HNAV, 3 HARM; vertical 0, 4 ALTBUG,
// 5 VNAV, 6 VARM, 7 VFPL. setFlag 1 sets, 0 steps.
void SetApLateralMode(int32_t mode, int32_t setFlag);
void SetApVerticalMode(int32_t mode, int32_t setFlag);
// 1 when a serial port is configured as the autopilot (device kind 31).
int TruTrakFindPort();
// The autopilot link watchdog (once a second).
void TruTrakWatchdog();
// The control head: its port (-1 none) and its keep-alive (once a second).
extern int32_t G_qxcuPort;
// The autopilot record, no control head and the flight-path marker as at load (tests).
void ResetInstrumentState();
void QXCU_KeepAlive(int32_t port);
// The control head's framer and parser, and its full state sent once at start.
void QXCU_FrameMsg(int32_t port);
void QXCU_ParseMsg(uint8_t* msg, int32_t length, int32_t port);
void QXCU_PortInit();
// Parser of the autopilot's sentences (device kind 31).
void ParseTruTrakMsg(uint8_t* msg, int32_t length, int32_t port);
// The primary display's answers to a synchronisation request.
void SendAllBugs();
void SendNavSelections();

// The YES actions of the one-key autopilot-mode prompts of the arrow keys:
// vertical ALTBUG, vertical VARM, lateral HDGBUG, lateral HARM.
void ApConfirmVertAlt(const int32_t* args, int32_t count);
void ApConfirmVertArm(const int32_t* args, int32_t count);
void ApConfirmLatHdg(const int32_t* args, int32_t count);
void ApConfirmLatArm(const int32_t* args, int32_t count);
// Engage (2) or disengage (0) request to the autopilot.
void TruTrakRequestEngage(int32_t state);
// The current value (or the modes) to the control head.
void QXCU_SendBaro();
void QXCU_SendDim();
void QXCU_SendCourse();
void QXCU_SendHdgBug();
void QXCU_SendAltBug();
void QXCU_SendVsBug();
void QXCU_SendModes();
// Source selection: with keep non-zero index itself, otherwise the next
// present source record after index (4 when none).
int32_t NextCrsSource(int32_t index, int32_t keep);
int32_t NextBrgSource(int32_t index, int32_t keep);
// The next source record after index that is a GNAV, GPS or INTFP source; index
// when none (the flag has no effect).
int32_t NextGpsSource(int32_t index, int32_t flag);
// Apply crsSel and brgSel of G_Nav.
void ApplyCrsSel();
void ApplyBrgSel();
// The next course-deviation mode of a source record (0 OFF, 1 GPS, 2 NAV, 3 AUTO).
struct NAV_SOURCE;
int32_t GetSourceClass(const NAV_SOURCE* source);
// A bug becomes the present value.
void SyncHdgBug();
void SyncAltBug();
void SyncMinsBug();
void SyncSpdBug();

// The autopilot link as the display link sees it: trim state, link-alive word,
// the tick of the last message about it and of the last engage event sent.
struct AP_LINK {
    int32_t trim;
    int32_t alive;
    uint32_t lastMsgTick;
    uint32_t lastEngageEventTick;
};
extern AP_LINK G_apLink;
