// Placeholders for the serial devices and navigation sources until they are built.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "devices/protocols.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "setup/calpage_table.h"
#include "setup/setup_pages.h"

// ARINC adapter software loads: a stand-in below the files menu that draws its
// title and goes back to the files menu on RETURN.
void ArincUpgradePage(int32_t y, int32_t page) {
    PendingCalPage(page == kCalPageArincTcasUpgrade ? "Upgrade ARINC TCAS software" : "Upgrade ARINC software", y);
}
