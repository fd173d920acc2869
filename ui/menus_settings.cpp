// The settings branch (menu paths 4, 42, 43 and below) and the autopilot
// branch (45 and below) of the softkey menu tree on the flight pages.
#include <cstdint>

#include "attitude/ahrs.h"
#include "attitude/airdata.h"
#include "core/clock.h"
#include "core/gpio.h"
#include "core/netlink.h"
#include "core/numeric.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "instruments/autopilot.h"
#include "ui/knobs.h"
#include "ui/router.h"
#include "ui/router_internal.h"
#include "ui/screen.h"

namespace {

using router::Installed;
using router::Knob0;
using router::SendEvent;

void SaveNow() { WriteNVRam(1); }
bool Attitude() { return Installed(MOD_AHRS); }
bool HeadConfigured() { return G_qxcuPort != -1; }

void SettingsKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 0;
        UpdateKnobMasks();
        G_NVRam.clockMode = static_cast<uint8_t>(G_clockMode);
        SaveNow();
        break;
    case 2:
        G_menuPath = 42;
        Knob0(KNOB_NONE);
        break;
    case 3:
        if (Attitude()) G_menuPath = 43;
        break;
    case 4:
        G_menuPath = 2;
        G_clockMode = 20;
        if (G_timerDir == -1) Knob0(KNOB_TIMER);
        break;
    case 5: G_menuPath = 45; break;
    default: break;
    }
}

void SettingsMoreKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 4;
        UpdateKnobMasks();
        break;
    case 2:
        G_menuPath = 422;
        Knob0(KNOB_NONE);
        break;
    case 3:
        if (Attitude()) G_menuPath = 423;
        break;
    case 4:
        G_NVRam.oatUnits = 1 - G_NVRam.oatUnits;
        SaveNow();
        break;
    case 5:
        if (Installed(MOD_AOA) && G_AoaCfg.AOA_ENABLE != 0) {
            G_menuPath = 425;
            Knob0(KNOB_NONE);
            G_AoaState.calStep = 0;
        }
        break;
    default: break;
    }
}

void DisplayOptionsKey(int32_t key) {
    switch (key) {
    case 1: G_menuPath = 42; break;
    case 2:
        if (Attitude()) {
            G_menuPath = 4222;
            Knob0(KNOB_NONE);
        }
        break;
    case 3:  // acts also without attitude, when its label is empty
        if (G_pageId == 4) {
            G_NVRam.displayOpts = static_cast<uint8_t>(G_NVRam.displayOpts ^ 0x08);
            SysLog("INFO: Six Pack Engine %s\n", (G_NVRam.displayOpts & 0x08) ? "ON" : "OFF");
            InitScreenConfig();
        } else {
            G_NVRam.targetType = G_NVRam.targetType != 0 ? 0 : 1;
            SysLog("INFO: Target Sight %s\n", G_NVRam.targetType ? "ON" : "OFF");
        }
        SaveNow();
        break;
    case 4:
        if (Attitude()) {
            G_NVRam.windsGaugeOn = 1 - G_NVRam.windsGaugeOn;
            SaveNow();
        }
        break;
    case 5:
        if (G_pageId >= 1 && G_pageId <= 9) router::OpenPageConfig();
        break;
    default: break;
    }
}

void AttitudeAdjustKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 422;
        Knob0(KNOB_NONE);
        break;
    case 2: Knob0(KNOB_HADJ); break;
    case 3: Knob0(KNOB_RADJ); break;
    case 4:
        G_savedPageId = G_pageId;
        G_pageId = 17;
        G_menuPath = 42224;
        G_MagAlignStep = 0;
        InitScreenConfig();
        break;
    case 5:
        if (G_NVRam.adminUser != 0) {
            G_menuPath = 42225;
        } else {
            // The slip-ball sensitivity (saved with the next save).
            const int32_t next = G_NVRam.slipSens + 1;
            G_NVRam.slipSens = static_cast<uint8_t>(next > 2 ? 0 : next);
        }
        break;
    default: break;
    }
}

