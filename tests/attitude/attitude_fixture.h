// A starting state for the attitude and air-data tests: a fresh root with the
// log, the manual tick clock, the settings record at its defaults, the
// attitude, air-data, engine and I/O channel records at their start.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "attitude/vectornav.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "panel/iop.h"
#include "svn/svn.h"
#include "tests/support/test_support.h"
#include "ui/messages.h"
#include "menus/router.h"

namespace attitudetest {

class AttitudeTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;

    void SetUp() override {
        TickUseManualClock(1000000);
        InitSysLog();
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        ResetAhrsState();
        ResetVnState();
        ResetAirDataState();
        ResetEngineState();
#if defined(COCKPIT_LAYER_engine_pages)
        ResetEnginePagesState();
#endif
        ResetIopState();
        InitAnalogChannels();
        ResetMessageState();
        ResetFlightData();
        G_menuPath = 0;
        G_upTime = 100;
        // The AHRS power output's node, so that SetGpio(180, ...) takes.
        EXPECT_EQ(system(("mkdir -p " + root.Path("/sys/class/gpio/gpio180")).c_str()), 0);
        for (MODULE_CFG& m : G_modules) {
            m.netMode = NET_OFF;
            m.netState = 0;
        }
    }
    void TearDown() override { std::memcpy(G_modules, savedModules_, sizeof savedModules_); }

    std::string Log() { return testsupport::ReadFile(root.Path("logs/SYSLOG.QLS")); }
    static int CountOf(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

private:
    MODULE_CFG savedModules_[MODULE_COUNT];
};

}  // namespace attitudetest
