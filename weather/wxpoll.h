// The product poller's own state: shared by the poll pass and the link pass.
#pragma once
#include <cstdint>

#include "weather/wxstate.h"

struct WX_POLL_STATE {
    int32_t source;        // copy of the map's weather source: 1 XM, 2 FIS-B
    int32_t pollIndex[2];  // next entry of each table (0 XM, 1 FIS-B)
    int32_t linkIndex[2];
    uint32_t pollTick;     // last poll pass
    uint32_t linkTick;     // last link pass
    // Logged-warning counters (each site logs its first 5).
    int32_t badAddressLogs, foreignUnitLogs, badNameLogs, nexradLogs;
    int32_t fisbTafLogs;  // short FIS-B TAF products (the first 4)
};
extern WX_POLL_STATE G_wxPoll;

// The product table of source 1 (XM) or 2 (FIS-B), null for any other.
WX_PRODUCT* WX_ProductTable(int32_t source);
