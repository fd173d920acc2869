// The navigation sources: set-up, update and time-outs, the source names, the
// selections' actions. The record G_Nav is records/nav.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "records/nav.h"

// Source names by name index (GNAV1 .. INTFP, NONE).
extern const char* const G_NavSrcNames[kNavSrcNameCount];

// The display-link handler of the navigation-source modules: the source
// records (items 14..16), the map's route source (17) and the flight plans
// (29..32).
void NetRxNavSrc(const uint8_t* datagram, int32_t length);
// Clears G_Nav: every source record NONE on no port (start-up).
void ClearNavData();
// G_Nav all zero as at load, the GPS jump filter empty (tests).
void ResetNavState();
// Assigns the navigation sources to ports from the configured device kinds
// (AssignNavSources), then sets each record's active part and the CDI flags.
void InitNavSources();
void AssignNavSources();
// Converts what the parser of the port's device decoded into the record of the
// navigation source the port serves (every 50 ms per source).
void UpdateNavSource(int32_t port);
// The navigation task's time-outs of source record n (0..2), whatever feeds
// it: a valid GPS or NAV part not written for 10 s and a route not written
// for 20 s are cleared, each with its log line naming `number` (the module).
void NavSourceTimeouts(int32_t n, int32_t number);
// Clears each NMEA sentence kind not received for 10 s.
void CheckNmeaTimeouts();
// The update's counters and the simulated GPS back to start (tests).
void ResetNavUpdateState();

// Kind of the selected CDI source: 1 GPS, 2 NAV, 0 none (with the source
// accessors, devices/navsource.h).
int32_t GetCdiSourceKind();
// Sends the NAV course of source row 0..3 to an SL30 receiver on its port.
void SendSl30Course(int32_t row);
// The YES actions of " CHANGE CDI SOURCE? " and " CHANGE MAP SOURCE? ",
// each told to the other displays: SetCdiBrgSource takes the CDI and bearing
// records (a bearing pointer that is off stays off; the internal flight plan
// as CDI source asks to follow it on the map too; a control head is told the
// autopilot modes, through G_apRequests); SetMapSourceAction the map source
// record.
void SetCdiBrgSource(const int32_t* args, int32_t count);
void SetMapSourceAction(const int32_t* args, int32_t count);
// Puts these two in the toolkit's prompt table (G_uiHooks).
void InstallDevicesHooks();
// One selection change (event code and its two words) to the other displays:
// the primary display sends its whole selection (SendNavSelections), any
// other display the one change with its apply word set.
void SendNavSelectionChange(int32_t code, int32_t a0, int32_t a1);
// The primary display's answer to a synchronisation request, and its whole
// selection after a change: the CDI and bearing sources, the map source and
// the autopilot modes.
void SendNavSelections();
// Takes a new own-ship fix (latitude, longitude in 2^-18 degree) and returns
// the fix to use, which follows the new one except across suspicious jumps.
const int32_t* FilterGpsJump(const int32_t* fix);
