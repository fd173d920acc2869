// The admin settings page: serial port kinds, module roles, unit numbers, the
// logging interval, AHRS and autopilot types, the navigation-source ports, the
// administrator mode and the maintenance actions it leads to.
#include <cstdio>

#include "attitude/ahrs_drivers.h"
#include "core/datastore.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "grl2/drawtext.h"
#include "panel/buttons.h"
#include "panel/power_supervisor.h"
#include "setup/calpage_table.h"
#include "setup/install_pages.h"
#include "ui/calpage_util.h"
#include "setup/setup.h"
#include "attitude/syscfg.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

using namespace setuppage;

namespace {

// Pages this page opens.

constexpr int32_t kFirstY = 41, kRow = 13;
// The shorter list ends at item 24, Administrator Mode itself, so the mode can be switched on
// while items 25 to 31 are hidden.
constexpr int32_t kUserItems = 24, kAdminItems = 31;
constexpr float kLabelX = 260.0f, kValueX = 640.0f, kCursorX = 250.0f;
// Both code dials start here and count knob steps up or down: five steps up make 1005.
constexpr int32_t kDialStart = 1000;
constexpr uint32_t kEraseWait = 32768;  // 1 s
constexpr int32_t kUnitFirst = 175, kUnitLast = 179;

// The cursor and the edits of this page. workType and workMode are working copies that reach
// G_NVRam through SAVE, while the other settings are edited directly in the live globals. cursorY
// must move together with item, by kRow for each item.
struct AdminPageState {
    int32_t item = 1;
    int32_t cursorY = kFirstY;
    int32_t adminDial = kDialStart;
    int32_t adminDialling = 0;
    int32_t rebootDial = kDialStart;
    int32_t rebootDialling = 0;
    // Zero makes the next Draw load workType and workMode from G_NVRam again.
    int32_t entered = 0;
    int32_t workType = 0;
    uint8_t workMode = 0;
    // Recomputed from G_modules at each Draw, so a change must be written to the module's modes to
    // last.
    int32_t choice[4] = {};  // items 15 to 18
};
AdminPageState g_admin;

// Indexed by the item number itself, which starts at 1, hence the null entry at 0. The switches
// below use the same numbers, so inserting an item means renumbering all of them.
constexpr const char* kLabels[kAdminItems + 1] = {
    nullptr,
    "1.  Transfer Files TO/FROM SD Card",
    "2.  ",
    "3.  AHRS Type",
    "4.  Data Logging Interval (sec)",
    "5.  Serial Port #1 Function",
    "6.  Serial Port #2 Function",
    "7.  Serial Port #3 Function",
    "8.  Serial Port #4 Function",
    "9.  Autopilot Type",
    "10. GPS/NAV 1 Data Source",
    "11. GPS/NAV 2 Data Source",
    "12. GPS/NAV 3 Data Source",
    "13. ",
    "14. Request Remote Files",
    "15. Engine Module Config",
    "16. Air Module Config",
    "17. AHRS Module Config",
    "18. XMWX Module Config",
    "19. Network IP Number This Display",
    "20. Network IP Number Other Display",
    "21. System Maintenance",
    "22. Diagnostics",
    "23. Set Tach and Hobbs Time",
    "24. Administrator Mode",
    "25. Erase Data Logs",
    "26. Erase System Logs",
    "27. Set Clock NVRAM Defaults",
    "28. Debug Port Enable",
    "29. System Type",
    "30. System Mode",
    "31. Reboot",
};

constexpr int kPortNames = 9;
constexpr const char* kSourcePortNames[kPortNames] = {
    " Serial Port #0 ", " Serial Port #1 ", " Serial Port #2 ", " Serial Port #3 ", " Serial Port #4 ",
    " NONE ",           " Remote ARINC ",   " Remote GPS ",     " Remote NAV ",
};
constexpr int kModuleChoices = 6;
// Same order as the rows of kChoiceModes; ModuleChoice returns these indices too, so the three
// must change together.
constexpr const char* kModuleChoiceNames[kModuleChoices] = {
    " OFFLINE ", " HW:OFF, NET:RXD ", " HW:INT, NET:TXD ", " HW:INT, NET:OFF ", " HW:EXT, NET:TXD ", " HW:EXT, NET:OFF ",
};
// Hardware and network mode set by each module choice.
constexpr int32_t kChoiceModes[kModuleChoices][2] = {
    {OFFLINE, NET_OFF}, {EXTERNAL, NET_RCV}, {INTERNAL, NET_TXD}, {INTERNAL, NET_OFF}, {EXTERNAL, NET_TXD}, {EXTERNAL, NET_OFF},
};
constexpr int kWxChoices = 3;
constexpr const char* kWxChoiceNames[kWxChoices] = {" OFFLINE ", " MASTER ", " SLAVE "};
constexpr int kTypeCount = 5, kModeCount = 5;
constexpr const char* kSystemTypeNames[kTypeCount] = {"QX-30S_CCFL", "QX-30S_LED", "QX-40_CCFL", "QX-40_LED", "QX-50"};
constexpr const char* kSystemModeNames[kModeCount] = {"NORMAL", "RECORD", "PLAYBACK", "GPS INSTRUMENTS", ""};

// The modules of items 15 to 18.
constexpr int32_t kItemModules[4] = {MOD_ENG, MOD_AIR, MOD_AHRS, MOD_WX};

// Filter for StepChoice when the knob turns item 3.
bool AhrsSelectable(int32_t model) { return model != 3 && model != 4; }

// Serial device kinds that cannot be chosen here; the 115K ADS-B receiver
// (33) only on ports 1 and 3.
bool KindSelectable(int32_t kind, int32_t portNumber) {
    switch (kind) {
        case 7: case 11: case 12: case 21: case 29: case 32:
        case 37: case 38: case 39: case 40: case 41: case 42: case 43:
        case 45: case 46: case 47: case 48:
            return false;
        case 33:
            return portNumber != 2 && portNumber != 4;
        default:
            return true;
    }
}

// Returns an index into the baud rates, not a rate: here a smaller number means a faster port,
// from 0 for 115200 to 6 for 4800. Kinds without a case get 9600.
int32_t BaudForKind(int32_t kind) {
    switch (kind) {
        case kSerialKindNmea4800: return 6;                             // 4800
        case kSerialKindArinc: case kSerialKindOpTech: return 3;        // 19200
        case kSerialKindTraffic: case kSerialKindVpx: return 1;         // 57600
        case kSerialKindAdsb57k: case kSerialKindQxsGps58302: return 2;  // 38400
        case kSerialKindAdsb115k: return 0;                             // 115200
        default: return 5;            // 9600
    }
}

int32_t ItemCount() { return G_NVRam.adminUser == 1 ? kAdminItems : kUserItems; }
// Item 1 stands at 41, item 24 at 41 + 13 * 23 = 340 and item 31 at 431.
float ItemY(int32_t item) { return static_cast<float>(kFirstY + kRow * (item - 1)); }

// Module choice of items 15 to 17 from the module's modes; a network mode
// other than TXD or RCV is put back to OFF.
int32_t ModuleChoice(MODULE_CFG& m) {
    // Tested first, so an offline module is choice 0 whatever its network mode says.
    if (m.hwMode == OFFLINE) return 0;
    if (m.netMode == NET_TXD) return m.hwMode == INTERNAL ? 2 : 4;
    // A receiving module takes its data from the network, so internal and external hardware both
    // show as choice 1.
    if (m.netMode == NET_RCV) return 1;
    m.netMode = NET_OFF;
    return m.hwMode == INTERNAL ? 3 : 5;
}
int32_t WxChoice(const MODULE_CFG& m) { return m.hwMode == INTERNAL ? 1 : m.hwMode == EXTERNAL ? 2 : 0; }

// Stored values brought back into their ranges before they are shown.
void KeepInRange() {
    // Runs at each Draw, ahead of ItemCount and ValueText, which rely on adminUser and the choices
    // set here. It changes the live settings in memory but does not write them to NVRAM.
    NVRAM_RECORD& nv = G_NVRam;
    nv.adminUser = AbsMod(nv.adminUser, 2);
    nv.serialDebugOn = AbsMod(nv.serialDebugOn, 2);
    // An address outside 175 to 179 becomes 175, not the nearest end: 200 gives 175 as well.
    if (G_netAddr.ownUnit < kUnitFirst || G_netAddr.ownUnit > kUnitLast) G_netAddr.ownUnit = kUnitFirst;
    if (G_netAddr.srcUnit < kUnitFirst || G_netAddr.srcUnit > kUnitLast) G_netAddr.srcUnit = kUnitFirst;
    // Items 15 to 17 share one set of choices; the fourth module has its own three and is handled
    // after the loop.
    for (int i = 0; i < 3; ++i) g_admin.choice[i] = ModuleChoice(G_modules[kItemModules[i]]);
    g_admin.choice[3] = WxChoice(G_modules[MOD_WX]);
}

// The value text of an item; empty when the item shows nothing.
void ValueText(int32_t item, bool onCursor, char* out, size_t size) {
    const NVRAM_RECORD& nv = G_NVRam;
    // Cleared first, because several cases print nothing and Draw takes an empty text as no value
    // to show.
    out[0] = '\0';
    switch (item) {
        case 1: case 21: case 22: case 23: case 25: case 26: case 27:
            if (onCursor) snprintf(out, size, " Press Select ");
            break;
        // The index is wrapped into the table, so a stored number beyond the names still picks an
        // existing entry.
        case 3: snprintf(out, size, " %s ", G_ahrsTypeNames[PosMod(G_AhrsModel, kAhrsNameCount)]); break;
        case 4:
            // The knob gives 1 to 60, so this text appears for a zero that was set somewhere other
            // than HandleKnob.
            if (G_logInterval == 0) snprintf(out, size, " DISABLE ");
            else snprintf(out, size, "  %d sec ", static_cast<int>(G_logInterval));
            break;
        case 5: case 6: case 7: case 8:
            // Items 5 to 8 map to G_Serial[1] to G_Serial[4]; port 0 has no item on this page.
            snprintf(out, size, "%s", G_SerialFuncNames[PosMod(G_Serial[item - 4].func, kSerialKindCount)]);
            break;
        case 9: snprintf(out, size, "%s", nv.apPitchMode == 0 ? " TRUTRAK " : " S-TEC "); break;
        case 10: case 11: case 12:
            snprintf(out, size, "%s", kSourcePortNames[PosMod(G_Nav.srcPort[item - 10], kPortNames)]);
            break;
        case 14:
            if (onCursor) snprintf(out, size, " Not Available ");
            break;
        case 15: case 16: case 17:
            snprintf(out, size, "%s", kModuleChoiceNames[PosMod(g_admin.choice[item - 15], kModuleChoices)]);
            break;
        case 18: snprintf(out, size, "%s", kWxChoiceNames[PosMod(g_admin.choice[3], kWxChoices)]); break;
        case 19: snprintf(out, size, " %d ", static_cast<int>(G_netAddr.ownUnit)); break;
        case 20: snprintf(out, size, " %d ", static_cast<int>(G_netAddr.srcUnit)); break;
        case 24:
            // The dialled number replaces the state until Select ends the dialling. With the
            // cursor on another item the state shows again, but the number is kept.
            if (g_admin.adminDialling && onCursor) snprintf(out, size, " %d ", static_cast<int>(g_admin.adminDial));
            else snprintf(out, size, "%s", nv.adminUser == 1 ? " ENABLED " : " DISABLED ");
            break;
        case 28: snprintf(out, size, "%s", nv.serialDebugOn == 1 ? " ENABLED " : " DISABLED "); break;
        case 29: snprintf(out, size, "%s", kSystemTypeNames[PosMod(g_admin.workType, kTypeCount)]); break;
        case 30: snprintf(out, size, "%s", kSystemModeNames[PosMod(g_admin.workMode, kModeCount)]); break;
        case 31:
            if (g_admin.rebootDialling && onCursor) snprintf(out, size, " %d ", static_cast<int>(g_admin.rebootDial));
            break;
        default: break;
    }
}

// Softkeys 4 and 5 and the knob label by the item under the cursor.
void ItemSoftkeys(int32_t item) {
    switch (item) {
        case 1: case 13: case 14: case 21: case 22: case 23: case 25: case 26: case 27:
            SetSoftkeyLabel(4, "SELECT");
            SetSoftkeyLabel(5, "");
            SetSoftkeyLabel(6, "");
            break;
        case 24: case 31:
            SetSoftkeyLabel(4, "SELECT");
            SetSoftkeyLabel(5, "");
            SetSoftkeyLabel(6, "ADJUST");
            break;
        // Sets no labels, so softkeys 4 to 6 keep what they had before this call.
        case 2: break;
        default:
            SetSoftkeyLabel(4, "");
            SetSoftkeyLabel(5, "SAVE");
            SetSoftkeyLabel(6, "ADJUST");
            break;
    }
}

void Draw() {
    AdminPageState& s = g_admin;
    // Loaded once per visit; loading at every Draw would overwrite knob turns on items 29 and 30
    // before SAVE could store them.
    if (s.entered == 0) {
        s.workType = G_NVRam.systemType;
        s.workMode = G_NVRam.systemMode;
        s.entered = 1;
    }
    DrawText(kGreen, kTitleSize, DT_TEXT_LEFT, kLabelX, 25.0f, "Configure Admin Settings");
    G_pageId = kPageSetupSelect;
    UpdateSoftkeys();
    CalPageArea(250.0f, 25.0f);
    // Must come before ItemCount, since a corrected adminUser decides whether 24 or 31 items are
    // drawn.
    KeepInRange();
    const int32_t count = ItemCount();
    char value[48];
    for (int32_t item = 1; item <= count; ++item) {
        const float y = ItemY(item);
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, y, "%s", kLabels[item]);
        const bool onCursor = item == s.item;
        ValueText(item, onCursor, value, sizeof value);
        if (value[0] != '\0')
            DrawText(kYellow, kItemSize, DT_TEXT_RIGHT | (onCursor ? DT_BOX : 0u), kValueX, y, "%s", value);
    }
    DrawText(kYellow, kItemSize, DT_TEXT_LEFT, kCursorX, static_cast<float>(s.cursorY), "*");
    // Comes after UpdateSoftkeys so that the labels of the current item are the ones set last.
    ItemSoftkeys(s.item);
}