void MagAlignKey(int32_t key) {
    const bool vectorNav = G_AhrsModel == 5;
    switch (key) {
    case 1:
        if (vectorNav) SendVnReset(G_AhrsPort);
        G_pageId = G_savedPageId;
        G_menuPath = 0;
        UpdateKnobMasks();
        InitScreenConfig();
        SetGpio(92, 0);
        break;
    case 3: {
        const int32_t step = G_MagAlignStep;
        if (step == 0 || step == -1) {
            G_MagAlignStep = step + 1;
        } else if (step == 1 || step == 3 || step == 9) {
            if (!vectorNav) {
                SetGpio(92, 1);
                G_MagAlignStep = step + 1;
            }
        } else if (step == 12) {
            if (!vectorNav) G_MagAlignStep = 1;
        }
        break;
    }
    default: break;
    }
}

void AttitudeDebugKey(int32_t key) {
    const bool admin = G_NVRam.adminUser != 0;
    switch (key) {
    case 1:
        G_menuPath = 4222;
        Knob0(KNOB_NONE);
        break;
    case 2:
        if (admin) {
            G_NVRam.ahrsDebug = G_NVRam.ahrsDebug == 0 ? 1 : 0;
            SaveNow();
        }
        break;
    case 3: DisableAhrsPower(G_AhrsPort); break;
    case 5:
        if (admin) G_AhrsStatus.aidingOn = G_AhrsStatus.aidingOn ? 0 : 1;
        break;
    default: break;
    }
}

void GMeterKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 42;
        Knob0(KNOB_NONE);
        break;
    case 2: {
        const int32_t g = G_Ahrs.loadFactor;
        G_NVRam.gMeterMin = g;
        G_NVRam.gMeterMax = g;
        SaveNow();
        SendEvent(14, g, g);
        break;
    }
    case 3:
        G_NVRam.gMeterOn = 1 - G_NVRam.gMeterOn;
        SaveNow();
        InitScreenConfig();
        break;
    default: break;
    }
}

void AoaKey(int32_t key) {
    switch (key) {
    case 1:
        G_AoaState.calStep = 0;
        G_menuPath = 42;
        Knob0(KNOB_NONE);
        break;
    case 2: {
        // The indicator cycles off, on, decluttered.
        const int32_t v = G_NVRam.aoaDeclutterOn + 2 * G_NVRam.aoaGaugeOn;
        if (v == 0) {
            G_NVRam.aoaGaugeOn = 1;
            G_NVRam.aoaDeclutterOn = 0;
        } else if (v == 1 || v == 2) {
            G_NVRam.aoaGaugeOn = 1;
            G_NVRam.aoaDeclutterOn = 1;
        } else {
            G_NVRam.aoaGaugeOn = 0;
            G_NVRam.aoaDeclutterOn = 0;
        }
        SaveNow();
        G_AoaState.calStep = 0;
        break;
    }
    case 3:
        if (G_modules[MOD_AIR].netMode != NET_RCV) {
            G_menuPath = 4253;
            Knob0(KNOB_NONE);
            G_AoaState.calStep = 1;
        }
        break;
    case 4: G_AoaCfg.AOA_AUDIO = G_AoaCfg.AOA_AUDIO != 0 ? 0 : 1; break;  // in memory only
    default: break;
    }
}

void AoaCalKey(int32_t key) {
    switch (key) {
    case 1:
        G_AoaState.calStep = 0;
        G_menuPath = 425;
        Knob0(KNOB_NONE);
        break;
    case 2: CaptureAoaCal(2); break;
    case 3: CaptureAoaCal(3); break;
    default: break;
    }
}

void SourceSelectionEvent() { SendEvent(17, G_Nav.crsSel, G_Nav.brgSel, 0, 0, router::PrimaryApply()); }

void NavigationKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 4;
        UpdateKnobMasks();
        break;
    case 2:
        G_Nav.crsSel = NextCrsSource(G_Nav.crsSel, 0);
        ApplyCrsSel();
        if (G_pageId == 4) InitScreenConfig();
        SourceSelectionEvent();
        if (HeadConfigured()) QXCU_SendCourse();
        break;
    case 3:
        G_Nav.brgSel = NextBrgSource(G_Nav.brgSel, 0);
        ApplyBrgSel();
        if (G_pageId == 4) InitScreenConfig();
        SourceSelectionEvent();
        break;
    case 4: {
        const int32_t crs = G_Nav.crsSel, brg = G_Nav.brgSel;
        const int32_t sel = (crs >= 0 && crs <= 3) ? crs : (brg >= 0 && brg <= 3) ? brg : -1;
        if (sel >= 0) {
            NAV_SOURCE* s = NavSource(sel);
            s->cdiMode = static_cast<uint8_t>(GetSourceClass(s));
        }
        break;
    }
    case 5: G_menuPath = 435; break;
    default: break;
    }
}

