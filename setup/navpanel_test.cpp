// The NAV panel test (set-up page 57): test navigation records broadcast to
// the other display, so that the display-to-display link can be checked with
// every navigation device switched off.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/geodesy.h"
#include "core/netlink.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "grl2/drawtext.h"
#include "panel/buttons.h"
#include "setup/calpage_table.h"
#include "ui/calpage_util.h"
#include "setup/diagnostics.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "svn/flightdata_merge.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"

using namespace setuppage;

namespace {

// These values go straight into the activePart and kind bytes of the record, so they are part of
// what is broadcast as well as the page's own mode switch.
constexpr int32_t kModeGps = 1, kModeVor = 2;
// Deviations are held to -120..120, which also lets them fit the record's 16-bit fields without
// wrapping.
constexpr int32_t kDevLimit = 120;
constexpr uint32_t kSendTicks = 3277;  // 0.1 s
constexpr int kTestSources = 4;        // sources 0..2 and the internal flight plan (3)
constexpr int kInternalSource = 3;
// A power of two, so the multiplication itself adds no rounding. The cast of the position to float
// does round: above 2^24 units, which is 64 degrees, the lowest bits are lost.
constexpr float kDegPerUnit = 1.0f / 262144.0f;  // 2^-18 degree

// The operator's settings. They outlive a visit to the page, because only ResetNavPanelTest puts
// the defaults back.
struct NAV_PANEL_TEST {
    int32_t mode = kModeGps;
    int32_t vertical = 100;
    int32_t lateral = 50;
};
NAV_PANEL_TEST g_test;

// Takes 64 bits so that a caller can add knob detents to a setting before the clamp without
// overflow.
int32_t ClampDev(int64_t v) { return static_cast<int32_t>(v < -kDevLimit ? -kDevLimit : v > kDevLimit ? kDevLimit : v); }

// Clears the whole field first, so no tail of an older, longer text remains. A text that fills the
// field gets no terminator, so readers must bound their read, as the %.8s in Show does.
void CopyText(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min(size, std::strlen(text)));
}

void Labels() {
    SetSoftkeyLabel(1, "RETURN");
    // Names the mode that is not active, so the label tells what a change would select.
    SetSoftkeyLabel(2, g_test.mode == kModeGps ? "VOR" : "GPS");
    SetSoftkeyLabel(3, "");
    SetSoftkeyLabel(4, "STOP");
    SetSoftkeyLabel(5, "");
    SetSoftkeyLabel(6, "GSI");
    SetSoftkeyLabel(7, "CDI");
}

// A null value draws the label alone. Both texts go through "%s", so a percent sign in them is not
// taken as a format.
void Row(float x, float y, const char* label, const char* value) {
    DrawText(kWhite, kSmallSize, DT_TEXT_LEFT, x, y, "%s", label);
    if (value != nullptr) DrawText(kYellow, kSmallSize, DT_TEXT_LEFT, x + 200.0f, y, "%s", value);
}

void Show(float x, float y) {
    // Shows the internal source's record and not g_test, so the page displays what was really
    // filled in. The record is copied out because it is kept as raw bytes.
    NAV_SOURCE src;
    std::memcpy(&src, G_Nav.src[kInternalSource], sizeof src);
    char v[40];
    DrawText(kWhite, kSmallSize, DT_TEXT_LEFT, x, y + 45.0f, "This function is to test EFIS->EFIS connectivity");
    DrawText(kWhite, kSmallSize, DT_TEXT_LEFT, x, y + 55.0f, "Please turn off all GPS and VOR devices");
    if (g_test.mode == kModeGps) {
        DrawText(kGreen, kSmallSize, DT_TEXT_LEFT, x, y + 75.0f, "GPS TEST");
        snprintf(v, sizeof v, "%.8s", src.wptId);
        Row(x, y + 95.0f, "Waypoint ID", v);
        // The course is kept in tenths of a degree: 1500 is shown as 150.
        snprintf(v, sizeof v, "%03d", src.dtk / 10);
        Row(x, y + 105.0f, "Course", v);
        snprintf(v, sizeof v, "%d", src.xtk);
        Row(x, y + 115.0f, "Lateral Deviation", v);
        snprintf(v, sizeof v, "%d", src.vdev);
        Row(x, y + 125.0f, "Vertical Deviation", v);
        return;
    }
    DrawText(kGreen, kSmallSize, DT_TEXT_LEFT, x, y + 75.0f, "VOR/ILS TEST");
    snprintf(v, sizeof v, "%.8s", src.navId);
    Row(x, y + 95.0f, "Active ID", v);
    snprintf(v, sizeof v, "%03d.%02d", src.freqMhz, src.freqKhz);
    Row(x, y + 105.0f, "Active Freq", v);
    snprintf(v, sizeof v, "%03d.%02d", src.stbyMhz, src.stbyKhz);
    Row(x, y + 115.0f, "Standby Freq", v);
    snprintf(v, sizeof v, "%03d", src.obs);
    Row(x, y + 125.0f, "Course", v);
    snprintf(v, sizeof v, "%d", src.cdiDev);
    Row(x, y + 135.0f, "Lateral Deviation", v);
    snprintf(v, sizeof v, "%d", src.gsDev);
    Row(x, y + 145.0f, "Vertical Deviation", v);
}

}  // namespace

