// Placeholders for the weather and traffic code until it is built.
#include "core/files.h"
#include "core/pending_calls.h"
#include "weather/wxstate.h"
#include "devices/serial.h"

WX_STATE G_Wx;
void ResetWxState() { G_Wx = WX_STATE{}; }

// Start-up: the state cleared and the old products removed; the directories
// are made so that the removal has something to work on.
void WX_Init() {
    ResetWxState();
    MakeDir("wx");
    MakeDir("wx/xm");
    MakeDir("wx/xm/srv");
    MakeDir("wx/fisb");
    MakeDir("wx/fisb/srv");
    RemoveOldWeather();
}
void WX_PollProducts() {}
// Decoded weather and airport marks: nothing decoded yet.
void WX_ClearAirportMarks() { NotePendingCall("WX_ClearAirportMarks"); }
void WX_MarkAirports() { NotePendingCall("WX_MarkAirports"); }
void WX_ClearDecodedWeather() { NotePendingCall("WX_ClearDecodedWeather"); }
uint8_t G_wxStatusReceived = 0;

// FIS-B NEXRAD: the resolution flags only; no product is read yet.
#include "weather/fisb.h"
int32_t G_fisbNexradScale[2] = {};
void WX_ReadFisbNexradProduct() { NotePendingCall("WX_ReadFisbNexradProduct"); }

// Weather and traffic layers of the map and the NEXRAD painters of its
// background: not built yet, nothing drawn or painted.
void WX_DrawLightning() {}
void WX_DrawWinds() {}
void WX_DrawTfrs() {}
void FISB_DrawGraphics() {}
void WX_DrawLegend() {}
void WX_PaintNexrad(uint8_t*) {}
int FISB_PaintNexrad() { return 1; }

// METAR and TAF station lines: none is stored yet, so the map's pages find no
// line and show their "not available" texts.
#include <cstring>

#include "weather/wxstation.h"
struct WX_STATION_TABLE {
    int32_t count;
};
namespace {
WX_STATION_TABLE g_metarStations = {}, g_tafStations = {};
}  // namespace
WX_STATION_TABLE* const G_wxMetarStations = &g_metarStations;
WX_STATION_TABLE* const G_wxTafStations = &g_tafStations;
const char* WX_FindStation(int32_t, const WX_STATION_TABLE*) { return nullptr; }
int WX_DecodeMetar(const char* line, METAR_RECORD* record) {
    if (record != nullptr) std::memset(record, 0, sizeof *record);
    return line != nullptr ? 1 : 0;
}
int WX_SplitStationLine(const char* line, WX_STATION_REC* record) {
    if (record != nullptr) std::memset(record, 0, sizeof *record);
    return line != nullptr ? 1 : 0;
}
