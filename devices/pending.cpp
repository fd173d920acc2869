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

// Navigation-source paths of the aviation format, the ARINC adapter and the
// SL30: nothing converted yet; the update goes on to its end steps.
#include "devices/navupdate.h"
NavPathResult UpdateAvtnSource(int32_t, int32_t, NAV_SOURCE*) { return {}; }
NavPathResult UpdateArincSource(int32_t, int32_t, NAV_SOURCE*) { return {}; }
NavPathResult UpdateSl30Source(int32_t, int32_t, NAV_SOURCE*) { return {}; }

// Device protocols: no parser yet.
void ParseSl30Msg(uint8_t*, int32_t, int32_t) {}
void ParseArincMsg(uint8_t*, int32_t, int32_t) {}
void ParseAvaiationMsg(uint8_t*, int32_t, int32_t) {}
void ClearSl30Blocks() {}
void ClearAvtnBlocks() {}
void SendArincFrame(int32_t) {}
void SendAviationData(int32_t) {}

// Source names and the source selections.
const char* const G_NavSrcNames[kNavSrcNameCount] = {"GNAV1", "GPS1",  "NAV1",  "GNAV2", "GPS2",  "NAV2",  "GNAV3",
                                                     "GPS3",  "NAV3",  "INTFP", "INTFP", "INTFP", "INTFP", "NONE"};
// The last source row whose course was sent to an SL30 (-1 none); tests read it.
int32_t G_pendingSl30CourseRow = -1;
void ResetNavState() {
    memset(&G_Nav, 0, sizeof G_Nav);
    G_pendingSl30CourseRow = -1;
}
void SendSl30Course(int32_t row) { G_pendingSl30CourseRow = row; }
void SetCdiBrgSource(const int32_t* args, int32_t count) {
    if (count < 2) return;
    G_Nav.crsSel = args[0];
    G_Nav.brgSel = args[1];
}
void NavConfirmMapSource(const int32_t* args, int32_t count) {
    if (count >= 1) G_Nav.mapSrc = args[0];
}
void NavConfirmApModes(const int32_t*, int32_t) {}

// CO and blood-oxygen monitor: no device yet; the framer drops what arrives.
int32_t G_bioPresent = 0;
int32_t G_BioSource = 0;
void FrameBioMsg(int32_t port) { SerialFlushRx(port); }
void ParseBioMsg(uint8_t*, int32_t, int32_t) {}
void BioPortSetup() {
    G_bioPresent = 1;
    G_BioSource = 1;
}
void CheckBioAlerts() {}
void UpdateBioTimeouts() {}

// CO monitor: the record and the hold count of data from the other display.
BIO_RECORD G_Bio;
int32_t G_BioRemoteHold = 0;

// ARINC adapter software loads: a stand-in below the files menu that draws its
// title and goes back to the files menu on RETURN.
void ArincUpgradePage(int32_t y, int32_t page) {
    PendingCalPage(page == kCalPageArincTcasUpgrade ? "Upgrade ARINC TCAS software" : "Upgrade ARINC software", y);
}