// Rewrites one source record by read, change and write back, so fields not set here keep their
// contents. The GPS and the VOR/ILS parts are both filled in either mode; the mode changes only
// activePart and kind. A null record is ignored.
void FillTestNavSource(uint8_t* record, int32_t mode, int32_t lateral, int32_t vertical) {
    if (record == nullptr) return;
    NAV_SOURCE s;
    std::memcpy(&s, record, sizeof s);
    const uint32_t now = GetNowTicks();
    // Clamps again because this function can be called with values that did not come from the
    // page; narrowing to 16 bits then cannot wrap.
    const auto dev = [](int32_t v) { return static_cast<int16_t>(ClampDev(v)); };
    s.present = 1;
    s.activePart = static_cast<uint8_t>(mode);
    s.kind = static_cast<uint8_t>(mode);
    s.obsCourse = 150;
    // Both parts get the current tick at each call, so their time stamps advance for as long as
    // the page runs.
    s.gpsTime = now;
    s.navTime = now;
    // Bytes 25..27 whole; of byte 28 bit 0 set, bit 1 cleared, the rest kept.
    s.gpsFlags = (s.gpsFlags & 0xFC000000u) | 0x01D77F7Fu;
    s.dtk = 1500;
    s.xtk = dev(lateral);
    s.cdiScale = 100;
    s.brgToWpt = 900;
    s.trackMag = 1500;
    s.trackTrue = 1500;
    s.magVar = 0;
    CopyText(s.wptId, sizeof s.wptId, "TEST");
    s.gndSpeed = 1500;
    s.vmg = 1500;
    s.distToWpt = 50;
    s.eteSec = 120;
    s.vdev = dev(vertical);
    s.vdevScale = 100;
    // The present and "from" positions are both the display's own position, and the waypoint is
    // computed from it, so the test leg moves with the aircraft.
    const GEO_POS own{G_FlightData.lat, G_FlightData.lon};
    const float lat = static_cast<float>(own.lat) * kDegPerUnit, lon = static_cast<float>(own.lon) * kDegPerUnit;
    s.lat = lat;
    s.lon = lon;
    s.distToDest = 50;
    s.fromLat = lat;
    s.fromLon = lon;
    const GEO_POS wpt = *CalcDestination(1000, 1500, own);
    s.wptLat = static_cast<float>(wpt.lat) * kDegPerUnit;
    s.wptLon = static_cast<float>(wpt.lon) * kDegPerUnit;
    s.rollSteerValid = 1;
    s.gpsAlt = 5000;
    // Low byte: bits 0, 2, 4..7 set, 1 and 3 cleared; high byte: bits 0..4 set, the rest kept.
    s.navFlags = static_cast<uint16_t>((s.navFlags & 0xE000u) | 0x1F00u | 0x00F5u);
    s.gsDev = dev(vertical);
    s.obs = 150;
    s.cdiDev = dev(lateral);
    s.brgToStation = 900;
    s.freqMhz = 117;
    s.freqKhz = 15;
    s.brg2 = 2100;
    s.stbyMhz = 113;
    s.stbyKhz = 50;
    CopyText(s.navId, sizeof s.navId, "TST");
    std::memcpy(record, &s, sizeof s);
}

// One pass applies the key, then the knobs, then fills and sends the records, and draws last, so
// new settings show in the same pass. The labels are set before the key is handled and follow a
// mode change one pass later.
void NavPanelTestPage(int32_t x, int32_t y) {
    NAV_PANEL_TEST& t = g_test;
    Labels();
    switch (CalKey(G_keyEvent)) {
        case kCalKeyReturn:
        case kCalKeySelect: G_calPage = kCalPageDiagnostics; break;
        case kCalKeyNext: t.mode = t.mode == kModeGps ? kModeVor : kModeGps; break;
        default: break;
    }
    G_keyEvent = 0;
    // The sum is made in 64 bits and then held to the limit: 118 plus 5 detents gives 120.
    t.vertical = ClampDev(static_cast<int64_t>(t.vertical) + G_knobRight.detents);
    t.lateral = ClampDev(static_cast<int64_t>(t.lateral) + G_knobLeft.detents);
    // Detents accumulate between passes, so they are cleared once used; otherwise one turn would
    // be added again on the next pass.
    G_knobRight.detents = 0;
    G_knobLeft.detents = 0;

    const uint32_t now = GetNowTicks();
    for (int s = 0; s < kTestSources; ++s) {
        // The internal flight plan has no serial port, so it takes 0 to pass the range check
        // below. A source whose port is out of range is neither filled nor sent.
        const int32_t port = s < kInternalSource ? G_Nav.srcPort[s] : 0;
        if (port < 0 || port >= kSerialUartCount) continue;
        FillTestNavSource(G_Nav.src[s], t.mode, t.lateral, t.vertical);
        // Relies on the module numbers, and the net items below, running consecutively in source
        // order.
        MODULE_CFG& m = G_modules[MOD_NAVSRC1 + s];
        // The record is refreshed on each pass, but a broadcast waits until more than kSendTicks
        // have passed. Each source has its own stamp, so they are paced separately.
        if (TicksSince(now, m.tick[0]) > kSendTicks) {
            m.tick[0] = now;
            QXS_fileBroadcast(kNetItemNavSrc0 + s);
        }
    }
    Show(static_cast<float>(x), static_cast<float>(y));
}

void ResetNavPanelTest() { g_test = NAV_PANEL_TEST{}; }
