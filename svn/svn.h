// Synthetic vision: what the rest of the display calls.
#pragma once
#include <cstdint>

#include "records/synvision.h"
#include "svn/flightdata.h"

// Builds the scene's GL objects once the EGL context is current; called by
// GRL2_Init after its own list programs and before it looks up their uniforms.
void SVN_Init();
// Installs the scene's hooks of the layers below: G_mapSceneHooks
// (mapdata/mapqueue.h) and G_svnHooks (records/synvision.h).
void SVN_InstallHooks();

void SVN_buildScene();
void SVN_draw();
// Prints "AGL: <height> <altitude source>" at (x, y) while synthetic vision is on.
void SVN_DrawAglText(float x, float y);