void Save(int32_t item) {
    // Item 28 is absent because the knob already writes it to NVRAM at each turn. Items that are
    // run by SELECT, apart from 27, are absent as well.
    const bool saves = (item >= 3 && item <= 12) || (item >= 15 && item <= 20) || item == 27 || item == 29 ||
                       item == 30;
    if (!saves) return;
    // Just the item under the cursor is taken over: SAVE on item 29 leaves a changed mode of item
    // 30 in workMode, still unsaved.
    if (item == 29) G_NVRam.systemType = static_cast<uint8_t>(PosMod(g_admin.workType, kTypeCount));
    if (item == 30) G_NVRam.systemMode = static_cast<uint8_t>(PosMod(g_admin.workMode, kModeCount));
    WriteNVRam(1);
    // A file that could not be written is not read back over the edits, which
    // stay live for another SAVE.
    if (WriteSystemCfg()) ApplySystemConfig();
    // Needs the new systemType in G_NVRam, so it follows the assignment and the write above.
    if (item == 29) InitBacklight();
}

// Runs the action of an item. The page items only set G_calPage and leave this page's state as it
// is, so the cursor is still on the same item on return.
void Select(int32_t item) {
    AdminPageState& s = g_admin;
    switch (item) {
        case 1: G_calPage = kCalPageTransfer; break;
        case 21: G_calPage = kCalPageFiles; break;
        case 22: G_calPage = kCalPageDiagnostics; break;
        case 23: G_calPage = kCalPageEngineTimers; break;
        case 24:
            s.adminDialling = 0;
            // Any number other than the code switches the mode off, and either result is stored at
            // once without SAVE.
            G_NVRam.adminUser = s.adminDial == G_adminCode ? 1 : 0;
            WriteNVRam(1);
            break;
        case 25:
            EraseDatastore();
            BlockingDelay(kEraseWait);
            break;
        case 26:
            EraseSysLogs();
            BlockingDelay(kEraseWait);
            break;
        case 27:
            SysLog("SetClocks to default\n");
            SetNVRamDefaults();
            WriteNVRam(1);
            break;
        case 31:
            s.rebootDialling = 0;
            // After a wrong number nothing happens except that the dial goes back to 1000.
            if (s.rebootDial == G_adminCode) SystemShutdown();
            s.rebootDial = kDialStart;
            break;
        default: break;
    }
}

