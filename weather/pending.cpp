// Placeholders for the weather and traffic code until it is built.
#include "core/files.h"
#include "core/pending_calls.h"
#include "weather/wxstate.h"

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
// No server is started yet, so none is stopped either.
void WX_StartXmServer() {}
void WX_StartFisbServer() {}
void WX_KillXmServer() {}
void WX_KillFisbServer() {}
// Traffic: no receivers yet.
void ADSB_BuildTrafficBlock() {}
void TCAS_AgeTargets() {}
void GDL90_PeriodicOutput(int32_t) {}
// Decoded weather and airport marks: nothing decoded yet.
void WX_ClearAirportMarks() { NotePendingCall("WX_ClearAirportMarks"); }
void WX_ClearDecodedWeather() { NotePendingCall("WX_ClearDecodedWeather"); }
