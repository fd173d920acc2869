// The sensor calibration page: limits, units and audio of the simple analog
// sensors, their calibration points with A/D capture, and the factory curves
// of the pressure senders.
#include <cmath>
#include <cstdio>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "engine_pages/cal_live_value.h"
#include "records/engine_values.h"
#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "engine_pages/setup_page.h"
#include "setup/calpage_table.h"
#include "setup/install_pages.h"
#include "setup/setup_pages.h"
#include "setup/setup.h"
#include "attitude/syscfg.h"
#include "ui/calpage_util.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

using namespace setuppage;

// Indexed by PART_NUM, in the same order as the rows of G_senderCurves. SenderOffered names these
// indices too, so a reordering must change all three.
const char* const G_senderNames[kSenderCount] = {
    "67,115 VDO 0-150",  "67,105 SW 0-100",  "67,315 VDO INJ 0-80", "67,305 SW INJ 0-60",
    "67,215 VDO CARB 0-30", "67,205 SW CARB 0-15", "67,202 KAV 0-5",  "67,201 KAV 0-15",
    "67,301 KAV 0-50",   "67,220 UMA 0-7D",  "67,101 KAV 0-150",   "67,102 HON RTX",
};

// Display values in tenths, as the page divides them by 10: 1000 is shown as 100.0. The steps are
// uneven, so a column's value must be looked up here and not computed from its index.
const int16_t G_senderDisplayValues[kSenderCurvePoints] = {0,   10,  20,  30,  40,  50,  60,  70,  80,  90,  100,
                                                           120, 200, 300, 400, 500, 600, 700, 800, 900, 1000};

