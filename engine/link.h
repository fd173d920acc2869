// The engine module on the display link.
#pragma once
#include <cstdint>

#include "core/netlink.h"

// Entries 9..40 of the engine-value block from the instrument values (before
// each item 3 is sent).
void NetRefreshEngValues();

// One instrument's value, second value and sensor-valid flag as another
// display sends them (item 3, event 33, the air data of item 1), against the
// instrument's range (G_instRange; FUEL_COMP's against the settings' fuel
// totals, NetFuelTotalsOk). Out of range: counted and logged for the site,
// false.
bool NetInstValueOk(NetSite site, int32_t number, int32_t inst, int32_t value, int32_t aux, int32_t valid);

// Fuel totals another display hands this one (event 4, FUEL_COMP of item 3
// and of event 33), in tenths of a gallon as the settings record keeps them:
// the settings fields' range, then the totals this system's own writers can
// reach for the tanks' capacity (FuelTotalsBounds, engine/fuel.h). Out of
// range: counted and logged for the site, false.
bool NetFuelTotalsOk(NetSite site, int32_t number, double used, double rem);

// The display-link handler of the engine module: items 3 (engine values) and
// 4 (engine times), taken from the source display only (every sender in
// playback).
void NetRxEngine(const uint8_t* datagram, int32_t length);
