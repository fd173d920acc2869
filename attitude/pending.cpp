// Placeholders for the air-data set-up pages until they are built.
#include "attitude/ahrs.h"
#include "attitude/airdata.h"
#include "attitude/vectornav.h"
#include "core/pending_calls.h"
#include "devices/serial.h"
#include "setup/setup_pages.h"

// Air-data set-up pages: stand-ins that paint their area, draw their title and
// go back to the menu on RETURN.
void AltitudeConfigPage() { PendingCalPage("Configure Altitude"); }
void AirspeedConfigPage() { PendingCalPage("Configure Airspeed"); }
void AoaConfigPage() { PendingCalPage("Configure AOA"); }
void OatConfigPage() { PendingCalPage("Configure OAT"); }