void HandleKey(int32_t event) {
    AdminPageState& s = g_admin;
    switch (ShortKey(event)) {
        case kKeyReturn:
            // The next visit reloads the system type and mode, which drops turns of items 29 and
            // 30 that were not saved. Edits of the live settings stay in memory.
            s.entered = 0;
            G_calPage = kCalPageMenu;
            s.cursorY = kFirstY;
            s.item = 1;
            break;
        case kKeyNext:
        case kKeyPrev:
            // At either end of the list neither item nor cursorY changes, which keeps the two in
            // step.
            if (ShortKey(event) == kKeyNext && s.item < ItemCount()) {
                s.cursorY += kRow;
                ++s.item;
            } else if (ShortKey(event) == kKeyPrev && s.item > 1) {
                s.cursorY -= kRow;
                --s.item;
            }
            // The cursor can still be below item 24 when the mode goes off. From item 30, the next
            // key of this pair then brings it to item 24 instead of 29 or 31.
            if (G_NVRam.adminUser == 0 && s.item > kUserItems) {
                s.item = kUserItems;
                s.cursorY = static_cast<int32_t>(ItemY(kUserItems));
            }
            break;
        case kKeyFourth: Select(s.item); break;
        case kKeySave: Save(s.item); break;
        default: break;
    }
}

