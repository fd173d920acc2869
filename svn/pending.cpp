// Placeholders for the parts of synthetic vision not built yet: the scene
// objects (vector areas, obstacles, runways, the highway in the sky, traffic)
// and their models.
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"

// No object models yet: the model tables stay empty.
void SVN_BuildSphere(SVN_MODEL*, float) {}
void SVN_BuildDiamond(SVN_MODEL*, float) {}

// No scene objects yet: the lists stay empty and no airport has runways to show.
void SVN_buildObstacles() {}
int SVN_buildCheckRunways(MAP_ITEM*) { return 0; }
void SVN_buildSelectedRunways(MAP_ITEM*) {}
void SVN_buildTraffic() {}
