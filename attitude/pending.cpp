// Placeholders for the attitude and air-data code until it is built.
#include "attitude/ahrs.h"
#include "attitude/airdata.h"
#include "attitude/vectornav.h"
#include "core/pending_calls.h"
#include "devices/serial.h"
#include "setup/setup_pages.h"

// AHRS drivers: no aiding output, no alignment page, no packet counter yet.

// Angle of attack: not measured yet.
void ApplyAoaCal() {}
void LoadAoaCal() {}
void SampleAoa() {}
void InitAoa() {}

// AOA: not configured.
AOA_CFG G_AoaCfg = {};
AOA_STATE G_AoaState = {};

// AOA calibration: the steps move; nothing is measured or written yet.
void CaptureAoaCal(int32_t operation) {
    NotePendingCall("CaptureAoaCal %d", operation);
    if (operation != 2) return;
    const int32_t step = G_AoaState.calStep;
    if (step == 0 || step == 6)
        G_AoaState.calStep = 1;
    else if (step >= 1 && step <= 3)
        G_AoaState.calStep = step + 1;
    else if (step == 4)
        G_AoaState.calStep = 6;
}

// Serial AHRS units: no driver yet; their framers drop what arrives.

// Air-data set-up pages: stand-ins that paint their area, draw their title and
// go back to the menu on RETURN.
void AltitudeConfigPage() { PendingCalPage("Configure Altitude"); }
void AirspeedConfigPage() { PendingCalPage("Configure Airspeed"); }
void AoaConfigPage() { PendingCalPage("Configure AOA"); }
void OatConfigPage() { PendingCalPage("Configure OAT"); }
