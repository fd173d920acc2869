// cockpit: the display program.
#include <cstdio>

#include "app/startup.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
    if (!PlatformInitRoot(&argc, argv)) {
        fprintf(stderr, "cockpit: cannot use the root folder %s\n", PlatformRoot());
        return 1;
    }
    return CockpitMain(argc, argv);
}
