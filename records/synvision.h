// Synthetic vision as the pages below the scene see it: whether it is on (a
// setting) and the height read-out the scene writes for the instruments.
#pragma once
#include <cstdint>

// 1 while synthetic vision is switched on (bit 0 of G_NVRam.svnFlags).
int SVN_IsEnabled();

// The scene's height read-out, which the altitude tape and the altimeter dial
// print (DrawAglText, instruments/efis.h): "AGL: <height> <altitude
// source>", written by the scene each frame before the pages draw
// (SVN_UpdateAglText, svn/svn.h).
struct SVN_AGL_READOUT {
    int32_t shown;  // 0: nothing to print (synthetic vision off)
    char text[40];
};
extern SVN_AGL_READOUT G_svnAgl;