// Columns: the 21 display values; rows: the senders by PART_NUM.
const int16_t G_senderCurves[kSenderCount][kSenderCurvePoints] = {
    {33, -1, -1, -1, -1, -1, -1, -1, -1, -1, 90, -1, 159, 224, 278, 331, 382, 431, 479, 519, 565},
    {916, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 632, -1, 510, -1, 350, -1, 252, -1, 153},
    {25, -1, -1, -1, -1, -1, -1, -1, -1, -1, 136, -1, 260, 364, 450, 531, 601, 672, 701, -1, -1},
    {918, -1, -1, -1, -1, -1, -1, -1, -1, -1, 789, -1, 637, 518, 366, -1, -1, -1, -1, -1, -1},
    {48, 55, 91, 118, 141, 175, 214, 244, 272, 304, 353, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {905, -1, -1, 624, -1, -1, 438, -1, -1, 320, -1, 250, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {500, -1, -1, -1, 3700, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {500, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3167},
    {500, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3700, -1, -1, -1, -1, -1, -1},
    {138, -1, 1236, -1, 2334, -1, 3432, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {500, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3167},
    {765, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1190, -1, 1596, -1, 2004, -1, 2337, -1, 2508},
};

// Tells which part numbers fit an instrument; the knob uses it as a filter when it steps through
// the senders. Instruments other than oil and fuel pressure have none.
bool SenderOffered(int32_t inst, int32_t partNum) {
    if (inst == OIL_PSI) return partNum == 0 || partNum == 1 || partNum == 10 || partNum == 11;
    if (inst == FUEL_PSI) return partNum >= 2 && partNum <= 9;
    return false;
}

// Replaces an instrument's calibration with a factory curve. An instrument or part number out of
// range leaves the calibration untouched.
void LoadSenderCurve(int32_t inst, int32_t partNum) {
    if (inst < 0 || inst >= INST_COUNT || partNum < 0 || partNum >= kSenderCount) return;
    INST_CAL& cal = G_instCal[inst];
    int32_t n = 0;
    for (int i = 0; i < kSenderCurvePoints && n < kCalMaxPoints; ++i) {
        const int16_t ad = G_senderCurves[partNum][i];
        // A negative entry means that the curve has no point at this display value. Part 6 thus
        // packs into two points, 0 at A/D 500 and 40 at A/D 3700, and the count becomes 2.
        if (ad < 0) continue;
        cal.points[n].DISPLAY_VALUE = G_senderDisplayValues[i];
        cal.points[n].AD_VALUE = ad;
        ++n;
    }
    cal.NUM_CAL_PTS = n;
    // The working curve is derived from the points, so it is rebuilt after they and the count are
    // in place.
    BuildCalCurve(inst);
}

namespace {

constexpr int32_t kFirstY = 55, kRow = 13;
constexpr float kLabelX = 260.0f, kValueX = 590.0f, kCursorX = 250.0f, kDisplayColX = 360.0f, kAdColX = 473.0f;
constexpr int32_t kColumnDisplay = 0, kColumnAd = 1;
// The largest reading of a 12-bit converter, used to mirror the Hall sensor's value.
constexpr int32_t kAdFullScale = 4095;

// One cursor serves all instruments. The item and cursorY must move together: the item selects
// what is edited, while cursorY places the asterisk and decides when the cursor wraps to the top.
struct SensorPageState {
    int32_t item = 1;
    int32_t cursorY = kFirstY;
    int32_t column = kColumnDisplay;
};
SensorPageState g_sensor;

bool IsTemperature(int32_t inst) {
    return inst == SENSORTEMP || inst == OIL_TEMP || inst == CARB_TEMP || inst == COOL_TEMP;
}
bool IsVoltage(int32_t inst) { return inst == BATVOLTS || inst == VOLTS || inst == BACKVOLTS; }
bool IsPressure(int32_t inst) { return inst == FUEL_PSI || inst == OIL_PSI; }
bool IsCurrent(int32_t inst) { return inst == AMPS_SHUNT || inst == AMPS_HALL; }
// Only the manifold pressure has this unit; its texts are then drawn without decimals.
bool IsMbar(int32_t inst) { return inst == MANIFOLD && G_instLimits[MANIFOLD].UNITS == 1; }

// False when the engine module is offline or its data comes from the other side of the network,
// since there is then no local A/D reading to calibrate against.
bool EngineMeasuredHere() {
    const MODULE_CFG& m = G_modules[MOD_ENG];
    return m.hwMode != OFFLINE && m.netMode != NET_RCV;
}

// Also called with an instrument number out of range, for which the default gives a title.
const char* Title(int32_t inst) {
    switch (inst) {
        case SENSORTEMP: return "Configure Internal Temp";
        case BATVOLTS: return "Configure Battery Voltage";
        case VOLTS: return "Configure Main Voltage";
        case BACKVOLTS: return "Configure Backup Voltage";
        case MANIFOLD: return "Configure Manifold Pressure";
        case FUEL_PSI: return "Configure Fuel Pressure";
        case AMPS_SHUNT: return "Configure Shunt Amperage";
        case AMPS_HALL: return "Configure Hall-Effect Amperage";
        case OIL_PSI: return "Configure Oil Pressure";
        case OIL_TEMP: return "Configure Oil Temperature";
        case CARB_TEMP: return "Configure Carb/Aux Temp";
        case COOL_TEMP: return "Configure Coolent Temp";
        case HP: return "Configure Horsepower";
        default: return "Unknown Inst.";
    }
}

// The units here are fixed and do not follow the UNITS setting, because the table shows the stored
// values, divided by 10 but not converted.
const char* TableHeader(int32_t inst) {
    if (IsTemperature(inst)) return "DISPLAY (degF)";
    if (IsPressure(inst)) return "DISPLAY (PSI)";
    if (IsVoltage(inst)) return "DISPLAY (Volts)";
    if (inst == MANIFOLD) return "DISPLAY (INHG)";
    if (IsCurrent(inst)) return "DISPLAY (Amps)";
    return "DISPLAY";
}

// What one pass of the page lays out for an instrument.
struct Layout {
    int32_t k;        // items before the table: 11 for the pressures, 10 for the rest
    bool live;        // this display measures the sensor
    bool table;       // the calibration table is shown
    int32_t points;   // rows of the table, 0..kSensorMaxCalPoints (the stored count is left alone)
    int32_t count;    // the item count, one more than the last row with the table
    int32_t belowY;   // the y below the last drawn row
};

// Needs a valid instrument number, as it indexes the calibration records. The page calls it again
// after input, because a key or knob can change the number of rows.
Layout LayoutOf(int32_t inst) {
    Layout l{};
    l.k = IsPressure(inst) ? 11 : 10;
    // The voltages count as live whatever the engine module's mode.
    l.live = EngineMeasuredHere() || IsVoltage(inst);
    // The table needs a live sensor, and an admin user as well unless the instrument is an
    // ammeter.
    l.table = l.live && (G_NVRam.adminUser == 1 || IsCurrent(inst));
    const int32_t stored = G_instCal[inst].NUM_CAL_PTS;
    l.points = stored < 0 ? 0 : stored > kSensorMaxCalPoints ? kSensorMaxCalPoints : stored;
    // With the table there is one item past the last point, on which the cursor wraps. A pressure
    // with 5 points has k = 11 and count 19, while its last point is item 18. Without the table
    // the count is the last real item.
    l.count = l.table ? l.k + 3 + l.points : l.k;
    // Table rows begin at row k + 4, so with k = 11 and 5 points this is 55 + 13 * 20 = 315,
    // exactly where the cursor stands on item 19. WrapCursor depends on that match.
    l.belowY = kFirstY + kRow * (l.table ? l.k + 4 + l.points : l.k);
    return l;
}

float RowY(int32_t row) { return static_cast<float>(kFirstY + kRow * row); }

// The reading as it is shown and captured: the channel value less its offset. The Hall sensor is
// mirrored about full scale, so 1000 becomes 3095. The subtractions run in 64 bits before they are
// held to int32.
int32_t RawAd(int32_t inst) {
    const ANALOG_CHANNEL& ch = G_analogChannels[inst];
    const int32_t raw = Sat32(static_cast<int64_t>(ch.value) - ch.offset);
    return inst == AMPS_HALL ? Sat32(static_cast<int64_t>(kAdFullScale) - raw) : raw;
}

// Nearest integer, halves away from zero, held to int32.
int32_t Nearest(double v) { return Sat32(static_cast<int64_t>(std::llround(std::fmax(-4e18, std::fmin(4e18, v))))); }

// Limits are kept in tenths and converted to the chosen unit before the division by 10.
void LimitText(int32_t inst, int32_t word, char* out, size_t size) {
    const double v = ToDisplayUnits(inst, word) / 10.0;
    snprintf(out, size, IsMbar(inst) ? "%1.0f" : "%1.1f", v);
}

void ShiftText(int32_t inst, char* out, size_t size) {
    const INST_LIMITS& l = G_instLimits[inst];
    const int32_t units = l.UNITS;
    if (IsTemperature(inst)) {
        // A shift is a difference, so Celsius takes only the factor 5/9 and not the offset of 32:
        // 90, or 9.0 degF, is shown as 5.0.
        const double v = units == 1 ? Nearest(l.SHIFT_ADJ * 0.5555556) / 10.0 : l.SHIFT_ADJ / 10.0;
        snprintf(out, size, "%1.1f", v);
    } else if (inst == MANIFOLD) {
        if (units == 1) snprintf(out, size, "%1.0f", ToDisplayUnits(inst, l.SHIFT_ADJ) / 10.0);
        else snprintf(out, size, "%.1f", l.SHIFT_ADJ / 10.0);
    } else if (IsPressure(inst)) {
        // Converts tenths of a PSI directly to bar: 100, or 10 PSI, is shown as 0.69.
        if (units == 1) snprintf(out, size, "%1.2f", l.SHIFT_ADJ * 0.006894);
        else snprintf(out, size, "%1.1f", l.SHIFT_ADJ / 10.0);
    } else {
        snprintf(out, size, "%1.1f", ToDisplayUnits(inst, l.SHIFT_ADJ) / 10.0);
    }
}

const char* UnitsText(int32_t inst) {
    // The remainder gives a stored value outside 0 and 1 a name as well.
    const bool second = PosMod(G_instLimits[inst].UNITS, 2) == 1;
    if (IsTemperature(inst)) return second ? " CELSIUS" : " FAHRENHEIT";
    if (IsVoltage(inst)) return "VOLTS";
    if (inst == MANIFOLD) return second ? " MBAR" : " INHG";
    if (IsPressure(inst)) return second ? " BAR" : " PSI";
    if (IsCurrent(inst)) return "AMPS";
    return "NONE";
}

void DrawValue(float y, bool onCursor, float size, const char* text) {
    DrawText(kYellow, size, DT_TEXT_RIGHT | (onCursor ? DT_BOX : 0u), kValueX, y, "%s", text);
}

// Repaints the whole page from the live records and the given layout, so the layout must match the
// current point count. It takes no keys, but can correct the ENABLE of an ammeter.
void Draw(int32_t inst, const Layout& l) {
    SensorPageState& s = g_sensor;
    INST_LIMITS& lim = G_instLimits[inst];
    INST_CAL& cal = G_instCal[inst];
    G_pageId = kPageSetupCopySave;
    UpdateSoftkeys();
    PaintArea(260.0f, 41.0f, 590.0f, 459.0f);
    // Horsepower gets a grey title when the engine is not measured by this display.
    DrawText(inst == HP && !EngineMeasuredHere() ? kGrey : kGreen, kTitleSize, DT_TEXT_LEFT, kLabelX, 25.0f, "%s",
             Title(inst));

    static constexpr const char* kLimitLabels[6] = {"1. Max (Top of Gauge)", "2. Red High At", "3. Yellow High At",
                                                    "4. Yellow Low At",      "5. Red Low At",  "6. Min (Bottom of Gauge)"};
    char text[48];
    for (int32_t item = 1; item <= 6; ++item) {
        const float y = RowY(item - 1);
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, y, "%s", kLimitLabels[item - 1]);
        // Items count from 1 and limit words from 0, so item 1 is word 0.
        LimitText(inst, *LimitWord(lim, item - 1), text, sizeof text);
        DrawValue(y, s.item == item, kItemSize, text);
    }
    static constexpr const char* kAudioNames[3] = {" OFF", " ON", " ABOVE 1500 RPM"};
    DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, RowY(6), "7. Audio OFF/ON/etc");
    // The remainder keeps the index within the three names for any stored value.
    DrawValue(RowY(6), s.item == 7, kItemSize, kAudioNames[PosMod(lim.AUDIO, 3)]);
    if (IsCurrent(inst)) {
        static constexpr const char* kCurrentNames[3] = {" OFF", " PRIMARY", " BACKUP"};
        // Written back to the live record, not just to a local copy, so an invalid value is off
        // from here on and the name lookup below stays in range.
        if (lim.ENABLE < 0 || lim.ENABLE > 2) lim.ENABLE = 0;
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, RowY(7), "8. Instrument OFF/PRIMARY/BACKUP");
        DrawValue(RowY(7), s.item == 8, kSmallSize, kCurrentNames[lim.ENABLE]);
    } else {
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, RowY(7), "8. Instrument OFF/ON");
        DrawValue(RowY(7), s.item == 8, kItemSize, lim.ENABLE == 0 ? " OFF" : " ON");
    }
    DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, RowY(8), "9. Display Units");
    DrawValue(RowY(8), s.item == 9, kItemSize, UnitsText(inst));
    DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, RowY(9), "10. Shift Adjust");
    ShiftText(inst, text, sizeof text);
    DrawValue(RowY(9), s.item == 10, kItemSize, text);
    if (IsPressure(inst)) {
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, RowY(10), "11. Part Number");
        DrawValue(RowY(10), s.item == 11, kItemSize, G_senderNames[PosMod(lim.PART_NUM, kSenderCount)]);
    }

    const int32_t k = l.k;
    if (l.table) {
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, RowY(k), "%d. Num Cal Points", static_cast<int>(k + 1));
        // Shows the stored count, which can be larger than the number of rows drawn, since those
        // are limited in LayoutOf.
        snprintf(text, sizeof text, "%d", static_cast<int>(cal.NUM_CAL_PTS));
        DrawValue(RowY(k), s.item == k + 1, kItemSize, text);
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, RowY(k + 1), "%d. AD Adjust (ALL)", static_cast<int>(k + 2));
        // Row k + 2 is left free for the live A/D reading, which is drawn at the end.
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, RowY(k + 3), "%s", TableHeader(inst));
        DrawText(kWhite, kItemSize, DT_TEXT_RIGHT, kAdColX, RowY(k + 3), "AD VALUE");
        GRL2_SetColorIndex(&G_drawList, kRowLine);
        GRL2_PenWidth(&G_drawList, 1.5f);
        for (int32_t i = 0; i < l.points; ++i) {
            // Items above the table stand on row item - 1, but the first point, item k + 3, stands
            // on row k + 4. The two extra rows hold the live reading and the header, and the keys
            // must skip them.
            const float y = RowY(k + 4 + i);
            const bool onRow = s.item == k + 3 + i;
            const uint32_t boxD = onRow && s.column == kColumnDisplay ? DT_BOX : 0u;
            const uint32_t boxA = onRow && s.column == kColumnAd ? DT_BOX : 0u;
            DrawText(boxD ? kYellow : kWhite, kItemSize, DT_TEXT_RIGHT | boxD, kDisplayColX, y, "%.1f",
                     cal.points[i].DISPLAY_VALUE / 10.0);
            DrawText(boxA ? kYellow : kWhite, kItemSize, DT_TEXT_RIGHT | boxA, kAdColX, y, "%d",
                     static_cast<int>(cal.points[i].AD_VALUE));
            const float line[] = {kLabelX, y, kValueX, y};
            GRL2_AddPoints(&G_drawList, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
        }
    }
    DrawText(kYellow, kItemSize, DT_TEXT_LEFT, kCursorX, static_cast<float>(s.cursorY), "*");
    RefreshAnalogInput(inst);
    if (l.live) {
        DrawCalLiveValue(inst, 590, 41);
        // Without the table the reading moves up to the first free row below the items.
        const float y = RowY(l.table ? k + 2 : k);
        DrawText(kYellow, kItemSize, DT_TEXT_RIGHT, kAdColX, y, " AD_VALUE: %4d", static_cast<int>(RawAd(inst)));
    }
}

