// Placeholders for the serial devices and navigation sources until they are built.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "devices/bio.h"
#include "devices/protocols.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "setup/calpage_table.h"
#include "setup/setup_pages.h"

// CO and blood-oxygen monitor: no device yet; the framer drops what arrives.
int32_t G_bioPresent = 0;
int32_t G_BioSource = 2;  // the other display's data until a port has a monitor
void FrameBioMsg(int32_t port) { SerialFlushRx(port); }
void ParseBioMsg(uint8_t*, int32_t, int32_t) {}
void BioPortSetup() {
    G_bioPresent = 1;
    G_BioSource = 1;
}
void CheckBioAlerts() {}

// CO monitor: the record and the hold count of data from the other display.
BIO_RECORD G_Bio;
int32_t G_BioRemoteHold = 0;

// ARINC adapter software loads: a stand-in below the files menu that draws its
// title and goes back to the files menu on RETURN.
void ArincUpgradePage(int32_t y, int32_t page) {
    PendingCalPage(page == kCalPageArincTcasUpgrade ? "Upgrade ARINC TCAS software" : "Upgrade ARINC software", y);
}
