// Sending the display-link events (link item kNetItemEvent): a bug, a source,
// a mode or a setting changed here, for the other displays to follow. Any
// layer above the records sends through these; receiving is the menus'
// (NetRxSystem, menus/link_events.cpp). Main loop only.
#pragma once
#include <cstdint>

#include "core/netlink.h"

// A display-link event (NET_EV_...): G_netEvent cleared, code, arguments and
// the apply word set, broadcast as link item kNetItemEvent. The senders whose
// arguments NetSendEvent does not take from the records fill them here (the
// router, the menus, the knob actions, the autopilot, the navigation prompts).
void SendEvent(int32_t code, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t apply = 0);
// An event whose sender filled the whole message (more than four arguments:
// the flight-plan waypoint edit): G_netEvent cleared, the message copied in and
// broadcast as link item kNetItemEvent.
void SendEventMessage(const NET_EVENT_MSG& msg);
// The apply word of source and mode changes: 1 on the primary display (unit 175).
int32_t PrimaryApply();
// Sends event code with its arguments taken from the settings record and the
// shared records (bugs, baro, time zone, dim level, G-meter, fuel totals,
// autopilot limits, gains, modes and link state, the navigation sources, the
// coolant temperature); flag is the apply word of NET_EV_NAV_SOURCES,
// NET_EV_MAP_SOURCE and NET_EV_AP_MODES. A code whose arguments live above the
// records (the acknowledged alert, the course, the EGT peak detection) is
// filled by its sender with SendEvent; here it goes out without arguments.
void NetSendEvent(NetEventCode code, int32_t flag);
