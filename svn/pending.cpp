// Placeholders for the parts of synthetic vision not built yet: the scene
// objects (vector areas, obstacles, runways, the highway in the sky, traffic)
// and their models.
#include "svn/svn.h"
#include "svn/svn_build.h"
#include "svn/svn_state.h"

// No scene objects yet: the lists stay empty.
void SVN_buildVectors() {}
void SVN_buildHits() {}
