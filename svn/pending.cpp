// Placeholders for synthetic vision until it is built.
#include "svn/svn.h"
#include "svn/svn_state.h"

// No scene yet: synthetic vision is off, and no terrain grid is loaded.
int SVN_IsEnabled() { return 0; }
void SVN_buildScene() {}
void SVN_draw() {}
int TerrainGridValid() { return 0; }

// No object models yet: the model tables stay empty.
void SVN_BuildSphere(SVN_MODEL*, float) {}
void SVN_BuildDiamond(SVN_MODEL*, float) {}
