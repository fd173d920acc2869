// A common starting state for the screen layout, softkey, message and knob
// tests: a fresh root, the manual tick clock, the settings record at its
// defaults, engine, attitude and air-data modules installed, page 1 at the top
// menu level, and the display lists of the graphics library (Mesa, headless).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "map/map_page.h"
#include "map/map_view_writers.h"
#include "tests/support/test_support.h"
#include "ui/alerts.h"
#include "grl2/grl2.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "records/menu.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool up = false;
        if (up) return;
        GRL2_Init();  // once per process, as in the program
        InitPalette();
        up = true;
    }

    void SetUp() override {
        InitSysLog();
        TickUseManualClock(1000000);
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        ResetNVRamState();
        ResetUiState();
    }

    void TearDown() override { std::memcpy(G_modules, savedModules_, sizeof savedModules_); }

    // The settings at their defaults, the records the pages read at their
    // start, the three modules installed, page 1 at the top level.
    static void ResetUiState() {
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        ResetNetState();
#if defined(COCKPIT_LAYER_devices)
        ResetNavState();
#endif
        ResetPowerState();
#if defined(COCKPIT_LAYER_map)
        ResetMapState();
#endif
        ResetScreenState();
        ResetKnobState();
        ResetMessageState();
        ResetAlertState();
        SetPanel(0);
        Install({MOD_ENG, MOD_AHRS, MOD_AIR});
        G_pageId = 1;
        G_savedPageId = 1;
        G_menuPath = 0;
        std::memset(G_softkeyLabels, 0, sizeof G_softkeyLabels);
        G_softkeyRefresh = 0;
    }

    // Panel model: 0 and 1 single knob, 2 and above two knobs.
    static void SetPanel(uint8_t systemType) {
        G_NVRam.systemType = systemType;
        ApplySystemType();
    }
    static void Install(std::initializer_list<int> modules) {
        for (int m = 0; m < MODULE_COUNT; ++m) G_modules[m].hwMode = OFFLINE;
        for (int m : modules) G_modules[m].hwMode = INTERNAL;
        CalcAvailScreens();
    }
    static std::string Label(int n) { return std::string(G_softkeyLabels[n], strnlen(G_softkeyLabels[n], 16)); }

    std::vector<std::string> LogLines() const { return testsupport::LogLines(root_); }
    bool Logged(const std::string& line) const {
        for (const std::string& l : LogLines())
            if (l == line) return true;
        return false;
    }

    testsupport::TempRoot root_;
    MODULE_CFG savedModules_[MODULE_COUNT];
};

}  // namespace uitest
