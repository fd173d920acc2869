// The OAT readout of the flight, map and engine pages.
#pragma once

// The outside air temperature (engine instrument OAT) in whole degrees of the
// unit set in the settings record, right-aligned in the top right corner of
// the current page's region ("OAT --- F" without a valid reading).
void DrawOatBox();