// Toggles a bug bit of the G_Nav flags and its copy in navFlags; returns it.
bool ToggleBug(uint16_t bit) {
    G_Nav.flags = static_cast<uint16_t>(G_Nav.flags ^ bit);
    const bool on = (G_Nav.flags & bit) != 0;
    G_NVRam.navFlags = static_cast<uint8_t>(on ? (G_NVRam.navFlags | bit) : (G_NVRam.navFlags & ~bit));
    return on;
}

void BugsKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 43;
        UpdateKnobMasks();
        break;
    case 2:
        if (!ToggleBug(0x10) && G_NVRam.apLatMode != 2) {
            G_NVRam.apLatMode = 0;
            G_NVRam.apVertMode = 0;
        }
        SaveNow();
        InitScreenConfig();
        break;
    case 3:
        if (!ToggleBug(0x20) && G_NVRam.apVertMode != 5) G_NVRam.apVertMode = 0;
        InitScreenConfig();
        SaveNow();
        break;
    case 4:
        ToggleBug(0x40);
        InitScreenConfig();
        SaveNow();
        break;
    case 5:
        SyncHdgBug();
        SyncAltBug();
        SyncMinsBug();
        SyncSpdBug();
        break;
    default: break;
    }
}

void ApModesChanged() {
    SendEvent(37, G_NVRam.apLatMode, G_NVRam.apVertMode, 0, 0, router::PrimaryApply());
    if (HeadConfigured()) QXCU_SendModes();
}

void AutopilotKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 4;
        UpdateKnobMasks();
        break;
    case 2:
        G_menuPath = 452;
        Knob0(KNOB_NONE);
        break;
    case 3:
        SetApLateralMode(G_NVRam.apLatMode, 0);
        ApModesChanged();
        break;
    case 4:
        SetApVerticalMode(G_NVRam.apVertMode, 0);
        ApModesChanged();
        break;
    case 5:
        if (TruTrakFindPort()) {
            const int32_t engaged = G_Autopilot.engaged;
            if (engaged == 0) TruTrakRequestEngage(2);
            if (engaged == 1 || engaged == 2) TruTrakRequestEngage(0);
        } else {
            router::AdvanceFdHits();
            SaveNow();
        }
        break;
    default: break;
    }
}

void AutopilotSettingsKey(int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 45;
        UpdateKnobMasks();
        break;
    case 2:
        G_menuPath = 4522;
        Knob0(KNOB_NONE);
        break;
    case 3:
        G_menuPath = 4523;
        Knob0(KNOB_NONE);
        break;
    case 4: Knob0(KNOB_MIN); break;
    case 5: Knob0(KNOB_MAX); break;
    default: break;
    }
}

void GainsKey(int32_t path, int32_t key) {
    switch (key) {
    case 1:
        G_menuPath = 452;
        UpdateKnobMasks();
        Knob0(KNOB_NONE);
        break;
    case 2: Knob0(KNOB_ROLL_ALT); break;
    case 3: Knob0(KNOB_LOC_GS); break;
    case 4:
        if (path == 4523) Knob0(KNOB_FDGAIN);
        break;
    default: break;
    }
}

}  // namespace

namespace router {

void AdvanceFdHits() {
    const uint8_t opts = G_NVRam.displayOpts;
    const int32_t n = ((opts & 0x01) + 2 * ((opts >> 2) & 0x01) + 1) % 4;
    G_NVRam.displayOpts = static_cast<uint8_t>((opts & ~0x05) | (n & 1) | ((n >> 1) << 2));
}

bool SettingsMenuKey(int32_t path, int32_t key, int32_t) {
    switch (path) {
    case 4: SettingsKey(key); return true;
    case 42: SettingsMoreKey(key); return true;
    case 422: DisplayOptionsKey(key); return true;
    case 4222: AttitudeAdjustKey(key); return true;
    case 42224: MagAlignKey(key); return true;
    case 42225: AttitudeDebugKey(key); return true;
    case 423: GMeterKey(key); return true;
    case 425: AoaKey(key); return true;
    case 4253: AoaCalKey(key); return true;
    case 43: NavigationKey(key); return true;
    case 435: BugsKey(key); return true;
    case 45: AutopilotKey(key); return true;
    case 452: AutopilotSettingsKey(key); return true;
    case 4522:
    case 4523: GainsKey(path, key); return true;
    default: return false;
    }
}

}  // namespace router
