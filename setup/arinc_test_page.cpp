// The ARINC adapter test page: navigation source 1 pointed at the adapter's
// port, the adapter woken with "R", a test frame every 0.1 s with a heading the
// pilot turns with knob 0, and the words the adapter delivered listed one row a
// label: the raw word, a title and the decoded value. Mode 0 lists the VOR/ILS
// receiver's words, mode 1 the GPS navigator's.
#include "setup/arinc_test_page.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/arinc.h"
#include "devices/navdata.h"
#include "devices/navupdate.h"
#include "devices/serial.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "autopilot/ap_control.h"
#include "panel/buttons.h"
#include "setup/calpage_table.h"
#include "setup/setup.h"
#include "setup/setup_pages.h"
#include "svn/flightdata_merge.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"

// Drives a live check of the ARINC adapter, one pass per call of ArincTestPage. The first pass of
// a visit finds the adapter's serial port and wakes it. Later passes take keys and knob, send a
// test frame when one is due, count received messages and list the decoded words. The listing
// walks one of two row tables over G_Arinc[0], so a further word normally needs a table entry and
// no new drawing code. This state carries the borrowed navigation port between passes, and it must
// go back into G_Nav when the visit ends; the heading and the count live on into the next visit.
ARINC_TEST_STATE G_arincTest = {};

