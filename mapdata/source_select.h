// The course and bearing source choice over G_Nav.
#pragma once
#include <cstdint>

// Source selection: with keep non-zero index itself, otherwise the next
// present, named source record after index up to record 4, without wrapping
// (4 when none; after 4 the search starts at 0).
int32_t NextCrsSource(int32_t index, int32_t keep);
int32_t NextBrgSource(int32_t index, int32_t keep);
// Apply crsSel (the CDI flags and their copy, the CRS knob) and brgSel of
// G_Nav; a selection outside 0..4 becomes 4 (none). The caller saves.
void ApplyCrsSel();
void ApplyBrgSel();
