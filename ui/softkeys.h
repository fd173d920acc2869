// The softkey bar.
#pragma once
#include <cstdint>

// Set to 1 by anything that changes what a softkey label shows; the bar
// rebuilds its labels at its next drawing.
extern int32_t G_softkeyRefresh;

// Rebuilds the five labels.
void UpdateSoftkeys();
// Draws the softkey bar (every frame).
void DrawSoftkeyBar();