// The table row under the cursor, or -1.
int32_t CursorRow(const Layout& l) {
    if (!l.table) return -1;
    // Item k + 3 is the first point: for a pressure with k = 11, item 16 is row 2.
    const int32_t row = g_sensor.item - (l.k + 3);
    // The extra item past the last point fails this test, so it can never edit a point.
    return row >= 0 && row < l.points ? row : -1;
}

// Pairs a writer with the file name used only in the error message.
struct FileWriter {
    bool (*write)();
    const char* file;  // as its message names it
};

// Runs the writers in order (each shows its own result) and then the loads,
// which read the files back into the live records. When a write failed, its
// ERROR stays on the screen (a later writer's DONE would replace it) and
// nothing is loaded, so the edits stay live for another SAVE.
template <size_t N>
void WriteAndLoad(const FileWriter (&writers)[N], void (*const (&loads)[2])()) {
    const char* failed = nullptr;
    // A failure does not stop the later writers; the first one that failed is the one reported.
    for (const FileWriter& w : writers)
        if (!w.write() && failed == nullptr) failed = w.file;
    if (failed != nullptr) {
        ShowMessage(kRed, 320, 240, 32768, "Writing %s ... ERROR", failed);
        return;
    }
    for (void (*load)() : loads) load();
}

// Writes the group of files that holds the instrument's settings, so one save also covers the
// other instruments of that group. Horsepower and other unlisted instruments show the message but
// write nothing.
void Save(int32_t inst) {
    ShowMessage(kMessage, 320, 240, 32768, "Writing Calibration Data to FLASH");
    if (inst == SENSORTEMP) {
        static constexpr FileWriter kWriters[] = {{SaveAirdataConfig, "AIRDATA.QXD"}, {SaveAirdataCal, "AIRDATA.QXC"}};
        static constexpr void (*kLoads[2])() = {LoadAirdataConfig, LoadAirdataCal};
        WriteAndLoad(kWriters, kLoads);
    } else if (IsVoltage(inst)) {
        static constexpr FileWriter kWriters[] = {{WriteSystemCfg, "SYSTEM.QXD"}, {WriteSystemCal, "SYSTEM.QXC"}};
        // The lambda gives LoadSystemCal the plain signature that the array of loads needs.
        static constexpr void (*kLoads[2])() = {ApplySystemConfig, [] { LoadSystemCal(); }};
        WriteAndLoad(kWriters, kLoads);
    } else if (inst == MANIFOLD || IsPressure(inst) || IsCurrent(inst) || inst == OIL_TEMP || inst == CARB_TEMP ||
               inst == COOL_TEMP) {
        static constexpr FileWriter kWriters[] = {{WriteEngineCalFile, "ENGINE.QXC"},
                                                  {WriteEngineCfgFile, "ENGINE.QXD"}};
        static constexpr void (*kLoads[2])() = {LoadEngineCalFile, LoadEngineCfgFile};
        WriteAndLoad(kWriters, kLoads);
    }
}

