// What the rest of the program uses of the autopilot.
#pragma once
#include <cstdint>

#include "core/numeric.h"

// Writes the autopilot defaults (modes, speed limits, gains) into the settings record.
void ApSetDefaults();


// One controller's terms. Every caller flies the P term only; the integrator
// and the D term are kept in the record and reach no output.
struct AP_PID {
    uint32_t tick;  // tick of the last step
    float output;   // output of the last step (the P term)
    float integ;    // integrator
    float iMin, iMax;
    float kP, kI, kD;
    float pTerm, dTerm, iTerm;
};
// One step: P term error x kP (returned), integrator moved by integInput x kI
// within iMin..iMax, D term rate x kD.
float ApPidStep(AP_PID* pid, float error, float integInput, float rate);

// The lateral controller. Directions in tenths of a degree, bank in hundredths.
struct AP_LATERAL {
    uint32_t reserved0;
    AP_PID pid;          // roll controller (AP_LAT_* gains)
    int32_t error;       // input of the roll controller, -600..600
    int32_t track;       // ground track, or the heading when no track is known
    int32_t heading;     // current heading
    int32_t course;      // course to fly from the CDI source (heading bug x 10 when none)
    int32_t hdgBugX10;   // heading bug in tenths
    int32_t deviation;   // lateral deviation of the CDI source, -100..100 % of full scale
    int32_t yawRate;     // tenths of a degree per second
    int32_t bankMax, bankMin;  // roll command limits
    int32_t roll;        // current bank
    int32_t rollCmd;     // the roll command (output)
    float locGain, vorGain, gpsGain;  // intercept gains of the deviation by source kind
    uint8_t state;       // 0 off, 1 heading, 2 nav
    uint8_t engaged;
    uint8_t navActive;
    uint8_t reserved1;
    uint32_t navTick;    // tick the nav state was entered
    uint8_t navKind;     // 1 GPS, 2 NAV source being tracked
    uint8_t rollSteerOn; // the GPS roll-steering command is being flown
    uint8_t reserved2[2];
    int32_t rollSteerAvail;   // a source offers a roll-steering command
    int32_t rollSteer;        // its command, hundredths of a degree
    uint32_t rollSteerWord;   // and its word
    int32_t ref;         // direction the error is measured from
    int32_t target;      // direction to fly
    int32_t intercept;   // offset added to target, -600..600
    uint8_t reserved3;
    uint8_t latBusy;     // 1 while an input update runs
    uint8_t reserved4[2];
    uint32_t latModeTick;     // tick of the last lateral mode request
    uint8_t latModeFollow;    // the lateral mode the guidance follows
    uint8_t reserved5;
    uint32_t reserved6;
    int32_t hdgErrMean;       // mean heading error
    MEAN_FILTER hdgErrFilter; // 200 samples
    int32_t posLat, posLon;   // present position, degrees x 2^18
    uint32_t reserved7[4];
};

