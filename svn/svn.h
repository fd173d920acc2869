// Synthetic vision: what the rest of the display calls.
#pragma once
#include <cstdint>

#include "records/synvision.h"
#include "svn/flightdata_merge.h"

// Builds the scene's GL objects once the EGL context is current; called by
// GRL2_Init after its own list programs and before it looks up their uniforms.
void SVN_Init();
// Makes SVN_Init the graphics' start hook (GRL2_SetInitHook).
void InstallSvnHooks();
// Brings the build flags up to what the map's terrain and vector loads have
// reported since the last call (G_mapLoadNews, mapdata/mapqueue.h): a reset
// grid clears `built`, a new grid centre asks for a new mesh, new vector data
// asks for new vector areas. SVN_buildScene and SVN_draw call it first; a loop
// that runs neither calls it before a page reads the flags.
void SVN_TakeMapNews();

void SVN_buildScene();
void SVN_draw();
// Writes the height read-out that the instruments print this frame
// (G_svnAgl, records/synvision.h; SVN_FormatAglText): DrawFrame calls it
// before the pages draw.
void SVN_UpdateAglText();