// Uses the layout that was drawn, so the key acts on the rows the user saw. Each cursor move
// changes the item and cursorY by matching amounts.
void HandleKey(int32_t inst, const Layout& l, int32_t event) {
    SensorPageState& s = g_sensor;
    INST_LIMITS& lim = G_instLimits[inst];
    const int32_t k = l.k;
    // Tested on the raw event, before ShortKey. Holding the knob zeroes a limit or the shift; on
    // other items it does nothing.
    if (event == kKeyKnobPushHeld) {
        if (s.item >= 1 && s.item <= 6) *LimitWord(lim, s.item - 1) = 0;
        if (s.item == 10) lim.SHIFT_ADJ = 0;
        return;
    }
    switch (ShortKey(event)) {
        case kKeyReturn:
            // The cursor is shared by all sensors, so it goes back to the top before the menu
            // opens another one.
            s.item = 1;
            s.cursorY = kFirstY;
            G_calPage = kCalPageMenu;
            break;
        case kKeyNext:
            // Skips the live reading and the header. With k = 10, item 12 is at y 198 and item 13
            // at 237: 26 here and 13 below.
            if (l.table && s.item == k + 2) s.cursorY += 2 * kRow;
            // With the table, the last step lands on the extra item and the page then wraps the
            // cursor. Without it, the cursor stops on the last item.
            if (s.item < l.count) {
                s.cursorY += kRow;
                ++s.item;
            }
            break;
        case kKeyPrev:
            // Undoes the skip made on the way down, so the cursor stays level with its item.
            if (l.table && s.item == k + 3) s.cursorY -= 2 * kRow;
            // Moving up stops at item 1; it does not wrap to the end.
            if (s.item > 1) {
                s.cursorY -= kRow;
                --s.item;
            }
            break;
        case kKeyFourth: {
            const int32_t row = CursorRow(l);
            if (row < 0) break;
            // Captures the same reading that the live line shows, but only with the A/D column
            // selected. In the display column the key merely rebuilds the curve.
            if (s.column == kColumnAd) G_instCal[inst].points[row].AD_VALUE = RawAd(inst);
            BuildCalCurve(inst);
            break;
        }
        case kKeySave: Save(inst); break;
        case kKeyKnobPush:
            // The column is kept when the cursor moves on, so a series of points can be captured
            // without selecting it again.
            if (CursorRow(l) >= 0) s.column = s.column == kColumnDisplay ? kColumnAd : kColumnDisplay;
            break;
        default: break;
    }
}

