// Synthetic vision: what the rest of the display calls.
#pragma once
#include <cstdint>

#include "records/synvision.h"
#include "svn/flightdata.h"

// Builds the scene's GL objects once the EGL context is current; called by
// GRL2_Init after its own list programs and before it looks up their uniforms.
void SVN_Init();
// Installs the scene's hook of the layers below: G_svnHooks
// (records/synvision.h).
void SVN_InstallHooks();
// Brings the build flags up to what the map's terrain and vector loads have
// reported since the last call (G_mapLoadNews, mapdata/mapqueue.h): a reset
// grid clears `built`, a new grid centre asks for a new mesh, new vector data
// asks for new vector areas. SVN_buildScene, SVN_draw and SVN_DrawAglText
// call it first; a loop that runs none of them calls it before a page reads
// the flags.
void SVN_TakeMapNews();

void SVN_buildScene();
void SVN_draw();
// Prints "AGL: <height> <altitude source>" at (x, y) while synthetic vision is on.
void SVN_DrawAglText(float x, float y);
