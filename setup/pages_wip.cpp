// Stand-ins of the admin, sensor and file pages: each paints its area, draws
// its title and goes back on RETURN.
#include "setup/pages_wip.h"

#include "panel/buttons.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"

void AdminSettingsPage() { PendingCalPage("Configure Admin Settings"); }
void SensorConfigPage(int32_t) { PendingCalPage("Configure Sensor"); }
// The files menu: RETURN on page 36 goes to the admin page, on a page opened
// from it back to 36.
void FilesMenuPage(int32_t keysEnabled) {
    CalPageArea(250.0f, 25.0f);
    CalPageTitle("File Functions");
    if (keysEnabled == 0 || G_keyEvent == 0) return;
    if (G_keyEvent == 1 || G_keyEvent == 17) G_calPage = G_calPage == kCalPageFiles ? kCalPageAdmin : kCalPageFiles;
    G_keyEvent = 0;
}
void InternalFilesPage(int32_t topY) { CalPageTitle("Internal Files", static_cast<float>(topY)); }
