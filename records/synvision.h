// Synthetic vision as the pages below the scene see it: whether it is on (a
// setting) and the services of the scene they call, which the scene installs
// at start (SVN_InstallHooks, svn/svn.h). Unset, a page draws without them.
#pragma once

// 1 while synthetic vision is switched on (bit 0 of G_NVRam.svnFlags).
int SVN_IsEnabled();

struct SVN_HOOKS {
    // Prints "AGL: <height> <altitude source>" at (x, y) while synthetic vision is on.
    void (*drawAglText)(float x, float y);
};
extern SVN_HOOKS G_svnHooks;
