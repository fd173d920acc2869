// The tests of the subsystems run without the program's top: the calls of the
// services into the subsystems that those tests rely on are installed here, as
// the program installs them at start, as far as the test program's layers go
// (COCKPIT_LAYER_<folder> is defined for its folder and every one below it).
#include <gtest/gtest.h>

#include "core/service_hooks.h"
#include "core/log_sites.h"
#include "grl2/backend.h"
#if defined(COCKPIT_LAYER_mapdata)
#include "mapdata/mapnav.h"
#endif
#if defined(COCKPIT_LAYER_devices)
#include "devices/navdata.h"
#endif
#if defined(COCKPIT_LAYER_engine)
#include "engine/engine.h"
#endif
#if defined(COCKPIT_LAYER_attitude)
#include "attitude/ahrs.h"
#include "attitude/vectornav.h"
#endif
#if defined(COCKPIT_LAYER_weather)
#include "weather/gdl90.h"
#endif
#if defined(COCKPIT_LAYER_vpx)
#include "vpx/vpx_link.h"
#endif
#if defined(COCKPIT_LAYER_engine_pages)
#include "engine_pages/page.h"
#endif
#if defined(COCKPIT_LAYER_instruments)
#include "instruments/autopilot/autopilot.h"
#include "instruments/instruments.h"
#endif
#if defined(COCKPIT_LAYER_attitude_pages)
#include "attitude_pages/mag_align.h"
#endif
#if defined(COCKPIT_LAYER_map)
#include "map/map_page.h"
#endif
#if defined(COCKPIT_LAYER_svn)
#include "svn/svn.h"
#endif
#if defined(COCKPIT_LAYER_setup)
#include "setup/setup.h"
#endif
#if defined(COCKPIT_LAYER_menus)
#include "menus/ui_hooks.h"
#endif

namespace {
class SubsystemHooks : public ::testing::Environment {
public:
    void SetUp() override {
#if defined(COCKPIT_LAYER_mapdata)
        // The direct-to and stop prompts, the map's start on a new card.
        InstallMapNavHooks();
#endif
#if defined(COCKPIT_LAYER_devices)
        // The CDI, map source and autopilot mode prompts.
        InstallNavPrompts();
#endif
#if defined(COCKPIT_LAYER_engine)
        RegisterEngineSerialKinds();
#endif
#if defined(COCKPIT_LAYER_attitude)
        // The device kinds of the attitude drivers.
        RegisterAttitudeSerialKinds();
#endif
#if defined(COCKPIT_LAYER_weather)
        // The weather drivers.
        RegisterWeatherSerialKinds();
#endif
#if defined(COCKPIT_LAYER_vpx)
        RegisterVpxSerialKinds();
#endif
#if defined(COCKPIT_LAYER_engine_pages)
        // The ENG region and the trim and flap gauges.
        InstallEnginePageHooks();
#endif
#if defined(COCKPIT_LAYER_instruments)
        // The autopilot, its control head and its serial kinds.
        G_serviceHooks.apDefaults = ApSetDefaults;
        InstallAutopilotHooks();
        RegisterAutopilotSerialKinds();
        InstallEfisRegion();
#endif
#if defined(COCKPIT_LAYER_attitude_pages)
        // The VectorNav's magnetometer calibration.
        G_vnCalHooks = {ParseCalMeasure, ResetVnMagCal};
#endif
#if defined(COCKPIT_LAYER_map)
        // The MAP region, the flight-plan prompts.
        MapInstallHooks();
#endif
#if defined(COCKPIT_LAYER_svn)
        // The scene: its start with the graphics.
        GRL2_SetInitHook(SVN_Init);
#endif
#if defined(COCKPIT_LAYER_setup)
        InstallCheckScreen();
#endif
#if defined(COCKPIT_LAYER_menus)
        // The toolkit's hooks into the menus.
        InstallUiHooks();
#endif
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new SubsystemHooks);

// Each test is a run of its own for the bounded log sites.
class FreshLogSites : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetLogSites(); }
};
const bool g_freshLogSites = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLogSites);
    return true;
}();
}  // namespace
