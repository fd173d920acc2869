// The graphics start-up shared by the rendering tests (its own library, so that
// the tests of the layers below the graphics do not link it).
#include "grl2/grl2.h"
#include "tests/support/test_support.h"

namespace testsupport {

void InitGraphicsOnce() {
    static bool up = false;
    if (up) return;
    GRL2_Init();
    InitPalette();
    up = true;
}

}  // namespace testsupport
