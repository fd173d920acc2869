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
// Version texts: nothing known yet (the start-up log prints empty texts).
char G_versionText[kVersionTexts][80] = {};
void InitVersionInfo() {}
void LoadChecklistFile() {}
void LoadAircraftFile() {}
void LoadMaintFile() {}

// Aircraft data stores and writers: nothing loaded, nothing written.
WB_CONFIG G_wbConfig = {};
WB_STATION G_wbStations[kWbStations] = {};
int32_t G_wbStationCount = 0;
MAINT_ITEM G_maintItems[kMaintItems] = {};
int32_t G_maintCount = 0;
char G_checklists[kChecklists][kChecklistStrings][kAircraftText] = {};
void WriteAircraftFile() {}
int32_t WriteMaintFile() { return -1; }
void LoadAircraftPicture() {}

// CHECK sub-pages not built yet: they draw nothing and take no key.
int32_t G_checkRowBars[12] = {};
void BuildCheckStatic() {}
void ChecklistPageDraw() {}
int32_t G_maintSel = 0;
MAINT_NOTICE G_maintNotice = {};
void MaintenancePage(int32_t) {}
void AboutPage() {}

// CHECK screen: the first checklist page; the region shows its frame and, on
// the checklist pages, the flap and trim indicators.
int32_t G_checkPage = 0;
// The CHECK screen's static handles, set by the frame builders.
int32_t G_checkHandles[kCheckHandles] = {};
namespace {
constexpr int kFltPlanHandle = 16;  // the flight-plan page's frame group
// A group is shown by skipping its jump.
void ShowGroup(int index, bool shown) {
    if (G_checkHandles[index] > 0) ChangeSkip(&G_drawList2, G_checkHandles[index], shown ? 0 : 1);
}
}  // namespace
int32_t G_dataCopyMinutes = 0;
// The flap and trim indicators are placed for the CHECK corner first.
void BuildCheckScreen() {
    if (!G_checkRegion.active) return;
    PlaceFlapGauge();
    PlaceTrimGauges();
    DrawRegionFrame(&G_checkRegion);
    G_checkHandles[kFltPlanHandle] = FltPlanPageBuild();
}
// The checklist pages (0 to 19) show the flap and trim positions; the FADEC
// status page is built.
void CheckScreenDraw() {
    ShowGroup(kFltPlanHandle, G_checkPage == kCheckPageFlightPlan);
    if (G_checkPage == kCheckPageFlightPlan) FltPlanPageDraw(0);
    if (G_checkPage == kCheckPageFadec) DrawFadecStatusPage();
    if (G_checkPage < 0 || G_checkPage > 19) return;
    if (G_modules[MOD_ENG].hwMode != OFFLINE) {
        DrawFlapGauge();
        DrawTrimGauges();
    }
}
// CHECK screen keys: the entry rebuilds the layout; the flight-plan page takes
// its keys and FLT PLAN opens it; the other pages act on nothing yet.
void CheckScreenKey(int32_t event) {
    NotePendingCall("CheckScreenKey %d", event);
    if (event == -999) InitScreenConfig();
    if (G_checkPage == kCheckPageFlightPlan) {
        FltPlanPageDraw(event);
        return;
    }
    if (G_checkPage >= 0 && G_checkPage <= 19 && event == 3) {
        UpdateKnobMasks();
        InitScreenConfig();
        G_checkPage = kCheckPageFlightPlan;
        G_menuPath = 53;
        G_Nav.fltPlan.activePlan = G_Nav.crsSel;
        FltPlanMarkChanged(G_Nav.fltPlan.activePlan);
        RequestSoftkeyUpdate();
        FltPlanPageDraw(0);
    }
}
// Before the engine runs the first checklist, below 1500 RPM the second, else
// the cruise list.
void SelectChecklistByRpm() {
    const int32_t rpm = G_instValue[RPM].value;  // tenths of RPM
    G_checkPage = rpm == 0 ? 0 : rpm < 15000 ? 2 : 5;
}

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
void AutoCalPage(int32_t, int32_t, int32_t y) { PendingCalPage("Airdata Auto-Calibration", y); }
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
    G_checkPage = 0;
    G_dataCopyMinutes = 0;
}
