// The autopilot's run-time record (controllers, serial link state), the port
// of its control head, and the requests that the layers below the autopilot
// leave for it. Written by the autopilot (autopilot/); read by the ARINC
// output, the flight plans' vertical navigation and the substitute attitude.
#pragma once
#include <cstdint>

#include "core/numeric.h"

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

// The control head's serial port (-1 none): set by the port set-up, cleared by
// the head's reset.
extern int32_t G_qxcuPort;

// What the layers below the autopilot ask of it. Each request is left here by
// its sender and taken, and cleared, by the autopilot on a step of its own.
struct AP_REQUESTS {
    // The map navigation's restart of its route (GPS-instruments mode): the
    // lateral and vertical modes to set, as the pilot's requests with the set
    // flag. Taken in the navigation task right after the map navigation's
    // step, before anything reads the modes.
    uint8_t modesAsked;
    uint8_t latMode, vertMode;
    // A new CDI source: the control head is told the autopilot modes. Taken
    // at the start of the system task's pass, before the serial framers, so
    // ahead of the answers to the head's commands.
    uint8_t headModesAsked;
};
extern AP_REQUESTS G_apRequests;
