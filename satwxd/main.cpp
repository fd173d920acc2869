// satwxd: the satellite-weather server started by the display.
//   satwxd <display pid> <time offset> <N|D> [--root=DIR]
#include "satwxd/xmlink.h"

int main(int argc, char** argv) { return XM_Main(argc, argv); }