// The choice must be a valid row of kChoiceModes; HandleKnob ensures this by wrapping it first.
void SetModule(int32_t module, int32_t choice) {
    MODULE_CFG& m = G_modules[module];
    m.hwMode = kChoiceModes[choice][0];
    m.netMode = kChoiceModes[choice][1];
    // These are the choices that send or receive over the network, so they need the link. The
    // other choices leave the flag alone, since another module may still use it.
    if (choice == 1 || choice == 2 || choice == 4) G_NetLinkOn = 1;
}

// Added in 64 bits so a large step count cannot overflow. Leaving the range at either end gives
// 175: 179 plus 1 is 175, and 175 minus 1 stays 175.
int32_t StepUnit(int32_t unit, int64_t steps) {
    const int64_t v = unit + steps;
    return v < kUnitFirst || v > kUnitLast ? kUnitFirst : static_cast<int32_t>(v);
}

// Applies the steps to the item under the cursor. Items 9, 24 and 28 are written to NVRAM at each
// turn, items 29 and 30 change working copies, and the dial of item 31 is never stored. The
// remaining items change live settings that last in storage only after SAVE.
void HandleKnob(int64_t steps) {
    AdminPageState& s = g_admin;
    NVRAM_RECORD& nv = G_NVRam;
    const int32_t item = s.item;
    switch (item) {
        case 3: G_AhrsModel = StepChoice(G_AhrsModel, kAhrsNameCount, steps, AhrsSelectable); break;
        case 4: {
            const int64_t v = static_cast<int64_t>(G_logInterval) + steps;
            G_logInterval = v < 1 ? 5 : v > 60 ? 1 : static_cast<int32_t>(v);
            break;
        }
        case 5: case 6: case 7: case 8: CycleSerialFunc(&G_Serial[item - 4], Sat32(steps)); break;
        case 9:
            nv.apPitchMode = static_cast<uint8_t>(AbsMod(static_cast<int64_t>(nv.apPitchMode) + steps, 2));
            WriteNVRam(1);
            break;
        case 10: case 11: case 12: {
            // The remainder keeps its sign, so the port moves by one place at most: 3 steps count
            // as 1, -3 as -1, and an even number changes nothing.
            const int32_t step = static_cast<int32_t>(steps % 2);
            if (step == 0) break;
            // G_Nav is packed: the port is read and written by value.
            int32_t port = PosMod(static_cast<int64_t>(G_Nav.srcPort[item - 10]) + step, kPortNames);
            // Steps once more in the same direction from 0. Down from port 1 gives 0 and then 8,
            // Remote NAV; up from 8 wraps to 0 and then gives 1.
            if (port == 0) port = PosMod(step, kPortNames);  // port 0 is not offered here
            G_Nav.srcPort[item - 10] = port;
            break;
        }
        case 15: case 16: case 17: {
            const int n = item == 16 ? 4 : kModuleChoices;  // no external air-data choices
            int32_t& c = s.choice[item - 15];
            // Wraps both ways: with six choices, one step down from 0 gives 5 and one step up from
            // 5 gives 0.
            c = PosMod(static_cast<int64_t>(c) + steps % n, n);
            // The modes must be written here, because the next Draw derives the choice from them
            // again.
            SetModule(kItemModules[item - 15], c);
            break;
        }
        case 18: {
            int32_t& c = s.choice[3];
            c = PosMod(static_cast<int64_t>(c) + steps % kWxChoices, kWxChoices);
            // The choice number itself serves as the mode, so the order of kWxChoiceNames must
            // match these values.
            G_modules[MOD_WX].hwMode = c;  // OFFLINE, INTERNAL (master), EXTERNAL (slave)
            G_modules[MOD_WX].netMode = c;
            break;
        }
        case 19: G_netAddr.ownUnit = StepUnit(G_netAddr.ownUnit, steps); break;
        case 20: G_netAddr.srcUnit = StepUnit(G_netAddr.srcUnit, steps); break;
        case 24:
            // The first turn switches administrator mode off and stores that, so the list shrinks
            // to 24 items until SELECT confirms the code. The cursor stays valid because this is
            // item 24.
            s.adminDialling = 1;
            s.adminDial = Sat32(static_cast<int64_t>(s.adminDial) + steps);
            nv.adminUser = 0;
            WriteNVRam(1);
            break;
        case 28:
            nv.serialDebugOn = AbsMod(static_cast<int64_t>(nv.serialDebugOn) + steps, 2);
            WriteNVRam(1);
            break;
        // Changes the working copy alone; G_NVRam.systemType keeps its old value until SAVE.
        case 29: s.workType = AbsMod(static_cast<int64_t>(s.workType) + steps, kTypeCount); break;
        case 30: s.workMode = static_cast<uint8_t>(AbsMod(static_cast<int64_t>(s.workMode) + steps, kModeCount)); break;
        case 31:
            // Marks the dial as in use so that ValueText shows the number; the reboot itself waits
            // for SELECT.
            s.rebootDialling = 1;
            s.rebootDial = Sat32(static_cast<int64_t>(s.rebootDial) + steps);
            break;
        default: break;
    }
}

}  // namespace

