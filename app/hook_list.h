// The one list of hook installers: each folder that fills hooks of the folders
// below it has one Install<Folder>Hooks(), and this list runs them bottom to
// top, in the order of cmake/layers.txt. The program runs it whole at start
// (InitPlatform, app/startup.cpp); a test program runs the installers of the
// folders it links (COCKPIT_LAYER_<folder> is defined for each of them, see
// cockpit_layer_defs), and so do the benchmarks and the tools that draw pages.
// A hook that nobody installed is a null pointer, which its caller tests.
#pragma once
#if defined(COCKPIT_LAYER_mapdata)
#include "mapdata/mapnav.h"
#endif
#if defined(COCKPIT_LAYER_devices)
#include "devices/navdata.h"
#endif
#if defined(COCKPIT_LAYER_engine)
#include "engine/engine.h"
#endif
#if defined(COCKPIT_LAYER_autopilot)
#include "autopilot/ap_control.h"
#endif
#if defined(COCKPIT_LAYER_attitude)
#include "attitude/ahrs_drivers.h"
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
#if defined(COCKPIT_LAYER_app)
#include "app/startup.h"
#endif

inline void InstallLinkedHooks() {
#if defined(COCKPIT_LAYER_mapdata)
    InstallMapdataHooks();  // the direct-to and stop prompts
#endif
#if defined(COCKPIT_LAYER_devices)
    InstallDevicesHooks();  // the CDI and map source prompts
#endif
#if defined(COCKPIT_LAYER_engine)
    InstallEngineHooks();  // the engine's serial kinds
#endif
#if defined(COCKPIT_LAYER_autopilot)
    InstallAutopilotHooks();  // the autopilot's serial kinds, the autopilot mode prompt
#endif
#if defined(COCKPIT_LAYER_attitude)
    InstallAttitudeHooks();  // the attitude drivers' serial kinds
#endif
#if defined(COCKPIT_LAYER_weather)
    InstallWeatherHooks();  // the weather drivers' serial kinds
#endif
#if defined(COCKPIT_LAYER_vpx)
    InstallVpxHooks();  // the VP-X serial kind
#endif
#if defined(COCKPIT_LAYER_engine_pages)
    InstallEnginePagesHooks();  // the ENG region, the trim and flap gauges
#endif
#if defined(COCKPIT_LAYER_instruments)
    InstallInstrumentsHooks();  // the EFIS region
#endif
#if defined(COCKPIT_LAYER_attitude_pages)
    InstallAttitudePagesHooks();  // the VectorNav's magnetometer calibration replies
#endif
#if defined(COCKPIT_LAYER_map)
    InstallMapHooks();  // the MAP region, the flight-plan prompts
#endif
#if defined(COCKPIT_LAYER_svn)
    InstallSvnHooks();  // the scene's GL objects at the graphics' start
#endif
#if defined(COCKPIT_LAYER_setup)
    InstallSetupHooks();  // the CHECK region
#endif
#if defined(COCKPIT_LAYER_menus)
    InstallMenusHooks();  // the softkey labels of the menu tree, the display link's ties
#endif
#if defined(COCKPIT_LAYER_app)
    InstallAppHooks();  // the services' hooks into the program's top, the start-up screen
#endif
}
