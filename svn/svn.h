// Synthetic vision: what the rest of the display calls.
#pragma once
#include <cstdint>

#include "svn/flightdata.h"

// Builds the scene's GL objects once the EGL context is current; called by
// GRL2_Init after its own list programs and before it looks up their uniforms.
void SVN_Init();

int SVN_IsEnabled();
void SVN_buildScene();
void SVN_draw();
// Prints "AGL: <height> <altitude source>" at (x, y) while synthetic vision is on.
void SVN_DrawAglText(float x, float y);
// 1 while the terrain grid around the aircraft is loaded.
int TerrainGridValid();

struct MAP_ITEM;
// 1 when the airport item is loaded and one of its runways has four known end
// coordinates and distinct ends, else 0; a missing item is logged and gives 0.
int SVN_RunwaysViewable(const MAP_ITEM* item);
