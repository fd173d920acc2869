// Stand-in for the three-dimensional text until it is built: no glyphs.
#include "svn/svn_text3d.h"

int SVN_DispText3D(float (*)[5], int32_t, float, float, const float*, float, float, const char*, ...) { return 0; }
