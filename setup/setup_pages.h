// The set-up pages of this folder and the drawing rules every set-up page
// follows: the page paints its area black, draws its title in colour 5 at
// (260, 25), its items as labels in colour 31 from x 260 with the value
// right-aligned in colour 14 (boxed on the cursor's row) and the cursor "*"
// at x 250; RETURN writes the page it goes back to into G_calPage.
#pragma once
#include <cstddef>
#include <cstdint>

#include "panel/buttons.h"
#include "ui/knobs.h"

// Key events on the set-up pages; a held key (+16) acts as the short press.
constexpr int32_t kCalKeyReturn = 1, kCalKeyNext = 2, kCalKeyPrev = 3, kCalKeySelect = 4, kCalKeySave = 5,
                  kCalKeyPush = 6, kCalKeyHeld = 16;
constexpr int32_t CalKey(int32_t event) { return event > kCalKeyHeld ? event - kCalKeyHeld : event; }

// Paints (x0, y0)-(640, 459) black in G_drawList.
void CalPageArea(float x0, float y0);
// The title of a page: colour 5, size 17, at (260, y).
void CalPageTitle(const char* title, float y = 25.0f);
// An item row: the label (colour 31, size 16, x 260) and, when value is given,
// the value right-aligned at valueX in colour 14, boxed when boxed.
void CalItem(float y, const char* label, float valueX, const char* value, bool boxed);
// The cursor "*" (colour 14, size 16) at (250, y).
void CalCursor(float y);
// Hands the pending key event and then the right knob's detents, each only
// when there is one, to the page's handlers, and clears them.
template <typename KeyFn, typename KnobFn>
void TakeCalInput(KeyFn key, KnobFn knob) {
    if (G_keyEvent != 0) {
        key(G_keyEvent);
        G_keyEvent = 0;
    }
    if (G_knobRight.detents != 0) {
        knob(G_knobRight.detents);
        G_knobRight.detents = 0;
    }
}


// The live reading of an instrument in its display unit and a second unit,
// right-aligned at (x, y) in the current text list (nothing for an instrument
// without a reading line).
void DrawCalLiveValue(int32_t inst, int32_t x, int32_t y);
// Its text and size; 0 (and an empty text) for an instrument without one.
int FormatCalLiveValue(int32_t inst, char* out, size_t size, float* textSize);

// Page 53: synthetic vision on/off, its altitude source, terrain warning
// on/off and the speed below which the warning is off.
void SvnConfigPage();
void ResetSvnConfigState();
// Page 34: the three discrete inputs' labels, usages, logic, time-outs and
// sounds, with their live states.
void InputsConfigPage();
void ResetInputsConfigState();
// Item 1..15's label and value texts as the page shows them.
void InputsItemTexts(int item, char* label, size_t labelSize, char* value, size_t valueSize);
// The text-entry alphabet " A..Za..z0..9_-+" stepped by steps places, wrapping
// at both ends; the terminator counts as the place after "+", and a character
// not in the alphabet gives a blank.
char NextEditChar(char c, int32_t steps);

// Page 10: the aircraft type from the defaults archive and the engine type;
// page 47: the configuration files to and from the card.
void AircraftInfoPage();
void TransferFilesPage();
// The diagnostics menu (keys only when takeKeys is non-zero) and its tests.
void DiagnosticsMenu(int32_t takeKeys);
void LoopBackTestPage(int32_t port, int32_t x, int32_t y);
void AutoCalPage(int32_t port, int32_t x, int32_t y);
// The auto-calibration page's state back to its start (tests); the port is not touched.
void ResetAutoCalState();
void ArincTestPage(int32_t x, int32_t y, int32_t mode);
void BatteryTestPage(int32_t y);
void NavPanelTestPage(int32_t x, int32_t y);
// Fills a navigation-source record (kNavSourceSize bytes) with the NAV panel
// test's values: mode 1 GPS, 2 VOR/ILS; lateral and vertical deviations.
void FillTestNavSource(uint8_t* record, int32_t mode, int32_t lateral, int32_t vertical);
// The diagnostics menu and its tests at their start (tests).
void ResetDiagnosticsState();
