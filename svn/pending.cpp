// Placeholders for synthetic vision until it is built.
#include "svn/svn.h"
#include "svn/svn_state.h"

// No scene drawn yet: synthetic vision is off, so that no page hands its sky
// and ground to an empty scene.
int SVN_IsEnabled() { return 0; }
void SVN_buildScene() {}
void SVN_draw() {}

// No object models yet: the model tables stay empty.
void SVN_BuildSphere(SVN_MODEL*, float) {}
void SVN_BuildDiamond(SVN_MODEL*, float) {}
