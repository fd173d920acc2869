// Placeholders for synthetic vision until it is built.
#include "svn/svn.h"

// No scene yet: the display lists need nothing of it (GRL2 builds its own
// programs and GL state).
void SVN_Init() {}
