// Placeholders for the set-up mode and the aircraft-data pages until they are built.
#include "setup/setup.h"
#include "setup/aircraft_data.h"
#include "setup/check_pages.h"
#include "setup/config_pages.h"
#include "core/pending_calls.h"
#include "core/netlink.h"
#include "engine/instruments.h"
#include "devices/navdata.h"
#include "engine/page.h"
#include "grl2/lists.h"
#include "map/fltplan.h"
#include "map/fltplan_page.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/router.h"
#include "setup/calmenu.h"
#include "setup/setup_pages.h"
#include "ui/screen.h"

int32_t G_enterCal = 0;
int32_t G_calPage = 0;

// Set-up pages of this folder not built yet: each a stand-in that paints its
// area, draws its title and goes back on RETURN.
void AircraftInfoPage() { PendingCalPage("Aircraft Information"); }
void TransferFilesPage() { PendingCalPage("Transfer Files TO/FROM SD Card"); }
void DiagnosticsMenu(int32_t takeKeys) {
    if (takeKeys != 0) {
        PendingCalPage("Perform Diagnostics Tests");
        return;
    }
    CalPageArea(250.0f, 25.0f);
    CalPageTitle("Perform Diagnostics Tests");
}
void LoopBackTestPage(int32_t, int32_t, int32_t y) { PendingCalPage("Serial Port Loop Back Test", y); }
void ArincTestPage(int32_t, int32_t y, int32_t mode) {
    PendingCalPage(mode == 0 ? "ARINC VOR Test" : "ARINC GPS Test", y);
}
void BatteryTestPage(int32_t y) { PendingCalPage("Battery Test", y); }
void NavPanelTestPage(int32_t, int32_t y) { PendingCalPage("NAV Panel Test", y); }

void ResetSetupState() {
    G_enterCal = 0;
    G_calPage = 0;
    ResetCalMenuState();
    ResetSvnConfigState();
    ResetInputsConfigState();
    ResetAdminPageState();
    ResetSensorPageState();
    ResetFilesPageState();
    ResetAutoCalState();
    G_checkPage = 0;
    G_dataCopyMinutes = 0;
    G_maintSel = 0;
    G_maintNotice = {};
    G_wbSel = 2;
    G_wbCfgSel = 2;
    G_wbCfgField = 1;
}
