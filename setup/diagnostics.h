// The diagnostics menu's pictures and the state its tests share with it. The
// menu and the test pages themselves are declared in setup/setup_pages.h.
#pragma once
#include <cstddef>
#include <cstdint>

// The menu state, kept for the whole run.
struct DIAG_MENU {
    int32_t item = 1;         // selected item 1..11
    int32_t markerY = 41;     // y of the "*"
    int32_t loopPort = 5;     // loop-back port 0..4, 5 none
    int32_t rawLogSel = 5;    // raw-logging port 0..4, 5 none, 6 all ports
    int32_t outputState = 0;  // the alert output (GPIO 181)
    int32_t savedMarkerY = 41;
    int32_t savedItem = 1;
};
extern DIAG_MENU G_diagMenu;
// The first free row below the menu's last item (it has 7 or 11 items).
float DiagMenuBottom();

// The symbol table below the menu item row at y: a grey panel with its grid
// in G_drawList3 and the 33 map symbols in G_fontListMapSymbols.
void DrawSymbolTable(float y);
// Column and row centre of map symbol n (0..32) in the table under row y.
void SymbolTableCell(int32_t symbol, float y, float* x, float* cy);

// The elevation-colour chart: the picture texture is filled once as an RGB
// image (rows of 1024 pixels) and then shown with its caption every call.
void DrawElevationColours();
// Fills an RGB picture of 1024-pixel rows (at least 1024 x 130 x 3 bytes):
// black, four bands of 64 terrain colours 5 pixels wide and the tick marks.
void FillElevationPicture(uint8_t* rgb, size_t size);
// Rows and band geometry of the chart.
constexpr int kElevBandRows = 20, kElevBandFirstRow = 10, kElevBandStep = 30, kElevColourWidth = 5;
// The chart is made again at its next showing (another page took the texture).
void ForgetElevationPicture();

// Each test page's own state at its start (ResetDiagnosticsState calls them).
void ResetNavPanelTest();
void ResetBatteryTest();
void ResetLoopBackTest();