// Applies the net turn of the knob to the item under the cursor. Edits go straight to the live
// records and reach the files only through Save.
void HandleKnob(int32_t inst, const Layout& l, int64_t steps) {
    SensorPageState& s = g_sensor;
    INST_LIMITS& lim = G_instLimits[inst];
    INST_CAL& cal = G_instCal[inst];
    const int32_t k = l.k;
    const int32_t item = s.item;
    // Manifold pressure in mbar is shown without decimals, so a detent is made ten display tenths,
    // a visible step of 1. Oil pressure in bar uses the same factor.
    const int32_t m = (inst == MANIFOLD || inst == OIL_PSI) && lim.UNITS == 1 ? 10 : 1;
    const int32_t s2 = static_cast<int32_t>(steps % 2);  // -1, 0 or 1
    if ((item >= 1 && item <= 6) || item == 10) {
        int32_t* word = item == 10 ? &lim.SHIFT_ADJ : LimitWord(lim, item - 1);
        // This shift moves by one stored tenth per detent whatever the display unit. The other
        // words take the detents as display units and convert them back to stored ones.
        if (inst == MANIFOLD && item == 10)
            *word = Sat32(*word + steps);
        else
            *word = Sat32(*word + static_cast<int64_t>(Nearest(FromDisplayUnits(inst, Sat32(steps * m)))));
    } else if (item == 7) {
        // The remainder wraps both ways: one step down from 0 gives 2.
        lim.AUDIO = PosMod(static_cast<int64_t>(lim.AUDIO) + s2, 3);
    } else if (item == 8) {
        if (IsCurrent(inst)) {
            lim.ENABLE = PosMod(static_cast<int64_t>(lim.ENABLE) + s2, 3);
        } else {
            lim.ENABLE = AbsMod(static_cast<int64_t>(lim.ENABLE) + steps, 2);
        }
    } else if (item == 9) {
        // A turn of any size or direction swaps the unit. Voltages and currents have a single
        // unit, so nothing changes for them.
        if (IsTemperature(inst) || inst == MANIFOLD || IsPressure(inst)) lim.UNITS = lim.UNITS == 0 ? 1 : 0;
    } else if (item == 11 && IsPressure(inst)) {
        // The stored number is first brought into range, then stepped with a filter that passes
        // only this instrument's senders.
        lim.PART_NUM = StepChoice(PosMod(lim.PART_NUM, kSenderCount), kSenderCount, steps,
                                  [inst](int32_t p) { return SenderOffered(inst, p); });
        // Takes effect at once: the factory points replace any that were edited by hand.
        LoadSenderCurve(inst, lim.PART_NUM);
    } else if (l.table && item == k + 1) {
        // The modulus is one more than the maximum, so the maximum itself can be reached. Only the
        // count changes; points cut off by a lower count keep their values and come back when it
        // is raised.
        cal.NUM_CAL_PTS = AbsMod(static_cast<int64_t>(cal.NUM_CAL_PTS) + steps, kSensorMaxCalPoints + 1);
    } else if (l.table && item == k + 2) {
        // Bounded by the size of the calibration record and not by the rows shown, so the shift
        // also reaches stored points beyond the visible table.
        const int32_t n = cal.NUM_CAL_PTS < 0 ? 0 : cal.NUM_CAL_PTS > kCalMaxPoints ? kCalMaxPoints : cal.NUM_CAL_PTS;
        for (int32_t i = 0; i < n; ++i) cal.points[i].AD_VALUE = Sat32(cal.points[i].AD_VALUE + steps);
        BuildCalCurve(inst);
    } else if (const int32_t row = CursorRow(l); row >= 0) {
        if (s.column == kColumnDisplay) {
            cal.points[row].DISPLAY_VALUE = Sat32(cal.points[row].DISPLAY_VALUE + steps);
        } else {
            // On an ammeter, the second point follows the first to keep their distance: 500 and
            // 1000 become 503 and 1003 after three detents.
            if (IsCurrent(inst) && row == 0) cal.points[1].AD_VALUE = Sat32(cal.points[1].AD_VALUE + steps);
            const int32_t v = Sat32(cal.points[row].AD_VALUE + steps);
            // A single point's A/D value is not allowed below 0.
            cal.points[row].AD_VALUE = v < 0 ? 0 : v;
        }
        BuildCalCurve(inst);
    }
}

