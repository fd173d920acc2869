// The set-up pages of this folder. They follow the drawing rules of
// ui/calpage.h; RETURN writes the page it goes back to into G_calPage.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ui/calpage.h"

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
// The page that loads new software into the ARINC adapter (page 51) or the
// ARINC TCAS adapter (page 56; the loader is devices/arinc_upgrade.h), its
// first line at y; RETURN goes back to the files menu.
void ArincUpgradePage(int32_t y, int32_t page);
void BatteryTestPage(int32_t y);
void NavPanelTestPage(int32_t x, int32_t y);
// Fills a navigation-source record (kNavSourceSize bytes) with the NAV panel
// test's values: mode 1 GPS, 2 VOR/ILS; lateral and vertical deviations.
void FillTestNavSource(uint8_t* record, int32_t mode, int32_t lateral, int32_t vertical);
// The diagnostics menu and its tests at their start (tests).
void ResetDiagnosticsState();
