// Placeholders of the engine monitor's parts not built yet: trims and flap,
// and their set-up pages.
#include <cstring>

#include "engine/calibration.h"
#include "engine/instruments.h"
#include "engine/page.h"
#include "ui/screen.h"
#include "devices/serial.h"
#include "engine/config_pages.h"
#include "setup/setup_pages.h"

int32_t G_trimFlapShow = 0;

// Parts of the engine page owned by the trim and flap work: they draw
// nothing yet.
void PlaceTrimGauges() {}
void PlaceFlapGauge() {}
void DrawFlapGauge() {}
void DrawTrimGauges() {}

void ResetPendingEngineState() {
    G_trimFlapShow = 0;
    G_egtPeakDetect = 0;
    G_egtPeak = {};
    memset(G_egtPeakCyl, 0, sizeof G_egtPeakCyl);
    memset(&G_egtGraphRect, 0, sizeof G_egtGraphRect);
    ClearGaugeStates();
    G_engineTextHook = nullptr;
}

// Engine set-up pages: stand-ins that paint their area, draw their title and
// go back to the menu on RETURN.
void ConfigFlapPage() { PendingCalPage("Configure Flap Position"); }
