// What the rest of the program uses of the autopilot.
#pragma once
#include <cstdint>

#include "mapdata/source_select.h"
#include "records/autopilot.h"

// A controller by its number in the stored gains: 0 lateral, 1 altitude hold,
// 2 vertical-speed hold, 3 approach, 4 pitch (nullptr for others).
AP_PID* ApControllerPid(int32_t controller);
// Takes one controller's stored gain words as they stand (x 0.001, the
// integrator limits +-the range word); the lateral one also gives locGain, the
// approach one gsGain.
void ApApplyGains(int32_t controller);
// The record as at load: zero, no autopilot port, no request pending.
void ResetAutopilotState();
// The autopilot's part of the hooks below it (start): its serial kinds in the
// port set-up's table (RegisterAutopilotSerialKinds) and the YES action of the
// autopilot-mode prompt (SetApModesAction) in the toolkit's prompt table.
void InstallAutopilotHooks();

// Start-up: range-checks the stored autopilot settings and takes the gains.
void ApLoadSettings();
// Attitude and air data into the autopilot: from the AHRS task every 1638
// ticks and from the AHRS500 and 'UU' drivers after each accepted packet.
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
// Sets the modes the map navigation asked for in G_apRequests, if it asked
// (the navigation task, right after the map navigation).
void ApTakeModeRequest();
// Tells the control head the autopilot modes as they stand, if a new CDI
// source asked for them in G_apRequests (the system task, before the serial
// framers).
void ApTakeHeadRequest();
// The YES action of " CHANGE AP MODE? " (the lateral and vertical modes, each
// with the set flag): the modes set, the control head told, the change sent to
// the other displays.
void SetApModesAction(const int32_t* args, int32_t count);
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
// The control head's keep-alive (once a second).
void QXCU_KeepAlive(int32_t port);
// The control head's framer and parser, and its full state sent once at start.
void QXCU_FrameMsg(int32_t port);
void QXCU_ParseMsg(uint8_t* msg, int32_t length, int32_t port);
void QXCU_PortInit();
// Parser of the autopilot's sentences (device kind 31).
void ParseTruTrakMsg(uint8_t* msg, int32_t length, int32_t port);
// Fills the port set-up's entries of the control head (kind 27, its state
// sent once every port is set up) and the autopilot link (kind 31).
void RegisterAutopilotSerialKinds();
// The primary display's answers to a synchronisation request (the selections:
// SendNavSelections, devices/navdata.h).
void SendAllBugs();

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
// The next record 0..3 after index (round) that is a present GNAV, GPS or
// INTFP source; index when none.
int32_t NextGpsSource(int32_t index);
// The GPS number 1..3 of a source record by its name, 0 for others.
int32_t GetGpsSourceNumber(int32_t index);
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