namespace {
// One past the last port searched (1..4), so it can't be mistaken for a port that was found.
constexpr int32_t kNoPort = 5;
constexpr uint32_t kWakeTicks = 327;     // 10 ms after the start command
constexpr uint32_t kFrameTicks = 3277;   // 0.1 s between test frames
constexpr float kTextSize = 13.0f;
constexpr float kWordX = 260.0f, kTitleX = 340.0f, kValueX = 460.0f;
constexpr float kRightEdge = 640.0f;     // values are cut to end before the screen's edge
constexpr int kWhite = 31, kRed = 2, kGrey = 21, kHeadingColour = 8;

constexpr char kSourceNames[4][5] = {" ", "GPS", "VLOC", " "};
constexpr char kPhaseNames[8][4] = {"ENR", "TRM", "APR", " ", "OCN", "", " ", ""};
// The position in the table is the manufacturer number, so an entry may be replaced but not
// inserted or removed: "Garmin" has to stay at 24. A name has room for 15 characters and its
// terminator.
constexpr char kManufacturers[30][16] = {
    "Unknown",     " ",           "Beech",      "Bendix", " ",     "Cessna", "Collins", "Delco",
    "Foster Rnav", "Gable",       "Global",     "Gulfstream", "Honeywell", "King Radio", "LearJet",
    "LittonAero",  " ",           " ",          " ",      " ",     "3M Aviation", "AlliedSignal", "",
    "BF Goodrich", "Garmin",      "Arnav",      "",       "Ryan",  "",       ""};
// Indexed by equipment type in the same way: "GPS" is 11 and "Airborne VOR Receiver" is 17. The
// blank entries hold the later ones in place.
constexpr char kEquipment[20][32] = {"Unknown",
                                     "Flight Control Comp.",
                                     "Flight Mgmt. Comp",
                                     "",
                                     "Inertial Reference System",
                                     "AHRS",
                                     "AirData System",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "GPS",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "Airborne ILS Receiver",
                                     "Airborne VOR Receiver",
                                     "",
                                     ""};

// Up to n bytes of a text from the adapter, printable characters only.
void CopyText(char* out, size_t size, const char* in, size_t n) {
    // Needs size to be at least 1, because the terminator is written whatever happens. The source
    // may lack a terminator, since n bounds the read. With size 4, the bytes 'A', 'B', 0x01, 'C'
    // give "AB?".
    size_t k = 0;
    for (size_t i = 0; i < n && k + 1 < size && in[i] != '\0'; ++i) {
        // Made unsigned first, so that a byte of 0x80 or more compares as a large number and not
        // as a negative one.
        const unsigned char c = static_cast<unsigned char>(in[i]);
        out[k++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    out[k] = '\0';
}

// A value text, cut so that it ends before the right edge.
int DrawValue(int colour, float x, float y, const char* text) {
    // Drops characters from the end until the measured width fits; from kValueX that leaves 180
    // pixels. The result of DrawText is passed on because DrawRow uses it as the x where the text
    // ended.
    int n = static_cast<int>(std::strlen(text));
    while (n > 0 && x + GRL2_TextWidth(&G_font, text, n, kTextSize) > kRightEdge) --n;
    return DrawText(colour, kTextSize, DT_TEXT_LEFT, x, y, "%.*s", n, text);
}

// The table of a row: its title (and the title shown while the label is
// absent), the label whose received flag and status rule it, the word shown,
// whether its status colours it, and its value text.
struct ROW {
    const char* title;
    const char* absentTitle;
    // Null marks the waypoint identifier row, which DrawRow fills from NavSource(0) instead of the
    // block.
    const ARINC_LABEL& (*label)(const ARINC_BLOCK&);
    // Separate from label for the sake of the Lat/Lon row: there the latitude decides presence and
    // colour while the raw word shown is the longitude's.
    const ARINC_LABEL& (*word)(const ARINC_BLOCK&);
    bool status;
    // Null on a row that does have a label selects the latitude and longitude pair in DrawRow.
    void (*value)(const ARINC_BLOCK&, char*, size_t);
};

// The mask keeps the index inside the four names whatever the other bits hold: 6 & 3 is 2, "VLOC".
const char* SourceName(uint8_t bits14) { return kSourceNames[bits14 & 3]; }

void Equipment(const ARINC_LABEL& e, char* out, size_t size) {
    std::snprintf(out, size, "%s %s", ArincManufacturerName(e.id1), ArincEquipmentName(e.id2));
}

// The value is in tenths of a degree and padded to four digits, so 90.5 degrees arrives as 905 and
// reads "0905", followed by the source name.
void Course(const ARINC_LABEL& e, char* out, size_t size) {
    std::snprintf(out, size, "%04d   %s", e.value, SourceName(e.bits14));
}

// Text only: the identifier's characters, no status.
bool WaypointIdPresent() { return (NavSource(0)->gpsFlags & kGpsWptId) != 0; }

// Turns NaN, infinity and anything of 1000 or more in size into 0, so a damaged word can't fill
// the value column with digits.
float Finite(float v) { return std::isfinite(v) && std::fabs(v) < 1000.0f ? v : 0.0f; }

// Makes a lambda without captures, which converts to the plain function pointer that ROW holds. It
// returns a reference into the block, so the block must outlive the use.
#define LABEL(field) [](const ARINC_BLOCK& b) -> const ARINC_LABEL& { return b.field; }

const ROW kVorRows[] = {
    {"Equipment: ", nullptr, LABEL(vorEquipId), LABEL(vorEquipId), false,
     [](const ARINC_BLOCK& b, char* o, size_t n) { Equipment(b.vorEquipId, o, n); }},
    {"Frequency: ", nullptr, LABEL(vorFreq), LABEL(vorFreq), false,
     [](const ARINC_BLOCK& b, char* o, size_t n) {
         // The hundredths are padded to two digits: 108 and 5 read "108.05", not "108.5".
         std::snprintf(o, n, "%d.%02d   %s", b.vorFreq.mhz, b.vorFreq.hundredths, b.vorFreq.flag16 ? "ILS" : "VOR");
     }},
    {"BrngToAct(x10): ", nullptr, LABEL(vorBearing), LABEL(vorBearing), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { std::snprintf(o, n, "%04d", b.vorBearing.value); }},
    {"Course(x10): ", nullptr, LABEL(vorCourse), LABEL(vorCourse), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { Course(b.vorCourse, o, n); }},
    {"Localizer: ", nullptr, LABEL(locDev), LABEL(locDev), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) {
         // Any direction other than 'L' reads as 'R'; the glideslope row treats 'U' and 'D' alike.
         std::snprintf(o, n, "%d   %c", b.locDev.value, b.locDev.dir == 'L' ? 'L' : 'R');
     }},
    {"Glideslope: ", nullptr, LABEL(gsDev), LABEL(gsDev), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) {
         std::snprintf(o, n, "%d   %c", b.gsDev.value, b.gsDev.dir == 'U' ? 'U' : 'D');
     }},
};

// Holds a date or time part to 0..max so that a damaged word keeps its column width: a month of
// 130 reads 99, and -1 reads 00.
int32_t Digits(int32_t v, int32_t max) { return v < 0 ? 0 : v > max ? max : v; }

const ROW kGpsRows[] = {
    {"Date/Time: ", nullptr, LABEL(gpsDate), LABEL(gpsDate), false,
     [](const ARINC_BLOCK& b, char* o, size_t n) {
         // The date's received flag rules the whole row; the time has no test of its own here.
         std::snprintf(o, n, "%02d/%02d/%d   %02d:%02d:%02d", Digits(b.gpsDate.month, 99), Digits(b.gpsDate.day, 99),
                       Digits(b.gpsDate.year, 9999), Digits(b.utcTime.hours, 99), Digits(b.utcTime.minutes, 99),
                       Digits(b.utcTime.seconds, 99));
     }},
    {"Equipment: ", nullptr, LABEL(gpsEquipId), LABEL(gpsEquipId), false,
     [](const ARINC_BLOCK& b, char* o, size_t n) { Equipment(b.gpsEquipId, o, n); }},
    {"Flags: ", "Flags:     ", LABEL(gpsDiscrete), LABEL(gpsDiscrete), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) {
         // Any nonzero value in discrete 5 reads as a failure. The mask holds the phase index to
         // the eight names.
         std::snprintf(o, n, "integrity: %s   phase: %s", b.gpsDiscrete.discrete[5] ? "Fail" : "OK",
                       kPhaseNames[b.gpsDiscrete.discrete[6] & 7]);
     }},
    {"Course(x10): ", nullptr, LABEL(gpsCourse), LABEL(gpsCourse), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { Course(b.gpsCourse, o, n); }},
    {"Des.Track(x10): ", nullptr, LABEL(desiredTrack), LABEL(desiredTrack), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { std::snprintf(o, n, "%04d true     ", b.desiredTrack.value); }},
    {"WP Bearing(x10): ", nullptr, LABEL(wptBearing), LABEL(wptBearing), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { std::snprintf(o, n, "%04d    ", b.wptBearing.value); }},
    {"CrossTrk(x100): ", nullptr, LABEL(crossTrack), LABEL(crossTrack), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { std::snprintf(o, n, "%d  Naut Mi", b.crossTrack.value); }},
    {"Lat Scl Fctr(x100): ", nullptr, LABEL(latScale), LABEL(latScale), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { std::snprintf(o, n, "%d  nM  ", b.latScale.value); }},
    {"Vert. Dev.: ", nullptr, LABEL(vertDev), LABEL(vertDev), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) {
         const uint8_t* x = b.vertDev.extra;
         std::snprintf(o, n, "%d ft  %s %s %s", b.vertDev.value, x[0] ? ">1K" : " ", x[1] ? " ARM" : " ",
                       x[2] ? "CAP" : "TRK");
     }},
    {"Vert Scale Fctr: ", nullptr, LABEL(vertScale), LABEL(vertScale), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { std::snprintf(o, n, "%d  ft   ", b.vertScale.value); }},
    // The latitude and the longitude are two texts; drawn by DrawLatLon.
    {"Lat/Lon: ", nullptr, LABEL(latitude), LABEL(longitude), true, nullptr},
    {"Mag Heading(x10): ", "Mag Headng(x10): ", LABEL(magHeading), LABEL(magHeading), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) {
         // Zero variation counts as east. Presence and colour come from the heading's label, not
         // from the variation's.
         std::snprintf(o, n, "%04d   var: %d %c", b.magHeading.value, b.magVar.value, b.magVar.value < 0 ? 'W' : 'E');
     }},
    {"Ground Speed(x10): ", nullptr, LABEL(groundSpeed), LABEL(groundSpeed), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { std::snprintf(o, n, "%d  kts", b.groundSpeed.value); }},
    {"Track(x10): ", nullptr, LABEL(trackTrue), LABEL(trackTrue), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { std::snprintf(o, n, "%04d true      ", b.trackTrue.value); }},
    {"Dist to WP(x10): ", nullptr, LABEL(distToGo), LABEL(distToGo), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { std::snprintf(o, n, "%04d     ", b.distToGo.value); }},
    {"Time to WP: ", nullptr, LABEL(timeToGo), LABEL(timeToGo), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) {
         // Splits the value by 60, so 125 reads "02:05".
         std::snprintf(o, n, "%02d:%02d     ", b.timeToGo.value / 60, b.timeToGo.value % 60);
     }},
    // The identifier is no label: drawn by DrawWaypointId.
    {"To WP ID: ", nullptr, nullptr, nullptr, false, nullptr},
    {"RollSteer(x100): ", nullptr, LABEL(rollSteer), LABEL(rollSteer), true,
     [](const ARINC_BLOCK& b, char* o, size_t n) { std::snprintf(o, n, "%04d       ", b.rollSteer.value); }},
};
#undef LABEL

