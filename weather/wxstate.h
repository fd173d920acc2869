// The weather state: what the rest of the program sets of it.
#pragma once
#include <cstdint>

#include "weather/gdl90.h"
#include "weather/tcas.h"
#include "weather/tis.h"
#include "weather/traffic.h"
#include "weather/xmstatus.h"

struct WX_STATE {
    int32_t displayOption;  // weather display option 0..15, changed with the knob on the map
    int32_t xmPid;          // the running satwxd, 0 none
    int32_t fisbPid;        // the running uatwxd, 0 none
    int32_t xmRunning;
    int32_t fisbRunning;
    uint8_t serverTimeValid;  // the selected status carries a usable time
    XM_STATUS xmStatus;
    uint32_t xmStatusTick;    // when it arrived
    XM_STATUS fisbStatus;
    uint32_t fisbStatusTick;
    // The weather clock.
    int32_t wxSec, wxUsec;
    uint32_t wxTick;
    // Redraw of the weather layers: the request and its time stamp; the
    // weather-changed word (set when the source changes).
    int32_t redrawReq;
    uint32_t redrawTick;
    int32_t changed;
    // The map's view of the products: METAR and TAF station tables received,
    // the XM lightning product valid, NEXRAD data held, a new NEXRAD product
    // since the last background paint and the tick of that paint.
    int32_t metarReceived, tafReceived;
    int32_t lightningValid;
    int32_t nexradValid, nexradUpdated;
    uint32_t nexradPaintTick;
};
extern WX_STATE G_Wx;
// G_Wx cleared, nothing else touched (tests).
void ResetWxState();

// The winds-aloft level shown on the map is displayOption (0..14), kept in bits
// 0-3 of wxOpts of the settings record.

// Clears the weather category mark of every airport in the cached map squares.
void WX_ClearAirportMarks();
// Marks every airport of the cached map squares with its weather category.
void WX_MarkAirports();
// Discards the decoded weather of the previous source (NEXRAD cells and header,
// the product block, the METAR and TAF station tables, the lightning product,
// the graphics buffer).
void WX_ClearDecodedWeather();

// Start-up: weather directories, G_Wx cleared, RemoveOldWeather.
void WX_Init();
// Loads at most one changed product.
void WX_PollProducts();
// (Re)start a weather server through its supervisor thread.
void WX_StartXmServer();
void WX_StartFisbServer();
// SIGTERM to the running server until it is gone.
void WX_KillXmServer();
void WX_KillFisbServer();
// Layers of the moving map drawn in each full redraw, and the NEXRAD painters
// of its background picture (FISB_PaintNexrad: 0 while blocks remain).
void WX_DrawLightning();
void WX_DrawWinds();
void WX_DrawTfrs();
void FISB_DrawGraphics();
void WX_DrawLegend();
void WX_PaintNexrad(uint8_t* image);
int FISB_PaintNexrad();

// Process names of the two weather servers.
constexpr const char* kXmServerName = "satwxd.QXE";
constexpr const char* kFisbServerName = "uatwxd.QXE";

// Deletes the contents of the four weather directories.
void RemoveOldWeather();

// Set when the status of the map's weather source arrived.
extern uint8_t G_wxStatusReceived;