// Puts the cursor on item 1 and both dials back to 1000, and makes the next Draw load the type and
// mode afresh.
void ResetAdminPageState() { g_admin = AdminPageState{}; }

// Moves a port to another selectable function and sets the matching baud rate. A null port or zero
// steps changes nothing, so in that case the baud rate is kept too.
void CycleSerialFunc(SERIAL_PORT* port, int32_t steps) {
    if (port == nullptr || steps == 0) return;
    // The filter needs the port's own number, because kind 33 is allowed on some ports and not on
    // others.
    const int32_t number = port->port;
    port->func = StepChoice(port->func, kSerialKindCount, steps,
                            [number](int32_t kind) { return KindSelectable(kind, number); });
    // Follows the new function each time, replacing any rate the port had before.
    port->baud = BaudForKind(port->func);
}

// One pass of the page: it draws first and then handles input, so a key or knob change becomes
// visible at the next pass.
void AdminSettingsPage() {
    Draw();
    const int32_t event = G_keyEvent;
    if (event != 0) {
        HandleKey(event);
        // A key takes the whole pass and the knob turns are discarded. Otherwise a turn meant for
        // the old item could change the one the cursor has just moved to.
        G_keyEvent = 0;
        G_knobRight.detents = 0;
        G_knobLeft.detents = 0;
        return;
    }
    // Both knobs do the same here and their turns are added, so opposite turns cancel out. The
    // 64-bit sum cannot overflow.
    const int64_t steps = static_cast<int64_t>(G_knobRight.detents) + G_knobLeft.detents;
    // Cleared before the steps are used, so the same turn is not applied again at the next pass.
    G_knobRight.detents = 0;
    G_knobLeft.detents = 0;
    if (steps != 0) HandleKnob(steps);
}