// The vertical controller. Altitudes in feet, vertical speeds in ft/min,
// pitch in hundredths of a degree.
struct AP_VERTICAL {
    uint32_t reserved0;
    AP_PID altPid, vsPid, gpPid;  // AP_ALTHOLD_*, AP_VSHOLD_*, AP_APROACH_* gains
    float gsGain;                 // AP_APROACH_DGAIN x 0.001
    float vsDemand;
    float vsCmd;                  // the vertical-speed command
    float vsDemandRaw;
    float vsCmdRaw;
    LOW_PASS vsLowPass;           // output: the filtered command, 10 x ft/min
    AP_PID pitchPid;              // AP_PITCH_* gains
    float vsErr;
    float pitchTarget;
    int32_t pitchCmd;             // -1500..2000
    int32_t reserved1;
    float pitchMax, pitchMin, pitchHi, pitchLo;
    uint32_t reserved2[2];
    int32_t altitude;
    int32_t altBugCopy;
    int32_t minsCopy;
    int32_t vnavAlt;
    int32_t altErr;               // altitude bug - altitude
    int32_t minsErr;              // minimums - altitude
    int32_t vnavDev;
    int32_t vs;
    int32_t vsMean;
    MEAN_FILTER vsFilter;         // 500 samples
    int32_t vsLimit;              // working vertical-speed limit
    int32_t vsAllowed;            // signed allowance
    int32_t descentRate;          // 3-degree path at the present speed, negative
    int32_t reserved3;
    int32_t vsVnav;
    int32_t gs;                   // ground speed, tenths of a knot
    int32_t gsMean;
    MEAN_FILTER gsFilter;         // 100 samples
    uint32_t reserved4[2];
    int32_t curPitch;
    int32_t pitchRate;            // tenths of a degree per second
    int32_t vdev;                 // -100..100 %
    int32_t ias;                  // whole knots
    uint8_t state;                // 0 off, 4 altitude hold, 5 glide path, 7 flight-plan path
    uint8_t reserved5;
    uint8_t navKind;              // 1 GPS, 2 NAV
    uint8_t vertEngaged;
    uint8_t gpActive;
    uint8_t minsCapture;          // levelling off at the minimums
    uint8_t reserved6[2];
    uint32_t minsTick;
    uint32_t gpTick;
    uint32_t reserved7;
    // 1 while a GPS glide path is captured; the ARINC output and the flight
    // plans' vertical navigation read it.
    uint8_t gpCaptured;
    uint8_t reserved8;
    uint8_t vertBusy;
    uint8_t reserved9;
    uint32_t limitTick;           // last step of the vsLimit ramp
    uint32_t reserved10;
    uint32_t modeChangeTick;      // tick of the last mode request of either axis
    uint8_t vertModeFollow;       // the vertical mode the guidance follows
};

// The autopilot's run-time record: the controllers, then the serial autopilot
// link as last reported (by the link itself or by the other display).
struct AUTOPILOT {
    uint8_t present;  // an autopilot is in use: the autopilot task runs the steps
    uint8_t reserved0[3];
    AP_LATERAL lat;
    AP_VERTICAL vert;
    uint32_t reserved1[4];
    int32_t apPort;        // serial port 0..4 of the autopilot, 5 none
    int32_t apEngaged;     // 0 disengaged, 1 or 2 engaged
    int32_t apTrim;        // 1 up, -1 down, 0 none
    uint32_t apMsgTick;    // last status sentence (or state from the other display)
    int32_t apLinkAlive;   // 1 after a sentence, 0 after the disconnect warning
    int32_t apDataFlag;    // likewise
    uint32_t apEventTick;  // last engage event sent or request forwarded
};
extern AUTOPILOT G_Autopilot;
// A controller by its number in the stored gains: 0 lateral, 1 altitude hold,
// 2 vertical-speed hold, 3 approach, 4 pitch (nullptr for others).
AP_PID* ApControllerPid(int32_t controller);
// Takes one controller's stored gain words as they stand (x 0.001, the
// integrator limits +-the range word); the lateral one also gives locGain, the
// approach one gsGain.
void ApApplyGains(int32_t controller);
// The record as at load: zero, no autopilot port.
void ResetAutopilotState();

// What the substitute attitude of the GPS-instruments mode takes from the
// lateral controller: a copy of its terms (stepped in place of the
// autopilot's own), the bank limits and the roll command (hundredths of a
// degree).
struct AP_BANK_INPUTS {
    AP_PID pid;
    int32_t bankMin, bankMax;
    int32_t rollCmd;
};
void GetApBankInputs(AP_BANK_INPUTS* out);