void DrawAbsent(const ROW& r, float y) {
    DrawText(kGrey, kTextSize, DT_TEXT_LEFT, kWordX, y, "--------");
    DrawText(kGrey, kTextSize, DT_TEXT_LEFT, kTitleX, y, "%s", r.absentTitle != nullptr ? r.absentTitle : r.title);
}

// Handles three kinds of row: the identifier (no label), a normal row (label and value function)
// and the latitude and longitude pair (label but no value function). The null tests must keep this
// order, since the identifier row has neither pointer and calling its label would crash.
void DrawRow(const ARINC_BLOCK& b, const ROW& r, float y) {
    if (r.label == nullptr) {  // the waypoint identifier
        if (!WaypointIdPresent()) {
            DrawAbsent(r, y);
            return;
        }
        // Room for eight characters and the terminator; CopyText cuts anything longer.
        char id[9];
        CopyText(id, sizeof id, NavSource(0)->wptId, sizeof NavSource(0)->wptId);
        char text[32];
        std::snprintf(text, sizeof text, "%s     ", id);
        // The identifier has no single raw word behind it, so the word column shows zeros to keep
        // the columns aligned.
        DrawText(kWhite, kTextSize, DT_TEXT_LEFT, kWordX, y, "%08X  ", 0u);
        DrawText(kWhite, kTextSize, DT_TEXT_LEFT, kTitleX, y, "%s", r.title);
        DrawValue(kWhite, kValueX, y, text);
        return;
    }
    const ARINC_LABEL& e = r.label(b);
    // Tested before the status, so a label that was not received is drawn grey and its ssm is not
    // looked at.
    if (e.valid == 0) {
        DrawAbsent(r, y);
        return;
    }
    // On rows that follow the status, ssm 0 and 1 turn the word, title and value red, and 2 and 3
    // leave them white. Rows with status false stay white.
    const int colour = r.status && e.ssm < 2 ? kRed : kWhite;
    DrawText(colour, kTextSize, DT_TEXT_LEFT, kWordX, y, "%08X  ", r.word(b).word);
    DrawText(colour, kTextSize, DT_TEXT_LEFT, kTitleX, y, "%s", r.title);
    if (r.value != nullptr) {
        char text[96];
        r.value(b, text, sizeof text);
        DrawValue(colour, kValueX, y, text);
        return;
    }
    // Latitude, then the longitude ten pixels after it.
    char lat[24], lon[24];
    std::snprintf(lat, sizeof lat, "%3.1f", static_cast<double>(Finite(b.latitude.degrees)));
    std::snprintf(lon, sizeof lon, "%3.1f", static_cast<double>(Finite(b.longitude.degrees)));
    // The longitude starts where the latitude ended, so its position shifts with the latitude's
    // width.
    const int end = DrawValue(colour, kValueX, y, lat);
    DrawValue(colour, static_cast<float>(end) + 10.0f, y, lon);
}

