// The set-up mode's own state (the entry request and the page shown) and the
// reset of every set-up page to its state at program start.
#include "setup/aircraft_data.h"
#include "setup/arinc_test_page.h"
#include "setup/calmenu.h"
#include "setup/check_pages.h"
#include "setup/install_pages.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "setup/transfer_page.h"

void ResetSetupState() {
    G_enterCal = 0;
    G_calPage = 0;
    ResetCalMenuState();
    ResetSvnConfigState();
    ResetInputsConfigState();
    ResetAdminPageState();
    ResetSensorPageState();
    ResetFilesPageState();
    ResetTransferPageState();
    ResetAutoCalState();
    ResetArincTestState();
    ResetDiagnosticsState();
    ResetAircraftInfoState();
    G_checkPage = 0;
    G_dataCopyMinutes = 0;
    G_maintSel = 0;
    G_maintNotice = {};
    G_wbSel = 2;
    G_wbCfgSel = 2;
    G_wbCfgField = 1;
}