// Start-up: range-checks the stored autopilot settings and takes the gains.
void ApLoadSettings();
// Attitude and air data into the autopilot (every 1638 ticks).
void ApAttitudeUpdate();
// Navigation inputs, then the guidance passes.
void ApNavUpdate();
// The passes the input updates run after taking their inputs: the lateral
// guidance and the vertical mode logic; and the requests of the controllers'
// internal states.
void ApLateralGuidance(AP_LATERAL* lat);
void ApVerticalLogic(AP_VERTICAL* vert);
void ApSetLateralState(AP_LATERAL* lat, int32_t request);
void ApSetVerticalState(AP_VERTICAL* vert, int32_t request);
// Mode names by mode number (log lines).
extern const char G_apModeNames[8][16];
// Vertical guidance and the roll command (every 1638 ticks).
void ApVerticalStep();
void ApRollCommand();
// Modes: lateral 0 OFFLINE, 1 HDGBUG, 2 HNAV, 3 HARM; vertical 0, 4 ALTBUG,
// 5 VNAV, 6 VARM, 7 VFPL. setFlag 1 sets, 0 steps.
void SetApLateralMode(int32_t mode, int32_t setFlag);
void SetApVerticalMode(int32_t mode, int32_t setFlag);
// The serial autopilot link (device kind 31).
// 1 when a serial port is configured as the autopilot. The port is looked up
// once after each re-scan request (start, and the port set-up) and kept in
// apPort (5 none).
int TruTrakFindPort();
// Asks for the look-up at the next TruTrakFindPort (the port set-up).
void TruTrakRequestRescan();
// The link watchdog (once a second): the disconnect warning after 10 s
// without a status sentence in the NORMAL mode, and the status events.
void TruTrakWatchdog();
// The status sentence's fields after its name (six expected, 20 bytes each).
void ParsePtfsa(const char (*fields)[20], int32_t count);
// The link's own state (re-scan request, sounds, error lines) as at load.
void ResetTruTrakLinkState();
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

// The YES actions of the one-key autopilot-mode prompts of the arrow keys
// (vertical VARM and ALTBUG, lateral HARM and HDGBUG): the mode set, its bug
// turned on, saved, sent (event 37), the softkeys rebuilt, the key taken.
void ApConfirmVarm(const int32_t* args, int32_t count);
void ApConfirmAltHold(const int32_t* args, int32_t count);
void ApConfirmHarm(const int32_t* args, int32_t count);
void ApConfirmHdg(const int32_t* args, int32_t count);
// Engage (any non-zero state) or disengage (0) request to the autopilot: to
// every autopilot port, or without one to the display that has it.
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
// present, named source record after index up to record 4, without wrapping
// (4 when none; after 4 the search starts at 0).
int32_t NextCrsSource(int32_t index, int32_t keep);
int32_t NextBrgSource(int32_t index, int32_t keep);
// The next record 0..3 after index (round) that is a present GNAV, GPS or
// INTFP source; index when none.
int32_t NextGpsSource(int32_t index);
// The GPS number 1..3 of a source record by its name, 0 for others.
int32_t GetGpsSourceNumber(int32_t index);
// Apply crsSel (the CDI flags and their copy, the CRS knob) and brgSel of
// G_Nav; a selection outside 0..4 becomes 4 (none). The caller saves.
void ApplyCrsSel();
void ApplyBrgSel();
// The next course-deviation mode of a source record (0 OFF, 1 GPS, 2 NAV, 3 AUTO).
struct NAV_SOURCE;
int32_t GetSourceClass(const NAV_SOURCE* source);
// A bug becomes the present value, saved and sent.
void SyncHdgBug();
void SyncAltBug();
void SyncMinsBug();
void SyncSpdBug();
// The heading bug (whole degrees 0..359) of a heading in tenths.
int32_t ApHeadingBugOf(int32_t headingTenths);
// Altitude rounded to 100 ft, or in metric units to 20 m given back in feet;
// the stepped form for the other bug steps.
int32_t RoundAltitude(int32_t feet);
int32_t RoundAltitudeStep(int32_t feet, int32_t feetStep, int32_t metreStep);