void DrawRows(const ARINC_BLOCK& b, int32_t mode, float y) {
    const char* heading = mode == 0 ? "VOR data" : "GPS data";
    // The heading's end fixes where the rule beside it starts, so the text has to be drawn first.
    const int end = DrawText(kHeadingColour, kTextSize, DT_TEXT_LEFT, kWordX, y + 55, "%s", heading);
    GRL2_SetColorIndex(&G_drawList2, kHeadingColour);
    const float line[] = {static_cast<float>(end) + 8.0f, y + 63, 590.0f, y + 63};
    GRL2_AddPoints(&G_drawList2, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
    // Mode 0 picks the VOR table and any other value the GPS one. The table and its count must be
    // chosen by the same test, or the loop would run past the shorter table.
    const ROW* rows = mode == 0 ? kVorRows : kGpsRows;
    const size_t count = mode == 0 ? std::size(kVorRows) : std::size(kGpsRows);
    for (size_t i = 0; i < count; ++i) DrawRow(b, rows[i], y + 65 + 10.0f * static_cast<float>(i));
}

// The fixed values the test frame carries, with the test heading.
void WriteTestValues(int32_t heading) {
    // Called just before SendArincFrame, so the frame goes out with the heading of this pass. The
    // values overwrite the live global state, not a copy.
    G_AhrsStatus.magAnn = 0;
    // The heading words carry their status only while the heading is valid;
    // without an AHRS in set-up mode it is not, and the adapter would drop them.
    G_AhrsStatus.hdgColor = 31;
    // Tenths of a degree here, whole degrees in the snapshot and in obsCourse: a test heading of
    // 123 is stored as 1230, 123.0 and 123.
    G_Ahrs.heading = heading * 10;
    // The frame's heading words are built from the flight-data snapshot, which
    // the set-up loop does not merge: the test heading goes there too.
    G_FlightData.ahrsHeading = G_FlightData.headingMag = G_FlightData.headingTrue = static_cast<float>(heading);
    NAV_SOURCE* s = NavSource(0);
    s->activePart = 1;
    s->obsCourse = static_cast<int16_t>(heading);
    // Clears the one flag and keeps the others; WaypointIdPresent reads the same word.
    s->gpsFlags = s->gpsFlags & ~kGpsVdevValid;
    AUTOPILOT& ap = G_Autopilot;
    ap.present = 1;
    ap.lat.engaged = 1;
    ap.lat.rollSteerOn = 0;
    ap.lat.rollCmd = 2500;
    ap.vert.vertEngaged = 1;
    ap.vert.gpActive = 0;
    ap.vert.vsCmd = 1000.0f;
    ap.vert.curPitch = 0;
    G_NVRam.apInitDone = 1;
}

}  // namespace