// A cursor at or below the y under the last row goes back to item 1.
bool WrapCursor(const Layout& l) {
    // The position is compared rather than the item, as cursorY equals belowY exactly on the extra
    // item. A cursor left too low by a longer layout is caught as well.
    if (g_sensor.cursorY < l.belowY && g_sensor.cursorY >= kFirstY) return false;
    g_sensor.item = 1;
    g_sensor.cursorY = kFirstY;
    return true;
}

}  // namespace

void ResetSensorPageState() { g_sensor = SensorPageState{}; }

// One pass lays out, draws, then takes the key and the knob. An edit therefore shows on the next
// pass, except for a wrap, which is redrawn at once.
void SensorConfigPage(int32_t inst) {
    // An invalid number must not reach the record arrays, so this branch offers only a title and
    // RETURN. It still consumes the key.
    if (inst < 0 || inst >= INST_COUNT) {
        PaintArea(260.0f, 41.0f, 590.0f, 459.0f);
        DrawText(kGreen, kTitleSize, DT_TEXT_LEFT, kLabelX, 25.0f, "%s", Title(inst));
        if (G_keyEvent != 0) {
            if (ShortKey(G_keyEvent) == kKeyReturn) G_calPage = kCalPageMenu;
            G_keyEvent = 0;
        }
        return;
    }
    Layout l = LayoutOf(inst);
    // Done before drawing, because the table may have shrunk or gone since the last pass and left
    // the cursor below the last row.
    WrapCursor(l);
    Draw(inst, l);
    if (G_keyEvent != 0) {
        HandleKey(inst, l, G_keyEvent);
        G_keyEvent = 0;
    }
    // Cleared as soon as it is read, so a turn counts once. When a key arrives in the same pass,
    // the turn applies to the item that the key moved to.
    const int64_t steps = G_knobRight.detents;
    G_knobRight.detents = 0;
    if (steps != 0) HandleKnob(inst, l, steps);
    // The key or knob may have changed the point count, so the end of the table is worked out
    // again before the cursor is checked.
    l = LayoutOf(inst);
    // The page was already drawn with the old cursor, so a wrap needs a second draw to avoid
    // showing it past the last row.
    if (g_sensor.cursorY >= l.belowY && WrapCursor(l)) Draw(inst, l);
}
