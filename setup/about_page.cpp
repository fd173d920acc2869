// The about page of the CHECK screen (sub-page 23): the unit's versions and
// addresses, the state of the map data, the system status with the present
// position, and both weather sources with the age of each product.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "core/version.h"
#include "devices/arinc.h"
#include "devices/gps.h"
#include "devices/navdata.h"
#include "devices/nmea.h"
#include "devices/serial.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "mapdata/mapdb.h"
#include "mapdata/mapheader.h"
#include "map/map_view_writers.h"
#include "setup/check_pages.h"
#include "setup/setup.h"
#include "core/version_info.h"
#include "svn/flightdata_merge.h"
#include "svn/svn_state.h"
#include "ui/screen.h"
#include "vpx/vpx_link.h"
#include "weather/gdl90.h"
#include "weather/wxstate.h"

namespace {

// The display-link protocol version (the first two bytes of every header).
constexpr int kNetVersionMajor = 6, kNetVersionMinor = 3;

// Tick windows for Fresh, at 32768 ticks a second: 10 x 32768 = 327680 and 20 x 32768 = 655360.
constexpr uint32_t kConnectedTicks = 327680;  // 10 s
constexpr uint32_t kActiveTicks = 655360;     // 20 s
// In seconds (86400), the unit in which ProductAge compares an age.
constexpr float kDayAge = 24.0f * 3600.0f;
// NMEA GPS device kinds whose last RMC text without a fix the page shows.
constexpr int32_t kNmeaGpsKinds[] = {kSerialKindNmea4800, kSerialKindNmeaAvtn, kSerialKindQxsGps58301,
                                     kSerialKindNmeaIcarus, kSerialKindQxsGps58302};

// Page coordinates as floats. xc is the region's cx, on which the title is centred; xr, the left
// edge of the right column, lies 15 further right.
struct Layout {
    float x0, y0, x1, xc, xr;
};

// The heading and line sizes of the page.
constexpr float kText = 13, kHeading = 16;
// The least room between a text of the left column and the right column.
constexpr float kColumnGap = 10;

// Passes the text through "%s", so a percent sign in it is not read as a format. The result is the
// x where the text ends, which callers use to place what follows.
int Text(float x, float y, const char* text) { return DrawText(31, kText, DT_TEXT_LEFT, x, y, "%s", text); }

// A status arrived less than window ticks ago.
bool Fresh(uint32_t count, uint32_t tick, uint32_t window) {
    // A count of 0 means that nothing has arrived yet, so the tick is not consulted. An age of
    // exactly window ticks is already stale.
    return count != 0 && TicksSince(GetNowTicks(), tick) < window;
}

// "NAME: -HH:MM" of a product's age, or "NAME: --:--" when it is not valid or
// (when limited) a day old or more.
void ProductAge(float x, float y, const char* name, bool valid, const XM_FILE_STAMP& stamp, bool limited) {
    if (valid) {
        const float age = TimevalDiff(G_Wx.Time.sec, G_Wx.Time.usec, static_cast<int32_t>(stamp.sec), stamp.usec);
        // The finite test comes first because converting a NaN or an infinity to int is undefined.
        // Without the day limit the hours may pass 24: 30 hours reads "-30:00".
        if (std::isfinite(age) && (!limited || age < kDayAge)) {
            const int hours = static_cast<int>(std::fabs(age / 3600.0f));
            // Total minutes are cut to a whole number before the remainder is taken. An age of
            // 5430 s gives 5430 / 3600 = 1 hour and 90 % 60 = 30 minutes, drawn as "-01:30".
            const int minutes = static_cast<int>(std::fabs(age / 60.0f)) % 60;
            DrawText(31, kText, DT_TEXT_LEFT, x, y, "%s: -%02d:%02d", name, hours, minutes);
            return;
        }
    }
    DrawText(31, kText, DT_TEXT_LEFT, x, y, "%s: --:--", name);
}

// The winds grid of the selected level: its stamp in bytes 0..7, its valid
// word at 16.
bool WindsValid(XM_FILE_STAMP* stamp) {
    const int32_t level = G_Wx.windsLevel;
    // A level outside the table returns before stamp is written, so the caller must have
    // initialised it.
    if (level < 0 || level >= kWxWindsLevels) return false;
    const uint8_t* grid = G_Wx.winds[level];
    int32_t valid = 0;
    // The grid is a raw byte array, so both values are copied out instead of read through a cast
    // pointer, which could break alignment. The stamp is copied even when the valid word is 0;
    // ProductAge ignores it then.
    std::memcpy(stamp, grid, sizeof *stamp);
    std::memcpy(&valid, grid + 16, sizeof valid);
    return valid != 0;
}

// Ages in rows of three at the left, one third and two thirds of the column.
struct AgeItem {
    const char* name;
    bool valid;
    XM_FILE_STAMP stamp;
    // True applies the day limit of ProductAge.
    bool limited;
};
// The index runs along a row first: i % 3 picks the column and i / 3 the row, 15 lower each time.
// Item 4 therefore lands in the second column of the second row.
void AgeRows(const Layout& l, float y, const AgeItem* items, int count) {
    const float third = (l.x1 - l.xr) / 3.0f;
    for (int i = 0; i < count; ++i)
        ProductAge(l.xr + third * static_cast<float>(i % 3), y + 15.0f * static_cast<float>(i / 3), items[i].name,
                   items[i].valid, items[i].stamp, items[i].limited);
}

// NEXRAD, METAR, TFR (whose age has no day limit, from its own stamp), then
// the others of the source.
AgeItem Nexrad() { return {"NXRD", G_Wx.nexradValid != 0, G_Wx.nexradStamp, true}; }
AgeItem Metar() { return {"MTR", G_Wx.metar.valid != 0, G_Wx.metar.stamp, true}; }
AgeItem Tfr() { return {"TFR", G_Wx.tfr.valid != 0, G_Wx.tfr.stamp, false}; }
AgeItem Taf() { return {"TAF", G_Wx.taf.valid != 0, G_Wx.taf.stamp, true}; }

// The limits are tested in rising order, so the second test covers types 2 and 3, and everything
// from 4 up gets the last title.
const char* TitleText() {
    if (G_NVRam.systemType < 2) return "ABOUT: QX-30s Series Flight Instrument";
    if (G_NVRam.systemType < 4) return "ABOUT: QX-40s Series Flight Instrument";
    return "ABOUT: QX-50s Series Flight Instrument";
}

// The left column; returns the y of its ARINC line.
float DrawSystemInfo(const Layout& l) {
    // Headings start at xl; the lines under them are indented by 20 to xv.
    const float xl = l.x0 + 10, xv = l.x0 + 30;
    DrawText(31, kHeading, DT_TEXT_LEFT, xl, l.y0 + 45, "SYSTEM INFO:  (S/N: %s)", G_versionText[kVersionSerial]);
    Text(xl, l.y0 + 65, "Version Info:");
    DrawText(31, kText, DT_TEXT_LEFT, xv, l.y0 + 80, "SW: S%d.%d.%d-MV%d %s (%s)", kSwMajor, kSwMinor, kSwBuild,
             static_cast<int>(kMapSystemVersion), "", kSwBuildDate);
    DrawText(31, kText, DT_TEXT_LEFT, xv, l.y0 + 95, "OS:  %s", G_versionText[kVersionOs]);
    DrawText(31, kText, DT_TEXT_LEFT, xv, l.y0 + 110, "FS:  %s", G_versionText[kVersionFs]);
    DrawText(31, kText, DT_TEXT_LEFT, xv, l.y0 + 125, "IC:  %c.%c", G_NVRam.icVersion[0], G_NVRam.icVersion[1]);
    // From here the rows float. The ARINC line is at y0 + 140, or at y0 + 155 when a VP-X is
    // installed, and the returned y moves the map and weather blocks down with it.
    float y = l.y0 + 140;
    if (ModuleInstalled(MOD_VPX)) {
        // The versions are drawn only while the reported total current is not 0. Either way the
        // row is used up, so the lines below do not jump when the VP-X starts or stops reporting.
        if (G_Vpx.status.totalCurrent != 0)
            DrawText(31, kText, DT_TEXT_LEFT, xv, y, "VP-X: %d.%d   (HW Ver: %d)", G_Vpx.swMajor, G_Vpx.swMinor,
                     G_Vpx.hwVersion);
        else
            Text(xv, y, "VP-X: NA");
        y += 15;
    }
    // The null test in the loop keeps the first block whose adapter was seen; later ones do not
    // replace it. If none was seen, the line reads NA.
    const ARINC_BLOCK* arinc = nullptr;
    for (const ARINC_BLOCK& a : G_Arinc)
        if (arinc == nullptr && a.adapterSeen != 0) arinc = &a;
    if (arinc != nullptr)
        DrawText(31, kText, DT_TEXT_LEFT, xv, y, "ARINC: %.*s", static_cast<int>(sizeof arinc->version),
                 arinc->version);
    else
        Text(xv, y, "ARINC: NA");
    DrawText(31, kText, DT_TEXT_LEFT, xv, y + 15, "NETWORK: %d.%d", kNetVersionMajor, kNetVersionMinor);
    DrawText(31, kText, DT_TEXT_LEFT, xl, y + 30, "IP Address:  %s", G_versionText[kVersionIp]);
    return y;
}

// The last cut of the map's name: the page draws every frame, the name
// changes only with the map file loaded (the font is loaded once at start).
struct MapNameCut {
    // The name, version and width form the key of the stored result, and shown is the result. The
    // starting width of -1 cannot equal a positive room, so the first such call does the
    // measuring.
    char name[sizeof G_mapHeader.mapName] = {};
    int version = -1;
    float width = -1.0f;
    int shown = 0;
};
MapNameCut g_mapNameCut;

// The characters of the map's name that the map-file line shows within width
// pixels: a database names itself in up to 60 characters, and the line shares
// its row with the XM antenna line of the right column. Worked out again only
// when the name, its version or the room changes.
int MapNameShown(float width) {
    const int version = static_cast<int>(G_mapHeader.version);
    MapNameCut& cut = g_mapNameCut;
    // The exact float comparison works because the page derives the width from the same layout in
    // the same way each time. The name is compared over its whole array, not just up to a
    // terminator.
    if (cut.version == version && cut.width == width &&
        std::memcmp(cut.name, G_mapHeader.mapName, sizeof cut.name) == 0)
        return cut.shown;
    char line[128];
    // Bounded, since a name may fill its array without a terminator.
    int n = static_cast<int>(strnlen(G_mapHeader.mapName, sizeof G_mapHeader.mapName));
    // Tries the full name first and drops one character at a time, so the first fit is the longest
    // one. If nothing fits, or the name is empty, n ends at 0 and the brackets are drawn empty.
    for (; n > 0; --n) {
        // This format must stay the same as the one DrawMapStatus draws, or the measured width is
        // not that of the line shown. With a 60-character name the text needs at most 19 + 11 + 2
        // + 60 + 1 = 93 characters, which fits the buffer.
        const int len = snprintf(line, sizeof line, "Map File: Version: %d (%.*s)", version, n, G_mapHeader.mapName);
        if (GRL2_TextWidth(&G_font, line, len, kText) <= width) break;
    }
    // The key is stored together with its result; updating one without the other would make later
    // frames return a wrong cut.
    std::memcpy(cut.name, G_mapHeader.mapName, sizeof cut.name);
    cut.version = version;
    cut.width = width;
    cut.shown = n;
    return n;
}

void DrawMapStatus(const Layout& l, float y) {
    const float xl = l.x0 + 10, xv = l.x0 + 30;
    DrawText(31, kHeading, DT_TEXT_LEFT, xl, y + 75, "MAPPING STATUS:");
    // The states of the vector and terrain files are shown only when the map file itself is loaded
    // (state 0). A state outside 0 to 5 leaves the heading alone.
    if (G_mapFileState == 0) {
        DrawText(31, kText, DT_TEXT_LEFT, xv, y + 95, "Map File: Version: %d (%.*s)",
                 static_cast<int>(G_mapHeader.version), MapNameShown(l.xr - kColumnGap - xv), G_mapHeader.mapName);
        // The end of the longer label becomes the start of both dates, so they line up under each
        // other.
        const float xd = static_cast<float>(Text(xv, y + 110, "Data Effective: "));
        DrawText(31, kText, DT_TEXT_LEFT, xd, y + 110, "%.*s", static_cast<int>(sizeof G_mapHeader.effectiveDate),
                 G_mapHeader.effectiveDate);
        Text(xv, y + 125, "Data Expires: ");
        DrawText(31, kText, DT_TEXT_LEFT, xd, y + 125, "%.*s", static_cast<int>(sizeof G_mapHeader.expiryDate),
                 G_mapHeader.expiryDate);
        if (G_vectorFileState == 0)
            DrawText(31, kText, DT_TEXT_LEFT, xv, y + 140, "Map Vector File: Version: %d, Loaded",
                     static_cast<int>(G_vectorHeader.version));
        else
            Text(xv, y + 140, "Map Vector File: ERROR");
        Text(xv, y + 155, G_terrainFileState == 0 ? "Map Terrain File: Loaded" : "Map Terrain File: ERROR");
    } else if (G_mapFileState == 1 || G_mapFileState == 2) {
        Text(xv, y + 95, "Map File Wrong Version");
    } else if (G_mapFileState >= 3 && G_mapFileState <= 5) {
        Text(xv, y + 95, "Map File Not Found");
    }
}

// The text the GPS source's NMEA parser keeps of its last RMC sentence, when
// the GPS source's port runs an NMEA GPS and serves navigation source 1 to 3.
const char* GpsRmcText() {
    // Goes from the GPS source to its serial port, then from the port to the navigation source
    // that uses it, whose index selects the parser block. Null at any step makes the page leave
    // out the row. The result points into the parser's own block and is not a copy.
    const int32_t src = G_FlightData.gpsSrc;
    if (src < 0 || src >= 5) return nullptr;
    NAV_SOURCE source;
    std::memcpy(&source, G_Nav.src[src], sizeof source);
    const int32_t port = source.port;
    // Must come before the port is used as an index into G_Serial below.
    if (port < 0 || port >= kSerialPortCount) return nullptr;
    bool nmea = false;
    for (int32_t kind : kNmeaGpsKinds) nmea |= G_Serial[port].func == kind;
    if (!nmea) return nullptr;
    // Two numberings meet here: src indexes the GPS sources, n the parser blocks. The port number
    // is what links them.
    for (int n = 0; n < 3; ++n)
        if (G_Nav.srcPort[n] == port) return G_NmeaBlk[n].rmc.lastText;
    return nullptr;
}

void DrawSystemStatus(const Layout& l) {
    const float xr = l.xr;
    // The date and time start where this heading ends; its trailing spaces make the gap.
    const int xe = DrawText(31, kHeading, DT_TEXT_LEFT, xr, l.y0 + 45, "SYSTEM STATUS:  ");
    const DATE_TIME& t = G_dateTime;
    DrawText(31, kText, DT_TEXT_LEFT, static_cast<float>(xe), l.y0 + 50, "%02d-%02d-%04d %02d:%02d:%02d Z",
             static_cast<int>(t.month), static_cast<int>(t.day), static_cast<int>(t.year), static_cast<int>(t.hour),
             static_cast<int>(t.minute), static_cast<int>(t.second));
    // Uptime in seconds as hours and minutes, the hours not folded into days: 7384 s gives 7384 /
    // 3600 = 2 and 123 % 60 = 3, drawn as "2:03".
    DrawText(31, kText, DT_TEXT_LEFT, xr, l.y0 + 65, "Online: %d:%02d   Power Cycles: %lu",
             static_cast<int>(G_upTime / 3600), static_cast<int>((G_upTime / 60) % 60),
             static_cast<unsigned long>(G_NVRam.bootCount));
    Text(xr, l.y0 + 80, "Current Location: ");
    // Latitude first, then longitude, the order in which LatLonToDms takes them.
    const int32_t position[2] = {G_FlightData.lat, G_FlightData.lon};
    DMS_POSITION dms{};
    LatLonToDms(position, &dms);
    const float xp = l.xc + 35;
    int end = DrawText(31, kText, DT_TEXT_LEFT, xp, l.y0 + 95, "LAT:   %c %d %6.4f'", dms.latHemi,
                       static_cast<int>(dms.latD), static_cast<double>(dms.latM));
    // The hemisphere letter already tells the side, so the decimal degrees are drawn without a
    // sign.
    DrawText(31, kText, DT_TEXT_LEFT, static_cast<float>(end + 20), l.y0 + 95, "(%7.5f)",
             std::fabs(static_cast<double>(dms.latDeg)));
    end = DrawText(31, kText, DT_TEXT_LEFT, xp, l.y0 + 110, "LON:   %c %d %6.4f'", dms.lonHemi,
                   static_cast<int>(dms.lonD), static_cast<double>(dms.lonM));
    DrawText(31, kText, DT_TEXT_LEFT, static_cast<float>(end + 20), l.y0 + 110, "(%8.5f)",
             std::fabs(static_cast<double>(dms.lonDeg)));
    // The rows below move down by 15 when there is an RMC text. Even then the last one is at y0 +
    // 170, above the weather heading, which follows the left column's y and sits at y0 + 185 or
    // lower.
    float y = l.y0 + 125;
    if (const char* rmc = GpsRmcText()) {
        // The text is searched only within its bounded length, so it needs no terminator. The line
        // stops before the '*' that introduces the NMEA checksum, or shows the whole text when
        // there is none.
        const size_t len = strnlen(rmc, kNmeaTextSize);
        const char* star = static_cast<const char*>(std::memchr(rmc, '*', len));
        DrawText(31, kText, DT_TEXT_LEFT, xr, y, "%.*s", static_cast<int>(star != nullptr ? star - rmc : len), rmc);
        y += 15;
    }
    DrawText(31, kText, DT_TEXT_LEFT, xr, y, "Magnetic Variation: %.1f deg",
             static_cast<double>(G_FlightData.gpsMagVar));
    y += 15;
    const int labelLen = static_cast<int>(strnlen(G_FlightData.altLabel, sizeof G_FlightData.altLabel));
    if (SVN_IsBuilt()) {
        const double eye = SVN_GetEyeAltitude();
        // Metres come from the unrounded feet, and each figure is rounded by itself: 1000 ft gives
        // 304.8, drawn as 305 m.
        DrawText(31, kText, DT_TEXT_LEFT, xr, y, "SVN Altitude(%.*s): %d ft / %d m %s", labelLen,
                 G_FlightData.altLabel, static_cast<int>(std::lround(eye)), static_cast<int>(std::lround(eye * 0.3048)),
                 G_FlightData.belowTerrain != 0 ? "(Clamped)" : "");
    } else {
        DrawText(31, kText, DT_TEXT_LEFT, xr, y, "SVN Altitude(%.*s): UNAVAIL", labelLen, G_FlightData.altLabel);
    }
    y += 15;
    // An elevation of exactly -32768 is drawn as 0 ft / 0 m instead of -32768 ft / -9988 m. The
    // value is a power of two, which a float holds exactly, so the equality test is reliable.
    const double terrain = G_FlightData.terrainElev == -32768.0f ? 0.0 : G_FlightData.terrainElev;
    DrawText(31, kText, DT_TEXT_LEFT, xr, y, "Terrain Alt: %d ft / %d m   GPS Alt: %d ft",
             static_cast<int>(std::lround(terrain)), static_cast<int>(std::lround(terrain * 0.3048)),
             static_cast<int>(std::lround(SVN_GetAltitude())));
}

// One server's mode line: returns the x of its end.
int ModeLine(float x, float y, const char* name, const char* offline, int32_t mode, int32_t pid, bool connected) {
    switch (mode) {
    case INTERNAL: return DrawText(31, kText, DT_TEXT_LEFT, x, y, "%s Mode: MASTER (PID:%d)", name, static_cast<int>(pid));
    case EXTERNAL:
        return DrawText(31, kText, DT_TEXT_LEFT, x, y, "%s Mode: SLAVE (%s)", name,
                        connected ? "CONNECTED" : "NOT CONNECTED");
    default: return Text(x, y, offline);
    }
}

void DrawWeatherStatus(const Layout& l, float y) {
    const float xr = l.xr, xm = l.xr + (l.x1 - l.xr) / 2.0f;
    DrawText(31, kHeading, DT_TEXT_LEFT, xr, y + 45, "WEATHER STATUS:");
    const XM_STATUS& xs = G_Wx.xmStatus;
    const int32_t xmMode = G_modules[MOD_WX].hwMode;
    const int xe = ModeLine(xr, y + 65, "XM", "XM Mode: OFFLINE", xmMode, G_Wx.xmPid,
                            Fresh(G_Wx.xmStatusCount, G_Wx.xmStatusTick, kConnectedTicks));
    if (xmMode == INTERNAL || xmMode == EXTERNAL) {
        // The activity state uses the longer window. With a status 15 s old, a slave already reads
        // NOT CONNECTED while its state, receiver ID and the rest are still shown.
        const bool recent = Fresh(G_Wx.xmStatusCount, G_Wx.xmStatusTick, kActiveTicks);
        // A stale status or a receiver without power reads IDLE; power without active data reads
        // ACTIVATING.
        const char* state = recent && xs.poweredUp != 0 ? (xs.dataActive != 0 ? "ACTIVE" : "ACTIVATING") : "IDLE";
        Text(static_cast<float>(xe + 10), y + 65, state);
        if (recent)
            DrawText(31, kText, DT_TEXT_LEFT, xr, y + 80, "Receiver ID: %.8s", xs.radioId);
        else
            Text(xr, y + 80, "Receiver ID: NA");
        DrawText(31, kText, DT_TEXT_LEFT, xm, y + 80, "Plan: %s", WX_ServiceText());
        DrawText(31, kText, DT_TEXT_LEFT, xr, y + 95, "Antenna: %s", WX_AntennaText());
        DrawText(31, kText, DT_TEXT_LEFT, xm, y + 95, "Signal: %s", WX_SignalText());
    }
    // The y of the last XM row, from which the ADS-B block is placed 30 lower. Two rows of ages
    // move it from y + 110 to y + 125.
    float last = y + 110;
    // Both weather sources fill the same product records in G_Wx, so the ages appear only under
    // the source selected here: 1 for XM, 2 for ADS-B below.
    if (G_mapWeatherDevice == 1) {
        // Zeroed because WindsValid leaves it untouched when the selected level is out of range.
        XM_FILE_STAMP winds{};
        const bool windsValid = WindsValid(&winds);
        const AgeItem items[] = {Nexrad(), Metar(), Tfr(), {"WND", windsValid, winds, true}, Taf(),
                                 {"LTNG", G_Wx.lightning.valid != 0, G_Wx.lightning.stamp, true}};
        AgeRows(l, y + 110, items, 6);
        last = y + 125;
    } else {
        Text(xr, y + 110, "Not Parsing XM Weather");
    }
    // ADS-B.
    float ya = last + 30;
    const int32_t adsbMode = G_modules[MOD_ADSB].hwMode;
    // Unlike XM, one 10 s window decides both the connection text and ACTIVE or IDLE.
    const bool fisbRecent = Fresh(G_Wx.fisbStatusCount, G_Wx.fisbStatusTick, kConnectedTicks);
    const int ae = ModeLine(xr, ya, "ADS-B", "ADSB Mode: OFFLINE", adsbMode, G_Wx.fisbPid, fisbRecent);
    if (adsbMode == INTERNAL || adsbMode == EXTERNAL)
        Text(static_cast<float>(ae + 10), ya, fisbRecent && G_Wx.fisbStatus.poweredUp != 0 ? "ACTIVE" : "IDLE");
    ya += 15;
    // The message counts are drawn only when this unit is the ADS-B master; otherwise the next row
    // moves up into their place.
    if (adsbMode == INTERNAL) {
        const float third = (l.x1 - l.xr) / 3.0f;
        DrawText(31, kText, DT_TEXT_LEFT, xr, ya, "TRFC: %d", static_cast<int>(G_gdl90Counts.traffic));
        DrawText(31, kText, DT_TEXT_LEFT, xr + third, ya, "FIS-B: %d", static_cast<int>(G_gdl90Counts.uplinks));
        DrawText(31, kText, DT_TEXT_LEFT, xr + 2 * third, ya, "OSHIP: %d", static_cast<int>(G_gdl90Counts.ownship));
        ya += 15;
    }
    if (G_mapWeatherDevice == 2) {
        // Four items put TAF alone on a second row.
        const AgeItem items[] = {Nexrad(), Metar(), Tfr(), Taf()};
        AgeRows(l, ya, items, 4);
    } else {
        Text(xr, ya, "Not Parsing ADS-B Weather");
    }
}

}  // namespace

// The font list is switched for this page and put back at the end. A return added in between must
// restore it too, or whatever is drawn next would use this page's fonts.
void AboutPage() {
    GRL2_FONT_LIST* previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList2);
    const SCREEN_REGION& r = G_checkRegion;
    // The values are matched to the fields by position and all are floats, so a swapped pair would
    // still compile. Keep the order x0, y0, x1, xc, xr.
    const Layout l{static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1),
                   static_cast<float>(r.cx), static_cast<float>(r.cx + 15)};
    DrawText(14, 27, DT_TEXT_CENTER, l.xc, l.y0 + 5, "%s", TitleText());
    // Has to run before the map and weather blocks, which hang on the y it returns.
    const float y = DrawSystemInfo(l);
    DrawMapStatus(l, y);
    DrawSystemStatus(l);
    DrawWeatherStatus(l, y);
    GRL2_SetCurFontList(previous);
}