const char* ArincManufacturerName(int32_t index) {
    // The index is signed and comes from the adapter's word, so both ends are checked. The upper
    // bound follows the table's size.
    return index >= 0 && index < static_cast<int32_t>(std::size(kManufacturers)) ? kManufacturers[index]
                                                                                   : kManufacturers[0];
}

const char* ArincEquipmentName(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(std::size(kEquipment)) ? kEquipment[index] : kEquipment[0];
}

// Forgets savedPort without putting it back. Called in the middle of a visit, it would make the
// next pass save the adapter's port as if it were the original one, so call it between visits.
void ResetArincTestState() { G_arincTest = {}; }

void ArincTestPage(int32_t, int32_t y, int32_t mode) {
    ARINC_TEST_STATE& st = G_arincTest;
    const float top = static_cast<float>(y);
    if (st.firstPass == 0) {
        // Set before the search, so that when no port is found the error is logged once and later
        // passes go straight to the message on the screen.
        st.firstPass = 1;
        st.savedPort = G_Nav.srcPort[0];
        st.adapterPort = kNoPort;
        for (int32_t p = 1; p <= 4; ++p)
            if (G_Serial[p].func == kSerialKindArinc) {
                // The lowest numbered ARINC port wins.
                st.adapterPort = p;
                break;
            }
        if (st.adapterPort == kNoPort) {
            SysLog("ERROR: No Arinc Port Assigned\n");
            return;
        }
        const uint8_t start = 'R';
        SerialWrite(st.adapterPort, &start, 1);
        // Holds up the caller for about 10 ms, once per visit, before the first frame can go out.
        BlockingDelay(kWakeTicks);
    }

    DrawText(kWhite, kTextSize, DT_TEXT_LEFT, kWordX, top + 15, "Looking for ARINC adapter...");
    // Set again on every pass that gets here, so the saved port may be put back only after this
    // line.
    G_Nav.srcPort[0] = st.adapterPort;
    // Goes on for ports 3 and 4 only; kNoPort is 5 and so ends here as well.
    if (st.adapterPort != 3 && st.adapterPort != 4) {
        DrawText(kWhite, kTextSize, DT_TEXT_LEFT, kWordX, top + 25, "No Arinc Port Assigned.");
        DrawText(kWhite, kTextSize, DT_TEXT_LEFT, kWordX, top + 35, "Check items 10,11,12 in Admin Settings menu.");
        DrawText(kWhite, kTextSize, DT_TEXT_LEFT, kWordX, top + 45, "Press any key to return.");
        if (G_keyEvent != 0) {
            G_calPage = kCalPageDiagnostics;
            G_keyEvent = 0;
            // The return below skips the restore at the end of the function, so this branch does
            // its own. Clearing firstPass makes the next visit search the ports again.
            G_Nav.srcPort[0] = st.savedPort;
            st.firstPass = 0;
        }
        return;
    }

    SetSoftkeyLabel(1, "RETURN");
    SetSoftkeyLabel(2, "");
    SetSoftkeyLabel(3, "");
    SetSoftkeyLabel(4, "STOP");
    SetSoftkeyLabel(5, "");
    SetSoftkeyLabel(6, "HDG");
    DrawText(kWhite, kTextSize, DT_TEXT_LEFT, 570.0f, 440.0f, "%03d     ", st.heading);

    const int32_t key = CalKey(G_keyEvent);
    if (key == kCalKeyReturn || key == kCalKeySelect) {
        G_calPage = kCalPageDiagnostics;
        st.firstPass = 0;
    }
    // Cleared for keys the page doesn't use too, so that none is left to act on a later pass.
    G_keyEvent = 0;

    if (G_knobRight.detents != 0) {
        st.heading = (st.heading + G_knobRight.detents) % 360;
        // The remainder keeps the sign of the sum, so this test is needed: 358 and 5 detents up
        // give 3, while 0 and one down gives -1 and becomes 359. Any negative sum ends at 359.
        if (st.heading < 0) st.heading = 359;
        G_knobRight.detents = 0;
    }

    SERIAL_PORT& port = G_Serial[st.adapterPort];
    const uint32_t now = GetNowTicks();
    // Unsigned subtraction stays right when the tick counter wraps round. outTick belongs to the
    // port and not to the page state.
    if (now - port.outTick > kFrameTicks) {
        port.outTick = now;
        WriteTestValues(st.heading);
        SendArincFrame(st.adapterPort);
    }

    // The flag is taken and cleared, so several messages between two passes count as one.
    if (port.msgParsed != 0) {
        port.msgParsed = 0;
        st.count = (st.count + 1) % 10000;
    }
    if (st.count != 0) {
        const ARINC_BLOCK& b = G_Arinc[0];
        char version[sizeof b.version];
        // Takes at most five characters and adds the terminator, which the adapter's text is not
        // relied on to have.
        CopyText(version, sizeof version, b.version, 5);
        DrawText(kWhite, kTextSize, DT_TEXT_LEFT, kWordX, top + 25, "ARINC adapter is alive.");
        DrawText(kWhite, kTextSize, DT_TEXT_LEFT, kWordX, top + 35, "Software version: %s", version);
        DrawText(kWhite, kTextSize, DT_TEXT_LEFT, kWordX, top + 45, "Message Count:  %d", st.count);
        DrawRows(b, mode, top);
    }

    // Last, so that a frame sent in the leaving pass still goes out with source 1 on the adapter's
    // port.
    if (G_calPage == kCalPageDiagnostics) G_Nav.srcPort[0] = st.savedPort;
}
